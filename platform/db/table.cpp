/*
 * Keeps a cursor on a database table in the order of one index and edits the row it stands on.
 * Moves and searches work on a chunk of loaded rows plus one current row, and compare a data stamp
 * with the table's change counter to learn whether these are stale. Edits collect in a buffer;
 * post() writes it with one statement that also checks the fields as they were read, and raises
 * the counter. Changes are then announced to the table's own handlers and to subscribed listeners,
 * unless the object is silent or its controls are disabled. Apart from the names, filter and
 * subscriptions, most calls need open() first.
 */
#include "platform/db/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/db/convert.h"
#include "platform/db/session.h"
#include "platform/db/tableimpl.h"

namespace db {

// --- the table object's own state changes -------------------------------------------------------

void Table::Impl::throwNotOpen() const {
    throw Error("テーブルが開かれていません: " + tableName);
}

// The table's own handler runs first, then the listeners. A silent object drops the event for
// good, while disabled controls only remember that something happened.
void Table::Impl::notify(Notify n, Field f) {
    if (silent)
        return;
    if (disableCount > 0) {
        // Neither the kind of event nor the field is kept: enableControls() makes up for all
        // missed events with one DataSetChanged, preceded by StateChanged if the state differs.
        pendingNotify = true;
        return;
    }
    if (n == Notify::StateChanged) {
        // Remembered so that enableControls() can tell whether the state last announced is still
        // the current one.
        notifiedState = state;
        if (self->onStateChange)
            self->onStateChange(*self);
    } else if (self->onDataChange) {
        self->onDataChange(*self, f);
    }
    if (!listeners->map.empty()) {
        // A listener may subscribe, unsubscribe or destroy this table while it runs. The copied
        // pointer keeps the map alive, and the ids are collected first and looked up again before
        // each call, so a listener removed meanwhile is skipped and one added meanwhile waits for
        // the next event.
        auto keep = listeners;
        std::vector<int> ids;
        for (auto& [id, fn] : keep->map)
            ids.push_back(id);
        for (int id : ids) {
            auto it = keep->map.find(id);
            if (it != keep->map.end() && it->second)
                it->second(n, f);
        }
    }
}

void Table::Impl::setState(TableState s) {
    if (state == s)
        return;
    // Raising moves also ends the shortcut in first(), which trusts its row only while this number
    // stands still.
    ++moves;
    state = s;
    notify(Notify::StateChanged);
}

// An edit in which no field was set is cancelled, so leaving it causes no write and no conflict
// check.
void Table::Impl::endEdit() {
    if (modified)
        self->post();
    else
        self->cancel();
}

// Prepares a move that starts from the current row, such as a search that may have to return to
// it. The remote check comes before ensureFresh(), so freshness is judged on what that check
// found.
void Table::Impl::beforeMove() {
    requireOpen();
    checkBrowseMode();
    db->checkRemote(false);
    ensureFresh();
}

// The variant for first() and last(), which do not depend on the current row. Stale rows are
// simply dropped and the stamp taken anew, but not while a filter is being run, since the scan
// still stands on its row.
void Table::Impl::beforeAbsoluteMove() {
    requireOpen();
    checkBrowseMode();
    db->checkRemote(false);
    if (dataStamp != stamp() && scanning == 0) {
        // The move seeks from the range's edge: the stale current row need not be read again.
        rowids.clear();
        chunkAtStart = chunkAtEnd = false;
        clearCurrent();
        markRead();
    }
}

// A unique index in SQL lets several rows have the same key if a part of it is NULL; here such a
// key counts as a duplicate. Only unique indexes with a blank in the new key are queried, as the
// engine itself refuses the others. The buffer must hold the complete key, and ownRowid keeps a
// row from colliding with itself.
void Table::Impl::checkBlankKeys(std::int64_t ownRowid) {
    for (const IndexInfo& index : info->indexes) {
        if (!index.unique || index.cols.empty())
            continue;
        bool anyNull = false;
        for (int c : index.cols)
            anyNull = anyNull || buf[static_cast<std::size_t>(c)].isNull();
        if (!anyNull)
            continue;
        std::string sql = "SELECT rowid FROM " + info->quoted + " WHERE 1";
        // Both operators treat two NULLs as equal, which "=" does not. For a key of two columns
        // the condition is: first IS ?1, second IS ?2, rowid <> ?3.
        const char* same = info->server ? " IS NOT DISTINCT FROM " : " IS ";
        for (std::size_t i = 0; i < index.cols.size(); ++i)
            sql += " AND " + index.colExpr[i] + same + index.arg(i, "?" + std::to_string(i + 1));
        sql += " AND rowid <> ?" + std::to_string(index.cols.size() + 1) + " LIMIT 1";
        auto s = db->statement(sql);
        StatementUse use(*s);
        for (std::size_t i = 0; i < index.cols.size(); ++i)
            use->bind(static_cast<int>(i) + 1, buf[static_cast<std::size_t>(index.cols[i])],
                      col(index.cols[i]).kind == 'b');
        use->bindInt(static_cast<int>(index.cols.size()) + 1, ownRowid);
        if (use->step())
            throw KeyViolation(info->def.name, self);
    }
}

namespace {

// A write outside any transaction is committed at once. On a server it gets a transaction of its
// own, so that the layer learns the commit's outcome should the connection go during it; the
// write goes with its commit, in one round trip.
class OwnCommit {
public:
    // On the embedded engine, or inside a transaction the caller has opened, tx_ stays empty and
    // commit() does nothing; the caller's transaction then decides.
    explicit OwnCommit(Database& db) {
        if (db.isServer() && !db.inTransaction()) {
            tx_.emplace(db);
            db.commitWithWrite();
        }
    }
    // Must be called once the write has succeeded. If an exception leaves the scope first, tx_ is
    // destroyed without a commit.
    void commit() {
        if (tx_)
            tx_->commit();
    }

private:
    std::optional<Transaction> tx_;
};

}  // namespace

void Table::Impl::writeInsert() {
    std::int64_t rowid = 0;
    {
        // The insert and its commit are finished before any cursor field changes, so a failure in
        // either leaves the object in its state with the buffer still filled, and the user can
        // correct the row and post again.
        OwnCommit own(*db);
        rowid = insertRow();
        own.commit();
    }
    bool fresh = dataStamp + 1 == stamp();
    // The new row may belong anywhere in the index order, so the loaded neighbours can no longer
    // be relied on.
    dropChunk();
    hasCur = true;
    curRowid = rowid;
    // The buffer is not read again before the next edit or insert fills it anew.
    curVals.swap(buf);
    // The whole buffer was written, so each column's value is known, the blank ones included, and
    // none has to be read back.
    std::fill(curHas.begin(), curHas.end(), 1);
    (void)fresh;
    markRead();
}

// Stores the buffer as a new row and returns its rowid. Blank counters are filled and blank keys
// checked first; then a server that can commit along with the write is tried with the insertAlone
// statement, and if that stores nothing the ordinary insert runs.
std::int64_t Table::Impl::insertRow() {
    for (int c = 0; c < ncols; ++c) {
        auto uc = static_cast<std::size_t>(c);
        if (col(c).type == FieldType::AutoInc && buf[uc].isNull()) {
            // One more than the highest value: 42 after 41, and 1 in an empty table, where max()
            // is NULL and coalesce turns it into 0. The number goes into the buffer, so the
            // current row shows it after the insert. A value set by the caller is kept.
            auto s = db->statement("SELECT coalesce(max(" + col(c).quoted + "), 0) + 1 FROM " + info->quoted);
            StatementUse use(*s);
            use->step();
            buf[uc] = Value(use->columnInt(0));
        }
    }
    // The row has no rowid yet, so 0 is passed in its place.
    checkBlankKeys(0);
    if (!info->insertAloneSql.empty() && db->serverCommitsWithWrite()) {
        // The kept statement may still be in use further up the call chain; running it again would
        // disturb that use, so another is fetched.
        if (!insertAloneStmt || insertAloneStmt->busy())
            insertAloneStmt = db->statement(info->insertAloneSql);
        const std::shared_ptr<Statement> s = insertAloneStmt;
        StatementUse use(*s);
        BorrowedBindings borrowed(*s);
        for (int c = 0; c < ncols; ++c)
            use->bindBorrowed(c + 1, buf[static_cast<std::size_t>(c)], col(c).kind == 'b');
        try {
            // No returned row means nothing was stored, and the ordinary insert below takes over.
            if (use->step()) {
                ++*counter;
                return use->columnInt(0);
            }
        } catch (const KeyViolation&) {
            // A duplicate key, or a row id taken by a row written with an id of its own: nothing
            // was stored, and the insert below tells the two apart.
        }
    }
    if (!insertStmt || insertStmt->busy())
        insertStmt = db->statement(info->insertSql);
    // The local pointer holds the statement for the whole insert, even if the member is replaced
    // or reset meanwhile.
    const std::shared_ptr<Statement> s = insertStmt;
    std::int64_t rowid = 0;
    {
        StatementUse use(*s);
        // The row's texts are bound in place: the buffer outlives the step, the bindings do not.
        BorrowedBindings borrowed(*s);
        const auto bindRow = [&] {
            for (int c = 0; c < ncols; ++c)
                use->bindBorrowed(c + 1, buf[static_cast<std::size_t>(c)], col(c).kind == 'b');
        };
        bindRow();
        try {
            if (!info->server) {
                use->step();
            } else {
                // A server returns the new row's identity, or no row when the id it took is a
                // row's already (one written with an id of its own): the next try takes the next.
                for (int tries = 1; !use->step(); ++tries) {
                    // The count starts at 1 and is tested after a failed step, so the statement
                    // runs at most kRowIdTries times: with 3, the third failure throws.
                    if (tries == kRowIdTries)
                        throw Error(
                            "新しい行の番号 (rowid) が、ほかの方法で書き込まれた行に使われています: " +
                            info->def.name + " (" + db->location() +
                            ")。サーバーの管理者に、表の行番号を進めてもらってください。");
                    use->reset();
                    // A reset is expected to lose the bindings, as EmbeddedStatement::reset()
                    // does, so the whole row is bound again for the next try.
                    bindRow();
                }
                rowid = use->columnInt(0);
            }
        } catch (const KeyViolation&) {
            // Thrown anew so that the error carries this table's name and this object.
            throw KeyViolation(info->def.name, self);
        }
    }
    // Reached only when the row is stored; a failed insert leaves the other users of the counter
    // with their rows still valid.
    ++*counter;
    // SQLite keeps the last rowid per connection, so it has to be asked for before anything else
    // is inserted there.
    return info->server ? rowid : sqlite3_last_insert_rowid(db->handle());
}

// Writes only the changed columns, and only if the row still matches the base values taken by
// edit(). No matching row is reported as a conflict; otherwise the new values are copied into the
// objects that hold the old ones.
void Table::Impl::writeUpdate() {
    std::vector<int> cs;
    for (int c = 0; c < ncols; ++c)
        if (changed[static_cast<std::size_t>(c)])
            cs.push_back(c);
    // With no changed column there is nothing to write or to check; post() still goes on to browse
    // mode.
    if (cs.empty())
        return;
    // Blank keys: the full new key is needed, so complete the buffer from the current row.
    bool keyTouched = false;
    for (const IndexInfo& index : info->indexes)
        if (index.unique)
            for (int c : index.cols)
                keyTouched = keyTouched || changed[static_cast<std::size_t>(c)];
    if (keyTouched) {
        // Once one unique key is touched, the unchanged columns of all unique indexes are filled
        // in, because checkBlankKeys() looks at each of them and would take an unfilled column for
        // a blank.
        for (const IndexInfo& index : info->indexes)
            if (index.unique)
                for (int c : index.cols)
                    if (!changed[static_cast<std::size_t>(c)])
                        buf[static_cast<std::size_t>(c)] = currentValue(c, false);
        checkBlankKeys(curRowid);
    }
    // One statement: the row is written only while every field is as this object read it.
    std::string sql = "UPDATE " + info->quoted + " SET ";
    for (std::size_t i = 0; i < cs.size(); ++i)
        sql += (i ? ", " : "") + col(cs[i]).quoted + " = ?" + std::to_string(i + 1);
    // The parameters are numbered in three groups: new values, rowid, base values by column. With
    // three columns of which one changed, the new value is ?1, the rowid ?2 and the base values ?3
    // to ?5; a column without a base value leaves its number unused.
    const int first = static_cast<int>(cs.size()) + 1;
    sql += " WHERE rowid = ?" + std::to_string(first);
    const char* same = info->server ? " IS NOT DISTINCT FROM ?" : " IS ?";
    for (int c = 0; c < ncols; ++c)
        if (baseHas[static_cast<std::size_t>(c)])
            sql += " AND " + col(c).quoted + same + std::to_string(first + 1 + c);
    auto s = db->statement(sql);
    std::int64_t written = 0;
    OwnCommit own(*db);
    {
        StatementUse use(*s);
        for (std::size_t i = 0; i < cs.size(); ++i)
            use->bind(static_cast<int>(i) + 1, buf[static_cast<std::size_t>(cs[i])], col(cs[i]).kind == 'b');
        use->bindInt(first, curRowid);
        for (int c = 0; c < ncols; ++c)
            if (baseHas[static_cast<std::size_t>(c)])
                use->bind(first + 1 + c, base[static_cast<std::size_t>(c)], col(c).kind == 'b');
        try {
            use->step();
        } catch (const KeyViolation&) {
            throw KeyViolation(info->def.name, self);
        }
        written = use->changes();
    }
    // Either the row has changed or it is gone. The second query tells which: its negated result
    // is true when no row has this rowid any more. The throw comes before own.commit().
    if (written == 0) {
        auto exists = db->statement("SELECT 1 FROM " + info->quoted + " WHERE rowid = ?1");
        StatementUse use(*exists);
        use->bindInt(1, curRowid);
        throw RowConflict(info->def.name, baseKeyTexts(), !use->step(), self);
    }
    own.commit();
    // Other table objects of this program editing the same row: this write is their own program's,
    // so their posts check the row as written now, not as they read it before.
    for (Table* t : db->openTables(info->def.name)) {
        Impl& o = *t->d_;
        if (t == self || o.state != TableState::Edit || !o.hasCur || o.curRowid != curRowid)
            continue;
        for (int c : cs) {
            auto uc = static_cast<std::size_t>(c);
            // Only fields that were written here and that the other object checks are replaced.
            // Its remaining base values stay, so a change from elsewhere in those fields is still
            // found by its post.
            if (uc < o.baseHas.size() && o.baseHas[uc])
                o.base[uc] = buf[uc];
        }
    }
    // Tested before the counter is raised. If nothing else had changed, markRead() below accepts
    // this object's own write as known; otherwise the old stamp stays, and the next move sees that
    // the rows are stale.
    bool fresh = dataStamp == stamp();
    ++*counter;
    bool indexKeyChanged = false;
    for (int c : ix->cols)
        indexKeyChanged = indexKeyChanged || changed[static_cast<std::size_t>(c)];
    // Put the new values where the current row's values are read from.
    for (int c : cs) {
        auto uc = static_cast<std::size_t>(c);
        // The chunk's cells lie row after row, width values each: row 2, slot 1 with a width of 4
        // is cell 9. Columns outside the chunk have a negative slot and are kept in curVals alone.
        if (pos >= 0 && chunkSlotOf[uc] >= 0)
            cells[static_cast<std::size_t>(pos * width + chunkSlotOf[uc])] = buf[uc];
        curVals[uc] = buf[uc];
        curHas[uc] = 1;
    }
    if (indexKeyChanged)
        dropChunk();  // the row moved to its new key position
    if (fresh)
        markRead();
}

// Describes a row for an error message by the columns of the table's first index entry, which must
// exist. A column that was not read gives an empty text; an index without columns gives the rowid
// instead, such as "#17".
std::vector<std::string> Table::Impl::keyTexts(const std::vector<Value>& vals,
                                               const std::vector<char>& has) const {
    std::vector<std::string> key;
    for (int c : info->indexes[0].cols)
        key.push_back(has[static_cast<std::size_t>(c)]
                          ? convert::asString(col(c), vals[static_cast<std::size_t>(c)])
                          : std::string());
    if (key.empty())
        key.push_back("#" + std::to_string(curRowid));
    return key;
}

// A blank value in the buffer says nothing by itself: in an edit, changed tells a field set to
// blank from one that was not touched.
void Table::Impl::beginEditBuffer() {
    buf.assign(static_cast<std::size_t>(ncols), Value());
    changed.assign(static_cast<std::size_t>(ncols), 0);
    modified = false;
}

// Only stores the names and registers with the session; whether database, table and index exist is
// found out by open().
Table::Table(Session& session, std::string databaseName, std::string tableName, std::string indexName)
    : d_(std::make_unique<Impl>()) {
    d_->self = this;
    d_->session = &session;
    d_->databaseName = std::move(databaseName);
    d_->tableName = std::move(tableName);
    d_->indexName = std::move(indexName);
    session.attach(this);
}

Table::~Table() {
    // No events from a destructor: the handlers' captures may be gone already.
    d_->silent = true;
    close();
    // The pointer is null if detachSession() ran earlier, and then there is nothing left to leave.
    if (d_->session)
        d_->session->detach(this);
}

// Closes without events and forgets the session, so the destructor will not call it again. From
// then on session() throws, and open() with it; only the silence is lifted.
void Table::detachSession() {
    d_->silent = true;
    close();
    d_->silent = false;
    d_->session = nullptr;
}

Session& Table::session() const {
    if (!d_->session)
        throw Error("セッションがありません: " + d_->tableName);
    return *d_->session;
}

const std::string& Table::databaseName() const {
    return d_->databaseName;
}
const std::string& Table::tableName() const {
    return d_->tableName;
}
const std::string& Table::indexName() const {
    return d_->indexName;
}

void Table::setDatabaseName(std::string aliasOrFolder) {
    if (active())
        throw Error("開いているテーブルのデータベース名は変更できません: " + d_->tableName);
    d_->databaseName = std::move(aliasOrFolder);
}

void Table::setTableName(std::string name) {
    if (active())
        throw Error("開いているテーブルのテーブル名は変更できません: " + d_->tableName);
    d_->tableName = std::move(name);
}

// On a closed table the name is only stored, and open() checks it. On an open one the index is
// looked up before anything changes, so an unknown name leaves the cursor as it was.
void Table::setIndexName(std::string name) {
    if (!active()) {
        d_->indexName = std::move(name);
        return;
    }
    const IndexInfo* ix = d_->info->findIndex(name);
    if (!ix)
        throw Error("インデックスが見つかりません: " + name + " (" + d_->tableName + ")");
    d_->checkBrowseMode();
    d_->indexName = std::move(name);
    d_->dropChunk();
    d_->ix = ix;
    // The range values belong to the columns of the old index and mean nothing in the new one, so
    // the range is dropped.
    d_->hasRange = false;
    d_->lo.clear();
    d_->hi.clear();
    d_->buildRangeSql();
    d_->resetProjection();
    d_->notify(Notify::DataSetChanged);
    first();
}

bool Table::active() const {
    return d_->state != TableState::Inactive;
}

bool Table::exists() {
    if (active())
        return true;
    return session().database(d_->databaseName)->tableExists(d_->tableName);
}

void Table::open() {
    if (active())
        return;
    Impl& d = *d_;
    // The lookups that can fail work on local variables; until they have succeeded the closed
    // object is unchanged.
    auto db = session().database(d.databaseName);
    auto info = db->tableInfo(d.tableName);
    const IndexInfo* ix = info->findIndex(d.indexName);
    if (!ix)
        throw Error("インデックスが見つかりません: " + d.indexName + " (" + d.tableName + ")");
    d.db = db;
    d.info = info;
    d.ix = ix;
    d.counter = db->tableCounter(info->def.name);
    d.ncols = static_cast<int>(info->columns.size());
    // The handlers set by field name are resolved to column numbers once per opening. Names that
    // the table does not have are passed over and stay in eventsByName for a later open().
    d.events.assign(static_cast<std::size_t>(d.ncols), nullptr);
    for (auto& [name, ev] : d.eventsByName) {
        int c = info->findColumn(name);
        if (c >= 0)
            d.events[static_cast<std::size_t>(c)] = &ev;
    }
    d.nameHits = {};
    d.curVals.assign(static_cast<std::size_t>(d.ncols), Value());
    d.curHas.assign(static_cast<std::size_t>(d.ncols), 0);
    d.rowids.clear();
    d.pos = -1;
    d.hasRange = false;
    d.lo.clear();
    d.hi.clear();
    d.buildRangeSql();
    d.resetProjection();
    db->addOpenTable(info->def.name, this);
    db->checkRemote(true);
    d.markRead();
    // Set directly and not through setState(), so that nobody hears of an open table until its
    // first row has been read.
    d.state = TableState::Browse;
    try {
        d.bof = true;
        // In a table without rows both bof() and eof() become true.
        d.eof = !d.seekFirst();
    } catch (...) {
        // The first read failed: the object is closed again and taken off the database's list, so
        // that other table objects no longer find it there.
        d.state = TableState::Inactive;
        db->removeOpenTable(info->def.name, this);
        d.db.reset();
        d.info.reset();
        throw;
    }
    d.notify(Notify::StateChanged);
    d.notify(Notify::DataSetChanged);
    d.fire(afterScroll);
}

// A pending edit is discarded, not posted. The order matters: the database's list is left while
// info and db still exist, ix is cleared before the info it points into, and the event comes last,
// when the object is fully closed.
void Table::close() {
    Impl& d = *d_;
    if (d.state == TableState::Inactive)
        return;
    d.state = TableState::Inactive;
    d.db->removeOpenTable(d.info->def.name, this);
    d.ahead.reset();
    d.stmts.clear();
    d.insertStmt.reset();
    d.insertAloneStmt.reset();
    d.rowids.clear();
    d.cells.clear();
    d.pos = -1;
    d.hasCur = false;
    d.hasRange = false;
    d.lo.clear();
    d.hi.clear();
    d.rangeWhere.clear();
    d.rangeParams.clear();
    d.buf.clear();
    d.changed.clear();
    d.modified = false;
    d.events.clear();
    d.ix = nullptr;
    d.info.reset();
    d.counter.reset();
    d.db.reset();
    // Both flags are set, so a loop that runs until eof() or bof() ends on a closed table.
    d.bof = d.eof = true;
    d.notify(Notify::StateChanged);
}

Database& Table::database() const {
    d_->requireOpen();
    return *d_->db;
}

const TableDef& Table::definition() const {
    d_->requireOpen();
    return d_->info->def;
}

// --- navigation -------------------------------------------------------------------------------

void Table::first() {
    Impl& d = *d_;
    d.beforeAbsoluteMove();
    // Nothing moved or changed since the last first(): its row is still the first one.
    const bool found = d.firstAt == d.moves && d.dataStamp == d.stamp() ? d.hasCur : d.seekFirst();
    d.firstAt = d.moves;
    d.bof = true;
    d.eof = !found;
    d.afterMove();
}

// Leaves eof() true although the last row is current, just as first() leaves bof() true on the
// first row. Without rows both are true.
void Table::last() {
    Impl& d = *d_;
    d.beforeAbsoluteMove();
    bool found = d.seekLast();
    d.eof = true;
    d.bof = !found;
    d.afterMove();
}

void Table::next() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    if (d.eof)
        return;
    d.db->checkRemote(false);
    d.ensureFresh();
    // The loaded rows are tried first, and step() is asked only when they do not supply the next
    // one. bof() is cleared only by a move that succeeded; a failed one sets eof().
    if (d.stepInChunk(Impl::Dir::Fwd) || d.step(Impl::Dir::Fwd)) {
        d.bof = false;
    } else {
        d.eof = true;
    }
    d.afterMove();
}

