#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "layoutfile/layoutrecords.h"
#include "platform/print/canvas.h"

namespace print {
class PrinterPage;
}

// The run state of a report form and the parts of layout reading that need no printable: the
// container's page, the date formats and the page-design tables.
namespace printing {

struct TQRPage;

// Band slots of the page-design tables.
enum BandSlot { kPageHeaderSlot, kColumnHeaderSlot, kDetailSlot, kPageFooterSlot, kBandSlots };
inline constexpr int kPageDesigns = 7;

// Indexed by page design (or page kind) 1..7; index 0 is unused.
template <class T>
using PerDesign = std::array<T, kPageDesigns + 1>;
template <class T>
using PerSlotAndDesign = std::array<PerDesign<T>, kBandSlots>;

// What a report form keeps for one run besides its printables.
struct ReportLayoutState {
    int ReportKind = 1;
    bool PreviewMode = false;
    bool UsePrinterPaper = false;
    bool ImageFileOutput = false;
    std::string ImageFileName;
    bool PrintSubmitDate = false;
    print::Color NegativeColour = print::kBlack;
    int NegativeMode = 0;
    int PageKind = 1;
    int SectionPageNo = 0;
    int PageNo = 0;
    std::int16_t RowOnPage = 0;
    std::string LastItemName = "?";
    int PageWidth = 0;
    int PageHeight = 0;
    int PageOffsetX = 0;
    int PageOffsetY = 0;
    int DpiX = 0;
    int DpiY = 0;
    print::Canvas* PageCanvas = nullptr;
    std::int32_t DetailRowHeight = 0;
    PerSlotAndDesign<std::int32_t> BandHeights{};
    PerSlotAndDesign<std::uint8_t> OwnDesignFlags{};  // designs 2..7
    PerDesign<std::int16_t> DetailRows{};
    PerSlotAndDesign<std::int16_t> DesignMap{};  // by page kind
    bool FirstPageWithoutRows = false;
    bool HasLaterPageObjects = false;
    bool DecimalAlign = false;
    // Option bytes 1, 2, 4, 5 and 6 of the header.
    std::array<std::int16_t, 5> ReportOptions{};
    std::int16_t PrintStartPage = 0;
    std::int16_t FirstPageNumber = 0;
    std::int16_t PageNumberStyle = 0;
    char TitleMode = '1';
    std::string TitleText;
    std::array<std::string, 3> HeaderTexts;
    std::string RepString;
    bool GroupItemNames = false;
    std::uint8_t RuiKu = 0;
    std::string DateFormat = "yy/mm/dd";
    std::string YearFormat = "mm/dd";
    bool HinUBFlg = true;
};

// Report kind from a header character: '1'..'7'; 0 (and anything else outside) gives 1.
int ReportKindFromChar(char kind);

// The six option bytes of a header: the third is DecimalAlign, the others ReportOptions
// (sign-extended).
void SetReportOptions(ReportLayoutState& state, const std::array<std::uint8_t, 6>& options);

// DateFormat and YearFormat from a header's date style and separator (0 = "/").
void SetDateStyle(ReportLayoutState& state, int style, char separator);

// The paper of a layout's paper code: 0/4 JIS B5, 1/5 A4, 2/6 JIS B4, 3/7 A3 (4-7 landscape),
// 8 and 9 custom 10 x 11 and 15 x 11 inches, 10 custom of the given width and length (tenths of a
// millimetre); any other code changes nothing.
void SetLayoutPaper(TQRPage& page, int code, double customWidth, double customLength);

// The corrections against the current printer after the layout's paper: the printer's paper and
// orientation when `usePrinterPaper`; a landscape printer whose page is upright gives the default
// paper upright; an upright printer whose page lies wide turns a landscape container upright. A
// container that ends up landscape sets the printer to landscape.
void MatchPrinter(TQRPage& page, bool usePrinterPaper, print::PrinterPage& printer);

// Header values of a 225-byte layout that concern neither printables nor the container.
void ReadPageHeader(ReportLayoutState& state, const layouteditor::PageHeader& h);

// Heights, rows and flags of designs 3..7 from a kind-15 record.
void ReadExtraDesigns(ReportLayoutState& state, const layouteditor::ExtraDesigns& designs);

// The page-design tables after the last record of a 225-byte layout.
void FinishPageDesigns(ReportLayoutState& state);
// The same for a 193-byte layout, whose design-2 flags come from the objects present.
void FinishLegacyPageDesigns(ReportLayoutState& state);

}  // namespace printing
