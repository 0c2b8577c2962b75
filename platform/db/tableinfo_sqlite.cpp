// The embedded engine's part of a table's SQL.

#include "platform/db/collation.h"
#include "platform/db/tableinfo.h"

namespace db {
namespace {

// Supplies the embedded engine's SQL pieces. An empty string or list means the engine needs
// nothing at that place, so the server-only parts (row identity, insert tail, index tails, later
// statements) all come back empty.
class EmbeddedTableSql final : public TableSql {
public:
    bool server() const override { return false; }

    std::string columnType(const ColumnInfo& column) const override {
        switch (column.kind) {
            case 'i':
                return "INTEGER";
            case 'f':
                return "REAL";
            case 'b':
                return "BLOB";
            default:
                // Kind 't' lands here, as does any other letter.
                return std::string("TEXT COLLATE ") + collation::kSjis;
        }
    }

    std::string rowIdentity() const override { return {}; }
    std::string insertTail() const override { return {}; }

    void textOrder(const std::string& quoted, bool caseInsensitive, std::string& expr,
                   std::string& keyFn) const override {
        expr = quoted + " COLLATE " + (caseInsensitive ? collation::kSjisCi : collation::kSjis);
        // With the key function empty, IndexInfo::arg passes a compared parameter through
        // unchanged.
        keyFn.clear();
    }

    std::string indexColumnTail(bool) const override { return {}; }
    std::string indexTail(bool) const override { return {}; }
    std::vector<std::string> afterCreate(const TableInfo&) const override { return {}; }
};

}  // namespace

const TableSql& embeddedTableSql() {
    // Built on the first call, so a TableInfo's default member initializer can take its address at
    // any time.
    static const EmbeddedTableSql sql;
    return sql;
}

}  // namespace db