void Table::prior() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    if (d.bof)
        return;
    d.db->checkRemote(false);
    d.ensureFresh();
    // The mirror image of next(): the backward step clears eof() if it succeeds and sets bof() if
    // it does not.
    if (d.stepInChunk(Impl::Dir::Bwd) || d.step(Impl::Dir::Bwd)) {
        d.eof = false;
    } else {
        d.bof = true;
    }
    d.afterMove();
}

bool Table::eof() const {
    return d_->eof;
}
bool Table::bof() const {
    return d_->bof;
}

// A row being inserted counts as content. If the SQL condition alone does not decide which rows
// are shown, they have to be counted; otherwise asking for a single row is enough.
bool Table::isEmpty() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state == TableState::Insert)
        return false;
    if (!d.rangeExact || (d.filtered && d.filter))
        return recordCount() == 0;
    d.db->checkRemote(false);
    auto s = d.db->statement("SELECT 1 FROM " + d.info->quoted + " WHERE 1" + d.rangeWhere + " LIMIT 1");
    StatementUse use(*s);
    d.bindRange(*use);
    return !use->step();
}

// Counts in one of three ways: by count(*) when the SQL condition matches the range exactly, by
// testing each key when it does not, and by walking through the rows when a filter is on.
int Table::recordCount() {
    Impl& d = *d_;
    d.requireOpen();
    d.db->checkRemote(false);
    d.ensureFresh();
    if (!d.filtered || !d.filter) {
        if (d.rangeExact) {
            auto s = d.db->statement("SELECT count(*) FROM " + d.info->quoted + " WHERE 1" + d.rangeWhere);
            StatementUse use(*s);
            d.bindRange(*use);
            use->step();
            return static_cast<int>(use->columnInt(0));
        }
        std::string sql = "SELECT rowid";
        for (int c : d.ix->cols)
            sql += ", " + d.col(c).quoted;
        sql += " FROM " + d.info->quoted + " WHERE 1" + d.rangeWhere;
        auto s = d.db->statement(sql);
        StatementUse use(*s);
        d.bindRange(*use);
        std::vector<Value> key(d.ix->cols.size());
        int n = 0;
        while (use->step()) {
            // Column 0 is the rowid, so key part i is read from column i + 1.
            for (std::size_t i = 0; i < key.size(); ++i)
                use->read(static_cast<int>(i) + 1, d.col(d.ix->cols[i]).kind, key[i]);
            // rangeSide() gives 0 for a key inside the range; the SQL condition alone may let
            // others through.
            if (d.rangeSide(key.data()) == 0)
                ++n;
        }
        return n;
    }
    // With a filter every row of the range is shown to it; the position is kept.
    Bookmark mark = bookmark();
    // The walk moves the real cursor, so flags and row are noted before and put back after it, and
    // events are held back. The earlier value of silent is restored, not simply false, as the
    // caller may have been silent already.
    bool bof = d.bof, eof = d.eof;
    bool wasSilent = d.silent;
    d.silent = true;
    int n = 0;
    try {
        if (d.seekFirst()) {
            ++n;
            while (d.step(Impl::Dir::Fwd))
                ++n;
        }
    } catch (...) {
        d.silent = wasSilent;
        throw;
    }
    d.silent = wasSilent;
    if (!mark.isNull())
        d.standOn(mark.rowid);
    else
        d.clearCurrent();
    d.bof = bof;
    d.eof = eof;
    return n;
}

