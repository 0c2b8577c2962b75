/*
 * Recomputes stored totals of an estimate bottom-up. Both rebuilding walks go depth first: an
 * item's lines are read into memory, linked items are finished before their values are summed, and
 * the sums go into the item row, or into the header for item 0. The full walk hands a link line's
 * new values back to the parent in memory, while the labour-factor walk reads them back from the
 * child's item row. Each rebuild runs in one transaction, and on an exception the shared table
 * objects are reset before it is rethrown. The quantity climb goes the other way, from an item
 * towards the top, and only reads.
 */
#include "core/recalc.h"

#include <algorithm>

#include "core/linecode.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "platform/db/database.h"

namespace core {

namespace {

// Positions of the tree walk's record: 0-13 the fourteen amounts, then these.
constexpr int kTax = 14;
constexpr int kFactorEstimate = 15;   // labour-factor amount, estimate side
constexpr int kFactorCost = 16;       // labour-factor amount, cost side
constexpr int kFactorTotalEst = 17;   // labour-factor total, estimate side
constexpr int kFactorTotalCost = 18;  // labour-factor total, cost side

// Positions 14 to 18 in an item row and in a link line.
constexpr std::array<const char*, 5> kItemFields = {"fTZei", "fTKake1", "fTKake2", "fTKakeF1", "fTKakeF2"};
// Entry i of this list and of kItemFields belongs to record position kTax + i, so the order of
// both lists must follow the constants above.
constexpr std::array<const char*, 5> kLinkFields = {"fMKake1", "fMasTan", "fMasGen", "fMKake4", "fMKake5"};

// Covers positions 0 to 16: the fourteen amounts, the tax and the two labour-factor amounts.
// Positions 17 and 18 go to `fBuKin2` and `fBuGen2` by name.
constexpr int kHeaderTotals = 17;  // `fKin` to `fBuGen` in table order

// Sets a number field, or a text field holding a number, only when its value differs. Returns
// whether it changed.
bool setIfDiffers(const db::Field& f, double v) {
    if (!f.isNull() && NumberOf(f) == v) {
        return false;
    }
    // An empty field stays empty when the new value is 0, so a row is not rewritten just to turn
    // blanks into zeros.
    if (f.isNull() && v == 0) {
        return false;
    }
    f.setFloat(v);
    return true;
}

}  // namespace

// One line of an item as the walks read it.
struct TreeRecalc::LineRow {
    int gyoNo = 0;
    int kind = 0;
    int category = 0;
    std::optional<int> link;
    double estimateQty = 0;  // an empty quantity reads 0
    double costQty = 0;
    double kake = 0;
    std::array<double, kAmountColumnCount> amounts{};
    std::array<double, 5> carried{};  // a link line's fMKake1, fMasTan, fMasGen, fMKake4, fMKake5
};

// Three table objects stand on the line table because each keeps its own index, range and
// position: a lookup through `lines_` or `links_` leaves the range of `walk_` alone.
TreeRecalc::TreeRecalc(const CalcTables& tables)
    : headers_(tables.work, tables.workDatabase, std::string(tablefile::M8KENMEI)),
      items_(tables.work, tables.workDatabase, std::string(tablefile::M8KBN)),
      lines_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI)),
      links_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI), "MeiIX2"),
      walk_(tables.work, tables.workDatabase, std::string(tablefile::M8MEISAI)),
      estimateName_(tables.estimateName) {}

TreeRecalc::~TreeRecalc() = default;

void TreeRecalc::openTables() {
    for (db::Table* t : {&headers_, &items_, &lines_, &links_, &walk_}) {
        EnsureOpen(*t);
    }
}

// Takes the same tables as openTables; a table added to one list belongs in the other.
void TreeRecalc::resetAfterFailure() {
    ResetAfterFailure({&headers_, &items_, &lines_, &links_, &walk_});
}

