#include "platform/db/tableimpl.h"

#include <algorithm>
#include <string>
#include <vector>

namespace db {

// The SQL of a range and of the seeks that fetch rows from a key position: which conditions each
// segment of a seek needs, and in which order its rows come.

void Table::Impl::buildRangeSql() {
    ++moves;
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
            add(i, 0, " AND " + ix->colExpr[i] + " = " + ix->arg(i, param(lo[i])));
    }
    rangePinned = static_cast<int>(i);
    if (i < n) {
        const std::string& e = ix->colExpr[i];
        const Value& first = ix->descending ? hi[i] : lo[i];  // the smaller value
        const Value& last = ix->descending ? lo[i] : hi[i];
        if (!first.isNull()) {
            add(i, -1, " AND " + e + " >= " + ix->arg(i, param(first)));
            if (!last.isNull())
                add(i, 1, " AND " + e + " <= " + ix->arg(i, param(last)));
        }
        // A blank bound on the smaller side takes in every value: no condition then.
        rangeExact = (i + 1 == n) && !(first.isNull() && !last.isNull());
    }
    if (!rangeExact)
        for (int c : ix->cols)
            addToProjection(c);  // rows are checked against the range here
}

std::string Table::Impl::rangeSqlFor(int from, int column, int dropSide) const {
    std::string sql;
    for (const RangeCond& rc : rangeConds)
        if (rc.column >= from && !(rc.column == column && dropSide != 0 && rc.side == dropSide))
            sql += rc.sql;
    return sql;
}

int Table::Impl::redundantSide(const Segment& seg, const std::vector<Value>& key) const {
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
    if ((seg.cond == Cond::Lt || seg.cond == Cond::Le) && !larger.isNull() && compareValue(v, larger) <= 0)
        return 1;
    return 0;
}

void Table::Impl::bindRange(Statement& s) {
    // Parameters of conditions a statement left out are not in it; binding them is a no-op.
    int count = s.parameterCount();
    for (std::size_t i = 0; i < rangeParams.size(); ++i)
        if (static_cast<int>(101 + i) <= count)
            s.bind(static_cast<int>(101 + i), rangeParams[i], false);
}

std::string Table::Impl::orderBy(Dir dir, bool byRowid) const {
    bool asc = (dir == Dir::Fwd) != ix->descending;
    // Blanks come first in the embedded engine's order; the server is told so.
    const char* step =
        !info->server ? (asc ? " ASC, " : " DESC, ") : (asc ? " ASC NULLS FIRST, " : " DESC NULLS LAST, ");
    std::string o = " ORDER BY ";
    for (const std::string& e : ix->colExpr)
        o += e + step;
    if (byRowid)
        return o + "rowid" + (dir == Dir::Fwd ? " ASC" : " DESC");
    o.resize(o.size() - 2);  // the last ", "
    return o;
}

bool Table::Impl::keyOrdersRows(const Segment& seg, const std::vector<Value>& key) const {
    const int n = static_cast<int>(ix->cols.size());
    if (!ix->unique || n == 0 || seg.eq < n - 1)
        return false;
    for (int i = 0; i < seg.eq; ++i)
        if (key[static_cast<std::size_t>(i)].isNull())
            return false;
    return seg.eq == n || seg.cond == Cond::Gt || seg.cond == Cond::Ge || seg.cond == Cond::Lt ||
           seg.cond == Cond::Le || seg.cond == Cond::NotNull;
}

int Table::Impl::pinnedMatch(const std::vector<Value>& key, int upTo) const {
    int n = 0;
    while (n < upTo && n < rangePinned &&
           compareValue(key[static_cast<std::size_t>(n)], lo[static_cast<std::size_t>(n)]) == 0)
        ++n;
    return n;
}

