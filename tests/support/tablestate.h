#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/db/table.h"

// What a window sees of a table object: open or closed, its index, range, filter switch and the
// row it stands on (read as the row's values). Two captures compare equal when a run left the
// object exactly as it found it.
namespace testsupport {

struct TableState {
    bool open = false;
    std::string index;
    std::vector<std::string> low, high;
    bool filtered = false;
    bool hasFilter = false;
    bool eof = false;
    std::vector<std::string> row;

    bool operator==(const TableState&) const = default;
};

inline std::vector<std::string> ValueTexts(const std::vector<db::Value>& values) {
    std::vector<std::string> texts;
    for (const db::Value& v : values) {
        if (v.isNull()) {
            texts.push_back("(null)");
        } else if (v.isText()) {
            texts.push_back(v.text());
        } else {
            texts.push_back(std::to_string(v.toDouble()));
        }
    }
    return texts;
}

inline TableState StateOf(db::Table& t) {
    TableState s;
    s.open = t.active();
    s.index = t.indexName();
    s.filtered = t.filtered();
    s.hasFilter = static_cast<bool>(t.filter());
    if (!s.open) {
        return s;
    }
    if (t.hasRange()) {
        s.low = ValueTexts(t.rangeLow());
        s.high = ValueTexts(t.rangeHigh());
    }
    s.eof = t.eof();
    if (!t.bookmark().isNull()) {
        for (int i = 0; i < t.fieldCount(); ++i) {
            s.row.push_back(t.field(i).isNull() ? std::string("(null)") : t.field(i).asString());
        }
    }
    return s;
}

inline std::ostream& operator<<(std::ostream& os, const TableState& s) {
    os << (s.open ? "open" : "closed") << " index '" << s.index << "' range";
    for (const std::string& v : s.low) {
        os << ' ' << v;
    }
    os << " ..";
    for (const std::string& v : s.high) {
        os << ' ' << v;
    }
    os << (s.filtered ? " filtered" : "") << (s.eof ? " eof" : "") << " row";
    for (std::size_t i = 0; i < s.row.size() && i < 4; ++i) {
        os << ' ' << s.row[i];
    }
    return os;
}

}  // namespace testsupport