// Copies the item's lines out of the table before returning. The callers recurse while going
// through the result, and each deeper call sets another range on the same `walk_`, so a loop
// directly over the table would lose its place.
std::vector<TreeRecalc::LineRow> TreeRecalc::readLines(const std::string& key, int kouNo) {
    std::vector<LineRow> rows;
    walk_.setRange({key, kouNo}, {key, kouNo});
    const AmountColumns amounts(walk_, kLineFirstAmountField);
    for (walk_.first(); !walk_.eof(); walk_.next()) {
        LineRow r;
        r.gyoNo = walk_.field("fGyoNo").asInteger();
        r.kind = walk_.field("fGyoKu").asInteger();
        r.category = walk_.field("fHinsyu").asInteger();
        r.link = LinkedItemNo(walk_.field("fHinCD"));
        r.estimateQty = NumberOf(walk_.field("fMSu"));
        r.costQty = NumberOf(walk_.field("fGSu"));
        r.kake = NumberOf(walk_.field("fKake"));
        for (int i = 0; i < kAmountColumnCount; ++i) {
            r.amounts[i] = NumberOf(amounts[i]);
        }
        if (r.link) {
            for (std::size_t i = 0; i < kLinkFields.size(); ++i) {
                r.carried[i] = NumberOf(walk_.field(kLinkFields[i]));
            }
        }
        rows.push_back(r);
    }
    return rows;
}

// --- RecalcItemTree -------------------------------------------------------------------------

void TreeRecalc::RecalcItemTree(std::string_view misNo, int kouNo) {
    openTables();
    const std::string key(misNo);
    try {
        // The transaction object lives inside the try block, so after an exception it is already
        // destroyed when the handler resets the tables.
        db::Transaction tx(headers_.database());
        std::optional<int> linkKouNo;
        std::optional<int> linkGyoNo;
        // Only the starting item needs this lookup, since deeper calls are given their link line
        // by the parent. The starting item's own link line is therefore updated too, but the
        // totals of the item holding that line are not.
        if (kouNo != 0 && links_.findKey({key, std::to_string(kouNo)})) {
            linkKouNo = links_.field("fKouNo").asInteger();
            linkGyoNo = links_.field("fGyoNo").asInteger();
        }
        ItemPath path;
        itemTree(key, kouNo, linkKouNo, linkGyoNo, path);
        tx.commit();
    } catch (...) {
        resetAfterFailure();
        throw;
    }
}

