#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/location.h"
#include "platform/db/tabledef.h"

struct sqlite3;

namespace db {

class PgConnection;
class Statement;
class Table;
struct TableInfo;

// How a folder's database is opened. The work folder's tables are rebuilt at every start, so it
// may trade durability for speed; master and item-master folders flush every commit to disk
// before it is told done (synchronous=FULL).
struct DatabaseOptions {
    bool synchronousOff = false;
    int busyTimeoutMs = 10000;  // how long a writer waits for another program's lock
};

// What a copy of every table of a database tells while it goes: first the rows it will copy, counted
// in the copy's snapshot (only when `counted` is set), then each row copied. What either throws
// ends the copy with the target as it was.
struct CopyWatch {
    std::function<void(std::int64_t rows)> counted;
    std::function<void()> rowCopied;
};

// The tables of one location: a folder, whose tables are one SQLite file "tables.sqlite3" in it, or
// a schema of a database server (see location.h). One connection per location per process (shared
// by every table object on it). Table, field and index names resolve without regard to case. Each
// table's definition is stored beside it, so a table object opened later knows its fields and
// indexes. Both engines behave the same for everything below, text order included; where one
// differs it says so.
//
// Only the GUI thread uses the table layer.
class Database : public std::enable_shared_from_this<Database> {
public:
    static constexpr const char* kFileName = "tables.sqlite3";

    // The shared connection of `place` (a folder or a server address), opened (and the file or the
    // schema created) on first use. Throws db::Error naming the file when the folder is missing or
    // the file is no SQLite database, db::ConnectionLost when the server cannot be reached.
    // `connection` names a connection of its own: table objects of sessions with different
    // connection names (Session::setConnectionName) work as separate programs would.
    static std::shared_ptr<Database> open(const Location& place, const std::string& connection = {});

    // Whether `location` holds its database, so that open() reads it rather than makes it: a
    // server address always (the server keeps its schemas), a folder once its file is there.
    static bool existsAt(const Location& location);

    // Options for `place`'s database, applied now when it is open and whenever it is opened later.
    static void configure(const Location& place, const DatabaseOptions& options);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // For a server location folder() is its address and file() the address as messages show it.
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const;
    bool isServer() const { return pg_ != nullptr; }
    // The location as messages show it: the database file, or the address without a password.
    std::string location() const { return file().string(); }
    const DatabaseOptions& options() const { return options_; }

    // --- tables ---
    bool tableExists(std::string_view name);
    std::vector<std::string> tableNames();     // as created, in creation order
    TableDef tableDef(std::string_view name);  // throws db::Error when there is no such table
    std::optional<TableDef> findTableDef(std::string_view name);

    // Creates the table with its primary key and secondary indexes, replacing a table of that name
    // (its rows are lost). Throws db::Error for an invalid definition or while a table object of
    // this process has the table open.
    void createTable(const TableDef& def);
    void emptyTable(
        std::string_view name);             // deletes every row; open table objects see it on their next move
    void dropTable(std::string_view name);  // a missing table is no error

    // Copies a table (definition and rows) into `target`, replacing a table of that name there.
    // Either engine to either. copyAllTables() returns each table's name and rows copied, in the
    // order of tableNames(); the source is read in one snapshot. `rowCopied` is told of each row
    // copied; what it throws ends the copy with `target` as it was.
    void copyTable(std::string_view name, Database& target, const std::function<void()>& rowCopied = {});
    std::vector<std::pair<std::string, std::int64_t>> copyAllTables(Database& target,
                                                                    const CopyWatch& watch = {});

    // Writes a consistent copy of the whole database to `file`, a SQLite database file (SQLite's
    // online backup; from a server, a copy of every table in one snapshot). The copy is written
    // beside `file` and renamed over it only when complete. `progressed` is told as the copy goes
    // (a run of pages, or a row from a server); what it throws ends the copy with `file` as it was
    // and nothing left beside it.
    void backupTo(const std::filesystem::path& file, const std::function<void()>& progressed = {});

    void rebuildIndexes(std::string_view name);  // REINDEX of one table
    // Problems found by SQLite's integrity check (on a server: tables or indexes missing for a
    // stored definition); empty when the database is sound.
    std::vector<std::string> checkIntegrity();

    // --- for the layer itself, tests and benchmarks ---
    sqlite3* handle() const { return db_; }  // null for a server location
    PgConnection& server();                  // connected; only for a server location
    void forgetServerStatement(const std::string& name, std::uint64_t generation);
    // A statement no longer wants the read it sent ahead (PgConnection::dropAhead).
    void dropServerReadAhead(const void* owner);
    bool inTransaction() const { return txDepth_ > 0; }

