/*
 * Checks the mouse and keyboard side of the design surface: handles, drags, the rubber band, band
 * markers, arrow keys and pairs of linked grids. HandleAt maps a press to a handle, the drag
 * functions return clamped rectangles, and CommitDesignChange applies the change from SavedRect to
 * FocusRect to the selected objects and records undo. Bounds are in pixels and Size in tenths of a
 * millimetre, so many tests check both. For linked grids a test sets column widths as a drag would
 * and then calls LineMove or HiroiLineMove to carry them to the partner.
 */
#include "layouteditor/designsurface.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "layouteditor/designpage.h"
#include "layouteditor/linkedgrids.h"
#include "layouteditor/objectsize.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"

namespace le = layouteditor;
using le::SurfaceRect;
using printables::MMToPixel;
using printables::PixelToMM;
using printables::RoundHalfAway;

namespace {

int tenths(int pixels) {
    return RoundHalfAway(static_cast<long double>(PixelToMM(pixels, 96)) * 10);
}

TEST(DesignSurface, HandleRectanglesAndTheHandlesEachModeOffers) {
    // Handles are 5 x 5 squares numbered row by row from the top left, with no handle in the
    // centre. Each starts 2 px before its anchor. The right anchor is the last pixel inside, 10 +
    // 41 - 1 = 50, which gives 48; the middle is 10 + 41 div 2 = 30, which gives 28.
    const SurfaceRect b{10, 20, 41, 31};
    const std::vector<SurfaceRect> expected = {{8, 18, 5, 5},  {28, 18, 5, 5}, {48, 18, 5, 5},
                                               {8, 33, 5, 5},  {48, 33, 5, 5}, {8, 48, 5, 5},
                                               {28, 48, 5, 5}, {48, 48, 5, 5}};
    for (int h = 0; h < 8; ++h) {
        EXPECT_EQ(le::HandleRect(b, h), expected[static_cast<std::size_t>(h)]) << h;
    }
    // Drawn (and answering a press) per mode, handles 0..7.
    const std::vector<std::string> drawn = {"11111111", "00011000", "11111000", "00011111"};
    // Mode 0 offers all eight handles, mode 1 the two sides, mode 2 the top and the sides, mode 3
    // the sides and the bottom. Drawing and answering are compared with the same table, because a
    // handle that answers without being seen would start a resize by surprise.
    for (int mode = 0; mode < 4; ++mode) {
        for (int h = 0; h < 8; ++h) {
            const bool want = drawn[static_cast<std::size_t>(mode)][static_cast<std::size_t>(h)] == '1';
            EXPECT_EQ(le::HandleDrawn(mode, h), want) << mode << " " << h;
            EXPECT_EQ(le::HandleActive(mode, h), want) << mode << " " << h;
        }
    }
    // A press on the top-left handle starts a resize in mode 0 only; in mode 3 (a footer grid) the
    // undrawn top handles do not answer, so the grid's top stays on the band's top.
    EXPECT_EQ(le::HandleAt(b, 0, {9, 19}), 0);
    EXPECT_EQ(le::HandleAt(b, 3, {9, 19}), -1);
    // The left handle covers 8 to 12 across and 33 to 37 down, so {9, 35} hits it. The next point
    // lies on the bottom handle, which mode 1 does not offer, and the last one inside the object
    // but on no handle; both give -1.
    EXPECT_EQ(le::HandleAt(b, 1, {9, 35}), 3);
    EXPECT_EQ(le::HandleAt(b, 1, {29, 49}), -1);
    EXPECT_EQ(le::HandleAt(b, 0, {30, 30}), -1);
}

// The name's prefix, the band and, on the page header, the link decide the mode. A linked grid on
// the header gets 2, while an unlinked one is as free as a label or a shape. On the footer an MPrt
// grid gets 3 but an HPrt grid gets 1.
TEST(DesignSurface, ResizeModeByObjectAndBand) {
    struct Case {
        const char* name;
        int band;
        int linkNo;
        int mode;
    };
    const std::vector<Case> cases = {{"GPrt11", le::kDetailBand, 0, 1}, {"GPrt11", le::kHeaderBand, 0, 0},
                                     {"MPrt11", le::kHeaderBand, 1, 2}, {"MPrt11", le::kHeaderBand, 0, 0},
                                     {"MPrt11", le::kDetailBand, 0, 1}, {"MPrt11", le::kTitleBand, 1, 1},
                                     {"MPrt11", le::kFooterBand, 0, 3}, {"HPrt11", le::kHeaderBand, 2, 2},
                                     {"HPrt11", le::kHeaderBand, 0, 0}, {"HPrt11", le::kFooterBand, 0, 1},
                                     {"HPrt11", le::kDetailBand, 0, 1}, {"LPrt11", le::kDetailBand, 0, 0},
                                     {"SPrt11", le::kFooterBand, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(le::ResizeModeOf(c.name, c.band, c.linkNo), c.mode) << c.name << " " << c.band;
    }
}

// Default and Unchanged are different answers. Away from the handles, or with two objects
// selected, the cursor is set back to the default; over a handle that the mode does not offer it
// is left as it is.
TEST(DesignSurface, HandleCursorTable) {
    const SurfaceRect b{100, 50, 60, 40};
    const auto at = [&](int h) {
        const SurfaceRect r = le::HandleRect(b, h);
        // Adding 2 to the corner of a 5 px handle gives its centre pixel.
        return le::SurfacePoint{r.Left + 2, r.Top + 2};
    };
    using K = le::HandleCursorKind;
    // The list is in the order of handles 0 to 7. Opposite handles share a cursor, so it reads the
    // same from both ends.
    const std::vector<K> free = {K::SizeNWSE, K::SizeNS,   K::SizeNESW, K::SizeWE,
                                 K::SizeWE,   K::SizeNESW, K::SizeNS,   K::SizeNWSE};
    for (int h = 0; h < 8; ++h) {
        EXPECT_EQ(le::HandleCursor(1, b, 0, at(h)), free[static_cast<std::size_t>(h)]) << h;
        // Two selected: the default cursor over every handle.
        EXPECT_EQ(le::HandleCursor(2, b, 0, at(h)), K::Default) << h;
    }
    // A rule grid on the detail band: the side handles only, the others leave the cursor alone.
    for (int h = 0; h < 8; ++h) {
        EXPECT_EQ(le::HandleCursor(1, b, 1, at(h)), h == 3 || h == 4 ? K::SizeWE : K::Unchanged) << h;
    }
    // Mode 2 holds the bottom edge, so the bottom handle gives nothing and the top one resizes.
    // Mode 3 is the reverse: the top is held and the bottom right corner resizes.
    EXPECT_EQ(le::HandleCursor(1, b, 2, at(6)), K::Unchanged);
    EXPECT_EQ(le::HandleCursor(1, b, 2, at(1)), K::SizeNS);
    EXPECT_EQ(le::HandleCursor(1, b, 3, at(1)), K::Unchanged);
    EXPECT_EQ(le::HandleCursor(1, b, 3, at(7)), K::SizeNWSE);
    EXPECT_EQ(le::HandleCursor(1, b, 0, {130, 70}), K::Default);
}

TEST(DesignSurface, DragSelectionClampsByMode) {
    // The values are the band's width, its height and the lowest top an object may have.
    const le::DragBand band{700, 189, 38 - 8};  // an estimate's detail band: the row line at 38
    const SurfaceRect r{100, 10, 50, 20};
    struct Case {
        int dx;
        int dy;
        int mode;
        SurfaceRect want;
    };
    // Worked from r: a dy of -50 would put the top at -40, but 8 px must stay inside, so it stops
    // at 8 - 20 = -12. To the right the limit is 700 - 50 = 650. In modes 1 and 2 dy has no effect
    // and the top is 189 - 20 = 169.
    const std::vector<Case> cases = {
        {10, 5, 0, {110, 15, 50, 20}},   {-200, 0, 0, {0, 10, 50, 20}},  // left edge at 0
        {700, 0, 0, {650, 10, 50, 20}},                                  // right edge on the band's width
        {0, -50, 0, {100, -12, 50, 20}},  // at least 8 px left inside at the top
        {0, 100, 0, {100, 30, 50, 20}},   // the top not below the row line - 8
        {5, 100, 3, {105, 0, 50, 20}},    // a footer grid keeps its top on the band's top
        {5, -9, 1, {105, 169, 50, 20}},   // modes 1 and 2 sit on the band's bottom
        {5, 9, 2, {105, 169, 50, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(le::DragSelection(r, c.dx, c.dy, band, c.mode), c.want)
            << c.dx << " " << c.dy << " " << c.mode;
    }
    // A group is clamped by its union: every member stops together.
    const SurfaceRect group = le::UnionRect({10, 10, 20, 10}, {600, 40, 80, 30});
    EXPECT_EQ(group, (SurfaceRect{10, 10, 670, 60}));
    // The union is 670 px wide, so on a band of 700 its left edge can reach 30. Both objects then
    // move by 20 px instead of 100 and keep their distance.
    EXPECT_EQ(le::DragSelection(group, 100, 0, {700, 300, 292}, 0).Left, 30);

    le::PageBands bands;
    bands.Height = {0, 151, 189, 38, 38};
    bands.RowLineShown = true;
    bands.RowLineTop = 38;
    // For an estimate the limit on the detail band comes from the row line, 38 - 8 = 30. Kind 3
    // uses the band's height even though RowLineShown is set here, 189 - 8 = 181, and the header
    // gives 151 - 8 = 143.
    EXPECT_EQ(le::DragBandOf(le::kDetailBand, bands, 700, 1).TopLimit, 30);
    EXPECT_EQ(le::DragBandOf(le::kDetailBand, bands, 700, 3).TopLimit, 181);
    EXPECT_EQ(le::DragBandOf(le::kHeaderBand, bands, 700, 1).TopLimit, 143);
}

// The edges away from the handle stay where they are. This object ends at 160 and 90, so dragging
// its top left corner to {170, 100} stops at 152 and 82, with a size of 8 x 8.
TEST(DesignSurface, DragHandleClampsInOrderAndKeepsEightPixels) {
    const SurfaceRect b{100, 50, 60, 40};
    struct Case {
        int handle;
        le::SurfacePoint p;
        SurfaceRect want;
    };
    // Handle 4 ignores the y of 999, and its x, left of the object, gives the smallest width of 8.
    // Handle 6 dragged to 500 makes the object 450 px high on a band of 200, so the bottom is not
    // held to the band; the top is.
    const std::vector<Case> cases = {
        {7, {200, 120}, {100, 50, 100, 70}}, {0, {80, 30}, {80, 30, 80, 60}},
        {0, {-5, -9}, {0, 0, 160, 90}},    // not past the band's left and top
        {0, {170, 100}, {152, 82, 8, 8}},  // at least 8 px left of the old right and bottom
        {7, {90, 40}, {100, 50, 8, 8}},      {4, {50, 999}, {100, 50, 8, 40}},  // only the right edge moves
        {1, {0, 20}, {100, 20, 60, 70}},     {6, {0, 500}, {100, 50, 60, 450}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(le::DragHandle(c.handle, b, c.p, 200), c.want) << c.handle;
    }
    // The top stays 8 px above the band's bottom, last of all.
    EXPECT_EQ(le::DragHandle(1, {10, 10, 30, 100}, {0, 90}, 60), (SurfaceRect{10, 52, 30, 58}));
}

// The drag may go in any direction, so the two points are first sorted into a rectangle with
// positive sizes and cut at 0 and at the band's size. A drag from 650 to 900 on a width of 700
// leaves 50.
TEST(DesignSurface, RubberBandIsClippedToTheBand) {
    EXPECT_EQ(le::TrackFocusRect({50, 40}, {10, 5}, 700, 100), (SurfaceRect{10, 5, 40, 35}));
    EXPECT_EQ(le::TrackFocusRect({650, 40}, {900, 300}, 700, 100), (SurfaceRect{650, 40, 50, 60}));
    EXPECT_EQ(le::TrackFocusRect({20, 40}, {-30, -5}, 700, 100), (SurfaceRect{0, 0, 20, 40}));
}

TEST(DesignSurface, SnapToTheGrid) {
    // With a 2 mm grid: 13 px is 3.4 mm and goes to 4 mm, 11 px (2.9 mm) to 2 mm, and a position
    // left of the band (-3.4 mm) to -4 mm; the size stays.
    const SurfaceRect r = le::SnapRectToGrid({13, 11, 30, 20}, 2);
    // The expected position goes through MMToPixel so that it has the same rounding: 4 mm is 15 px
    // and 2 mm is 8 px.
    EXPECT_EQ(r, (SurfaceRect{MMToPixel(96, 4), MMToPixel(96, 2), 30, 20}));
    EXPECT_EQ(le::SnapRectToGrid({-13, 0, 30, 20}, 2).Left, MMToPixel(96, -4));
    // 5 mm grid: 8.9 mm (34 px) to 10 mm, 7.4 mm (28 px) to 5 mm.
    EXPECT_EQ(le::SnapRectToGrid({34, 28, 1, 1}, 5),
              (SurfaceRect{MMToPixel(96, 10), MMToPixel(96, 5), 1, 1}));
}

TEST(DesignSurface, StatusTexts) {
    // One decimal is shown, and none when it would be 0: 189 px is 50.006 mm and reads 50. The
    // texts that DropBandMarker writes to LayoutTable differ in this and keep the decimal, as in
    // 50.0.
    EXPECT_EQ(le::CursorPositionText(96, 0), "X= 25.4mm : Y= 0mm");
    EXPECT_EQ(le::DragPositionText(38, 189), "左 = 10.1mm : 上 = 50mm");
}

// The bands come back through the parameter because they belong to the returned document. A test
// that changes the kind, the rows or the title afterwards has to call ApplyPageBands again.
le::LayoutDocument estimateWithBands(le::PageBands& bands) {
    le::LayoutDocument layout;
    bands = le::ApplyPageBands(layout, 1, {});
    return layout;
}

TEST(DesignSurface, DropBandMarkerF) {
    // An estimate of 5 rows of 10 mm (38 px): the detail band is 189 px, the row line at 38.
    le::PageBands bands;
    le::LayoutDocument layout = estimateWithBands(bands);
    ASSERT_EQ(bands.Height[le::kDetailBand], 189);
    ASSERT_EQ(bands.RowLineTop, 38);
    const le::BandMarkers m = le::MarkersOf(bands, 38);
    // The distance is added to the height, 189 + 23 = 212, and the result is cut down to a
    // multiple of the row count; the 2 px left over are dropped.
    EXPECT_EQ(le::DropBandMarker(layout, 1, bands, le::BandMarkerKind::F, 23, 0, m), le::kDetailBand);
    // (189 + 23) div 5 = 42: five whole rows, the row line at one row, the row height stored.
    EXPECT_EQ(bands.Height[le::kDetailBand], 210);
    EXPECT_EQ(bands.RowLineTop, 42);
    // The new row of 42 px is 11.11 mm and is stored with one decimal. The header text is still 40
    // without a decimal, so columns that the drop does not concern are not rewritten.
    EXPECT_EQ(layout.Page.LayoutTable[0][le::kDetailColumn], "11.1");
    EXPECT_EQ(layout.Page.LayoutTable[0][le::kHeaderColumn], "40");

    // Dragged far up: the height is 0, never negative.
    le::DropBandMarker(layout, 1, bands, le::BandMarkerKind::F, -400, 0, m);
    EXPECT_EQ(bands.Height[le::kDetailBand], 0);
    EXPECT_EQ(layout.Page.LayoutTable[0][le::kDetailColumn], "0.0");

    // Other kinds: the band grows by the distance.
    le::PageBands other;
    le::LayoutDocument summary = estimateWithBands(other);
    // The bands were made for an estimate. After the change of kind they are applied again, and
    // the detail band falls from five rows to one, 38 px.
    summary.ReportKind = 3;
    other = le::ApplyPageBands(summary, 1, {});
    ASSERT_EQ(other.Height[le::kDetailBand], 38);
    le::DropBandMarker(summary, 1, other, le::BandMarkerKind::F, 19, 0, le::MarkersOf(other, 38));
    // There is no rounding to whole rows for this kind: 38 + 19 = 57 px, or 15.08 mm.
    EXPECT_EQ(other.Height[le::kDetailBand], 57);
    EXPECT_EQ(summary.Page.LayoutTable[0][le::kDetailColumn], "15.1");

    // The detail band hidden: the marker sits on the header band, whose height it changes and stores.
    le::PageBands hidden;
    le::LayoutDocument noRows = estimateWithBands(hidden);
    noRows.Page.LayoutTable[0][le::kRowsColumn] = "0";
    noRows.Page.CbGHead = false;
    hidden = le::ApplyPageBands(noRows, 1, {});
    // With neither title nor detail shown, the markers S, D and F all lie on the header's lower
    // edge. Dropping F there therefore changes the header: 151 + 38 = 189.
    ASSERT_FALSE(hidden.DetailShown);
    le::DropBandMarker(noRows, 1, hidden, le::BandMarkerKind::F, 38, 0, le::MarkersOf(hidden, 38));
    EXPECT_EQ(hidden.Height[le::kHeaderBand], 189);
    EXPECT_EQ(noRows.Page.LayoutTable[0][le::kHeaderColumn], "50.0");
    // The detail text keeps its 10, so the row height is still there when rows are shown again.
    EXPECT_EQ(noRows.Page.LayoutTable[0][le::kDetailColumn], "10");
    // The page bands applied again keep the header's new height.
    EXPECT_EQ(le::ApplyPageBands(noRows, 1, {}).Height[le::kHeaderBand], 189);
}

// The drops all work on the same bands, one after the other, and each is checked in pixels and in
// the stored text.
TEST(DesignSurface, DropBandMarkersDESAndTheirLimits) {
    le::PageBands bands;
    le::LayoutDocument layout = estimateWithBands(bands);
    const le::BandMarkers m = le::MarkersOf(bands, 38);
    // D with the detail title shown: the title band.
    EXPECT_EQ(le::DropBandMarker(layout, 1, bands, le::BandMarkerKind::D, 19, 0, m), le::kTitleBand);
    EXPECT_EQ(bands.Height[le::kTitleBand], 57);
    EXPECT_EQ(layout.Page.LayoutTable[0][le::kTitleColumn], "15.1");
    // S: the header band.
    EXPECT_EQ(le::DropBandMarker(layout, 1, bands, le::BandMarkerKind::S, -38, 0, m), 0);
    // The drop on S changes the header, 151 - 38 = 113, but returns 0, whereas the drop on D
    // returned the band it changed.
    EXPECT_EQ(bands.Height[le::kHeaderBand], 113);
    EXPECT_EQ(layout.Page.LayoutTable[0][le::kHeaderColumn], "29.9");
    // E: the footer from F's top to the outline's top.
    const le::BandMarkers now = le::MarkersOf(bands, 38);
    // For E the distance of 30 plays no part. The footer's height is the outline's top less the
    // top of F, here 76. That is why the markers were read again: the two drops before this one
    // moved F from 416 to 397.
    le::DropBandMarker(layout, 1, bands, le::BandMarkerKind::E, 30, now.F + 76, now);
    EXPECT_EQ(bands.Height[le::kFooterBand], 76);
    EXPECT_EQ(layout.Page.LayoutTable[0][le::kFooterColumn], "20.1");

    // The outlines do not go above their limits.
    const SurfaceRect d{36, now.D, 14, 14};
    // Each outline is stopped by the marker above it, so a band cannot turn upside down. F keeps 8
    // px from D, and S, which has no marker above, stops at 0.
    EXPECT_EQ(le::DragBandMarker(le::BandMarkerKind::D, d, -500, now).Top, now.S);
    const SurfaceRect f{36, now.F, 14, 14};
    EXPECT_EQ(le::DragBandMarker(le::BandMarkerKind::F, f, -500, now).Top, now.D + 8);
    EXPECT_EQ(le::DragBandMarker(le::BandMarkerKind::F, f, 10, now).Top, now.F + 10);
    const SurfaceRect e{36, now.E, 14, 14};
    EXPECT_EQ(le::DragBandMarker(le::BandMarkerKind::E, e, -500, now).Top, now.F);
    const SurfaceRect s{36, now.S, 14, 14};
    EXPECT_EQ(le::DragBandMarker(le::BandMarkerKind::S, s, -500, now).Top, 0);
}

// Sets the pixel bounds and then the Size derived from them, because the tests compare positions
// in both units. The shape belongs to the layout, so the reference is good only as long as the
// layout holds it.
printables::TZEShapeEx& shapeAt(le::LayoutDocument& layout, const std::string& name, int band,
                                SurfaceRect r) {
    auto& shape = layout.Add<printables::TZEShapeEx>(name, band);
    shape.SetBounds(r.Left, r.Top, r.Width, r.Height);
    le::SizeFromBounds(shape, le::SizeFlags::All());
    return shape;
}

TEST(DesignSurface, ArrowKeysFollowTheFirstSelectedObject) {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
    bands.Height = {0, 151, 189, 38, 38};
    auto& first = shapeAt(layout, "SPrt11", le::kHeaderBand, {10, -32, 40, 40});
    auto& second = shapeAt(layout, "SPrt12", le::kHeaderBand, {100, 50, 40, 40});
    state.Selection = {"SPrt11", "SPrt12"};
    // The first object's bottom is at 8: up does nothing, though the second could still move.
    EXPECT_FALSE(le::MoveSelectionByKey(layout, state, le::ArrowKey::Up, bands, 794));
    EXPECT_EQ(second.Top(), 50);
    EXPECT_TRUE(le::MoveSelectionByKey(layout, state, le::ArrowKey::Down, bands, 794));
    EXPECT_EQ(first.Top(), -31);
    EXPECT_EQ(second.Top(), 51);
    EXPECT_EQ(le::GetObjectSize(second).top, tenths(51));
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
    EXPECT_EQ(state.UndoRecords.size(), 2u);
    // The record keeps the place before the step: 50 px is 13.23 mm, and 13.2 after rounding to
    // tenths.
    EXPECT_FLOAT_EQ(state.UndoRecords[1].Geometry.Top, tenths(50) / 10.0f);
    EXPECT_TRUE(le::MoveSelectionByKey(layout, state, le::ArrowKey::Left, bands, 794));
    EXPECT_EQ(first.Left(), 9);
    first.SetBounds(0, 0, 40, 40);
    EXPECT_FALSE(le::MoveSelectionByKey(layout, state, le::ArrowKey::Left, bands, 794));
    // Here 754 + 40 = 794 is the width passed in, so the right edge is reached. In the last case
    // the top is at 143, which is the header's 151 less 8, the lowest position allowed.
    first.SetBounds(754, 0, 40, 40);
    EXPECT_FALSE(le::MoveSelectionByKey(layout, state, le::ArrowKey::Right, bands, 794));
    first.SetBounds(0, 143, 40, 40);
    EXPECT_FALSE(le::MoveSelectionByKey(layout, state, le::ArrowKey::Down, bands, 794));
}

TEST(DesignSurface, RubberBandSelectsWhatItTouchesOnItsBandAndLayout) {
    le::LayoutDocument layout;
    shapeAt(layout, "SPrt11", le::kDetailBand, {10, 10, 20, 20});
    shapeAt(layout, "SPrt22", le::kDetailBand, {10, 10, 20, 20});  // another layout
    shapeAt(layout, "SPrt13", le::kDetailBand, {100, 10, 20, 20});
    shapeAt(layout, "SPrt14", le::kHeaderBand, {10, 10, 20, 20});
    layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand).SetBounds(200, 0, 100, 38);
    // The rubber band reaches from 25 to 225 across, so it overlaps just part of SPrt11, which
    // ends at 30, and of MPrt11, which starts at 200. Overlap is enough to be selected. The union
    // covers the whole objects, 10 to 300, not merely the part inside the rubber band.
    const le::RubberBandSelection s = le::SelectInFocusRect(layout, le::kDetailBand, 1, {25, 0, 200, 12}, 0);
    EXPECT_EQ(s.Names, (std::vector<std::string>{"SPrt11", "SPrt13", "MPrt11"}));
    EXPECT_EQ(s.Union, (SurfaceRect{10, 0, 290, 38}));
    // The two shapes on their own would be mode 0. The grid on the detail band is mode 1 and sets
    // the mode for the whole group.
    EXPECT_EQ(s.ResizeMode, 1);
    EXPECT_TRUE(le::SelectInFocusRect(layout, le::kDetailBand, 1, {40, 40, 10, 10}, 0).Names.empty());
    // SPrt11 and SPrt22 have the same band and bounds, so the layout number alone tells them
    // apart. A point on no object gives an empty name.
    EXPECT_EQ(le::ObjectAt(layout, le::kDetailBand, 1, {15, 15}), "SPrt11");
    EXPECT_EQ(le::ObjectAt(layout, le::kDetailBand, 2, {15, 15}), "SPrt22");
    EXPECT_EQ(le::ObjectAt(layout, le::kDetailBand, 1, {50, 50}), "");
}

TEST(DesignSurface, CommitMovesTheWholeGroup) {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
    auto& a = shapeAt(layout, "SPrt11", le::kHeaderBand, {10, 10, 20, 20});
    auto& b = shapeAt(layout, "SPrt12", le::kHeaderBand, {60, 40, 30, 20});
    state.Selection = {"SPrt11", "SPrt12"};
    // The step is FocusRect less SavedRect, 37 px right and 5 px down, and each object gets that
    // step from its own place: 60 + 37 = 97 and 40 + 5 = 45. Both rectangles describe the union,
    // so their position must not be given to an object directly.
    state.SavedRect = {10, 10, 80, 50};
    state.FocusRect = {47, 15, 80, 50};
    state.MouseState = 15;
    le::CommitDesignChange(layout, state, bands);
    EXPECT_EQ(le::BoundsOf(a), (SurfaceRect{47, 15, 20, 20}));
    EXPECT_EQ(le::BoundsOf(b), (SurfaceRect{97, 45, 30, 20}));
    for (const auto* o : {&a, &b}) {
        const le::Box size = le::GetObjectSize(*o);
        EXPECT_EQ(size.left, tenths(o->Left()));
        EXPECT_EQ(size.top, tenths(o->Top()));
    }
    ASSERT_EQ(state.UndoRecords.size(), 2u);
    // Again the old place is recorded, 60 px, and not the 97 px the object has by now.
    EXPECT_FLOAT_EQ(state.UndoRecords[1].Geometry.Left, tenths(60) / 10.0f);
    EXPECT_TRUE(state.LayoutModified);
    EXPECT_EQ(state.MouseState, 9);
    // SavedRect catches up with FocusRect, so the next commit measures from the new place and does
    // not apply this step a second time.
    EXPECT_EQ(state.SavedRect, state.FocusRect);

    // Without a selection the commit does nothing.
    le::EditorState idle;
    idle.MouseState = 15;
    le::CommitDesignChange(layout, idle, bands);
    EXPECT_EQ(idle.MouseState, 15);
}

// A new grid has five columns of 20 mm, together 100 mm or 378 px. At 416 px it is 110.07 mm wide;
// four columns keep their 80 mm and the last one takes the remaining 30.07.
TEST(DesignSurface, WideningADetailGridWidensItsLastColumn) {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
    auto& grid = layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
    grid.SetBounds(10, 0, grid.Width(), 38);
    le::SizeFromBounds(grid, le::SizeFlags::All());
    ASSERT_EQ(grid.Width(), 378);
    state.Selection = {"MPrt11"};
    state.SavedRect = le::BoundsOf(grid);
    state.FocusRect = {10, 0, 416, 38};
    state.MouseState = 5;  // the right handle
    le::CommitDesignChange(layout, state, bands);
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(grid.GetColWidth(c), 20.0) << c;
    }
    EXPECT_NEAR(grid.GetColWidth(4), PixelToMM(416, 96) - 80.0, 1e-4);
    EXPECT_EQ(grid.Width(), 416);
    EXPECT_EQ(state.UndoKind, le::kUndoColumnWidth);
    ASSERT_EQ(state.UndoRecords.size(), 1u);
    // The undo record holds the old column width as a whole number in ten-thousandths of a
    // millimetre: 20 mm is 200000.
    EXPECT_EQ(std::get<le::ColumnWidthUndo>(state.UndoRecords[0].Attributes).Width, 200000);
    EXPECT_FLOAT_EQ(state.UndoRecords[0].Geometry.Width, tenths(378) / 10.0f);
    EXPECT_EQ(le::GetObjectSize(grid).width, tenths(416));
    EXPECT_EQ(le::GetObjectSize(grid).left, tenths(10));
}

TEST(LinkedGrids, HeaderGridsTakeFreeLinkNumbers) {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands = le::ApplyPageBands(layout, 1, {});
    std::vector<int> numbers;
    for (const char* owner : {"MPrt11", "MPrt12", "MPrt13"}) {
        layout.Add<printables::TZEMeisaiGridEx>(owner, le::kDetailBand);
    }
    for (const char* owner : {"MPrt11", "MPrt12", "MPrt13"}) {
        // CreateHeaderGrid returns the link number and leaves the new header as the selection,
        // which is where its name is read from. The owner's LinkObject and LinkNo are filled in by
        // hand below.
        const int n = le::CreateHeaderGrid(layout, state, bands, owner, 718);
        auto* header = layout.Find<printables::TZEMeisaiGridEx>(state.Selection.front());
        ASSERT_NE(header, nullptr);
        auto* o = layout.Find<printables::TZEMeisaiGridEx>(owner);
        o->LinkObject = state.Selection.front();
        o->LinkNo = static_cast<std::uint16_t>(n);
        EXPECT_EQ(layout.BandOf(state.Selection.front()), le::kTitleBand);
        EXPECT_EQ(header->LinkObject, owner);
        EXPECT_EQ(header->RowCount(), 1);
        EXPECT_EQ(header->Height(), bands.Height[le::kTitleBand]);
        // The selected header lies on the title band, yet the detail band is the current one.
        EXPECT_EQ(state.CurrentBand, le::kDetailBand);
        numbers.push_back(n);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    // A number given up is taken again.
    layout.Find<printables::TZEMeisaiGridEx>("MPrt11")->LinkNo = 0;
    // Both grids of a pair carry the number, so it is cleared on the header as well. After that
    // the lowest free number is used, 1 and not 4.
    layout.Find<printables::TZEMeisaiGridEx>(layout.Find<printables::TZEMeisaiGridEx>("MPrt11")->LinkObject)
        ->LinkNo = 0;
    layout.Add<printables::TZEMeisaiGridEx>("MPrt19", le::kDetailBand);
    EXPECT_EQ(le::CreateHeaderGrid(layout, state, bands, "MPrt19", 718), 1);
    // Without the detail title the header goes on the page header.
    bands.TitleShown = false;
    layout.Add<printables::TZEMeisaiGridEx>("MPrt18", le::kDetailBand);
    le::CreateHeaderGrid(layout, state, bands, "MPrt18", 718);
    EXPECT_EQ(layout.BandOf(state.Selection.front()), le::kHeaderBand);
}

// A pair in which each grid names the other and both carry number 1; a LinkNo of 0 means no link.
// The pointers refer to objects held by layout. The owner's address is taken before the header is
// added, so Add must not move objects that are already there.
struct LinkedPair {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
    printables::TZEMeisaiGridEx* owner = nullptr;
    printables::TZEMeisaiGridEx* header = nullptr;

    explicit LinkedPair(int headerBand) {
        bands = le::ApplyPageBands(layout, 1, {});
        owner = &layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
        header = &layout.Add<printables::TZEMeisaiGridEx>("MPrt12", headerBand);
        owner->LinkObject = "MPrt12";
        header->LinkObject = "MPrt11";
        owner->LinkNo = header->LinkNo = 1;
        // Only the pixel bounds are set here, so a matching Size found later was written by the
        // code under test.
        header->SetBounds(0, 0, header->Width(), 20);
    }
};

TEST(LinkedGrids, ColumnBorderMovesCarryOverBothWays) {
    LinkedPair p(le::kTitleBand);
    // The owner's border after column 1 moved: the header's column 1 follows, width and Size too.
    p.owner->SetColWidth(1, 25.5);
    // The width has already changed when LineMove is called. It is told which column's right
    // border moved, brings the partner's column to the same width and then updates the Size of
    // both grids.
    le::LineMove(p.layout, p.state, *p.owner, 1);
    EXPECT_DOUBLE_EQ(p.header->GetColWidth(1), 25.5);
    EXPECT_EQ(p.header->Width(), p.owner->Width());
    EXPECT_EQ(le::GetObjectSize(*p.header).width, tenths(p.owner->Width()));
    EXPECT_EQ(le::GetObjectSize(*p.owner).width, tenths(p.owner->Width()));
    // And back from the header.
    p.header->SetColWidth(0, 12);
    le::LineMove(p.layout, p.state, *p.header, 0);
    EXPECT_DOUBLE_EQ(p.owner->GetColWidth(0), 12);
    // The last column: only it changes.
    p.header->SetColWidth(4, 30);
    le::LineMove(p.layout, p.state, *p.header, 4);
    EXPECT_DOUBLE_EQ(p.owner->GetColWidth(4), 30);
    // Column 3 still has its 20 mm, so a move of the last border does not reach the neighbour on
    // the left.
    EXPECT_DOUBLE_EQ(p.owner->GetColWidth(3), 20);
    // A Shift drag changed two neighbours: both follow, and the width stays.
    const int before = p.owner->Width();
    p.owner->SetColWidth(2, 15);
    p.owner->SetColWidth(3, 25);
    // The two columns now have 15 + 25 mm where they had 20 + 20, so the total is the same.
    // LineMove is given column 2 but has to pass on column 3 too, or the header would end up 5 mm
    // narrower than its owner.
    le::LineMove(p.layout, p.state, *p.owner, 2);
    EXPECT_DOUBLE_EQ(p.header->GetColWidth(2), 15);
    EXPECT_DOUBLE_EQ(p.header->GetColWidth(3), 25);
    EXPECT_EQ(p.header->Width(), before);
    // Unlinked: nothing follows.
    p.owner->LinkNo = 0;
    // Clearing the number on one side is enough to part the pair, although both still name each
    // other in LinkObject.
    p.owner->SetColWidth(0, 40);
    le::LineMove(p.layout, p.state, *p.owner, 0);
    EXPECT_DOUBLE_EQ(p.header->GetColWidth(0), 12);
}

TEST(LinkedGrids, AHeaderOnThePageHeaderStaysOnItsBottomWithOneRow) {
    LinkedPair p(le::kHeaderBand);
    // The header starts with three rows so that the return to a single row can be seen.
    p.header->SetRowCount(3);
    // Only the owner is selected. The header is moved because of the link and not as part of the
    // selection.
    p.state.Selection = {"MPrt11"};
    p.state.SavedRect = le::BoundsOf(*p.owner);
    p.state.FocusRect = {40, 0, p.owner->Width(), p.owner->Height()};
    p.state.MouseState = 15;
    le::CommitDesignChange(p.layout, p.state, p.bands);
    EXPECT_EQ(p.header->Left(), 40);
    EXPECT_EQ(p.header->RowCount(), 1);
    // The header is held by its lower edge: whatever its height, top and height add up to the
    // band's 151 px.
    EXPECT_EQ(p.header->Top() + p.header->Height(), p.bands.Height[le::kHeaderBand]);
    EXPECT_EQ(le::GetObjectSize(*p.header).left, tenths(40));
    EXPECT_EQ(le::GetObjectSize(*p.header).top, tenths(p.header->Top()));
}

// A take-off grid has its columns in pairs, and each of the two header columns spans one pair. The
// fixture uses kind 7 and links the grids both ways, as in LinkedPair.
struct TakeoffPair {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
    printables::TZEHiroiGrid* grid = nullptr;
    printables::TZEMeisaiGridEx* header = nullptr;

    TakeoffPair() {
        layout.ReportKind = 7;
        bands = le::ApplyPageBands(layout, 1, {});
        grid = &layout.Add<printables::TZEHiroiGrid>("HPrt11", le::kDetailBand);
        header = &layout.Add<printables::TZEMeisaiGridEx>("MPrt12", le::kTitleBand);
        header->SetColCount(2);
        grid->LinkObject = "MPrt12";
        header->LinkObject = "HPrt11";
        grid->LinkNo = header->LinkNo = 1;
        // This call gets the grid alone and reaches the header through the link, so both sides of
        // the link have to be set before it. It gives each header column the sum of a pair, 20 +
        // 20 = 40 mm.
        le::SyncTakeoffHeader(layout, state, *grid);
    }
};

TEST(LinkedGrids, TakeoffHeaderBorderKeepsTheSecondKindAtEightPixels) {
    TakeoffPair t;
    EXPECT_DOUBLE_EQ(t.header->GetColWidth(0), 40);
    EXPECT_DOUBLE_EQ(t.header->GetColWidth(1), 40);
    // The header's first column narrowed to 21 mm leaves 1 mm for the second kind: 8 px instead.
    t.header->SetColWidth(0, 21);
    // The first column of the pair keeps its 20 mm and the second gets the rest. 21 - 20 leaves 1
    // mm, less than 8 px, so it becomes 2.12 mm. Both pairs share these widths, and the header is
    // set back from 21 to 22.12 mm in both of its columns.
    le::LineMove(t.layout, t.state, *t.header, 0);
    const long double second = PixelToMM(8, 96);
    EXPECT_NEAR(static_cast<double>(t.grid->GetColWidth(1)), static_cast<double>(second), 1e-4);
    EXPECT_NEAR(static_cast<double>(t.grid->GetColWidth(3)), static_cast<double>(second), 1e-4);
    EXPECT_NEAR(t.header->GetColWidth(0), 20 + static_cast<double>(second), 1e-4);
    EXPECT_NEAR(t.header->GetColWidth(1), 20 + static_cast<double>(second), 1e-4);
    // A wider one: the second kind takes the rest of the pair.
    t.header->SetColWidth(0, 50);
    le::LineMove(t.layout, t.state, *t.header, 0);
    // Far above the minimum the rest is used as it is: 50 - 20 = 30.
    EXPECT_NEAR(static_cast<double>(t.grid->GetColWidth(1)), 30, 1e-4);
}

TEST(LinkedGrids, ResizingATakeoffHeaderRescalesItsGrid) {
    TakeoffPair t;
    t.grid->SetColWidth(1, 60);  // pairs of 20 + 60 mm
    // Setting a grid column does not by itself reach the header. Without this call the header
    // would still be 80 mm wide, and the new width below would not halve its 160 mm.
    le::SyncTakeoffHeader(t.layout, t.state, *t.grid);
    t.state.Selection = {"MPrt12"};
    t.state.SavedRect = le::BoundsOf(*t.header);
    t.state.FocusRect = {0, 0, MMToPixel(96, 80), t.header->Height()};  // half as wide
    t.state.MouseState = 5;
    le::CommitDesignChange(t.layout, t.state, t.bands);
    // The columns 20, 60, 20, 60 stand as 1 : 3 : 1 : 3, eight parts in all, so the first gets an
    // eighth of the new width. 80 mm is 302 whole pixels, or 79.9 mm, which makes it 9.99 and not
    // 10.
    EXPECT_NEAR(static_cast<double>(t.grid->GetColWidth(0)), PixelToMM(MMToPixel(96, 80), 96) / 8.0, 1e-3);
    EXPECT_NEAR(static_cast<double>(t.grid->GetColWidth(1) / t.grid->GetColWidth(0)), 3.0, 1e-6);
    const double pair = static_cast<double>(t.grid->GetColWidth(0) + t.grid->GetColWidth(1));
    EXPECT_NEAR(t.header->GetColWidth(0), pair, 1e-6);
    EXPECT_NEAR(t.header->GetColWidth(1), pair, 1e-6);
    EXPECT_EQ(le::GetObjectSize(*t.grid).width, tenths(t.grid->Width()));
    // A take-off grid's border dragged: its header off the detail band follows.
    t.grid->SetColWidth(0, 10);
    // HiroiLineMove takes no column number. The header column is formed again from its pair, the
    // 10 mm just set plus the width of the second column.
    le::HiroiLineMove(t.layout, t.state, *t.grid);
    EXPECT_NEAR(t.header->GetColWidth(0),
                static_cast<double>(t.grid->GetColWidth(0) + t.grid->GetColWidth(1)), 1e-6);
}

}  // namespace
