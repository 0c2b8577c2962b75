#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/db/value.h"

namespace db {

class Database;

// Gives the table layer in-place access to a Value, so that buffered rows reuse their strings.
struct ValueAccess {
    static auto& variant(Value& v) { return v.v_; }
};

// One prepared statement of a database's cache, in the embedded engine's SQL (a statement of a
// server location is translated when prepared). Users reset it before any code of a caller runs, so
// one cached statement is never stepped by two users at once. Each engine has its own kind:
// the embedded engine's in statement_sqlite.cpp, the server's in statement_pg.cpp.
class Statement {
public:
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::string& sql() const { return sql_; }
    bool busy() const { return inUse_; }
    // The highest parameter number the statement uses.
    virtual int parameterCount() const = 0;

    virtual void bindNull(int i) = 0;
    virtual void bindInt(int i, std::int64_t v) = 0;
    virtual void bindDouble(int i, double v) = 0;
    virtual void bindText(int i, std::string_view v) = 0;
    virtual void bindBlob(int i, std::string_view v) = 0;
    // A stored value: a text goes in as a blob when `blob` is set.
    void bind(int i, const Value& v, bool blob = false);
    // As bind(), but a text may be bound where it lies rather than copied: the value must stay as
    // it is until the bindings are cleared (a BorrowedBindings scope ends).
    virtual void bindBorrowed(int i, const Value& v, bool blob = false) { bind(i, v, blob); }
    // Clears every binding (to blank), so nothing borrowed is held past its owner.
    virtual void clearBindings() = 0;

    virtual bool step() = 0;  // true for a row; throws db::Error (or KeyViolation) on failure
    // Sends a read with its bindings now, without waiting for its rows: the server finds them
    // while the caller goes on, and the next step() reads them. The statement stays busy until its
    // user ends; ended unread, its rows are dropped. False when it was not sent (the embedded engine
    // runs a statement as it is stepped; a server read inside a transaction is never sent ahead,
    // since its failure would end the transaction): step() then runs it as always.
    virtual bool sendAhead() { return false; }
    // The rows of a result received whole (a server's), once step() has run it; -1 when rows
    // come one at a time.
    virtual int rowsReceived() const { return -1; }
    // As readRow, of row `row` (0-based) of a result received whole, the current row kept.
    virtual void readRowAt(int row, int firstCol, std::string_view kinds, Value* out);
    virtual void reset() = 0;
    // Rows changed by the last step of an INSERT, UPDATE or DELETE.
    virtual std::int64_t changes() const = 0;

    virtual bool isNull(int col) const = 0;
    virtual std::int64_t columnInt(int col) const = 0;
    virtual double columnDouble(int col) const = 0;
    virtual std::string_view columnText(int col) const = 0;
    std::string_view columnBlob(int col) const { return columnText(col); }
    // Reads column `col` into `out`, reusing its storage. `kind`: 'i' integer, 'f' real, 't' text,
    // 'b' blob.
    virtual void read(int col, char kind, Value& out) const = 0;
    // Reads columns firstCol, firstCol + 1, ... of kinds[0], kinds[1], ... into out[0], out[1], ...
    virtual void readRow(int firstCol, std::string_view kinds, Value* out) const = 0;

protected:
    Statement(Database& db, std::string sql) : db_(db), sql_(std::move(sql)) {}
    // Ends a step sequence, keeping the bindings.
    virtual void finish() = 0;

    Database& db_;
    std::string sql_;

private:
    friend class StatementUse;
    bool inUse_ = false;
};

// `sql` prepared on the embedded engine's connection of `db`; throws as Database::fail does.
std::shared_ptr<Statement> prepareEmbedded(Database& db, const std::string& sql);
// `sql` translated for the server of `db`; prepared there when it first runs.
std::shared_ptr<Statement> prepareOnServer(Database& db, const std::string& sql);

// Sets `out` to the text `bytes` at `p`, reusing its storage.
inline void assignText(Value& out, const void* p, std::size_t bytes) {
    auto& v = ValueAccess::variant(out);
    if (auto* str = std::get_if<std::string>(&v)) {
        str->clear();  // keeps the storage: appending into it skips assign's overlap checks
        str->append(static_cast<const char*>(p), bytes);
    } else {
        v.emplace<std::string>(static_cast<const char*>(p), bytes);
    }
}

// Clears a statement's bindings when a scope ends on any path: for values bound with
// bindBorrowed() that live no longer than the scope.
class BorrowedBindings {
public:
    explicit BorrowedBindings(Statement& s) : s_(s) {}
    ~BorrowedBindings() { s_.clearBindings(); }
    BorrowedBindings(const BorrowedBindings&) = delete;
    BorrowedBindings& operator=(const BorrowedBindings&) = delete;

private:
    Statement& s_;
};

// Marks a statement busy for a scope and resets it on every exit path.
class StatementUse {
public:
    explicit StatementUse(Statement& s) : s_(s) { s_.inUse_ = true; }
    ~StatementUse() {
        s_.finish();
        s_.inUse_ = false;
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    Statement* operator->() const { return &s_; }
    Statement& operator*() const { return s_; }

private:
    Statement& s_;
};

}  // namespace db
