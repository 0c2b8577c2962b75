/*
 * Drives the object dialogs of the layout editor without any window: edit texts go in as a user
 * would type them, and the tests look at the object, the undo state and the modified flag that
 * come out. An accepted edit goes through a check, then undo records of the old values, then the
 * change itself; a refused one throws EditFieldError naming the edit. Each object has a size in
 * tenths of a millimetre and bounds in pixels, and both must stay in step. GeometryEdits lists top
 * before left, while Box lists left before top, so positional values swap between them. The last
 * test covers objects that a page change leaves outside the margins.
 */
#include "layouteditor/objectdialogs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "layouteditor/objectsize.h"
#include "layouteditor/selectionfont.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"

namespace le = layouteditor;
using printables::MMToPixel;

namespace {

// Adds an object, gives it pixel bounds and then derives its size in tenths from them, so both
// forms agree before the test begins. The layout owns the object. Tests hold several of these
// references across later calls of Add, so Add must leave existing objects where they are in
// memory.
template <class T>
T& placed(le::LayoutDocument& layout, const std::string& name, int band, int left, int top, int width,
          int height) {
    auto& o = layout.Add<T>(name, band);
    o.SetBounds(left, top, width, height);
    le::SizeFromBounds(o, le::SizeFlags::All());
    return o;
}

TEST(ObjectDialogs, GeometryEditsShowTheSizeAndOkStoresBoundsAndSize) {
    le::LayoutDocument layout;
    auto& shape = placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, 0, 0, 10, 10);
    // The values are left, top, width, height in tenths. They replace the size placed() derived,
    // so left 125 shows as "12.5" and height 100 as "10", with no trailing ".0".
    le::SetObjectSize(shape, 125, 40, 305, 100);
    const le::GeometryEdits shown = le::GeometryEditsOf(shape);
    EXPECT_EQ(shown.Top, "4");
    EXPECT_EQ(shown.Left, "12.5");
    EXPECT_EQ(shown.Width, "30.5");
    EXPECT_EQ(shown.Height, "10");

    le::EditorState state;
    // Three old records are there beforehand: finding a single one after the edit proves that a
    // new edit replaces the undo instead of adding to it.
    state.UndoRecords.resize(3);
    // In the order top, left, width, height. CheckGeometryEdits turns the texts into numbers
    // first, so ApplyObjectGeometry works on values already checked.
    le::ApplyObjectGeometry(state, shape, le::CheckGeometryEdits({"5.25", "20", "30.04", "12.3"}));
    EXPECT_EQ(state.UndoRecords.size(), 1u);
    EXPECT_TRUE(state.LayoutModified);
    const le::Box size = le::GetObjectSize(shape);
    EXPECT_EQ(size.top, 53);  // 52.5 half away from zero
    EXPECT_EQ(size.left, 200);
    // 30.04 mm are 300.4 tenths, which round down to 300.
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 123);
    // The pixels are expected from the millimetres typed, at a resolution of 96, while the size
    // above holds rounded tenths.
    EXPECT_EQ(shape.Left(), MMToPixel(96, 20));
    EXPECT_EQ(shape.Top(), MMToPixel(96, 5.25f));
    EXPECT_EQ(shape.Width(), MMToPixel(96, 30.04f));
    EXPECT_EQ(shape.Height(), MMToPixel(96, 12.3f));
}

// A name is read as a kind, one digit for the layout and then the number: "SPrt110" is number 10
// on layout 1, not number 110. Kind and layout digit must both match for a number to be listed.
TEST(ObjectDialogs, NumbersOfTheSameKindOnTheCurrentLayout) {
    le::LayoutDocument layout;
    layout.Add<printables::TZEShapeEx>("SPrt13", le::kHeaderBand);
    layout.Add<printables::TZEShapeEx>("SPrt25", le::kHeaderBand);
    layout.Add<printables::TZELineGridEx>("GPrt14", le::kHeaderBand);
    layout.Add<printables::TZEShapeEx>("SPrt110", le::kFooterBand);
    layout.Add<printables::TZEShapeEx>("SPrt12", le::kDetailBand);
    // The numbers come in the order the objects were added, across bands and without sorting, and
    // the object asked about is listed too. "SPrt25" drops out for its layout digit and "GPrt14"
    // for its kind.
    EXPECT_EQ(le::SameKindNumbers(layout, 1, "SPrt110"), (std::vector<std::string>{"3", "10", "2"}));
    EXPECT_EQ(le::SameKindNumbers(layout, 2, "SPrt25"), std::vector<std::string>{"5"});
    EXPECT_EQ(le::SameKindNumbers(layout, 1, "GPrt14"), std::vector<std::string>{"4"});
}

