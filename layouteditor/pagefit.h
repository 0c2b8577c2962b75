#pragma once

#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"

// Whether each page layout in use fits its paper: its page header, detail title, rows of detail
// and page footer against the paper's length less the top and bottom margins, with the band
// heights and rows the layout is written with (borrowed heights and automatic rows included).
namespace layouteditor {

struct PageOverflow {
    int Layout = 0;             // 1..7
    std::string Name;           // as the page dialog lists it: "2. 明細（２ページ目）"
    long double Needed = 0;     // mm the bands take
    long double Available = 0;  // mm between the top and bottom margins
    int Rows = 0;               // detail rows the layout prints
    // Rows of the layout's detail height that fit beside its other bands: what 自動 gives. 0 when
    // the layout has no detail rows, or none fit.
    int FittingRows = 0;
};

// The layouts in use that are longer than their paper, in layout order. Throws LayoutEditError
// naming the field when a page value is no number.
std::vector<PageOverflow> PageOverflows(const LayoutDocument& layout);

// "ﾚｲｱｳﾄ「…」は用紙に収まりません。…" naming the layout, what its bands take and the excess.
std::string PageOverflowMessage(const PageOverflow& overflow);

}  // namespace layouteditor
