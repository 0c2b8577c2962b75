// The server's half of a database: the connection of a location, a write transaction's BEGIN sent
// with its first statement, commits marked and settled after a cut-off, other connections' commits
// and definitions heard as notifications, and a backup made as a copy of every table.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/databaseengine.h"
#include "platform/db/errors.h"
#include "platform/db/pgconn.h"
#include "platform/db/statement.h"
#include "platform/db/tableinfo.h"

namespace db {

namespace fs = std::filesystem;

namespace {

std::string transactionLost(const Database& db) {
    return "データベースサーバーとの接続が切れたため、変更は取り消されました: " + db.location();
}

}  // namespace

class Database::Private::ServerEngine final : public Database::Private::Engine {
public:
    fs::path file(const Database& db) const override { return fs::path(db.pg_->address().shown()); }

    void applyOptions(Database&) override {}

    std::shared_ptr<Statement> prepare(Database& db, const std::string& sql) override {
        return prepareOnServer(db, sql);
    }

    void exec(Database& db, const std::string& sql) override {
        db.sendPendingBegin();
        if (!sql.starts_with("BEGIN") && !sql.starts_with("COMMIT") && !sql.starts_with("ROLLBACK") &&
            !sql.starts_with("SAVEPOINT") && !sql.starts_with("RELEASE"))
            db.noteServerWrite();
        db.server().exec(translateForServer(sql).text);
    }
    void execPrepared(Database& db, const std::string& sql) override { exec(db, sql); }

    void lookForCommits(Database& db) override {
        bool data = false, schema = false;
        db.pg_->poll(data, schema);
        if (data || schema) {
            ++db.epoch_;
            ++db.remoteEpoch_;
        }
        if (schema)
            db.p_->infos.clear();
    }

    // Definitions changed by others are announced; a look costs no round trip, so it is made
    // every time rather than at the interval of other looks.
    void checkDefinitions(Database& db) override { db.checkRemote(true); }

    const TableSql& tableSql() const override { return serverTableSql(); }
    std::string nameIs() const override { return "lower(name) = lower(?1)"; }
    void tableCreated(Database& db) override { db.exec(kRowRightsSql); }

    void announceSchemaChange(Database& db) override {
        // The channel holds the schema's name, which the address gives: a parameter, never SQL text.
        auto s = db.statement("SELECT pg_notify(?1, 'schema')");
        StatementUse use(*s);
        use->bindText(1, db.pg_->channel());
        use->step();
    }

    void backupTo(Database& db, const fs::path& target, const std::function<void()>& progressed) override {
        db.backupServerTo(target, progressed);
    }

    std::string reindex(const std::string& quotedTable) const override {
        return "REINDEX TABLE " + quotedTable;
    }

    std::vector<std::string> checkIntegrity(Database& db) override {
        std::vector<std::string> problems;
        auto s = db.statement("SELECT to_regclass(?1) IS NOT NULL");
        for (const std::string& name : db.tableNames()) {
            auto info = db.tableInfo(name);
            std::vector<std::string> relations{info->quoted};
            for (const IndexInfo& ix : info->indexes)
                if (!ix.cols.empty())
                    relations.push_back(ix.quoted);
            for (const std::string& relation : relations) {
                StatementUse use(*s);
                use->bindText(1, relation);
                if (!use->step() || use->columnInt(0) == 0)
                    problems.push_back(name + ": " + relation + " がありません");
            }
        }
        return problems;
    }

    void begin(Database& db, bool deferred) override {
        // A read sees one snapshot of every table, as the embedded engine's read transaction does.
        // A write learns its transaction's id with the BEGIN, which goes with its first statement.
        db.p_->txWrote = false;
        db.p_->beginPending = false;
        db.p_->commitWithWrite = false;
        if (deferred)
            db.exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
        else
            db.p_->beginPending = true;
        db.p_->txGeneration = db.server().generation();
    }

    void commit(Database& db) override { db.commitOnServer(); }

    void rollback(Database& db) override {
        // A BEGIN never sent has nothing to roll back.
        if (!std::exchange(db.p_->beginPending, false))
            db.exec("ROLLBACK");
    }

    // The server keeps no version of its definitions to compare: every one cached may be gone.
    void rolledBack(Database& db) override { db.p_->infos.clear(); }

    // The server rolls a transaction back when the connection that began it goes.
    bool transactionGone(const Database& db) const override {
        return !db.pg_->alive() || db.pg_->generation() != db.p_->txGeneration;
    }

