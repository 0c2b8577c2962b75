/*
 * Checks the editing of detail-grid columns: columns are loaded from a grid into lists, changed
 * there, and written back or used to build a linked header grid. A list row points by its Index at
 * a slot in the parallel lists A and B, so the tests follow both the row order and the slots.
 * Items already in the grid are marked used in the source list, and edits must keep those marks
 * right. Later tests cover take-off grids, reordering linked columns and finding items that are
 * printed twice.
 */
#include "layouteditor/gridcolumns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouteditor/designpage.h"
#include "layouteditor/itemcatalogue.h"
#include "layouteditor/objectsize.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzelabelex.h"
#include "printables/tzemeisaigridex.h"

namespace le = layouteditor;
using printables::TZEMeisaiGridEx;

namespace {

// A detail grid "MPrt11" on the detail band of an estimate layout with three columns: item 26
// (品名), item 29 (金額) and a text column.
struct DetailGrid {
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
    TZEMeisaiGridEx* grid = nullptr;

    explicit DetailGrid(int kind = 1) {
        layout.ReportKind = static_cast<std::int16_t>(kind);
        bands = le::ApplyPageBands(layout, 1, {});
        grid = &layout.Add<TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
        grid->SetColCount(3);
        grid->SetColItemNo(0, 26);
        grid->SetColItemNo(1, 29);
        grid->SetColItemNo(2, -1);
        grid->SetColText(2, "摘要");
    }
    // Reads the grid anew on each call and returns the lists by value, so editing them leaves the
    // grid alone until WriteColumnsToGrid or another command is run.
    le::MeisaiColumnLists lists() const { return le::LoadColumnLists(layout, "MPrt11", 1); }
};

// Gives the slots in row order, for instance {0, 3, 1, 2} after a column was inserted before row
// 1. Comparing this shows a reordering that the slots alone would hide.
std::vector<int> slotsOf(const le::MeisaiColumnLists& lists) {
    std::vector<int> indexes;
    for (const auto& row : lists.Rows) {
        indexes.push_back(row.Index);
    }
    return indexes;
}

TEST(GridColumns, LoadingNamesRowsAndMarksTheGridsItemsUsed) {
    DetailGrid g;
    const le::MeisaiColumnLists lists = g.lists();
    ASSERT_EQ(lists.ColumnCount(), 3);
    EXPECT_EQ(slotsOf(lists), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(lists.Rows[0].Name, lists.Source[static_cast<std::size_t>(lists.SourceRowOf(26))].Name);
    EXPECT_FALSE(lists.Rows[0].Name.empty());
    EXPECT_EQ(lists.Rows[2].Name, "摘要");
    EXPECT_FALSE(lists.SourceFree(lists.SourceRowOf(26)));
    EXPECT_FALSE(lists.SourceFree(lists.SourceRowOf(29)));
    EXPECT_TRUE(lists.SourceFree(lists.SourceRowOf(24)));
    // Without a header grid list B copies only the fonts and widths.
    EXPECT_EQ(lists.B[0].ItemNo, le::kTextColumn);
    EXPECT_EQ(lists.B[1].Width, lists.A[1].Width);
    EXPECT_TRUE(lists.SourceShown);
}

TEST(GridColumns, AddRegisterAppendsFreeItemsOnlyAndDeleteStopsAtOneColumn) {
    DetailGrid g;
    le::MeisaiColumnLists lists = g.lists();
    // An item already in the grid is not added again.
    EXPECT_FALSE(lists.AddRegister(lists.SourceRowOf(26)).has_value());
    EXPECT_EQ(lists.ColumnCount(), 3);
    const int src = lists.SourceRowOf(24);
    const auto row = lists.AddRegister(src);
    ASSERT_EQ(row, 3);
    EXPECT_EQ(lists.Column(3).ItemNo, 24);
    EXPECT_EQ(lists.Column(3).Align, 1);
    EXPECT_EQ(lists.Column(3).Width, 20.0);
    EXPECT_FALSE(lists.SourceFree(src));

    // Deleting frees the item and leaves -2 in the slot of both lists; the rows close up.
    EXPECT_TRUE(lists.Delete(3));
    EXPECT_TRUE(lists.SourceFree(src));
    EXPECT_EQ(lists.A[3].ItemNo, le::kDeletedColumn);
    EXPECT_EQ(lists.B[3].ItemNo, le::kDeletedColumn);
    EXPECT_TRUE(lists.Delete(0));
    EXPECT_EQ(slotsOf(lists), (std::vector<int>{1, 2}));
    // Removes row 1, which is slot 2, and leaves slot 1 as the only column. From here on both ways
    // of removing a column are refused, since a grid must keep one.
    EXPECT_TRUE(lists.RemoveLastColumn());
    EXPECT_FALSE(lists.CanDelete());
    EXPECT_FALSE(lists.Delete(0));
    EXPECT_FALSE(lists.RemoveLastColumn());
    EXPECT_EQ(slotsOf(lists), (std::vector<int>{1}));
    // A new column takes the first deleted slot.
    EXPECT_EQ(lists.AddColumn(), 1);
    // Slots 0, 2 and 3 are deleted by now. The new column reuses slot 0 but stands last in row
    // order, and its contents are reset rather than carried over from item 26.
    EXPECT_EQ(slotsOf(lists), (std::vector<int>{1, 0}));
    EXPECT_EQ(lists.A[0], (le::TMeisaiColumn{.Font = lists.DefaultFont}));
}

TEST(GridColumns, InsertSpacePutsAnEmptyTwentyMillimetreTextColumnBeforeTheRow) {
    DetailGrid g;
    g.grid->SetColWidth(0, 35.0);
    le::MeisaiColumnLists lists = g.lists();
    const le::WidthUnits before = lists.TotalWidth();
    lists.InsertSpace(1);
    ASSERT_EQ(lists.ColumnCount(), 4);
    // The new column gets the next slot, 3, and only the row order puts it second; the loaded
    // slots keep their numbers.
    EXPECT_EQ(slotsOf(lists), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_TRUE(lists.Rows[1].Name.empty());
    EXPECT_EQ(lists.Column(1).ItemNo, le::kTextColumn);
    EXPECT_EQ(lists.Column(1).Width, 20.0);
    EXPECT_EQ(lists.TotalWidth(), before + 20 * le::kUnitsPerMM);
    EXPECT_FALSE(lists.InLoadedOrder());

    // Written to the grid in row order; item columns show their sample texts.
    le::WriteColumnsToGrid(lists, *g.grid, g.layout);
    ASSERT_EQ(g.grid->ColCount(), 4);
    EXPECT_EQ(g.grid->GetColWidth(0), 35.0);
    EXPECT_EQ(g.grid->GetColItemNo(1), -1);
    EXPECT_EQ(g.grid->GetColItemNo(2), 29);
    EXPECT_EQ(g.grid->GetColText(2), le::SampleItemText(29, g.layout));
    EXPECT_EQ(g.grid->GetColText(3), "摘要");
    // 95 mm is 35 for the first column, 20 for the inserted one and 40 for the two columns left as
    // they were.
    EXPECT_EQ(g.grid->Width(), printables::MMToPixel(96, 95.0f));
}

TEST(GridColumns, RegisterAndSpaceMoveTheUsedMarks) {
    DetailGrid g;
    le::MeisaiColumnLists lists = g.lists();
    lists.Column(0).Font.bold = true;
    lists.Column(0).Wrap = true;
    lists.Column(0).Width = 44.0;
    const int s26 = lists.SourceRowOf(26);
    // 登録 over item 26: 26 is free again, the column's font and flags start afresh, its width stays.
    ASSERT_TRUE(lists.Register(0, lists.SourceRowOf(27)));
    EXPECT_TRUE(lists.SourceFree(s26));
    EXPECT_EQ(lists.Column(0).ItemNo, 27);
    EXPECT_EQ(lists.Column(0).Font, g.layout.DefaultFont);
    EXPECT_FALSE(lists.Column(0).Wrap);
    EXPECT_EQ(lists.Column(0).Width, 44.0);
    // A used item does nothing.
    EXPECT_FALSE(lists.Register(0, lists.SourceRowOf(29)));
    EXPECT_EQ(lists.Column(0).ItemNo, 27);
    // 空白 frees the item.
    lists.MakeSpace(0);
    EXPECT_TRUE(lists.SourceFree(lists.SourceRowOf(27)));
    EXPECT_EQ(lists.Column(0).ItemNo, le::kTextColumn);
    EXPECT_TRUE(lists.Rows[0].Name.empty());
    EXPECT_FALSE(lists.HasName(0));
}

TEST(GridColumns, RegisterRightAlignsNumericItemsAndAFewOthers) {
    struct Case {
        int item;
        int align;
    };
    for (const Case c : {Case{24, 1}, Case{68, 1}, Case{76, 1}, Case{78, 1}, Case{142, 1}, Case{333, 1},
                         Case{29, 1}, Case{307, 1}, Case{26, 0}, Case{25, 0}, Case{31, 0}}) {
        // The lists are filled by hand with one source entry, one slot and one row, so the
        // alignment rule is tested without a grid or layout.
        le::MeisaiColumnLists lists;
        lists.Source = {{"項目", c.item, false}};
        lists.A = lists.B = {le::TMeisaiColumn{}};
        lists.Rows = {{"", 0}};
        ASSERT_TRUE(lists.Register(0, 0)) << c.item;
        EXPECT_EQ(lists.Column(0).Align, c.align) << c.item;
    }
    for (int item = 0; item <= le::kLastItemNo; ++item) {
        const bool want =
            item == 26 || item == 31 || item == 150 || item == 306 || item == 313 || item == 323;
        EXPECT_EQ(le::WrapOffered(item), want) << item;
    }
}

TEST(GridColumns, TypedTotalWidthChangesTheLastColumnOnly) {
    le::MeisaiColumnLists lists;
    // Three columns of 33.3333 mm make 999999 units of 0.0001 mm and not 1000000, the kind of
    // total where a rounding slip would show up.
    for (int i = 0; i < 3; ++i) {
        lists.A.push_back({.Width = 33.3333});
        lists.Rows.push_back({"", i});
    }
    lists.B = lists.A;
    EXPECT_EQ(lists.TotalWidth(), 999999);
    struct Case {
        le::WidthUnits typed;
        le::WidthUnits last;
        le::WidthUnits shown;
    };
    // Larger grows the last column by exactly the difference; smaller shrinks it; it never goes
    // below 2 mm, and the total then shows the columns' real sum.
    for (const Case c :
         {Case{1000000, 333334, 1000000}, Case{700000, 33334, 700000}, Case{680000, 20000, 686666},
          Case{10000, 20000, 686666}, Case{686667, 20001, 686667}}) {
        // A fresh copy for each case, so the widths set for one total do not carry into the next.
        // Typing 680000 leaves 680000 - 666666 = 13334 for the last column, below the minimum of
        // 20000, so the total becomes 666666 + 20000 = 686666.
        le::MeisaiColumnLists l = lists;
        EXPECT_EQ(l.ApplyTotalWidth(c.typed), c.shown) << c.typed;
        EXPECT_EQ(le::ToWidthUnits(l.Column(2).Width), c.last) << c.typed;
        EXPECT_EQ(le::ToWidthUnits(l.Column(0).Width), 333333) << c.typed;
    }
}

TEST(GridColumns, ColumnDetailForOneOrAllColumns) {
    DetailGrid g;
    le::MeisaiColumnLists lists = g.lists();
    le::ColumnDetail d;
    d.FontName = "ＭＳ 明朝";
    d.FontSize = 12;
    d.FontColor = 0x0000FF;
    d.FontStyle = 3;
    d.Space = 4;
    d.Align = 2;
    d.Layout = 2;
    d.Yen = true;
    d.Kanma = true;
    d.Wrap = true;
    d.Width = 31.5;
    d.HsyCD = 12;
    lists.ApplyColumnDetail(d, 0, false);
    const le::TMeisaiColumn& c = lists.Column(0);
    EXPECT_EQ(c.Font.name, "ＭＳ 明朝");
    EXPECT_TRUE(c.Font.bold && c.Font.italic);
    EXPECT_EQ(c.Font.color, 0x0000FFu);
    EXPECT_EQ(c.Align, 2);
    EXPECT_EQ(c.Layout, 0);  // wrapping keeps the layout on top
    EXPECT_EQ(c.Width, 31.5);
    EXPECT_EQ(c.HsyCD, 12);
    // Style 3 stands for bold and italic together, and FontStyleIndex turns the font back into
    // that number.
    EXPECT_EQ(le::FontStyleIndex(c.Font), 3);

    // For all columns: font and layout only, each wrapping column staying on top.
    d.FontStyle = 0;
    d.Layout = 1;
    d.Align = 1;
    d.Width = 99;
    lists.ApplyColumnDetail(d, 0, true);
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(lists.Column(r).Font.bold) << r;
        EXPECT_EQ(lists.Column(r).Font.size, 12) << r;
        // d.Wrap is still true, yet rows 1 and 2 take Layout 1. The column's own Wrap decides, and
        // only row 0 was given it by the first call.
        EXPECT_EQ(lists.Column(r).Layout, r == 0 ? 0 : 1) << r;
        // The 99 mm is not among the properties spread over all columns, so not even row 0, named
        // in the call, takes it. The Align check after the loop shows the same for row 1.
        EXPECT_NE(lists.Column(r).Width, 99.0) << r;
    }
    EXPECT_EQ(lists.Column(1).Align, 0);

    // The text dialog makes the row a text column and frees its item.
    d.Text = "備考";
    lists.ApplyColumnText(d, 1, false);
    EXPECT_EQ(lists.Column(1).ItemNo, le::kTextColumn);
    EXPECT_EQ(lists.Column(1).Text, "備考");
    EXPECT_EQ(lists.Rows[1].Name, "備考");
    EXPECT_EQ(lists.Column(1).Width, 99.0);
    EXPECT_TRUE(lists.SourceFree(lists.SourceRowOf(29)));
}

TEST(GridColumns, HeadingItemsOfKindsOneAndThree) {
    // The answer depends on kind and item together: 24 has a heading in kind 1 but not in kind 3,
    // and 206 the other way round. An item without a heading, like 32 in kind 1, gives nullopt.
    EXPECT_EQ(le::HeadingItem(1, 24), 133);
    EXPECT_EQ(le::HeadingItem(1, 299), 308);
    EXPECT_EQ(le::HeadingItem(1, 326), 332);
    EXPECT_EQ(le::HeadingItem(3, 206), 262);
    EXPECT_EQ(le::HeadingItem(3, 224), 271);
    EXPECT_FALSE(le::HeadingItem(1, 206).has_value());
    EXPECT_FALSE(le::HeadingItem(3, 24).has_value());
    EXPECT_FALSE(le::HeadingItem(2, 24).has_value());
    EXPECT_FALSE(le::HeadingItem(1, 32).has_value());
}

TEST(GridColumns, BuildHeaderGridMakesACentredHeaderOfHeadings) {
    DetailGrid g;
    g.grid->SetColItemNo(1, 24);
    g.grid->SetColItemNo(2, 299);
    g.grid->SetColText(2, "");
    le::MeisaiColumnLists lists = g.lists();
    lists.InsertSpace(0);
    le::WriteColumnsToGrid(lists, *g.grid, g.layout);
    ASSERT_TRUE(le::BuildHeaderGrid(g.layout, g.state, g.bands, "MPrt11", lists, 718));
    const std::string name = g.grid->LinkObject;
    auto* header = g.layout.Find<TZEMeisaiGridEx>(name);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(g.layout.BandOf(name), le::kTitleBand);
    EXPECT_EQ(header->LinkObject, "MPrt11");
    EXPECT_EQ(g.grid->LinkNo, 1);
    EXPECT_EQ(header->LinkNo, 1);
    ASSERT_EQ(header->ColCount(), 4);
    // One entry per detail column in the same order: nothing over the empty column, then 26
    // becomes 135, 24 becomes 133 and 299 becomes 308.
    const std::vector<int> items = {-1, 135, 133, 308};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(header->GetColItemNo(c), items[static_cast<std::size_t>(c)]) << c;
        if (items[static_cast<std::size_t>(c)] >= 0) {
            EXPECT_EQ(header->GetColText(c),
                      le::SampleItemText(items[static_cast<std::size_t>(c)], g.layout));
            EXPECT_EQ(header->GetColAlign(c), 2) << c;
        }
    }

    // Built again over the existing header: the heading over a column made a text column is reset,
    // and headings printed elsewhere on the layout are left empty.
    g.layout.Add<printables::TZELabelEx>("KPrt1133", le::kTitleBand);
    auto& other = g.layout.Add<TZEMeisaiGridEx>("MPrt13", le::kTitleBand);
    other.SetColItemNo(4, 308);
    lists = g.lists();
    // Turns the column of item 26 into a text column, so its heading 135 must go. Heading 133 is
    // already printed by the label KPrt1133 and 308 by the grid MPrt13, so columns 2 and 3 lose
    // theirs too.
    lists.MakeSpace(1);
    ASSERT_TRUE(le::BuildHeaderGrid(g.layout, g.state, g.bands, "MPrt11", lists, 718));
    EXPECT_EQ(g.grid->LinkObject, name);
    EXPECT_EQ(header->GetColItemNo(1), -1);
    EXPECT_EQ(header->GetColText(1), "");
    EXPECT_EQ(header->GetColItemNo(2), -1);
    EXPECT_EQ(header->GetColItemNo(3), -1);
    EXPECT_EQ(header->GetColItemNo(0), -1);
}

TEST(GridColumns, BuildHeaderGridOfKindThreeCopiesTheCodeAndOtherKindsKeepTheItem) {
    DetailGrid g(3);
    g.grid->SetColItemNo(0, 206);
    g.grid->SetColHsyCD(0, 17);
    le::MeisaiColumnLists lists = g.lists();
    // Grid and list A both hold item 206 and code 17 now, so the result does not hang on which of
    // the two the header is built from.
    lists.A[0].ItemNo = 206;
    lists.A[0].HsyCD = 17;
    ASSERT_TRUE(le::BuildHeaderGrid(g.layout, g.state, g.bands, "MPrt11", lists, 718));
    auto* header = g.layout.Find<TZEMeisaiGridEx>(g.grid->LinkObject);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetColItemNo(0), 262);
    EXPECT_EQ(header->GetColHsyCD(0), 17);
    EXPECT_EQ(header->GetColItemNo(1), -1);

