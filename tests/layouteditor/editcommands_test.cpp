/*
 * Checks layout-editor commands against in-memory layouts: saving a selection to a compact file
 * and pasting it back, creating objects at a press, aligning a selection and parsing a typed grid
 * size. The file tests compare bytes at fixed offsets, so they pin the record format as well as
 * the values. Boxes are given in pixels but sizes are kept in tenths of a millimetre, so many
 * expected numbers are pixels converted at 96 dpi, such as 96 px to 254. Creation and alignment
 * also report through the editor state, which is read afterwards.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "layouteditor/alignment.h"
#include "layouteditor/designsurface.h"
#include "layouteditor/itemcatalogue.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/objectcreation.h"
#include "layouteditor/objectsize.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"
#include "tests/support/layoutbytes.h"
#include "tests/support/tempdir.h"

namespace le = layouteditor;
using le::SurfaceRect;

namespace {

constexpr char kGothic[] = "ＭＳ Ｐゴシック";

// Puts an object on a band with its box in pixels, then derives the stored size from that box.
// SetBounds must come first, because SizeFromBounds works from the bounds the object has at that
// moment.
template <class T>
T& placed(le::LayoutDocument& layout, const std::string& name, int band, SurfaceRect r) {
    T& o = layout.Add<T>(name, band);
    o.SetBounds(r.Left, r.Top, r.Width, r.Height);
    le::SizeFromBounds(o, le::SizeFlags::All());
    return o;
}

// Three print items and two shapes: one print-item record and one shape record, slots in selection
// order; a take-off grid is not written.
TEST(SelectionFile, PrintItemsAndShapesPackIntoOneRecordEach) {
    le::LayoutDocument layout;
    print::Font font;
    font.name = kGothic;
    font.size = 9;
    const std::vector<std::pair<std::string, SurfaceRect>> items = {
        {"KPrt111", {96, 48, 96, 24}}, {"KPrt112", {0, 0, 20, 20}}, {"KPrt156", {10, 10, 40, 16}}};
    for (const auto& [name, r] : items) {
        placed<printables::TZELabelEx>(layout, name, le::kHeaderBand, r).SetFont(font);
    }
    layout.Find<printables::TZELabelEx>("KPrt156")->SetYen(true);
    layout.Find<printables::TZELabelEx>("KPrt156")->SetAlignment(printables::TAlignment::taRightJustify);
    placed<printables::TZEShapeEx>(layout, "SPrt11", le::kFooterBand, {96, 48, 96, 24});
    placed<printables::TZEShapeEx>(layout, "SPrt12", le::kFooterBand, {0, 0, 20, 20});
    placed<printables::TZEHiroiGrid>(layout, "HPrt11", le::kDetailBand, {0, 0, 200, 40});

    TempDir dir;
    const std::string file = (dir / "temp001.dat").string();
    // The selection order differs from the order of creation, which shows that slots follow the
    // selection while the z values still follow creation: SPrt12 is slot 0 with z 1.
    le::WriteSelectionFile(layout, {"SPrt12", "KPrt156", "HPrt11", "KPrt111", "SPrt11", "KPrt112"}, file);

    LayoutRecordBytes shapes(207, 4);
    // Slot 0 is SPrt12 (z 1 on its band), slot 1 SPrt11 (z 0): black 1 px pens, white brushes.
    shapes.u8(1, 3).u8(2, 3).u8(8, 1).u8(9, 1);
    // Box fields are arrays of 16-bit values, one per slot: left from offset 15, top from 29,
    // width from 43, height from 57. A side of 20 px is 5.29 mm, so 53.
    shapes.i16(15, 0).i16(29, 0).i16(43, 53).i16(57, 53);
    // Slot 1 sits two bytes further on in each array. Its height of 24 px is exactly 6.35 mm, and
    // the 63.5 tenths round up to 64.
    shapes.i16(17, 254).i16(31, 127).i16(45, 254).i16(59, 64);
    shapes.i32(71, 0xFFFFFF).i32(75, 0xFFFFFF);
    shapes.u8(141, 1).u8(142, 1);
    shapes.i16(155, 1).i16(157, 0);
    LayoutRecordBytes prints(207, 7);
    // Rows are in slot order: KPrt156, KPrt111, KPrt112. For KPrt156 the box {10, 10, 40, 16}
    // becomes 26, 26, 106 and 42 tenths of a millimetre.
    const std::vector<std::vector<int>> fields = {// box, item, alignment, z, yen
                                                  {26, 26, 106, 42, 56, 1, 2, 1},
                                                  {254, 127, 254, 64, 11, 0, 0, 0},
                                                  {0, 0, 53, 53, 12, 0, 1, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<int>& s = fields[i];
        prints.u8(1 + i, 1).u8(4 + i, 1);
        prints.i16(7 + 2 * i, s[0]).i16(13 + 2 * i, s[1]).i16(19 + 2 * i, s[2]).i16(25 + 2 * i, s[3]);
        // Font names take 32 bytes a slot, so three of them fill offsets 40 to 135 and the font
        // sizes start at 136.
        prints.i16(31 + 2 * i, s[4]).u8(37 + i, s[5]).str(40 + 32 * i, kGothic).i32(136 + 4 * i, 9);
        prints.i16(151 + 2 * i, s[6])
            .u8(160 + i, s[7])
            .i32(172 + 4 * i, static_cast<std::int32_t>(font.color));
    }
    EXPECT_EQ(readBytes(file), shapes.bytes() + prints.bytes());
}

TEST(SelectionFile, ADetailGridWithItsMarginsColumnsAndTexts) {
    le::LayoutDocument layout;
    auto& grid = placed<printables::TZEMeisaiGridEx>(layout, "MPrt11", le::kHeaderBand, {0, 0, 200, 40});
    grid.SetColCount(4);
    grid.SetColItemNo(0, 11);
    grid.SetColText(1, "品名");
    grid.SetColItemNo(2, 12);
    grid.SetColText(3, "");
    grid.LinkNo = 3;
    grid.ColOffLeft = 7;
    const std::vector<std::string> records = le::SelectionFileRecords(layout, {"MPrt11"});
    ASSERT_EQ(records.size(), 4u);  // grid, two column records, one text record
    // Joins two bytes, low byte first. Going through uint8_t matters where char is signed: a low
    // byte of 0x80 or more would otherwise be sign-extended and spoil the high byte.
    const auto i16 = [&](std::size_t r, std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(records[r][at]) |
                                         (static_cast<std::uint8_t>(records[r][at + 1]) << 8));
    };
    EXPECT_EQ(records[0][0], 10);
    EXPECT_EQ(records[0][1], 0);
    EXPECT_EQ(records[0][33], 4);  // columns
    EXPECT_EQ(i16(0, 37), 3);      // LinkNo
    EXPECT_EQ(i16(0, 39), 7);
    EXPECT_EQ(i16(0, 41), 5);
    EXPECT_EQ(i16(0, 43), 10);
    EXPECT_EQ(i16(0, 45), 5);
    EXPECT_EQ(records[1][1], 1);
    // A column record has three column slots, at offsets 2, 4 and 6, so four columns need two
    // records: 0, 1, 2 and then 3 with two slots left over.
    EXPECT_EQ(i16(1, 2), 0);
    EXPECT_EQ(i16(1, 4), 1);
    EXPECT_EQ(i16(1, 6), 2);
    EXPECT_EQ(i16(1, 20), 11);
    EXPECT_EQ(i16(1, 22), -1);
    EXPECT_EQ(i16(2, 2), 3);
    // Slots after the last column keep the empty index.
    EXPECT_EQ(i16(2, 4), le::kEmptyColumnSlot);
    EXPECT_EQ(i16(2, 6), le::kEmptyColumnSlot);
    // The second byte tells the records of a grid apart: 0 for the grid, 1 for its columns, 2 for
    // a text. Column 3 has an empty text and so gets no text record; this one is for column 1.
    LayoutRecordBytes text(207, 10);
    text.u8(1, 2).i16(2, 1).str(4, "品名");
    EXPECT_EQ(records[3], text.bytes());

    // A paste of it gets the columns and margins back but no link.
    le::LayoutDocument target;
    le::EditorState state;
    TempDir dir;
    const std::string file = (dir / "temp001.dat").string();
    le::WriteSelectionFile(layout, {"MPrt11"}, file);
    le::ReadCompactLayoutFile({target, state, dir.path().string()}, file, false, true);
    ASSERT_EQ(state.Selection, std::vector<std::string>{"MPrt11"});
    const auto* pasted = target.Find<printables::TZEMeisaiGridEx>("MPrt11");
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->ColCount(), 4);
    EXPECT_EQ(pasted->GetColText(1), "品名");
    EXPECT_EQ(pasted->ColOffLeft, 7);
    // LinkNo 3 was written to the file at offset 37 but is not taken over, so a pasted grid starts
    // unlinked.
    EXPECT_EQ(pasted->LinkNo, 0);
}

// Shared start for the creation tests. gtest builds a new fixture for each TEST_F, so objects,
// selection and band changes made in one test do not reach another.
class Creation : public ::testing::Test {
protected:
    void SetUp() override {
        state.CurrentLayout = 1;
        bands.Height = {0, 100, 300, 80, 40};
        bands.RowLineShown = true;
        bands.RowLineTop = 20;
        layout.Page.LayoutTable[0][le::kRowsColumn] = "15";
    }
    // With the default empty rubber band the object goes at the press point; a non-empty one
    // supplies the box instead, as in TextsAndPrintItems.
    le::CreationPlace at(int band, int x, int y, SurfaceRect rubber = {}) { return {band, {x, y}, rubber}; }

    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
};

TEST_F(Creation, WhereAPressMayCreate) {
    using Tool = le::CreationTool;
    struct Case {
        Tool tool;
        int band;
        int y;
        bool allowed;
    };
    // The row line at 20 is the limit for texts on the detail band and still belongs to the
    // allowed part: y 20 passes and 21 does not. Rule and detail grids may start below it, and a
    // text on the header band is not held to it.
    const std::vector<Case> cases = {
        {Tool::Text, le::kDetailBand, 20, true},       {Tool::Text, le::kDetailBand, 21, false},
        {Tool::PrintItem, le::kDetailBand, 50, false}, {Tool::Shape, le::kDetailBand, 50, false},
        {Tool::Picture, le::kDetailBand, 50, false},   {Tool::RuleGrid, le::kDetailBand, 50, true},
        {Tool::DetailGrid, le::kDetailBand, 50, true}, {Tool::Text, le::kHeaderBand, 90, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(le::CreationAllowedAt(c.tool, c.band, c.y, bands), c.allowed)
            << static_cast<int>(c.tool) << " " << c.y;
    }
    bands.RowLineShown = false;
    EXPECT_TRUE(le::CreationAllowedAt(Tool::Text, le::kDetailBand, 50, bands));
}

TEST_F(Creation, TextsAndPrintItems) {
    // The name is built from the layout number and a running number, here 1 and 1. The running
    // number goes on across layouts: the next label is made on layout 2 and becomes LPrt22, not
    // LPrt21.
    EXPECT_EQ(le::CreateTextLabel(layout, state, at(le::kHeaderBand, 30, 20)), "LPrt11");
    const auto& text = *layout.Find<printables::TZELabelEx>("LPrt11");
    EXPECT_EQ(text.Caption(), "ﾍﾟｰｼﾞ1ﾗﾍﾞﾙ1");
    EXPECT_EQ(text.Font(), layout.DefaultFont);
    EXPECT_EQ(text.LayoutNo, 1);
    EXPECT_EQ(le::BoundsOf(text).Left, 30);
    EXPECT_EQ(state.Selection, std::vector<std::string>{"LPrt11"});
    EXPECT_EQ(le::GetObjectSize(text).left, 79);  // 30 px
    // A small rubber band is widened to 8 px.
    state.CurrentLayout = 2;
    EXPECT_EQ(le::CreateTextLabel(layout, state, at(le::kHeaderBand, 0, 0, {40, 10, 3, 30})), "LPrt22");
    EXPECT_EQ(le::BoundsOf(*layout.Find("LPrt22")), (SurfaceRect{40, 10, 8, 30}));
    EXPECT_EQ(layout.Find<printables::TZELabelEx>("LPrt22")->Caption(), "ﾍﾟｰｼﾞ2ﾗﾍﾞﾙ2");

    // A numeric yen item is right-aligned with separators; a placed item is not created again.
    state.CurrentLayout = 1;
    ASSERT_TRUE(le::IsNumericItem(56) && le::IsYenItem(56));
    EXPECT_EQ(le::CreatePrintItemLabel(layout, state, at(le::kHeaderBand, 5, 5), 56), "KPrt156");
    const auto& item = *layout.Find<printables::TZELabelEx>("KPrt156");
    EXPECT_TRUE(item.Kanma());
    EXPECT_TRUE(item.Yen());
    EXPECT_EQ(item.Alignment(), printables::TAlignment::taRightJustify);
    EXPECT_EQ(item.CornerColor(), print::kRed);
    EXPECT_EQ(item.Caption(), le::SampleItemText(56, layout));
    EXPECT_EQ(le::CreatePrintItemLabel(layout, state, at(le::kHeaderBand, 50, 50), 56), "");
    EXPECT_EQ(layout.ComponentCount(), 3u);
    ASSERT_FALSE(le::IsNumericItem(1));
    le::CreatePrintItemLabel(layout, state, at(le::kHeaderBand, 5, 5), 1);
    EXPECT_FALSE(layout.Find<printables::TZELabelEx>("KPrt11")->Kanma());
    EXPECT_EQ(layout.Find<printables::TZELabelEx>("KPrt11")->Alignment(),
              printables::TAlignment::taLeftJustify);
}

TEST_F(Creation, GridsOnTheDetailBandFillIt) {
    struct Case {
        int reportKind;
        int rows;
    };
    // Kinds 1 and 5 take the 15 rows that the fixture put in the page table, while kind 2 gets a
    // single row over the same 300 px.
    for (const Case c : {Case{1, 15}, Case{5, 15}, Case{2, 1}}) {
        SCOPED_TRACE(c.reportKind);
        layout.ClearObjects();
        layout.ReportKind = static_cast<std::int16_t>(c.reportKind);
        const std::string rule = le::CreateRuleGrid(layout, state, at(le::kDetailBand, 30, 60), bands);
        const auto& g = *layout.Find<printables::TZELineGridEx>(rule);
        // The press was at y 60, yet the grid starts at 0 and takes the detail band's 300 px: on
        // this band the vertical position of the press is ignored.
        EXPECT_EQ(le::BoundsOf(g).Top, 0);
        EXPECT_EQ(g.Height(), 300);
        EXPECT_EQ(g.RowCount(), c.rows);
        EXPECT_EQ(state.ResizeMode, 1);
        const std::string detail = le::CreateDetailGrid(layout, state, at(le::kDetailBand, 30, 60), bands);
        const auto& m = *layout.Find<printables::TZEMeisaiGridEx>(detail);
        EXPECT_EQ(m.Top(), 0);
        EXPECT_EQ(m.Height(), 300);
        EXPECT_EQ(m.RowCount(), c.rows);
        EXPECT_EQ(*m.GetColFont(0), layout.DefaultFont);
    }
    // Elsewhere: a rule grid where it was put; a detail grid on the header band one row at the
    // release point, on the footer band the band's height.
    const std::string rule = le::CreateRuleGrid(layout, state, at(le::kHeaderBand, 30, 60), bands);
    EXPECT_EQ(layout.Find(rule)->Top(), 60);
    EXPECT_EQ(state.ResizeMode, 0);
    const std::string header = le::CreateDetailGrid(layout, state, at(le::kHeaderBand, 30, 60), bands);
    EXPECT_EQ(layout.Find(header)->Top(), 60);
    EXPECT_EQ(layout.Find<printables::TZEMeisaiGridEx>(header)->RowCount(), 1);
    const std::string footer = le::CreateDetailGrid(layout, state, at(le::kFooterBand, 30, 60), bands);
    // The left edge comes from the press and the 80 is the footer's entry in bands.Height. The
    // width is read from the grid itself, so left, top and height are what is pinned.
    EXPECT_EQ(le::BoundsOf(*layout.Find(footer)), (SurfaceRect{30, 0, layout.Find(footer)->Width(), 80}));
    EXPECT_EQ(layout.Find<printables::TZEMeisaiGridEx>(footer)->RowCount(), 1);
}

TEST_F(Creation, APictureThatDoesNotLoadCreatesNothing) {
    TempDir dir;
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(Qt::green);
    const std::string file = (dir / "logo.bmp").string();
    ASSERT_TRUE(image.save(QString::fromStdString(file), "BMP"));
    EXPECT_EQ(le::CreatePicture(layout, state, at(le::kHeaderBand, 4, 6), file), "IPrt11");
    EXPECT_EQ(le::BoundsOf(*layout.Find("IPrt11")), (SurfaceRect{4, 6, 12, 9}));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // CreatePicture opens the file. Unreadable content and a missing file must both throw.
    std::ofstream(dir / "notes.bmp") << "no picture";
    EXPECT_ANY_THROW(
        le::CreatePicture(layout, state, at(le::kHeaderBand, 4, 6), (dir / "notes.bmp").string()));
    EXPECT_ANY_THROW(
        le::CreatePicture(layout, state, at(le::kHeaderBand, 4, 6), (dir / "gone.bmp").string()));
    EXPECT_EQ(layout.ComponentCount(), 1u);
    EXPECT_EQ(state.Selection, std::vector<std::string>{"IPrt11"});
}

TEST(Alignment, TextAlignmentRecordsTheLabelsAndEndsByTheLastObject) {
    le::LayoutDocument layout;
    le::EditorState state;
    placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, {0, 0, 40, 40});
    placed<printables::TZELabelEx>(layout, "LPrt11", le::kHeaderBand, {50, 0, 40, 16});
    state.Selection = {"SPrt11", "LPrt11"};
    // Alignment codes are 0 left, 1 right and 2 centre. Undo records are in selection order: entry
    // 0 is the shape and entry 1 the label, whose record keeps the old alignment 0.
    le::AlignTexts(layout, state, 2);
    EXPECT_EQ(layout.Find<printables::TZELabelEx>("LPrt11")->Alignment(), printables::TAlignment::taCenter);
    EXPECT_EQ(state.UndoKind, le::kUndoFont);
    EXPECT_TRUE(std::holds_alternative<le::TextUndo>(state.UndoRecords[1].Attributes));
    EXPECT_EQ(std::get<le::TextUndo>(state.UndoRecords[1].Attributes).Alignment, 0);
    EXPECT_FALSE(std::holds_alternative<le::TextUndo>(state.UndoRecords[0].Attributes));
    // The same pair with the shape last: the label is still aligned, but UndoKind ends as geometry
    // because the last object decides it.
    state.Selection = {"LPrt11", "SPrt11"};
    le::AlignTexts(layout, state, 1);
    EXPECT_EQ(layout.Find<printables::TZELabelEx>("LPrt11")->Alignment(),
              printables::TAlignment::taRightJustify);
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
}

TEST(Alignment, OtherObjectsLineUpWithTheFirst) {
    using H = le::HorizontalAlign;
    using V = le::VerticalAlign;
    struct Case {
        H h;
        V v;
        SurfaceRect moved;
    };
    // The reference is 45 x 30 at (100, 50); the other object 50 x 20 at (10, 200).
    const std::vector<Case> cases = {
        {H::Left, V::None, {100, 200, 50, 20}}, {H::Centre, V::None, {98, 200, 50, 20}},
        {H::Right, V::None, {95, 200, 50, 20}}, {H::None, V::Top, {10, 50, 50, 20}},
        {H::None, V::Centre, {10, 55, 50, 20}}, {H::Left, V::Bottom, {100, 60, 50, 20}},
        {H::None, V::None, {10, 200, 50, 20}}};
    // Right gives 100 + 45 - 50 = 95 and Bottom gives 50 + 30 - 20 = 60. Centring horizontally
    // gives 100 + (45 - 50) / 2 = 97.5, which is expected as 98.
    for (const Case& c : cases) {
        le::LayoutDocument layout;
        le::EditorState state;
        placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, {100, 50, 45, 30});
        placed<printables::TZEShapeEx>(layout, "SPrt12", le::kHeaderBand, {10, 200, 50, 20});
        state.Selection = {"SPrt11", "SPrt12"};
        le::AlignToFirst(layout, state, c.h, c.v);
        EXPECT_EQ(le::BoundsOf(*layout.Find("SPrt12")), c.moved)
            << static_cast<int>(c.h) << static_cast<int>(c.v);
        EXPECT_EQ(le::BoundsOf(*layout.Find("SPrt11")), (SurfaceRect{100, 50, 45, 30}));
        EXPECT_EQ(le::GetObjectSize(*layout.Find("SPrt12")).left,
                  printables::RoundHalfAway(
                      static_cast<long double>(printables::PixelToMM(c.moved.Left, 96)) * 10));
        if (c.h != H::None || c.v != V::None) {
            EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
            EXPECT_EQ(state.UndoRecords.size(), 2u);
            // The undo record holds millimetres from before the move: a top of 200 px is 52.9 mm.
            // The reference object gets a record as well, hence two.
            EXPECT_FLOAT_EQ(state.UndoRecords[1].Geometry.Top, 52.9f);
        }
    }
}

TEST(Alignment, GridSizeInput) {
    struct Case {
        const char* text;
        std::optional<int> size;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"0", std::nullopt, "\r\nｸﾞﾘｯﾄﾞの大きさは 1 から 10 の範囲で入力してください"},
        {"11", std::nullopt, "\r\nｸﾞﾘｯﾄﾞの大きさは 1 から 10 の範囲で入力してください"},
        {"a", std::nullopt, "\r\n'a' は有効な整数値ではありません。"},
        {"", std::nullopt, "\r\n'' は有効な整数値ではありません。"},
        {"1", 1, ""},
        {"10", 10, ""}};
    for (const Case& c : cases) {
        // Both ends of the range are valid. Text that is no integer, the empty string included,
        // gets its own message quoting the input, and a rejected input has no Size.
        const le::GridSizeInput input = le::ReadGridSize(c.text);
        EXPECT_EQ(input.Size, c.size) << c.text;
        EXPECT_EQ(input.Message, c.message) << c.text;
    }
}

}  // namespace
