#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/recordingcanvas.h"
#include "printing/tfrmqr0.h"
#include "tests/printing/reporttables.h"

namespace {

using printing::TFrmQr0;

// At 254 dpi a device pixel is a tenth of a millimetre, so recorded places read as layout places.
constexpr int kTenthDpi = 254;

// A vertical frame edge drawn at x: where the grid whose left edge lies there begins and ends.
struct Edge {
    int top = 0;
    int bottom = 0;
};

std::optional<Edge> leftEdgeAt(const std::string& log, int x) {
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        if (std::sscanf(line.c_str(), "polyline %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && x1 == x &&
            x2 == x) {
            return Edge{y1, y2};
        }
    }
    return std::nullopt;
}

// Page design tables of a layout whose page header has its own later-page design, whose detail
// band has its own design 3, and whose other bands have a first-page design only.
void setDesigns(TFrmQr0& form) {
    using printing::kColumnHeaderSlot;
    using printing::kDetailSlot;
    using printing::kPageFooterSlot;
    using printing::kPageHeaderSlot;
    form.BandHeights[kPageHeaderSlot][1] = 200;
    form.BandHeights[kPageHeaderSlot][2] = 100;
    form.BandHeights[kColumnHeaderSlot][1] = 50;
    form.BandHeights[kDetailSlot][1] = 40;
    form.BandHeights[kDetailSlot][3] = 50;
    form.BandHeights[kPageFooterSlot][1] = 100;
    form.DetailRows[1] = 10;
    form.DetailRows[2] = 15;
    form.DetailRows[3] = 12;
    form.OwnDesignFlags[kPageHeaderSlot][2] = 1;
    form.OwnDesignFlags[kDetailSlot][3] = 1;
    printing::FinishPageDesigns(form);
    form.QRBand1.Height = 250;
    form.DetailRowHeight = 40;
    form.QR0.Page.LeftMargin = 0;
    form.QR0.Page.TopMargin = 0;
}

struct GridCase {
    int sectionPage;
    int pageKind;
    const char* name;
    int top;
    int height;
    int rows;
    // Expected: nullopt = not drawn.
    std::optional<int> drawnTop;
    int drawnHeight;
    int drawnRows;
};

TEST(PageGrids, PlacedAndRefittedByBandDigitPageKindAndDesign) {
    const GridCase cases[] = {
        // First page of a section: design 1 only, where designed.
        {1, 1, "MPr2101", 250, 400, 10, 250, 400, 10},
        {1, 1, "MPr1201", 0, 100, 1, std::nullopt, 0, 0},
        {1, 1, "GPr2101", 250, 400, 10, 250, 400, 10},
        // Later pages (kind 2): the detail grid of design 1 moves up under the shorter later
        // header and takes the later-page rows.
        {2, 1, "MPr2101", 250, 400, 10, 150, 600, 15},
        {2, 1, "GPr2101", 250, 400, 10, 150, 600, 15},
        {2, 1, "MPr1101", 0, 100, 1, std::nullopt, 0, 0},
        {2, 1, "MPr1201", 0, 100, 1, 0, 100, 1},
        // Column header of design 1 under the later header; a rule grid stays where designed.
        {2, 1, "MPr4101", 200, 100, 1, 100, 100, 1},
        {2, 1, "GPr4101", 200, 100, 1, 200, 100, 1},
        // Footer: moved by the header and by the rows the later page has more.
        {2, 1, "MPr3101", 650, 100, 1, 750, 100, 1},
        {2, 1, "GPr3101", 650, 100, 1, 750, 100, 1},
        // Kind 3 with a detail design of its own: that design as designed, design 1 not at all.
        {2, 3, "MPr2301", 250, 100, 12, 250, 100, 12},
        {2, 3, "MPr2101", 250, 400, 10, std::nullopt, 0, 0},
        // Design 3 only where kind 3 maps to it.
        {2, 4, "MPr2301", 250, 100, 12, std::nullopt, 0, 0},
        // Footer of kind 3: detail grids count from the first page's rows, rule grids from the
        // later pages'.
        {2, 3, "MPr3101", 650, 100, 1, 630, 100, 1},
        {2, 3, "GPr3101", 650, 100, 1, 430, 100, 1},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " section page " + std::to_string(c.sectionPage) + " kind " +
                     std::to_string(c.pageKind));
        TFrmQr0 form;
        setDesigns(form);
        form.PreviewMode = true;
        form.SectionPageNo = c.sectionPage;
        form.PageNo = c.sectionPage;
        form.PageKind = c.pageKind;
        print::RecordingCanvas canvas(kTenthDpi, kTenthDpi);
        form.PageCanvas = &canvas;
        const bool detailGrid = std::string(c.name).starts_with("MPr");
        std::function<int()> rowsNow;
        if (detailGrid) {
            auto& grid = form.Add<printables::TZEMeisaiGridEx>(c.name, &form.QR0);
            grid.SetColCount(1);
            grid.SetRowCount(c.rows);
            printables::TZEPrintableSize size;
            size.SetDimension(printables::TZEPrintableSize::kLeft, 100);
            size.SetDimension(printables::TZEPrintableSize::kTop, static_cast<std::int16_t>(c.top));
            size.SetDimension(printables::TZEPrintableSize::kWidth, 500);
            size.SetDimension(printables::TZEPrintableSize::kHeight, static_cast<std::int16_t>(c.height));
            grid.SetSize(size);
            rowsNow = [&grid] { return grid.RowCount(); };
            form.DrawPageDetailGrids();
        } else {
            auto& grid = form.Add<printables::TQRLineGrid>(c.name, &form.QR0);
            grid.SetColCount(1);
            grid.SetRowCount(c.rows);
            grid.Size = {.Height = static_cast<long double>(c.height),
                         .Left = 100,
                         .Top = static_cast<long double>(c.top),
                         .Width = 500};
            rowsNow = [&grid] { return grid.RowCount(); };
            form.DrawPageLineGrids();
        }
        const std::optional<Edge> edge = leftEdgeAt(canvas.log(), 100);
        ASSERT_EQ(c.drawnTop.has_value(), edge.has_value()) << canvas.log();
        if (edge) {
            EXPECT_EQ(*c.drawnTop, edge->top);
            EXPECT_EQ(c.drawnHeight, edge->bottom - edge->top);
            EXPECT_EQ(c.drawnRows, rowsNow());
        }
    }
}

