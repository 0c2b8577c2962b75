#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/value.h"

namespace db {

class Database;
struct PgStatement;

// Gives the table layer in-place access to a Value, so that buffered rows reuse their strings.
struct ValueAccess {
    static auto& variant(Value& v) { return v.v_; }
};

// One prepared statement of a database's cache, in the embedded engine's SQL (a statement of a
// server location is translated when prepared). Users reset it before any code of a caller runs, so
// one cached statement is never stepped by two users at once.
class Statement {
public:
    Statement(Database& db, sqlite3_stmt* stmt, std::string sql);
    Statement(Database& db, std::unique_ptr<PgStatement> pg, std::string sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::string& sql() const { return sql_; }
    bool busy() const { return inUse_; }
    // The highest parameter number the statement uses.
    int parameterCount() const;

    void bindNull(int i);
    void bindInt(int i, std::int64_t v);
    void bindDouble(int i, double v);
    void bindText(int i, std::string_view v);
    void bindBlob(int i, std::string_view v);
    // A stored value: a text goes in as a blob when `blob` is set.
    void bind(int i, const Value& v, bool blob = false);
    // As bind(), but a text is bound where it lies rather than copied: the value must stay as it is
    // until the bindings are cleared (a BorrowedBindings scope ends).
    void bindBorrowed(int i, const Value& v, bool blob = false);
    // Clears every binding (to blank), so nothing borrowed is held past its owner.
    void clearBindings();

    bool step();  // true for a row; throws db::Error (or KeyViolation) on failure
    void reset();
    // Rows changed by the last step of an INSERT, UPDATE or DELETE.
    std::int64_t changes() const;

    bool isNull(int col) const;
    std::int64_t columnInt(int col) const;
    double columnDouble(int col) const;
    std::string_view columnText(int col) const;
    std::string_view columnBlob(int col) const { return columnText(col); }
    // Reads column `col` into `out`, reusing its storage. `kind`: 'i' integer, 'f' real, 't' text,
    // 'b' blob.
    void read(int col, char kind, Value& out) const;
    // Reads columns firstCol, firstCol + 1, ... of kinds[0], kinds[1], ... into out[0], out[1], ...
    void readRow(int firstCol, std::string_view kinds, Value* out) const;

private:
    friend class StatementUse;
    void finish();   // ends a step sequence, keeping the bindings
    void execute();  // runs a server statement, its rows kept for step()
    void readServer(int col, char kind, Value& out) const;
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::unique_ptr<PgStatement> pg_;
    std::string sql_;
    bool inUse_ = false;
};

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
