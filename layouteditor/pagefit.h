#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"

// Whether each page layout in use fits its paper: its page header, detail title, rows of detail
// and page footer against the paper's length less the top and bottom margins, with the band
// heights and rows the layout prints with (borrowed heights and automatic rows included).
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
    // The layout whose height each band slot prints with: the layout itself, or the one whose
    // objects a band without objects of its own prints.
    std::array<int, 4> HeightsFrom{};
};

// The layouts in use that are longer than their paper, in layout order. Throws LayoutEditError
// naming the field when a page value is no number.
std::vector<PageOverflow> PageOverflows(const LayoutDocument& layout);

// "ﾚｲｱｳﾄ「…」は用紙に収まりません。…" naming the layout, what its bands take and the excess,
// and the bands whose heights come from another layout.
std::string PageOverflowMessage(const PageOverflow& overflow);

// A page value the layout cannot be printed or saved with, found before the layout is changed.
struct PageLimit {
    enum Kind { Width, Length, Rows };
    Kind What = Width;
    int Layout = 0;  // Rows: the layout 1..7
    std::string Message;
};

// A paper whose width or length leaves nothing between its margins. Throws LayoutEditError
// naming the field when a page value is no number.
std::optional<PageLimit> PaperLimitExceeded(const LayoutDocument& layout);

// The first layout in use with a grid on its detail band that cannot hold the layout's rows (255
// rows, and rows × detail height within 3276.7 mm). Throws as PaperLimitExceeded.
std::optional<PageLimit> GridRowsExceeded(const LayoutDocument& layout);

// Layout 1 with detail rows on a detail band 0 mm high: the files keep its rows as 0 then, so
// the rows are refused rather than lost on saving. Throws as PaperLimitExceeded.
std::optional<PageLimit> RowsWithoutDetailHeight(const LayoutDocument& layout);

// A grid on the detail band holds the page's rows: at most 255 of them, and their height (rows ×
// detail height, in 0.1 mm) at most 3276.7 mm.
bool GridHoldsRows(int rows, int detailTenths);

// The message of a layout whose grids on the detail band cannot hold its rows, naming the limits.
std::string GridRowsMessage(const LayoutDocument& layout, int layoutNo, int rows);

}  // namespace layouteditor