bool Table::locate(std::string_view field, const Value& value, LocateOptions options) {
    return locate(field, std::vector<Value>{value}, options);
}

// Finds the first row in index order, within range and filter, whose fields match the values. The
// fields are named in one text separated by semicolons, and empty parts are ignored: "A;;B" names
// two columns and needs two values.
bool Table::locate(std::string_view fields, const std::vector<Value>& values, LocateOptions options) {
    Impl& d = *d_;
    d.beforeMove();
    std::vector<int> cols;
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t p = fields.find(';', start);
        std::string_view name =
            fields.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
        if (!name.empty()) {
            int c = d.info->findColumn(name);
            if (c < 0)
                throw Error("フィールドが見つかりません: " + std::string(name) + " (" + d.tableName + ")");
            cols.push_back(c);
        }
        if (p == std::string_view::npos)
            break;
        start = p + 1;
    }
    if (cols.empty() || cols.size() != values.size())
        throw Error("検索するフィールドと値の数が合いません: " + d.tableName);
    std::string where;
    std::vector<std::pair<int, Value>> params;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const ColumnInfo& c = d.col(cols[i]);
        // Converted to the form the column stores, so that the SQL comparison sets like against
        // like.
        Value v = convert::toStored(c, values[i]);
        // A blank takes no parameter, so the numbers below follow params and not the field's
        // place: for the values blank and 7, the 7 is ?1.
        if (v.isNull()) {
            where += " AND " + c.quoted + " IS NULL";
            continue;
        }
        bool text = c.kind == 't';
        std::string coll =
            std::string(" COLLATE ") + (options.caseInsensitive ? collation::kSjisCi : collation::kSjis);
        // The case and partial-key options apply to text columns only; other kinds are compared
        // for equality. A partial key cuts the column to the length of the value: "ab" matches
        // "abcd", because its first two characters are equal.
        int n = static_cast<int>(params.size()) + 1;
        const std::string p = "?" + std::to_string(n);
        if (text && d.info->server) {
            // Equal texts are equal bytes; without regard to case both sides are folded alike.
            std::string lhs = options.partialKey
                                  ? "substr(" + c.quoted + ", 1, length(CAST(" + p + " AS text)))"
                                  : c.quoted;
            where += options.caseInsensitive ? " AND zolt_key_ci(" + lhs + ") = zolt_key_ci(" + p + ")"
                                             : " AND " + lhs + " = " + p;
        } else if (text && options.partialKey) {
            where += " AND substr(" + c.quoted + ", 1, length(" + p + "))" + coll + " = " + p;
        } else if (text) {
            where += " AND " + c.quoted + coll + " = " + p;
        } else {
            where += " AND " + c.quoted + " = ?" + std::to_string(n);
        }
        // The first member records whether the value is to be bound as a blob.
        params.emplace_back(c.kind == 'b' ? 1 : 0, std::move(v));
    }
    // Limit and offset have numbers far above those counted up for the search values, so the two
    // do not meet.
    std::string sql = "SELECT " + d.selectList + " FROM " + d.info->quoted + " WHERE 1" + where +
                      d.rangeWhere + d.orderBy(Impl::Dir::Fwd) + " LIMIT ?99 OFFSET ?98";
    auto s = d.db->statement(sql);
    Impl::Saved saved = d.save();
    constexpr int kBatch = 64;
    int offset = 0;
    while (true) {
        // The rowids of a batch are collected first and the statement is released before standOn()
        // and the filter run, as both may need statements of their own.
        std::vector<std::int64_t> found;
        int seen = 0;
        int width = static_cast<int>(d.proj.size());
        {
            StatementUse use(*s);
            for (std::size_t i = 0; i < params.size(); ++i)
                use->bind(static_cast<int>(i) + 1, params[i].second, params[i].first != 0);
            d.bindRange(*use);
            use->bindInt(99, kBatch);
            use->bindInt(98, offset);
            std::vector<Value> row(static_cast<std::size_t>(width));
            while (use->step()) {
                // Counts each row the query returned, also those outside the range. Only so does a
                // count below kBatch prove the end: 64 rows that all fall outside leave found
                // empty, yet the search must go on at offset 64.
                ++seen;
                for (int i = 0; i < width; ++i)
                    use->read(i + 1, d.col(d.proj[static_cast<std::size_t>(i)]).kind,
                              row[static_cast<std::size_t>(i)]);
                if (d.hasRange && !d.rangeExact && d.rangeSide(d.slotKey(row.data(), d.slotOf)) != 0)
                    continue;
                found.push_back(use->columnInt(0));
                // Without a filter the first row in the range is the answer. The small count this
                // leaves in seen does no harm, since the loop below returns before it is looked
                // at.
                if (!d.filtered || !d.filter)
                    break;
            }
        }
        for (std::int64_t rowid : found) {
            d.standOn(rowid);
            bool ok = true;
            if (d.filtered && d.filter) {
                // Marks that a filter is running, which keeps beforeAbsoluteMove() from dropping
                // the row under it. It has to be lowered on the exception path too, or stale rows
                // would no longer be dropped there.
                ++d.scanning;
                try {
                    ok = d.filter(*this);
                } catch (...) {
                    --d.scanning;
                    throw;
                }
                --d.scanning;
            }
            if (ok) {
                d.bof = d.eof = false;
                d.afterMove();
                return true;
            }
        }
        if (seen < kBatch)
            break;
        offset += kBatch;
    }
    // Not found: the position stays where it was.
    d.restore(std::move(saved));
    return false;
}

