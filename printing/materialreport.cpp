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

// Grid columns the reports read.
enum : std::size_t {
    kCode = 0,
    kName = 1,
    kQty = 2,
    kCostQty = 3,
    kUnit = 4,
    kPrice = 5,
    kAmount = 6,
    kCostPrice = 7,
    kCostAmount = 8,
    kProfit = 9,
    kRate = 10,
    kHours = 11,
    kMasterPrice = 12,
    kMasterCost = 13,
    kItemNumber = 14,
    kExpCD1 = 15,
    kExpCD2 = 16,
    kListPrice = 17,
    kListAmount = 18,
};

std::string rowPrefix(int gridRow) {
    return "材料集計 " + std::to_string(gridRow) + " 行目: ";
}

[[noreturn]] void notAnInteger(std::string_view text, const std::string& where) {
    throw ReportDataError(where + "'" + std::string(text) + "' は有効な整数値ではありません。");
}

// The designed alignment the layout reader keeps in the name label's tag.
TAlignment designedAlignment(int tag) {
    switch (tag) {
        case 1:
            return TAlignment::taRightJustify;
        case 2:
            return TAlignment::taCenter;
        default:
            return TAlignment::taLeftJustify;
    }
}

void setCaption(TFrmQr0& form, int design, int item, const std::string& text) {
    if (auto* label = form.Find<TZEQRLabel>(ItemLabelName(20 + design, item))) {
        label->SetCaption(text);
    }
}

int pixelX(const TFrmQr0& form, long double tenths) {
    return TenthMmToPixelX(form.DpiX, tenths) - form.PageOffsetX;
}
int pixelY(const TFrmQr0& form, long double tenths) {
    return TenthMmToPixelY(form.DpiY, tenths) - form.PageOffsetY;
}

}  // namespace

bool IsSummaryHeadingRow(const MaterialGridRow& row) {
    return row[kQty].empty() && row[kPrice].empty() && row[kAmount].empty();
}

OrderRowClass ClassifyOrderRow(const MaterialGridRow& row) {
    if (row[kQty].empty() && row[kPrice].empty()) {
        return OrderRowClass::Heading;
    }
    if (text::trimBlanks(row[kCode]).empty()) {
        return OrderRowClass::NoCode;
    }
    return OrderRowClass::Item;
}

std::int16_t HeadingCategory(const MaterialGridRow& row, int gridRow) {
    const std::string_view code = row[kCode];
    if (text::trimBlanks(code).empty()) {
        return 0;
    }
    const std::optional<int> value = text::parseInt(code);
    if (!value || *value < std::numeric_limits<std::int16_t>::min() ||
        *value > std::numeric_limits<std::int16_t>::max()) {
        notAnInteger(code, rowPrefix(gridRow));
    }
    return static_cast<std::int16_t>(*value);
}

int SupplierCodeOfText(std::string_view text) {
    const std::string_view code = text.substr(0, text.find(' '));
    const std::optional<int> value = text::parseInt(code);
    if (!value) {
        notAnInteger(code, "発注先: ");
    }
    return *value;
}

Money GridAmount(std::string_view cell, int gridRow) {
    try {
        return ParseAmountText(cell);
    } catch (const AmountTextError& e) {
        throw ReportDataError(rowPrefix(gridRow) + e.what());
    }
}

void OrderTotals::Add(const MaterialGridRow& row, int gridRow) {
    Amount += GridAmount(row[kAmount], gridRow);
    CostAmount += GridAmount(row[kCostAmount], gridRow);
    Hours += GridAmount(row[kHours], gridRow);
}

