#pragma once

// The layer's own: what a database keeps besides its header's members, and the one interface
// behind which each engine does its part of the shared methods. The embedded engine's half is in
// database_sqlite.cpp, the server's in database_pg.cpp; database.cpp chooses the engine once, when
// a database is opened.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/database.h"

namespace db {

class TableSql;

struct Database::Private {
    // What an engine does for the shared methods of Database. As a member of Database's own
    // Private it reaches the database's state.
    class Engine {
    public:
        virtual ~Engine() = default;

        // The file or address a message names.
        virtual std::filesystem::path file(const Database& db) const = 0;
        virtual void applyOptions(Database& db) = 0;
        virtual std::shared_ptr<Statement> prepare(Database& db, const std::string& sql) = 0;
        // SQL without parameters; execPrepared() through the statement cache where that helps.
        virtual void exec(Database& db, const std::string& sql) = 0;
        virtual void execPrepared(Database& db, const std::string& sql) = 0;
        // Looks for other programs' commits (and changed definitions), growing the epochs.
        virtual void lookForCommits(Database& db) = 0;
        // Before a definition is taken from the cache: drops the cache when definitions changed.
        virtual void checkDefinitions(Database& db) = 0;
        virtual const TableSql& tableSql() const = 0;
        // The condition on zolt_tables.name = ?1, without regard to case.
        virtual std::string nameIs() const = 0;
        // After a table is created, inside its transaction.
        virtual void tableCreated(Database& db) = 0;
        virtual void announceSchemaChange(Database& db) = 0;
        virtual void backupTo(Database& db, const std::filesystem::path& target,
                              const std::function<void()>& progressed) = 0;
        virtual std::string reindex(const std::string& quotedTable) const = 0;
        virtual std::vector<std::string> checkIntegrity(Database& db) = 0;

        // The outermost transaction: begun, committed, rolled back (txDepth_ already 0).
        virtual void begin(Database& db, bool deferred) = 0;
        virtual void commit(Database& db) = 0;
        virtual void rollback(Database& db) = 0;
        // After a transaction or a savepoint is rolled back: drops the definitions cached that
        // the rollback may have taken back.
        virtual void rolledBack(Database& db) = 0;
        // Whether the open transaction is gone with its connection (the server rolled it back).
        virtual bool transactionGone(const Database& db) const = 0;
        // Throws, the transaction ended, when it is gone.
        virtual void requireTransaction(Database& db) = 0;
    };

    class EmbeddedEngine;  // database_sqlite.cpp
    class ServerEngine;    // database_pg.cpp

    std::unique_ptr<Engine> engine;
    std::unordered_map<std::string, std::shared_ptr<Statement>> statements;
    std::unordered_map<std::string, std::shared_ptr<const TableInfo>> infos;   // lower name
    std::unordered_map<std::string, std::shared_ptr<std::uint64_t>> counters;  // lower name
    std::unordered_map<std::string, std::vector<Table*>> openTables;           // lower name
    std::int64_t schemaVersion = -1;
    // The cached definitions were read anew inside the open transaction, after a change of a
    // definition that its rollback would take back.
    bool definitionsReadInTransaction = false;
    std::int64_t dataVersion = -1;
    std::int64_t lastRemoteCheckMs = -1000000;
    std::uint64_t seenGeneration = 0;  // of the server connection
    std::uint64_t txGeneration = 0;    // the connection the open transaction runs on
    // A write transaction's BEGIN waits for its first statement and goes with it, in one round
    // trip; a transaction that runs no statement never reaches the server.
    bool beginPending = false;
    // The open transaction may have written (a write transaction under way on the server, or a
    // write inside one begun for reading): its commit is marked, to be settled should the
    // connection go during it.
    bool txWrote = false;
    // The open transaction ends with its first write (Database::commitWithWrite).
    bool commitWithWrite = false;

    // Give a database being made its engine: the embedded engine opens the folder's file, the
    // server's makes its connection.
    static void openEmbedded(Database& db);
    static void openServer(Database& db, const Location& place);
};

}  // namespace db