// The values are matched against the leading columns of the index, so an index of three columns
// takes one to three values. Returns false and keeps the position if no row has that key.
bool Table::findKey(const std::vector<Value>& values) {
    Impl& d = *d_;
    d.beforeMove();
    if (values.empty() || values.size() > d.ix->cols.size())
        throw Error("キーの値の数が不正です: " + d.tableName);
    std::vector<Value> key;
    for (std::size_t i = 0; i < values.size(); ++i)
        key.push_back(convert::toStored(d.col(d.ix->cols[i]), values[i]));
    if (d.rangeExact && !(d.filtered && d.filter)) {
        // Only the matching rows are asked for; none leaves the current row as it was (the fetch
        // keeps its values).
        d.fetch(Impl::Dir::Fwd, key, 0, false, Impl::kSeekChunk, false, true);
        if (d.rowids.empty())
            return false;
        d.growth = Impl::kSeekChunk;
        d.makeCurrentFromChunk(0);
        d.bof = d.eof = false;
        d.afterMove();
        return true;
    }
    // A failed search leaves the position as it was.
    Impl::Saved saved = d.save();
    bool found = d.seek(Impl::Dir::Fwd, key, false, d.seekChunk());
    // The seek also succeeds on a later key, so the row found is compared part by part: a search
    // for 5 that lands on 7 is a failure, and the saved position is restored.
    for (std::size_t i = 0; i < key.size() && found; ++i)
        found = d.compareValue(d.currentValue(d.ix->cols[i], false), key[i]) == 0;
    if (!found) {
        d.restore(std::move(saved));
        return false;
    }
    d.bof = d.eof = false;
    d.afterMove();
    return true;
}

