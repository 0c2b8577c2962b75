#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/money.h"
#include "printing/tfrmqr0.h"

namespace db {
class Table;
}

// What the material-summary and purchase-order reports share: the rows of the estimate window's
// material grid they print, the rules that tell its row kinds apart, the detail labels both fill
// from a row, and the drawing of their header, row and footer bands.
namespace printing {

inline constexpr int kMaterialGridColumns = 20;
// One row of the material grid, cells by column number.
using MaterialGridRow = std::array<std::string, kMaterialGridColumns>;
// The columns the reports read.
enum MaterialGridColumn : std::size_t {
    kMatCode = 0,  // item code; category code on headings
    kMatName = 1,
    kMatQty = 2,
    kMatCostQty = 3,
    kMatUnit = 4,
    kMatPrice = 5,
    kMatAmount = 6,
    kMatCostPrice = 7,
    kMatCostAmount = 8,
    kMatProfit = 9,
    kMatRate = 10,
    kMatHours = 11,
    kMatMasterPrice = 12,
    kMatMasterCost = 13,
    kMatItemNumber = 14,
    kMatExpCD1 = 15,
    kMatExpCD2 = 16,
    kMatListPrice = 17,
    kMatListAmount = 18,
};

// The estimate window's material page as the two reports read it. Read only during a run.
struct MaterialGrid {
    // The grid as shown: row 0 the column titles (never printed), rows 1.. the summary rows.
    std::vector<MaterialGridRow> Rows;
    // The supplier box's text: "指定無し", or the supplier code, a blank and the name.
    std::string SupplierText;
    // The supplier master "M6HAT.db"; opened for the look-up when closed, and closed again. Null:
    // no supplier is found and items 142 and 143 keep their captions.
    db::Table* Suppliers = nullptr;

    // The last row that is printed (0 when there are only titles).
    int LastRow() const { return Rows.empty() ? 0 : static_cast<int>(Rows.size()) - 1; }
};

// A summary row without estimate quantity, unit price and amount: a category heading, of which
// the material summary prints code and name only.
bool IsSummaryHeadingRow(const MaterialGridRow& row);

// How the purchase order takes a grid row.
enum class OrderRowClass {
    Heading,  // no estimate quantity and no unit price: a category heading, subtotal or total
    NoCode,   // a code cell of blanks only: passed over
    Item,     // printed
};
OrderRowClass ClassifyOrderRow(const MaterialGridRow& row);

// The category a heading row sets: its code cell as a whole number, 0 when empty. Throws
// ReportDataError naming grid row `gridRow` for a code that is no whole number.
std::int16_t HeadingCategory(const MaterialGridRow& row, int gridRow);

// The supplier code at the start of the supplier box's text (before the first blank). Throws
// ReportDataError for a text that does not begin with a whole number.
int SupplierCodeOfText(std::string_view text);
// The supplier's name in the supplier box's text: what follows the first blank; empty for a text
// without one ("指定無し").
std::string SupplierNameOfText(std::string_view text);

// The name a purchase order's file is proposed under: `stem` (the estimate's caption or file name),
// the supplier's name from the box's text and "発注書", blank-separated ("A-001 鈴木設備 発注書"),
// so that the orders of an estimate's suppliers are told apart; without a supplier's name, `stem`
// and "発注書". Characters no file name may hold become "_".
std::string PurchaseOrderFileTitle(std::string_view stem, std::string_view supplierText);

// A grid cell that the report cannot read: it ends the run, naming the row.
class ReportDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number cell of grid row `gridRow` as an amount (ParseAmountText); a cell of digits, signs and
// points that is still no number throws ReportDataError naming the row.
core::Money GridAmount(std::string_view cell, int gridRow);

// The purchase order's sums over the rows printed so far, four decimals each.
struct OrderTotalSums {
    core::Money Amount;      // column 6
    core::Money CostAmount;  // column 8
    core::Money Hours;       // column 11

    void Add(const MaterialGridRow& row, int gridRow);
};

// The footer's running totals (items 103-107) as label texts, in item order. An item whose value
// prints nothing has an empty text (106 while the amount sum is 0, zeros when `amountZeroBlank`,
// the report option 金額 ｾﾞﾛ 印刷 being set).
std::vector<std::pair<int, std::string>> RunningTotalTexts(const OrderTotalSums& totals,
                                                           bool amountZeroBlank);

// Every label whose name begins "KPr2" (the detail band, any design, companions included) is set
// to a single blank, so an item a row does not fill is not drawn.
void BlankDetailLabels(TFrmQr0& form);

// The item name into labels 026, 150 and 323 of detail design `design`: split at single-byte
// underscores, underscores printed as blanks with "HinUBFlg", 026 with its designed alignment, and
// with GroupItemNames a name equal to the one printed last shown as the repeat mark.
void FillItemNameLabels(TFrmQr0& form, int design, const std::string& name);

// The row's items both reports print in detail design `design`: quantities (027, 045) and prices
// (029, 046, 051, 052, and 325 with `listPrice`) read as numbers and written in the layout's number
// formats; unit, amounts, profit, rate, hours, item number and external codes (028, 030, 047-050,
// 025, 177, 301, and 326 with `listPrice`) as the grid shows them. Code and name are the caller's.
void FillGridRowLabels(TFrmQr0& form, int design, const MaterialGridRow& row, int gridRow, bool listPrice);

// The designs the page-design map gives the form's current page kind.
struct PageDesigns {
    int header = 1;  // page header
    int title = 1;   // column header
    int detail = 1;
    int footer = 1;
};
PageDesigns DesignsOfPage(const TFrmQr0& form);

// The page header and column-header bands at `top`, clipped to their height on a white brush, and
// the backgrounds of the detail band's page-level grids; nothing in a cancelled run.
void DrawMaterialHeader(TFrmQr0& form, long double top);
// A list page's page header of design `d.header` at `top`, clipped from `clipLeft` down by the height
// of it and column header `d.title`; then the column header, unclipped (on a later page the first
// page's column header, design 1, sits right under the page's own header), and the backgrounds of
// detail design `d.detail`'s page-level grids. The caller leaves out a cancelled run and a skipped
// page and chooses the brush.
void DrawListHeader(TFrmQr0& form, const PageDesigns& d, long double top, long double clipLeft,
                    bool laterPage);
// One band occurrence at `top`, clipped from `top` down by `height` (to the page's bottom when
// `height` is negative), on a white brush; nothing in a cancelled run.
void DrawClippedBand(TFrmQr0& form, const TQRContainer& band, int bandNo, int design, long double top,
                     long double height);

// The page-number labels (item 002 of bands 1-3, designs 1 and 2) for the form's section page.
void FillPageNumbers(TFrmQr0& form);

}  // namespace printing
