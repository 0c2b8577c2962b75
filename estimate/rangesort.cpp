/*
 * Sorts a range of an item's estimate lines by fHinsyu and fSHin and, on request, merges lines
 * that match in both and in their two prices. The item's rows are first read into memory with
 * bookmarks; sorting, merging and numbering are decided on that copy, and the rows are then
 * reached again through the bookmarks. Merging comes before numbering, because the new numbers
 * depend on how many lines are left. References held by subtotal and tax lines and the item's
 * amounts follow last, since they rely on the final numbers. Everything is written inside one
 * transaction, committed only when each step has succeeded.
 */
#include "estimate/rangesort.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/linecode.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

// The last line number an item holds; lines are renumbered through numbers above it.
constexpr int kLastLineNo = 999;
// A line going to number 6 waits at 5006, clear of the 1 to 999 that ReadLines and ShiftRefsAfter
// select.
constexpr int kParkedLineBase = 5000;

// The copy of one row. gyoNo keeps the number the row had when read, even after the table is
// renumbered, and both renumbering passes compare against it. A row marked removed is deleted, so
// its bookmark must not be visited again.
struct SortedLine {
    db::Bookmark row;
    int gyoNo = 0;
    int hinsyu = 0;
    std::int64_t shin = 0;
    int kind = 0;
    int code = 0;
    std::string mTan;
    std::string mGen;
    bool lump = false;
    bool removed = false;
};

// The quantity is compared as text, so "1" qualifies and "1.0" does not. Blanks before the unit
// are ignored, blanks after it are not.
bool IsLumpSum(db::Table& lines) {
    if (lines.field("fMSu").asString() != "1") {
        return false;
    }
    const std::string trimmed = lines.field("fTani").asString();
    const auto start = trimmed.find_first_not_of(" \t");
    return start != std::string::npos && trimmed.substr(start) == "式";
}

// Reads the whole item, not just the range to sort, because closing up after a merge also
// renumbers the lines behind the range.
std::vector<SortedLine> ReadLines(db::Table& lines, const std::string& key, int kouNo) {
    std::vector<SortedLine> read;
    lines.setRange({key, kouNo, 1}, {key, kouNo, kLastLineNo});
    for (lines.first(); !lines.eof(); lines.next()) {
        SortedLine l;
        l.row = lines.bookmark();
        l.gyoNo = lines.field("fGyoNo").asInteger();
        l.hinsyu = lines.field("fHinsyu").asInteger();
        l.shin = lines.field("fSHin").asLargeInt();
        l.kind = lines.field("fGyoKu").asInteger();
        l.code = core::ReadCode(lines.field("fHinCD")).value_or(0);
        l.mTan = lines.field("fMTan").asString();
        l.mGen = lines.field("fMGen").asString();
        l.lump = IsLumpSum(lines);
        read.push_back(std::move(l));
    }
    lines.cancelRange();
    return read;
}

// Adds the amounts of the line `from` stands on to the line `into` stands on (in edit state).
void MergeInto(db::Table& into, db::Table& from, bool lump) {
    const core::AmountColumns target(into, "fKin");
    const core::AmountColumns source(from, "fKin");
    for (int i = 0; i < 14; ++i) {
        const double sum = core::NumberOf(target[i]) + core::NumberOf(source[i]);
        if (i == 0) {
            target[i].setString(text::floatToStr(sum));
        } else {
            target[i].setFloat(sum);
        }
    }
    into.field("fSouKin").setFloat(core::NumberOf(into.field("fSouKin")) +
                                   core::NumberOf(from.field("fSouKin")));
    // A lump sum stays at quantity 1, so its unit prices take over the summed amounts: two lines
    // of 1 式 at 500 become 1 式 at 1000. This must follow the additions above, as fKin is read back
    // here. Other lines keep their unit price and add quantities: 2 and 3 become 5.
    if (lump) {
        into.field("fMTan").setString(into.field("fKin").asString());
        into.field("fMGen").setString(text::floatToStr(core::NumberOf(into.field("fGen"))));
        into.field("fSouTan").setFloat(core::NumberOf(into.field("fSouKin")));
    } else {
        for (const char* quantity : {"fMSu", "fGSu"}) {
            const double sum = core::NumberOf(into.field(quantity)) + core::NumberOf(from.field(quantity));
            into.field(quantity).setString(text::floatToStr(sum));
        }
    }
}

// The merge pass over the lines of the range in sort order; returns the number of lines removed.
int MergeLines(db::Table& kept, db::Table& current, std::vector<SortedLine*>& order, int first, int last) {
    SortedLine* keep = nullptr;
    bool keepLump = false;
    int removed = 0;
    for (SortedLine* l : order) {
        if (l->gyoNo < first || l->gyoNo > last) {
            continue;
        }
        if (!core::IsAboveLinkCodes(l->code) || !core::IsPricedLine(l->kind)) {
            continue;
        }
        // Prices are compared as text and as first read, so a third lump sum at 500 still matches
        // a kept line whose stored price has already grown to 1000. Lines skipped above do not
        // interrupt a run of equal lines.
        const bool equal = keep != nullptr && l->hinsyu == keep->hinsyu && l->shin == keep->shin &&
                           l->mTan == keep->mTan && l->mGen == keep->mGen;
        if (!equal) {
            keep = l;
            keepLump = l->lump;
            continue;
        }
        // A lump sum does not absorb a line with a real quantity. It stays as a line of its own,
        // and the later line becomes the one that following matches are added to.
        if (keepLump && !l->lump) {
            keep = l;
            keepLump = false;
            continue;
        }
        kept.gotoBookmark(keep->row);
        current.gotoBookmark(l->row);
        kept.edit();
        MergeInto(kept, current, keepLump);
        kept.post();
        current.del();
        l->removed = true;
        ++removed;
    }
    return removed;
}

