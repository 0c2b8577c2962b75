/*
 * Walks a table in index order by fetching chunks of rows and stepping through them. The current
 * row's values lie in two places: in `cells` while `pos` is 0 or more, and in `curVals`, marked by
 * `curHas`, once kept apart. step() uses up the chunk, then fetch() replaces it from the key at
 * its edge, with growing sizes; seek() runs the same loop from a given key. Columns join the
 * projection as they are read, so later chunks bring them along. dropChunk() copies the current
 * row out first, which keeps its key usable as a starting point.
 */
#include "platform/db/tableimpl.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db {

// The buffered rows of a walk and the current row: a chunk of the range in index order, fetched from
// a key position and grown as a walk goes on, and the values of the current row kept apart from it.

void Table::Impl::resetProjection() {
    proj.clear();
    slotOf.assign(static_cast<std::size_t>(ncols), -1);
    selectList = "rowid";
    // When the statement cannot express the range exactly, fetch() tests each row's key itself, so
    // the key columns must be in every chunk.
    if (hasRange && !rangeExact)
        for (int c : ix->cols)
            addToProjection(c);
    stmts.clear();
}

// Changes `slotOf`, which describes chunks fetched from now on. The present chunk keeps its own
// `chunkSlotOf`, so its cells stay readable.
void Table::Impl::addToProjection(int c) {
    if (slotOf[static_cast<std::size_t>(c)] >= 0)
        return;
    slotOf[static_cast<std::size_t>(c)] = static_cast<int>(proj.size());
    proj.push_back(c);
    selectList = "rowid";
    for (int p : proj)
        selectList += ", " + col(p).quoted;
    // The kept statements were built with the former select list.
    stmts.clear();
}

// Leaves no current row at all, whereas dropChunk() gives up the buffer but keeps the row's
// values.
void Table::Impl::clearCurrent() {
    ++moves;
    unseen.reset();
    vanishedSide = 0;
    hasCur = false;
    pos = -1;
    curRowid = 0;
    std::fill(curHas.begin(), curHas.end(), 0);
}

void Table::Impl::dropChunk() {
    ++moves;
    ahead.reset();
    // Has to run before `pos` is reset, because it reads the current row's cells through it.
    materialize();
    rowids.clear();
    pos = -1;
    chunkAtStart = chunkAtEnd = false;
}

// Copies the current row out of the chunk and detaches from it. Cells lie row by row: with width
// 3, row 2 and slot 1 are cell 7. Columns already marked in `curHas` keep the value they have.
void Table::Impl::materialize() {
    if (pos < 0)
        return;
    for (int c = 0; c < ncols; ++c) {
        int s = chunkSlotOf[static_cast<std::size_t>(c)];
        if (s >= 0 && !curHas[static_cast<std::size_t>(c)]) {
            curVals[static_cast<std::size_t>(c)] = cells[static_cast<std::size_t>(pos * width + s)];
            curHas[static_cast<std::size_t>(c)] = 1;
        }
    }
    pos = -1;
}

// Reads the whole current row by its rowid and returns false when the row is gone. In that case
// known values survive, since a deleted row's key is still needed to walk on.
bool Table::Impl::loadCurrent() {
    auto s = db->statement("SELECT * FROM " + info->quoted + " WHERE rowid = ?1");
    StatementUse use(*s);
    use->bindInt(1, curRowid);
    if (!use->step()) {
        // Columns never read stay blank: the row no longer exists.
        for (int c = 0; c < ncols; ++c)
            if (!curHas[static_cast<std::size_t>(c)] &&
                (pos < 0 || chunkSlotOf[static_cast<std::size_t>(c)] < 0)) {
                curVals[static_cast<std::size_t>(c)] = Value();
                curHas[static_cast<std::size_t>(c)] = 1;
            }
        return false;
    }
    for (int c = 0; c < ncols; ++c) {
        use->read(c, col(c).kind, curVals[static_cast<std::size_t>(c)]);
        curHas[static_cast<std::size_t>(c)] = 1;
    }
    return true;
}