    DetailGrid two(2);
    lists = two.lists();
    ASSERT_TRUE(le::BuildHeaderGrid(two.layout, two.state, two.bands, "MPrt11", lists, 718));
    header = two.layout.Find<TZEMeisaiGridEx>(two.grid->LinkObject);
    // Kind 2 still gets a header grid, but with no heading over item 26.
    EXPECT_EQ(header->GetColItemNo(0), -1);
}

TEST(GridColumns, BuildHeaderGridFailsOnALinkToNoGridAndGoesOnTheHeaderBandWithoutTitle) {
    DetailGrid g;
    g.grid->LinkObject = "MPrt19";
    g.grid->LinkNo = 1;
    // Counted before the call to prove that a link to a grid not in the layout fails without
    // adding a new header; the link itself is kept as well.
    const std::size_t count = g.layout.ComponentCount();
    EXPECT_FALSE(le::BuildHeaderGrid(g.layout, g.state, g.bands, "MPrt11", g.lists(), 718));
    EXPECT_EQ(g.layout.ComponentCount(), count);
    EXPECT_EQ(g.grid->LinkObject, "MPrt19");

    DetailGrid h;
    h.bands.TitleShown = false;
    // The header height comes from this page entry in millimetres: 6.4 mm is 24.19 px at 96 dpi,
    // so 24 px, and 64 in tenths. The grid then sits on the lower edge of the header band.
    h.layout.Page.LayoutTable[0][le::kDetailColumn] = "6.4";
    ASSERT_TRUE(le::BuildHeaderGrid(h.layout, h.state, h.bands, "MPrt11", h.lists(), 718));
    const std::string name = h.grid->LinkObject;
    auto* header = h.layout.Find<TZEMeisaiGridEx>(name);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(h.layout.BandOf(name), le::kHeaderBand);
    EXPECT_EQ(header->Height(), 24);
    EXPECT_EQ(header->Top(), h.bands.Height[le::kHeaderBand] - 24);
    EXPECT_EQ(header->Size().Height(), 64);
}

