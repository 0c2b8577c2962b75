#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/amountrows.h"
#include "core/formulas.h"
#include "platform/db/table.h"

// Item totals kept right one changed item at a time. After lines of an item change, the caller
// runs for that item, in this order, RecalcLineAmounts, RecalcSubtotalAndTaxLines and
// RecalcTotals. RecalcTotals sums only the changed item; every ancestor and the estimate header
// are corrected by the difference between the new and the previous values of the link lines on
// the way up, so totals are right only while every change goes through it.
//
// Every routine takes the key of the estimate it works on and reads that estimate's own header
// row for its tax rate and roundings. Each call's changes are one transaction of the work
// folder's database: when a call fails, the lines, the items and the header are as they were.
namespace core {

// The totals record of the roll-up: one item's own sums, the values a link line carries, or the
// change to apply to a parent. Positions:
//   0-13 the fourteen amounts (estimate side even, cost side odd)
//   14 consumption tax, 15/16 labour-factor amount (estimate/cost side, composite lines left
//   out), 17 tax-included amount, 18 payments, 19/20 labour-factor total (estimate/cost side),
//   21 list-price amount.
using TotalsRecord = std::array<double, 22>;

// What only the estimate window does for the totals, besides the formula host's warnings and
// labour-factor choice.
class TotalsHost : public FormulaHost {
public:
    // The header row of estimate `misNo` was posted with new totals: the window showing that
    // estimate re-reads its header table.
    virtual void headerTotalsPosted(std::string_view misNo) = 0;
};

class ItemTotals {
public:
    ItemTotals(const CalcTables& tables, TotalsHost& host);
    ~ItemTotals();
    ItemTotals(const ItemTotals&) = delete;
    ItemTotals& operator=(const ItemTotals&) = delete;

    // Sums the lines of item `kouNo` into its item row and carries the change through the link
    // lines of its ancestors, with their subtotal and tax lines, to the header. An item that no
    // link line reaches (`fOKouNo` 1000, or its link line missing) gets its item row and nothing
    // else. Without a header row for `misNo` nothing happens. A parent chain that comes back on
    // itself throws ItemTreeError.
    void RecalcTotals(std::string_view misNo, int kouNo);

    // Re-prices the formula lines of item `kouNo` numbered above `afterLine`: mode 1 the lines of
    // kind 2 and 3 whose formula recalculates (`fKeiKu` 2 or 3), any other mode the lines of kind
    // 3 whose formula recalculates at once (`fKeiKu` 3); in the order of kind, then line number.
    // A formula that cannot be evaluated throws FormulaError.
    void RecalcLineAmounts(std::string_view misNo, int kouNo, int afterLine, int mode);

    // Refills every tax line and then every subtotal line of item `kouNo`.
    void RecalcSubtotalAndTaxLines(std::string_view misNo, int kouNo);

    // Fill the current record of `lineTable` (in edit or insert state; the caller posts it), the
    // subtotal or tax line numbered `ownLine` of item `kouNo`, over its lines `firstLine` to
    // `lastLine`. The walk stops at the line's own number. A subtotal sums the fourteen amounts,
    // `fSouKin` and `fTeiKin` of the lines of kind 0 to 4; a tax line takes the `fKin` of the
    // lines of kind 0 to 3 as its base `fMasTan` and the tax at the estimate's rate as `fKin`.
    void CalcSubtotalLine(std::string_view misNo, int kouNo, int ownLine, int firstLine, int lastLine,
                          db::Table& lineTable);
    void CalcTaxLine(std::string_view misNo, int kouNo, int ownLine, int firstLine, int lastLine,
                     db::Table& lineTable);

    // Refills the twelve category columns of the current record of `lineTable` (in edit or insert
    // state) from its `fKin` and `fGen`: material for categories 1 to 9899, for 9900 and above the
    // pair of the settings record's first expense range that holds the code.
    void SplitAmountByCategory(db::Table& lineTable);

private:
    struct SubtotalRef;

    void openTables();
    void resetAfterFailure();
    // Whether the climb reached item 0: then `n` and `p` are the new and previous values of the
    // link line in item 0 (with its tax lines' changes).
    bool RollUpItemTotals(std::string_view misNo, int kouNo, double rouGen, double rouTan, TotalsRecord& n,
                          TotalsRecord& p);
    void RecalcLinkLine(std::string_view misNo, int parentKouNo, TotalsRecord& n, TotalsRecord& p,
                        int linkLine, int linkKind);
    std::vector<SubtotalRef> rangeLines(std::string_view misNo, int kouNo, int kind);
    struct TaxSettings {
        int rate = 0;
        int mode = 0;
    };
    TaxSettings taxSettings(std::string_view misNo);

    TotalsHost& host_;
    db::Table headers_;  // "M8KENMEI.DB"
    db::Table items_;    // "M8KBN.DB"
    db::Table lines_;    // "M8MEISAI.DB", primary index: walks and edits
    db::Table scan_;     // "M8MEISAI.DB", primary index: reads while a line is edited
    db::Table links_;    // "M8MEISAI.DB", index "MeiIX2": the link line of an item
    db::Table kinds_;    // "M8MEISAI.DB", index "MeiIX4": lines of an item by kind
    // "M8MEISAI.DB", primary index: the lines of the item being totalled. This one and kinds_ keep
    // their ranges between walks: cancelling one would read the table's first rows for nothing.
    db::Table walk_;
    db::Table drv_;  // "M8drv.DB", the settings record
    db::Table kis_;  // "M6KIS.DB", formulas
    db::Table hsy_;  // "M7HINCD.DB", item categories
    EstimateNames estimateName_;
};

}  // namespace core
