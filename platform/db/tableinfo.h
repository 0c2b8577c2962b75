#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/tabledef.h"

namespace db {

struct ColumnInfo {
    std::string name;
    std::string quoted;
    FieldType type = FieldType::Text;
    int size = 0;
    char kind = 't';  // storage: 'i' integer, 'f' real, 't' text, 'b' blob
};

struct IndexInfo {
    std::string name;    // "" for the primary index
    std::string quoted;  // the SQLite index name, quoted: "<table>$<index>"
    std::vector<int> cols;
    std::vector<std::string> colExpr;  // column with its collation, as the index orders it
    // On a server a text column is ordered by a key function of it (the same function is applied
    // to a value compared with it): its name per column, "" for other columns.
    std::vector<std::string> keyFn;
    // A parameter (or expression) compared with colExpr[i].
    std::string arg(std::size_t i, const std::string& param) const {
        return keyFn[i].empty() ? param : keyFn[i] + "(" + param + ")";
    }
    bool unique = false;
    bool primary = false;
    bool caseInsensitive = false;
    bool descending = false;
};

// A table's definition as the layer uses it: columns and indexes resolved to positions.
struct TableInfo {
    TableDef def;
    bool server = false;  // the SQL is for a server location
    std::string quoted;
    std::vector<ColumnInfo> columns;
    std::vector<int> buckets;        // open addressing on the folded name: position + 1, 0 free
    std::vector<IndexInfo> indexes;  // [0] is the primary index (no columns: row order)
    // INSERT of every column, ?1 .. ?n in column order: made once here, since a file read or an
    // append loop posts thousands of rows and would otherwise build and look up the text per row.
    std::string insertSql;

    int findColumn(std::string_view name) const;              // -1 when unknown
    const IndexInfo* findIndex(std::string_view name) const;  // "" is the primary index
};

std::size_t foldedHash(std::string_view s);  // a hash of the name with ASCII letters folded
// A table, field or index name for SQL: checked (no control characters, no quote, no '$', at most
// 128 bytes, not one of the layer's own names) and quoted. Throws db::Error.
std::string quoteName(std::string_view name, std::string_view what);

void validate(const TableDef& def);  // throws db::Error naming the fault
std::string serialize(const TableDef& def);
TableDef deserialize(std::string_view text);  // throws db::Error for a damaged definition
std::shared_ptr<const TableInfo> makeTableInfo(const TableDef& def, bool server = false);
// CREATE TABLE and CREATE INDEX statements of a table. On a server the row identity "rowid" is a
// column of its own (the last), every index orders blanks first as the embedded engine does and a
// non-unique one ends in the row identity; a trigger announces every change to other connections.
std::vector<std::string> createStatements(const TableInfo& info);

}  // namespace db