TEST(GridColumns, TakeOffHeaderAndPairWidths) {
    le::LayoutDocument layout;
    layout.ReportKind = 7;
    le::EditorState state;
    const le::PageBands bands = le::ApplyPageBands(layout, 1, {});
    auto& grid = layout.Add<printables::TZEHiroiGrid>("HPrt11", le::kDetailBand);
    grid.SetHColCount(3);
    ASSERT_TRUE(le::BuildTakeOffHeader(layout, state, bands, "HPrt11", 718));
    auto* header = layout.Find<TZEMeisaiGridEx>(grid.LinkObject);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->LinkObject, "HPrt11");
    ASSERT_EQ(header->ColCount(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(header->GetColItemNo(c), 273);
        EXPECT_EQ(header->GetColText(c), le::SampleItemText(273, layout));
        EXPECT_EQ(header->GetColAlign(c), 2);
    }
    grid.LinkObject = "MPrt19";
    EXPECT_FALSE(le::BuildTakeOffHeader(layout, state, bands, "HPrt11", 718));

    // Six columns are three pairs: (12.5 + 7.5) * 3 = 60.
    EXPECT_DOUBLE_EQ(le::TakeOffTotal(12.5, 7.5, 6), 60.0);
    // 90 mm over three pairs is 30 mm a pair, shared 12.5 to 7.5: 18.75 and 11.25, each rounded to
    // a tenth. With both rounded up the columns add up to 3 * 30.1 = 90.3 mm, so the sum need not
    // equal the total asked for.
    const auto [a, b] = le::ScalePairWidths(90.0, 12.5, 7.5, 6);
    EXPECT_DOUBLE_EQ(a, 18.8);  // 18.75
    EXPECT_DOUBLE_EQ(b, 11.3);  // 11.25
    // Widths that add up to zero give no ratio to share by, so the expected result is a pair of
    // zeros.
    EXPECT_EQ(le::ScalePairWidths(90.0, 0, 0, 6), (std::pair<double, double>{0, 0}));
}