// The answer depends on the name and the band alone, so no layout is needed here.
TEST(ObjectDialogs, EditsTheGridsOfferByObjectAndBand) {
    struct Case {
        const char* name;
        int band;
        le::RuleGridEnabling want;
    };
    // Three kinds of grid in four bands, every pair listed. "MPrt11" in the footer is the one row
    // where the three answers differ, so it shows that they are decided separately.
    const std::vector<Case> cases = {
        {"GPrt11", le::kHeaderBand, {true, true, true}},
        {"GPrt11", le::kTitleBand, {true, true, true}},
        {"GPrt11", le::kDetailBand, {false, false, false}},
        {"GPrt11", le::kFooterBand, {true, true, true}},
        {"MPrt11", le::kHeaderBand, {true, true, true}},
        {"MPrt11", le::kTitleBand, {false, false, false}},
        {"MPrt11", le::kDetailBand, {false, false, false}},
        {"MPrt11", le::kFooterBand, {false, true, false}},
        {"HPrt11", le::kHeaderBand, {true, true, true}},
        {"HPrt11", le::kTitleBand, {false, false, false}},
        {"HPrt11", le::kDetailBand, {false, false, false}},
        {"HPrt11", le::kFooterBand, {false, false, false}},
    };
    for (const Case& c : cases) {
        // The three flags are compared one by one so that a failure tells which edit is wrong,
        // with the name and band in the message.
        const le::RuleGridEnabling got = le::RuleGridEditsEnabled(c.name, c.band);
        EXPECT_EQ(got.Top, c.want.Top) << c.name << " band " << c.band;
        EXPECT_EQ(got.Height, c.want.Height) << c.name << " band " << c.band;
        EXPECT_EQ(got.Rows, c.want.Rows) << c.name << " band " << c.band;
    }
}

TEST(ObjectDialogs, GridLinePensFromTheWidthAndStyleItems) {
    // なし: a clear pen; 細線 width 0; items 2-4 widths 1-3; widths 2 and 3 solid only.
    EXPECT_EQ(le::GridLinePen(0, 2, print::kRed).style, print::PenStyle::Clear);
    // The first argument is the item of the width list, not a width: the pen's width is the item
    // less one, so item 1 gives 0 and item 4 gives 3. The second picks the style, here 2 for Dot.
    const print::Pen thin = le::GridLinePen(1, 2, print::kRed);
    EXPECT_EQ(thin.width, 0);
    EXPECT_EQ(thin.style, print::PenStyle::Dot);
    EXPECT_EQ(thin.color, print::kRed);
    // Item 2 is width 1, the widest that still keeps the chosen style.
    EXPECT_EQ(le::GridLinePen(2, 1, 0).style, print::PenStyle::Dash);
    const print::Pen wide = le::GridLinePen(4, 3, 0);
    EXPECT_EQ(wide.width, 3);
    EXPECT_EQ(wide.style, print::PenStyle::Solid);
    // Item 3 is width 2, so style 4 is dropped for Solid.
    EXPECT_EQ(le::GridLinePen(3, 4, 0).style, print::PenStyle::Solid);
    // GridWidthItem has to undo GridLinePen for every item. Items 0 and 1 are the delicate pair:
    // the clear pen must come back as 0 and the pen of width 0 as 1.
    for (int item = 0; item <= 4; ++item) {
        EXPECT_EQ(le::GridWidthItem(le::GridLinePen(item, 0, 0)), item);
    }
}