// Rebuilds item `kouNo` and the items below it; returns the values written into its link line
// (the line `linkKouNo`/`linkGyoNo` that the walk came through), or nullopt when the link line
// was left alone.
std::optional<TreeRecalc::TreeTotals> TreeRecalc::itemTree(const std::string& key, int kouNo,
                                                           std::optional<int> linkKouNo,
                                                           std::optional<int> linkGyoNo, ItemPath& path) {
    path.enter(kouNo, NameOf(estimateName_, key));
    TreeTotals t{};
    std::vector<LineRow> rows = readLines(key, kouNo);
    for (LineRow& r : rows) {
        if (r.link) {
            // The rows were read before the recursion rewrote the link line, so the returned
            // values replace the stale ones. On nullopt the values as read are summed instead.
            if (const auto carried = itemTree(key, *r.link, kouNo, r.gyoNo, path)) {
                std::copy_n(carried->begin(), kAmountColumnCount, r.amounts.begin());
                std::copy_n(carried->begin() + kTax, r.carried.size(), r.carried.begin());
            }
            for (std::size_t i = 0; i < r.carried.size(); ++i) {
                t[kTax + i] += r.carried[i];
            }
        } else {
            // Expenses carry no material amount.
            if (r.category >= 9900 && r.amounts[2] != 0) {
                if (lines_.findKey({key, kouNo, r.gyoNo})) {
                    lines_.edit();
                    lines_.field("fZai").setFloat(0);
                    lines_.field("fZGen").setFloat(0);
                    lines_.post();
                }
                r.amounts[2] = 0;
                r.amounts[3] = 0;
            }
            // The same unrounded product goes into the amount and the total: quantity 3 with
            // `fKake` 0.25 adds 0.75 to both.
            const double estimate = r.estimateQty * r.kake;
            const double cost = r.costQty * r.kake;
            t[kFactorEstimate] += estimate;
            t[kFactorTotalEst] += estimate;
            t[kFactorCost] += cost;
            t[kFactorTotalCost] += cost;
        }
        if (IsAmountLine(r.kind)) {
            for (int i = 0; i < kAmountColumnCount; ++i) {
                t[i] += r.amounts[i];
            }
            // A tax line counts twice on purpose of the record: its first amount is already in
            // position 0 and is also summed separately here.
            if (r.kind == linekind::kTax) {
                t[kTax] += r.amounts[0];
            }
        }
    }

    std::optional<TreeTotals> carried;
    if (kouNo == 0) {
        if (headers_.findKey({key})) {
            headers_.edit();
            const AmountColumns h(headers_, kHeaderFirstAmountField);
            bool changed = false;
            for (int i = 0; i < kHeaderTotals; ++i) {
                changed |= setIfDiffers(h[i], t[i]);
            }
            changed |= setIfDiffers(headers_.field("fBuKin2"), t[kFactorTotalEst]);
            changed |= setIfDiffers(headers_.field("fBuGen2"), t[kFactorTotalCost]);
            // An unchanged row is cancelled rather than posted, so nothing is written for it.
            changed ? headers_.post() : headers_.cancel();
        }
    } else if (items_.findKey({key, kouNo})) {
        items_.edit();
        const AmountColumns a(items_, kItemFirstAmountField);
        bool changed = false;
        for (int i = 0; i < kAmountColumnCount; ++i) {
            changed |= setIfDiffers(a[i], t[i]);
        }
        for (std::size_t i = 0; i < kItemFields.size(); ++i) {
            changed |= setIfDiffers(items_.field(kItemFields[i]), t[kTax + i]);
        }
        changed ? items_.post() : items_.cancel();

        if (linkKouNo && linkGyoNo && lines_.findKey({key, *linkKouNo, *linkGyoNo})) {
            lines_.edit();
            // The price fields take the item's totals for one unit, so they must be set before the
            // loop below multiplies `t` in place. With `t[0]` 333.5, quantity 3 and rounding mode
            // 1, `fMTan` gets 333.5 and the first amount 1000.5 rounded to 1001.
            changed = setIfDiffers(lines_.field("fMTan"), t[0]);
            changed |= setIfDiffers(lines_.field("fMGen"), t[1]);
            // The cost side always takes the cost quantity here, and the tax rounds like the
            // amounts.
            const double q = NumberOf(lines_.field("fMSu"));
            const double c = NumberOf(lines_.field("fGSu"));
            for (int i = 0; i < kAmountColumnCount / 2; ++i) {
                t[2 * i] = RoundAmount(AmountRounding, 0, q * t[2 * i]);
                t[2 * i + 1] = RoundAmount(AmountRounding, 0, c * t[2 * i + 1]);
            }
            t[kTax] = RoundAmount(AmountRounding, 0, q * t[kTax]);
            // The labour-factor values are multiplied without rounding, unlike the amounts and the
            // tax.
            t[kFactorEstimate] *= q;
            t[kFactorCost] *= c;
            t[kFactorTotalEst] *= q;
            t[kFactorTotalCost] *= c;
            const AmountColumns l(lines_, kLineFirstAmountField);
            for (int i = 0; i < kAmountColumnCount; ++i) {
                changed |= setIfDiffers(l[i], t[i]);
            }
            for (std::size_t i = 0; i < kLinkFields.size(); ++i) {
                changed |= setIfDiffers(lines_.field(kLinkFields[i]), t[kTax + i]);
            }
            changed ? lines_.post() : lines_.cancel();
            // Set after the multiplication, so the parent sums exactly what its link line now
            // holds.
            carried = t;
        }
    }
    path.leave(kouNo);
    return carried;
}

// --- RecalcLabourFactorTotals ------------------------------------------------------------------

void TreeRecalc::RecalcLabourFactorTotals(std::string_view misNo, int kouNo) {
    openTables();
    const std::string key(misNo);
    try {
        db::Transaction tx(headers_.database());
        ItemPath path;
        labourFactorTotals(key, kouNo, path);
        tx.commit();
    } catch (...) {
        resetAfterFailure();
        throw;
    }
}

