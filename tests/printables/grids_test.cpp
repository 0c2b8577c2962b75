/*
 * Checks four printable grids by their getters, by mouse drags and by drawings that
 * RecordingCanvas turns into text. The detail and take-off grids keep column widths in millimetres
 * and work out their pixel width from them at 96 dpi; the two rule grids keep border positions and
 * share a given width out evenly. TQRLineGrid has a second set of borders in tenths of a
 * millimetre, which Print uses, beside the pixel ones that a drag moves. Drawings are searched for
 * single lines or compared with reference files, whose sections follow the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "platform/print/recordingcanvas.h"
#include "printables/tqrlinegrid.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"

namespace {

using namespace printables;

// Each call paints on a new canvas at 96 dpi both ways, so the log holds this object's drawing
// alone and its coordinates are design pixels.
std::string recorded(DesignObject& object) {
    print::RecordingCanvas canvas(96, 96);
    object.Paint(canvas);
    return canvas.log();
}

TEST(Grids, NewGrids) {
    TZEMeisaiGridEx mei;
    // Five columns of 20 mm are 100 mm, and 100 / 25.4 * 96 = 377.95 rounds to 378.
    EXPECT_EQ(mei.Width(), 378);
    EXPECT_EQ(mei.Height(), 65);
    EXPECT_EQ(mei.ColCount(), 5);
    EXPECT_EQ(mei.RowCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mei.GetColWidth(i), 20.0);
        // A column without an item has -1. An index outside the columns reads as 0 instead, so the
        // two can be told apart.
        EXPECT_EQ(mei.GetColItemNo(i), -1);
        EXPECT_EQ(mei.GetColText(i), "");
        ASSERT_NE(mei.GetColFont(i), nullptr);
    }
    EXPECT_EQ(mei.ColOffLeft, 5);
    EXPECT_EQ(mei.ColOffTop, 5);
    EXPECT_EQ(mei.ColOffRight, 10);
    EXPECT_EQ(mei.ColOffBottom, 5);
    EXPECT_EQ(mei.LinkNo, 0);
    EXPECT_FALSE(mei.Dragging());

    TZEHiroiGrid hiroi;
    EXPECT_EQ(hiroi.Width(), 302);
    EXPECT_EQ(hiroi.Height(), 65);
    EXPECT_EQ(hiroi.ColCount(), 4);
    // HColCount counts pairs of columns, so two pairs make the four columns above, 80 mm or 302 px
    // wide.
    EXPECT_EQ(hiroi.HColCount(), 2);
    EXPECT_EQ(hiroi.RowCount(), 5);
    EXPECT_EQ(hiroi.VerPen().style, print::PenStyle::Dot);
    EXPECT_EQ(hiroi.LeftPen().style, print::PenStyle::Solid);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hiroi.GetColWidth(i), 20.0L);
        EXPECT_EQ(hiroi.GetColItemNo(i), -1);
    }

    TZELineGridEx line;
    TQRLineGrid qr;
    for (RuledGrid* grid : std::vector<RuledGrid*>{&line, &qr}) {
        EXPECT_EQ(grid->Width(), 321);
        EXPECT_EQ(grid->Height(), 65);
        EXPECT_EQ(grid->ColCount(), 5);
        EXPECT_EQ(grid->RowCount(), 5);
    }
    for (int i = 0; i < 4; ++i) {
        // The 321 px width over five columns gives whole steps of 64, so the inner borders stand
        // at 64, 128, 192 and 256.
        EXPECT_EQ(line.GetColPos(i), 64 * (i + 1));
        EXPECT_EQ(qr.GetColPos(i), 64 * (i + 1));
        // The tenths start with the same numbers as the pixel positions, not with converted
        // lengths: 64 px would be about 169 tenths.
        EXPECT_EQ(qr.GetColPosTenths(i), 64.0f * static_cast<float>(i + 1));
    }
    EXPECT_EQ(qr.ClipLeft, 0);
    EXPECT_EQ(qr.ClipTop, 0);
    // 0 means no limit: PrintEndsAtTheBounds leaves ClipRight alone, and the grid still reaches
    // its own right edge.
    EXPECT_EQ(qr.ClipRight, 0);
    EXPECT_EQ(qr.ClipBottom, 0);
}

TEST(Grids, DetailGridColumnCount) {
    TZEMeisaiGridEx grid;
    grid.SetColText(4, "x");
    grid.SetColWidth(0, 30);
    // Setting a width resizes the control: 30 mm and four times 20 mm are 110 mm.
    EXPECT_EQ(grid.Width(), MMToPixel(96, 110));

    grid.SetColCount(1);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.Width(), MMToPixel(96, 110)) << "a shrink keeps the width";
    EXPECT_EQ(grid.GetColFont(1), nullptr) << "dropped columns are gone with their fonts";
    // A dropped index reads like one that never existed: width 0 and no font, rather than the old
    // values.
    EXPECT_EQ(grid.GetColWidth(1), 0);

    grid.SetColCount(3);
    EXPECT_EQ(grid.ColCount(), 3);
    // Column 0 lived through the shrink and keeps its 30 mm, while the two added columns start at
    // 20. That gives the 70 mm checked below.
    EXPECT_EQ(grid.GetColWidth(0), 30.0);
    EXPECT_EQ(grid.GetColWidth(1), 20.0);
    EXPECT_EQ(grid.GetColWidth(2), 20.0);
    EXPECT_EQ(grid.GetColText(2), "") << "a new column is blank, not the dropped one";
    EXPECT_EQ(grid.GetColItemNo(2), -1);
    EXPECT_EQ(grid.GetColFont(2)->color, print::kBlack);
    EXPECT_EQ(grid.Width(), MMToPixel(96, 70)) << "a growth widens to the columns";

    grid.SetColCount(0);
    // Counts below one are raised to one, so the grid does not end up without a column. Rows
    // follow the same rule.
    EXPECT_EQ(grid.ColCount(), 1);
    grid.SetColCount(-5);
    EXPECT_EQ(grid.ColCount(), 1);

    grid.SetRowCount(0);
    EXPECT_EQ(grid.RowCount(), 1);
}

TEST(Grids, DetailGridIndexesOutsideTheColumnsChangeNothing) {
    TZEMeisaiGridEx grid;
    // Just below the first column, just past the last of five, and far outside.
    for (const int index : {-1, 5, 65535}) {
        grid.SetColWidth(index, 50);
        grid.SetColText(index, "a");
        grid.SetColItemNo(index, 3);
        grid.SetColAlign(index, 1);
        grid.SetColLayout(index, 2);
        grid.SetColKanma(index, true);
        grid.SetColYen(index, true);
        grid.SetColWrap(index, true);
        grid.SetColSpace(index, 4);
        grid.SetColHsyCD(index, 7);
        grid.ResetColumn(index);
        EXPECT_EQ(grid.GetColWidth(index), 0);
        EXPECT_EQ(grid.GetColText(index), "");
        EXPECT_EQ(grid.GetColItemNo(index), 0);
        EXPECT_FALSE(grid.GetColKanma(index));
        EXPECT_EQ(grid.GetColFont(index), nullptr);
    }
    // An ignored width must not enter the sum either, so the control keeps its first width.
    EXPECT_EQ(grid.Width(), 378);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(grid.GetColWidth(i), 20.0);
        EXPECT_EQ(grid.GetColText(i), "");
        EXPECT_EQ(grid.GetColHsyCD(i), 0);
    }

    TZEHiroiGrid hiroi;
    for (const int index : {-1, 4}) {
        hiroi.SetColWidth(index, 50);
        hiroi.SetColText(index, "a");
        hiroi.SetColHsyCD(index, 7);
        EXPECT_EQ(hiroi.GetColWidth(index), 0);
        EXPECT_EQ(hiroi.GetColFont(index), nullptr);
    }
    EXPECT_EQ(hiroi.Width(), 302);
    // Widths of this grid are shared by even and by odd columns. Index 4 is even and -1 is odd, so
    // a write that picked the kind before checking the range would show up in column 0 or 1.
    EXPECT_EQ(hiroi.GetColWidth(0), 20.0L);
    EXPECT_EQ(hiroi.GetColWidth(1), 20.0L);

    // ResetColumn leaves the category code and the width.
    grid.SetColHsyCD(1, 9);
    grid.SetColWidth(1, 25);
    grid.SetColText(1, "t");
    grid.SetColKanma(1, true);
    grid.ResetColumn(1);
    EXPECT_EQ(grid.GetColHsyCD(1), 9);
    EXPECT_EQ(grid.GetColWidth(1), 25.0);
    EXPECT_EQ(grid.GetColText(1), "");
    EXPECT_FALSE(grid.GetColKanma(1));
}

TEST(Grids, RuleGridColumnCounts) {
    struct Case {
        int count;
        std::vector<int> borders;
    };
    // The step is the 321 px width divided by the count and cut to a whole number: 321 / 6 = 53.5
    // gives 53, and border i stands at 53 * (i + 1). What is left over goes to the last column,
    // here 321 - 265 = 56 px.
    const std::vector<Case> cases = {
        {4, {80, 160, 240}},
        {3, {107, 214}},
        {6, {53, 106, 159, 212, 265}},
    };
    for (const Case& c : cases) {
        TZELineGridEx line;
        TQRLineGrid qr;
        line.SetColCount(c.count);
        qr.SetColCount(c.count);
        for (std::size_t i = 0; i < c.borders.size(); ++i) {
            const int index = static_cast<int>(i);
            EXPECT_EQ(line.GetColPos(index), c.borders[i]) << c.count << " columns, border " << i;
            EXPECT_EQ(qr.GetColPos(index), c.borders[i]) << c.count << " columns, border " << i;
            EXPECT_EQ(qr.GetColPosTenths(index), static_cast<float>(c.borders[i]));
        }
    }

    TZELineGridEx line;
    TQRLineGrid qr;
    line.SetColCount(25);
    qr.SetColCount(25);
    // The count is held to 1 through 20. At 20 columns the step is 321 / 20, cut to 16, and the
    // last border has index 18.
    EXPECT_EQ(line.ColCount(), 20);
    EXPECT_EQ(qr.ColCount(), 20);
    EXPECT_EQ(qr.GetColPos(18), 16 * 19);
    line.SetColCount(0);
    qr.SetColCount(0);
    EXPECT_EQ(line.ColCount(), 1);
    EXPECT_EQ(qr.ColCount(), 1);
    EXPECT_EQ(qr.GetColPosTenths(0), 64.0f) << "no border arrays are left";
    // One column has no inner border, so both writes are dropped and both reads keep giving the
    // fallback of 64.
    qr.SetColPosTenths(0, 500);
    qr.SetColPos(0, 100);
    EXPECT_EQ(qr.GetColPosTenths(0), 64.0f);
    EXPECT_EQ(qr.GetColPos(0), 64);
}

TEST(Grids, RuleGridBorderIndexesPastTheBorders) {
    TZELineGridEx line;
    line.SetColCount(20);
    EXPECT_EQ(line.GetColPos(18), 16 * 19);
    // 20 columns have 19 borders: index 19 is below ColCount but has none.
    EXPECT_EQ(line.GetColPos(19), 64);
    EXPECT_EQ(line.GetColPos(-1), 64);
    line.SetColPos(19, 5);
    line.SetColPos(-1, 5);
    // Neither write above took effect: both indexes lie outside the 19 borders and read as 64
    // before and after.
    EXPECT_EQ(line.GetColPos(19), 64);
    line.SetColPos(3, 0);
    EXPECT_EQ(line.GetColPos(3), 64) << "a border never set reads as 64";
    line.SetColCount(3);
    line.SetColPos(5, 77);  // stored, though no border of 3 columns
    // The read goes by the present count. Three columns have two borders, so index 5 gives 64 and
    // not the 77 set just before.
    EXPECT_EQ(line.GetColPos(5), 64);

    TQRLineGrid qr;  // 5 columns, 4 borders
    qr.SetColPosTenths(3, 1000);
    // The tenths are a measure of their own and are not held to the 321 px width of the control.
    EXPECT_EQ(qr.GetColPosTenths(3), 1000.0f);
    EXPECT_EQ(qr.GetColPosTenths(4), 64.0f) << "the last column has no border";
    qr.SetColPosTenths(4, 1234);
    qr.SetColPosTenths(-1, 1234);
    qr.SetColPos(4, 300);
    EXPECT_EQ(qr.GetColPosTenths(4), 64.0f);
    EXPECT_EQ(qr.GetColPos(4), 64);
    EXPECT_EQ(qr.GetColPosTenths(-1), 64.0f);
}

TEST(Grids, RowRules) {
    TZEMeisaiGridEx grid;
    grid.SetRowCount(4);
    const std::string log = recorded(grid);
    // Four rows in 65 px give steps of 16, so three rules lie between the edges, each running over
    // the full 378 px.
    for (const int y : {16, 32, 48}) {
        EXPECT_NE(log.find("polyline 0," + std::to_string(y) + " 378," + std::to_string(y)),
                  std::string::npos)
            << log;
    }
    grid.SetRowCount(1);
    grid.SetColCount(1);
    // Shrinking to one column kept the old width, so the size is set by hand.
    grid.SetBounds(0, 0, 100, 65);
    const std::string plain = recorded(grid);
    std::size_t lines = 0;
    // Counts every "polyline" in the log; each search starts one character past the last hit so
    // that it finds the next one.
    for (std::size_t at = plain.find("polyline"); at != std::string::npos;
         at = plain.find("polyline", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 4u) << "one row and one column: the four edges alone\n" << plain;

    TQRLineGrid qr;  // 65 px, 5 rows: equal steps of round(64 / 5) = 13
    const std::string qrLog = recorded(qr);
    for (const int y : {13, 26, 39, 52}) {
        EXPECT_NE(qrLog.find("polyline 0," + std::to_string(y) + " 321," + std::to_string(y)),
                  std::string::npos)
            << qrLog;
    }
}

TEST(Grids, TakeOffGridColumnKinds) {
    TZEHiroiGrid grid;
    // The width belongs to the kind, not to the single column: even columns share one width and
    // odd columns another. Setting column 2 therefore changes column 0 too, and two pairs of 30 +
    // 20 mm make 100 mm.
    grid.SetColWidth(2, 30);
    EXPECT_EQ(grid.GetColWidth(0), 30.0L);
    EXPECT_EQ(grid.GetColWidth(2), 30.0L);
    EXPECT_EQ(grid.GetColWidth(1), 20.0L);
    EXPECT_EQ(grid.GetColWidth(3), 20.0L);
    EXPECT_EQ(grid.Width(), MMToPixel(96, 100));

    grid.SetHColCount(3);
    EXPECT_EQ(grid.ColCount(), 6);
    // The added pair takes the widths its kinds already have, which makes three times 50 mm, or
    // 150 mm.
    EXPECT_EQ(grid.GetColWidth(4), 30.0L);
    EXPECT_EQ(grid.GetColWidth(5), 20.0L);
    EXPECT_EQ(grid.Width(), MMToPixel(96, 150));

    grid.SetColCount(5);
    // Only whole pairs are counted: five columns hold two pairs, and a single column holds none.
    EXPECT_EQ(grid.HColCount(), 2);
    grid.SetColCount(1);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.HColCount(), 0);
    EXPECT_EQ(grid.GetColFont(1), nullptr);
}

TEST(Grids, TakeOffGridRefitsItsPairs) {
    struct Case {
        long double a, b, fromMm, toMm, wantA, wantB;
    };
    // Widths come back from a pixel width in 0.1 mm steps, hence the tolerance.
    const std::vector<Case> cases = {
        {20, 20, 80, 120, 30, 30},
        {10, 30, 80, 120, 15, 45},
        {0, 0, 0, 120, 30, 30},  // no proportion left: an even share, not a division by zero
    };
    for (const Case& c : cases) {
        TZEHiroiGrid grid;
        grid.SetColWidth(0, c.a);
        grid.SetColWidth(1, c.b);
        // Two pairs of a + b: 20 + 20 gives 80 mm, and widths of zero give a control of 0 px, from
        // which the third case starts.
        EXPECT_EQ(grid.Width(), MMToPixel(96, static_cast<float>(c.fromMm)));
        grid.SetBounds(0, 0, MMToPixel(96, static_cast<float>(c.toMm)), 65);
        // Shares the new width out among the two pairs and keeps the proportion within a pair: 120
        // mm is 60 mm a pair, which 10 : 30 splits into 15 and 45.
        grid.FitColumnsToWidth();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(static_cast<double>(grid.GetColWidth(i)),
                        static_cast<double>(i % 2 == 0 ? c.wantA : c.wantB), 0.05);
        }
        // The case with zero widths has no proportion to compare, and its ratio here would divide
        // by zero.
        if (c.a + c.b > 0) {
            // Far stricter than the widths themselves: both are scaled by the same factor, so the
            // pixel rounding cancels out in the ratio.
            EXPECT_NEAR(static_cast<double>(grid.GetColWidth(0) / grid.GetColWidth(1)),
                        static_cast<double>(c.a / c.b), 1e-9);
        }
    }

    // One column and no pair: the column takes the whole width rather than dividing by zero pairs.
    TZEHiroiGrid single;
    single.SetColCount(1);
    single.SetBounds(0, 0, 200, 65);
    single.FitColumnsToWidth();
    EXPECT_EQ(single.HColCount(), 0);
    // 200 px at 96 dpi are about 52.9 mm, and that width leads back to the same 200 px.
    EXPECT_NEAR(static_cast<double>(single.GetColWidth(0)), static_cast<double>(PixelToMM(200, 96)), 1e-6);
    EXPECT_EQ(single.Width(), 200);
}

TEST(Grids, TakeOffGridWithClearVerPenDrawsNoColumnRules) {
    TZEHiroiGrid grid;
    grid.SetVerPen(print::Pen{print::kBlack, 1, print::PenStyle::Clear});
    const std::string log = recorded(grid);
    // The pixel places of the borders at 20, 40 and 60 mm, where a rule would start at the top
    // edge.
    for (const int x : {76, 151, 227}) {
        EXPECT_EQ(log.find("polyline " + std::to_string(x) + ",0"), std::string::npos) << log;
    }
}

TEST(Grids, ScalePen) {
    struct Case {
        int dpi;
        int w1, w2, w3;
    };
    // The expected dots fit the resolution divided by 90, 60 and 40 for widths 1, 2 and 3, cut to
    // a whole number: 300 dpi gives 3, 5 and 7.
    const std::vector<Case> cases = {
        {600, 6, 10, 15},
        {300, 3, 5, 7},
        {180, 2, 3, 4},
        {150, 1, 2, 3},
    };
    for (const Case& c : cases) {
        // The vertical resolution is half the horizontal one, so using the wrong one of the two
        // would show in the result.
        print::RecordingCanvas canvas(c.dpi, c.dpi / 2);
        const int want[] = {c.w1, c.w2, c.w3};
        for (int width = 1; width <= 4; ++width) {
            canvas.setPen(print::Pen{print::kBlack, width});
            TQRLineGrid::ScalePen(canvas, true);
            // Width 4 lies past the scaled widths and has to come back unchanged.
            EXPECT_EQ(canvas.pen().width, width <= 3 ? want[width - 1] : 4)
                << c.dpi << " dpi width " << width;
        }
        // The vertical resolution decides for horizontal lines.
        canvas.setPen(print::Pen{print::kBlack, 1});
        TQRLineGrid::ScalePen(canvas, false);
        // A pen does not drop below one dot: 75 dpi would give 75 / 90 = 0, so below 180 dpi the
        // width stays 1. At 300 dpi it is 3.
        EXPECT_EQ(canvas.pen().width, c.dpi / 2 >= 180 ? c.dpi / 2 / 90 : 1);
    }
}

TEST(Grids, PrintRecordings) {
    std::string log;
    // Appends one titled section per printing. The titles end up in the reference file, so
    // changing one changes the expected text.
    const auto print = [&log](const std::string& title, TQRLineGrid& grid, int dpi) {
        print::RecordingCanvas canvas(dpi, dpi, 10, 20);
        grid.Print(canvas, 100, 200);
        log += "# " + title + "\n" + canvas.log();
    };
    const auto setUp = [](TQRLineGrid& grid) {
        grid.SetColCount(4);
        // Tenths of a millimetre in the order height, left, top, width: the grid starts at 50
        // across and 30 down, and ends at 50 + 850 = 900 and 30 + 170 = 200.
        grid.Size = {170, 50, 30, 850};
        grid.SetColPosTenths(0, 200);
        grid.SetColPosTenths(1, 400);
        grid.SetColPosTenths(2, 600);
        grid.SetBrush(print::Brush{print::kWhite, print::BrushStyle::Solid});
    };
    {
        TQRLineGrid grid;
        setUp(grid);
        print("whole grid 150 dpi", grid, 150);
        print("whole grid 600 dpi", grid, 600);
    }
    {
        // Each block starts with a new grid, so the bounds and pens of one section do not carry
        // over into the next.
        TQRLineGrid grid;
        setUp(grid);
        grid.ClipBottom = 120;  // above the bottom edge at 200
        grid.ClipRight = 500;   // cuts the borders at 600 off
        print("clipped right and bottom 600 dpi", grid, 600);
    }
    {
        TQRLineGrid grid;
        setUp(grid);
        grid.ClipTop = 80;
        grid.ClipLeft = 70;
        grid.SetTopPen(print::Pen{print::kBlack, 2});
        grid.SetBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        grid.SetHorPen(print::Pen{print::kBlack, 1, print::PenStyle::Clear});
        print("clipped left and top, clear brush and row rules, 2-px top 300 dpi", grid, 300);
    }
    expectGolden("grids_print.txt", log);
}

TEST(Grids, PrintEndsAtTheBounds) {
    TQRLineGrid grid;
    grid.SetColCount(4);
    grid.Size = {170, 50, 30, 850};
    grid.SetColPosTenths(0, 200);
    grid.SetColPosTenths(1, 400);
    grid.SetColPosTenths(2, 600);
    // A position on the page, not a height: the grid runs from its top at 30 down to 120 instead
    // of to 200.
    grid.ClipBottom = 120;
    print::RecordingCanvas canvas(254, 254);  // 1 dot = 0.1 mm
    grid.Print(canvas, 0, 0);
    const std::string& log = canvas.log();
    // Right edge pulled in by one design pixel: 900 - 254 / 96 = 897.35 -> 897.
    EXPECT_NE(log.find("fillRect 50,30,897,120"), std::string::npos) << log;
    // Borders count from the grid's left edge, so the one at 200 is drawn at 50 + 200 = 250. It
    // stops at the bound as well.
    EXPECT_NE(log.find("polyline 250,30 250,120"), std::string::npos) << log;
    EXPECT_NE(log.find("polyline 50,120 897,120"), std::string::npos) << "bottom edge at the bound\n" << log;
    // Rows spread over 90 dots: 18, 18, 18, 18.
    for (const int y : {48, 66, 84, 102}) {
        EXPECT_NE(log.find("polyline 50," + std::to_string(y) + " 897," + std::to_string(y)),
                  std::string::npos)
            << log;
    }
}

// Press, move and release on a grid; returns what moved.
struct DragStep {
    enum Kind { Down, Move, Up } kind;
    int x;
    unsigned shift;
};

// Presses and moves get the left button flag added, while a release goes without it, since the
// button is up by then. The height stays at 10, inside the grid, because just the position across
// matters for a border.
void drag(DesignObject& grid, const std::vector<DragStep>& steps) {
    for (const DragStep& s : steps) {
        switch (s.kind) {
            case DragStep::Down:
                grid.MouseDown(MouseButton::Left, s.shift | kLeftHeld, s.x, 10);
                break;
            case DragStep::Move:
                grid.MouseMove(s.shift | kLeftHeld, s.x, 10);
                break;
            case DragStep::Up:
                grid.MouseUp(MouseButton::Left, s.shift, s.x, 10);
                break;
        }
    }
}

TEST(Grids, DetailGridBorderDrag) {
    // Borders of three 20 mm columns: 76, 151.
    {
        TZEMeisaiGridEx grid;
        grid.SetColCount(3);
        // The shrink to three columns left the width at 378. This sets it to the 60 mm that the
        // columns take.
        grid.SetBounds(0, 0, 227, 65);
        // A border is hit up to 2 px to either side: 74 to 78 for the one at 76. The cursor below
        // changes by the same reach.
        grid.MouseDown(MouseButton::Left, kLeftHeld, 73, 10);
        EXPECT_FALSE(grid.Dragging()) << "3 pixels off is no hit";
        grid.MouseMove(kShiftNone, 79, 10);
        EXPECT_EQ(grid.Cursor(), TCursor::crDefault);
        grid.MouseMove(kShiftNone, 78, 10);
        EXPECT_EQ(grid.Cursor(), TCursor::crHSplit);
        grid.MouseDown(MouseButton::Right, kShiftNone, 76, 10);
        EXPECT_FALSE(grid.Dragging()) << "only the left button drags";
        grid.MouseDown(MouseButton::Left, kLeftHeld, 74, 10);
        ASSERT_TRUE(grid.Dragging());
        EXPECT_EQ(grid.DragIndex(), 0);
        // The press came at 74, but the line starts on the border itself, not under the mouse.
        EXPECT_EQ(grid.DragX(), 76);
        EXPECT_EQ(grid.DragLineX(), 76);
        EXPECT_EQ(grid.DragMin(), 8);
        // The upper limit adds the next column's own pixel width, 76, to the border and keeps 8 px
        // off: 144. It does not use the border at 151, which is rounded from the 40 mm sum.
        EXPECT_EQ(grid.DragMax(), 76 + 76 - 8);
        grid.MouseMove(kLeftHeld, 500, 10);
        // Moves past the limits are held there: 500 gives 144, and -20 gives 8.
        EXPECT_EQ(grid.DragX(), 144);
        grid.MouseMove(kLeftHeld, -20, 10);
        EXPECT_EQ(grid.DragX(), 8);
        grid.MouseMove(kShiftNone, 60, 10);
        EXPECT_EQ(grid.DragX(), 8) << "a move without the button held leaves the line";
        grid.MouseUp(MouseButton::Right, kShiftNone, 8, 10);
        EXPECT_FALSE(grid.Dragging()) << "any release ends the drag";
        EXPECT_EQ(grid.DragLineX(), std::nullopt);
    }
    {
        TZEMeisaiGridEx grid;
        grid.SetColCount(3);
        grid.MouseDown(MouseButton::Left, kLeftHeld, 153, 10);
        ASSERT_TRUE(grid.Dragging());
        EXPECT_EQ(grid.DragIndex(), 1);
        // The lower limit goes back from the border by its column's pixel width: 151 - 76 + 8 =
        // 83.
        EXPECT_EQ(grid.DragMin(), 151 - 76 + 8);
        EXPECT_EQ(grid.DragMax(), grid.Width() - 8) << "the last inner border stops 8 px inside the edge";
    }

    // The first border of three columns dragged 5 mm to the right.
    const int to = MMToPixel(96, 25);
    const double newWidth = PixelToMM(to, 96);
    struct Case {
        unsigned shift;
        double w0, w1, w2;
        int width;
    };
    // With Shift alone the neighbour gives up what the column gains, and the control stays at 378
    // px, the width kept from five columns. Without Shift, or with Ctrl added, the other columns
    // keep their 20 mm and the control is fitted to the new sum.
    const std::vector<Case> cases = {
        {kShift, newWidth, 20 - (newWidth - 20), 20, 378},
        {kShiftNone, newWidth, 20, 20, MMToPixel(96, static_cast<float>(newWidth + 40))},
        {kShift | kCtrl, newWidth, 20, 20, MMToPixel(96, static_cast<float>(newWidth + 40))},
    };
    for (const Case& c : cases) {
        TZEMeisaiGridEx grid;
        grid.SetColCount(3);
        std::vector<int> moved;
        grid.OnLineMove = [&moved, &grid](TZEMeisaiGridEx& sender, int index) {
            EXPECT_EQ(&sender, &grid);
            moved.push_back(index);
        };
        drag(grid,
             {{DragStep::Down, 76, c.shift}, {DragStep::Move, to, c.shift}, {DragStep::Up, to, c.shift}});
        EXPECT_DOUBLE_EQ(grid.GetColWidth(0), c.w0) << c.shift;
        EXPECT_NEAR(grid.GetColWidth(1), c.w1, 1e-9) << c.shift;
        EXPECT_EQ(grid.GetColWidth(2), c.w2) << c.shift;
        EXPECT_EQ(grid.Width(), c.width) << c.shift;
        // The handler is called once for the whole drag, with the index of the border.
        EXPECT_EQ(moved, std::vector<int>{0});
        EXPECT_FALSE(grid.Dragging());
    }

    // Shift-drag of the last inner border: the last column fills up to the right edge.
    TZEMeisaiGridEx grid;
    grid.SetColCount(3);
    drag(grid, {{DragStep::Down, 151, kShift}, {DragStep::Move, 170, kShift}, {DragStep::Up, 170, kShift}});
    EXPECT_NEAR(grid.GetColWidth(1), static_cast<double>(PixelToMM(170, 96)) - 20, 1e-6);
    // The control is still 378 px wide after the shrink, so the last column gets 378 - 170 = 208
    // px, about 55 mm, instead of its 20 mm.
    EXPECT_EQ(grid.GetColWidth(2), static_cast<double>(PixelToMM(grid.Width() - 170, 96)));
}

TEST(Grids, TakeOffAndRuleGridBorderDrag) {
    TZEHiroiGrid hiroi;  // borders 76, 151, 227
    std::vector<int> moved;
    hiroi.OnLineMove = [&moved](TZEHiroiGrid&, int index) { moved.push_back(index); };
    drag(hiroi, {{DragStep::Down, 150, kShift}, {DragStep::Move, 170, kShift}, {DragStep::Up, 170, kShift}});
    // No Shift variant: the odd kind takes the new width everywhere and the control follows.
    const long double odd = static_cast<long double>(PixelToMM(170, 96)) - 20;
    EXPECT_NEAR(static_cast<double>(hiroi.GetColWidth(1)), static_cast<double>(odd), 1e-6);
    EXPECT_NEAR(static_cast<double>(hiroi.GetColWidth(3)), static_cast<double>(odd), 1e-6);
    EXPECT_EQ(hiroi.GetColWidth(0), 20.0L);
    // Two even columns of 20 mm and two odd ones of the new width, even though Shift was held
    // during the drag.
    EXPECT_EQ(hiroi.Width(), MMToPixel(96, static_cast<float>(40 + 2 * odd)));
    EXPECT_EQ(moved, std::vector<int>{1});

    TZELineGridEx line;  // borders 64, 128, 192, 256, width 321
    line.MouseDown(MouseButton::Left, kLeftHeld, 130, 10);
    ASSERT_TRUE(line.Dragging());
    // Here the limits come straight from the neighbouring borders at 64 and 192, with 8 px kept
    // free on each side.
    EXPECT_EQ(line.DragMin(), 64 + 8);
    EXPECT_EQ(line.DragMax(), 192 - 8);
    line.MouseMove(kLeftHeld, 300, 10);
    line.MouseUp(MouseButton::Left, kShiftNone, 300, 10);
    // The move to 300 was held at 192 - 8 = 184, and the neighbouring border stayed where it was.
    EXPECT_EQ(line.GetColPos(1), 184);
    EXPECT_EQ(line.GetColPos(0), 64);

    TQRLineGrid qr;
    qr.MouseDown(MouseButton::Left, kLeftHeld, 258, 10);
    ASSERT_TRUE(qr.Dragging());
    // The last inner border has no neighbour to the right, so the control's width of 321 px takes
    // that place.
    EXPECT_EQ(qr.DragMax(), 321 - 8);
    EXPECT_EQ(qr.DragMin(), 192 + 8);
    qr.MouseMove(kLeftHeld, 290, 10);
    qr.MouseUp(MouseButton::Left, kShiftNone, 290, 10);
    EXPECT_EQ(qr.GetColPos(3), 290);
    EXPECT_EQ(qr.GetColPosTenths(3), 256.0f) << "a drag moves the pixel position only";
}

TEST(Grids, PaintRecordings) {
    std::string log;
    const auto add = [&log](const std::string& title, DesignObject& grid) {
        log += "# " + title + "\n" + recorded(grid);
    };
    // The grids are made anew for each pen width, so the two rounds differ in nothing but the pen
    // of the four edges.
    for (const int width : {1, 2}) {
        const print::Pen pen{print::kBlack, width};
        const std::string suffix = " pen " + std::to_string(width);
        TZEMeisaiGridEx mei;
        TZEHiroiGrid hiroi;
        TZELineGridEx line;
        TQRLineGrid qr;
        for (RuledGrid* grid : std::vector<RuledGrid*>{&mei, &hiroi, &line, &qr}) {
            grid->SetTopPen(pen);
            grid->SetLeftPen(pen);
            grid->SetRightPen(pen);
            grid->SetBottomPen(pen);
        }
        mei.SetColText(0, "品名");
        mei.SetColText(1, "1234567.5");
        mei.SetColKanma(1, true);
        mei.SetColAlign(1, 1);
        mei.SetColText(2, "500");
        mei.SetColYen(2, true);
        mei.SetColKanma(2, true);
        mei.SetColAlign(2, 2);
        mei.SetColLayout(2, 1);
        mei.SetColText(3, "abc");  // no number: shown as it stands
        mei.SetColYen(3, true);
        mei.SetColLayout(3, 2);
        mei.SetColSpace(3, 2);
        mei.SetColText(4, "末");
        // 9 lies beyond the 0 to 2 used for the other columns. The recording holds fast how such
        // an alignment and layout are drawn.
        mei.SetColAlign(4, 9);
        mei.SetColLayout(4, 9);
        add("detail grid" + suffix, mei);

        hiroi.SetColText(0, "材料");
        hiroi.SetColText(1, "12345");
        hiroi.SetColKanma(1, true);
        hiroi.SetColAlign(1, 1);
        hiroi.SetColLayout(1, 1);
        hiroi.SetColText(2, "x");
        hiroi.SetColAlign(2, 2);
        hiroi.SetColLayout(2, 2);
        hiroi.SetColText(3, "7");
        hiroi.SetColYen(3, true);
        hiroi.SetColSpace(3, 1);
        add("take-off grid" + suffix, hiroi);

        // A pen unlike the edges' tells the row rules apart from them in the recording.
        line.SetHorPen(print::Pen{print::kNavy, 1, print::PenStyle::Dash});
        add("rule grid" + suffix, line);
        // Goes through Paint like the other three, so it shows the pixel borders. The printed form
        // has its own reference in PrintRecordings.
        add("report rule grid design view" + suffix, qr);
    }
    expectGolden("grids_paint.txt", log);
}

}  // namespace