TEST(GridColumns, ReorderLinkedColumnsMovesEveryProperty) {
    DetailGrid g;
    g.grid->SetColWidth(0, 41.0);
    g.grid->SetColAlign(1, 1);
    auto& header = g.layout.Add<TZEMeisaiGridEx>("MPrt12", le::kTitleBand);
    header.SetColCount(3);
    header.LinkObject = "MPrt11";
    g.grid->LinkObject = "MPrt12";
    const int width = g.grid->Width();
    // Index says which old column goes to each new place: {2, 0, 1} puts the text column first,
    // then item 26 and item 29.
    const std::vector<le::ColumnListRow> rows = {{"", 2}, {"", 0}, {"", 1}};
    // The call names the header grid, and the detail grid linked to it is what gets reordered.
    ASSERT_TRUE(le::ReorderLinkedColumns(g.layout, "MPrt12", rows));
    EXPECT_EQ(g.grid->GetColText(0), "摘要");
    EXPECT_EQ(g.grid->GetColItemNo(1), 26);
    EXPECT_EQ(g.grid->GetColWidth(1), 41.0);
    EXPECT_EQ(g.grid->GetColItemNo(2), 29);
    EXPECT_EQ(g.grid->GetColAlign(2), 1);
    EXPECT_EQ(g.grid->Width(), width);
    // Rows that are no reordering of the detail grid's columns change nothing.
    EXPECT_FALSE(le::ReorderLinkedColumns(g.layout, "MPrt12", {{"", 0}, {"", 0}, {"", 1}}));
    EXPECT_FALSE(le::ReorderLinkedColumns(g.layout, "MPrt12", {{"", 0}, {"", 1}}));
    EXPECT_EQ(g.grid->GetColItemNo(1), 26);
}

}  // namespace

