/*
 * Hands out one shared connection per place and connection name, and runs table definitions,
 * copies and transactions over it. Work that differs between SQLite and a server goes to the
 * engine object behind p_. Each table has a row in zolt_tables holding its serialized definition;
 * findTableDef reads that row, and tableInfo caches what is derived from it until a create or drop
 * discards the entry. Changes made here raise the table's counter, and rollbacks raise the epoch,
 * so holders of buffered rows can compare stamps. Creating, dropping and copying tables run inside
 * Transaction objects, whose nesting is counted by txDepth_.
 */
#include "platform/db/database.h"

#include <sqlite3.h>
#include <time.h>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/db/databaseengine.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/db/pgconn.h"  // the connection a database holds is released here
#include "platform/db/statement.h"
#include "platform/db/tableinfo.h"
#include "platform/text/ascii.h"

namespace db {

namespace fs = std::filesystem;

namespace {

// Reaching this limit empties the whole cache instead of evicting one entry: the 401st distinct
// SQL text clears the 400 before it and starts again with itself.
constexpr std::size_t kMaxCachedStatements = 400;
// The rows a copy reads from its source in one statement.
constexpr std::int64_t kCopyPageRows = 1000;

// Databases are held weakly, so the registry never keeps a connection open: it closes when its
// last user lets go, and the next open() makes a new one. The mutex guards all three maps.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<Database>> open;
    // Keyed by place alone, without a connection name, so every connection to a place is opened
    // with the same options. Entries stay after the database closes and apply to later opens.
    std::map<std::string, DatabaseOptions> options;
    // An open database by the absolute folder text it was asked for: every table opened resolves
    // its folder, and making it canonical asks the file system about each part of the path.
    std::map<std::string, std::weak_ptr<Database>, std::less<>> byRequest;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Gives one spelling per folder, for use as a registry key. Links and dots are resolved for the
// part of the path that exists, so a folder not yet made is accepted; if the file system reports
// an error, the path is only tidied as text.
fs::path normalFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        p = fs::absolute(folder).lexically_normal();
    // A trailing separator leaves an empty last part: "/data/work/" becomes "/data/work", so both
    // spellings share one key. The root itself also ends this way and is kept as it is.
    if (p.filename().empty() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

}  // namespace

std::shared_ptr<Database> Database::open(const Location& place, const std::string& connection) {
    Registry& r = registry();
    // The line break separates the connection name from the place in the key; an unnamed
    // connection has no prefix, which is the form configure() looks up.
    const std::string prefix = connection.empty() ? std::string() : connection + "\n";
    if (place.isServer()) {
        // One connection per place however its address is spelt (blanks around it, the scheme).
        const std::string key = prefix + place.identity();
        // Held through the opening below, so two threads asking for the same place cannot both
        // create a connection.
        std::lock_guard lock(r.mutex);
        // A key never seen gets an empty weak pointer here, and a closed database leaves an
        // expired one; lock() gives null for both, so one test covers them.
        std::shared_ptr<Database> db = r.open[key].lock();
        if (!db) {
            DatabaseOptions options;
            if (auto it = r.options.find(place.identity()); it != r.options.end())
                options = it->second;
            // The constructor is private, which rules out std::make_shared. If it throws, the map
            // still holds no live entry and a later call tries again.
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
    // A relative path means another folder once the current directory changes, so only absolute
    // requests are remembered in byRequest.
    const bool absolute = folder.is_absolute();
    const std::string request = prefix + folder.native();
    if (absolute) {
        std::lock_guard lock(r.mutex);
        if (auto it = r.byRequest.find(request); it != r.byRequest.end()) {
            if (auto db = it->second.lock())
                return db;
        }
    }
    // Done without the mutex, since resolving the path may wait on the disk. The lookup must
    // therefore be repeated under the lock below: another thread may have opened the folder
    // meanwhile, or it may be open under another spelling.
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
        // Entries of closed databases are swept out only on this slower path, which keeps the map
        // from growing with every folder ever asked for.
        std::erase_if(r.byRequest, [](const auto& entry) { return entry.second.expired(); });
        r.byRequest[request] = db;
    }
    return db;
}

bool Database::existsAt(const Location& location) {
    if (location.isServer())
        return true;
    // With an error code the file test does not throw: a folder that cannot be examined counts as
    // having no database.
    std::error_code ec;
    return location.isFolder() && fs::is_regular_file(location.folder() / kFileName, ec);
}

void Database::configure(const Location& place, const DatabaseOptions& options) {
    // Must build the same key as open(), or the options would be stored where no open finds them.
    fs::path key = place.isServer() ? fs::path(place.identity()) : normalFolder(place.folder());
    std::shared_ptr<Database> db;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.options[key.string()] = options;
        db = r.open[key.string()].lock();
    }
    // Applied after the registry mutex is released, so a slow engine call does not hold up other
    // opens.
    if (db) {
        db->options_ = options;
        db->applyOptions();
    }
}

Database::Database(const Location& place, fs::path folder, const DatabaseOptions& options)
    : folder_(std::move(folder)), options_(options), p_(std::make_unique<Private>()) {
    if (place.isServer())
        Private::openServer(*this, place);
    else
        Private::openEmbedded(*this);
}

// The order matters: statements need a live connection to be finalized, so p_ goes before either
// connection. sqlite3_close_v2 also copes with statements that users still hold, putting off the
// real close until the last is finalized.
Database::~Database() {
    closing_ = true;
    p_.reset();  // finalizes the cached statements first
    pg_.reset();
    if (db_)
        sqlite3_close_v2(db_);
}

fs::path Database::file() const {
    return p_->engine->file(*this);
}

void Database::applyOptions() {
    p_->engine->applyOptions(*this);
}

// A cached statement still being stepped by someone cannot be shared, as rebinding it would
// disturb that reader. The caller then gets a fresh one that stays out of the cache, so nested use
// of the same SQL text works.
std::shared_ptr<Statement> Database::statement(const std::string& sql) {
    auto it = p_->statements.find(sql);
    if (it != p_->statements.end() && !it->second->busy())
        return it->second;
    auto s = p_->engine->prepare(*this, sql);
    if (it == p_->statements.end()) {
        if (p_->statements.size() >= kMaxCachedStatements)
            p_->statements.clear();  // users keep their own references; only the cache forgets
        p_->statements.emplace(sql, s);
    }
    return s;
}

void Database::exec(const std::string& sql) {
    p_->engine->exec(*this, sql);
}

void Database::execPrepared(const std::string& sql) {
    p_->engine->execPrepared(*this, sql);
}

// Callers may keep the pointer and watch the number change. The entry survives a drop and
// re-creation of the table, so the stamp goes on growing and never starts again at a value seen
// before.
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
    // With the last look at 1000 ms, a call at 1049 returns and one at 1050 looks. A forced look
    // also restarts the interval.
    if (!force && now - p_->lastRemoteCheckMs < kRemoteCheckIntervalMs)
        return;
    p_->lastRemoteCheckMs = now;
    p_->engine->lookForCommits(*this);
}

// Cached by lower-case name. The engine checks definitions before the cache is consulted, so an
// entry it discards is not handed out. Callers share ownership, so an info they hold stays valid
// after the cache forgets it.
std::shared_ptr<const TableInfo> Database::tableInfo(std::string_view name) {
    p_->engine->checkDefinitions(*this);
    std::string low = text::lowerAscii(name);
    if (auto it = p_->infos.find(low); it != p_->infos.end())
        return it->second;
    auto def = findTableDef(name);
    if (!def)
        throw Error("テーブルが見つかりません: " + std::string(name) + " (" + location() + ")");
    auto info = makeTableInfo(*def, p_->engine->tableSql());
    p_->infos[low] = info;
    return info;
}

// Tells a missing table from an unreadable one: no row gives nullopt, while a damaged definition
// throws.
std::optional<TableDef> Database::findTableDef(std::string_view name) {
    std::string text;
    {
        // The text is copied out and the statement released before parsing, so nothing below
        // depends on the statement's row.
        auto s = statement("SELECT def FROM zolt_tables WHERE " + nameIs());
        StatementUse use(*s);
        use->bindText(1, name);
        if (!use->step())
            return std::nullopt;
        text = use->columnText(0);
    }
    // A definition that does not read whole, or that is another table's, is refused by the name
    // asked for: opened, it would read and write rows by a layout that is not the table's.
    const auto damaged = [&] {
        return Error("テーブル定義が壊れています: " + std::string(name) + " (" + location() + ")");
    };
    TableDef def;
    try {
        def = deserialize(text);
    } catch (const Error&) {
        throw damaged();
    }
    if (!text::equalsNoCase(def.name, name))
        throw damaged();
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

// The names are collected before returning, so callers can run other statements, even ones that
// change zolt_tables, while walking the list.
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
    // An empty list must not stay behind: createTable() and dropTable() take the mere presence of
    // the key as the table being open.
    if (it->second.empty())
        p_->openTables.erase(it);
}

// Everything that can be refused from the definition alone is checked before the transaction
// starts. From there the old table, its definition row, the new table and its row change together
// or not at all.
void Database::createTable(const TableDef& def) {
    validate(def);
    if (p_->openTables.contains(text::lowerAscii(def.name)))
        throw Error("テーブルが使用中です: " + def.name);
    auto info = makeTableInfo(def, p_->engine->tableSql());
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
    p_->engine->tableCreated(*this);
    {
        // The new table goes after the highest number left: with 1, 2 and 5 it gets 6, and in an
        // empty list 1. As the old row was deleted first, a replaced table moves to the end of
        // tableNames().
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
    // Only once committed is the cached info dropped, so the next tableInfo() reads the new
    // definition; the raised counter marks rows buffered from the old table as stale.
    p_->infos.erase(text::lowerAscii(def.name));
    ++*tableCounter(def.name);
}

// Keeps the table and its definition, and so, unlike createTable() and dropTable(), is allowed
// while table objects have it open. A missing table throws from tableInfo().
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
    // Uses the spelling stored in the definition, which may differ in case from the name passed
    // in.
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
    return p_->engine->nameIs();
}

void Database::announceSchemaChange() {
    p_->engine->announceSchemaChange(*this);
}

// Expects the target table to exist with the same columns, and the caller to hold a transaction on
// the target, since rows already inserted are not undone here. Row numbers are not carried over;
// only their order is followed.
std::int64_t Database::copyRows(const TableInfo& info, Database& target,
                                const std::function<void()>& rowCopied) {
    std::string cols, params;
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        cols += (i ? ", " : "") + info.columns[i].quoted;
        // Numbered from one: two columns give "?1, ?2".
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    // Read a page of rows at a time, by their numbers: a server answers each page in one short
    // answer, so that a large table is never one answer longer than the server wait limit.
    auto select = statement("SELECT rowid, " + cols + " FROM " + info.quoted +
                            " WHERE rowid > ?1 ORDER BY rowid LIMIT " + std::to_string(kCopyPageRows));
    auto insert = target.statement("INSERT INTO " + info.quoted + "(" + cols + ") VALUES(" + params + ")");
    Value v;
    std::int64_t rows = 0;
    // Row numbers can be negative, so starting from zero would leave rows out.
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    // A page that is not full is the last. 2500 rows are read as 1000, 1000 and 500; exactly 2000
    // take a third, empty read to find the end. The starting value only lets the loop begin.
    for (std::int64_t page = kCopyPageRows; page == kCopyPageRows;) {
        StatementUse in(*select);
        in->bindInt(1, after);
        for (page = 0; in->step(); ++page) {
            after = in->columnInt(0);
            StatementUse out(*insert);
            for (std::size_t i = 0; i < info.columns.size(); ++i) {
                char kind = info.columns[i].kind;
                // Result column 0 is the row number, so field i is read from i + 1, which is also
                // its parameter number because parameters count from one.
                in->read(static_cast<int>(i) + 1, kind, v);
                out->bind(static_cast<int>(i) + 1, v, kind == 'b');
            }
            out->step();
            ++rows;
            if (rowCopied) {
                rowCopied();
            }
        }
    }
    ++*target.tableCounter(info.def.name);
    return rows;
}

void Database::copyTable(std::string_view name, Database& target, const std::function<void()>& rowCopied) {
    // Within one database, createTable() would drop the source before a row of it was read.
    if (&target == this)
        throw Error("テーブルを同じフォルダにはコピーできません: " + std::string(name));
    auto info = tableInfo(name);
    // The transaction inside createTable() becomes a savepoint of this one, so a failure while
    // copying rows also brings back the table that was replaced.
    Transaction tx(target);
    target.createTable(info->def);
    copyRows(*info, target, rowCopied);
    tx.commit();
}

std::vector<std::pair<std::string, std::int64_t>> Database::copyAllTables(Database& target,
                                                                          const CopyWatch& watch) {
    if (&target == this)
        throw Error("テーブルを同じフォルダにはコピーできません: " + location());
    std::vector<std::pair<std::string, std::int64_t>> copied;
    // Opened before the names are read, so that the list, the counts and the rows all come from
    // the same state of the source.
    ReadTransaction snapshot(*this);
    const std::vector<std::string> names = tableNames();
    // Counting costs a query per table, so it is done only on request, and before the target's
    // transaction begins.
    if (watch.counted) {
        std::int64_t rows = 0;
        for (const std::string& name : names) {
            auto count = statement("SELECT count(*) FROM " + tableInfo(name)->quoted);
            StatementUse use(*count);
            use->step();
            rows += use->columnInt(0);
        }
        watch.counted(rows);
    }
    Transaction tx(target);
    for (const std::string& name : names) {
        auto info = tableInfo(name);
        target.createTable(info->def);
        copied.emplace_back(info->def.name, copyRows(*info, target, watch.rowCopied));
    }
    tx.commit();
    return copied;
}

void Database::backupTo(const fs::path& target, const std::function<void()>& progressed) {
    p_->engine->backupTo(*this, target, progressed);
}

void Database::rebuildIndexes(std::string_view name) {
    auto info = tableInfo(name);
    exec(p_->engine->reindex(info->quoted));
    ++*tableCounter(name);
}

std::vector<std::string> Database::checkIntegrity() {
    return p_->engine->checkIntegrity(*this);
}

// Depth 0 begins a real transaction; deeper levels set savepoints named after the current depth,
// so the second level is zolt_sp1. The flag has no effect on a savepoint. The depth grows only
// after success, so a failed begin needs no undoing.
void Database::beginTransaction(bool deferred) {
    if (txDepth_ == 0)
        p_->engine->begin(*this, deferred);
    else
        execPrepared("SAVEPOINT zolt_sp" + std::to_string(txDepth_));
    ++txDepth_;
}

void Database::commitTransaction() {
    if (txDepth_ == 0)
        return;
    p_->engine->requireTransaction(*this);
    if (txDepth_ == 1) {
        // If this throws, the depth is still 1, and the rollback that Transaction::commit() then
        // calls has a transaction to end.
        p_->engine->commit(*this);
        txDepth_ = 0;
        p_->definitionsReadInTransaction = false;
        return;
    }
    // The name comes from the depth before the savepoint was set: at depth 3 this releases
    // zolt_sp2.
    execPrepared("RELEASE zolt_sp" + std::to_string(txDepth_ - 1));
    --txDepth_;
}

void Database::rollbackTransaction() {
    if (txDepth_ == 0)
        return;
    // The engine may find that the whole transaction has ended, savepoints included. The depth
    // then drops to 0 at once, and enclosing Transaction objects that roll back later return at
    // the test above. Cached infos go too, as they may describe tables whose creation was undone.
    if (p_->engine->transactionGone(*this)) {
        txDepth_ = 0;  // rolled back already
        ++epoch_;
        p_->infos.clear();
        p_->definitionsReadInTransaction = false;
        return;
    }
    // Lowered first, so that it equals the number in the savepoint's name: from depth 3 it becomes
    // 2 and zolt_sp2 is undone.
    --txDepth_;
    ++epoch_;  // rows may have reverted under every table object
    if (txDepth_ == 0) {
        p_->engine->rollback(*this);
    } else {
        std::string sp = "zolt_sp" + std::to_string(txDepth_);
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it must be released
        // as well. Two statements in one string go through exec(), since a prepared statement
        // holds just one.
        exec("ROLLBACK TO " + sp + "; RELEASE " + sp);
    }
    p_->engine->rolledBack(*this);  // a rolled-back create or drop
}

// Holding a shared pointer keeps the connection alive until the transaction ends; the database
// must therefore be owned by one, as those from open() are. If beginning throws, no destructor
// runs and nothing is rolled back.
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
    // Set before the attempt: whether it succeeds or throws, the destructor must not roll back a
    // second time, which inside an outer transaction would undo that one's level.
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
        // The inner handler has finished by now, so this rethrows the commit's error with its
        // original type.
        throw;
    }
}

void Transaction::rollback() {
    if (done_)
        return;
    done_ = true;
    db_->rollbackTransaction();
}

// Asks for a deferred begin, so an outermost read takes no write lock.
ReadTransaction::ReadTransaction(Database& database) : keep_(database.shared_from_this()), db_(&database) {
    db_->beginTransaction(true);
}

// Commits even when an exception is passing through, because a rollback would raise the epoch and
// make every table object's buffered rows look stale. An error here can only be reported, not
// thrown.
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
