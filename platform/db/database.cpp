#include "platform/db/database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <time.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/db/collation.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/db/pgconn.h"
#include "platform/db/statement.h"
#include "platform/db/tableinfo.h"
#include "platform/text/ascii.h"
#include "platform/text/errortext.h"

namespace db {

namespace fs = std::filesystem;

struct Database::Private {
    std::unordered_map<std::string, std::shared_ptr<Statement>> statements;
    std::unordered_map<std::string, std::shared_ptr<const TableInfo>> infos;   // lower name
    std::unordered_map<std::string, std::shared_ptr<std::uint64_t>> counters;  // lower name
    std::unordered_map<std::string, std::vector<Table*>> openTables;           // lower name
    std::int64_t schemaVersion = -1;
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
};

namespace {

constexpr std::size_t kMaxCachedStatements = 400;

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<Database>> open;
    std::map<std::string, DatabaseOptions> options;
    // An open database by the absolute folder text it was asked for: every table opened resolves
    // its folder, and making it canonical asks the file system about each part of the path.
    std::map<std::string, std::weak_ptr<Database>, std::less<>> byRequest;
};

Registry& registry() {
    static Registry r;
    return r;
}

fs::path normalFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        p = fs::absolute(folder).lexically_normal();
    if (p.filename().empty() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

}  // namespace

std::shared_ptr<Database> Database::open(const Location& place, const std::string& connection) {
    Registry& r = registry();
    const std::string prefix = connection.empty() ? std::string() : connection + "\n";
    if (place.isServer()) {
        // One connection per place however its address is spelt (blanks around it, the scheme).
        const std::string key = prefix + place.identity();
        std::lock_guard lock(r.mutex);
        std::shared_ptr<Database> db = r.open[key].lock();
        if (!db) {
            DatabaseOptions options;
            if (auto it = r.options.find(place.identity()); it != r.options.end())
                options = it->second;
            db.reset(new Database(place, place.kept(), options));
            r.open[key] = db;
        }
        return db;
    }
    if (place.empty())
        throw Error("フォルダが指定されていません");
    if (!place.isFolder())
        throw Error("接続先を読めません: " + place.shown());
    const fs::path folder = place.folder();
    const bool absolute = folder.is_absolute();
    const std::string request = prefix + folder.native();
    if (absolute) {
        std::lock_guard lock(r.mutex);
        if (auto it = r.byRequest.find(request); it != r.byRequest.end()) {
            if (auto db = it->second.lock())
                return db;
        }
    }
    fs::path key = normalFolder(folder);
    std::lock_guard lock(r.mutex);
    std::shared_ptr<Database> db = r.open[prefix + key.string()].lock();
    if (!db) {
        DatabaseOptions options;
        if (auto it = r.options.find(key.string()); it != r.options.end())
            options = it->second;
        db.reset(new Database(place, key, options));
        r.open[prefix + key.string()] = db;
    }
    if (absolute) {
        std::erase_if(r.byRequest, [](const auto& entry) { return entry.second.expired(); });
        r.byRequest[request] = db;
    }
    return db;
}

bool Database::existsAt(const Location& location) {
    if (location.isServer())
        return true;
    std::error_code ec;
    return location.isFolder() && fs::is_regular_file(location.folder() / kFileName, ec);
}

void Database::configure(const Location& place, const DatabaseOptions& options) {
    fs::path key = place.isServer() ? fs::path(place.identity()) : normalFolder(place.folder());
    std::shared_ptr<Database> db;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.options[key.string()] = options;
        db = r.open[key.string()].lock();
    }
    if (db) {
        db->options_ = options;
        db->applyOptions();
    }
}

