#include "platform/db/table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/db/batchmove.h"
#include "platform/db/collation.h"
#include "platform/db/convert.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/statement.h"
#include "platform/db/tableinfo.h"

namespace db {

namespace {

constexpr int kFirstChunk = 16;  // rows fetched by first()/last(); a walk grows it
constexpr int kSeekChunk = 4;    // rows fetched by findKey, locate and the like
constexpr int kMaxChunk = 256;

enum class Dir { Fwd, Bwd };

// A condition on the index column after the equal ones, in one segment of a seek.
enum class Cond { None, Gt, Ge, Lt, Le, IsNull, NotNull, RowidGt, RowidLt };

struct Segment {
    int eq = 0;  // the first `eq` index columns equal the key's values
    Cond cond = Cond::None;
};

}  // namespace

struct Table::Impl {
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

    // --- buffered rows: a contiguous run of the range in index order ---
    std::vector<std::int64_t> rowids;
    std::vector<Value> cells;  // rowids.size() x width
    int width = 0;
    std::vector<int> chunkSlotOf;
    bool chunkAtStart = false, chunkAtEnd = false;
    int pos = -1;  // current row in the chunk, or -1
    int growth = kFirstChunk;

    // --- the current row ---
    bool hasCur = false;
    std::int64_t curRowid = 0;
    std::vector<Value> curVals;  // values known apart from the chunk
    std::vector<char> curHas;
    std::uint64_t dataStamp = 0;  // stamp at which the chunk and current values were read
    // When the current row was deleted by another program and its key was not known, the key held
    // is that of a neighbour: +1 the row that followed it, -1 the row before it.
    int vanishedSide = 0;
    bool bof = true, eof = true;