// An edit refused at OK changes nothing: not the object, not the undo, not the modified flag.
TEST(ObjectDialogs, EmptyAndNonNumericEditsAreRefusedBeforeAnythingChanges) {
    // One dialog under test: the object it edits and a call that presses its OK with the given
    // geometry.
    struct Dialog {
        const char* name;
        std::function<void(le::LayoutDocument&, le::EditorState&, const le::GeometryEdits&)> apply;
    };
    // Each call also carries changes besides the geometry, such as a new caption, no fill, another
    // file or 9 rows. If a dialog applied these before checking the geometry, the checks at the
    // end of the loop would see it.
    const std::vector<Dialog> dialogs = {
        {"LPrt11",
         [](le::LayoutDocument& l, le::EditorState& s, const le::GeometryEdits& g) {
             le::TextLabelEdits e{g, "新しい文字", false, print::Font{}};
             e.Font.bold = true;
             le::ApplyTextLabel(l, s, "LPrt11", e);
         }},
        {"SPrt11",
         [](le::LayoutDocument& l, le::EditorState& s, const le::GeometryEdits& g) {
             le::ApplyShape(l, s, "SPrt11", {g, 3, 3, 0, false, print::kRed});
         }},
        {"IPrt11",
         [](le::LayoutDocument& l, le::EditorState& s, const le::GeometryEdits& g) {
             le::ApplyPicture(l, s, "IPrt11", {g, true, true, "/tmp/other.bmp"});
         }},
        {"GPrt11",
         [](le::LayoutDocument& l, le::EditorState& s, const le::GeometryEdits& g) {
             le::RuleGridEdits e;
             e.Geometry = g;
             e.ColCount = 7;
             e.RowCount = 9;
             e.Filled = true;
             le::ApplyRuleGrid(l, s, "GPrt11", e);
         }},
    };
    const std::string position = " に -3276.7 から 3276.7 の数値を入力してください。";
    const std::string size = " に 0.1 から 3276.7 の数値を入力してください。";
    // The edit, the text typed into it and the whole message expected. A position may be negative,
    // a size must be at least 0.1. "0.04" is above zero but amounts to 0.4 tenths, which would
    // round to a size of 0, so it is refused like "0".
    const std::vector<std::tuple<le::EditField, std::string, std::string>> fields = {
        {le::EditField::Top, "", "\r\n位置 上" + position},
        {le::EditField::Left, "abc", "\r\n位置 左" + position},
        {le::EditField::Width, "1.2.3", "\r\n大きさ 幅" + size},
        {le::EditField::Height, ".", "\r\n大きさ 高さ" + size},
        {le::EditField::Top, "99999", "\r\n位置 上" + position},
        {le::EditField::Left, " ", "\r\n位置 左" + position},
        // A size that would leave the object without width or height.
        {le::EditField::Width, "0", "\r\n大きさ 幅" + size},
        {le::EditField::Height, "-5", "\r\n大きさ 高さ" + size},
        {le::EditField::Height, "0.04", "\r\n大きさ 高さ" + size},
        {le::EditField::Width, "99999", "\r\n大きさ 幅" + size},
    };
    for (const Dialog& d : dialogs) {
        // Every dialog meets every bad text, 4 by 10 passes, so the four must share the same
        // limits and the same wording.
        for (const auto& [field, typed, message] : fields) {
            // Built afresh for each pass, so a change let through in one pass cannot hide or cause
            // a failure in the next. All four objects are present, whichever dialog runs, because
            // the checks below look at each of them.
            le::LayoutDocument layout;
            auto& label = placed<printables::TZELabelEx>(layout, "LPrt11", le::kHeaderBand, 10, 10, 50, 20);
            label.SetCaption("元の文字");
            placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, 10, 40, 50, 20);
            placed<printables::TZEImageEx>(layout, "IPrt11", le::kHeaderBand, 10, 70, 50, 20);
            placed<printables::TZELineGridEx>(layout, "GPrt11", le::kHeaderBand, 10, 100, 150, 40);
            printables::DesignObject& object = *layout.Find(d.name);
            const le::Box before = le::GetObjectSize(object);
            const int pixelsBefore = object.Width();
            le::EditorState state;
            // An earlier undo is set up with a mark, the 7 in record 1. Clearing, resizing or
            // overwriting the records before the check would lose the kind, the count or the mark.
            state.UndoKind = le::kUndoGeometry;
            state.UndoRecords.resize(2);
            state.UndoRecords[1].Geometry.Left = 7;

            // All four are acceptable, so after one is replaced the error can only come from that
            // one.
            le::GeometryEdits edits{"1", "2", "3", "4"};
            // Points into edits, so writing through it changes the very texts passed to the
            // dialog. Any field other than the first three ends at Height.
            std::string* slot = field == le::EditField::Top     ? &edits.Top
                                : field == le::EditField::Left  ? &edits.Left
                                : field == le::EditField::Width ? &edits.Width
                                                                : &edits.Height;
            *slot = typed;
            try {
                d.apply(layout, state, edits);
                // Reached only if nothing was thrown. It records a failure without leaving the
                // test, so the checks below still run and show what was changed.
                ADD_FAILURE() << d.name << " took \"" << typed << "\"";
            } catch (const le::EditFieldError& e) {
                EXPECT_EQ(e.Field, field) << d.name;
                EXPECT_EQ(e.what(), message) << d.name;
            }
            // Size and pixels are checked apart, since one could be changed without the other.
            EXPECT_EQ(le::GetObjectSize(object), before) << d.name;
            EXPECT_EQ(object.Width(), pixelsBefore) << d.name;
            EXPECT_EQ(state.UndoKind, le::kUndoGeometry) << d.name;
            // Stops the test on a wrong count, because the next line reads record 1.
            ASSERT_EQ(state.UndoRecords.size(), 2u) << d.name;
            EXPECT_EQ(state.UndoRecords[1].Geometry.Left, 7) << d.name;
            EXPECT_FALSE(state.LayoutModified) << d.name;
            EXPECT_EQ(label.Caption(), "元の文字");
            EXPECT_FALSE(label.Font().bold);
            EXPECT_EQ(layout.Find<printables::TZEShapeEx>("SPrt11")->Brush().style, print::BrushStyle::Solid);
            EXPECT_FALSE(layout.Find<printables::TZEImageEx>("IPrt11")->Stretch());
            EXPECT_TRUE(layout.Find<printables::TZEImageEx>("IPrt11")->FileName().empty());
            // 5 is the row count the grid had from the start; the dialog asked for 9.
            EXPECT_EQ(layout.Find<printables::TZELineGridEx>("GPrt11")->RowCount(), 5);
        }
    }
}