Database::Database(const Location& place, fs::path folder, const DatabaseOptions& options)
    : folder_(std::move(folder)), options_(options), p_(std::make_unique<Private>()) {
    if (place.isServer()) {
        pg_ = std::make_unique<PgConnection>(place);
        p_->seenGeneration = pg_->generation();
        return;
    }
    std::error_code ec;
    if (!fs::is_directory(folder_, ec))
        throw Error("フォルダが見つかりません: " + folder_.string());
    std::string path = file().string();
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error("データベースファイルを開けません: " + path + " (" + msg + ")");
    }
    sqlite3_extended_result_codes(db_, 1);
    collation::registerOn(db_);
    try {
        applyOptions();
        exec(
            "CREATE TABLE IF NOT EXISTS zolt_tables(name TEXT PRIMARY KEY COLLATE NOCASE, seq INTEGER NOT "
            "NULL, "
            "def TEXT NOT NULL)");
    } catch (...) {
        p_.reset();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() {
    closing_ = true;
    p_.reset();  // finalizes the cached statements first
    pg_.reset();
    if (db_)
        sqlite3_close_v2(db_);
}

fs::path Database::file() const {
    return pg_ ? fs::path(pg_->address().shown()) : folder_ / kFileName;
}

PgConnection& Database::server() {
    PgConnection& c = *pg_;
    // Inside a transaction only the connection that began it will do: connecting anew would run
    // the rest of the transaction, and its COMMIT, outside any transaction while the server rolls
    // back what was sent before.
    if (txDepth_ > 0 && (!c.alive() || c.generation() != p_->txGeneration))
        throw ConnectionLost(
            "データベースサーバーとの接続が切れたため、変更は取り消されました: " + location(), location());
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

void Database::applyOptions() {
    if (pg_)
        return;
    sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA cache_size=-16384");  // 16 MB of pages: an estimate's lines or an item master stay cached
    // In write-ahead mode NORMAL flushes the log only at checkpoints: a commit told done could be
    // lost to a crash or a power cut after it. FULL flushes it at every commit.
    exec(options_.synchronousOff ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL");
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

std::shared_ptr<Statement> Database::statement(const std::string& sql) {
    auto it = p_->statements.find(sql);
    if (it != p_->statements.end() && !it->second->busy())
        return it->second;
    if (pg_) {
        auto pg = std::make_unique<PgStatement>();
        pg->sql = translateForServer(sql);
        const auto n = static_cast<std::size_t>(pg->sql.count);
        pg->values.resize(n);
        pg->isNull.assign(n, 1);
        pg->formats.assign(n, 0);
        auto s = std::make_shared<Statement>(*this, std::move(pg), sql);
        if (it == p_->statements.end()) {
            if (p_->statements.size() >= kMaxCachedStatements)
                p_->statements.clear();
            p_->statements.emplace(sql, s);
        }
        return s;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc, sql);
    }
    auto s = std::make_shared<Statement>(*this, stmt, sql);
    if (it == p_->statements.end()) {
        if (p_->statements.size() >= kMaxCachedStatements)
            p_->statements.clear();  // users keep their own references; only the cache forgets
        p_->statements.emplace(sql, s);
    }
    return s;
}

void Database::exec(const std::string& sql) {
    if (pg_) {
        sendPendingBegin();
        if (!sql.starts_with("BEGIN") && !sql.starts_with("COMMIT") && !sql.starts_with("ROLLBACK") &&
            !sql.starts_with("SAVEPOINT") && !sql.starts_with("RELEASE"))
            noteServerWrite();
        server().exec(translateForServer(sql).text);
        return;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

void Database::execPrepared(const std::string& sql) {
    if (pg_) {
        exec(sql);
        return;
    }
    // Transactions and savepoints open and close once or twice for every file a list reads: the
    // statement is prepared once, not parsed anew each time.
    auto s = statement(sql);
    StatementUse use(*s);
    use->step();
}

std::shared_ptr<std::uint64_t> Database::tableCounter(std::string_view name) {
    auto& c = p_->counters[text::lowerAscii(name)];
    if (!c)
        c = std::make_shared<std::uint64_t>(0);
    return c;
}

void Database::checkRemote(bool force) {
    if (txDepth_ > 0)
        return;  // our own write lock keeps other programs out
    // The coarse clock costs next to nothing; its few milliseconds of resolution do not matter here.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    std::int64_t now = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    if (!force && now - p_->lastRemoteCheckMs < kRemoteCheckIntervalMs)
        return;
    p_->lastRemoteCheckMs = now;
    if (pg_) {
        bool data = false, schema = false;
        pg_->poll(data, schema);
        if (data || schema) {
            ++epoch_;
            ++remoteEpoch_;
        }
        if (schema)
            p_->infos.clear();
        return;
    }
    auto s = statement("PRAGMA data_version");
    StatementUse use(*s);
    if (use->step()) {
        std::int64_t v = use->columnInt(0);
        if (p_->dataVersion != -1 && v != p_->dataVersion) {
            ++epoch_;
            ++remoteEpoch_;
        }
        p_->dataVersion = v;
    }
}

std::shared_ptr<const TableInfo> Database::tableInfo(std::string_view name) {
    if (pg_) {
        // Definitions changed by others are announced; a look costs no round trip, so it is made
        // every time rather than at the interval of other looks.
        checkRemote(true);
    } else {
        auto s = statement("PRAGMA schema_version");
        StatementUse use(*s);
        std::int64_t v = use->step() ? use->columnInt(0) : 0;
        if (v != p_->schemaVersion) {
            p_->infos.clear();
            p_->schemaVersion = v;
        }
    }
    std::string low = text::lowerAscii(name);
    if (auto it = p_->infos.find(low); it != p_->infos.end())
        return it->second;
    auto def = findTableDef(name);
    if (!def)
        throw Error("テーブルが見つかりません: " + std::string(name) + " (" + location() + ")");
    auto info = makeTableInfo(*def, pg_ != nullptr);
    p_->infos[low] = info;
    return info;
}

std::optional<TableDef> Database::findTableDef(std::string_view name) {
    std::string text;
    {
        auto s = statement("SELECT def FROM zolt_tables WHERE " + nameIs());
        StatementUse use(*s);
        use->bindText(1, name);
        if (!use->step())
            return std::nullopt;
        text = use->columnText(0);
    }
    TableDef def = deserialize(text);
    return def;
}

TableDef Database::tableDef(std::string_view name) {
    auto def = findTableDef(name);
    if (!def)
        throw Error("テーブルが見つかりません: " + std::string(name) + " (" + location() + ")");
    return *def;
}

bool Database::tableExists(std::string_view name) {
    auto s = statement("SELECT 1 FROM zolt_tables WHERE " + nameIs());
    StatementUse use(*s);
    use->bindText(1, name);
    return use->step();
}

std::vector<std::string> Database::tableNames() {
    std::vector<std::string> names;
    auto s = statement("SELECT name FROM zolt_tables ORDER BY seq");
    StatementUse use(*s);
    while (use->step())
        names.emplace_back(use->columnText(0));
    return names;
}

void Database::addOpenTable(std::string_view name, Table* table) {
    p_->openTables[text::lowerAscii(name)].push_back(table);
}

std::vector<Table*> Database::openTables(std::string_view name) const {
    auto it = p_->openTables.find(text::lowerAscii(name));
    return it == p_->openTables.end() ? std::vector<Table*>{} : it->second;
}

void Database::removeOpenTable(std::string_view name, Table* table) {
    auto it = p_->openTables.find(text::lowerAscii(name));
    if (it == p_->openTables.end())
        return;
    std::erase(it->second, table);
    if (it->second.empty())
        p_->openTables.erase(it);
}

void Database::createTable(const TableDef& def) {
    validate(def);
    if (p_->openTables.contains(text::lowerAscii(def.name)))
        throw Error("テーブルが使用中です: " + def.name);
    auto info = makeTableInfo(def, pg_ != nullptr);
    Transaction tx(*this);
    exec("DROP TABLE IF EXISTS " + info->quoted);
    {
        auto s = statement("DELETE FROM zolt_tables WHERE " + nameIs());
        StatementUse use(*s);
        use->bindText(1, def.name);
        use->step();
    }
    for (const std::string& sql : createStatements(*info))
        exec(sql);
    if (pg_)
        exec(kRowRightsSql);
    {
        auto s = statement(
            "INSERT INTO zolt_tables(name, seq, def) VALUES(?1, (SELECT coalesce(max(seq), 0) + 1 FROM "
            "zolt_tables), ?2)");
        StatementUse use(*s);
        use->bindText(1, def.name);
        use->bindText(2, serialize(def));
        use->step();
    }
    announceSchemaChange();
    tx.commit();
    p_->infos.erase(text::lowerAscii(def.name));
    ++*tableCounter(def.name);
}

void Database::emptyTable(std::string_view name) {
    auto info = tableInfo(name);
    exec("DELETE FROM " + info->quoted);
    ++*tableCounter(name);
}

void Database::dropTable(std::string_view name) {
    if (p_->openTables.contains(text::lowerAscii(name)))
        throw Error("テーブルが使用中です: " + std::string(name));
    auto def = findTableDef(name);
    if (!def)
        return;
    Transaction tx(*this);
    exec("DROP TABLE IF EXISTS " + quoteName(def->name, "テーブル"));
    auto s = statement("DELETE FROM zolt_tables WHERE " + nameIs());
    {
        StatementUse use(*s);
        use->bindText(1, name);
        use->step();
    }
    announceSchemaChange();
    tx.commit();
    p_->infos.erase(text::lowerAscii(name));
    ++*tableCounter(name);
}

std::string Database::nameIs() const {
    return pg_ ? "lower(name) = lower(?1)" : "name = ?1";
}

void Database::announceSchemaChange() {
    if (!pg_)
        return;
    // The channel holds the schema's name, which the address gives: a parameter, never SQL text.
    auto s = statement("SELECT pg_notify(?1, 'schema')");
    StatementUse use(*s);
    use->bindText(1, pg_->channel());
    use->step();
}

void Database::backupServerTo(const fs::path& target) {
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
            copyAllTables(*copy);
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

std::int64_t Database::copyRows(const TableInfo& info, Database& target) {
    std::string cols, params;
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        cols += (i ? ", " : "") + info.columns[i].quoted;
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    auto select = statement("SELECT " + cols + " FROM " + info.quoted + " ORDER BY rowid");
    auto insert = target.statement("INSERT INTO " + info.quoted + "(" + cols + ") VALUES(" + params + ")");
    StatementUse in(*select);
    Value v;
    std::int64_t rows = 0;
    while (in->step()) {
        StatementUse out(*insert);
        for (std::size_t i = 0; i < info.columns.size(); ++i) {
            char kind = info.columns[i].kind;
            in->read(static_cast<int>(i), kind, v);
            out->bind(static_cast<int>(i) + 1, v, kind == 'b');
        }
        out->step();
        ++rows;
    }
    ++*target.tableCounter(info.def.name);
    return rows;
}

void Database::copyTable(std::string_view name, Database& target) {
    if (&target == this)
        throw Error("テーブルを同じフォルダにはコピーできません: " + std::string(name));
    auto info = tableInfo(name);
    Transaction tx(target);
    target.createTable(info->def);
    copyRows(*info, target);
    tx.commit();
}

std::vector<std::pair<std::string, std::int64_t>> Database::copyAllTables(Database& target) {
    if (&target == this)
        throw Error("テーブルを同じフォルダにはコピーできません: " + location());
    std::vector<std::pair<std::string, std::int64_t>> copied;
    ReadTransaction snapshot(*this);
    Transaction tx(target);
    for (const std::string& name : tableNames()) {
        auto info = tableInfo(name);
        target.createTable(info->def);
        copied.emplace_back(info->def.name, copyRows(*info, target));
    }
    tx.commit();
    return copied;
}

void Database::backupTo(const fs::path& target) {
    if (pg_) {
        backupServerTo(target);
        return;
    }
    fs::path tmp = target;
    tmp += ".part" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove(tmp, ec);
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(tmp.string().c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string msg;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(out, "main", db_, "main");
        if (!b) {
            rc = sqlite3_errcode(out);
            msg = sqlite3_errmsg(out);
        } else {
            rc = sqlite3_backup_step(b, -1);
            int fin = sqlite3_backup_finish(b);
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

void Database::rebuildIndexes(std::string_view name) {
    auto info = tableInfo(name);
    exec((pg_ ? "REINDEX TABLE " : "REINDEX ") + info->quoted);
    ++*tableCounter(name);
}

std::vector<std::string> Database::checkIntegrity() {
    std::vector<std::string> problems;
    if (pg_) {
        auto s = statement("SELECT to_regclass(?1) IS NOT NULL");
        for (const std::string& name : tableNames()) {
            auto info = tableInfo(name);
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
    auto s = statement("PRAGMA integrity_check");
    StatementUse use(*s);
    while (use->step()) {
        std::string line(use->columnText(0));
        if (line != "ok")
            problems.push_back(std::move(line));
    }
    return problems;
}

void Database::beginTransaction(bool deferred) {
    if (pg_ && txDepth_ == 0) {
        // A read sees one snapshot of every table, as the embedded engine's read transaction does.
        // A write learns its transaction's id with the BEGIN, which goes with its first statement.
        p_->txWrote = false;
        p_->beginPending = false;
        if (deferred)
            exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
        else
            p_->beginPending = true;
        p_->txGeneration = server().generation();
    } else if (txDepth_ == 0)
        execPrepared(deferred ? "BEGIN" : "BEGIN IMMEDIATE");
    else
        execPrepared("SAVEPOINT zolt_sp" + std::to_string(txDepth_));
    ++txDepth_;
}

void Database::commitTransaction() {
    if (txDepth_ == 0)
        return;
    if (pg_ && (!pg_->alive() || pg_->generation() != p_->txGeneration)) {
        // The server rolled the transaction back when the connection went: never report it done.
        txDepth_ = 0;
        ++epoch_;
        throw ConnectionLost(
            "データベースサーバーとの接続が切れたため、変更は取り消されました: " + location(), location());
    }
    if (txDepth_ == 1 && pg_) {
        commitOnServer();
        txDepth_ = 0;
        return;
    }
    if (txDepth_ == 1)
        execPrepared("COMMIT");
    else
        execPrepared("RELEASE zolt_sp" + std::to_string(txDepth_ - 1));
    --txDepth_;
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

void Database::commitOnServer() {
    if (p_->beginPending) {
        p_->beginPending = false;  // nothing was sent: nothing to commit
        return;
    }
    std::string tag;
    try {
        tag = server().commit(p_->txWrote);
    } catch (const ConnectionLost&) {
        // The server may have committed before the connection went (a standby that never
        // confirmed, a backend ended meanwhile): settle it on a new connection rather than guess.
        txDepth_ = 0;
        ++epoch_;
        p_->infos.clear();
        if (!p_->txWrote)
            throw;  // nothing was written
        const std::optional<bool> done = pg_->committed(kCommitQuestionWaitMs);
        if (done == true)
            return;
        if (done == false)
            throw;
        throw CommitUnknown(
            "データベースサーバーとの接続が変更の保存中に切れ、保存されたかどうか確かめられません。"
            "サーバーが使えるようになったら、変更が保存されているか確かめてください: " +
                location(),
            location());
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

void Database::rollbackTransaction() {
    if (txDepth_ == 0)
        return;
    if (pg_ && (!pg_->alive() || pg_->generation() != p_->txGeneration)) {
        txDepth_ = 0;  // the server has rolled back already
        ++epoch_;
        p_->infos.clear();
        return;
    }
    --txDepth_;
    ++epoch_;  // rows may have reverted under every table object
    if (txDepth_ == 0) {
        if (pg_) {
            // A BEGIN never sent has nothing to roll back.
            if (!std::exchange(p_->beginPending, false))
                exec("ROLLBACK");
        } else if (!sqlite3_get_autocommit(db_))
            exec("ROLLBACK");
    } else {
        std::string sp = "zolt_sp" + std::to_string(txDepth_);
        exec("ROLLBACK TO " + sp + "; RELEASE " + sp);
    }
    p_->infos.clear();  // a rolled-back create or drop
}

Transaction::Transaction(Database& database) : keep_(database.shared_from_this()), db_(&database) {
    db_->beginTransaction();
}

Transaction::~Transaction() noexcept {
    if (done_)
        return;
    try {
        rollback();
    } catch (const std::exception& e) {
        // Nothing above a destructor can take an error: the database reverts the open transaction
        // when its connection closes, so the change is lost either way; say so where it can be seen.
        std::fprintf(stderr, "zolt_db: rollback failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "zolt_db: rollback failed\n");
    }
}

void Transaction::commit() {
    if (done_)
        return;
    done_ = true;
    try {
        db_->commitTransaction();
    } catch (...) {
        // The commit's own error is the one the caller must see, not a second one of the rollback.
        try {
            db_->rollbackTransaction();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zolt_db: rollback after a failed commit failed: %s\n", e.what());
        }
        throw;
    }
}

void Transaction::rollback() {
    if (done_)
        return;
    done_ = true;
    db_->rollbackTransaction();
}

ReadTransaction::ReadTransaction(Database& database) : keep_(database.shared_from_this()), db_(&database) {
    db_->beginTransaction(true);
}

ReadTransaction::~ReadTransaction() noexcept {
    try {
        db_->commitTransaction();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolt_db: ending a read failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "zolt_db: ending a read failed\n");
    }
}

}  // namespace db
