// The embedded engine's half of a database: a folder's SQLite file in write-ahead-log mode, its
// errors in the layer's words, other programs' commits seen through the data version, and the
// file's online backup.

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/databaseengine.h"
#include "platform/db/errors.h"
#include "platform/db/statement.h"
#include "platform/db/tableinfo.h"
#include "platform/text/errortext.h"

namespace db {

namespace fs = std::filesystem;

class Database::Private::EmbeddedEngine final : public Database::Private::Engine {
public:
    fs::path file(const Database& db) const override { return db.folder_ / Database::kFileName; }

    void applyOptions(Database& db) override {
        sqlite3_busy_timeout(db.db_, db.options_.busyTimeoutMs);
        db.exec("PRAGMA journal_mode=WAL");
        db.exec(
            "PRAGMA cache_size=-16384");  // 16 MB of pages: an estimate's lines or an item master stay cached
        // In write-ahead mode NORMAL flushes the log only at checkpoints: a commit told done could be
        // lost to a crash or a power cut after it. FULL flushes it at every commit.
        db.exec(db.options_.synchronousOff ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL");
    }

    std::shared_ptr<Statement> prepare(Database& db, const std::string& sql) override {
        return prepareEmbedded(db, sql);
    }

    void exec(Database& db, const std::string& sql) override {
        char* err = nullptr;
        int rc = sqlite3_exec(db.db_, sql.c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK)
            db.fail(rc, sql);
    }

    // Transactions and savepoints open and close once or twice for every file a list reads: the
    // statement is prepared once, not parsed anew each time.
    void execPrepared(Database& db, const std::string& sql) override {
        auto s = db.statement(sql);
        StatementUse use(*s);
        use->step();
    }

    void lookForCommits(Database& db) override {
        auto s = db.statement("PRAGMA data_version");
        StatementUse use(*s);
        if (use->step()) {
            std::int64_t v = use->columnInt(0);
            if (db.p_->dataVersion != -1 && v != db.p_->dataVersion) {
                ++db.epoch_;
                ++db.remoteEpoch_;
            }
            db.p_->dataVersion = v;
        }
    }

    void checkDefinitions(Database& db) override {
        auto s = db.statement("PRAGMA schema_version");
        StatementUse use(*s);
        std::int64_t v = use->step() ? use->columnInt(0) : 0;
        if (v != db.p_->schemaVersion) {
            db.p_->infos.clear();
            db.p_->schemaVersion = v;
            if (db.inTransaction())
                db.p_->definitionsReadInTransaction = true;
        }
    }

    const TableSql& tableSql() const override { return embeddedTableSql(); }
    std::string nameIs() const override { return "name = ?1"; }
    void tableCreated(Database&) override {}
    void announceSchemaChange(Database&) override {}

    void backupTo(Database& db, const fs::path& target, const std::function<void()>& progressed) override {
        fs::path tmp = target;
        tmp += ".part" + std::to_string(::getpid());
        std::error_code ec;
        fs::remove(tmp, ec);
        sqlite3* out = nullptr;
        int rc =
            sqlite3_open_v2(tmp.string().c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::string msg;
        if (rc == SQLITE_OK) {
            sqlite3_backup* b = sqlite3_backup_init(out, "main", db.db_, "main");
            if (!b) {
                rc = sqlite3_errcode(out);
                msg = sqlite3_errmsg(out);
            } else {
                // A run of pages at a time, so that whoever waits is told between them.
                constexpr int kPagesPerStep = 256;
                std::exception_ptr stopped;
                do {
                    rc = sqlite3_backup_step(b, progressed ? kPagesPerStep : -1);
                    if ((rc == SQLITE_OK || rc == SQLITE_DONE) && progressed) {
                        try {
                            progressed();
                        } catch (...) {
                            stopped = std::current_exception();
                        }
                    }
                } while (rc == SQLITE_OK && !stopped);
                int fin = sqlite3_backup_finish(b);
                if (stopped) {
                    sqlite3_close(out);
                    fs::remove(tmp, ec);
                    std::rethrow_exception(stopped);
                }
                if (rc == SQLITE_DONE)
                    rc = fin;
                if (rc != SQLITE_OK)
                    msg = sqlite3_errstr(rc);
            }
        } else {
            msg = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
        }
        int closeRc = sqlite3_close(out);
        if (rc == SQLITE_OK && closeRc != SQLITE_OK) {
            rc = closeRc;
            msg = sqlite3_errstr(closeRc);
        }
        if (rc != SQLITE_OK) {
            fs::remove(tmp, ec);
            throw Error("データベースのバックアップに失敗しました: " + target.string() + " (" + msg + ")");
        }
        fs::rename(tmp, target, ec);
        if (ec) {
            fs::remove(tmp, ec);
            throw Error("データベースのバックアップに失敗しました: " + target.string() + " (" + ec.message() +
                        ")");
        }
    }

    std::string reindex(const std::string& quotedTable) const override { return "REINDEX " + quotedTable; }

    std::vector<std::string> checkIntegrity(Database& db) override {
        std::vector<std::string> problems;
        auto s = db.statement("PRAGMA integrity_check");
        StatementUse use(*s);
        while (use->step()) {
            std::string line(use->columnText(0));
            if (line != "ok")
                problems.push_back(std::move(line));
        }
        return problems;
    }

    void begin(Database& db, bool deferred) override {
        db.execPrepared(deferred ? "BEGIN" : "BEGIN IMMEDIATE");
    }
    void commit(Database& db) override { db.execPrepared("COMMIT"); }
    void rollback(Database& db) override {
        if (!sqlite3_get_autocommit(db.db_))
            db.execPrepared("ROLLBACK");
    }
    // A rollback puts the schema's version back with the definitions. What was cached before the
    // transaction changed a definition holds again; what was read after such a change may not, and
    // the version it was read at can come again with another change, so it goes.
    void rolledBack(Database& db) override {
        if (db.p_->definitionsReadInTransaction) {
            db.p_->infos.clear();
            db.p_->schemaVersion = -1;
            db.p_->definitionsReadInTransaction = db.inTransaction();
        }
    }
    // The file's transaction ends only when this connection ends it.
    bool transactionGone(const Database&) const override { return false; }
    void requireTransaction(Database&) override {}
};

void Database::Private::openEmbedded(Database& db) {
    db.p_->engine = std::make_unique<EmbeddedEngine>();
    std::error_code ec;
    if (!fs::is_directory(db.folder_, ec))
        throw Error("フォルダが見つかりません: " + db.folder_.string());
    std::string path = db.file().string();
    int rc = sqlite3_open_v2(path.c_str(), &db.db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db.db_ ? sqlite3_errmsg(db.db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db.db_);
        db.db_ = nullptr;
        throw Error("データベースファイルを開けません: " + path + " (" + msg + ")");
    }
    sqlite3_extended_result_codes(db.db_, 1);
    collation::registerOn(db.db_);
    try {
        db.applyOptions();
        db.exec(
            "CREATE TABLE IF NOT EXISTS zolt_tables(name TEXT PRIMARY KEY COLLATE NOCASE, seq INTEGER NOT "
            "NULL, "
            "def TEXT NOT NULL)");
    } catch (...) {
        db.p_.reset();
        sqlite3_close_v2(db.db_);
        db.db_ = nullptr;
        throw;
    }
}

void Database::fail(int rc, std::string_view context) {
    int base = rc & 0xFF;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw KeyViolation(std::string(context));
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    std::string file = this->file().string();
    if (base == SQLITE_NOTADB || base == SQLITE_CORRUPT)
        throw Error("データベースファイルが壊れているか、データベースではありません: " + file + " (" + msg +
                    ")");
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
        throw Error("データベースは他のプログラムが使用中です: " + file + " (" + msg + ")");
    if (base == SQLITE_FULL || base == SQLITE_IOERR) {
        // The user acts on the cause in words (make room on the disk, check the drive), not on the
        // library's English text, which follows for whoever reads the log.
        const int err = db_ ? sqlite3_system_errno(db_) : 0;
        const bool full = base == SQLITE_FULL || err == ENOSPC || err == EDQUOT;
        throw Error("データベースに書き込めません: " + file + " (" +
                    text::systemErrorText(full ? ENOSPC : EIO) + ": " + msg + ")");
    }
    throw Error("データベースのエラー: " + file + " (" + msg + ")");
}

}  // namespace db
