#include "layouteditor/objectdialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "layouteditor/objectsize.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"

namespace le = layouteditor;
using printables::MMToPixel;

namespace {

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
    le::SetObjectSize(shape, 125, 40, 305, 100);
    const le::GeometryEdits shown = le::GeometryEditsOf(shape);
    EXPECT_EQ(shown.Top, "4");
    EXPECT_EQ(shown.Left, "12.5");
    EXPECT_EQ(shown.Width, "30.5");
    EXPECT_EQ(shown.Height, "10");

    le::EditorState state;
    state.UndoRecords.resize(3);
    le::ApplyObjectGeometry(state, shape, le::CheckGeometryEdits({"5.25", "20", "30.04", "12.3"}));
    EXPECT_EQ(state.UndoRecords.size(), 1u);
    EXPECT_TRUE(state.LayoutModified);
    const le::Box size = le::GetObjectSize(shape);
    EXPECT_EQ(size.top, 53);  // 52.5 half away from zero
    EXPECT_EQ(size.left, 200);
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 123);
    EXPECT_EQ(shape.Left(), MMToPixel(96, 20));
    EXPECT_EQ(shape.Top(), MMToPixel(96, 5.25f));
    EXPECT_EQ(shape.Width(), MMToPixel(96, 30.04f));
    EXPECT_EQ(shape.Height(), MMToPixel(96, 12.3f));
}

TEST(ObjectDialogs, NumbersOfTheSameKindOnTheCurrentLayout) {
    le::LayoutDocument layout;
    layout.Add<printables::TZEShapeEx>("SPrt13", le::kHeaderBand);
    layout.Add<printables::TZEShapeEx>("SPrt25", le::kHeaderBand);
    layout.Add<printables::TZELineGridEx>("GPrt14", le::kHeaderBand);
    layout.Add<printables::TZEShapeEx>("SPrt110", le::kFooterBand);
    layout.Add<printables::TZEShapeEx>("SPrt12", le::kDetailBand);
    EXPECT_EQ(le::SameKindNumbers(layout, 1, "SPrt110"), (std::vector<std::string>{"3", "10", "2"}));
    EXPECT_EQ(le::SameKindNumbers(layout, 2, "SPrt25"), std::vector<std::string>{"5"});
    EXPECT_EQ(le::SameKindNumbers(layout, 1, "GPrt14"), std::vector<std::string>{"4"});
}

TEST(ObjectDialogs, EditsTheGridsOfferByObjectAndBand) {
    struct Case {
        const char* name;
        int band;
        le::RuleGridEnabling want;
    };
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
        const le::RuleGridEnabling got = le::RuleGridEditsEnabled(c.name, c.band);
        EXPECT_EQ(got.Top, c.want.Top) << c.name << " band " << c.band;
        EXPECT_EQ(got.Height, c.want.Height) << c.name << " band " << c.band;
        EXPECT_EQ(got.Rows, c.want.Rows) << c.name << " band " << c.band;
    }
}

TEST(ObjectDialogs, GridLinePensFromTheWidthAndStyleItems) {
    // なし: a clear pen; 細線 width 0; items 2-4 widths 1-3; widths 2 and 3 solid only.
    EXPECT_EQ(le::GridLinePen(0, 2, print::kRed).style, print::PenStyle::Clear);
    const print::Pen thin = le::GridLinePen(1, 2, print::kRed);
    EXPECT_EQ(thin.width, 0);
    EXPECT_EQ(thin.style, print::PenStyle::Dot);
    EXPECT_EQ(thin.color, print::kRed);
    EXPECT_EQ(le::GridLinePen(2, 1, 0).style, print::PenStyle::Dash);
    const print::Pen wide = le::GridLinePen(4, 3, 0);
    EXPECT_EQ(wide.width, 3);
    EXPECT_EQ(wide.style, print::PenStyle::Solid);
    EXPECT_EQ(le::GridLinePen(3, 4, 0).style, print::PenStyle::Solid);
    for (int item = 0; item <= 4; ++item) {
        EXPECT_EQ(le::GridWidthItem(le::GridLinePen(item, 0, 0)), item);
    }
}