// Subtotal and tax lines keep the numbers of the lines they cover: a reference to a line after the
// range moves up with that line.
void ShiftRefsAfter(db::Table& lines, const std::string& key, int kouNo, int last, int removed) {
    lines.setRange({key, kouNo, 1}, {key, kouNo, kLastLineNo});
    for (lines.first(); !lines.eof(); lines.next()) {
        const int kind = lines.field("fGyoKu").asInteger();
        if (kind != core::linekind::kTax && kind != core::linekind::kSubtotal) {
            continue;
        }
        const int from = core::WholeNumberOf(lines.field("fMSu"));
        const int to = core::WholeNumberOf(lines.field("fGSu"));
        // Lines with both references inside or before the range are left unwritten. With last 7
        // and one line removed, a reference 3 to 9 becomes 3 to 8.
        if (from <= last && to <= last) {
            continue;
        }
        lines.edit();
        if (from > last) {
            lines.field("fMSu").setString(std::to_string(from - removed));
        }
        if (to > last) {
            lines.field("fGSu").setString(std::to_string(to - removed));
        }
        lines.post();
    }
    lines.cancelRange();
}

}  // namespace

void SortLineRange(const core::CalcTables& tables, core::TotalsHost& host, std::string_view misNo, int kouNo,
                   int first, int last, bool merge) {
    const std::string key(misNo);
    // Two cursors on one table, because a merge reads the absorbed row while the kept row is in
    // edit state.
    db::Table lines(tables.work, tables.workDatabase, "M8MEISAI.DB");
    db::Table other(tables.work, tables.workDatabase, "M8MEISAI.DB");
    lines.open();
    other.open();
    db::Transaction tx(lines.database());
    try {
        std::vector<SortedLine> read = ReadLines(lines, key, kouNo);
        // Holds pointers into read, which must therefore not grow or be reordered from here on.
        std::vector<SortedLine*> order;
        for (SortedLine& l : read) {
            order.push_back(&l);
        }
        // Stable, so lines with equal keys keep their previous order, and the earlier one is
        // normally the line kept by a merge.
        std::stable_sort(order.begin(), order.end(), [](const SortedLine* a, const SortedLine* b) {
            return a->hinsyu != b->hinsyu ? a->hinsyu < b->hinsyu : a->shin < b->shin;
        });
        const int removed = merge ? MergeLines(lines, other, order, first, last) : 0;

        // The new numbers: the range's lines in sort order end at `last`; with merging, everything
        // from `first` on then closes up.
        std::vector<std::pair<SortedLine*, int>> renumber;
        std::vector<SortedLine*> inRange;
        for (SortedLine* l : order) {
            if (!l->removed && l->gyoNo >= first && l->gyoNo <= last) {
                inRange.push_back(l);
            }
        }
        int n = last - static_cast<int>(inRange.size()) + 1;
        for (SortedLine* l : inRange) {
            renumber.emplace_back(l, n++);
        }
        if (merge) {
            std::vector<std::pair<SortedLine*, int>> closed;
            std::vector<std::pair<int, SortedLine*>> tail;  // (number before closing, line)
            for (auto& [l, number] : renumber) {
                tail.emplace_back(number, l);
            }
            for (SortedLine& l : read) {
                if (!l.removed && l.gyoNo > last) {
                    tail.emplace_back(l.gyoNo, &l);
                }
            }
            std::sort(tail.begin(), tail.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            int next = first;
            for (auto& [number, l] : tail) {
                closed.emplace_back(l, next++);
            }
            renumber = std::move(closed);
        }
        // Every line that moves is parked above the item's numbers first, so that no two rows ever
        // share a key on the way.
        for (auto& [l, number] : renumber) {
            if (l->gyoNo != number) {
                lines.gotoBookmark(l->row);
                lines.edit();
                lines.field("fGyoNo").setInteger(kParkedLineBase + number);
                lines.post();
            }
        }
        for (auto& [l, number] : renumber) {
            if (l->gyoNo != number) {
                lines.gotoBookmark(l->row);
                lines.edit();
                lines.field("fGyoNo").setInteger(number);
                lines.post();
            }
        }
        if (removed > 0) {
            ShiftRefsAfter(lines, key, kouNo, last, removed);
        }

        core::ItemTotals totals(tables, host);
        // Line amounts come first, then the subtotal and tax lines built on them, then the item's
        // totals.
        totals.RecalcLineAmounts(key, kouNo, 0, 0);
        totals.RecalcSubtotalAndTaxLines(key, kouNo);
        totals.RecalcTotals(key, kouNo);
    } catch (...) {
        // Both cursors are reset before the exception travels on, as either may still be in edit
        // state; the commit below is then not reached.
        core::ResetAfterFailure({&lines, &other});
        throw;
    }
    tx.commit();
}

}  // namespace estimate