void TreeRecalc::labourFactorTotals(const std::string& key, int kouNo, ItemPath& path) {
    path.enter(kouNo, NameOf(estimateName_, key));
    std::vector<LineRow> rows = readLines(key, kouNo);
    for (LineRow& r : rows) {
        if (!r.link) {
            continue;
        }
        // The child must be finished first, because its new totals are read from its item row just
        // below.
        labourFactorTotals(key, *r.link, path);
        if (items_.findKey({key, *r.link}) && lines_.findKey({key, kouNo, r.gyoNo})) {
            const double f1 = NumberOf(items_.field("fTKakeF1"));
            const double f2 = NumberOf(items_.field("fTKakeF2"));
            lines_.edit();
            // Kept in the row as well as in the table, since the summing loop uses the copy in
            // memory. A child total of 2.5 at quantity 4 gives 10. If either row is not found, the
            // stored values stay in the sum.
            r.carried[3] = r.estimateQty * f1;
            r.carried[4] = r.costQty * f2;
            lines_.field("fMKake4").setFloat(r.carried[3]);
            lines_.field("fMKake5").setFloat(r.carried[4]);
            lines_.post();
        }
    }

    double f1 = 0;
    double f2 = 0;
    for (const LineRow& r : rows) {
        if (!(IsAmountLine(r.kind) || IsPriceWordLine(r.kind))) {
            continue;
        }
        if (r.link) {
            f1 += r.carried[3];
            f2 += r.carried[4];
        } else {
            f1 += r.estimateQty * r.kake;
            f2 += r.costQty * r.kake;
        }
    }
    if (kouNo == 0) {
        if (headers_.findKey({key})) {
            headers_.edit();
            headers_.field("fBuKin2").setFloat(f1);
            headers_.field("fBuGen2").setFloat(f2);
            headers_.post();
        }
    } else if (items_.findKey({key, kouNo})) {
        items_.edit();
        // Passing through Money cuts the total to four decimals, 1.23456 becoming 1.2346, and the
        // parent multiplies this rounded value. The header's totals above are stored without that
        // step.
        items_.field("fTKakeF1").setFloat(Money::fromReal(f1).toReal());
        items_.field("fTKakeF2").setFloat(Money::fromReal(f2).toReal());
        items_.post();
    }
    path.leave(kouNo);
}

// --- MultiplyParentQuantities ------------------------------------------------------------------

void TreeRecalc::MultiplyParentQuantities(std::string_view misNo, int kouNo, double& estimateQty,
                                          double& costQty, const std::vector<int>& selectedItems) {
    for (const auto& [estimate, cost] : ParentQuantityFactors(misNo, kouNo, selectedItems)) {
        estimateQty *= estimate;
        costQty *= cost;
    }
}

std::vector<std::pair<double, double>> TreeRecalc::ParentQuantityFactors(
    std::string_view misNo, int kouNo, const std::vector<int>& selectedItems) {
    openTables();
    const std::string key(misNo);
    std::vector<std::pair<double, double>> factors;
    ItemPath path;
    // The path is entered at each step and not left, so a chain of parents that returns to an
    // earlier item throws instead of looping forever.
    while (IsItemNo(kouNo)) {
        path.enter(kouNo, NameOf(estimateName_, misNo));
        if (!items_.findKey({key, kouNo})) {
            break;
        }
        const int parent = items_.field("fOKouNo").asInteger();
        // Tested before the quantities are taken, so the item where the climb stops adds no
        // factor. For a chain 5, 3, 0 with 3 and 5 selected, only the link line of item 5 counts.
        if (!selectedItems.empty() &&
            std::find(selectedItems.begin(), selectedItems.end(), parent) == selectedItems.end()) {
            break;
        }
        // An item without a link line adds no factor, but the climb goes on through its parent
        // number.
        if (kouNo > 0 && links_.findKey({key, std::to_string(kouNo)})) {
            factors.emplace_back(NumberOf(links_.field("fMSu")), NumberOf(links_.field("fGSu")));
        }
        if (kouNo == 0) {
            break;
        }
        kouNo = parent;
    }
    return factors;
}

}  // namespace core
