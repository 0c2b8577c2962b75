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

struct TableInfo;

// What a table's SQL says differently on each engine; the rest of it is written once. The embedded
// engine's is in tableinfo_sqlite.cpp, the server's in tableinfo_pg.cpp.
class TableSql {
public:
    virtual ~TableSql() = default;
    virtual bool server() const = 0;
    // A column's type in CREATE TABLE, with its text order for a text column.
    virtual std::string columnType(const ColumnInfo& column) const = 0;
    // What follows the columns in CREATE TABLE (the server's own row identity).
    virtual std::string rowIdentity() const = 0;
    // What follows the INSERT of every column.
    virtual std::string insertTail() const = 0;
    // The same for an insert that is its transaction's only statement (insertTail when "").
    virtual std::string insertAloneTail() const { return {}; }
    // How an index orders text column `quoted`: the expression it orders by, and the key function a
    // value compared with it goes through ("" for none).
    virtual void textOrder(const std::string& quoted, bool caseInsensitive, std::string& expr,
                           std::string& keyFn) const = 0;
    // What follows each column of an index (after its direction), and the columns of an index.
    virtual std::string indexColumnTail(bool descending) const = 0;
    virtual std::string indexTail(bool unique) const = 0;
    // Statements that follow the table and its indexes.
    virtual std::vector<std::string> afterCreate(const TableInfo& info) const = 0;
};
const TableSql& embeddedTableSql();
const TableSql& serverTableSql();

// A table's definition as the layer uses it: columns and indexes resolved to positions.
struct TableInfo {
    TableDef def;
    const TableSql* sql = &embeddedTableSql();
    bool server = false;  // the SQL is for a server location
    std::string quoted;
    std::vector<ColumnInfo> columns;
    std::vector<int> buckets;        // open addressing on the folded name: position + 1, 0 free
    std::vector<IndexInfo> indexes;  // [0] is the primary index (no columns: row order)
    // INSERT of every column, ?1 .. ?n in column order: made once here, since a file read or an
    // append loop posts thousands of rows and would otherwise build and look up the text per row.
    std::string insertSql;
    // The same for a post that commits with its insert (a server's one round trip), or "" to use
    // insertSql.
    std::string insertAloneSql;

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
std::shared_ptr<const TableInfo> makeTableInfo(const TableDef& def, const TableSql& sql);
std::shared_ptr<const TableInfo> makeTableInfo(const TableDef& def, bool server = false);
// CREATE TABLE and CREATE INDEX statements of a table. On a server the row identity "rowid" is a
// column of its own (the last), every index orders blanks first as the embedded engine does and a
// non-unique one ends in the row identity; a trigger announces every change to other connections.
std::vector<std::string> createStatements(const TableInfo& info);

}  // namespace db