TEST(ObjectDialogs, RuleGridOkTakesPensCountsAndFill) {
    le::LayoutDocument layout;
    auto& grid = placed<printables::TZELineGridEx>(layout, "GPrt11", le::kHeaderBand, 10, 10, 200, 60);
    le::EditorState state;
    le::RuleGridEdits edits;
    edits.Geometry = {"5", "6", "70", "20"};
    // Starts from the grid's own pens, so the ones not replaced below go back as they were.
    edits.Pens = le::GridPensOf(grid);
    // Item 4 of the width list, which gives the width of 3 expected below.
    edits.Pens[le::kLineTop] = le::GridLinePen(4, 0, print::kBlack);
    edits.Pens[le::kLineVer] = le::GridLinePen(0, 0, print::kBlack);
    edits.ColCount = 30;
    edits.RowCount = 3;
    edits.Filled = true;
    edits.BrushColour = print::kRed;
    le::ApplyRuleGrid(layout, state, "GPrt11", edits);
    EXPECT_EQ(grid.TopPen().width, 3);
    EXPECT_EQ(grid.VerPen().style, print::PenStyle::Clear);
    // 30 columns were asked for and no error is expected: the count ends at the grid's maximum,
    // whereas a geometry out of range is refused.
    EXPECT_EQ(grid.ColCount(), printables::TZELineGridEx::kMaxColCount);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Brush(), (print::Brush{print::kRed, print::BrushStyle::Solid}));
    // Top "5" and left "6" turn into left 60 and top 50, as Box begins with left.
    EXPECT_EQ(le::GetObjectSize(grid), (le::Box{60, 50, 700, 200}));
    EXPECT_TRUE(state.LayoutModified);
    // The colour in the edits is still red, so the unticked fill alone has to make the brush
    // clear.
    edits.Filled = false;
    le::ApplyRuleGrid(layout, state, "GPrt11", edits);
    EXPECT_EQ(grid.Brush().style, print::BrushStyle::Clear);
}

TEST(ObjectDialogs, ShapeOkForcesClearBrushForLinesAndSolidForWideLines) {
    // Kinds 0 and 1 have an inside to fill; kinds 2 to 5 are lines.
    EXPECT_TRUE(le::ShapeFillEnabled(0));
    EXPECT_TRUE(le::ShapeFillEnabled(1));
    for (int kind = 2; kind <= 5; ++kind) {
        EXPECT_FALSE(le::ShapeFillEnabled(kind)) << kind;
    }
    // Here the argument is the pen width itself, not a list item one higher as for the grids:
    // widths 0 and 1 leave the style free, 2 and 3 do not.
    EXPECT_TRUE(le::ShapeStyleEnabled(0));
    EXPECT_TRUE(le::ShapeStyleEnabled(1));
    EXPECT_FALSE(le::ShapeStyleEnabled(2));
    EXPECT_FALSE(le::ShapeStyleEnabled(3));

    le::LayoutDocument layout;
    auto& shape = placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, 10, 10, 60, 40);
    // A solid red brush beforehand makes the forced clear brush visible and gives the undo a
    // colour to remember.
    shape.SetBrush({print::kRed, print::BrushStyle::Solid});
    // Taken before the change, because the undo record has to hold the old place. The record is in
    // millimetres, hence the division by 10 below.
    const le::Box before = le::GetObjectSize(shape);
    le::EditorState state;
    // 横線 with 有り checked: a line has no inside to fill.
    le::ApplyShape(layout, state, "SPrt11", {le::GeometryEditsOf(shape), 3, 1, 2, true, print::kWhite});
    // The values after the geometry are kind, width, style, fill and colour, so kind 3 is the
    // horizontal line and style 2 at width 1 stays Dot.
    EXPECT_EQ(shape.Shape(), printables::zesHorLine);
    EXPECT_EQ(shape.Brush().style, print::BrushStyle::Clear);
    EXPECT_EQ(shape.Pen().width, 1);
    EXPECT_EQ(shape.Pen().style, print::PenStyle::Dot);
    EXPECT_EQ(state.UndoKind, le::kUndoShape);
    ASSERT_EQ(state.UndoRecords.size(), 1u);
    EXPECT_EQ(state.UndoRecords[0].Geometry, (le::UndoGeometry{before.left / 10.0f, before.top / 10.0f,
                                                               before.width / 10.0f, before.height / 10.0f}));
    const auto* undo = std::get_if<le::ShapeUndo>(&state.UndoRecords[0].Attributes);
    // get_if gives null when the record holds another kind of attributes; the test stops here
    // rather than read through it.
    ASSERT_NE(undo, nullptr);
    // The red is the brush colour from before the change, not the white handed to ApplyShape.
    EXPECT_EQ(*undo, (le::ShapeUndo{1, 0, 0, 0, print::kRed}));
    EXPECT_TRUE(state.LayoutModified);

    // Widths 2 and 3 draw solid whatever style the list held; a filled rectangle takes the colour.
    for (int width : {2, 3}) {
        le::ApplyShape(layout, state, "SPrt11", {le::GeometryEditsOf(shape), 0, width, 3, true, print::kRed});
        EXPECT_EQ(shape.Pen().width, width);
        EXPECT_EQ(shape.Pen().style, print::PenStyle::Solid);
        EXPECT_EQ(shape.Brush(), (print::Brush{print::kRed, print::BrushStyle::Solid}));
    }
    // Kind 1 could be filled, so here the clear brush comes from the unticked fill. Width 0 lets
    // style 4 through as DashDotDot.
    le::ApplyShape(layout, state, "SPrt11", {le::GeometryEditsOf(shape), 1, 0, 4, false, print::kRed});
    EXPECT_EQ(shape.Brush().style, print::BrushStyle::Clear);
    EXPECT_EQ(shape.Pen().style, print::PenStyle::DashDotDot);
}

