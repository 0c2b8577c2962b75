#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "printables/tzeprintablesize.h"

// The design page of the editor without any widget: the paper and margins in surface pixels, the
// band heights of the page layout shown and the markers that follow them, the fitting of grids to
// their bands, the sample texts that follow the page design, the texts of the status bar, the View
// menu and the layout list, and the confirmation of the page design. The design window applies
// what these compute to its widgets.
namespace layouteditor {

// The paper of the design page in surface pixels at `ppi`.
struct DesignPaper {
    int Width = 0;
    int Height = 0;
    bool Landscape = false;
    // Left, top, right, bottom.
    std::array<int, 4> Margins{};
    friend bool operator==(const DesignPaper&, const DesignPaper&) = default;
};

// The paper list's item: B5 182 x 257 mm, A4 210 x 294 mm, B4 250 x 354 mm, A3 297 x 420 mm, the
// same landscape, 10 x 11 and 15 x 11 inches, or the typed custom size; empty margins are 0. Throws
// LayoutEditError naming the field for a size or margin that is no number, or when the current
// layout's rows are not empty and no integer.
DesignPaper ApplyPaper(const LayoutDocument& layout, int currentLayout,
                       int ppi = printables::kScreenPixelsPerInch);

// The bands of the design page in surface pixels, indexed by band number (1 page header, 2 detail,
// 3 page footer, 4 detail title; index 0 unused).
struct PageBands {
    std::array<int, 5> Height{};
    bool TitleShown = true;
    bool DetailShown = true;
    // The dotted line across the detail band at the height of one row.
    bool RowLineShown = false;
    int RowLineTop = 0;

    // Top of the band on the page: the bands stack from the top margin in the order header,
    // detail title, detail, footer; a hidden band takes no room.
    int Top(int band, int topMargin) const;
    int Bottom(int band, int topMargin) const { return Top(band, topMargin) + Height[band]; }
    friend bool operator==(const PageBands&, const PageBands&) = default;
};

// The bands for the current layout from its row of the layout table. A layout without a name leaves
// the bands as they are. Rows 0 hides the detail band; for report kinds 1 and 5 the detail band is
// every row of the page and the row line marks the first. Throws LayoutEditError naming the field
// for a height or row count that is no number.
PageBands ApplyPageBands(const LayoutDocument& layout, int currentLayout, const PageBands& current,
                         int ppi = printables::kScreenPixelsPerInch);

// The ruler's markers: tops on the page, and whether S (detail title) and D (detail) are shown.
struct BandMarkers {
    int S = 0;
    int D = 0;
    int F = 0;
    int E = 0;
    bool SShown = true;
    bool DShown = true;
    friend bool operator==(const BandMarkers&, const BandMarkers&) = default;
};
BandMarkers MarkersOf(const PageBands& bands, int topMargin);

// Every rule, detail and take-off grid of the band gets its layout's band height: on the detail
// band of report kinds 1 and 5 the rows per page times the row height with that many rows, else the
// band's own height. Pixel height and Size height both change; Left, Top and Width stay.
void FitGridsToBand(LayoutDocument& layout, int band, int ppi = printables::kScreenPixelsPerInch);

// The page-number labels "KPrt12" and "KPrt22" take the sample text of the page-number style again.
void RefreshPageNumberSamples(LayoutDocument& layout);

// Whether the date samples must be written again after the page design changed from
// (oldSeparator, oldStyle) to (newSeparator, newStyle): styles 1 and 2 count as one.
bool DateSamplesChanged(const std::string& oldSeparator, int oldStyle, const std::string& newSeparator,
                        int newStyle);
// On the detail band only: print items 299 and 302 and grid columns of those items take their
// sample texts again.
void RefreshDateSamples(LayoutDocument& layout);

// The status bar's report kind and page design: "見積書 設計 ： " and the layout's name for an
// estimate, else the kind, "設計 ： ", the page number and "ﾍﾟｰｼﾞ".
std::string ShowReportKind(const LayoutDocument& layout, int page);

// The View menu's item of layout n (1-7): its caption with its access key and whether it is enabled.
struct LayoutMenuItem {
    std::string Caption;
    bool Enabled = true;
    friend bool operator==(const LayoutMenuItem&, const LayoutMenuItem&) = default;
};
LayoutMenuItem UpdateLayoutMenu(const LayoutDocument& layout, int n);

// The page design dialog's layout list: layouts 1 and 2, and for report kinds 1 and 3 layouts 3 to
// 7 by name or as "未使用".
std::vector<std::string> RebuildLayoutList(const PageDesign& page, int reportKind);
inline std::vector<std::string> RebuildLayoutList(const LayoutDocument& layout) {
    return RebuildLayoutList(layout.Page, layout.ReportKind);
}

// The band and row edits of the page design dialog for the layout chosen in it.
struct LayoutRowEdits {
    int Row = 0;  // table row: layout - 1
    std::string Header;
    std::string Title;
    std::string Detail;
    std::string Footer;
    std::string Rows;
    bool Auto = false;
};

// The objects of layouts 3-7 whose row has no name: the page design's confirmation removes them.
std::vector<std::string> ObjectsOfUnusedLayouts(const LayoutDocument& layout);
// The page design confirmed: the layout is modified; a named row takes the dialog's edits (an empty
// edit as "0"); the objects of layouts given up are removed, from the selection too.
void ConfirmPageDesign(LayoutDocument& layout, EditorState& state,
                       const std::optional<LayoutRowEdits>& edits = std::nullopt);

// An object of layout `layoutNo` is shown on the surface: its name's layout digit is that layout.
bool ShownOnLayout(const std::string& name, int layoutNo);

}  // namespace layouteditor