// An edit refused at OK changes nothing: not the object, not the undo, not the modified flag.
TEST(ObjectDialogs, EmptyAndNonNumericEditsAreRefusedBeforeAnythingChanges) {
    struct Dialog {
        const char* name;
        std::function<void(le::LayoutDocument&, le::EditorState&, const le::GeometryEdits&)> apply;
    };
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
    const std::vector<std::pair<le::EditField, std::string>> fields = {
        {le::EditField::Top, ""},     {le::EditField::Left, "abc"},  {le::EditField::Width, "1.2.3"},
        {le::EditField::Height, "."}, {le::EditField::Top, "99999"}, {le::EditField::Left, " "},
    };
    for (const Dialog& d : dialogs) {
        for (const auto& [field, typed] : fields) {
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
            state.UndoKind = le::kUndoGeometry;
            state.UndoRecords.resize(2);
            state.UndoRecords[1].Geometry.Left = 7;

            le::GeometryEdits edits{"1", "2", "3", "4"};
            std::string* slot = field == le::EditField::Top     ? &edits.Top
                                : field == le::EditField::Left  ? &edits.Left
                                : field == le::EditField::Width ? &edits.Width
                                                                : &edits.Height;
            *slot = typed;
            try {
                d.apply(layout, state, edits);
                ADD_FAILURE() << d.name << " took \"" << typed << "\"";
            } catch (const le::EditFieldError& e) {
                EXPECT_EQ(e.Field, field) << d.name;
                EXPECT_NE(std::string(e.what()).find("に数値を入力してください"), std::string::npos);
            }
            EXPECT_EQ(le::GetObjectSize(object), before) << d.name;
            EXPECT_EQ(object.Width(), pixelsBefore) << d.name;
            EXPECT_EQ(state.UndoKind, le::kUndoGeometry) << d.name;
            ASSERT_EQ(state.UndoRecords.size(), 2u) << d.name;
            EXPECT_EQ(state.UndoRecords[1].Geometry.Left, 7) << d.name;
            EXPECT_FALSE(state.LayoutModified) << d.name;
            EXPECT_EQ(label.Caption(), "元の文字");
            EXPECT_FALSE(label.Font().bold);
            EXPECT_EQ(layout.Find<printables::TZEShapeEx>("SPrt11")->Brush().style, print::BrushStyle::Solid);
            EXPECT_FALSE(layout.Find<printables::TZEImageEx>("IPrt11")->Stretch());
            EXPECT_TRUE(layout.Find<printables::TZEImageEx>("IPrt11")->FileName().empty());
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
    edits.Pens = le::GridPensOf(grid);
    edits.Pens[le::kLineTop] = le::GridLinePen(4, 0, print::kBlack);
    edits.Pens[le::kLineVer] = le::GridLinePen(0, 0, print::kBlack);
    edits.ColCount = 30;
    edits.RowCount = 3;
    edits.Filled = true;
    edits.BrushColour = print::kRed;
    le::ApplyRuleGrid(layout, state, "GPrt11", edits);
    EXPECT_EQ(grid.TopPen().width, 3);
    EXPECT_EQ(grid.VerPen().style, print::PenStyle::Clear);
    EXPECT_EQ(grid.ColCount(), printables::TZELineGridEx::kMaxColCount);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Brush(), (print::Brush{print::kRed, print::BrushStyle::Solid}));
    EXPECT_EQ(le::GetObjectSize(grid), (le::Box{60, 50, 700, 200}));
    EXPECT_TRUE(state.LayoutModified);
    edits.Filled = false;
    le::ApplyRuleGrid(layout, state, "GPrt11", edits);
    EXPECT_EQ(grid.Brush().style, print::BrushStyle::Clear);
}

}  // namespace