// Stands on the first row whose key is not before the given one. With keys 10 and 20, a search for
// 15 finds 20; a search for 25 finds nothing further and stays on 20 with eof() true.
void Table::findNearest(const std::vector<Value>& values) {
    Impl& d = *d_;
    d.beforeMove();
    if (values.empty() || values.size() > d.ix->cols.size())
        throw Error("キーの値の数が不正です: " + d.tableName);
    std::vector<Value> key;
    for (std::size_t i = 0; i < values.size(); ++i)
        key.push_back(convert::toStored(d.col(d.ix->cols[i]), values[i]));
    if (d.seek(Impl::Dir::Fwd, key, false, d.seekChunk())) {
        d.bof = d.eof = false;
    } else {
        bool found = d.seekLast();
        d.eof = true;
        d.bof = !found;
    }
    d.afterMove();
}

// A bookmark is only the rowid, so it holds in any index order and for another object on the same
// table. It is null on a closed table or without a current row.
Bookmark Table::bookmark() const {
    if (!d_->hasCur || d_->state == TableState::Inactive)
        return {};
    return {d_->curRowid};
}

bool Table::bookmarkValid(const Bookmark& mark) {
    Impl& d = *d_;
    d.requireOpen();
    if (mark.isNull())
        return false;
    // Asks whether the row exists in the table at all; the range and the filter are not
    // considered.
    auto s = d.db->statement("SELECT 1 FROM " + d.info->quoted + " WHERE rowid = ?1");
    StatementUse use(*s);
    use->bindInt(1, mark.rowid);
    return use->step();
}