    void requireTransaction(Database& db) override {
        if (transactionGone(db)) {
            // Never reported done.
            db.txDepth_ = 0;
            ++db.epoch_;
            throw ConnectionLost(transactionLost(db), db.location());
        }
    }
};

void Database::Private::openServer(Database& db, const Location& place) {
    db.p_->engine = std::make_unique<ServerEngine>();
    db.pg_ = std::make_unique<PgConnection>(place);
    db.p_->seenGeneration = db.pg_->generation();
}

PgConnection& Database::server() {
    PgConnection& c = *pg_;
    // Inside a transaction only the connection that began it will do: connecting anew would run
    // the rest of the transaction, and its COMMIT, outside any transaction while the server rolls
    // back what was sent before.
    if (txDepth_ > 0 && (!c.alive() || c.generation() != p_->txGeneration))
        throw ConnectionLost(transactionLost(*this), location());
    c.ensure();
    if (c.generation() != p_->seenGeneration) {
        // A new connection: anything may have changed meanwhile.
        p_->seenGeneration = c.generation();
        ++epoch_;
        ++remoteEpoch_;
        p_->infos.clear();
    }
    return c;
}

void Database::forgetServerStatement(const std::string& name, std::uint64_t generation) {
    if (closing_ || !pg_ || pg_->broken() || generation != pg_->generation() || !pg_->get())
        return;
    pg_->discard(name);
}

void Database::dropServerReadAhead(const void* owner) {
    if (pg_)
        pg_->dropAhead(owner);
}

void Database::backupServerTo(const fs::path& target, const std::function<void()>& rowCopied) {
    // The copy is made as a folder of its own beside the target, and its file renamed over it.
    fs::path tmp = target;
    tmp += ".part" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove_all(tmp, ec);
    if (!fs::create_directory(tmp, ec))
        throw Error("データベースのバックアップに失敗しました: " + target.string() + " (" + ec.message() +
                    ")");
    try {
        {
            auto copy =
                std::shared_ptr<Database>(new Database(Location::folderAt(tmp), tmp, DatabaseOptions{}));
            copyAllTables(*copy, CopyWatch{{}, rowCopied});
        }
        fs::rename(tmp / kFileName, target, ec);
        if (ec)
            throw Error("データベースのバックアップに失敗しました: " + target.string() + " (" + ec.message() +
                        ")");
    } catch (...) {
        fs::remove_all(tmp, ec);
        throw;
    }
    fs::remove_all(tmp, ec);
}

bool Database::serverBeginPending() const {
    return pg_ && txDepth_ > 0 && p_->beginPending;
}

void Database::serverTransactionBegun() {
    p_->beginPending = false;
    p_->txWrote = true;
}

void Database::sendPendingBegin() {
    if (!serverBeginPending())
        return;
    p_->beginPending = false;
    server().beginWrite();
    p_->txWrote = true;
}

void Database::noteServerWrite() {
    if (pg_ && txDepth_ > 0)
        p_->txWrote = true;
}

void Database::commitWithWrite() {
    if (pg_ && txDepth_ == 1 && p_->beginPending)
        p_->commitWithWrite = true;
}

bool Database::serverCommitsWithWrite() const {
    return serverBeginPending() && p_->commitWithWrite;
}

void Database::serverCommittedWithWrite() {
    p_->beginPending = true;
    p_->txWrote = false;
    p_->txGeneration = pg_->generation();
}

void Database::settleServerCommit() {
    // The server may have committed before the connection went (a standby that never confirmed,
    // a backend ended meanwhile): settle it on a new connection rather than guess.
    ++epoch_;
    p_->infos.clear();
    const std::optional<bool> done = pg_->committed(kCommitQuestionWaitMs);
    if (done == true)
        return;
    if (done == false)
        throw;
    throwCommitUnknown();
}

void Database::throwCommitUnknown() const {
    throw CommitUnknown(
        "データベースサーバーとの接続が変更の保存中に切れ、保存されたかどうか確かめられません。"
        "サーバーが使えるようになったら、変更が保存されているか確かめてください: " +
            location(),
        location());
}

void Database::commitOnServer() {
    if (p_->beginPending) {
        p_->beginPending = false;  // nothing was sent: nothing to commit
        return;
    }
    std::string tag;
    try {
        tag = server().commit(p_->txWrote);
    } catch (const ConnectionLost&) {
        txDepth_ = 0;
        if (!p_->txWrote) {
            ++epoch_;
            p_->infos.clear();
            throw;  // nothing was written
        }
        settleServerCommit();
        return;
    }
    if (tag != "COMMIT") {
        // A statement of the transaction failed and its caller went on: the server has rolled all
        // of it back and answers the COMMIT with a ROLLBACK, not with an error.
        txDepth_ = 0;
        ++epoch_;
        p_->infos.clear();
        throw Error("データベースサーバーが変更を取り消したため、保存されていません: " + location());
    }
}

}  // namespace db