// Looks a name up in a small cache, probing slot after slot from a start derived from the address
// of its text. The first free slot proves the name absent and receives it.
int Table::Impl::findColumnProbing(std::string_view name) {
    const std::size_t start = nameSlot(name.data());
    for (std::size_t i = 0; i < nameHits.size(); ++i) {
        NameHit& hit = nameHits[(start + i) % nameHits.size()];
        if (!hit.data)
            return findColumnAndRemember(name, hit);
        if (hit.matches(name))
            return hit.column;
    }
    // All slots are taken by other names, so the cache is emptied and begins again with this one.
    nameHits = {};
    return findColumnAndRemember(name, nameHits[start]);
}

// An unknown name is not remembered; asking for it again costs a full lookup.
int Table::Impl::findColumnAndRemember(std::string_view name, NameHit& hit) {
    int c = info->findColumn(name);
    if (c >= 0) {
        hit.data = name.data();
        hit.size = name.size();
        hit.column = c;
        hit.words = nameWords(name);
        if (name.size() > kShortName)
            hit.text.assign(name);
        else
            hit.text.clear();
    }
    return c;
}

// Looks in the chunk first, then in the values kept apart, and reads the row from the table last.
// With `learn` the column also joins the projection. The reference points into `cells` or
// `curVals`, so it must not be held across a move or a change of the chunk.
const Value& Table::Impl::currentValueApart(int c, bool learn) {
    auto uc = static_cast<std::size_t>(c);
    if (learn && slotOf[uc] < 0)
        addToProjection(c);
    // On a server, one statement for the whole chunk replaces one per row, which pays off only if
    // at least one more row follows in the chunk.
    if (learn && info->server && pos >= 0 && chunkSlotOf[uc] < 0 && !curHas[uc] &&
        static_cast<int>(rowids.size()) - pos > 1)
        widenChunk();
    if (pos >= 0) {
        int s = chunkSlotOf[uc];
        if (s >= 0)
            return cells[static_cast<std::size_t>(pos * width + s)];
    }
    if (!curHas[uc]) {
        if (!hasCur) {
            curVals[uc] = Value();
            return curVals[uc];
        }
        // Keep what the chunk knows: loadCurrent overwrites every column anyway.
        loadCurrent();
    }
    return curVals[uc];
}

// Adds newly projected columns to the chunk in place. Known cells move to the wider layout: with
// slot 1 in both, row 4 goes from cell 9 at width 2 to cell 13 at width 3. Missing columns come
// from one statement and are matched by rowid, as its rows arrive in no set order. Row numbers do
// not change, so `pos` stays valid.
void Table::Impl::widenChunk() {
    const auto n = rowids.size();
    const auto newWidth = proj.size();
    std::vector<Value> wide(n * newWidth);
    std::string columns;
    std::vector<std::size_t> added;  // slots of the columns the chunk lacks
    for (std::size_t j = 0; j < newWidth; ++j) {
        const int old = chunkSlotOf[static_cast<std::size_t>(proj[j])];
        if (old >= 0) {
            for (std::size_t r = 0; r < n; ++r)
                wide[r * newWidth + j] =
                    std::move(cells[r * static_cast<std::size_t>(width) + static_cast<std::size_t>(old)]);
        } else {
            added.push_back(j);
            columns += ", " + col(proj[j]).quoted;
        }
    }
    std::unordered_map<std::int64_t, std::size_t> rowOf;
    // Builds an array literal such as "{3,7,9}" for the ANY parameter.
    std::string ids = "{";
    for (std::size_t r = 0; r < n; ++r) {
        rowOf.emplace(rowids[r], r);
        ids += (r ? "," : "") + std::to_string(rowids[r]);
    }
    ids += "}";
    {
        auto s = db->statement("SELECT rowid" + columns + " FROM " + info->quoted + " WHERE rowid = ANY(?1)");
        StatementUse use(*s);
        use->bindText(1, ids);
        // A row deleted since the chunk was read is not found: its new columns stay blank, as
        // reading it alone would leave them.
        while (use->step()) {
            const auto it = rowOf.find(use->columnInt(0));
            if (it == rowOf.end())
                continue;
            for (std::size_t k = 0; k < added.size(); ++k)
                use->read(static_cast<int>(k) + 1, col(proj[added[k]]).kind,
                          wide[it->second * newWidth + added[k]]);
        }
    }
    if (cells.size() < wide.size())
        cells.resize(wide.size());
    std::move(wide.begin(), wide.end(), cells.begin());
    width = static_cast<int>(newWidth);
    chunkSlotOf = slotOf;
    kinds.resize(newWidth);
    for (std::size_t j = 0; j < newWidth; ++j)
        kinds[j] = col(proj[j]).kind;
}

