#pragma once

// Bare SQLite for the floors of the benchmarks: a prepared statement with its bindings and columns,
// nothing cached and nothing checked beyond SQLite's own result codes.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/database.h"

namespace bench {

class BareStatement {
public:
    BareStatement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + ": " + sql);
        }
    }
    ~BareStatement() { sqlite3_finalize(stmt_); }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    BareStatement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    BareStatement& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    BareStatement& bind(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    BareStatement& bind(int i, std::string_view v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    BareStatement& bindBlob(int i, std::string_view v) {
        sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    BareStatement& bindNull(int i) {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }

    // True for a row; false when done (the statement is then reset).
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        return false;
    }
    void run() {
        while (step()) {
        }
    }
    void reset() { sqlite3_reset(stmt_); }
    sqlite3_stmt* handle() const { return stmt_; }

    double real(int c) const { return sqlite3_column_double(stmt_, c); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::string_view text(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)))
                 : std::string_view();
    }
    std::string_view blob(int c) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)))
                 : std::string_view();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

inline void bareExec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// Statements and rows of a connection while it lives (sqlite3_trace_v2), for the benches' lines
// of what each side did. One tracer per connection at a time.
class BareTrace {
public:
    explicit BareTrace(sqlite3* db) : db_(db) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &BareTrace::callback, this);
    }
    ~BareTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    BareTrace(const BareTrace&) = delete;
    BareTrace& operator=(const BareTrace&) = delete;
    std::int64_t statements = 0;
    std::int64_t rows = 0;
    // With ZOLT_BENCH_SQL set in the environment: runs and rows per statement text.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> bySql;

    void printBySql() const {
        for (const auto& [sql, counts] : bySql) {
            std::printf("  %8lld runs %8lld rows  %s\n", static_cast<long long>(counts.first),
                        static_cast<long long>(counts.second), sql.c_str());
        }
    }

private:
    static int callback(unsigned type, void* self, void* stmt, void*) {
        auto* t = static_cast<BareTrace*>(self);
        (type == SQLITE_TRACE_STMT ? t->statements : t->rows) += 1;
        if (t->detail_) {
            auto& c = t->bySql[sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))];
            (type == SQLITE_TRACE_STMT ? c.first : c.second) += 1;
        }
        return 0;
    }
    bool detail_ = std::getenv("ZOLT_BENCH_SQL") != nullptr;
    sqlite3* db_;
};

// Rows as SQLite stores them, taken once from what the product wrote, so that a floor can insert
// the very same rows by one prepared INSERT (nothing decoded, nothing converted).
struct BareCell {
    int type = SQLITE_NULL;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};
using BareRows = std::vector<std::vector<BareCell>>;

// Every row of `table` under the estimate key `key`, in the order SQLite gives them.
inline BareRows bareRowsOf(sqlite3* db, const std::string& table, std::string_view key) {
    BareRows rows;
    BareStatement select(db, "SELECT * FROM \"" + table + "\" WHERE \"fMisNo\" = ?1");
    select.bind(1, key);
    sqlite3_stmt* stmt = select.handle();
    while (select.step()) {
        std::vector<BareCell> row(static_cast<std::size_t>(sqlite3_column_count(stmt)));
        for (std::size_t c = 0; c < row.size(); ++c) {
            const int i = static_cast<int>(c);
            BareCell& cell = row[c];
            cell.type = sqlite3_column_type(stmt, i);
            switch (cell.type) {
                case SQLITE_INTEGER:
                    cell.integer = select.integer(i);
                    break;
                case SQLITE_FLOAT:
                    cell.real = select.real(i);
                    break;
                case SQLITE_TEXT:
                    cell.bytes.assign(select.text(i));
                    break;
                case SQLITE_BLOB:
                    cell.bytes.assign(select.blob(i));
                    break;
                default:
                    break;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// "INSERT INTO table VALUES (?, ...)" for `columns` columns.
inline std::string bareInsertSql(const std::string& table, std::size_t columns) {
    std::string sql = "INSERT INTO \"" + table + "\" VALUES (";
    for (std::size_t c = 0; c < columns; ++c) {
        sql += c ? ", ?" : "?";
    }
    return sql + ")";
}

// Each row bound whole and inserted.
inline void bareInsertRows(BareStatement& insert, const BareRows& rows) {
    for (const std::vector<BareCell>& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            const BareCell& cell = row[c];
            const int i = static_cast<int>(c) + 1;
            switch (cell.type) {
                case SQLITE_INTEGER:
                    insert.bind(i, cell.integer);
                    break;
                case SQLITE_FLOAT:
                    insert.bind(i, cell.real);
                    break;
                case SQLITE_TEXT:
                    insert.bind(i, std::string_view(cell.bytes));
                    break;
                case SQLITE_BLOB:
                    insert.bindBlob(i, cell.bytes);
                    break;
                default:
                    insert.bindNull(i);
                    break;
            }
        }
        insert.run();
    }
}

// A connection as the product's table layer opens one: its text order registered (the indexes are
// built on it) and the same journal, cache and sync settings, so the floor reads through the same
// WAL files at the same cost.
inline sqlite3* BareOpen(const std::filesystem::path& folder) {
    sqlite3* db = nullptr;
    const std::string file = (folder / db::Database::kFileName).string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot open " + file);
    }
    sqlite3_extended_result_codes(db, 1);
    db::collation::registerOn(db);
    sqlite3_busy_timeout(db, 10000);
    bareExec(db, "PRAGMA journal_mode=WAL");
    bareExec(db, "PRAGMA cache_size=-16384");
    bareExec(db, "PRAGMA synchronous=NORMAL");
    return db;
}

struct BareClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using BareDb = std::unique_ptr<sqlite3, BareClose>;

}  // namespace bench