namespace {

TEST(GridColumns, TakeOffOkRefusesABadPairWidthBeforeChangingAnything) {
    le::LayoutDocument layout;
    le::EditorState state;
    auto& grid = layout.Add<printables::TZEHiroiGrid>("HPrt11", le::kHeaderBand);
    grid.SetBounds(10, 10, 300, 40);
    le::SizeFromBounds(grid, le::SizeFlags::All());
    le::TakeOffGridEdits edits;
    // Geometry, column count and font are valid, so the second pair width is the only thing that
    // can be refused, and a partial change would show in the checks after the throw.
    edits.Grid.Geometry = {"5", "5", "80", "10"};
    edits.Grid.ColCount = 6;
    edits.Columns.FontName = "ＭＳ 明朝";
    edits.Width1 = "12.5";
    for (const char* bad : {"", "1.2.3", "0", "-3"}) {
        edits.Width2 = bad;
        // Uses try and catch instead of EXPECT_THROW because the message is examined too;
        // ADD_FAILURE covers a call that returns normally.
        try {
            le::ApplyTakeOffGrid(layout, state, "HPrt11", edits);
            ADD_FAILURE() << bad;
        } catch (const le::EditFieldError& e) {
            EXPECT_NE(std::string(e.what()).find("倍数"), std::string::npos) << bad;
        }
        EXPECT_EQ(grid.ColCount(), 4) << bad;
        EXPECT_EQ(grid.Left(), 10) << bad;
        EXPECT_FALSE(state.LayoutModified) << bad;
    }
    edits.Width2 = "7.5";
    le::ApplyTakeOffGrid(layout, state, "HPrt11", edits);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.GetColFont(1)->name, "ＭＳ 明朝");
    EXPECT_DOUBLE_EQ(static_cast<double>(grid.GetColWidth(4)), 12.5);
    // The width is the column total, (12.5 + 7.5) * 3 = 60 mm, and not the 80 typed in the
    // geometry.
    EXPECT_EQ(grid.Width(), printables::MMToPixel(96, 60.0f));
    // The Size follows the pixel bounds: 227 px are 60.1 mm.
    EXPECT_EQ(grid.Size().Width(), 601);
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
}

}  // namespace