// Refreshes the current row after the table may have changed. The order matters: the old values
// are saved before loadCurrent() overwrites them, and a missing key is sought before dropChunk()
// discards the neighbours' rowids.
void Table::Impl::reread() {
    std::optional<Saved> before;
    // Needed only when the remote epoch has moved since the last read. If this row already has an
    // `unseen` snapshot, that earlier one stays.
    if (hasCur && db->remoteEpoch() != remoteAtRead && !(unseen && unseen->rowid == curRowid))
        before = save();
    if (hasCur && !keyKnown() && !keyOfRowid(curRowid))
        recoverKeyFromNeighbours();
    dropChunk();  // keeps the current row's values: a row deleted meanwhile keeps its key
    if (hasCur)
        loadCurrent();
    markRead();
    if (before)
        keepUnseen(std::move(*before));
}

// Keeps the old values when a column known both before and after has changed. A column that had
// not been read before does not count as a difference.
void Table::Impl::keepUnseen(Saved&& before) {
    if (!hasCur || before.rowid != curRowid)
        return;
    for (std::size_t c = 0; c < before.has.size() && c < curHas.size(); ++c) {
        if (before.has[c] && curHas[c] && !(before.vals[c] == curVals[c])) {
            unseen = std::move(before);
            return;
        }
    }
}

// True when each index column can be had without a statement, from `curVals` or from the chunk.
bool Table::Impl::keyKnown() const {
    for (int c : ix->cols) {
        auto uc = static_cast<std::size_t>(c);
        if (!curHas[uc] && !(pos >= 0 && chunkSlotOf[uc] >= 0))
            return false;
    }
    return true;
}

// Gives nothing when the row no longer exists, which callers use as the test for a deleted row.
std::optional<std::vector<Value>> Table::Impl::keyOfRowid(std::int64_t rowid) {
    std::string sql = "SELECT rowid";
    for (int c : ix->cols)
        sql += ", " + col(c).quoted;
    auto s = db->statement(sql + " FROM " + info->quoted + " WHERE rowid = ?1");
    StatementUse use(*s);
    use->bindInt(1, rowid);
    if (!use->step())
        return std::nullopt;
    std::vector<Value> key(ix->cols.size());
    for (std::size_t i = 0; i < key.size(); ++i)
        use->read(static_cast<int>(i) + 1, col(ix->cols[i]).kind, key[i]);
    return key;
}

void Table::Impl::setCurrentKey(const std::vector<Value>& key) {
    for (std::size_t i = 0; i < key.size(); ++i) {
        auto uc = static_cast<std::size_t>(ix->cols[i]);
        curVals[uc] = key[i];
        curHas[uc] = 1;
    }
}

// The current row is gone and its key was never read, so the key of the nearest surviving row in
// the chunk stands in, later rows first. `vanishedSide` records where the position lies: 1 is just
// before that neighbour, -1 just after it. step() then includes the neighbour instead of skipping
// it. If no neighbour survives, nothing changes.
void Table::Impl::recoverKeyFromNeighbours() {
    if (pos < 0)
        return;
    for (int p = pos + 1; p < static_cast<int>(rowids.size()); ++p)
        if (auto key = keyOfRowid(rowids[static_cast<std::size_t>(p)])) {
            setCurrentKey(*key);
            vanishedSide = 1;
            return;
        }
    for (int p = pos - 1; p >= 0; --p)
        if (auto key = keyOfRowid(rowids[static_cast<std::size_t>(p)])) {
            setCurrentKey(*key);
            vanishedSide = -1;
            return;
        }
}

