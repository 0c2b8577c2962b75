/*
 * Checks how a report layout's stored settings become the paper setup and the per-design band
 * tables used for printing. Paper goes through SetLayoutPaper and then MatchPrinter, which
 * corrects the page for the printer at hand. Band data goes through ReadPageHeader, then
 * ReadExtraDesigns where there are extra designs, and last a Finish function, which fills in the
 * designs that lack values of their own. Tables are indexed by band slot and then by design
 * number, with design 1 at index 1.
 */
#include "printing/reportstate.h"

#include <gtest/gtest.h>

#include "platform/print/printerpage.h"
#include "printing/tfrmqr0.h"

namespace {

using namespace printing;

// Answers with exactly what the constructor was given. Orientation flag and page size are
// independent, so a case can pair a landscape flag with an upright page, and setLandscape only
// counts the call without changing later answers.
class FakePrinterPage final : public print::PrinterPage {
public:
    FakePrinterPage(bool landscape, double width, double height)
        : landscape_(landscape), width_(width), height_(height) {}
    bool isLandscape() const override { return landscape_; }
    double pageWidth() const override { return width_; }
    double pageHeight() const override { return height_; }
    void setLandscape() override { ++landscapeCalls; }
    void setPortrait() override {}
    print::SheetSize sheet() const override { return {width_, height_}; }
    int landscapeCalls = 0;

private:
    bool landscape_;
    double width_;
    double height_;
};

TEST(ReportState, PaperCodesAndThePrinterCorrections) {
    using P = TQRPaperSize;
    constexpr auto L = TPrinterOrientation::poLandscape;
    constexpr auto U = TPrinterOrientation::poPortrait;
    // Printer sizes are in millimetres and the expected page in tenths, so 210 stands against
    // 2100. Codes 4 to 7 repeat the papers of 0 to 3 in landscape, yet width and length stay in
    // upright order: code 5 still expects 2100 by 2970. Code 10 takes its size from the two extra
    // arguments of SetLayoutPaper.
    struct Case {
        int code;
        bool usePrinterPaper;
        bool printerLandscape;
        double printerW, printerH;
        P paper;
        double width, length;
        TPrinterOrientation orientation;
        int landscapeCalls;
    } cases[] = {
        {0, false, false, 210, 297, P::B5, 1820, 2570, U, 0},
        {1, false, false, 210, 297, P::A4, 2100, 2970, U, 0},
        {2, false, false, 210, 297, P::B4, 2570, 3640, U, 0},
        {3, false, false, 210, 297, P::A3, 2970, 4200, U, 0},
        {4, false, false, 210, 297, P::B5, 1820, 2570, L, 1},
        {5, false, false, 210, 297, P::A4, 2100, 2970, L, 1},
        {6, false, true, 297, 210, P::B4, 2570, 3640, L, 1},
        {7, false, false, 210, 297, P::A3, 2970, 4200, L, 1},
        {8, false, false, 210, 297, P::Custom, 2540, 2794, U, 0},
        {9, false, false, 210, 297, P::Custom, 3810, 2794, U, 0},
        {10, false, false, 210, 297, P::Custom, 1500, 2000, U, 0},
        {11, false, false, 210, 297, P::Default, 2100, 2970, U, 0},  // unknown: unchanged
        {-1, false, false, 210, 297, P::Default, 2100, 2970, U, 0},
        // The printer's paper and orientation.
        {1, true, true, 297, 210, P::Default, 2100, 2970, L, 1},
        {5, true, false, 210, 297, P::Default, 2100, 2970, U, 0},
        // A landscape printer whose page stands upright: default paper, upright.
        {1, false, true, 210, 297, P::Default, 2100, 2970, U, 0},
        {5, false, true, 210, 297, P::Default, 2100, 2970, U, 0},
        // An upright printer whose page lies wide turns a landscape container upright.
        {5, false, false, 297, 210, P::A4, 2100, 2970, U, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " printer paper " << c.usePrinterPaper
                                        << " printer landscape " << c.printerLandscape << " " << c.printerW);
        TQRPage page;
        FakePrinterPage printer(c.printerLandscape, c.printerW, c.printerH);
        SetLayoutPaper(page, c.code, 1500, 2000);
        // Must follow SetLayoutPaper, because it overrides what the code chose: code 5 asks for
        // landscape A4, but with the printer's paper and an upright printer it ends as Default and
        // upright.
        MatchPrinter(page, c.usePrinterPaper, printer);
        EXPECT_EQ(page.PaperSize, c.paper);
        EXPECT_EQ(page.Width, c.width);
        EXPECT_EQ(page.Length, c.length);
        EXPECT_EQ(page.Orientation, c.orientation);
        EXPECT_EQ(printer.landscapeCalls, c.landscapeCalls);
    }
}

TEST(ReportState, HeaderValuesAndDateStyles) {
    // The separator counts only for styles 0 to 3, and a zero separator gives a slash, as in style
    // 1. Styles 4 and 255 ignore the dot and share one fallback. For style 3 the year format is
    // mm/dd whatever the separator.
    struct Case {
        int style;
        char separator;
        const char* date;
        const char* year;
    } cases[] = {
        {0, '/', "yyyy/mm/dd", "yyyy"}, {1, 0, "yy/mm/dd", "yy"},      {2, '.', "ee.mm.dd", "ee"},
        {3, '-', "mm-dd", "mm/dd"},     {4, '.', "yy/mm/dd", "mm/dd"}, {255, '.', "yy/mm/dd", "mm/dd"},
    };
    for (const Case& c : cases) {
        layouteditor::PageHeader h;
        h.dateStyle = static_cast<std::uint8_t>(c.style);
        h.dateSeparator = c.separator;
        ReportLayoutState s;
        ReadPageHeader(s, h);
        EXPECT_EQ(s.DateFormat, c.date) << c.style;
        EXPECT_EQ(s.YearFormat, c.year) << c.style;
    }

    layouteditor::PageHeader h;
    h.reportKind = 0;
    // Six stored bytes leave five report options: the third is not among them, and 0xFF is read as
    // signed, giving -1.
    h.options = {1, 2, 1, 0xFF, 4, 5};
    // The first value belongs to design 1 and the second to design 2. Zero rows for design 1 mark
    // a first page without rows.
    h.rowsPerPage = {0, 30};
    h.titleBandUsed = 0;
    h.headerHeight = {400, 300};
    // Non-zero on purpose, so that the zero column header heights expected below can only come
    // from titleBandUsed being 0.
    h.titleHeight = {80, 70};
    h.detailHeight = {60, 55};
    h.footerHeight = {200, 150};
    h.design2HasObjects = {1, 0, 0, 1};
    h.titleMode = 0;
    h.lastPageTotalOnly = 1;
    ReportLayoutState s;
    ReadPageHeader(s, h);
    EXPECT_EQ(s.ReportKind, 1);
    EXPECT_TRUE(s.DecimalAlign);
    EXPECT_EQ(s.ReportOptions, (std::array<std::int16_t, 5>{1, 2, -1, 4, 5}));
    EXPECT_TRUE(s.FirstPageWithoutRows);
    EXPECT_EQ(s.DetailRows[2], 30);
    // The column header is not used: both its heights are 0.
    EXPECT_EQ(s.BandHeights[kColumnHeaderSlot][1], 0);
    EXPECT_EQ(s.BandHeights[kColumnHeaderSlot][2], 0);
    EXPECT_EQ(s.BandHeights[kPageHeaderSlot][2], 300);
    EXPECT_EQ(s.BandHeights[kPageFooterSlot][1], 200);
    EXPECT_EQ(s.DetailRowHeight, 60);
    EXPECT_EQ(s.OwnDesignFlags[kPageHeaderSlot][2], 1);
    EXPECT_EQ(s.OwnDesignFlags[kDetailSlot][2], 0);
    EXPECT_EQ(s.TitleMode, '1');
    EXPECT_EQ(s.RuiKu, 1);
    EXPECT_EQ(ReportKindFromChar('7'), 7);
    // Characters outside the known kinds fall back to kind 1, as the stored kind 0 does above.
    EXPECT_EQ(ReportKindFromChar('8'), 1);
}

TEST(ReportState, DesignTablesFromTheFlagCombinations) {
    struct Case {
        bool own2, own3;
        int map2, map3, map5;
        int height2, height3;
    } cases[] = {
        {false, false, 1, 1, 1, 100, 100},
        {true, false, 2, 2, 2, 200, 200},
        {false, true, 1, 3, 1, 100, 300},
        {true, true, 2, 3, 2, 200, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own2 << c.own3);
        ReportLayoutState s;
        for (int slot = 0; slot < kBandSlots; ++slot) {
            // Designs 2 and 3 get heights even when their flag is off, which shows that the flag
            // decides and not the height: without it, design 2's 200 is replaced by design 1's
            // 100.
            s.BandHeights[slot] = {0, 100, 200, 300, 0, 0, 0, 0};
            s.OwnDesignFlags[slot][2] = c.own2;
            s.OwnDesignFlags[slot][3] = c.own3;
        }
        s.DetailRows = {0, 10, 0, 0, 7, 0, 0, 0};
        FinishPageDesigns(s);
        for (int slot = 0; slot < kBandSlots; ++slot) {
            EXPECT_EQ(s.DesignMap[slot][1], 1);
            EXPECT_EQ(s.DesignMap[slot][2], c.map2);
            EXPECT_EQ(s.DesignMap[slot][3], c.map3);
            // Design 5 has no flag set, so it follows whatever design 2 resolved to: 2 if design 2
            // has its own band, otherwise 1. Design 3 without a flag does the same.
            EXPECT_EQ(s.DesignMap[slot][5], c.map5);
            EXPECT_EQ(s.BandHeights[slot][2], c.height2);
            EXPECT_EQ(s.BandHeights[slot][3], c.height3);
            EXPECT_EQ(s.BandHeights[slot][7], c.height2);
        }
        // A row count of 0 means not given and is filled from design 1's 10, while design 4 keeps
        // its 7.
        EXPECT_EQ(s.DetailRows, (PerDesign<std::int16_t>{0, 10, 10, 10, 7, 10, 10, 10}));
    }

    // The legacy tables: designs 3..7 are design 2, whose rows stay 0.
    ReportLayoutState legacy;
    legacy.BandHeights[kDetailSlot] = {0, 50, 60, 0, 0, 0, 0, 0};
    legacy.OwnDesignFlags[kDetailSlot][2] = 1;
    // The nines show that rows given for designs 3 to 7 are overwritten here, unlike in
    // FinishPageDesigns, which keeps a non-zero count.
    legacy.DetailRows = {0, 20, 0, 9, 9, 9, 9, 9};
    FinishLegacyPageDesigns(legacy);
    EXPECT_EQ(legacy.DesignMap[kDetailSlot], (PerDesign<std::int16_t>{0, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(legacy.DesignMap[kPageHeaderSlot], (PerDesign<std::int16_t>{0, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(legacy.BandHeights[kDetailSlot][6], 60);
    EXPECT_EQ(legacy.DetailRows, (PerDesign<std::int16_t>{0, 20, 0, 0, 0, 0, 0, 0}));
}

TEST(ReportState, AnExtraDesignWithoutNameBehavesLikeDesignTwo) {
    layouteditor::PageHeader h;
    h.titleBandUsed = 1;
    h.headerHeight = {400, 350};
    h.titleHeight = {60, 50};
    h.detailHeight = {60, 55};
    h.footerHeight = {200, 180};
    h.rowsPerPage = {20, 0};
    h.design2HasObjects = {1, 1, 0, 1};
    // Entry 0 is design 3 and stays at its defaults, so it has no name.
    layouteditor::ExtraDesigns extra;
    // The four heights and the four flags run in the order page header, column header, detail,
    // page footer. With flags 1, 0, 1, 0 the 22 and the 44 are dropped for design 2's 50 and 180.
    extra[1] = {"別頁", 111, 22, 33, 44, 5, 0, {1, 0, 1, 0}};  // design 4
    ReportLayoutState s;
    ReadPageHeader(s, h);
    ReadExtraDesigns(s, extra);
    FinishPageDesigns(s);
    for (int slot = 0; slot < kBandSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(s.DesignMap[slot][3], s.DesignMap[slot][2]);
        EXPECT_EQ(s.BandHeights[slot][3], s.BandHeights[slot][2]);
        EXPECT_EQ(s.OwnDesignFlags[slot][3], 0);
    }
    EXPECT_EQ(s.DetailRows[3], s.DetailRows[2]);
    // The header gives design 2 no rows, so it takes the 20 of design 1, and design 3 follows.
    EXPECT_EQ(s.DetailRows[2], 20);
    // The named design keeps its own bands and takes design 2's for the others.
    EXPECT_EQ(s.DesignMap[kPageHeaderSlot][4], 4);
    EXPECT_EQ(s.BandHeights[kPageHeaderSlot][4], 111);
    EXPECT_EQ(s.DesignMap[kColumnHeaderSlot][4], 2);
    EXPECT_EQ(s.BandHeights[kColumnHeaderSlot][4], 50);
    EXPECT_EQ(s.DesignMap[kDetailSlot][4], 4);
    EXPECT_EQ(s.DesignMap[kPageFooterSlot][4], 2);
    EXPECT_EQ(s.BandHeights[kPageFooterSlot][4], 180);
    EXPECT_EQ(s.DetailRows[4], 5);
}

}  // namespace
