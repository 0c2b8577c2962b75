#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/amountrows.h"
#include "core/settingsrecord.h"

namespace db {
class Table;
}

// The material summary of one estimate: its counted detail lines totalled by item category and
// item, with subtotals per category, per major category (the category's hundreds), for materials,
// per expense group and for the whole estimate. The estimate window shows the result in its grid
// StrGrd1; the reports, the exports and the chart read the same rows by column number.
namespace estimate {

// Columns of a summary row.
enum SummaryColumn : int {
    kSumCode = 0,         // item code; category code on heading rows
    kSumName = 1,         // item name; category name or subtotal label
    kSumQty = 2,          // estimate quantity
    kSumCostQty = 3,      // cost quantity
    kSumUnit = 4,         // unit
    kSumPrice = 5,        // unit price
    kSumAmount = 6,       // amount
    kSumCostPrice = 7,    // cost price
    kSumCostAmount = 8,   // cost amount
    kSumProfit = 9,       // amount - cost amount
    kSumProfitRate = 10,  // profit in percent of the amount
    kSumHours = 11,       // labour hours
    kSumMasterPrice = 12,
    kSumMasterCost = 13,
    kSumItemNumber = 14,  // fHinban
    kSumExpCD1 = 15,
    kSumExpCD2 = 16,
    kSumListPrice = 17,
    kSumListAmount = 18,
    kSumCategory = 19,  // fHinsyu; kept for the readers, not shown
};
inline constexpr int kSummaryColumnCount = 20;
using SummaryRow = std::array<std::string, kSummaryColumnCount>;

// The column titles of the grid's title row.
extern const std::array<const char*, kSummaryColumnCount> kSummaryTitles;

// Categories from this one on are expenses; the lines below it are materials.
inline constexpr int kFirstExpenseCategory = 9900;

// The expense groups: the first eight item-code ranges of the settings record and the names of
// the two user-defined groups.
struct ExpenseGroups {
    std::array<core::ExpenseRange, 8> ranges{};
    std::string name1;  // fBunMei1: group 3 exists only when it is set
    std::string name2;  // fBunMei2: group 4

    static ExpenseGroups of(const core::SettingsRecord& settings);
};

// The expense group (1-5) of an item code of a line of category 9900 or above: ranges 1-2 labour
// (1), 3-4 expenses (2), 5-6 the first named group (3), 7-8 the second (4), tested in this order,
// both ends inclusive, the first match winning; a named group's ranges count only when its name is
// set; any other code is group 5.
int ExpenseGroupOf(const ExpenseGroups& groups, int code);
// The subtotal label of an expense group (1-5).
std::string ExpenseSubtotalLabel(const ExpenseGroups& groups, int group);

// The chart's name of an expense group (1-5): "労務費", "諸経費", the two names, "その他".
std::string ExpenseGroupName(const ExpenseGroups& groups, int group);

enum class SummaryMode {
    Items,       // 明細: one row per item and price
    Categories,  // 品種: one row per category
};

// The conditions of a summary (the estimate window's FMat* fields and the supplier box).
struct SummaryConditions {
    std::uint8_t hoursByCost = 0;    // FMatHoursByCost: 1 labour hours from cost quantities
    std::uint8_t masterPrice = 0;    // FMatMasterPrice: 1 composite lines at their master prices
    std::vector<std::string> items;  // FMatItems: item numbers; empty for the whole estimate
    std::optional<int> supplier;     // only lines of this supplier code (fHatCD)
    SummaryMode mode = SummaryMode::Items;
};

// One counted detail line as the summary reads it. Texts that are no number read 0.
struct SummaryLine {
    int kouNo = 0;
    int kind = 0;      // fGyoKu
    int category = 0;  // fHinsyu
    std::string code;  // fHinCD
    std::string name;  // fMei
    std::string unit;  // fTani
    std::string hinban, expCD1, expCD2;
    double qty = 0;      // fMSu
    double costQty = 0;  // fGSu
    double price = 0;    // fMTan
    double cost = 0;     // fMGen
    double masterPrice = 0, masterCost = 0;
    double amount = 0;      // fKin
    double costAmount = 0;  // fGen
    double kake = 0;
    double listPrice = 0;   // fTeiTan
    double listAmount = 0;  // fTeiKin
    // The link lines' quantities from the line's item up (estimate, cost), multiplied in order.
    std::vector<std::pair<double, double>> parentFactors;
};

// The summary: the grid's data rows (below its title row), its tag and the two lists the chart
// reads. Empty rows when no line was counted.
struct MaterialSummary {
    std::vector<SummaryRow> rows;
    int tag = 0;  // 0 after 明細, 1 after 品種
    // Three entries per group (amount, cost amount, profit) for group 0 = materials and the expense
    // groups 1-5 at index group × 3; an empty text for a group that did not occur.
    std::array<std::string, 18> groups{};
    // Amount, cost amount and profit of each major-category subtotal in turn.
    std::vector<std::string> majors;
    std::optional<int> supplier;
    double grandAmount = 0;
    double grandCost = 0;
    // The scope labels LKouNo2 and LKouName2.
    std::string scopeNumber;
    std::string scopeName;

