#pragma once

// The state of a table object, shared by the sources of the table layer: table.cpp (set-up, moves,
// editing), cursor.cpp (the buffered rows and the current row), seekplan.cpp (the SQL of ranges and
// seeks), field.cpp and batchmove.cpp. Callers include table.h; this header is the layer's own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/field.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/db/tableinfo.h"
#include "platform/db/value.h"

namespace db {

struct Table::Impl {
    static constexpr int kFirstChunk = 16;
    // Tries of a server insert whose row ids are taken by rows written with ids of their own.
    static constexpr int kRowIdTries = 100;  // rows fetched by first()/last(); a walk grows it
    static constexpr int kSeekChunk = 4;     // rows fetched by findKey, locate and the like
    static constexpr int kMaxChunk = 256;
    // On a server every fetch is a round trip, which costs far more than the rows it brings: a
    // seek or a first() fetches as many rows as a guide or a list shows at once.
    static constexpr int kServerFirstChunk = 64;
    int pageRows = 0;  // Table::setPageRows
    int firstChunk() const {
        return pageRows > 0 ? pageRows + 1 : info->server ? kServerFirstChunk : kFirstChunk;
    }
    int seekChunk() const {
        return pageRows > 0 ? pageRows + 1 : info->server ? kServerFirstChunk : kSeekChunk;
    }
    // A walk that reads few columns grows its chunks further: every fetch is a statement of its
    // own (a read lock taken and let go, a seek), which a long walk of narrow rows pays row by row.
    static constexpr int kMaxChunkCells = 16384;
    int maxChunk() const {
        return std::max(kMaxChunk, kMaxChunkCells / std::max(1, static_cast<int>(proj.size())));
    }

    enum class Dir { Fwd, Bwd };

    // A condition on the index column after the equal ones, in one segment of a seek.
    enum class Cond { None, Gt, Ge, Lt, Le, IsNull, NotNull, RowidGt, RowidLt };

    struct Segment {
        int eq = 0;  // the first `eq` index columns equal the key's values
        Cond cond = Cond::None;
    };

    Table* self = nullptr;
    Session* session = nullptr;
    std::string databaseName, tableName, indexName;
    std::map<std::string, FieldEvents> eventsByName;  // lower-case field name; kept while closed

    // --- open state ---
    std::shared_ptr<Database> db;
    std::shared_ptr<const TableInfo> info;
    std::shared_ptr<std::uint64_t> counter;
    const IndexInfo* ix = nullptr;
    std::vector<FieldEvents*> events;  // per column
    TableState state = TableState::Inactive;
    int ncols = 0;

    // --- range and filter ---
    bool hasRange = false;
    std::vector<Value> lo, hi;
    std::string rangeWhere;  // a superset of the range in SQL (" AND ..."), parameters in rangeParams
    struct RangeCond {
        int column;  // position in the index
        int side;    // 0 the pinned value, -1 the lower bound (smaller values), +1 the upper bound
        std::string sql;
    };
    std::vector<RangeCond> rangeConds;  // the parts of rangeWhere
    std::vector<Value> rangeParams;
    bool rangeExact = true;  // rangeWhere is exactly the range: no row needs checking here
    int rangePinned = 0;     // leading index columns the range holds to one value
    std::function<bool(Table&)> filter;
    bool filtered = false;

    // --- the columns a walk selects: the index columns first, then every column read so far ---
    std::vector<int> proj;
    std::vector<int> slotOf;  // column -> slot in proj, or -1
    std::string selectList;
    std::unordered_map<std::string, std::shared_ptr<Statement>> stmts;  // seeks, by shape
    // The table's insert, kept so that a run of inserts does not look its long text up each time.
    std::shared_ptr<Statement> insertStmt;
    std::shared_ptr<Statement> insertAloneStmt;  // TableInfo::insertAloneSql's

    // --- buffered rows: a contiguous run of the range in index order ---
    std::vector<std::int64_t> rowids;
    std::vector<Value> cells;  // rowids.size() x width
    int width = 0;
    std::vector<int> chunkSlotOf;
    std::string kinds;  // the storage kind of each slot of the chunk (ColumnInfo::kind)
    bool chunkAtStart = false, chunkAtEnd = false;
    int pos = -1;  // current row in the chunk, or -1
    int growth = kFirstChunk;
    // Grows whenever the chunk, the current row or the state changes. first() notes it: a first()
    // right after another (setRange() and then the caller's own walk) stands where it already is.
    std::uint64_t moves = 0;
    std::uint64_t firstAt = ~std::uint64_t{0};

