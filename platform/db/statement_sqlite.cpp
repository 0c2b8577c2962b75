// The embedded engine's statements: SQLite's prepared statements, read one column call per cell.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/statement.h"

namespace db {
namespace {

// One column call per cell: the value's own accessors then read it without the statement's
// per-call checks (the connection is used by one thread only).
inline void readValue(sqlite3_value* value, char kind, Value& out) {
    // The caller's Value is overwritten in place, so one object can take cell after cell; each
    // path below either empties it or stores a new value.
    auto& v = ValueAccess::variant(out);
    if (kind == 't') {
        // A text column: a null pointer is blank, so no separate type call.
        const unsigned char* p = sqlite3_value_text(value);
        if (!p) {
            v.emplace<std::monostate>();
            return;
        }
        // The length is asked for after the text pointer, because sqlite3_value_text may first
        // convert the cell to UTF-8 and the byte count must be that of the converted text.
        assignText(out, p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return;
    }
    // SQLite's numeric accessors give 0 for a NULL cell, so without this test a blank number would
    // read as a real zero.
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        v.emplace<std::monostate>();
        return;
    }
    switch (kind) {
        case 'i':
            v = static_cast<std::int64_t>(sqlite3_value_int64(value));
            return;
        case 'f':
            v = sqlite3_value_double(value);
            return;
        case 'b': {
            const void* p = sqlite3_value_blob(value);
            const int bytes = sqlite3_value_bytes(value);
            // SQLite returns a null pointer for a zero-length blob too. NULL cells have left
            // already, so the value here is stored as empty, not blank.
            assignText(out, p ? p : "", p ? static_cast<std::size_t>(bytes) : 0);
            return;
        }
        default: {
            const unsigned char* p = sqlite3_value_text(value);
            const int bytes = sqlite3_value_bytes(value);
            assignText(out, p ? static_cast<const void*>(p) : "", p ? static_cast<std::size_t>(bytes) : 0);
        }
    }
}

// Owns the prepared statement it is given and finalizes it on destruction. The base class keeps
// the database and the SQL text, which step() needs to report a failure.
class EmbeddedStatement final : public Statement {
public:
    EmbeddedStatement(Database& db, sqlite3_stmt* stmt, std::string sql)
        : Statement(db, std::move(sql)), stmt_(stmt) {}
    ~EmbeddedStatement() override { sqlite3_finalize(stmt_); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(stmt_); }

    void bindNull(int i) override { sqlite3_bind_null(stmt_, i); }
    void bindInt(int i, std::int64_t v) override { sqlite3_bind_int64(stmt_, i, v); }
    void bindDouble(int i, double v) override { sqlite3_bind_double(stmt_, i, v); }
    void bindText(int i, std::string_view v) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end right
        // after it.
        sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bindBlob(int i, std::string_view v) override {
        // A null pointer would bind NULL; the "" keeps an empty view a zero-length blob.
        sqlite3_bind_blob64(stmt_, i, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT);
    }
    // Texts and blobs are bound without a copy (SQLITE_STATIC), so the value must stay alive and
    // unchanged until the bindings are cleared or replaced. Values that hold no text take the
    // ordinary bind().
    void bindBorrowed(int i, const Value& v, bool blob) override {
        if (!v.isText()) {
            bind(i, v, blob);
            return;
        }
        const std::string& t = v.text();
        if (blob)
            sqlite3_bind_blob64(stmt_, i, t.empty() ? "" : t.data(), t.size(), SQLITE_STATIC);
        else
            sqlite3_bind_text64(stmt_, i, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    void clearBindings() override { sqlite3_clear_bindings(stmt_); }

    bool step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The reset leaves the statement ready for another run after the error. The code in rc was
        // taken before it, and fail() must not return, as no result follows it.
        sqlite3_reset(stmt_);
        db_.fail(rc, sql_);
    }
    // Drops the bindings as well, so a caller that runs the statement again must bind everything
    // anew; finish() resets but keeps them.
    void reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // SQLite counts this per connection, for the latest completed write, so it must be read before
    // another write runs there.
    std::int64_t changes() const override { return sqlite3_changes(db_.handle()); }

    bool isNull(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::int64_t columnInt(int col) const override { return sqlite3_column_int64(stmt_, col); }
    double columnDouble(int col) const override { return sqlite3_column_double(stmt_, col); }
    // The view points into SQLite's memory and ends with the next step or reset. A NULL cell gives
    // an empty view, so only isNull() tells it from an empty text.
    std::string_view columnText(int col) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string_view();
    }
    void read(int col, char kind, Value& out) const override {
        readValue(sqlite3_column_value(stmt_, col), kind, out);
    }
    // Column firstCol + i goes to out[i], so out needs room for kinds.size() values. With firstCol
    // 1 and kinds "it", column 1 is read as an integer into out[0] and column 2 as text into
    // out[1].
    void readRow(int firstCol, std::string_view kinds, Value* out) const override {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            readValue(sqlite3_column_value(stmt_, firstCol + static_cast<int>(i)), kinds[i], out[i]);
    }

private:
    void finish() override { sqlite3_reset(stmt_); }

    sqlite3_stmt* stmt_;
};

}  // namespace

std::shared_ptr<Statement> prepareEmbedded(Database& db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length passed includes the terminating zero, which spares SQLite a copy of the text:
    // "SELECT 1" has 8 characters and 9 is passed. SQLITE_PREPARE_PERSISTENT tells it that the
    // statement will be kept and reused.
    int rc = sqlite3_prepare_v3(db.handle(), sql.c_str(), static_cast<int>(sql.size()) + 1,
                                SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        db.fail(rc, sql);
    }
    return std::make_shared<EmbeddedStatement>(db, stmt, sql);
}

}  // namespace db