TEST(ObjectDialogs, TextOkRecordsTheLabelAsItWasAndRefusesCharactersWithoutCp932) {
    le::LayoutDocument layout;
    auto& label = placed<printables::TZELabelEx>(layout, "LPrt11", le::kHeaderBand, 10, 10, 80, 20);
    label.SetCaption("御見積書");
    label.SetAlignment(printables::TAlignment::taCenter);
    // Size, slant and colour are set on purpose, so that the undo can be told from the font the
    // edits bring.
    print::Font old;
    old.name = "ＭＳ 明朝";
    old.size = 14;
    old.italic = true;
    old.color = print::kNavy;
    label.SetFont(old);
    le::EditorState state;
    // The four bytes are the UTF-8 form of one emoji, a character code page 932 has no code for.
    // The rest of the text and the geometry are acceptable, so the error must name the text.
    le::TextLabelEdits edits{le::GeometryEditsOf(label), "見積書 \xF0\x9F\x98\x80", false, print::Font{}};
    try {
        le::ApplyTextLabel(layout, state, "LPrt11", edits);
        ADD_FAILURE() << "an emoji was taken";
    } catch (const le::EditFieldError& e) {
        EXPECT_EQ(e.Field, le::EditField::Text);
    }
    EXPECT_EQ(label.Caption(), "御見積書");
    EXPECT_EQ(state.UndoKind, le::kUndoNone);

    // The same edits are used again with only the text and font changed, which shows that the text
    // alone caused the refusal.
    edits.Text = "請求書";
    edits.Font.bold = true;
    edits.Font.size = 20;
    le::ApplyTextLabel(layout, state, "LPrt11", edits);
    EXPECT_EQ(label.Caption(), "請求書");
    // The font is replaced as a whole, not merged with the old one.
    EXPECT_EQ(label.Font(), edits.Font);
    EXPECT_EQ(state.UndoKind, le::kUndoText);
    // The old caption is kept in the state itself, while the old font and alignment are in the
    // record.
    EXPECT_EQ(state.UndoText, "御見積書");
    const auto* undo = std::get_if<le::TextUndo>(&state.UndoRecords[0].Attributes);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->FontName, "ＭＳ 明朝");
    EXPECT_EQ(undo->FontSize, 14);
    // Italic alone is stored as 2; a font with neither bold nor italic gives 0 in the style test
    // further down.
    EXPECT_EQ(undo->FontStyle, 2);
    EXPECT_EQ(undo->Alignment, 2);
    EXPECT_EQ(undo->FontColor, print::kNavy);
    EXPECT_FALSE(undo->MAuto);
}

TEST(ObjectDialogs, PrintItemOptionsByItem) {
    struct Case {
        int item;
        bool numeric;
        bool wrap;
        bool expense;
    };
    // 11 is numeric, 24 a text; 144 alone wraps; the expense ranges 186-245 and 252-271.
    const std::vector<Case> cases = {
        {11, true, false, false},   {24, false, false, false}, {144, false, true, false},
        {185, false, false, false}, {186, true, false, true},  {245, true, false, true},
        {246, true, false, false},  {251, true, false, false}, {252, false, false, true},
        {271, false, false, true},  {272, true, false, false}};
    for (const Case& c : cases) {
        const le::PrintItemEnabling e = le::PrintItemOptions(c.item);
        EXPECT_EQ(e.Yen, c.numeric) << c.item;
        EXPECT_EQ(e.Kanma, c.numeric) << c.item;
        EXPECT_EQ(e.Wrap, c.wrap) << c.item;
        // Auto is offered exactly where Wrap is not.
        EXPECT_EQ(e.Auto, !c.wrap) << c.item;
        EXPECT_EQ(e.Expense, c.expense) << c.item;
    }
}