std::vector<std::pair<int, std::string>> RunningTotalTexts(const OrderTotals& totals, bool amountZeroBlank) {
    const std::string amount = amountZeroBlank ? "#" : "#0";
    const Money profit = totals.Amount - totals.CostAmount;
    std::string rate;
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
    const ItemNameParts parts = SplitItemName(name, label150 != nullptr, label323 != nullptr, form.HinUBFlg);
    if (label026 != nullptr) {
        label026->SetAlignment(designedAlignment(nameLabel->Tag));
        label026->SetCaption(parts.name);
    }
    if (label150 != nullptr) {
        label150->SetCaption(parts.name2);
    }
    if (label323 != nullptr) {
        label323->SetCaption(parts.name3);
    }
    if (!form.GroupItemNames) {
        form.LastItemName = "?";
    } else if (parts.name == form.LastItemName) {
        if (label026 != nullptr) {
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
    for (const auto& [item, column] : {std::pair{27, kQty}, std::pair{45, kCostQty}}) {
        FormatNumberItem(form, prefix, item, GridAmount(row[column], gridRow), form.DecimalAlign,
                         core::QtyDecimals, dropZero, qtyZeroBlank);
    }
    std::vector<std::pair<int, std::size_t>> prices{
        {29, kPrice}, {46, kCostPrice}, {51, kMasterPrice}, {52, kMasterCost}};
    std::vector<std::pair<int, std::size_t>> texts{{28, kUnit},       {30, kAmount},  {47, kCostAmount},
                                                   {48, kProfit},     {49, kRate},    {50, kHours},
                                                   {25, kItemNumber}, {177, kExpCD1}, {301, kExpCD2}};
    if (listPrice) {
        prices.emplace_back(325, kListPrice);
        texts.emplace_back(326, kListAmount);
    }
    for (const auto& [item, column] : prices) {
        FormatNumberItem(form, prefix, item, GridAmount(row[column], gridRow), form.DecimalAlign,
                         core::PriceDecimals, dropZero, priceZeroBlank);
    }
    for (const auto& [item, column] : texts) {
        setCaption(form, design, item, row[column]);
    }
}

PageDesigns DesignsOfPage(const TFrmQr0& form) {
    const int k = form.PageKind;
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
    canvas.setClipRect(print::Rect{pixelX(form, form.QR0.Page.LeftMargin), pixelY(form, top), form.PageWidth,
                                   pixelY(form, top + height)});
    form.PrintBand(form.QRBand1, 1, top, d.header);
    long double titleTop = top;
    // A later page without column-header objects of its own draws the first page's, moved by the
    // difference of the two page headers.
    if (form.PageNo > 1 && form.OwnDesignFlags[kColumnHeaderSlot][form.PageKind] == 0) {
        titleTop = printables::RoundHalfAway(form.QR0.Page.TopMargin +
                                             form.BandHeights[kPageHeaderSlot][form.PageKind] -
                                             form.BandHeights[kPageHeaderSlot][d.title]);
    }
    form.PrintBand(form.QRBand1, 4, titleTop, d.title);
    canvas.setClipRect(std::nullopt);
    form.FillGridBackgrounds(2, d.detail, top);
}

void DrawClippedBand(TFrmQr0& form, const TQRContainer& band, int bandNo, int design, long double top,
                     long double height) {
    if (form.Tag != 0 || form.PageCanvas == nullptr) {
        return;
    }
    print::Canvas& canvas = *form.PageCanvas;
    canvas.setBrush({print::kWhite, print::BrushStyle::Solid});
    const int bottom = height < 0 ? form.PageHeight : pixelY(form, top + height);
    canvas.setClipRect(
        print::Rect{pixelX(form, form.QR0.Page.LeftMargin), pixelY(form, top), form.PageWidth, bottom});
    form.PrintBand(band, bandNo, top, design);
    canvas.setClipRect(std::nullopt);
}

void FillPageNumbers(TFrmQr0& form) {
    const std::optional<std::string> text = PageNumberText(form, form.SectionPageNo);
    if (!text) {
        return;
    }
    for (int band = 1; band <= 3; ++band) {
        for (int design = 1; design <= 2; ++design) {
            if (auto* label = form.Find<TZEQRLabel>(ItemLabelName(band * 10 + design, 2))) {
                label->SetCaption(*text);
            }
        }
    }
}

}  // namespace printing