void Table::gotoBookmark(const Bookmark& mark) {
    Impl& d = *d_;
    d.beforeMove();
    if (mark.isNull() || !bookmarkValid(mark))
        throw Error("レコードが見つかりません: " + d.tableName);
    d.standOn(mark.rowid);
    d.bof = d.eof = false;
    d.afterMove();
}

void Table::gotoCurrent(Table& other) {
    Impl& d = *d_;
    d.requireOpen();
    other.d_->requireOpen();
    // A rowid has meaning only within its own table, so both objects must share the same database
    // object and table name.
    if (other.d_->db != d.db || other.d_->info->def.name != d.info->def.name)
        throw Error("別のテーブルの行には移動できません: " + d.tableName);
    other.d_->checkBrowseMode();
    gotoBookmark(other.bookmark());
}

void Table::setPageRows(int rows) {
    d_->pageRows = std::max(0, rows);
}

void Table::refresh() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    d.db->checkRemote(true);
    d.dropChunk();
    d.unseen.reset();  // what is read now is what the window shows
    if (d.hasCur) {
        // The key has to be taken before the values are marked as unread: if the row is gone, it
        // is the only way back to the same place in the index.
        std::vector<Value> key = d.currentKey();
        std::fill(d.curHas.begin(), d.curHas.end(), 0);
        if (d.loadCurrent()) {
            d.markRead();
        } else {
            // The row is gone: stand on the row that now follows its key, else the last one.
            d.markRead();
            if (!d.seek(Impl::Dir::Fwd, key, false, d.seekChunk())) {
                bool found = d.seekLast();
                d.eof = true;
                d.bof = !found;
            }
        }
    } else {
        d.markRead();
        bool found = d.seekFirst();
        d.bof = true;
        d.eof = !found;
    }
    d.notify(Notify::DataSetChanged);
}

// --- ranges and filter ------------------------------------------------------------------------

void Table::setRange(const std::vector<Value>& low, const std::vector<Value>& high) {
    Impl& d = *d_;
    d.requireOpen();
    if (low.size() != high.size() || low.empty() || low.size() > d.ix->cols.size())
        throw Error("範囲の値の数が不正です: " + d.tableName);
    d.checkBrowseMode();
    d.lo.clear();
    d.hi.clear();
    for (std::size_t i = 0; i < low.size(); ++i) {
        d.lo.push_back(convert::toStored(d.col(d.ix->cols[i]), low[i]));
        d.hi.push_back(convert::toStored(d.col(d.ix->cols[i]), high[i]));
    }
    d.hasRange = true;
    d.buildRangeSql();
    // The kept statements contain the condition of the previous range, so they must not be used
    // again.
    d.stmts.clear();
    d.notify(Notify::DataSetChanged);
    first();
}

void Table::cancelRange() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    d.hasRange = false;
    d.lo.clear();
    d.hi.clear();
    d.buildRangeSql();
    d.stmts.clear();
    d.notify(Notify::DataSetChanged);
    first();
}

bool Table::hasRange() const {
    return d_->hasRange;
}

const std::vector<Value>& Table::rangeLow() const {
    return d_->lo;
}

const std::vector<Value>& Table::rangeHigh() const {
    return d_->hi;
}

const std::function<bool(Table&)>& Table::filter() const {
    return d_->filter;
}

void Table::setFilter(std::function<bool(Table&)> predicate) {
    d_->filter = std::move(predicate);
    // Another filter can make another row the first one; without this, first() might return the
    // row it already knows.
    ++d_->moves;
    if (active() && d_->filtered)
        first();
}

// The switch and the function are independent: rows are filtered only while the switch is on and a
// function is set. Either change sends an open table to its first row.
void Table::setFiltered(bool on) {
    d_->filtered = on;
    ++d_->moves;
    if (active())
        first();
}

bool Table::filtered() const {
    return d_->filtered;
}

// --- editing ----------------------------------------------------------------------------------

TableState Table::state() const {
    return d_->state;
}
bool Table::modified() const {
    return d_->modified;
}

std::vector<Value> Table::bufferValues() const {
    const Impl& d = *d_;
    d.requireOpen();
    if (d.state != TableState::Edit && d.state != TableState::Insert)
        throw Error("編集モードではありません: " + d.tableName);
    std::vector<Value> values = d.buf;
    // In an edit the buffer holds only the fields that were set, so the others are taken from the
    // current row. An insert has no such row, and its unset fields stay blank.
    if (d.state == TableState::Edit)
        for (int c = 0; c < d.ncols; ++c)
            if (!d.changed[static_cast<std::size_t>(c)])
                values[static_cast<std::size_t>(c)] = d_->value(c);
    return values;
}

std::vector<Value> Table::takeInsertValues() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state != TableState::Insert)
        throw Error("挿入モードではありません: " + d.tableName);
    // Moved out before cancel(), which clears the buffer and returns to the row that was current
    // before the insert.
    std::vector<Value> values = std::move(d.buf);
    cancel();
    return values;
}

namespace {

// Copies or moves the set values of `stored` into the insert buffer, as `Stored` is const or not.
template <class Stored>
void storeBufferValues(Table::Impl& d, Stored& stored) {
    if (d.state != TableState::Insert)
        throw Error("挿入モードではありません: " + d.tableName);
    if (stored.size() != static_cast<std::size_t>(d.ncols))
        throw Error("フィールドの数が違います: " + d.tableName);
    // Blanks are skipped, so a field set earlier keeps its value. Listeners get a single event for
    // the whole row.
    for (std::size_t c = 0; c < stored.size(); ++c)
        if (!stored[c].isNull()) {
            if constexpr (std::is_const_v<Stored>)
                d.buf[c] = stored[c];
            else
                d.buf[c] = std::move(stored[c]);
            d.changed[c] = 1;
            d.modified = true;
        }
    d.notify(Notify::RecordChanged);
}

}  // namespace

void Table::setBufferValues(const std::vector<Value>& stored) {
    d_->requireOpen();
    storeBufferValues(*d_, stored);
}

void Table::setBufferValues(std::vector<Value>&& stored) {
    d_->requireOpen();
    // A named rvalue reference is passed as a non-const object, so the template takes its moving
    // branch here and its copying branch in the overload above.
    storeBufferValues(*d_, stored);
}

