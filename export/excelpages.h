#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/money.h"
#include "core/taxtotals.h"
#include "platform/sheet/workbook.h"

// The page plan and the cell texts of the fixed-layout spreadsheet export, without a workbook: where
// each page's head, heading row, carry-in row, lines and foot row go, and what a number looks like.
namespace exports {

// The number texts of the detail pages: ",#" amounts, ",#.###" quantities, ",#.#" prices; the value
// is taken to four decimals first. Zero gives the empty text.
inline constexpr std::string_view kAmountPattern = ",#";
inline constexpr std::string_view kQuantityPattern = ",#.###";
inline constexpr std::string_view kPricePattern = ",#.#";
std::string ExcelNumberText(std::string_view pattern, double value);

// A detail number as a cell holds it: a number is stored as the value its text shows (rounded to
// the pattern's decimals) with a number format that shows it as that text ("#,###" and one "0"
// per decimal the text has; zero shows empty), so a spreadsheet can add the cells up. A field
// that is no number stays the text it is; an empty field leaves the cell empty.
struct ExcelNumberCell {
    std::optional<double> number;
    std::string format;  // with a number
    std::string text;    // without one
};
ExcelNumberCell ExcelNumberCellOf(std::string_view pattern, double value);
ExcelNumberCell DetailNumberCellOf(std::string_view pattern, std::string_view fieldText);
// Writes such a cell; a number gets its format, a text keeps the cell's format.
void PutNumberCell(sheet::Worksheet& ws, int row, int col, const ExcelNumberCell& cell);

// The print scale (percent) that puts every planned page of the sheet on one sheet of its paper:
// pages run between the manual breaks to the last row with a cell, a row without a height of its
// own has the sheet's default, and the printable height is the paper's less the top and bottom
// margins. 0 (no scale) when every page fits or the paper is not one of the layouts' (A4, B5).
int FitPrintScale(const sheet::Worksheet& ws);

// The amount a line adds to the carry total: its amount field as a number; an empty or
// non-numeric field adds 0.
core::Money CarryAmountOf(std::string_view fieldText);

// CbSiki: the unit price stays empty when the quantity is exactly 1 and the unit, single-byte blanks
// trimmed, is "式" ("式" followed by an ideographic space keeps its price).
bool BlankUnitPrice(bool siki, std::string_view quantityText, std::string_view unit);

// The name and specification cells of a line (fMei): with `splitNameSpec` 1 the first "_" splits
// name and specification; with 0 and "HinUBFlg" the first "_" shows as a blank.
struct NameSpec {
    std::string name;
    std::string spec;
};
NameSpec NameSpecCells(const std::string& mei, int splitNameSpec, bool hinUBFlg);

// The cover's amount, tax and total by the tax mode fZSyori (core::HeaderTaxTotals); any mode
// other than 1 to 3 shows 0 for all three.
core::TaxTotals CoverAmountsOf(int zSyori, int zHasu, int zRitsu, double kin, double zei, double souKin);

// The geometry of the detail pages (layout parameters 3, 4 and 11) and the options that shape them.
struct PagePlanParams {
    int firstHeadingRow = 1;
    int firstCapacity = 1;  // line slots of the first page, the carry-in row included
    int laterCapacity = 1;
    bool pageBreak = true;      // CbPageBreak
    bool sheetPerItem = false;  // CbSheet
    bool carryIn = false;       // EdZenyo is not empty
    // The cover ends its own page: the first detail page gets a head, whose title row is then
    // firstHeadingRow.
    bool coverOwnPage = false;
    int itemNameGap = 1;  // rows from a page head's title row to its item-name row
};

struct PlannedPage {
    std::size_t sheet = 0;  // 0 the first worksheet
    int pageNumber = 1;
    std::optional<int> pageNumberRow;  // "P. " + number (with page breaks)
    std::optional<int> titleRow;       // the page head: title row, then the item-name row
    std::optional<int> itemNameRow;
    int headingRow = 0;
    std::optional<int> carryInRow;
    core::Money carryIn;
    // The lines of the page: index into the item's lines and their row.
    std::vector<std::pair<std::size_t, int>> lines;
    int footRow = 0;
    bool itemEnds = false;        // the foot row closes the item (total) or carries on (次葉)
    core::Money footTotal;        // the item's running total up to this page
    std::optional<int> breakRow;  // the manual break above this row (column A, foot + 2)
};

struct PlannedItem {
    bool newSheet = false;  // a worksheet is added for the item, its page number in row 1
    std::size_t sheet = 0;
    std::vector<PlannedPage> pages;
};

// Lays construction items out on pages one after another, keeping the row cursor, the page number
// and the current worksheet from item to item.
class PagePlanner {
public:
    explicit PagePlanner(PagePlanParams params);

    // The pages of an item with these lines; `carry` is what each line adds to the carry total (0
    // for lines that do not count). `kouNo` 1 or more starts a worksheet with CbSheet.
    PlannedItem planItem(int kouNo, const std::vector<core::Money>& carry);

    int pageNumber() const { return pageNumber_; }
    std::size_t sheetCount() const { return sheet_ + 1; }

private:
    PagePlanParams params_;
    int row_;
    int linesUsed_;
    int capacity_;
    int pageNumber_ = 1;
    std::size_t sheet_ = 0;
};

// The manual page breaks each worksheet gets when items of `lineCounts` lines (with their item
// numbers) are planned one after another with `params`, the cover's own break (`coverBreak`) on the
// first; worksheets without a break count 0.
std::vector<int> PlannedBreakCounts(const PagePlanParams& params,
                                    const std::vector<std::pair<int, std::size_t>>& lineCounts,
                                    bool coverBreak);

}  // namespace exports