    // --- the current row ---
    bool hasCur = false;
    std::int64_t curRowid = 0;
    std::vector<Value> curVals;  // values known apart from the chunk
    std::vector<char> curHas;
    std::uint64_t dataStamp = 0;     // stamp at which the chunk and current values were read
    std::uint64_t remoteAtRead = 0;  // the database's remoteEpoch() then
    // When the current row was deleted by another program and its key was not known, the key held
    // is that of a neighbour: +1 the row that followed it, -1 the row before it.
    int vanishedSide = 0;
    bool bof = true, eof = true;

    // --- edit buffer ---
    // The row as it was read before edit(): a post writes over it only while it is still so, never
    // over a change another program made meanwhile.
    std::vector<Value> base;
    std::vector<char> baseHas;
    std::vector<Value> buf;
    std::vector<char> changed;
    bool modified = false;
    // the row current before insert(), restored by cancel()
    bool savedHas = false;
    std::int64_t savedRowid = 0;
    std::vector<Value> savedVals;
    std::vector<char> savedHasVals;
    bool savedBof = false, savedEof = false;

    // --- controls and views ---
    int disableCount = 0;
    bool pendingNotify = false;
    TableState notifiedState = TableState::Inactive;
    struct Listeners {
        std::map<int, std::function<void(Notify, Field)>> map;
        int next = 1;
    };
    std::shared_ptr<Listeners> listeners = std::make_shared<Listeners>();
    bool silent = false;  // no events while counting
    int scanning = 0;     // a filter is looking at candidate rows: keep the chunk as it is

