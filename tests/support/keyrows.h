#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/db/session.h"
#include "platform/db/table.h"

namespace testsupport {

using KeyRow = std::map<std::string, db::Value>;

// Every row of a work table whose fMisNo is `key`, in primary-key order, field name to value;
// `withKey` false leaves fMisNo out.
inline std::vector<KeyRow> RowsOfKey(db::Session& session, const char* table, const std::string& key,
                                     bool withKey) {
    db::Table t(session, "ZOLTINI6", table);
    t.open();
    t.setRange({db::Value(key)}, {db::Value(key)});
    std::vector<KeyRow> rows;
    for (t.first(); !t.eof(); t.next()) {
        KeyRow row;
        for (int i = withKey ? 0 : 1; i < t.fieldCount(); ++i) {
            row[t.field(i).name()] = t.field(i).value();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// How many rows the five tables of an estimate hold under `key`.
inline std::size_t RowCountOfKey(db::Session& session, const std::string& key) {
    std::size_t n = 0;
    for (const char* t : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M6memo.db", "M7Grid.DB"}) {
        n += RowsOfKey(session, t, key, true).size();
    }
    return n;
}

}  // namespace testsupport