namespace {

// Items printed twice on one band of one layout, by a grid column at least once, named by the
// caption the band's item chooser gives them; the same item on another band or layout, in a take-off
// header's own columns, or on two labels alone (which the editor cannot make) is no duplicate here.
TEST(GridColumns, DuplicateItemColumnsAreNamedByTheirCaption) {
    DetailGrid d(3);
    d.grid->SetColItemNo(1, 27);  // 品名, 見積数量, text
    auto& second = d.layout.Add<TZEMeisaiGridEx>("MPrt12", le::kDetailBand);
    second.SetColCount(2);
    second.SetColItemNo(0, 27);
    second.SetColItemNo(1, 45);
    auto& title = d.layout.Add<TZEMeisaiGridEx>("MPrt13", le::kTitleBand);
    title.SetColCount(1);
    title.SetColItemNo(0, 26);
    // On layout 2, as the first digit of its number says. Item 26 appears three times here but is
    // reported once.
    auto& twice = d.layout.Add<TZEMeisaiGridEx>("MPrt24", le::kDetailBand);
    twice.SetColCount(3);
    twice.SetColItemNo(0, 26);
    twice.SetColItemNo(1, 26);
    twice.SetColItemNo(2, 26);
    d.layout.Add<printables::TZELabelEx>("KPrt145", le::kDetailBand);  // 原価数量, a third place
    // The link to HPrt36 makes this a take-off header, where an item may repeat, so its two
    // columns of item 26 are not reported.
    auto& takeOff = d.layout.Add<TZEMeisaiGridEx>("MPrt35", le::kTitleBand);
    takeOff.LinkObject = "HPrt36";
    takeOff.SetColCount(2);
    takeOff.SetColItemNo(0, 26);
    takeOff.SetColItemNo(1, 26);

    const std::vector<le::DuplicateItemColumn> found = le::DuplicateItemColumns(d.layout);
    // Item 45 is found through a grid column and a label together. Item 26 on layout 1 is left
    // out, because its second place is on the title band.
    EXPECT_EQ(found, (std::vector<le::DuplicateItemColumn>{{1, "見積数量"}, {1, "原価数量"}, {2, "品名"}}));
    EXPECT_EQ(
        le::DuplicateItemColumnsMessage(found),
        "明細ｸﾞﾘｯﾄﾞの次の列は同じﾚｲｱｳﾄで重複しているため印刷できません。どちらかの列を削除してください。"
        "\r\n  ﾚｲｱｳﾄ 1 : 見積数量\r\n  ﾚｲｱｳﾄ 1 : 原価数量\r\n  ﾚｲｱｳﾄ 2 : 品名");

    // Moves MPrt12 away from both clashes on layout 1, and cutting MPrt24 to a single column ends
    // the one on layout 2.
    second.SetColItemNo(0, 28);
    second.SetColItemNo(1, 46);
    twice.SetColCount(1);
    EXPECT_TRUE(le::DuplicateItemColumns(d.layout).empty());
    EXPECT_TRUE(le::DuplicateItemColumnsMessage({}).empty());
}

}  // namespace