TEST(ObjectDialogs, PrintItemOkAppliesToTheChosenLabelAndSelectsIt) {
    le::LayoutDocument layout;
    placed<printables::TZELabelEx>(layout, "KPrt111", le::kHeaderBand, 10, 10, 80, 20);
    // The name is the kind, layout 1 and item 200, the item applied below. Its starting values
    // differ from the edits, so the undo can be checked against them.
    auto& other = placed<printables::TZELabelEx>(layout, "KPrt1200", le::kFooterBand, 10, 10, 80, 20);
    other.SetKanma(true);
    other.SetSpace(5);
    other.HsyCD = 12;
    le::EditorState state;
    // Two other names, so that the selection can be seen to stay on a refusal and to be replaced
    // on success.
    state.Selection = {"KPrt111", "SPrt13"};
    state.UndoRecords.resize(2);

    le::PrintItemEdits edits;
    edits.Geometry = {"3", "4", "50", "6"};
    edits.Alignment = 1;
    edits.Font.name = "ＭＳ 明朝";
    edits.Yen = true;
    edits.Wrap = true;
    // The lowest value taken: -101 is refused in the list below.
    edits.Space = "-100";
    edits.HsyCD = "9920";
    // Refused edits change nothing, the selection included.
    for (const auto& [space, hsy, field] : std::vector<std::tuple<std::string, std::string, le::EditField>>{
             {"", "1", le::EditField::Space},
             {"-", "1", le::EditField::Space},
             {"-101", "1", le::EditField::Space},
             {"5", "x", le::EditField::HsyCD},
             {"5", "99999", le::EditField::HsyCD}}) {
        // A copy, so the good edits stay whole for the call that must succeed.
        le::PrintItemEdits bad = edits;
        bad.Space = space;
        bad.HsyCD = hsy;
        try {
            le::ApplyPrintItemSettings(layout, state, 200, bad);
            ADD_FAILURE() << space << " " << hsy;
        } catch (const le::EditFieldError& e) {
            EXPECT_EQ(e.Field, field) << space << " " << hsy;
        }
        EXPECT_EQ(state.Selection.size(), 2u);
        EXPECT_EQ(other.Space(), 5);
        EXPECT_FALSE(state.LayoutModified);
    }
    // No label for item 12 is on this layout. That is answered with false, not with an exception,
    // and the selection stays.
    EXPECT_FALSE(le::ApplyPrintItemSettings(layout, state, 12, edits));
    EXPECT_EQ(state.Selection.size(), 2u);

    ASSERT_TRUE(le::ApplyPrintItemSettings(layout, state, 200, edits));
    // The label just edited becomes the whole selection; the former names are gone.
    EXPECT_EQ(state.Selection, std::vector<std::string>{"KPrt1200"});
    EXPECT_EQ(state.UndoRecords.size(), 1u);
    EXPECT_EQ(state.UndoKind, le::kUndoPrintItem);
    EXPECT_TRUE(state.LayoutModified);
    EXPECT_EQ(other.Space(), -100);
    EXPECT_EQ(other.HsyCD, 9920);
    EXPECT_TRUE(other.Yen());
    // The edits leave Kanma off, so the earlier setting is overwritten, not kept.
    EXPECT_FALSE(other.Kanma());
    // Taken from the edits as it stands, although item 200 is not one that PrintItemOptions offers
    // wrapping for.
    EXPECT_TRUE(other.WordWrap);
    // 1 in the edits means right; the centred label of the text test was recorded as 2.
    EXPECT_EQ(other.Alignment(), printables::TAlignment::taRightJustify);
    EXPECT_EQ(other.Font().name, "ＭＳ 明朝");
    EXPECT_EQ(le::GetObjectSize(other), (le::Box{40, 30, 500, 60}));
    const auto* undo = std::get_if<le::TextUndo>(&state.UndoRecords[0].Attributes);
    ASSERT_NE(undo, nullptr);
    // From here on the values of the label before the change: Kanma on, Yen off, a space of 5 and
    // the font it had been given by default.
    EXPECT_TRUE(undo->Kanma);
    EXPECT_FALSE(undo->Yen);
    EXPECT_EQ(undo->Space, 5);
    EXPECT_EQ(undo->FontName, "ＭＳ Ｐゴシック");
    // An item without an expense category keeps its code whatever the edit held.
    edits.HsyCD = "x";
    auto& eleven = *layout.Find<printables::TZELabelEx>("KPrt111");
    eleven.HsyCD = 3;
    ASSERT_TRUE(le::ApplyPrintItemSettings(layout, state, 11, edits));
    EXPECT_EQ(eleven.HsyCD, 3);
}