    std::shared_ptr<Statement> statement(const std::string& sql);       // prepared once, cached by its text
    void exec(const std::string& sql);                                  // SQL without parameters
    std::shared_ptr<const TableInfo> tableInfo(std::string_view name);  // throws db::Error when missing
    [[noreturn]] void fail(int rc, std::string_view context);           // throws db::Error or KeyViolation

    // Change stamps: a table's stamp grows with every write to it through this process's connection
    // and with every change that may touch any table (a rollback, a commit of another program).
    // Table objects compare stamps to know that their buffered rows are stale.
    std::shared_ptr<std::uint64_t> tableCounter(std::string_view name);
    std::uint64_t epoch() const { return epoch_; }
    // Grows only when other programs' commits are seen (or the connection was made anew).
    std::uint64_t remoteEpoch() const { return remoteEpoch_; }
    void noteWrite(std::uint64_t& counter) { ++counter; }
    // Looks for commits of other programs (PRAGMA data_version). Unless forced, at most once per
    // kRemoteCheckInterval, since each look starts a read transaction.
    void checkRemote(bool force);
    static constexpr int kRemoteCheckIntervalMs = 50;

    // Used by Transaction and ReadTransaction (`deferred`: the outermost takes no write lock).
    void beginTransaction(bool deferred = false);
    // A server write transaction whose BEGIN has not been sent yet: its first statement sends it
    // (PgConnection::execPreparedInNewTransaction) and tells serverTransactionBegun;
    // sendPendingBegin sends it alone, for SQL that cannot go with it.
    bool serverBeginPending() const;
    void serverTransactionBegun();
    void sendPendingBegin();
    void commitTransaction();
    void rollbackTransaction();
    // A statement that may write ran on the server (inside a transaction begun for reading).
    void noteServerWrite();
    // The open transaction is the layer's own for one write outside any transaction: on a server
    // that write goes with its mark and its commit, in one round trip
    // (PgConnection::execPreparedCommitted), while nothing of the transaction was sent before.
    void commitWithWrite();
    bool serverCommitsWithWrite() const;
    // That write was committed: nothing of the transaction is left open on the server, and a
    // statement after it begins anew.
    void serverCommittedWithWrite();
    // Called while handling the ConnectionLost of a write transaction's commit cut off: returns
    // when the transaction's mark shows it committed, throws that ConnectionLost again when it
    // shows it did not, CommitUnknown when that cannot be learnt.
    void settleServerCommit();
    [[noreturn]] void throwCommitUnknown() const;
    // How long a commit cut off by a lost connection waits for the server to settle whether the
    // transaction was committed (a server restarting or recovering from a crash).
    static constexpr int kCommitQuestionWaitMs = 5000;

    // The table objects of this process open on each table: creating or dropping an open table is
    // refused, and a row deleted through one object is known by key to the others.
    void addOpenTable(std::string_view name, Table* table);
    void removeOpenTable(std::string_view name, Table* table);
    std::vector<Table*> openTables(std::string_view name) const;

    struct Private;

private:
    void execPrepared(const std::string& sql);  // exec through the statement cache
    void commitOnServer();
    Database(const Location& place, std::filesystem::path folder, const DatabaseOptions& options);
    void applyOptions();
    std::int64_t copyRows(const TableInfo& info, Database& target, const std::function<void()>& rowCopied);
    std::string nameIs() const;  // the condition on zolt_tables.name = ?1, without regard to case
    void announceSchemaChange();
    void backupServerTo(const std::filesystem::path& target, const std::function<void()>& rowCopied);

    std::filesystem::path folder_;
    DatabaseOptions options_;
    sqlite3* db_ = nullptr;
    int txDepth_ = 0;
    std::uint64_t epoch_ = 0;
    std::uint64_t remoteEpoch_ = 0;
    std::unique_ptr<PgConnection> pg_;  // outlives p_: statements leave the server as they go
    bool closing_ = false;
    std::unique_ptr<Private> p_;
};

// A scoped transaction over one folder's database: it rolls back unless commit() was called, so an
// early return or an exception never keeps half of a change. Nested transactions on one database are
// savepoints. A failing commit() throws (after rolling back); a failing rollback in the destructor is
// written to stderr, since a destructor must not throw.
class Transaction {
public:
    explicit Transaction(Database& database);
    explicit Transaction(const std::shared_ptr<Database>& database) : Transaction(*database) {}
    ~Transaction() noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    std::shared_ptr<Database> keep_;
    Database* db_;
    bool done_ = false;
};

// A scoped read of one folder's database as one snapshot: the statements inside share one read
// transaction instead of each taking the file's locks anew (a walk that looks rows up by key runs
// thousands). For code that only reads; it ends with a commit, so nothing reverts and no table
// object's buffered rows go stale. Inside a Transaction it is a savepoint like a nested one.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& database);
    ~ReadTransaction() noexcept;
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    std::shared_ptr<Database> keep_;
    Database* db_;
};

}  // namespace db
