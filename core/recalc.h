#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/amountrows.h"
#include "platform/db/table.h"

// Whole-estimate recalculation: walks the construction-item tree of one estimate from the lines
// up, instead of correcting totals by differences as ItemTotals does. The open routine runs
// RecalcItemTree on estimates from the oldest files and RecalcLabourFactorTotals on estimates from
// files older than the current format.
//
// The walk differs from ItemTotals on purpose: its amounts take the lines of kind 0 to 4 only,
// its labour-factor sums take every line that is no link line (composite lines included), a link
// line's cost side always uses the cost quantity, and a link line's tax rounds like its amounts.
// Tax-included amounts, payments and list-price amounts are not rebuilt, nor are subtotal and tax
// lines refilled.
//
// Each call's changes are one transaction of the work folder's database. A walk that comes back to
// an item it is already inside (a damaged estimate) throws ItemTreeError and changes nothing.
namespace core {

class TreeRecalc {
public:
    // Uses the work folder's tables of `tables`.
    explicit TreeRecalc(const CalcTables& tables);
    ~TreeRecalc();
    TreeRecalc(const TreeRecalc&) = delete;
    TreeRecalc& operator=(const TreeRecalc&) = delete;

    // Rebuilds the totals of item `kouNo` of estimate `misNo` and, first, of every item below it:
    // item rows (the fourteen amounts, tax, labour-factor amounts and totals), the link lines that
    // carry them (times the link line's quantities) and, for item 0, the header's seventeen totals
    // from `fKin` to `fBuGen` with `fBuKin2` and `fBuGen2`. A line of category 9900 or above loses
    // its material amounts on the way. Called with 0 for the whole estimate.
    void RecalcItemTree(std::string_view misNo, int kouNo);

    // Rebuilds only the labour-factor totals (`fTKakeF1`/`fTKakeF2` of item rows, `fMKake4`/
    // `fMKake5` of link lines, `fBuKin2`/`fBuGen2` of the header) of item `kouNo` and below.
    void RecalcLabourFactorTotals(std::string_view misNo, int kouNo);

    // Multiplies `estimateQty` and `costQty` by the quantities of the link lines from item
    // `kouNo` up to the top of the tree. `selectedItems` is the material summary's list of items
    // (empty: the whole estimate); when it is not empty the climb stops at the first item whose
    // parent is not in it.
    void MultiplyParentQuantities(std::string_view misNo, int kouNo, double& estimateQty, double& costQty,
                                  const std::vector<int>& selectedItems);
    // The link lines' quantities (estimate, cost) that MultiplyParentQuantities multiplies by, in
    // its order, so that a caller summing many lines of one item climbs the tree once.
    std::vector<std::pair<double, double>> ParentQuantityFactors(std::string_view misNo, int kouNo,
                                                                 const std::vector<int>& selectedItems);

private:
    struct LineRow;
    using TreeTotals = std::array<double, 19>;

    void openTables();
    void resetAfterFailure();
    std::vector<LineRow> readLines(const std::string& key, int kouNo);
    std::optional<TreeTotals> itemTree(const std::string& key, int kouNo, std::optional<int> linkKouNo,
                                       std::optional<int> linkGyoNo, ItemPath& path);
    void labourFactorTotals(const std::string& key, int kouNo, ItemPath& path);

    db::Table headers_;  // "M8KENMEI.DB"
    db::Table items_;    // "M8KBN.DB"
    db::Table lines_;    // "M8MEISAI.DB", primary index
    db::Table links_;    // "M8MEISAI.DB", index "MeiIX2": the link line of an item
    // "M8MEISAI.DB", primary index: the lines of one item after another. Its range stays set
    // between the walks: cancelling it would read the table's first rows for nothing.
    db::Table walk_;
    EstimateNames estimateName_;
};

}  // namespace core