    bool empty() const { return rows.empty(); }
};

// Builds the rows from the counted lines in the order of index "MeiIX5" (category, code, unit
// price, cost price). `categoryName` gives the name of a category code (empty when unknown).
// Throws core::MoneyRangeError for an amount beyond the money form.
MaterialSummary BuildMaterialSummary(const std::vector<SummaryLine>& lines,
                                     const SummaryConditions& conditions, const ExpenseGroups& groups,
                                     const std::function<std::string(int)>& categoryName);

// Reads the counted lines of estimate `key` from the work tables of `tables` and builds the
// summary. A line counts when its kind is 0-3 or 7, its category is not 0, its supplier is the
// chosen one, and its item is one of `conditions.items` or, with no items chosen, item 0 or an
// item that a line links (its item row's fFLG set). Item categories come from the masters.
MaterialSummary SummariseMaterials(const core::CalcTables& tables, std::string_view key,
                                   const SummaryConditions& conditions);

// The supplier box's entries after "指定無し": "code name" of every supplier, in the supplier
// table's order, that some line of estimate `key` carries.
std::vector<std::string> SupplierEntries(const core::CalcTables& tables, std::string_view key);

// The supplier code of a supplier box entry: its text up to the first blank.
std::optional<int> SupplierCodeOf(std::string_view entry);

// A summary row of one item, read back for the unit-price change.
struct SummaryPriceRow {
    std::string code;   // column 0
    std::string name;   // column 1
    int category = 0;   // column 19
    std::string price;  // column 5 as shown
    std::string cost;   // column 7 as shown
};

// Whether a grid row may have its unit price changed: not the first data row, a unit price shown,
// and not a lump-sum row (quantity "1" and unit "式").
bool PriceChangeAllowed(const MaterialSummary& summary, int row);

// A number as the grid shows it ("#,##0.###"), read back; 0 for an empty or unreadable text.
double SummaryNumber(std::string_view text);

// Sets unit price and cost price of the lines of estimate `key` that the summary row stands for:
// item lines (code 1000 or above) of the chosen items (any item when `items` is empty) with the
// row's category, code and name (a row holds the lines of one name) whose unit price and cost
// equal the old ones as money. `lines` is the window's line table object; its range is replaced
// by the estimate's whole key, its events stay as they are (the caller detaches them). Returns the
// number of lines changed.
int ChangeSummaryPrices(db::Table& lines, std::string_view key, const std::vector<std::string>& items,
                        int category, std::string_view code, std::string_view name, double oldPrice,
                        double oldCost, double newPrice, double newCost);

// --- the conditions dialog's item tree ---

// A node of the tree of construction items: the root stands for item 0, every other node for a
// link line and the item it links.
struct ItemBranch {
    int number = 0;
    std::string text;
    std::vector<ItemBranch> children;
};

// The text of a node: the code padded with blanks to three characters, and a blank and the link
// line's name when it has one.
std::string ItemBranchText(std::string_view code, std::string_view name);

// The tree of estimate `key`: the root ("0  " and the construction name) and under each item a
// node per link line in line order. An item met again on its own path gets its node but is not
// walked again; an item linked from two lines gets a node under each.
ItemBranch ReadItemBranches(const core::CalcTables& tables, std::string_view key);

}  // namespace estimate