TEST(PageGrids, BackgroundsFollowTheGridsAndStayBelowTheLimit) {
    TFrmQr0 form;
    setDesigns(form);
    form.SectionPageNo = 2;
    form.PageNo = 2;
    print::RecordingCanvas canvas(kTenthDpi, kTenthDpi);
    form.PageCanvas = &canvas;
    auto& rules = form.Add<printables::TQRLineGrid>("GPr2101", &form.QR0);
    rules.SetRowCount(10);
    rules.Size = {.Height = 400, .Left = 100, .Top = 250, .Width = 500};
    auto& footer = form.Add<printables::TZEMeisaiGridEx>("MPr3101", &form.QR0);
    printables::TZEPrintableSize size;
    size.SetDimension(printables::TZEPrintableSize::kLeft, 100);
    size.SetDimension(printables::TZEPrintableSize::kTop, 650);
    size.SetDimension(printables::TZEPrintableSize::kWidth, 500);
    size.SetDimension(printables::TZEPrintableSize::kHeight, 100);
    footer.SetSize(size);
    form.Add<printables::TQRLineGrid>("GPr2201", &form.QR0).Size = {
        .Height = 10, .Left = 0, .Top = 0, .Width = 10};

    // The detail grid of design 1 refitted to the later page's 15 rows of the detail height.
    form.FillGridBackgrounds(2, 1, 0);
    EXPECT_NE(std::string::npos, canvas.log().find("fillRect 100,150,599,750\n")) << canvas.log();
    EXPECT_EQ(15, rules.RowCount());
    // A limit below the grid's top moves the whole background down.
    form.FillGridBackgrounds(2, 1, 300);
    EXPECT_NE(std::string::npos, canvas.log().find("fillRect 100,300,599,900\n")) << canvas.log();
    form.FillGridBackgrounds(3, 1, 0);
    EXPECT_NE(std::string::npos, canvas.log().find("fillRect 100,750,599,850\n")) << canvas.log();
    // Only the band digit and design asked for.
    EXPECT_EQ(std::string::npos, canvas.log().find("fillRect 0,0,")) << canvas.log();
    // On a section's first page the grids stay where designed.
    form.SectionPageNo = 1;
    form.FillGridBackgrounds(3, 1, 0);
    EXPECT_NE(std::string::npos, canvas.log().find("fillRect 100,650,599,750\n")) << canvas.log();
}

// The texts drawn on a canvas and the font colour each was drawn in.
std::map<std::string, std::string> textColours(const std::string& log) {
    std::map<std::string, std::string> colours;
    std::istringstream in(log);
    std::string line;
    std::string colour;
    while (std::getline(in, line)) {
        if (line.starts_with("font ")) {
            colour = line.substr(line.find('#'), 7);
        } else if (line.starts_with("drawText ") || line.starts_with("textRect ")) {
            const std::size_t open = line.rfind(" \"");
            colours[line.substr(open + 2, line.size() - open - 3)] = colour;
        }
    }
    return colours;
}