// The short way for rows whose values are already in stored form: it needs exactly one value per
// column and fires none of the insert or post events. If the write throws, the object is still in
// browse mode.
void Table::insertStoredRow(std::vector<Value>&& stored) {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    if (stored.size() != static_cast<std::size_t>(d.ncols))
        throw Error("フィールドの数が違います: " + d.tableName);
    // No insert state: the current row is not saved for a cancel, and the buffer is the row.
    d.buf = std::move(stored);
    d.writeInsert();
    d.modified = false;
    d.bof = d.eof = false;
    d.notify(Notify::DataSetChanged);
}

Value Table::storedValue(int column, const Value& v) const {
    d_->requireOpen();
    return convert::toStored(d_->col(column), v);
}

Value Table::storedValue(int column, Value&& v) const {
    d_->requireOpen();
    return convert::toStored(d_->col(column), std::move(v));
}

std::int64_t Table::storedInteger(int column, const Value& stored) const {
    d_->requireOpen();
    return convert::asInteger(d_->col(column), stored);
}

void Table::edit() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state == TableState::Edit || d.state == TableState::Insert)
        return;
    d.db->checkRemote(false);
    // Another program committed since this object read its rows: what it showed of the current
    // row is what a post may write over (re-reading it would hide their change). Rows changed
    // through this program's own table objects are read anew.
    bool othersWrote = d.hasCur && d.db->remoteEpoch() != d.remoteAtRead;
    Impl::Saved shown;
    // Kept values count only if they belong to the row that is current now; those of another row
    // say nothing about this one.
    if (d.unseen && d.hasCur && d.unseen->rowid == d.curRowid) {
        // A field read took in their change already: the values before it are the ones shown.
        shown = std::move(*d.unseen);
        othersWrote = true;
    } else if (othersWrote) {
        // Saved before ensureFresh(), which may replace the values with newer ones.
        shown = d.save();
    }
    d.ensureFresh();
    d.unseen.reset();
    // Without a current row there is nothing to edit, so the call begins an insert instead.
    if (!d.hasCur) {
        insert();
        return;
    }
    d.fire(beforeEdit);
    d.beginEditBuffer();
    // The fields this object has read (what it can have shown) are the ones a post checks; the
    // others are neither read now nor written unless set.
    d.base.resize(static_cast<std::size_t>(d.ncols));
    d.baseHas.assign(static_cast<std::size_t>(d.ncols), 0);
    for (int c = 0; c < d.ncols; ++c) {
        auto uc = static_cast<std::size_t>(c);
        // ensureFresh() may have ended on another row, hence the comparison of rowids. Example:
        // this object showed 100 and another program stored 120; the base stays 100, the update's
        // condition fails on 120, and the post reports a conflict and does not overwrite it.
        if (othersWrote && shown.rowid == d.curRowid && shown.has[uc]) {
            d.base[uc] = shown.vals[uc];
            d.baseHas[uc] = 1;
        } else if (d.curHas[uc] || (d.pos >= 0 && d.chunkSlotOf[uc] >= 0)) {
            d.base[uc] = d.currentValue(c, false);
            d.baseHas[uc] = 1;
        }
    }
    d.setState(TableState::Edit);
}

void Table::insert() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    d.fire(beforeInsert);
    d.materialize();
    // Position, values and flags are kept for cancel(), which puts them back when the insert is
    // given up.
    d.savedHas = d.hasCur;
    d.savedRowid = d.curRowid;
    d.savedVals = d.curVals;
    d.savedHasVals = d.curHas;
    d.savedBof = d.bof;
    d.savedEof = d.eof;
    d.beginEditBuffer();
    d.bof = d.eof = false;
    d.setState(TableState::Insert);
    d.notify(Notify::RecordChanged);
    d.fire(afterInsert);
    d.fire(afterScroll);
}

void Table::append() {
    insert();
}

void Table::post() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state != TableState::Edit && d.state != TableState::Insert)
        return;
    // Runs before the write, while the buffer can still take values from the handler.
    d.fire(beforePost);
    // A failure below (a key violation) keeps the state and the buffer.
    if (d.state == TableState::Insert)
        d.writeInsert();
    else
        d.writeUpdate();
    // What this object wrote is now what it shows: an older row kept for the post's check would
    // refuse its next edit of the row (or of a new row given the same rowid).
    d.unseen.reset();
    d.modified = false;
    d.bof = d.eof = false;
    // Noted before setState() changes it. An insert adds a row, so views are told to reload the
    // data set; an update concerns the one record.
    bool inserted = d.state == TableState::Insert;
    d.setState(TableState::Browse);
    d.notify(inserted ? Notify::DataSetChanged : Notify::RecordChanged);
    d.fire(afterPost);
}

// An edit never moved the cursor, so dropping the buffer is enough; an insert also has to return
// to the row, values and flags saved by insert().
void Table::cancel() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state != TableState::Edit && d.state != TableState::Insert)
        return;
    bool wasInsert = d.state == TableState::Insert;
    d.buf.clear();
    d.changed.clear();
    d.modified = false;
    if (wasInsert) {
        d.dropChunk();
        d.hasCur = d.savedHas;
        d.curRowid = d.savedRowid;
        d.curVals = d.savedVals;
        d.curHas = d.savedHasVals;
        d.bof = d.savedBof;
        d.eof = d.savedEof;
    }
    d.setState(TableState::Browse);
    d.notify(Notify::RecordChanged);
    d.fire(afterCancel);
    if (wasInsert)
        d.fire(afterScroll);
}

