#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"
#include "printables/tzehiroigrid.h"
#include "printing/reportstate.h"
#include "printing/tfrmqr0.h"

// The editor's build of the report form: a layout file read into printables and drawn page by page
// with the sample texts of its print items, one page per page layout in use, with as many sample
// detail rows as the layout holds per page. The two programs never share a report form, so this one
// lives beside the report engine's forms rather than among them.
namespace layouteditor {

// Tables indexed [band slot][page layout 1..7] (slot: printing::BandSlot, page header, detail title,
// detail, page footer); index 0 of a layout is unused.
template <class T>
using PreviewTable = printing::PerSlotAndDesign<T>;

// A take-off grid of the preview: always an object of the page, drawn by its band digit.
struct PreviewTakeOffGrid {
    std::string Name;
    int Band = 0;
    int Layout = 0;
    std::unique_ptr<printables::TZEHiroiGrid> Grid;
};

// The sample rows of a page that start on the paper: `top` is where the first row starts and
// `paperLength` the sheet's length, both in tenths of a millimetre. Rows of no height count once.
int RowsOnPaper(int rows, long double top, int rowHeight, long double paperLength);

class TFrmQr2 : public printing::TFrmQr0 {
public:
    TFrmQr2();  // runs FormCreate

    // ---- Preview state ----
    std::int16_t ReportKindOfLayout = 0;
    int PageType = 0;
    int PageWidthPx = 0;
    int PageHeightPx = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    // Height of one detail row of the current page type, tenths of a millimetre.
    int RowHeight = 0;
    int RowNo = 0;
    PreviewTable<int> BandHeight{};
    printing::PerDesign<std::int16_t> RowsPerPage{};
    // The layout whose objects print on that band of that layout.
    PreviewTable<std::int16_t> BandSource{};
    // Layouts 2..7 have objects of their own on the band.
    PreviewTable<bool> HasBandObjects{};
    // Layouts 3..7 have a name.
    printing::PerDesign<bool> LayoutUsed{};
    // Layout 2 has objects of the page on the band.
    std::array<bool, printing::kBandSlots> PageObjects{};
    bool AnyPageObjects = false;
    bool NoRowsOnFirstPage = false;

    // The page values the sample texts of print items follow (date style, page-number style, report
    // kind); null: a layout's defaults of the file's report kind.
    const LayoutDocument* SampleLayout = nullptr;
    // Where the pictures a layout names are looked up: the folder of the layout being edited.
    std::string PictureFolder;
    // The take-off grids in drawing order.
    std::vector<PreviewTakeOffGrid> TakeOffGrids;

    void FormCreate();
    // Builds the printables from a layout file of 207-byte records. The resolution is the caller's
    // screen's and nothing depends on it. Throws LayoutFileError naming the file when it cannot be
    // read.
    void LoadPreviewLayout(const std::string& FileName, int PixelsPerInch);
    // Every page of the layout to the preview or the printer (PreviewMode); Tag afterwards:
    // 0 done, printing::kRunCancelled, printing::kPrintFromPreview. Throws print::PageOutputError
    // when the output cannot be had.
    void RunPages();

    // Page layout 1 always prints; another one when it has objects on some band.
    bool LayoutPrinted(int Layout) const;

    void DrawHeaderBands(long double Y);
    void DrawDetailRow(long double Y);
    void DrawFooterBand(long double Y);
    // The band's printables of band digit BandDigit and layout digit LayoutDigit, at the band's
    // vertical place Y (tenths of a millimetre) and the left margin.
    void PrintBand(const printing::TQRContainer& Band, int BandDigit, long double Y, int LayoutDigit);
    // The backgrounds of the page's grids of band digit BandDigit and layout Source, never above Y.
    void FillGridBackgrounds(int BandDigit, int Source, long double Y);
    void DrawPageLineGrids();
    void DrawPageDetailGrids();
    void DrawPageTakeOffGrids();

private:
    void readHeader(const std::string& record);
    void finishLayouts();
    // Page grids that lie on layout `source` of page type PageType, and how far they move down.
    long double borrowedShift() const;
    template <class Grid, class Draw>
    void drawPageGrids(const char* kind, Draw draw);
    long double takeOffTop(const PreviewTakeOffGrid& grid) const;
};

}  // namespace layouteditor