// The style buttons and the font dialog on a text, a print item and a shape.
TEST(ObjectDialogs, StylesAndFontsOfTheSelection) {
    le::LayoutDocument layout;
    auto& shape = placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, 5, 5, 30, 30);
    auto& text = placed<printables::TZELabelEx>(layout, "LPrt12", le::kHeaderBand, 50, 5, 80, 20);
    auto& item = placed<printables::TZELabelEx>(layout, "KPrt111", le::kHeaderBand, 150, 5, 80, 20);
    print::Font italic;
    italic.italic = true;
    italic.size = 11;
    text.SetFont(italic);
    // A copy of the pen, not a reference, so it still holds the old value after the style is
    // applied.
    const print::Pen shapePen = shape.Pen();
    le::EditorState state;
    // The order counts: the undo records follow it, so the shape is record 0, the text 1 and the
    // print item 2.
    state.Selection = {"SPrt11", "LPrt12", "KPrt111"};

    // Only the bold part of each font changes; the italic already on the text has to survive.
    le::ApplySelectionStyle(layout, state, le::kStyleBold, true);
    EXPECT_TRUE(text.Font().bold);
    EXPECT_TRUE(text.Font().italic);
    EXPECT_TRUE(item.Font().bold);
    EXPECT_EQ(shape.Pen(), shapePen);
    EXPECT_EQ(state.UndoKind, le::kUndoFont);
    ASSERT_EQ(state.UndoRecords.size(), 3u);
    // A shape has no font to remember, so its record holds a geometry and no attributes. It still
    // takes its place, which keeps record and selection indexes equal.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(state.UndoRecords[0].Attributes));
    EXPECT_EQ(state.UndoRecords[0].Geometry.Left, le::GetObjectSize(shape).left / 10.0f);
    const auto* textUndo = std::get_if<le::TextUndo>(&state.UndoRecords[1].Attributes);
    ASSERT_NE(textUndo, nullptr);
    // The old style: italic without the bold just added.
    EXPECT_EQ(textUndo->FontStyle, 2);
    EXPECT_EQ(textUndo->FontSize, 11);
    const auto* itemUndo = std::get_if<le::TextUndo>(&state.UndoRecords[2].Attributes);
    ASSERT_NE(itemUndo, nullptr);
    EXPECT_EQ(itemUndo->FontStyle, 0);
    // Up again: bold goes, italic stays.
    le::ApplySelectionStyle(layout, state, le::kStyleBold, false);
    EXPECT_FALSE(text.Font().bold);
    EXPECT_TRUE(text.Font().italic);
    EXPECT_FALSE(item.Font().bold);

    // A shape alone: only geometry to undo.
    state = {};
    state.Selection = {"SPrt11"};
    le::ApplySelectionStyle(layout, state, le::kStyleItalic, true);
    // With no label selected the kind drops from font to geometry, yet the layout still counts as
    // modified.
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
    EXPECT_TRUE(state.LayoutModified);

    // The font dialog: a shape first and a text second put the text's old font into record 1.
    state = {};
    state.Selection = {"SPrt11", "LPrt12"};
    // The shape comes first in the selection but has no font, so the dialog opens with the font of
    // the text.
    EXPECT_EQ(le::FontDialogStart(layout, state, "", 0), text.Font());
    print::Font chosen;
    chosen.name = "ＭＳ 明朝";
    chosen.size = 16;
    le::ApplySelectionFont(layout, state, chosen);
    // Unlike a style button, the dialog replaces the whole font, so the earlier italic goes too.
    EXPECT_EQ(text.Font(), chosen);
    const auto* record1 = std::get_if<le::TextUndo>(&state.UndoRecords[1].Attributes);
    ASSERT_NE(record1, nullptr);
    EXPECT_EQ(record1->FontSize, 11);
    EXPECT_EQ(state.UndoKind, le::kUndoFont);

    // Nothing selected: the boxes' font, the default font's size where the size box shows none; the
    // dialog's font changes nothing.
    state = {};
    layout.DefaultFont.size = 13;
    const print::Font start = le::FontDialogStart(layout, state, "ＭＳ 明朝", 0);
    EXPECT_EQ(start.name, "ＭＳ 明朝");
    EXPECT_EQ(start.size, 13);
    EXPECT_FALSE(start.bold);
    EXPECT_EQ(le::FontDialogStart(layout, state, "", 12).name, layout.DefaultFont.name);
    le::ApplySelectionFont(layout, state, chosen);
    EXPECT_EQ(layout.DefaultFont.size, 13);
    EXPECT_FALSE(state.LayoutModified);
    EXPECT_EQ(state.UndoKind, le::kUndoNone);
}

}  // namespace

namespace {

// Every object inside the page is left alone; a change of margins, paper or band height names the
// objects it leaves outside, and bringing them in moves them (smaller only when larger than the
// room), Size and pixels alike.
TEST(ObjectsOnThePage, APageChangeNamesTheObjectsItLeavesOutsideAndBringsThemIn) {
    le::LayoutDocument layout;
    layout.Page.cPgSize = 1;                               // A4 upright: 190 mm inside margins of 10 mm
    layout.Page.LayoutTable[0][le::kHeaderColumn] = "40";  // header band 40 mm
    // Millimetres to pixels, since placed() takes pixels.
    const auto mm = [](double v) { return MMToPixel(96, static_cast<float>(v)); };
    // Ends 188 mm across, inside the 190 mm now and outside the 180 mm set later.
    auto& date =
        placed<printables::TZELabelEx>(layout, "LPrt11", le::kHeaderBand, mm(150), mm(5), mm(38), mm(5));
    // Reaches down to 38 mm, inside the band of 40 mm and outside the later 30 mm. So one object
    // fails by width and the other by height.
    auto& photo =
        placed<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, mm(10), mm(20), mm(30), mm(18));
    placed<printables::TZELineGridEx>(layout, "GPrt11", le::kTitleBand, 0, 0, mm(100), mm(40));
    // The page change below proves something only if all objects fit at first.
    ASSERT_TRUE(le::ObjectsOffThePage(layout).empty());
    // The sizes were derived from whole pixels and may differ slightly from 380 and 100 tenths, so
    // they are read back instead of assumed.
    const int dateWidth = le::GetObjectSize(date).width;
    const int photoLeft = le::GetObjectSize(photo).left;