void Table::del() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state == TableState::Insert) {
        // A row that was not yet stored is deleted by giving up the insert.
        cancel();
        return;
    }
    if (d.state == TableState::Edit)
        cancel();
    d.db->checkRemote(false);
    // As for an edit: the row is deleted only while it is as this object showed it, so a change
    // made elsewhere since is never deleted unseen.
    bool othersWrote = d.hasCur && d.db->remoteEpoch() != d.remoteAtRead;
    Impl::Saved shown;
    if (d.unseen && d.hasCur && d.unseen->rowid == d.curRowid) {
        shown = std::move(*d.unseen);
        othersWrote = true;
    } else if (othersWrote) {
        shown = d.save();
    }
    d.ensureFresh();
    d.unseen.reset();
    if (!d.hasCur)
        throw Error("空のテーブルでは実行できません: " + d.tableName);
    // Gathers the values to be checked in the same way as edit() builds its base: the older shown
    // value where another program wrote, otherwise the one held now. Fields that were not read are
    // not checked.
    std::vector<Value> read(static_cast<std::size_t>(d.ncols));
    std::vector<char> readHas(static_cast<std::size_t>(d.ncols), 0);
    for (int c = 0; c < d.ncols; ++c) {
        auto uc = static_cast<std::size_t>(c);
        if (othersWrote && shown.rowid == d.curRowid && shown.has[uc]) {
            read[uc] = shown.vals[uc];
            readHas[uc] = 1;
        } else if (d.curHas[uc] || (d.pos >= 0 && d.chunkSlotOf[uc] >= 0)) {
            read[uc] = d.currentValue(c, false);
            readHas[uc] = 1;
        }
    }
    d.fire(beforeDelete);
    // The key must be taken now, because after the delete it can no longer be read, and the cursor
    // needs it to find the neighbouring row.
    std::vector<Value> key = d.currentKey();
    std::int64_t rowid = d.curRowid;
    // Other table objects standing on the row learn its key in their own index.
    std::vector<Table*> others;
    std::vector<std::pair<int, Value>> keyValues;
    for (Table* t : d.db->openTables(d.info->def.name))
        if (t != this && t->d_->hasCur && t->d_->curRowid == rowid) {
            others.push_back(t);
            // These values come from the row too, so they are fetched before the delete, for the
            // columns of the other object's index, which may differ from this one's.
            for (int c : t->d_->ix->cols)
                keyValues.emplace_back(c, d.currentValue(c, false));
        }
    {
        std::string sql = "DELETE FROM " + d.info->quoted + " WHERE rowid = ?1";
        const char* same = d.info->server ? " IS NOT DISTINCT FROM ?" : " IS ?";
        // The rowid is ?1 and column c is ?(c + 2), so column 0 is ?2. Columns that were not read
        // leave their numbers unused.
        for (int c = 0; c < d.ncols; ++c)
            if (readHas[static_cast<std::size_t>(c)])
                sql += " AND " + d.col(c).quoted + same + std::to_string(c + 2);
        OwnCommit own(*d.db);
        auto s = d.db->statement(sql);
        std::int64_t deleted = 0;
        {
            StatementUse use(*s);
            use->bindInt(1, rowid);
            for (int c = 0; c < d.ncols; ++c)
                if (readHas[static_cast<std::size_t>(c)])
                    use->bind(c + 2, read[static_cast<std::size_t>(c)], d.col(c).kind == 'b');
            use->step();
            deleted = use->changes();
        }
        // As in an update, a second query tells a changed row from one that is already gone, and
        // the exception comes before the commit.
        if (deleted == 0) {
            auto exists = d.db->statement("SELECT 1 FROM " + d.info->quoted + " WHERE rowid = ?1");
            StatementUse use(*exists);
            use->bindInt(1, rowid);
            throw RowConflict(d.info->def.name, d.keyTexts(read, readHas), !use->step(), this);
        }
        own.commit();
    }
    // Told only after the commit, so a refused delete leaves the other objects' positions alone.
    for (Table* t : others)
        t->d_->rowDeleted(rowid, keyValues);
    ++*d.counter;
    d.dropChunk();
    d.markRead();
    // Stand on the deleted row's key; the next row becomes current, after the last row the new
    // last row with eof().
    const auto standOnDeletedKey = [&d, rowid, &key] {
        d.hasCur = true;
        d.curRowid = rowid;
        std::fill(d.curHas.begin(), d.curHas.end(), 0);
        for (std::size_t i = 0; i < key.size(); ++i) {
            d.curVals[static_cast<std::size_t>(d.ix->cols[i])] = key[i];
            d.curHas[static_cast<std::size_t>(d.ix->cols[i])] = 1;
        }
    };
    standOnDeletedKey();
    try {
        if (d.step(Impl::Dir::Fwd)) {
            d.bof = d.eof = false;
        } else if (d.step(Impl::Dir::Bwd)) {
            d.bof = false;
            d.eof = true;
        } else {
            // Neither neighbour exists, so no row is left to show and both flags are set.
            d.clearCurrent();
            d.bof = d.eof = true;
        }
    } catch (const ConnectionLost&) {
        // The delete is committed: a connection lost while reading its neighbour must not report
        // it undone (the caller would take the row for still there). Stay on the deleted key; the
        // next move reads on from it once the server answers.
        d.dropChunk();
        standOnDeletedKey();
        d.bof = d.eof = false;
    }
    d.notify(Notify::DataSetChanged);
    d.fire(afterDelete);
    d.fire(afterScroll);
}

int Table::deleteRange() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state == TableState::Edit || d.state == TableState::Insert)
        cancel();
    // One statement for all rows works only if the SQL condition selects exactly the rows shown
    // and no delete handler has to see them one by one; otherwise each row goes through del().
    if (!d.rangeExact || (d.filtered && d.filter) || beforeDelete || afterDelete) {
        int n = 0;
        // No next() is needed: del() makes the following row current, and after the last row it
        // sets eof(), which ends the loop.
        for (first(); !eof(); ++n)
            del();
        return n;
    }
    // Others standing on a row that goes learn their key in their own index now, while the row
    // can still be read, so that their next move starts from it.
    for (Table* t : d.db->openTables(d.info->def.name)) {
        Impl& o = *t->d_;
        if (t == this || !o.hasCur || o.state == TableState::Inactive || o.keyKnown())
            continue;
        if (auto key = o.keyOfRowid(o.curRowid)) {
            o.materialize();
            o.setCurrentKey(*key);
        }
    }
    int n = 0;
    {
        auto s = d.db->statement("DELETE FROM " + d.info->quoted + " WHERE 1" + d.rangeWhere);
        StatementUse use(*s);
        d.bindRange(*use);
        use->step();
        n = static_cast<int>(use->changes());
    }
    ++*d.counter;
    d.dropChunk();
    d.clearCurrent();
    d.markRead();
    // All rows of the range are gone, so there is no current row and both ends are reached.
    d.bof = d.eof = true;
    d.notify(Notify::DataSetChanged);
    d.fire(afterScroll);
    return n;
}

// --- controls and views -----------------------------------------------------------------------

void Table::disableControls() {
    // Calls nest: each one needs its own enableControls(), and events resume when the count is
    // back at 0.
    ++d_->disableCount;
}

void Table::enableControls() {
    Impl& d = *d_;
    // A surplus call is ignored, so the count does not fall below zero.
    if (d.disableCount == 0)
        return;
    if (--d.disableCount > 0 || !d.pendingNotify)
        return;
    d.pendingNotify = false;
    // A table that went from browsing to editing and back while disabled is in the state last
    // announced, so only DataSetChanged is sent.
    if (d.state != d.notifiedState)
        d.notify(Notify::StateChanged);
    d.notify(Notify::DataSetChanged);
}

bool Table::controlsDisabled() const {
    return d_->disableCount > 0;
}

// The list of listeners is shared and not part of the table itself, so a Subscription may outlive
// the table; it checks that the list still exists before it removes its entry.
Table::Subscription Table::subscribe(std::function<void(Notify, Field)> listener) {
    int id = d_->listeners->next++;
    d_->listeners->map.emplace(id, std::move(listener));
    return Subscription(std::static_pointer_cast<void>(d_->listeners), id);
}

Table::Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(other.id_) {
    // The moved-from object must not remove the listener that now belongs to the new one.
    other.id_ = 0;
}

Table::Subscription& Table::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The listener held so far is removed before the other one is taken over, or it would stay
        // in the list with nobody to remove it. The test above keeps a self-assignment from ending
        // its own subscription.
        if (auto l = listeners_.lock())
            static_cast<Impl::Listeners*>(l.get())->map.erase(id_);
        listeners_ = std::move(other.listeners_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

Table::Subscription::~Subscription() {
    // If the table's list is already gone, the lock fails and there is nothing to remove.
    if (auto l = listeners_.lock())
        static_cast<Impl::Listeners*>(l.get())->map.erase(id_);
}

}  // namespace db