    // Walks read the same few fields by name on every row; the names they pass are remembered
    // (their text, so that a reused buffer with other text never hits). A name of up to 16 bytes
    // is kept as two words read from its ends, compared in a few instructions without a call.
    struct NameWords {
        std::uint64_t head = 0, tail = 0;
        bool operator==(const NameWords&) const = default;
    };
    static constexpr std::size_t kShortName = 16;
    // Overlapping loads from both ends cover every byte of a name of up to kShortName bytes: two
    // names of the same length are equal exactly when their words are.
    [[gnu::always_inline]] static NameWords nameWords(std::string_view name) {
        const char* p = name.data();
        const std::size_t n = name.size();
        NameWords w;
        if (n >= 8) {
            std::memcpy(&w.head, p, 8);
            std::memcpy(&w.tail, p + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            w.head = a;
            w.tail = b;
        } else if (n > 0) {
            w.head = static_cast<unsigned char>(p[0]) |
                     static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
                     static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
        }
        return w;
    }
    struct NameHit {
        const char* data = nullptr;
        std::size_t size = 0;
        int column = -1;
        NameWords words;
        std::string text;  // a longer name's, compared whole
        bool matches(std::string_view name) const {
            if (data != name.data() || size != name.size())
                return false;
            if (size <= kShortName) [[likely]]
                return words == nameWords(name);
            return text == name;
        }
        // For a short name only (a longer one never matches here).
        [[gnu::always_inline]] bool matchesShort(std::string_view name) const {
            return data == name.data() && size == name.size() && size <= kShortName && column >= 0 &&
                   words == nameWords(name);
        }
    };
    std::array<NameHit, 16> nameHits;
    // Fibonacci hashing of the address: literals a few bytes apart ("fMei", "fGen") fell into one
    // slot by their address divided by eight.
    static std::size_t nameSlot(const char* data) {
        static_assert(std::tuple_size_v<decltype(nameHits)> == 16);
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data)) * 0x9E3779B97F4A7C15ull) >>
            60);
    }
    // The column of a short name remembered at its slot or the next, else -1: the usual find of
    // a walk's names, kept free of calls.
    [[gnu::always_inline]] int rememberedColumn(std::string_view name) const {
        const std::size_t slot = nameSlot(name.data());
        if (nameHits[slot].matchesShort(name)) [[likely]]
            return nameHits[slot].column;
        const NameHit& next = nameHits[(slot + 1) % nameHits.size()];
        return next.matchesShort(name) ? next.column : -1;
    }
    int findColumnCached(std::string_view name) {
        const std::size_t slot = nameSlot(name.data());
        if (nameHits[slot].matches(name)) [[likely]]
            return nameHits[slot].column;
        // Some distances between two literals' addresses put them in one slot for most places the
        // program is loaded at: the second one's is usually the next.
        const NameHit& next = nameHits[(slot + 1) % nameHits.size()];
        if (next.matches(name))
            return next.column;
        return findColumnProbing(name);
    }
    // Past the name's own slot: names whose addresses share a slot each keep a slot of their own
    // (the next free one), rather than pushing each other out on every row of a walk, which
    // happened or not with where the program was loaded. A full table is forgotten whole.
    int findColumnProbing(std::string_view name);
    int findColumnAndRemember(std::string_view name, NameHit& hit);

    // ------------------------------------------------------------------
    // Field reads and moves check these on every row: the failures are kept out of line.
    void requireOpen() const {
        if (state == TableState::Inactive) [[unlikely]]
            throwNotOpen();
    }
    [[noreturn]] void throwNotOpen() const;
    const ColumnInfo& col(int c) const { return info->columns[static_cast<std::size_t>(c)]; }
    std::uint64_t stamp() const { return *counter + db->epoch(); }
    void markRead() {
        dataStamp = stamp();
        remoteAtRead = db->remoteEpoch();
    }
    int keyCount() const { return static_cast<int>(ix->cols.size()); }

    // --- notifications ---
    void notify(Notify n, Field f = {});
    // Whether notify(n) for a row or field change would do anything: a walk asks on every row.
    bool heard() const {
        return !silent && (disableCount > 0 || self->onDataChange || !listeners->map.empty());
    }
    void fire(std::function<void(Table&)>& event) {
        if (event && !silent)
            event(*self);
    }
    void setState(TableState s);

    // --- projection ---
    // A walk selects the columns read so far. The index columns join only when the range must be
    // checked here (an inexact range); otherwise a chunk's last key is looked up when needed.
    void resetProjection();
    void addToProjection(int c);

    // --- the current row's values ---
    void clearCurrent();
    void dropChunk();
    // Copies the current row's buffered values out of the chunk before the chunk is replaced.
    void materialize();
    void makeCurrentFromChunk(int p) {
        ++moves;
        unseen.reset();
        vanishedSide = 0;
        pos = p;
        hasCur = true;
        curRowid = rowids[static_cast<std::size_t>(p)];
        std::fill(curHas.begin(), curHas.end(), 0);
    }
    // Reads the whole current row. Returns false when it is gone (its last known values stay).
    bool loadCurrent();
    // Drops buffered rows written before the last change of the table; the current row is re-read.
    void ensureFresh() {
        if (dataStamp == stamp() || scanning > 0) [[likely]]
            return;
        reread();
    }
    void reread();
    bool keyKnown() const;
    std::optional<std::vector<Value>> keyOfRowid(std::int64_t rowid);
    void setCurrentKey(const std::vector<Value>& key);
    // The current row is gone and its key was never read: the buffered rows around it tell where
    // it stood.
    void recoverKeyFromNeighbours();
    // Another table object of this process deleted row `rowid` with index key `key` (of its own
    // index): standing on it, keep its key for the next move.
    void rowDeleted(std::int64_t rowid, const std::vector<std::pair<int, Value>>& values);
    // `learn`: a column the caller reads joins the walk's columns; the layer's own key reads do not.
    [[gnu::always_inline]] const Value& currentValue(int c, bool learn = true) {
        ensureFresh();
        auto uc = static_cast<std::size_t>(c);
        if (pos >= 0 && slotOf[uc] >= 0) [[likely]] {
            int s = chunkSlotOf[uc];
            if (s >= 0)
                return cells[static_cast<std::size_t>(pos * width + s)];
        }
        return currentValueApart(c, learn);
    }
    // The current row's value when the chunk does not hold it (or the column is new to the walk).
    const Value& currentValueApart(int c, bool learn);
    // Adds the columns the walk has learned since the chunk was fetched to every row of it, in one
    // statement (on a server, where reading them row by row costs a round trip each).
    void widenChunk();
    [[gnu::always_inline]] const Value& value(int c) {
        requireOpen();
        auto uc = static_cast<std::size_t>(c);
        if (state == TableState::Insert || (state == TableState::Edit && changed[uc]))
            return buf[uc];
        return currentValue(c);
    }
    std::vector<Value> currentKey();

    // --- key order ---
    int compareValue(const Value& a, const Value& b) const {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
        if (a.isText() && b.isText())
            return ix->caseInsensitive ? collation::compareCi(a.text(), b.text())
                                       : collation::compare(a.text(), b.text());
        if (a.isText() != b.isText())
            return a.isText() ? 1 : -1;
        if (a.isInteger() && b.isInteger())
            return a.integer() < b.integer() ? -1 : (a.integer() > b.integer() ? 1 : 0);
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Compares the first bound.size() index values of a row with a bound, in index order.
    int comparePrefix(const Value* row, const std::vector<Value>& bound) const {
        for (std::size_t i = 0; i < bound.size(); ++i) {
            int c = compareValue(row[i], bound[i]);
            if (c != 0)
                return ix->descending ? -c : c;
        }
        return 0;
    }
    // -1 before the range, 0 inside, 1 after it.
    int rangeSide(const std::vector<Value>& key) const { return rangeSide(key.data()); }
    // The index key of a buffered row whose slots hold the index columns (an inexact range).
    std::vector<Value> slotKey(const Value* row, const std::vector<int>& slots) const {
        std::vector<Value> key;
        key.reserve(ix->cols.size());
        for (int c : ix->cols)
            key.push_back(row[slots[static_cast<std::size_t>(c)]]);
        return key;
    }
    int rangeSide(const Value* key) const {
        if (!hasRange || rangeExact)
            return 0;
        if (comparePrefix(key, lo) < 0)
            return -1;
        if (comparePrefix(key, hi) > 0)
            return 1;
        return 0;
    }

    // --- range SQL ---
    void buildRangeSql();
    // The range conditions a segment needs: none on its equal columns that hold the range's
    // values (from `from` on), and none on its own column's side that its condition already bounds
    // more tightly (`dropSide`): SQLite would seek by the looser bound and filter by the other.
    std::string rangeSqlFor(int from, int column, int dropSide) const;
    // The side of the range's bound on the segment's column that its condition makes redundant:
    // "c > v" with v at or above the lower bound needs no lower bound, "c < v" likewise above.
    int redundantSide(const Segment& seg, const std::vector<Value>& key) const;
    void bindRange(Statement& s);

    // --- seeks ---
    // `byRowid`: the row id last, which orders rows of equal keys (leave it out only where
    // keyOrdersRows).
    std::string orderBy(Dir dir, bool byRowid = true) const;
    // Whether every row a segment selects holds a whole key of a unique index, none of it blank
    // (blanks may repeat in a unique index), so that the key alone orders them.
    bool keyOrdersRows(const Segment& seg, const std::vector<Value>& key) const;
    // How many leading index columns of `key` hold the values the range pins them to.
    int pinnedMatch(const std::vector<Value>& key, int upTo) const;
    // A segment asking for other values than the pinned one of a pinned column holds no row of
    // the range; asking SQLite anyway would scan the whole range to find out.
    bool segmentOutsideRange(const Segment& seg, const std::vector<Value>& key) const;
    // `limit`: the rows the fetch asks for at most (a server's statement for a short fetch returns
    // no more than that; others take the count still wanted as parameter 99).
    std::shared_ptr<Statement> segmentStatement(Dir dir, const Segment& seg, const std::vector<Value>& key,
                                                int limit);

    // The segments (in walk order) that hold the rows strictly after (Fwd) or before (Bwd) the row
    // with index key `key` and identity `rowid`; or, with `inclusive`, the rows at or after (at or
    // before) the key prefix `key` (no rowid).
    std::vector<Segment> segments(Dir dir, const std::vector<Value>& key, bool inclusive) const;

    // Replaces the chunk with up to `limit` rows of the range in walk order from a key position,
    // stored in index order. Rows before the range (in walk order) are skipped; the first row past
    // its end ends the fetch.
    // `equalOnly`: just the rows whose leading index values equal `key` (a findKey).
    // `next`: on a server, the rows the walk's following chunk asks for, asked for ahead (0: none).
    void fetch(Dir dir, const std::vector<Value>& key, std::int64_t rowid, bool inclusive, int limit,
               bool fromEdge, bool equalOnly = false, int next = 0);
    // Binds a segment's key position and the rows it asks for.
    void bindSegment(Statement& s, const Segment& seg, const std::vector<Value>& key, std::int64_t rowid,
                     int rows);

    // A long walk's next chunk, asked for as soon as the last key of the chunk before it came, so
    // that a server finds its rows while the program reads that chunk: taken by the fetch that
    // asks for exactly these rows while nothing was written or heard of since, dropped by any
    // other move and when the object closes. A walk holds at most its chunk and this one.
    struct ReadAhead {
        std::shared_ptr<Statement> statement;
        std::unique_ptr<StatementUse> use;  // ends before `statement` goes
        Dir dir = Dir::Fwd;
        std::vector<Value> key;
        std::int64_t rowid = 0;
        int limit = 0;
        std::string select;
        std::uint64_t stamp = 0, remote = 0;
    };
    std::unique_ptr<ReadAhead> ahead;
    // The read ahead of `fetch`'s chunk when it asks for exactly the rows it asks for; else it is
    // dropped, and null.
    std::unique_ptr<ReadAhead> takeReadAhead(Dir dir, const std::vector<Value>& key, std::int64_t rowid,
                                             int limit);
    // Asks for the `next` rows after the last of `s`'s result (the chunk being read, of `limit`
    // rows asked for) unless the walk ends within it.
    void readAhead(Statement& s, Dir dir, int limit, int next);

    // The index key of chunk row p: from the chunk when it holds the index columns, else read.
    std::vector<Value> chunkKey(int p);

    // Makes chunk row p current and asks the filter about it.
    bool tryRow(int p);

    // The current row, copied out so that it can be put back after candidates were tried.
    struct Saved {
        bool hasCur = false;
        std::int64_t rowid = 0;
        std::vector<Value> vals;
        std::vector<char> has;
        bool bof = true, eof = true;
    };
    Saved save() const;
    void restore(Saved&& sv);
    // The current row as this object had it before a read of its fields took in what another
    // program had written meanwhile: what a window showed, and what the user typed over, may be
    // those older values. The next edit() of the row checks its post against them. Dropped when
    // the object moves to another row or is refreshed (the user then sees the row as it is).
    std::optional<Saved> unseen;
    void keepUnseen(Saved&& before);

    // Moves to the next (Fwd) or prior (Bwd) row of the range that passes the filter. Returns
    // false and keeps the current row when there is none.
    bool step(Dir dir);
    // A walk's usual move: the neighbouring buffered row, when there is one and no filter to ask.
    bool stepInChunk(Dir dir) {
        if (!hasCur || pos < 0 || (filtered && filter))
            return false;
        const int p = dir == Dir::Fwd ? pos + 1 : pos - 1;
        if (p < 0 || p >= static_cast<int>(rowids.size()))
            return false;
        makeCurrentFromChunk(p);
        return true;
    }

    // Positions on the first row at or after (Fwd) / at or before (Bwd) a key prefix, or on the
    // first / last row of the range when `key` is empty and `fromEdge`. False when there is none.
    bool seek(Dir dir, const std::vector<Value>& key, bool fromEdge, int limit);
    bool seekFirst();
    bool seekLast();

    // A single known row as the current one (found by rowid or a locate).
    void standOn(std::int64_t rowid);

    // Posts or cancels a pending edit before a move.
    // A walk's every move asks; only an edit has anything to do.
    void checkBrowseMode() {
        if (state == TableState::Edit || state == TableState::Insert) [[unlikely]]
            endEdit();
    }
    void endEdit();
    void beforeMove();
    // The same for first() and last(), which do not start from the current row.
    void beforeAbsoluteMove();
    void afterMove() {
        fire(self->afterScroll);
        if (heard()) [[unlikely]]
            notify(Notify::RecordChanged);
    }

    // --- editing ---
    void requireEditing(int c) const {
        requireOpen();
        if (state != TableState::Edit && state != TableState::Insert)
            throw Error("編集モードではありません: " + tableName + " (" +
                        info->columns[static_cast<std::size_t>(c)].name + ")");
    }
    void setField(int c, const Value& v);
    void setField(int c, Value&& v);
    // Puts a value converted as field `c` stores it into the buffer, with the field's events.
    void setStored(int c, Value&& stored);

    // Blank keys are equal to each other in the original engine, while SQLite lets rows with a
    // NULL in a unique index repeat; such keys are checked here.
    void checkBlankKeys(std::int64_t ownRowid);

    void writeInsert();

    // Inserts the buffer as a new row; the position does not change.
    std::int64_t insertRow();

    void writeUpdate();
    // The primary key of the base row as texts (the row identity without a primary key).
    std::vector<std::string> baseKeyTexts() const { return keyTexts(base, baseHas); }
    std::vector<std::string> keyTexts(const std::vector<Value>& vals, const std::vector<char>& has) const;

    void beginEditBuffer();
};

}  // namespace db