// Takes over the deleted row's values so the cursor can still walk on from its key. Cells are
// copied out first, so that the values handed in win over those of the chunk.
void Table::Impl::rowDeleted(std::int64_t rowid, const std::vector<std::pair<int, Value>>& values) {
    if (!hasCur || curRowid != rowid || state == TableState::Inactive)
        return;
    materialize();
    for (const auto& [c, v] : values) {
        curVals[static_cast<std::size_t>(c)] = v;
        curHas[static_cast<std::size_t>(c)] = 1;
    }
}

// Reads without learning: adding key columns to the projection here would discard the kept
// statements.
std::vector<Value> Table::Impl::currentKey() {
    std::vector<Value> key;
    key.reserve(ix->cols.size());
    for (int c : ix->cols)
        key.push_back(currentValue(c, false));
    return key;
}

// Equal key parts use parameters from 1 up, the comparison uses 50 and the row limit 99. With `eq`
// 2, parameters 1 and 2 take the first two key parts and 50 takes the third, or the rowid for a
// rowid condition. Null parts of the equal prefix are not bound.
void Table::Impl::bindSegment(Statement& s, const Segment& seg, const std::vector<Value>& key,
                              std::int64_t rowid, int rows) {
    for (int i = 0; i < seg.eq; ++i)
        if (!key[static_cast<std::size_t>(i)].isNull())
            s.bind(i + 1, key[static_cast<std::size_t>(i)]);
    if (seg.cond == Cond::RowidGt || seg.cond == Cond::RowidLt)
        s.bindInt(50, rowid);
    else if (seg.cond == Cond::Gt || seg.cond == Cond::Ge || seg.cond == Cond::Lt || seg.cond == Cond::Le)
        s.bind(50, key[static_cast<std::size_t>(seg.eq)]);
    bindRange(s);
    s.bindInt(99, rows);
}

// Hands over the request sent ahead if it answers exactly this fetch: same direction, start, size
// and columns, and no change in the stamp or remote epoch. Otherwise it is discarded, because it
// has already been moved out of `ahead`.
std::unique_ptr<Table::Impl::ReadAhead> Table::Impl::takeReadAhead(Dir dir, const std::vector<Value>& key,
                                                                   std::int64_t rowid, int limit) {
    std::unique_ptr<ReadAhead> sent = std::move(ahead);
    if (sent && sent->dir == dir && sent->rowid == rowid && sent->limit == limit &&
        sent->select == selectList && sent->stamp == stamp() && sent->remote == db->remoteEpoch() &&
        sent->key == key)
        return sent;
    return nullptr;
}

// Sends the request for the next chunk while the present one is still unread. It starts from the
// last row received, and gives up when that row shows the walk will end here.
void Table::Impl::readAhead(Statement& s, Dir dir, int limit, int next) {
    if (s.rowsReceived() != limit)
        return;  // the range ends within this chunk
    for (int c : ix->cols)
        if (chunkSlotOf[static_cast<std::size_t>(c)] < 0)
            return;  // the next chunk's start is looked up first
    std::vector<Value> last(static_cast<std::size_t>(width) + 1);
    // Column 0 is the rowid, so the projected slots begin at the second element of `last`.
    s.readRowAt(limit - 1, 0, "i" + kinds, last.data());
    std::vector<Value> key = slotKey(last.data() + 1, chunkSlotOf);
    if (rangeSide(key) != 0)
        return;  // the walk ends within this chunk
    // Only the first segment that can hold rows is sent. fetch() skips segments by the same test,
    // so this is the one it reaches first.
    for (const Segment& seg : segments(dir, key, false)) {
        if (segmentOutsideRange(seg, key))
            continue;
        auto sent = segmentStatement(dir, seg, key, next);
        auto use = std::make_unique<StatementUse>(*sent);
        bindSegment(**use, seg, key, last[0].integer(), next);
        if ((*use)->sendAhead())
            ahead = std::make_unique<ReadAhead>(ReadAhead{std::move(sent), std::move(use), dir,
                                                          std::move(key), last[0].integer(), next, selectList,
                                                          stamp(), db->remoteEpoch()});
        return;
    }
}

