// The fixed layouts of the master lists: page values, band heights and every caption and row field
// with its place. Nothing of these lists is read from a layout file; the lists are drawn from
// these tables alone.
#pragma once

#include <span>
#include <string_view>

namespace printing {

// The twelve list forms, one layout each.
enum class MasterListForm {
    TFrmQrTnt2,
    TFrmQrTis,
    TFrmQrFuk,
    TFrmQrKis,
    TFrmQrJMe,
    TFrmQrHsy,
    TFrmQRPrh,
    TFrmQrSet,
    TFrmQrSya,
    TFrQrTisB4,
    TFrQrHsyB4,
    TFrmQrHme,
};
inline constexpr int kMasterListFormCount = 12;

// What a row label shows. Header labels are always fixed captions.
enum class ListValue {
    Caption,          // the text itself
    Field,            // the field of that name of the current row
    ListCode,         // the code field of the list's table (persons, remarks, units ...)
    ListName,         // the name field of the list's table
    ListNameCaption,  // the name column's caption of the list
    RoundingName,     // from fHasu
    RangeKindName,    // from fSyuTai
    RecalcName,       // from fKeiKu
    FormulaName,      // the composite unit-price formula named by fFTanCD
    GroupName,        // the customer group named by fCD2
    SetCode,          // head row of a set: its code
    SetName,          // head row of a set: the item name of its code
    PartField,        // part row of a set: the field of that name
    PartName,         // part row of a set: the item name of its part code
};

// One label in design pixels of a 96-dpi surface, within its band.
struct ListLabelDef {
    int x = 0;
    int y = 0;
    int w = 0;
    bool right = false;  // right-aligned, else left
    bool fit = false;    // sized to its text, else its designed box 16 pixels high
    ListValue value = ListValue::Caption;
    std::string_view text;  // the caption, or the field's name
};

struct ListLayout {
    std::string_view formName;
    // Page values in tenths of a millimetre.
    int leftMargin = 100;
    int rightMargin = 100;
    int topMargin = 100;
    int bottomMargin = 100;
    int designPageWidth = 2100;
    bool b4 = false;  // one column, landscape, labels of the title band never moved
    // Band heights in design pixels.
    int titleHeight = 0;
    int headerHeight = 0;
    int rowHeight = 0;
    // The title band: the title (bold, at 8) and the fitted range note, date and page number.
    int titleWidth = 0;
    bool titleFit = false;
    int noteX = 0;
    int dateX = 0;
    int pageX = 0;
    std::span<const ListLabelDef> header;
    std::span<const ListLabelDef> rows;
};

const ListLayout& listLayout(MasterListForm form);

// Design pixels to tenths of a millimetre (x 254 / 96), kept exact for band heights.
inline constexpr long double DesignToTenths(int pixels) {
    return static_cast<long double>(pixels) * 254 / 96;
}

// Every label is drawn in this font at 11 points; titles bold.
inline constexpr std::string_view kListFontName = "ＭＳ Ｐゴシック";
inline constexpr int kListFontSize = 11;
// Fixed labels are this many design pixels high.
inline constexpr int kFixedLabelHeight = 16;

}  // namespace printing