bool Table::Impl::segmentOutsideRange(const Segment& seg, const std::vector<Value>& key) const {
    bool strict =
        seg.cond == Cond::Gt || seg.cond == Cond::Lt || seg.cond == Cond::IsNull || seg.cond == Cond::NotNull;
    if (strict && seg.eq < rangePinned && pinnedMatch(key, seg.eq + 1) == seg.eq + 1)
        return true;
    // Blanks sort first, so a range whose first free column starts at a value holds no blank there.
    if (seg.cond == Cond::IsNull && seg.eq == rangePinned && seg.eq < static_cast<int>(lo.size()) &&
        pinnedMatch(key, seg.eq) == seg.eq) {
        const auto i = static_cast<std::size_t>(seg.eq);
        return !(ix->descending ? hi[i] : lo[i]).isNull();
    }
    return false;
}

std::shared_ptr<Statement> Table::Impl::segmentStatement(Dir dir, const Segment& seg,
                                                         const std::vector<Value>& key, int limit) {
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
    // A server plans a statement whose LIMIT is a parameter anew on every run (its plan for an
    // unknown count is judged worse than one for the count given), which costs more than the rows
    // of a page: a short fetch (a page, a seek, a walk's first chunk) names its count. A long one
    // keeps the parameter: its rows outweigh the planning, and a plan kept for a count of
    // thousands may read the whole table for every chunk.
    const bool named = info->server && limit <= kServerFirstChunk;
    const std::string limitSql = named ? " LIMIT " + std::to_string(limit) : " LIMIT ?99";
    if (named)
        shape += limitSql;
    auto it = stmts.find(shape);
    if (it != stmts.end() && !it->second->busy())
        return it->second;
    // A walk that reads ahead has the shape's statement busy with the chunk it reads: the next
    // chunk comes through a second one, kept beside it rather than prepared anew for every chunk.
    if (it != stmts.end())
        shape += '+';
    if (auto spare = stmts.find(shape); spare != stmts.end() && !spare->second->busy())
        return spare->second;
    std::string sql = "SELECT " + selectList + " FROM " + info->quoted + " WHERE 1";
    for (int i = 0; i < seg.eq; ++i) {
        auto ui = static_cast<std::size_t>(i);
        if (key[ui].isNull())
            sql += " AND " + col(ix->cols[ui]).quoted + " IS NULL";
        else
            sql += " AND " + ix->colExpr[ui] + " = " + ix->arg(ui, "?" + std::to_string(i + 1));
    }
    if (seg.cond != Cond::None) {
        auto ue = static_cast<std::size_t>(seg.eq);
        const bool onColumn =
            seg.cond != Cond::RowidGt && seg.cond != Cond::RowidLt && ue < ix->colExpr.size();
        std::string e = onColumn ? ix->colExpr[ue] : "rowid";
        const std::string p50 = onColumn ? ix->arg(ue, "?50") : "?50";
        std::string plain = ue < ix->cols.size() ? col(ix->cols[ue]).quoted : "rowid";
        switch (seg.cond) {
            case Cond::Gt:
                sql += " AND " + e + " > " + p50;
                break;
            case Cond::Ge:
                sql += " AND " + e + " >= " + p50;
                break;
            case Cond::Lt:
                sql += " AND " + e + " < " + p50;
                break;
            case Cond::Le:
                sql += " AND " + e + " <= " + p50;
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
    // The server sorts by the row id within each key value even where every key differs (it does
    // not infer that from a unique index): a segment whose rows all hold a whole key of a unique
    // index is ordered by the key alone, which its index gives without a sort.
    sql += rangeSqlFor(rangeFrom, seg.eq, dropSide) +
           orderBy(dir, !(info->server && keyOrdersRows(seg, key))) + limitSql;
    auto s = db->statement(sql);
    stmts[shape] = s;
    return s;
}

std::vector<Table::Impl::Segment> Table::Impl::segments(Dir dir, const std::vector<Value>& key,
                                                        bool inclusive) const {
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
        if (k - 1 < rangePinned && pinnedMatch(key, k) == k) {
            // The range already fixes this column to the key's value: a bound beside that equality
            // only makes SQLite walk and sort the rows of every later value of the column.
            segs.push_back({k - 1, Cond::None});
        } else if (up) {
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

}  // namespace db
