/*
 * Turns a layout's header into the state a report draws from, and fits the page to its paper and
 * printer. ReadPageHeader fills page designs 1 and 2, and ReadExtraDesigns those from 3 on,
 * copying from design 2 where one is unnamed, so it must run second. FinishPageDesigns comes last:
 * it fills the remaining gaps and sets DesignMap, which names the design each page kind takes a
 * band from. FinishLegacyPageDesigns is the simpler ending, where the kinds from 3 on just follow
 * design 2.
 */
#include "printing/reportstate.h"

#include "platform/print/printerpage.h"
#include "printing/tfrmqr0.h"

namespace printing {

int ReportKindFromChar(char kind) {
    return kind >= '1' && kind <= '7' ? kind - '0' : 1;
}

void SetReportOptions(ReportLayoutState& state, const std::array<std::uint8_t, 6>& options) {
    // Entry 2 is taken out as a flag and the rest close up, so ReportOptions[2] comes from
    // options[3]. ReportOptions must not be longer than the five indexes listed here.
    state.DecimalAlign = options[2] != 0;
    const std::size_t others[] = {0, 1, 3, 4, 5};
    for (std::size_t i = 0; i < state.ReportOptions.size(); ++i) {
        state.ReportOptions[i] = static_cast<std::int8_t>(options[others[i]]);
    }
}

void SetDateStyle(ReportLayoutState& state, int style, char separator) {
    // A zero separator means a slash; style 1 with '.' gives "yy.mm.dd" and the year "yy".
    const std::string sep = separator == 0 ? std::string("/") : std::string(1, separator);
    switch (style) {
        case 0:
            state.DateFormat = "yyyy" + sep + "mm" + sep + "dd";
            state.YearFormat = "yyyy";
            break;
        case 1:
            state.DateFormat = "yy" + sep + "mm" + sep + "dd";
            state.YearFormat = "yy";
            break;
        case 2:
            state.DateFormat = "ee" + sep + "mm" + sep + "dd";
            state.YearFormat = "ee";
            break;
        // This form has no year, so YearFormat keeps its earlier value.
        case 3:
            state.DateFormat = "mm" + sep + "dd";
            break;
        default:
            break;
    }
}

// Sizes are in tenths of a millimetre: 10 inches are 2540. A code outside 0 to 10 leaves the page
// as it was.
void SetLayoutPaper(TQRPage& page, int code, double customWidth, double customLength) {
    struct Paper {
        TQRPaperSize size;
        double width;
        double length;
    };
    // Upright sizes; 8 and 9 are continuous forms of 10 and 15 by 11 inches.
    static constexpr Paper kPapers[] = {
        {TQRPaperSize::B5, 1820, 2570},     {TQRPaperSize::A4, 2100, 2970},
        {TQRPaperSize::B4, 2570, 3640},     {TQRPaperSize::A3, 2970, 4200},
        {TQRPaperSize::Custom, 2540, 2794}, {TQRPaperSize::Custom, 3810, 2794},
    };
    if (code >= 0 && code <= 7) {
        // The remainder picks the size and 4 or more turns it: code 5 is entry 1, A4, in
        // landscape. Width and length stay upright; only Orientation changes.
        const Paper& p = kPapers[code % 4];
        page.PaperSize = p.size;
        page.Width = p.width;
        page.Length = p.length;
        page.Orientation = code >= 4 ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    } else if (code == 8 || code == 9) {
        // Codes 8 and 9 land on entries 4 and 5, the two continuous forms.
        const Paper& p = kPapers[code - 4];
        page.PaperSize = p.size;
        page.Width = p.width;
        page.Length = p.length;
        page.Orientation = TPrinterOrientation::poPortrait;
    } else if (code == 10) {
        page.PaperSize = TQRPaperSize::Custom;
        page.Width = customWidth;
        page.Length = customLength;
        page.Orientation = TPrinterOrientation::poPortrait;
    }
}

// Reads the printer's orientation and measures before anything is changed, since the last step may
// turn the printer.
void MatchPrinter(TQRPage& page, bool usePrinterPaper, print::PrinterPage& printer) {
    const bool printerLandscape = printer.isLandscape();
    const bool pageUpright = printer.pageWidth() < printer.pageHeight();
    const bool pageWide = printer.pageWidth() > printer.pageHeight();
    if (usePrinterPaper) {
        page.PaperSize = TQRPaperSize::Default;
        page.Orientation =
            printerLandscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    }
    // The printer says landscape but measures upright, so the page goes portrait on the default
    // paper and the printer is not turned again.
    if (printerLandscape && pageUpright) {
        page.PaperSize = TQRPaperSize::Default;
        page.Orientation = TPrinterOrientation::poPortrait;
    } else if (!printerLandscape && pageWide && page.Orientation == TPrinterOrientation::poLandscape) {
        page.Orientation = TPrinterOrientation::poPortrait;
    }
    // Reached with landscape only if neither case above reset it, as for a landscape page on an
    // upright printer measuring 2100 by 2970.
    if (page.Orientation == TPrinterOrientation::poLandscape) {
        printer.setLandscape();
    }
}

void ReadPageHeader(ReportLayoutState& state, const layouteditor::PageHeader& h) {
    state.ReportKind = ReportKindFromChar(h.reportKind);
    state.PrintStartPage = h.printStartPage;
    state.FirstPageNumber = h.firstPageNumber;
    state.PageNumberStyle = h.pageNumberStyle;
    SetReportOptions(state, h.options);
    state.DetailRows[1] = h.rowsPerPage[0];
    state.DetailRows[2] = h.rowsPerPage[1];
    state.FirstPageWithoutRows = h.rowsPerPage[0] == 0;
    // Designs count from 1 in the state but from 0 in the header, hence d - 1. An unused title
    // band gets height 0 in both designs.
    for (int d = 1; d <= 2; ++d) {
        state.BandHeights[kPageHeaderSlot][d] = h.headerHeight[d - 1];
        state.BandHeights[kColumnHeaderSlot][d] = h.titleBandUsed != 0 ? h.titleHeight[d - 1] : 0;
        state.BandHeights[kDetailSlot][d] = h.detailHeight[d - 1];
        state.BandHeights[kPageFooterSlot][d] = h.footerHeight[d - 1];
    }
    state.DetailRowHeight = h.detailHeight[0];
    for (int slot = 0; slot < kBandSlots; ++slot) {
        // Only design 2 needs a flag here: design 1 is what the others fall back on.
        state.OwnDesignFlags[slot][2] = h.design2HasObjects[slot] != 0;
    }
    state.HeaderTexts = h.headerTexts;
    state.TitleMode = h.titleMode == 0 ? '1' : h.titleMode;
    state.TitleText = h.titleText;
    state.RuiKu = h.lastPageTotalOnly;
    if (h.dateStyle <= 3) {
        SetDateStyle(state, h.dateStyle, h.dateSeparator);
    }
}

void ReadExtraDesigns(ReportLayoutState& state, const layouteditor::ExtraDesigns& designs) {
    for (int j = 0; j < static_cast<int>(designs.size()); ++j) {
        const layouteditor::ExtraDesign& e = designs[j];
        // The first extra design is number 3.
        const int d = j + 3;
        if (!e.name.empty()) {
            state.BandHeights[kPageHeaderSlot][d] = e.headerHeight;
            state.BandHeights[kColumnHeaderSlot][d] = e.titleHeight;
            state.BandHeights[kDetailSlot][d] = e.detailHeight;
            state.BandHeights[kPageFooterSlot][d] = e.footerHeight;
            state.DetailRows[d] = e.rowsPerPage;
            for (int slot = 0; slot < kBandSlots; ++slot) {
                state.OwnDesignFlags[slot][d] = e.hasObjects[slot] != 0;
            }
        } else {
            for (int slot = 0; slot < kBandSlots; ++slot) {
                state.BandHeights[slot][d] = state.BandHeights[slot][2];
                state.OwnDesignFlags[slot][d] = 0;
            }
            // May copy a 0 when design 2 has no row count yet; FinishPageDesigns replaces it
            // later.
            state.DetailRows[d] = state.DetailRows[2];
        }
    }
}

void FinishPageDesigns(ReportLayoutState& state) {
    // Must come before the loop over designs 3 and up, which copies this value: with 20 rows in
    // design 1 and 0 in the others, all end with 20.
    if (state.DetailRows[2] == 0) {
        state.DetailRows[2] = state.DetailRows[1];
    }
    for (int slot = 0; slot < kBandSlots; ++slot) {
        auto& map = state.DesignMap[slot];
        auto& heights = state.BandHeights[slot];
        const auto& own = state.OwnDesignFlags[slot];
        map[1] = 1;
        map[2] = own[2] != 0 ? 2 : 1;
        // Design 2's height is settled before the later kinds copy it. If only kind 4 has its own
        // objects, kinds 1 to 4 map to 1, 1, 1, 4; kinds 2 and 3 take design 1's height and kind 4
        // keeps its own.
        if (own[2] == 0) {
            heights[2] = heights[1];
        }
        for (int kind = 3; kind <= kPageDesigns; ++kind) {
            if (own[kind] != 0) {
                map[kind] = static_cast<std::int16_t>(kind);
            } else {
                map[kind] = map[2];
                heights[kind] = heights[2];
            }
        }
    }
    for (int d = 3; d <= kPageDesigns; ++d) {
        if (state.DetailRows[d] == 0) {
            state.DetailRows[d] = state.DetailRows[2];
        }
    }
}

// Ignores the flags of kinds 3 and up. Unlike FinishPageDesigns, it leaves design 2's height and
// row count as read, even where map[2] is 1, and copies them to the later kinds.
void FinishLegacyPageDesigns(ReportLayoutState& state) {
    for (int slot = 0; slot < kBandSlots; ++slot) {
        auto& map = state.DesignMap[slot];
        map[1] = 1;
        map[2] = state.OwnDesignFlags[slot][2] != 0 ? 2 : 1;
        for (int kind = 3; kind <= kPageDesigns; ++kind) {
            map[kind] = map[2];
            state.BandHeights[slot][kind] = state.BandHeights[slot][2];
        }
    }
    for (int d = 3; d <= kPageDesigns; ++d) {
        state.DetailRows[d] = state.DetailRows[2];
    }
}

}  // namespace printing