    // --- edit buffer ---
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
    // (their text, so that a reused buffer with other text never hits).
    struct NameHit {
        const char* data = nullptr;
        std::string text;
        int column = -1;
    };
    std::array<NameHit, 16> nameHits;
    int findColumnCached(std::string_view name) {
        auto h = (reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % nameHits.size();
        NameHit& hit = nameHits[h];
        if (hit.data == name.data() && hit.text == name)
            return hit.column;
        int c = info->findColumn(name);
        if (c >= 0) {
            hit.data = name.data();
            hit.text.assign(name);
            hit.column = c;
        }
        return c;
    }

    // ------------------------------------------------------------------
    void requireOpen() const {
        if (state == TableState::Inactive)
            throw Error("テーブルが開かれていません: " + tableName);
    }
    const ColumnInfo& col(int c) const { return info->columns[static_cast<std::size_t>(c)]; }
    std::uint64_t stamp() const { return *counter + db->epoch(); }
    int keyCount() const { return static_cast<int>(ix->cols.size()); }

    // --- notifications ---
    void notify(Notify n, Field f = {}) {
        if (silent)
            return;
        if (disableCount > 0) {
            pendingNotify = true;
            return;
        }
        if (n == Notify::StateChanged) {
            notifiedState = state;
            if (self->onStateChange)
                self->onStateChange(*self);
        } else if (self->onDataChange) {
            self->onDataChange(*self, f);
        }
        if (!listeners->map.empty()) {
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
    void fire(std::function<void(Table&)>& event) {
        if (event && !silent)
            event(*self);
    }
    void setState(TableState s) {
        if (state == s)
            return;
        state = s;
        notify(Notify::StateChanged);
    }

    // --- projection ---
    // A walk selects the columns read so far. The index columns join only when the range must be
    // checked here (an inexact range); otherwise a chunk's last key is looked up when needed.
    void resetProjection() {
        proj.clear();
        slotOf.assign(static_cast<std::size_t>(ncols), -1);
        selectList = "rowid";
        if (hasRange && !rangeExact)
            for (int c : ix->cols)
                addToProjection(c);
        stmts.clear();
    }
    void addToProjection(int c) {
        if (slotOf[static_cast<std::size_t>(c)] >= 0)
            return;
        slotOf[static_cast<std::size_t>(c)] = static_cast<int>(proj.size());
        proj.push_back(c);
        selectList = "rowid";
        for (int p : proj)
            selectList += ", " + col(p).quoted;
        stmts.clear();
    }

    // --- the current row's values ---
    void clearCurrent() {
        vanishedSide = 0;
        hasCur = false;
        pos = -1;
        curRowid = 0;
        std::fill(curHas.begin(), curHas.end(), 0);
    }
    void dropChunk() {
        materialize();
        rowids.clear();
        pos = -1;
        chunkAtStart = chunkAtEnd = false;
    }
    // Copies the current row's buffered values out of the chunk before the chunk is replaced.
    void materialize() {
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
    void makeCurrentFromChunk(int p) {
        vanishedSide = 0;
        pos = p;
        hasCur = true;
        curRowid = rowids[static_cast<std::size_t>(p)];
        std::fill(curHas.begin(), curHas.end(), 0);
    }
    // Reads the whole current row. Returns false when it is gone (its last known values stay).
    bool loadCurrent() {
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
    // Drops buffered rows written before the last change of the table; the current row is re-read.
    void ensureFresh() {
        if (dataStamp == stamp() || scanning > 0)
            return;
        if (hasCur && !keyKnown() && !keyOfRowid(curRowid))
            recoverKeyFromNeighbours();
        dropChunk();  // keeps the current row's values: a row deleted meanwhile keeps its key
        if (hasCur)
            loadCurrent();
        dataStamp = stamp();
    }
    bool keyKnown() const {
        for (int c : ix->cols) {
            auto uc = static_cast<std::size_t>(c);
            if (!curHas[uc] && !(pos >= 0 && chunkSlotOf[uc] >= 0))
                return false;
        }
        return true;
    }
    std::optional<std::vector<Value>> keyOfRowid(std::int64_t rowid) {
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
    void setCurrentKey(const std::vector<Value>& key) {
        for (std::size_t i = 0; i < key.size(); ++i) {
            auto uc = static_cast<std::size_t>(ix->cols[i]);
            curVals[uc] = key[i];
            curHas[uc] = 1;
        }
    }
    // The current row is gone and its key was never read: the buffered rows around it tell where
    // it stood.
    void recoverKeyFromNeighbours() {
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
    // Another table object of this process deleted row `rowid` with index key `key` (of its own
    // index): standing on it, keep its key for the next move.
    void rowDeleted(std::int64_t rowid, const std::vector<std::pair<int, Value>>& values) {
        if (!hasCur || curRowid != rowid || state == TableState::Inactive)
            return;
        materialize();
        for (const auto& [c, v] : values) {
            curVals[static_cast<std::size_t>(c)] = v;
            curHas[static_cast<std::size_t>(c)] = 1;
        }
    }
    // `learn`: a column the caller reads joins the walk's columns; the layer's own key reads do not.
    const Value& currentValue(int c, bool learn = true) {
        ensureFresh();
        auto uc = static_cast<std::size_t>(c);
        if (learn && slotOf[uc] < 0)
            addToProjection(c);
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
    const Value& value(int c) {
        requireOpen();
        auto uc = static_cast<std::size_t>(c);
        if (state == TableState::Insert || (state == TableState::Edit && changed[uc]))
            return buf[uc];
        return currentValue(c);
    }
    std::vector<Value> currentKey() {
        std::vector<Value> key;
        key.reserve(ix->cols.size());
        for (int c : ix->cols)
            key.push_back(currentValue(c, false));
        return key;
    }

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
    void buildRangeSql() {
        rangeWhere.clear();
        rangeConds.clear();
        rangeParams.clear();
        rangeExact = true;
        rangePinned = 0;
        if (!hasRange)
            return;
        auto add = [&](std::size_t i, int side, const std::string& cond) {
            rangeConds.push_back({static_cast<int>(i), side, cond});
            rangeWhere += cond;
        };
        auto param = [&](const Value& v) {
            rangeParams.push_back(v);
            return "?" + std::to_string(100 + rangeParams.size());
        };
        std::size_t n = lo.size();
        std::size_t i = 0;
        for (; i < n && lo[i] == hi[i]; ++i) {
            if (lo[i].isNull())
                add(i, 0, " AND " + col(ix->cols[i]).quoted + " IS NULL");
            else
                add(i, 0, " AND " + ix->colExpr[i] + " = " + param(lo[i]));
        }
        rangePinned = static_cast<int>(i);
        if (i < n) {
            const std::string& e = ix->colExpr[i];
            const Value& first = ix->descending ? hi[i] : lo[i];  // the smaller value
            const Value& last = ix->descending ? lo[i] : hi[i];
            if (!first.isNull()) {
                add(i, -1, " AND " + e + " >= " + param(first));
                if (!last.isNull())
                    add(i, 1, " AND " + e + " <= " + param(last));
            }
            // A blank bound on the smaller side takes in every value: no condition then.
            rangeExact = (i + 1 == n) && !(first.isNull() && !last.isNull());
        }
        if (!rangeExact)
            for (int c : ix->cols)
                addToProjection(c);  // rows are checked against the range here
    }
    // The range conditions a segment needs: none on its equal columns that hold the range's
    // values (from `from` on), and none on its own column's side that its condition already bounds
    // more tightly (`dropSide`): SQLite would seek by the looser bound and filter by the other.
    std::string rangeSqlFor(int from, int column, int dropSide) const {
        std::string sql;
        for (const RangeCond& rc : rangeConds)
            if (rc.column >= from && !(rc.column == column && dropSide != 0 && rc.side == dropSide))
                sql += rc.sql;
        return sql;
    }
    // The side of the range's bound on the segment's column that its condition makes redundant:
    // "c > v" with v at or above the lower bound needs no lower bound, "c < v" likewise above.
    int redundantSide(const Segment& seg, const std::vector<Value>& key) const {
        if (seg.eq != rangePinned || seg.eq >= static_cast<int>(lo.size()))
            return 0;
        const Value& v = key[static_cast<std::size_t>(seg.eq)];
        if (v.isNull())
            return 0;
        const Value& smaller =
            ix->descending ? hi[static_cast<std::size_t>(seg.eq)] : lo[static_cast<std::size_t>(seg.eq)];
        const Value& larger =
            ix->descending ? lo[static_cast<std::size_t>(seg.eq)] : hi[static_cast<std::size_t>(seg.eq)];
        if ((seg.cond == Cond::Gt || seg.cond == Cond::Ge) && compareValue(v, smaller) >= 0)
            return -1;
        if ((seg.cond == Cond::Lt || seg.cond == Cond::Le) && !larger.isNull() &&
            compareValue(v, larger) <= 0)
            return 1;
        return 0;
    }
    void bindRange(Statement& s) {
        // Parameters of conditions a statement left out are not in it; binding them is a no-op.
        int count = sqlite3_bind_parameter_count(s.get());
        for (std::size_t i = 0; i < rangeParams.size(); ++i)
            if (static_cast<int>(101 + i) <= count)
                s.bind(static_cast<int>(101 + i), rangeParams[i], false);
    }

    // --- seeks ---
    std::string orderBy(Dir dir) const {
        bool asc = (dir == Dir::Fwd) != ix->descending;
        std::string o = " ORDER BY ";
        for (const std::string& e : ix->colExpr)
            o += e + (asc ? " ASC, " : " DESC, ");
        o += std::string("rowid") + (dir == Dir::Fwd ? " ASC" : " DESC");
        return o;
    }
    // How many leading index columns of `key` hold the values the range pins them to.
    int pinnedMatch(const std::vector<Value>& key, int upTo) const {
        int n = 0;
        while (n < upTo && n < rangePinned &&
               compareValue(key[static_cast<std::size_t>(n)], lo[static_cast<std::size_t>(n)]) == 0)
            ++n;
        return n;
    }
    // A segment asking for other values than the pinned one of a pinned column holds no row of
    // the range; asking SQLite anyway would scan the whole range to find out.
    bool segmentOutsideRange(const Segment& seg, const std::vector<Value>& key) const {
        bool strict = seg.cond == Cond::Gt || seg.cond == Cond::Lt || seg.cond == Cond::IsNull ||
                      seg.cond == Cond::NotNull;
        return strict && seg.eq < rangePinned && pinnedMatch(key, seg.eq + 1) == seg.eq + 1;
    }
    std::shared_ptr<Statement> segmentStatement(Dir dir, const Segment& seg, const std::vector<Value>& key) {
        // Range conditions on equal columns that hold the range's own values are left out; a key
        // outside the range (a row posted out of it) keeps them all.
        int rangeFrom = pinnedMatch(key, seg.eq);
        int dropSide = redundantSide(seg, key);
        std::string shape;
        shape += static_cast<char>('0' + rangeFrom);
        shape += static_cast<char>('1' + dropSide);
        shape += dir == Dir::Fwd ? 'f' : 'b';
        shape += static_cast<char>('0' + seg.eq);
        shape += static_cast<char>('A' + static_cast<int>(seg.cond));
        for (int i = 0; i < seg.eq; ++i)
            shape += key[static_cast<std::size_t>(i)].isNull() ? 'n' : 'v';
        auto it = stmts.find(shape);
        if (it != stmts.end() && !it->second->busy())
            return it->second;
        std::string sql = "SELECT " + selectList + " FROM " + info->quoted + " WHERE 1";
        for (int i = 0; i < seg.eq; ++i) {
            auto ui = static_cast<std::size_t>(i);
            if (key[ui].isNull())
                sql += " AND " + col(ix->cols[ui]).quoted + " IS NULL";
            else
                sql += " AND " + ix->colExpr[ui] + " = ?" + std::to_string(i + 1);
        }
        if (seg.cond != Cond::None) {
            auto ue = static_cast<std::size_t>(seg.eq);
            std::string e = seg.cond == Cond::RowidGt || seg.cond == Cond::RowidLt ? "rowid"
                            : ue < ix->colExpr.size()                              ? ix->colExpr[ue]
                                                                                   : "rowid";
            std::string plain = ue < ix->cols.size() ? col(ix->cols[ue]).quoted : "rowid";
            switch (seg.cond) {
                case Cond::Gt:
                    sql += " AND " + e + " > ?50";
                    break;
                case Cond::Ge:
                    sql += " AND " + e + " >= ?50";
                    break;
                case Cond::Lt:
                    sql += " AND " + e + " < ?50";
                    break;
                case Cond::Le:
                    sql += " AND " + e + " <= ?50";
                    break;
                case Cond::IsNull:
                    sql += " AND " + plain + " IS NULL";
                    break;
                case Cond::NotNull:
                    sql += " AND " + plain + " IS NOT NULL";
                    break;
                case Cond::RowidGt:
                    sql += " AND rowid > ?50";
                    break;
                case Cond::RowidLt:
                    sql += " AND rowid < ?50";
                    break;
                case Cond::None:
                    break;
            }
        }
        sql += rangeSqlFor(rangeFrom, seg.eq, dropSide) + orderBy(dir) + " LIMIT ?99";
        auto s = db->statement(sql);
        stmts[shape] = s;
        return s;
    }

    // The segments (in walk order) that hold the rows strictly after (Fwd) or before (Bwd) the row
    // with index key `key` and identity `rowid`; or, with `inclusive`, the rows at or after (at or
    // before) the key prefix `key` (no rowid).
    std::vector<Segment> segments(Dir dir, const std::vector<Value>& key, bool inclusive) const {
        std::vector<Segment> segs;
        int k = static_cast<int>(key.size());
        if (k == 0) {
            segs.push_back({0, Cond::None});
            return segs;
        }
        // In index order "after" means larger for an ascending index; blanks sort first.
        bool up = (dir == Dir::Fwd) != ix->descending;  // walking towards larger values
        int level = k;
        if (inclusive) {
            const Value& v = key[static_cast<std::size_t>(k - 1)];
            if (up) {
                segs.push_back({k - 1, v.isNull() ? Cond::None : Cond::Ge});
            } else {
                if (v.isNull()) {
                    segs.push_back({k - 1, Cond::IsNull});
                } else {
                    segs.push_back({k - 1, Cond::Le});
                    segs.push_back({k - 1, Cond::IsNull});
                }
            }
            level = k - 1;
        } else {
            bool mayRepeat =
                !ix->unique || std::any_of(key.begin(), key.end(), [](const Value& v) { return v.isNull(); });
            if (mayRepeat || ix->cols.empty())
                segs.push_back({k, dir == Dir::Fwd ? Cond::RowidGt : Cond::RowidLt});
        }
        for (int l = level; l >= 1; --l) {
            const Value& v = key[static_cast<std::size_t>(l - 1)];
            if (up) {
                segs.push_back({l - 1, v.isNull() ? Cond::NotNull : Cond::Gt});
            } else if (!v.isNull()) {
                segs.push_back({l - 1, Cond::Lt});
                segs.push_back({l - 1, Cond::IsNull});
            }
        }
        return segs;
    }

    // Replaces the chunk with up to `limit` rows of the range in walk order from a key position,
    // stored in index order. Rows before the range (in walk order) are skipped; the first row past
    // its end ends the fetch.
    // `equalOnly`: just the rows whose leading index values equal `key` (a findKey).
    void fetch(Dir dir, const std::vector<Value>& key, std::int64_t rowid, bool inclusive, int limit,
               bool fromEdge, bool equalOnly = false) {
        dropChunk();
        width = static_cast<int>(proj.size());
        chunkSlotOf = slotOf;
        cells.resize(static_cast<std::size_t>(limit * width));
        int got = 0;
        bool ended = false;
        int k = keyCount();
        std::vector<Segment> segs = equalOnly
                                        ? std::vector<Segment>{{static_cast<int>(key.size()), Cond::None}}
                                        : segments(dir, key, inclusive);
        for (const Segment& seg : segs) {
            if (segmentOutsideRange(seg, key))
                continue;
            auto s = segmentStatement(dir, seg, key);
            StatementUse use(*s);
            for (int i = 0; i < seg.eq; ++i)
                if (!key[static_cast<std::size_t>(i)].isNull())
                    use->bind(i + 1, key[static_cast<std::size_t>(i)]);
            if (seg.cond == Cond::RowidGt || seg.cond == Cond::RowidLt)
                use->bindInt(50, rowid);
            else if (seg.cond == Cond::Gt || seg.cond == Cond::Ge || seg.cond == Cond::Lt ||
                     seg.cond == Cond::Le)
                use->bind(50, key[static_cast<std::size_t>(seg.eq)]);
            bindRange(*use);
            use->bindInt(99, limit - got);
            while (use->step()) {
                Value* row = cells.data() + static_cast<std::ptrdiff_t>(got) * width;
                for (int i = 0; i < width; ++i)
                    use->read(i + 1, col(proj[static_cast<std::size_t>(i)]).kind, row[i]);
                int side = k > 0 && hasRange && !rangeExact ? rangeSide(slotKey(row, chunkSlotOf)) : 0;
                if (k > 0 && side != 0 && (side > 0) == (dir == Dir::Fwd)) {
                    ended = true;
                    break;
                }
                if (k > 0 && side != 0)
                    continue;  // before the range start in walk order
                if (static_cast<int>(rowids.size()) <= got)
                    rowids.push_back(use->columnInt(0));
                else
                    rowids[static_cast<std::size_t>(got)] = use->columnInt(0);
                ++got;
                if (got == limit)
                    break;
            }
            if (ended || got == limit)
                break;
        }
        rowids.resize(static_cast<std::size_t>(got));
        bool exhausted = (got < limit || ended) && !equalOnly;
        if (dir == Dir::Bwd) {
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
        dataStamp = stamp();
    }

    // The index key of chunk row p: from the chunk when it holds the index columns, else read.
    std::vector<Value> chunkKey(int p) {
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

    // Makes chunk row p current and asks the filter about it.
    bool tryRow(int p) {
        makeCurrentFromChunk(p);
        if (!filtered || !filter)
            return true;
        ++scanning;
        try {
            bool ok = filter(*self);
            --scanning;
            return ok;
        } catch (...) {
            --scanning;
            throw;
        }
    }

    // The current row, copied out so that it can be put back after candidates were tried.
    struct Saved {
        bool hasCur = false;
        std::int64_t rowid = 0;
        std::vector<Value> vals;
        std::vector<char> has;
        bool bof = true, eof = true;
    };
    Saved save() const {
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
    void restore(Saved&& sv) {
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

    // Moves to the next (Fwd) or prior (Bwd) row of the range that passes the filter. Returns
    // false and keeps the current row when there is none.
    bool step(Dir dir) {
        if (!hasCur)
            return false;
        bool useFilter = filtered && filter;
        Saved saved;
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
            if ((dir == Dir::Fwd && chunkAtEnd) || (dir == Dir::Bwd && chunkAtStart)) {
                if (useFilter)
                    restore(std::move(saved));
                return false;
            }
            int edge = dir == Dir::Fwd ? n - 1 : 0;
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
            growth = std::min(growth * 4, kMaxChunk);
            fetch(dir, fromKey, fromRowid, inclusive, growth, false);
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
            rowids.clear();
            pos = -1;
            chunkAtStart = chunkAtEnd = false;
            hasCur = true;
            curRowid = origRowid;
        }
        return false;
    }

    // Positions on the first row at or after (Fwd) / at or before (Bwd) a key prefix, or on the
    // first / last row of the range when `key` is empty and `fromEdge`. False when there is none.
    bool seek(Dir dir, const std::vector<Value>& key, bool fromEdge, int limit) {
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
            growth = std::min(growth * 4, kMaxChunk);
            fetch(dir, from, fromRowid, false, growth, false);
        }
        clearCurrent();
        return false;
    }
    bool seekFirst() {
        std::vector<Value> start = hasRange ? lo : std::vector<Value>{};
        return seek(Dir::Fwd, start, !hasRange, kFirstChunk);
    }
    bool seekLast() {
        std::vector<Value> start = hasRange ? hi : std::vector<Value>{};
        return seek(Dir::Bwd, start, !hasRange, kFirstChunk);
    }

    // A single known row as the current one (found by rowid or a locate).
    void standOn(std::int64_t rowid) {
        vanishedSide = 0;
        dropChunk();
        hasCur = true;
        curRowid = rowid;
        std::fill(curHas.begin(), curHas.end(), 0);
        loadCurrent();
        dataStamp = stamp();
    }

    // Posts or cancels a pending edit before a move.
    void checkBrowseMode() {
        if (state == TableState::Edit || state == TableState::Insert) {
            if (modified)
                self->post();
            else
                self->cancel();
        }
    }
    void beforeMove() {
        requireOpen();
        checkBrowseMode();
        db->checkRemote(false);
        ensureFresh();
    }
    void afterMove() {
        fire(self->afterScroll);
        notify(Notify::RecordChanged);
    }

    // --- editing ---
    void requireEditing(int c) const {
        requireOpen();
        if (state != TableState::Edit && state != TableState::Insert)
            throw Error("編集モードではありません: " + tableName + " (" +
                        info->columns[static_cast<std::size_t>(c)].name + ")");
    }
    void setField(int c, const Value& v) {
        requireEditing(c);
        auto uc = static_cast<std::size_t>(c);
        Value stored = convert::toStored(col(c), v);
        Value old = value(c);
        char oldChanged = changed[uc];
        buf[uc] = std::move(stored);
        changed[uc] = 1;
        if (FieldEvents* ev = events[uc]; ev && ev->onValidate) {
            try {
                ev->onValidate(Field(self, c));
            } catch (...) {
                buf[uc] = std::move(old);
                changed[uc] = oldChanged;
                throw;
            }
        }
        modified = true;
        notify(Notify::FieldChanged, Field(self, c));
    }

    // Blank keys are equal to each other in the original engine, while SQLite lets rows with a
    // NULL in a unique index repeat; such keys are checked here.
    void checkBlankKeys(std::int64_t ownRowid) {
        for (const IndexInfo& index : info->indexes) {
            if (!index.unique || index.cols.empty())
                continue;
            bool anyNull = false;
            for (int c : index.cols)
                anyNull = anyNull || buf[static_cast<std::size_t>(c)].isNull();
            if (!anyNull)
                continue;
            std::string sql = "SELECT rowid FROM " + info->quoted + " WHERE 1";
            for (std::size_t i = 0; i < index.cols.size(); ++i)
                sql += " AND " + index.colExpr[i] + " IS ?" + std::to_string(i + 1);
            sql += " AND rowid <> ?" + std::to_string(index.cols.size() + 1) + " LIMIT 1";
            auto s = db->statement(sql);
            StatementUse use(*s);
            for (std::size_t i = 0; i < index.cols.size(); ++i)
                use->bind(static_cast<int>(i) + 1, buf[static_cast<std::size_t>(index.cols[i])],
                          col(index.cols[i]).kind == 'b');
            use->bindInt(static_cast<int>(index.cols.size()) + 1, ownRowid);
            if (use->step())
                throw KeyViolation(info->def.name);
        }
    }

    void writeInsert() {
        std::int64_t rowid = insertRow();
        bool fresh = dataStamp + 1 == stamp();
        dropChunk();
        hasCur = true;
        curRowid = rowid;
        curVals = buf;
        std::fill(curHas.begin(), curHas.end(), 1);
        (void)fresh;
        dataStamp = stamp();
    }

    // Inserts the buffer as a new row; the position does not change.
    std::int64_t insertRow() {
        for (int c = 0; c < ncols; ++c) {
            auto uc = static_cast<std::size_t>(c);
            if (col(c).type == FieldType::AutoInc && buf[uc].isNull()) {
                auto s =
                    db->statement("SELECT coalesce(max(" + col(c).quoted + "), 0) + 1 FROM " + info->quoted);
                StatementUse use(*s);
                use->step();
                buf[uc] = Value(use->columnInt(0));
            }
        }
        checkBlankKeys(0);
        std::string cols, params;
        for (int c = 0; c < ncols; ++c) {
            cols += (c ? ", " : "") + col(c).quoted;
            params += (c ? ", ?" : "?") + std::to_string(c + 1);
        }
        auto s = db->statement("INSERT INTO " + info->quoted + "(" + cols + ") VALUES(" + params + ")");
        {
            StatementUse use(*s);
            for (int c = 0; c < ncols; ++c)
                use->bind(c + 1, buf[static_cast<std::size_t>(c)], col(c).kind == 'b');
            try {
                use->step();
            } catch (const KeyViolation&) {
                throw KeyViolation(info->def.name);
            }
        }
        ++*counter;
        return sqlite3_last_insert_rowid(db->handle());
    }

    void writeUpdate() {
        std::vector<int> cs;
        for (int c = 0; c < ncols; ++c)
            if (changed[static_cast<std::size_t>(c)])
                cs.push_back(c);
        if (cs.empty())
            return;
        // Blank keys: the full new key is needed, so complete the buffer from the current row.
        bool keyTouched = false;
        for (const IndexInfo& index : info->indexes)
            if (index.unique)
                for (int c : index.cols)
                    keyTouched = keyTouched || changed[static_cast<std::size_t>(c)];
        if (keyTouched) {
            for (const IndexInfo& index : info->indexes)
                if (index.unique)
                    for (int c : index.cols)
                        if (!changed[static_cast<std::size_t>(c)])
                            buf[static_cast<std::size_t>(c)] = currentValue(c, false);
            checkBlankKeys(curRowid);
        }
        std::string sql = "UPDATE " + info->quoted + " SET ";
        for (std::size_t i = 0; i < cs.size(); ++i)
            sql += (i ? ", " : "") + col(cs[i]).quoted + " = ?" + std::to_string(i + 1);
        sql += " WHERE rowid = ?" + std::to_string(cs.size() + 1);
        auto s = db->statement(sql);
        {
            StatementUse use(*s);
            for (std::size_t i = 0; i < cs.size(); ++i)
                use->bind(static_cast<int>(i) + 1, buf[static_cast<std::size_t>(cs[i])],
                          col(cs[i]).kind == 'b');
            use->bindInt(static_cast<int>(cs.size()) + 1, curRowid);
            try {
                use->step();
            } catch (const KeyViolation&) {
                throw KeyViolation(info->def.name);
            }
        }
        if (sqlite3_changes(db->handle()) == 0)
            throw Error("レコードが削除されています: " + info->def.name);
        bool fresh = dataStamp == stamp();
        ++*counter;
        bool indexKeyChanged = false;
        for (int c : ix->cols)
            indexKeyChanged = indexKeyChanged || changed[static_cast<std::size_t>(c)];
        // Put the new values where the current row's values are read from.
        for (int c : cs) {
            auto uc = static_cast<std::size_t>(c);
            if (pos >= 0 && chunkSlotOf[uc] >= 0)
                cells[static_cast<std::size_t>(pos * width + chunkSlotOf[uc])] = buf[uc];
            curVals[uc] = buf[uc];
            curHas[uc] = 1;
        }
        if (indexKeyChanged)
            dropChunk();  // the row moved to its new key position
        if (fresh)
            dataStamp = stamp();
    }

    void beginEditBuffer() {
        buf.assign(static_cast<std::size_t>(ncols), Value());
        changed.assign(static_cast<std::size_t>(ncols), 0);
        modified = false;
    }
};

// ---------------------------------------------------------------------------------------------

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
    if (d_->session)
        d_->session->detach(this);
}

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
    d.dataStamp = d.stamp();
    d.state = TableState::Browse;
    try {
        d.bof = true;
        d.eof = !d.seekFirst();
    } catch (...) {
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

void Table::close() {
    Impl& d = *d_;
    if (d.state == TableState::Inactive)
        return;
    d.state = TableState::Inactive;
    d.db->removeOpenTable(d.info->def.name, this);
    d.stmts.clear();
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
    d.beforeMove();
    bool found = d.seekFirst();
    d.bof = true;
    d.eof = !found;
    d.afterMove();
}

void Table::last() {
    Impl& d = *d_;
    d.beforeMove();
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
    if (d.step(Dir::Fwd)) {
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
    if (d.step(Dir::Bwd)) {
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
            for (std::size_t i = 0; i < key.size(); ++i)
                use->read(static_cast<int>(i) + 1, d.col(d.ix->cols[i]).kind, key[i]);
            if (d.rangeSide(key.data()) == 0)
                ++n;
        }
        return n;
    }
    // With a filter every row of the range is shown to it; the position is kept.
    Bookmark mark = bookmark();
    bool bof = d.bof, eof = d.eof;
    bool wasSilent = d.silent;
    d.silent = true;
    int n = 0;
    try {
        if (d.seekFirst()) {
            ++n;
            while (d.step(Dir::Fwd))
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
        Value v = convert::toStored(c, values[i]);
        if (v.isNull()) {
            where += " AND " + c.quoted + " IS NULL";
            continue;
        }
        bool text = c.kind == 't';
        std::string coll =
            std::string(" COLLATE ") + (options.caseInsensitive ? collation::kSjisCi : collation::kSjis);
        int n = static_cast<int>(params.size()) + 1;
        if (text && options.partialKey) {
            where += " AND substr(" + c.quoted + ", 1, length(?" + std::to_string(n) + "))" + coll + " = ?" +
                     std::to_string(n);
        } else if (text) {
            where += " AND " + c.quoted + coll + " = ?" + std::to_string(n);
        } else {
            where += " AND " + c.quoted + " = ?" + std::to_string(n);
        }
        params.emplace_back(c.kind == 'b' ? 1 : 0, std::move(v));
    }
    std::string sql = "SELECT " + d.selectList + " FROM " + d.info->quoted + " WHERE 1" + where +
                      d.rangeWhere + d.orderBy(Dir::Fwd) + " LIMIT ?99 OFFSET ?98";
    auto s = d.db->statement(sql);
    Impl::Saved saved = d.save();
    constexpr int kBatch = 64;
    int offset = 0;
    while (true) {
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
                ++seen;
                for (int i = 0; i < width; ++i)
                    use->read(i + 1, d.col(d.proj[static_cast<std::size_t>(i)]).kind,
                              row[static_cast<std::size_t>(i)]);
                if (d.hasRange && !d.rangeExact && d.rangeSide(d.slotKey(row.data(), d.slotOf)) != 0)
                    continue;
                found.push_back(use->columnInt(0));
                if (!d.filtered || !d.filter)
                    break;
            }
        }
        for (std::int64_t rowid : found) {
            d.standOn(rowid);
            bool ok = true;
            if (d.filtered && d.filter) {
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
        d.fetch(Dir::Fwd, key, 0, false, kSeekChunk, false, true);
        if (d.rowids.empty())
            return false;
        d.growth = kSeekChunk;
        d.makeCurrentFromChunk(0);
        d.bof = d.eof = false;
        d.afterMove();
        return true;
    }
    // A failed search leaves the position as it was.
    Impl::Saved saved = d.save();
    bool found = d.seek(Dir::Fwd, key, false, kSeekChunk);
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

void Table::findNearest(const std::vector<Value>& values) {
    Impl& d = *d_;
    d.beforeMove();
    if (values.empty() || values.size() > d.ix->cols.size())
        throw Error("キーの値の数が不正です: " + d.tableName);
    std::vector<Value> key;
    for (std::size_t i = 0; i < values.size(); ++i)
        key.push_back(convert::toStored(d.col(d.ix->cols[i]), values[i]));
    if (d.seek(Dir::Fwd, key, false, kSeekChunk)) {
        d.bof = d.eof = false;
    } else {
        bool found = d.seekLast();
        d.eof = true;
        d.bof = !found;
    }
    d.afterMove();
}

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
    if (other.d_->db != d.db || other.d_->info->def.name != d.info->def.name)
        throw Error("別のテーブルの行には移動できません: " + d.tableName);
    other.d_->checkBrowseMode();
    gotoBookmark(other.bookmark());
}

void Table::refresh() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    d.db->checkRemote(true);
    d.dropChunk();
    if (d.hasCur) {
        std::vector<Value> key = d.currentKey();
        std::fill(d.curHas.begin(), d.curHas.end(), 0);
        if (d.loadCurrent()) {
            d.dataStamp = d.stamp();
        } else {
            // The row is gone: stand on the row that now follows its key, else the last one.
            d.dataStamp = d.stamp();
            if (!d.seek(Dir::Fwd, key, false, kSeekChunk)) {
                bool found = d.seekLast();
                d.eof = true;
                d.bof = !found;
            }
        }
    } else {
        d.dataStamp = d.stamp();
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

void Table::setFilter(std::function<bool(Table&)> predicate) {
    d_->filter = std::move(predicate);
    if (active() && d_->filtered)
        first();
}

void Table::setFiltered(bool on) {
    d_->filtered = on;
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

void Table::edit() {
    Impl& d = *d_;
    d.requireOpen();
    if (d.state == TableState::Edit || d.state == TableState::Insert)
        return;
    d.db->checkRemote(false);
    d.ensureFresh();
    if (!d.hasCur) {
        insert();
        return;
    }
    d.fire(beforeEdit);
    d.beginEditBuffer();
    d.setState(TableState::Edit);
}

void Table::insert() {
    Impl& d = *d_;
    d.requireOpen();
    d.checkBrowseMode();
    d.fire(beforeInsert);
    d.materialize();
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
    d.fire(beforePost);
    // A failure below (a key violation) keeps the state and the buffer.
    if (d.state == TableState::Insert)
        d.writeInsert();
    else
        d.writeUpdate();
    d.modified = false;
    d.bof = d.eof = false;
    bool inserted = d.state == TableState::Insert;
    d.setState(TableState::Browse);
    d.notify(inserted ? Notify::DataSetChanged : Notify::RecordChanged);
    d.fire(afterPost);
}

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
        cancel();
        return;
    }
    if (d.state == TableState::Edit)
        cancel();
    d.ensureFresh();
    if (!d.hasCur)
        throw Error("空のテーブルでは実行できません: " + d.tableName);
    d.fire(beforeDelete);
    std::vector<Value> key = d.currentKey();
    std::int64_t rowid = d.curRowid;
    // Other table objects standing on the row learn its key in their own index.
    std::vector<Table*> others;
    std::vector<std::pair<int, Value>> keyValues;
    for (Table* t : d.db->openTables(d.info->def.name))
        if (t != this && t->d_->hasCur && t->d_->curRowid == rowid) {
            others.push_back(t);
            for (int c : t->d_->ix->cols)
                keyValues.emplace_back(c, d.currentValue(c, false));
        }
    {
        auto s = d.db->statement("DELETE FROM " + d.info->quoted + " WHERE rowid = ?1");
        StatementUse use(*s);
        use->bindInt(1, rowid);
        use->step();
    }
    for (Table* t : others)
        t->d_->rowDeleted(rowid, keyValues);
    ++*d.counter;
    d.dropChunk();
    d.dataStamp = d.stamp();
    // Stand on the deleted row's key; the next row becomes current, after the last row the new
    // last row with eof().
    d.hasCur = true;
    d.curRowid = rowid;
    std::fill(d.curHas.begin(), d.curHas.end(), 0);
    for (std::size_t i = 0; i < key.size(); ++i) {
        d.curVals[static_cast<std::size_t>(d.ix->cols[i])] = key[i];
        d.curHas[static_cast<std::size_t>(d.ix->cols[i])] = 1;
    }
    if (d.step(Dir::Fwd)) {
        d.bof = d.eof = false;
    } else if (d.step(Dir::Bwd)) {
        d.bof = false;
        d.eof = true;
    } else {
        d.clearCurrent();
        d.bof = d.eof = true;
    }
    d.notify(Notify::DataSetChanged);
    d.fire(afterDelete);
    d.fire(afterScroll);
}

// --- fields -----------------------------------------------------------------------------------

int Table::fieldCount() const {
    d_->requireOpen();
    return d_->ncols;
}

Field Table::field(std::string_view name) {
    Impl& d = *d_;
    d.requireOpen();
    int c = d.findColumnCached(name);
    if (c < 0)
        throw Error("フィールドが見つかりません: " + std::string(name) + " (" + d.tableName + ")");
    return Field(this, c);
}

Field Table::field(int index) {
    Impl& d = *d_;
    d.requireOpen();
    if (index < 0 || index >= d.ncols)
        throw Error("フィールドの位置が範囲外です: " + std::to_string(index) + " (" + d.tableName + ")");
    return Field(this, index);
}

Field Table::findField(std::string_view name) {
    Impl& d = *d_;
    d.requireOpen();
    int c = d.info->findColumn(name);
    return c < 0 ? Field() : Field(this, c);
}

FieldEvents& Table::fieldEvents(std::string_view name) {
    Impl& d = *d_;
    int c = -1;
    if (d.state != TableState::Inactive) {
        c = d.info->findColumn(name);
        if (c < 0)
            throw Error("フィールドが見つかりません: " + std::string(name) + " (" + d.tableName + ")");
    }
    std::string key = lowerAscii(name);
    FieldEvents& ev = d.eventsByName[key];
    if (c >= 0)
        d.events[static_cast<std::size_t>(c)] = &ev;
    return ev;
}

// --- controls and views -----------------------------------------------------------------------

void Table::disableControls() {
    ++d_->disableCount;
}

void Table::enableControls() {
    Impl& d = *d_;
    if (d.disableCount == 0)
        return;
    if (--d.disableCount > 0 || !d.pendingNotify)
        return;
    d.pendingNotify = false;
    if (d.state != d.notifiedState)
        d.notify(Notify::StateChanged);
    d.notify(Notify::DataSetChanged);
}

bool Table::controlsDisabled() const {
    return d_->disableCount > 0;
}

Table::Subscription Table::subscribe(std::function<void(Notify, Field)> listener) {
    int id = d_->listeners->next++;
    d_->listeners->map.emplace(id, std::move(listener));
    return Subscription(std::static_pointer_cast<void>(d_->listeners), id);
}

Table::Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(other.id_) {
    other.id_ = 0;
}

Table::Subscription& Table::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        if (auto l = listeners_.lock())
            static_cast<Impl::Listeners*>(l.get())->map.erase(id_);
        listeners_ = std::move(other.listeners_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

Table::Subscription::~Subscription() {
    if (auto l = listeners_.lock())
        static_cast<Impl::Listeners*>(l.get())->map.erase(id_);
}

// --- batch move -------------------------------------------------------------------------------

int batchMove(Table& source, Table& destination, BatchMapping mapping, int recordCount) {
    if (&source == &destination)
        throw Error("同じテーブルオブジェクトの間では移動できません: " + source.tableName());
    source.open();
    destination.open();
    Table::Impl& s = *source.d_;
    Table::Impl& d = *destination.d_;
    s.checkBrowseMode();
    d.checkBrowseMode();
    // The source column of each destination column, or -1.
    std::vector<int> from(static_cast<std::size_t>(d.ncols), -1);
    for (int c = 0; c < d.ncols; ++c) {
        if (mapping == BatchMapping::ByPosition)
            from[static_cast<std::size_t>(c)] = c < s.ncols ? c : -1;
        else
            from[static_cast<std::size_t>(c)] = s.info->findColumn(d.col(c).name);
    }
    s.db->checkRemote(false);
    s.ensureFresh();
    Table::Impl::Saved sourcePos = s.save();
    bool wasSilent = s.silent;
    s.silent = true;
    int moved = 0;
    try {
        Transaction tx(*d.db);
        bool have = recordCount > 0 ? s.hasCur && !(s.eof && s.bof) : s.seekFirst();
        while (have && (recordCount <= 0 || moved < recordCount)) {
            d.beginEditBuffer();
            for (std::size_t c = 0; c < from.size(); ++c)
                if (from[c] >= 0)
                    d.buf[c] = convert::toStored(d.col(static_cast<int>(c)), s.value(from[c]));
            try {
                d.insertRow();
            } catch (const KeyViolation&) {
                throw KeyViolation(d.info->def.name);
            }
            ++moved;
            have = s.step(Dir::Fwd);
        }
        tx.commit();
    } catch (...) {
        s.silent = wasSilent;
        s.restore(std::move(sourcePos));
        d.buf.clear();
        d.changed.clear();
        throw;
    }
    s.silent = wasSilent;
    s.restore(std::move(sourcePos));
    d.buf.clear();
    d.changed.clear();
    return moved;
}

// --- Field ------------------------------------------------------------------------------------

const std::string& Field::name() const {
    table_->d_->requireOpen();
    return table_->d_->col(index_).name;
}

FieldType Field::type() const {
    table_->d_->requireOpen();
    return table_->d_->col(index_).type;
}

int Field::size() const {
    table_->d_->requireOpen();
    return table_->d_->col(index_).size;
}

bool Field::isNull() const {
    return table_->d_->value(index_).isNull();
}
Value Field::value() const {
    return table_->d_->value(index_);
}

std::string Field::asString() const {
    auto& d = *table_->d_;
    return convert::asString(d.col(index_), d.value(index_));
}

int Field::asInteger() const {
    auto& d = *table_->d_;
    std::int64_t v = convert::asInteger(d.col(index_), d.value(index_));
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw Error(std::to_string(v) + " は範囲外の値です (" + d.col(index_).name + ")");
    return static_cast<int>(v);
}

std::int64_t Field::asLargeInt() const {
    auto& d = *table_->d_;
    return convert::asInteger(d.col(index_), d.value(index_));
}

double Field::asFloat() const {
    auto& d = *table_->d_;
    return convert::asFloat(d.col(index_), d.value(index_));
}

bool Field::asBool() const {
    auto& d = *table_->d_;
    return convert::asBool(d.col(index_), d.value(index_));
}

std::string Field::asBlob() const {
    auto& d = *table_->d_;
    const Value& v = d.value(index_);
    return v.isText() ? v.text() : convert::asString(d.col(index_), v);
}

std::string Field::displayText() const {
    auto& d = *table_->d_;
    d.requireOpen();
    if (FieldEvents* ev = d.events[static_cast<std::size_t>(index_)]; ev && ev->onGetText) {
        std::string text = convert::displayText(d.col(index_), d.value(index_));
        ev->onGetText(*this, text, true);
        return text;
    }
    return convert::displayText(d.col(index_), d.value(index_));
}

std::string Field::editText() const {
    auto& d = *table_->d_;
    d.requireOpen();
    std::string text = convert::asString(d.col(index_), d.value(index_));
    if (FieldEvents* ev = d.events[static_cast<std::size_t>(index_)]; ev && ev->onGetText)
        ev->onGetText(*this, text, false);
    return text;
}

void Field::setValue(const Value& v) const {
    table_->d_->setField(index_, v);
}
void Field::setString(std::string_view v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::setInteger(std::int64_t v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::setFloat(double v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::setBool(bool v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::clear() const {
    table_->d_->setField(index_, Value());
}

void Field::setBlob(std::string_view bytes) const {
    auto& d = *table_->d_;
    d.requireEditing(index_);
    if (categoryOf(d.col(index_).type) != FieldCategory::Binary &&
        categoryOf(d.col(index_).type) != FieldCategory::Text)
        throw Error("ブロブではないフィールドです: " + d.col(index_).name);
    d.setField(index_, Value(bytes));
}

void Field::setText(std::string_view text) const {
    auto& d = *table_->d_;
    d.requireOpen();
    if (FieldEvents* ev = d.events[static_cast<std::size_t>(index_)]; ev && ev->onSetText) {
        ev->onSetText(*this, text);
        return;
    }
    setString(text);
}

FieldEvents& Field::events() const {
    auto& d = *table_->d_;
    d.requireOpen();
    return table_->fieldEvents(d.col(index_).name);
}

}  // namespace db