// Replaces the chunk with up to `limit` rows starting at a key, running one statement per segment
// until enough rows are found. Whatever the direction, the rows end up in index order. `fromEdge`
// says that the start is the end of the range itself, and `next` above 0 allows the following
// chunk to be requested early.
void Table::Impl::fetch(Dir dir, const std::vector<Value>& key, std::int64_t rowid, bool inclusive, int limit,
                        bool fromEdge, bool equalOnly, int next) {
    // Read ahead, the first segment's rows are on their way (or here) already.
    std::unique_ptr<ReadAhead> sent =
        inclusive || fromEdge || equalOnly ? nullptr : takeReadAhead(dir, key, rowid, limit);
    // This also resets `ahead`, which is why a matching request has to be taken out beforehand.
    dropChunk();
    width = static_cast<int>(proj.size());
    chunkSlotOf = slotOf;
    // Never shrunk while open: a walk's cells keep their strings' storage from chunk to chunk
    // (a first() of 16 rows would otherwise free what the last long chunk grew).
    if (cells.size() < static_cast<std::size_t>(limit * width))
        cells.resize(static_cast<std::size_t>(limit * width));
    int got = 0;
    bool ended = false;
    int k = keyCount();
    kinds.resize(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        kinds[static_cast<std::size_t>(i)] = col(proj[static_cast<std::size_t>(i)]).kind;
    std::vector<Segment> segs = equalOnly ? std::vector<Segment>{{static_cast<int>(key.size()), Cond::None}}
                                          : segments(dir, key, inclusive);
    for (const Segment& seg : segs) {
        if (segmentOutsideRange(seg, key))
            continue;
        // The first segment run takes the request sent ahead; later ones find `sent` empty and
        // prepare their own statement.
        const std::unique_ptr<ReadAhead> taken = std::move(sent);
        const std::shared_ptr<Statement> s =
            taken ? taken->statement : segmentStatement(dir, seg, key, limit);
        const std::unique_ptr<StatementUse> use =
            taken ? std::move(taken->use) : std::make_unique<StatementUse>(*s);
        // Asks only for what is still lacking: with a limit of 64 and 10 rows found, the next
        // segment is limited to 54. A request sent ahead has its values bound already.
        if (!taken)
            bindSegment(**use, seg, key, rowid, limit - got);
        bool first = true;
        while ((*use)->step()) {
            // Its last key known, the next chunk is asked for before this one is read.
            if (std::exchange(first, false) && next > 0 && got == 0 && info->server)
                readAhead(**use, dir, limit, next);
            Value* row = cells.data() + static_cast<std::ptrdiff_t>(got) * width;
            (*use)->readRow(1, kinds, row);
            int side = k > 0 && hasRange && !rangeExact ? rangeSide(slotKey(row, chunkSlotOf)) : 0;
            // A positive side lies beyond the high end and a negative one before the low end.
            // Walking forward the first ends the fetch; walking backward the second does.
            if (k > 0 && side != 0 && (side > 0) == (dir == Dir::Fwd)) {
                ended = true;
                break;
            }
            if (k > 0 && side != 0)
                continue;  // before the range start in walk order
            if (static_cast<int>(rowids.size()) <= got)
                rowids.push_back((*use)->columnInt(0));
            else
                rowids[static_cast<std::size_t>(got)] = (*use)->columnInt(0);
            ++got;
            if (got == limit)
                break;
        }
        if (ended || got == limit)
            break;
    }
    rowids.resize(static_cast<std::size_t>(got));
    // A search for equal keys says nothing about the rest of the range, so it never marks an end
    // as reached.
    bool exhausted = (got < limit || ended) && !equalOnly;
    if (dir == Dir::Bwd) {
        // Backward rows arrive last first. Rowids and cells are turned round together; with five
        // rows, 0 and 4 and then 1 and 3 change places.
        std::reverse(rowids.begin(), rowids.end());
        for (int i = 0; i < got / 2; ++i)
            for (int j = 0; j < width; ++j)
                std::swap(cells[static_cast<std::size_t>(i * width + j)],
                          cells[static_cast<std::size_t>((got - 1 - i) * width + j)]);
        chunkAtStart = exhausted;
        chunkAtEnd = fromEdge;
    } else {
        chunkAtEnd = exhausted;
        chunkAtStart = fromEdge;
    }
    markRead();
}

// Key of row `p`, from its cells if they hold all the index columns, otherwise by a statement on
// its rowid.
std::vector<Value> Table::Impl::chunkKey(int p) {
    std::vector<Value> key(ix->cols.size());
    bool missing = false;
    for (std::size_t i = 0; i < ix->cols.size(); ++i) {
        int s = chunkSlotOf[static_cast<std::size_t>(ix->cols[i])];
        if (s >= 0)
            key[i] = cells[static_cast<std::size_t>(p * width + s)];
        else
            missing = true;
    }
    if (!missing)
        return key;
    // The walk goes on past this chunk: the next ones bring their key along rather than costing a
    // statement each (a round trip on a server) at their edge.
    for (int c : ix->cols)
        addToProjection(c);
    std::string sql = "SELECT rowid";
    for (int c : ix->cols)
        sql += ", " + col(c).quoted;
    auto s = db->statement(sql + " FROM " + info->quoted + " WHERE rowid = ?1");
    StatementUse use(*s);
    use->bindInt(1, rowids[static_cast<std::size_t>(p)]);
    if (use->step()) {
        for (std::size_t i = 0; i < key.size(); ++i)
            use->read(static_cast<int>(i) + 1, col(ix->cols[i]).kind, key[i]);
        return key;
    }
    // The row went away under the chunk (a write of another program): go on from the current row.
    return currentKey();
}

// The filter reads the table through its current row, so the candidate must be made current before
// the test. A rejected row stays current; the caller has to try another or put the old one back.
bool Table::Impl::tryRow(int p) {
    makeCurrentFromChunk(p);
    if (!filtered || !filter)
        return true;
    ++scanning;
    try {
        bool ok = filter(*self);
        --scanning;
        return ok;
    } catch (...) {
        // The count must drop on an exception too, or the table would seem to be scanning for
        // good.
        --scanning;
        throw;
    }
}

// Copies the current row's cells as well, so the snapshot does not depend on the chunk.
Table::Impl::Saved Table::Impl::save() const {
    Saved sv{hasCur, curRowid, curVals, curHas, bof, eof};
    if (pos >= 0)
        for (int c = 0; c < ncols; ++c) {
            int s = chunkSlotOf[static_cast<std::size_t>(c)];
            if (s >= 0 && !sv.has[static_cast<std::size_t>(c)]) {
                sv.vals[static_cast<std::size_t>(c)] = cells[static_cast<std::size_t>(pos * width + s)];
                sv.has[static_cast<std::size_t>(c)] = 1;
            }
        }
    return sv;
}

// Returns to the saved row without its chunk; the next step fetches afresh from the saved key.
void Table::Impl::restore(Saved&& sv) {
    ++moves;
    pos = -1;
    rowids.clear();
    chunkAtStart = chunkAtEnd = false;
    hasCur = sv.hasCur;
    curRowid = sv.rowid;
    curVals = std::move(sv.vals);
    curHas = std::move(sv.has);
    bof = sv.bof;
    eof = sv.eof;
}

// Moves to the next accepted row, or returns false and stays on the row it started from. It tries
// the rest of the chunk first and then fetches further chunks.
bool Table::Impl::step(Dir dir) {
    if (!hasCur)
        return false;
    if (stepInChunk(dir))
        return true;
    bool useFilter = filtered && filter;
    Saved saved;
    // Testing candidates replaces the current row, so with a filter the starting row must be saved
    // to come back to.
    if (useFilter)
        saved = save();
    std::int64_t origRowid = curRowid;
    std::vector<Value> fromKey;
    std::int64_t fromRowid = 0;
    int n = static_cast<int>(rowids.size());
    if (pos >= 0) {
        int p = pos;
        while (true) {
            p = dir == Dir::Fwd ? p + 1 : p - 1;
            if (p < 0 || p >= n)
                break;
            if (tryRow(p))
                return true;
        }
        // The chunk is known to reach the end of the range, so no statement is needed.
        if ((dir == Dir::Fwd && chunkAtEnd) || (dir == Dir::Bwd && chunkAtStart)) {
            if (useFilter)
                restore(std::move(saved));
            return false;
        }
        int edge = dir == Dir::Fwd ? n - 1 : 0;
        // Goes on from the chunk's edge rather than the current row, since the rows between have
        // already been tried.
        fromKey = chunkKey(edge);
        fromRowid = rowids[static_cast<std::size_t>(edge)];
    } else {
        fromKey = currentKey();
        fromRowid = curRowid;
    }
    // Standing just before (or after) a neighbour's key: that neighbour itself comes next.
    bool inclusive = (vanishedSide > 0 && dir == Dir::Fwd) || (vanishedSide < 0 && dir == Dir::Bwd);
    // Without a filter no candidate was made current yet, so fetch() keeps the current row's
    // values (it copies them out of the chunk it replaces).
    while (true) {
        // Chunks grow fourfold up to maxChunk(). If that allows, a walk at 16 fetches 64 and
        // requests 256 ahead, which is the limit the next round works out, so takeReadAhead()
        // finds a match.
        growth = std::min(growth * 4, maxChunk());
        fetch(dir, fromKey, fromRowid, inclusive, growth, false, false, std::min(growth * 4, maxChunk()));
        // Later rounds start at rows already tried, and including those would visit them twice.
        inclusive = false;
        n = static_cast<int>(rowids.size());
        for (int i = 0; i < n; ++i)
            if (tryRow(dir == Dir::Fwd ? i : n - 1 - i))
                return true;
        bool done = dir == Dir::Fwd ? chunkAtEnd : chunkAtStart;
        if (n == 0 || done)
            break;
        int edge = dir == Dir::Fwd ? n - 1 : 0;
        fromKey = chunkKey(edge);
        fromRowid = rowids[static_cast<std::size_t>(edge)];
    }
    if (useFilter) {
        restore(std::move(saved));
    } else {
        // Without a filter the first row fetched would have been accepted, so the last chunk was
        // empty. fetch() kept the current row's values, and only its identity is set again here.
        rowids.clear();
        pos = -1;
        chunkAtStart = chunkAtEnd = false;
        hasCur = true;
        curRowid = origRowid;
    }
    return false;
}

// Finds the first accepted row from a key onward, the key itself included. Unlike step(), a
// failure leaves no current row.
bool Table::Impl::seek(Dir dir, const std::vector<Value>& key, bool fromEdge, int limit) {
    growth = limit;
    fetch(dir, key, 0, true, limit, fromEdge);
    while (true) {
        int n = static_cast<int>(rowids.size());
        for (int i = 0; i < n; ++i)
            if (tryRow(dir == Dir::Fwd ? i : n - 1 - i))
                return true;
        bool done = dir == Dir::Fwd ? chunkAtEnd : chunkAtStart;
        if (n == 0 || done)
            break;
        int edge = dir == Dir::Fwd ? n - 1 : 0;
        std::vector<Value> from = chunkKey(edge);
        std::int64_t fromRowid = rowids[static_cast<std::size_t>(edge)];
        growth = std::min(growth * 4, maxChunk());
        // Continues beyond the edge row, and no longer from the edge of the range, so this chunk
        // cannot claim to touch the end the search began at.
        fetch(dir, from, fromRowid, false, growth, false);
    }
    clearCurrent();
    return false;
}

bool Table::Impl::seekFirst() {
    // Without a range the walk starts from an empty key at the very edge. With one it starts at
    // the low bound, and the chunk is not marked as touching the start.
    std::vector<Value> start = hasRange ? lo : std::vector<Value>{};
    return seek(Dir::Fwd, start, !hasRange, firstChunk());
}

bool Table::Impl::seekLast() {
    // The mirror of seekFirst(): begins at the high bound and walks backward.
    std::vector<Value> start = hasRange ? hi : std::vector<Value>{};
    return seek(Dir::Bwd, start, !hasRange, firstChunk());
}

// Makes a row current by its rowid without a chunk around it; the next step fetches from its key.
// The marks are cleared after dropChunk(), which has just filled them with the former row's
// values. If the row does not exist, its columns read as blank.
void Table::Impl::standOn(std::int64_t rowid) {
    vanishedSide = 0;
    dropChunk();
    hasCur = true;
    curRowid = rowid;
    std::fill(curHas.begin(), curHas.end(), 0);
    loadCurrent();
    markRead();
}

}  // namespace db