    layout.Page.eYohaku1 = "15";
    layout.Page.eYohaku3 = "15";  // 180 mm inside
    layout.Page.LayoutTable[0][le::kHeaderColumn] =
        "30";  // the header 30 mm; the grid of the detail title follows its band by itself
    EXPECT_EQ(le::ObjectsOffThePage(layout), (std::vector<std::string>{"LPrt11", "SPrt11"}));
    le::BringOntoThePage(layout, le::ObjectsOffThePage(layout));
    EXPECT_TRUE(le::ObjectsOffThePage(layout).empty());
    // Moved only as far as needed: the right edge lies exactly on 180 mm.
    EXPECT_EQ(le::GetObjectSize(date).left + le::GetObjectSize(date).width, 1800);
    EXPECT_EQ(le::GetObjectSize(date).width, dateWidth);  // it fitted: only moved left
    EXPECT_EQ(le::GetObjectSize(photo).top + le::GetObjectSize(photo).height, 300);
    EXPECT_EQ(le::GetObjectSize(photo).left, photoLeft);  // it fitted across: only moved up
    // The pixels must have followed the new place, or the object would be drawn where it was.
    EXPECT_EQ(date.Left(), printables::TenthsToPixel(1800 - dateWidth));
    EXPECT_EQ(photo.Top(), printables::TenthsToPixel(300 - le::GetObjectSize(photo).height));

    // A place the dialog shows is a place it takes again: the object brought in is accepted as it is.
    const le::Box box = le::GetObjectSize(date);
    EXPECT_NO_THROW(le::CheckPlaceOnPage(
        layout, "LPrt11", {box.left / 10.0, box.top / 10.0, box.width / 10.0, box.height / 10.0}));
    // One tenth further right is refused at the edit changed, naming the values it may take and
    // the room inside the margins.
    try {
        // The width equals the one the object has, so the place that changed, the left, gets the
        // blame.
        le::CheckPlaceOnPage(layout, "LPrt11",
                             {box.left / 10.0 + 0.1, box.top / 10.0, box.width / 10.0, box.height / 10.0});
        ADD_FAILURE() << "taken";
    } catch (const le::EditFieldError& e) {
        EXPECT_EQ(e.Field, le::EditField::Left);
        // The object already touches the right edge, so the largest left that may be typed is the
        // one it has now.
        EXPECT_EQ(std::string(e.what()),
                  "\r\n位置 左 に 0 から " + le::TenthsText(box.left) +
                      " の数値を入力してください。\r\n（用紙 210 x 294 mm、余白 左 15 mm "
                      "右 15 mm の内側は 幅 180 mm）");
    }
    // A width alone made larger is refused at the width.
    try {
        // The same edge is crossed, but the left is unchanged, so the error belongs to the width.
        le::CheckPlaceOnPage(layout, "LPrt11",
                             {box.left / 10.0, box.top / 10.0, box.width / 10.0 + 0.1, box.height / 10.0});
        ADD_FAILURE() << "taken";
    } catch (const le::EditFieldError& e) {
        EXPECT_EQ(e.Field, le::EditField::Width);
    }
    // 元の大きさと同じ on a picture larger than the room is refused as a typed size is, the picture
    // left as it was.
    auto& picture =
        placed<printables::TZEImageEx>(layout, "IPrt11", le::kHeaderBand, mm(10), mm(2), mm(40), mm(20));
    // Only the dimensions matter here; the pixels are never filled in. At 96 to the inch, 4000
    // pixels are about 1058 mm, far more than the 180 mm of room.
    picture.SetPicture(QImage(4000, 300, QImage::Format_RGB32));
    const le::Box pictureBefore = le::GetObjectSize(picture);
    le::EditorState state;
    try {
        // The geometry passed is the picture's own and fits; it is the ticked own size that is too
        // wide.
        le::ApplyPicture(layout, state, "IPrt11", {le::GeometryEditsOf(picture), true, false, ""});
        ADD_FAILURE() << "its own size taken";
    } catch (const le::EditFieldError& e) {
        EXPECT_EQ(e.Field, le::EditField::Width);
    }
    // The refusal must come before either the size or the AutoSize flag is touched.
    EXPECT_EQ(le::GetObjectSize(picture), pictureBefore);
    EXPECT_FALSE(picture.AutoSize());

    // An object larger than the room is made as wide as the room.
    le::PlaceLimits limits;
    // The limits are in millimetres and the Box in tenths, so 180 and 30 become 1800 and 300.
    limits.Width = 180;
    limits.BandHeight = 30;
    // 2500 is cut to 1800 and 400 to 300. At full size the object fits only at the very corner, so
    // left 50 and top 10 both go to 0.
    EXPECT_EQ(le::PlaceOnPage(limits, le::Box{50, 10, 2500, 400}), (le::Box{0, 0, 1800, 300}));
}

}  // namespace
