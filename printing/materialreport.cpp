/*
 * Turns rows of the material grid into label captions and running totals, and draws the bands that
 * carry them. A row is first classified, then its cells are parsed, formatted and put into the
 * labels of one detail design, and the band is printed clipped to its area. State between rows
 * lives in the form, such as the last printed item name, and in the caller's totals. Labels keep
 * their captions from row to row, so blanking them has to come before filling. Unreadable cells
 * surface as ReportDataError with the grid row in the text.
 */
#include "printing/materialreport.h"

#include <limits>
#include <optional>

#include "core/rounding.h"
#include "platform/print/canvas.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeqrlabel.h"
#include "printing/estimatereport.h"
#include "printing/layoutslots.h"
#include "printing/numberitems.h"
#include "printing/zeqrio.h"

namespace printing {

namespace {

using core::Money;
using printables::TAlignment;
using printables::TZEQRLabel;

std::string gridRowPrefix(int gridRow) {
    return "材料集計 " + std::to_string(gridRow) + " 行目: ";
}

// Never returns, which is what lets the callers dereference their optional right after the check.
[[noreturn]] void notAnInteger(std::string_view text, const std::string& where) {
    throw ReportDataError(where + "'" + std::string(text) + "' は有効な整数値ではありません。");
}

// Detail labels are named with 20 plus the design number, so design 2 uses prefix 22. A layout
// without the item is normal, and the value is then dropped.
void setDetailCaption(TFrmQr0& form, int design, int item, const std::string& text) {
    if (auto* label = form.Find<TZEQRLabel>(ItemLabelName(20 + design, item))) {
        label->SetCaption(text);
    }
}

// Converts a page position to canvas pixels by taking off the form's page offset. Use it for
// positions only; a height must be converted without the offset.
int pagePixelX(const TFrmQr0& form, long double tenths) {
    return TenthMmToPixelX(form.DpiX, tenths) - form.PageOffsetX;
}
int pagePixelY(const TFrmQr0& form, long double tenths) {
    return TenthMmToPixelY(form.DpiY, tenths) - form.PageOffsetY;
}

}  // namespace

// The test is for truly empty cells, so one holding a blank or "0" makes the row an ordinary one.
// The amount counts here but not in ClassifyOrderRow: a row with only an amount of "12000" is no
// heading for the summary, yet is a heading for the order.
bool IsSummaryHeadingRow(const MaterialGridRow& row) {
    return row[kMatQty].empty() && row[kMatPrice].empty() && row[kMatAmount].empty();
}

OrderRowClass ClassifyOrderRow(const MaterialGridRow& row) {
    // Tested before the code, so a subtotal row without a code is still a Heading and not NoCode.
    if (row[kMatQty].empty() && row[kMatPrice].empty()) {
        return OrderRowClass::Heading;
    }
    if (text::trimBlanks(row[kMatCode]).empty()) {
        return OrderRowClass::NoCode;
    }
    return OrderRowClass::Item;
}

std::int16_t HeadingCategory(const MaterialGridRow& row, int gridRow) {
    const std::string_view code = row[kMatCode];
    if (text::trimBlanks(code).empty()) {
        return 0;
    }
    const std::optional<int> value = text::parseInt(code);
    // The range check comes before the narrowing cast: a code of 40000 is a valid int but would
    // wrap to a wrong category in 16 bits, so it is reported like a text that is no number.
    if (!value || *value < std::numeric_limits<std::int16_t>::min() ||
        *value > std::numeric_limits<std::int16_t>::max()) {
        notAnInteger(code, gridRowPrefix(gridRow));
    }
    return static_cast<std::int16_t>(*value);
}

int SupplierCodeOfText(std::string_view text) {
    // Without a blank, find gives npos and the whole text is taken as the code. "12 鈴木設備" gives
    // 12, while "指定無し" throws, so callers must deal with that choice first.
    const std::string_view code = text.substr(0, text.find(' '));
    const std::optional<int> value = text::parseInt(code);
    if (!value) {
        notAnInteger(code, "発注先: ");
    }
    return *value;
}

std::string SupplierNameOfText(std::string_view text) {
    const std::size_t blank = text.find(' ');
    return blank == std::string_view::npos ? std::string()
                                           : std::string(text::trimBlanks(text.substr(blank + 1)));
}

std::string PurchaseOrderFileTitle(std::string_view stem, std::string_view supplierText) {
    const std::string supplier = SupplierNameOfText(supplierText);
    std::string title = std::string(stem) + (supplier.empty() ? "" : " " + supplier) + " 発注書";
    for (char& c : title) {
        // The sign test matters where char is signed: bytes of Japanese characters are negative
        // there and would otherwise count as control characters below the blank. The replacement
        // runs over the finished title, so the stem and the supplier's name are both covered:
        // "A/1" with "12 鈴木" gives "A_1 鈴木 発注書".
        if ((c >= 0 && c < ' ') || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return title;
}

Money GridAmount(std::string_view cell, int gridRow) {
    try {
        return ParseAmountText(cell);
    } catch (const AmountTextError& e) {
        // The parser knows only the cell text, so the error is thrown again with the grid row in
        // front, letting the user find the cell.
        throw ReportDataError(gridRowPrefix(gridRow) + e.what());
    }
}

// The cells are parsed and added one after another, so after an exception the totals may already
// hold part of the row and must not be used further.
void OrderTotalSums::Add(const MaterialGridRow& row, int gridRow) {
    Amount += GridAmount(row[kMatAmount], gridRow);
    CostAmount += GridAmount(row[kMatCostAmount], gridRow);
    Hours += GridAmount(row[kMatHours], gridRow);
}

std::vector<std::pair<int, std::string>> RunningTotalTexts(const OrderTotalSums& totals,
                                                           bool amountZeroBlank) {
    const std::string amount = amountZeroBlank ? "#" : "#0";
    const Money profit = totals.Amount - totals.CostAmount;
    std::string rate;
    // Guards the division. Sums of 1000 and 750 give a profit of 250 and a rate of "25.0"; with an
    // amount of 0 the rate stays empty even when there are costs.
    if (totals.Amount.ticks() != 0) {
        rate = text::formatFloat("0.0", profit.toReal() / totals.Amount.toReal() * 100);
    }
    return {
        {103, text::formatFloat(amount, totals.Amount.toReal())},
        {104, text::formatFloat(amount, totals.CostAmount.toReal())},
        {105, text::formatFloat(amount, profit.toReal())},
        {106, rate},
        {107, text::formatFloat(amountZeroBlank ? "0.0000;;#" : "0.0000", totals.Hours.toReal())},
    };
}

// Has to run before a row's labels are filled, as it overwrites all of them. Without it, an item
// the next row leaves alone would print the previous row's text.
void BlankDetailLabels(TFrmQr0& form) {
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent& c = form.Components(i);
        if (c.Name().starts_with("KPr2")) {
            if (auto* label = c.As<TZEQRLabel>()) {
                label->SetCaption(" ");
            }
        }
    }
}

void FillItemNameLabels(TFrmQr0& form, int design, const std::string& name) {
    const int prefix = 20 + design;
    TComponent* nameLabel = form.FindComponent(ItemLabelName(prefix, 26));
    auto* label026 = nameLabel != nullptr ? nameLabel->As<TZEQRLabel>() : nullptr;
    auto* label150 = form.Find<TZEQRLabel>(ItemLabelName(prefix, 150));
    auto* label323 = form.Find<TZEQRLabel>(ItemLabelName(prefix, 323));
    // The split depends on which of the extra labels the layout has, so the same name can give a
    // different first part in another design.
    const ItemNameParts parts = SplitItemName(name, label150 != nullptr, label323 != nullptr, form.HinUBFlg);
    if (label026 != nullptr) {
        // The repeat mark below leaves the label left-aligned, so the designed alignment, kept in
        // the component's Tag, is restored for each row before the name is set.
        label026->SetAlignment(DesignedAlignment(nameLabel->Tag));
        label026->SetCaption(parts.name);
    }
    if (label150 != nullptr) {
        label150->SetCaption(parts.name2);
    }
    if (label323 != nullptr) {
        label323->SetCaption(parts.name3);
    }
    if (!form.GroupItemNames) {
        // Keeps a placeholder while grouping is off, so no earlier item name is left behind for a
        // later comparison.
        form.LastItemName = "?";
    } else if (parts.name == form.LastItemName) {
        if (label026 != nullptr) {
            // Only the first part is compared and replaced; labels 150 and 323 still show their
            // own parts. The stored name is left as it is, so three equal names in a row print as
            // the name and two marks.
            label026->SetCaption(form.RepString);
            label026->SetAlignment(TAlignment::taLeftJustify);
        }
    } else {
        form.LastItemName = parts.name;
    }
}

void FillGridRowLabels(TFrmQr0& form, int design, const MaterialGridRow& row, int gridRow, bool listPrice) {
    const int prefix = 20 + design;
    const bool dropZero = form.ReportOptions[1] != 0;
    const bool qtyZeroBlank = form.ReportOptions[2] != 0;
    const bool priceZeroBlank = form.ReportOptions[3] != 0;
    // The quantity-one rule of the estimate reports does not apply to summary rows.
    for (const auto& [item, column] : {std::pair{27, kMatQty}, std::pair{45, kMatCostQty}}) {
        FormatNumberItem(form, prefix, item, GridAmount(row[column], gridRow), form.DecimalAlign,
                         core::QtyDecimals, dropZero, qtyZeroBlank);
    }
    // Cells in this list are parsed and rewritten in the layout's number format, so a bad one ends
    // the run. Those in `texts` are copied as shown and cannot fail here. Each pair is the label's
    // item number and the grid column.
    std::vector<std::pair<int, std::size_t>> prices{
        {29, kMatPrice}, {46, kMatCostPrice}, {51, kMatMasterPrice}, {52, kMatMasterCost}};
    std::vector<std::pair<int, std::size_t>> texts{
        {28, kMatUnit},  {30, kMatAmount},     {47, kMatCostAmount}, {48, kMatProfit}, {49, kMatRate},
        {50, kMatHours}, {25, kMatItemNumber}, {177, kMatExpCD1},    {301, kMatExpCD2}};
    if (listPrice) {
        prices.emplace_back(325, kMatListPrice);
        texts.emplace_back(326, kMatListAmount);
    }
    for (const auto& [item, column] : prices) {
        FormatNumberItem(form, prefix, item, GridAmount(row[column], gridRow), form.DecimalAlign,
                         core::PriceDecimals, dropZero, priceZeroBlank);
    }
    for (const auto& [item, column] : texts) {
        setDetailCaption(form, design, item, row[column]);
    }
}

PageDesigns DesignsOfPage(const TFrmQr0& form) {
    const int k = form.PageKind;
    // The values are matched to the PageDesigns members by position, so this order must follow the
    // struct: header, title, detail, footer.
    return {form.DesignMap[kPageHeaderSlot][k], form.DesignMap[kColumnHeaderSlot][k],
            form.DesignMap[kDetailSlot][k], form.DesignMap[kPageFooterSlot][k]};
}

void DrawMaterialHeader(TFrmQr0& form, long double top) {
    if (form.Tag != 0 || form.PageCanvas == nullptr) {
        return;
    }
    const PageDesigns d = DesignsOfPage(form);
    const long double height =
        form.BandHeights[kPageHeaderSlot][d.header] + form.BandHeights[kColumnHeaderSlot][d.title];
    print::Canvas& canvas = *form.PageCanvas;
    canvas.setBrush({print::kWhite, print::BrushStyle::Solid});
    canvas.setClipRect(print::Rect{pagePixelX(form, form.QR0.Page.LeftMargin), pagePixelY(form, top),
                                   form.PageWidth, pagePixelY(form, top + height)});
    form.PrintBand(form.QRBand1, 1, top, d.header);
    long double titleTop = top;
    // A later page without column-header objects of its own draws the first page's, moved by the
    // difference of the two page headers.
    if (form.PageNo > 1 && form.OwnDesignFlags[kColumnHeaderSlot][form.PageKind] == 0) {
        // Both bands come from QRBand1 and normally share one top, so the column header is moved
        // by changing that top. With a margin of 100, a page header of 300 here and one of 500 for
        // the design drawn, the top becomes 100 + 300 - 500 = -100, which pulls the columns up by
        // 200.
        titleTop = printables::RoundHalfAway(form.QR0.Page.TopMargin +
                                             form.BandHeights[kPageHeaderSlot][form.PageKind] -
                                             form.BandHeights[kPageHeaderSlot][d.title]);
    }
    form.PrintBand(form.QRBand1, 4, titleTop, d.title);
    // The clip covers the header bands only and must be lifted before the grid backgrounds, which
    // belong to the detail area.
    canvas.setClipRect(std::nullopt);
    form.FillGridBackgrounds(2, d.detail, top);
}

void DrawListHeader(TFrmQr0& form, const PageDesigns& d, long double top, long double clipLeft,
                    bool laterPage) {
    const int clipTop = pagePixelY(form, top);
    form.PageCanvas->setClipRect(print::Rect{
        pagePixelX(form, clipLeft),
        clipTop,
        form.PageWidth,
        clipTop + TenthMmToPixelY(form.DpiY, form.BandHeight(kPageHeaderSlot, d.header) +
                                                 form.BandHeight(kColumnHeaderSlot, d.title)),
    });
    form.PrintBand(form.QRBand1, 1, top, d.header);
    // The canvas is checked again because the form holds it and PrintBand has run since it was
    // first used.
    if (form.PageCanvas != nullptr) {
        form.PageCanvas->setClipRect(std::nullopt);
    }
    long double columnTop = top;
    // Here the design number alone decides, unlike DrawMaterialHeader, which looks at whether the
    // page kind has column-header objects of its own. The new top is worked out from the page's
    // top margin, not from `top`.
    if (laterPage && d.title == 1) {
        columnTop = printables::RoundHalfAway(static_cast<long double>(form.QR0.Page.TopMargin) +
                                              form.BandHeight(kPageHeaderSlot, d.header) -
                                              form.BandHeight(kPageHeaderSlot, 1));
    }
    form.PrintBand(form.QRBand1, 4, columnTop, d.title);
    form.FillGridBackgrounds(2, d.detail, top);
}

void DrawClippedBand(TFrmQr0& form, const TQRContainer& band, int bandNo, int design, long double top,
                     long double height) {
    if (form.Tag != 0 || form.PageCanvas == nullptr) {
        return;
    }
    print::Canvas& canvas = *form.PageCanvas;
    canvas.setBrush({print::kWhite, print::BrushStyle::Solid});
    // A height of 0 is not the open-ended case: it gives an empty clip area, and only a negative
    // one reaches down to the page's bottom.
    const int bottom = height < 0 ? form.PageHeight : pagePixelY(form, top + height);
    canvas.setClipRect(print::Rect{pagePixelX(form, form.QR0.Page.LeftMargin), pagePixelY(form, top),
                                   form.PageWidth, bottom});
    form.PrintBand(band, bandNo, top, design);
    canvas.setClipRect(std::nullopt);
}

void FillPageNumbers(TFrmQr0& form) {
    // No text means the labels keep whatever captions they have; they are not blanked.
    const std::optional<std::string> text = PageNumberText(form, form.SectionPageNo);
    if (!text) {
        return;
    }
    for (int band = 1; band <= 3; ++band) {
        for (int design = 1; design <= 2; ++design) {
            // Band and design form the label prefix, 11, 12, 21, 22, 31 and 32 in turn, and those
            // the layout lacks are skipped.
            if (auto* label = form.Find<TZEQRLabel>(ItemLabelName(band * 10 + design, 2))) {
                label->SetCaption(*text);
            }
        }
    }
}

}  // namespace printing