class DetailBand : public printing_test::ReportTablesTest {
protected:
    void addLabel(const std::string& name, const std::string& caption) {
        auto& label = form_.Add<printables::TZEQRLabel>(name, &form_.QRBand2);
        label.SetCaption(caption);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kWidth, 100);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 40);
        label.SetSize(size);
    }
};

TEST_F(DetailBand, NegativeValuesColourTheRowOrTheirOwnItems) {
    struct Case {
        int mode;
        const char* qty;
        const char* price;
        const char* amount;
        std::set<std::string> red;
    };
    const std::set<std::string> all{"Q", "P", "A", "F"};
    const Case cases[] = {
        {1, "-1", "100", "100", all},
        {1, "1", "100", "-100", all},
        {1, "1", "100", "100", {}},
        {2, "-1", "100", "100", {"Q"}},
        {2, "1", "-5", "100", {"P"}},
        {2, "1", "5", "-5", {"A"}},
        {2, "-1", "-5", "-5", {"Q", "P", "A"}},
        {0, "-1", "-1", "-1", {}},
        {3, "-1", "-1", "-1", {}},
        // Blanks and texts that are no number are not negative; the row still prints.
        {1, "", "abc", "", {}},
        {2, "", "", "-3", {"A"}},
    };
    addLabel("KPr21027", "Q");
    addLabel("KPr21029", "P");
    addLabel("KPr21030", "A");
    addLabel("LPr210", "F");
    addLabel("KPr21031", " ");  // never filled: not drawn
    addLabel("KPr22027", "other design");
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + c.qty + " " + c.price + " " + c.amount);
        addRow("M8MEISAI.DB", {{"fMisNo", "FrmMis1"},
                               {"fKouNo", 1},
                               {"fGyoNo", ++row},
                               {"fMSu", c.qty},
                               {"fMTan", c.price},
                               {"fKin", c.amount}});
        auto mei = table("M8MEISAI.DB");
        mei->open();
        mei->last();
        form_.DetailLines = mei.get();
        form_.NegativeMode = c.mode;
        form_.NegativeColour = print::kRed;
        print::RecordingCanvas canvas(kTenthDpi, kTenthDpi);
        form_.PageCanvas = &canvas;
        form_.PrintDetailBand(form_.QRBand2, 2, 100, 1);
        const std::map<std::string, std::string> colours = textColours(canvas.log());
        ASSERT_EQ((std::set<std::string>{"Q", "P", "A", "F"}), [&] {
            std::set<std::string> drawn;
            for (const auto& [text, colour] : colours) {
                drawn.insert(text);
            }
            return drawn;
        }()) << canvas.log();
        for (const auto& [text, colour] : colours) {
            EXPECT_EQ(c.red.contains(text) ? "#FF0000" : "#000000", colour) << text;
        }
        form_.DetailLines = nullptr;
    }
}

// Bands cut and condense their labels by the widths of the faces that draw them.
class Bands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_printing"); }
};

TEST_F(Bands, PrintTheirDesignAtTheOffsetAndSkipUnfilledItems) {
    TFrmQr0 form;
    form.QR0.Page.LeftMargin = 100;
    auto addLabel = [&](const std::string& name, const std::string& caption) {
        auto& label = form.Add<printables::TZEQRLabel>(name, &form.QRBand1);
        label.SetCaption(caption);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, 10);
        size.SetDimension(printables::TZEPrintableSize::kTop, 20);
        size.SetDimension(printables::TZEPrintableSize::kWidth, 300);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 40);
        label.SetSize(size);
    };
    addLabel("KPr11001", "header");
    addLabel("KPr11002", " ");
    addLabel("LPr1103", "free text");
    addLabel("LPr1204", "later pages");
    addLabel("KPr41001", "column header");
    print::RecordingCanvas canvas(kTenthDpi, kTenthDpi);
    form.PageCanvas = &canvas;
    form.PrintBand(form.QRBand1, 1, 500, 1);
    const std::string log = canvas.log();
    EXPECT_NE(std::string::npos, log.find("textRect 110,520,410,560 at 110,520 \"header\"")) << log;
    EXPECT_NE(std::string::npos, log.find("\"free text\"")) << log;
    EXPECT_EQ(std::string::npos, log.find("\" \"")) << log;
    EXPECT_EQ(std::string::npos, log.find("later pages")) << log;
    EXPECT_EQ(std::string::npos, log.find("column header")) << log;

    // A cancelled run draws nothing more.
    print::RecordingCanvas after(kTenthDpi, kTenthDpi);
    form.PageCanvas = &after;
    form.Tag = printing::kRunCancelled;
    form.PrintBand(form.QRBand1, 1, 0, 1);
    EXPECT_EQ(std::string::npos, after.log().find("textRect")) << after.log();
}

}  // namespace
