/*
 * Drives the undo and redo path of the layout editor on real objects placed in an in-memory
 * layout. A test fills EditorState with a selection, undo records and an undo kind, changes the
 * objects, then calls SwapUndoState, which exchanges recorded and current values so that the next
 * call redoes the change. Deletions take another path: DeleteSelection writes a snapshot file and
 * removes the objects, and RestoreDeletion brings them back and selects them. Records belong to
 * the selected objects by position, so the order of the selection matters throughout.
 */
#include "layouteditor/undostore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layouteditor/designsurface.h"
#include "layouteditor/objectsize.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"
#include "tests/support/tempdir.h"

namespace le = layouteditor;
using le::SurfaceRect;

namespace {

// A layout on which objects are placed by pixel bounds, their Size following.
class UndoMachine : public ::testing::Test {
protected:
    // Bounds come first because SizeFromBounds derives the stored size from them; SetBounds alone
    // leaves the old size in place. The returned reference is to the object inside the layout, so
    // tests can go on changing it.
    template <class T>
    T& place(const std::string& name, int band, SurfaceRect r) {
        T& o = layout.Add<T>(name, band);
        o.SetBounds(r.Left, r.Top, r.Width, r.Height);
        le::SizeFromBounds(o, le::SizeFlags::All());
        return o;
    }
    // Both lookups dereference the result of Find directly, so the named object has to be in the
    // layout. bounds gives pixels, size gives tenths of a millimetre.
    SurfaceRect bounds(const std::string& name) const { return le::BoundsOf(*layout.Find(name)); }
    le::Box size(const std::string& name) const { return le::GetObjectSize(*layout.Find(name)); }
    std::string undoFile() const { return (dir / "prtundo.dat").string(); }

    // Moves the selection by (dx, dy) as a mouse drag ends.
    void move(int dx, int dy) {
        // The first selected object stands for the whole selection: the offset between SavedRect
        // and FocusRect is what moves every selected object. Needs a non-empty selection.
        state.SavedRect = bounds(state.Selection.front());
        state.FocusRect = {state.SavedRect.Left + dx, state.SavedRect.Top + dy, state.SavedRect.Width,
                           state.SavedRect.Height};
        state.MouseState = 15;
        le::CommitDesignChange(layout, state, bands);
    }
    // A fatal assertion in a helper leaves only the helper, so after a failed swap the calling
    // test still runs its remaining checks.
    void undo() { ASSERT_TRUE(le::SwapUndoState(layout, state, bands)); }

    // Two detail grids linked as owner (detail band) and header (title band).
    void linkedGrids(const std::string& owner, const std::string& header) {
        // The link runs both ways: both grids carry number 1 and each names the other.
        // DeletingLinkedGrids checks the number on both grids and the owner's name in the header
        // after an undo.
        auto& o = place<printables::TZEMeisaiGridEx>(owner, le::kDetailBand, {10, 0, 200, 40});
        auto& h = place<printables::TZEMeisaiGridEx>(header, le::kTitleBand, {10, 0, 200, 20});
        o.LinkNo = h.LinkNo = 1;
        o.LinkObject = header;
        h.LinkObject = owner;
    }

    // GoogleTest builds a new fixture for each test, so directory, layout and state start fresh.
    // Blocks within one test share them and reset the state themselves.
    TempDir dir;
    le::LayoutDocument layout;
    le::EditorState state;
    le::PageBands bands;
};

TEST_F(UndoMachine, SaveUndoGeometryGrowsTheRecordsAndNeverShrinksThem) {
    place<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, {96, 48, 96, 24});
    // Three records exist already, so writing index 1 must leave the count alone, while index 4
    // further down has to extend it to five.
    state.UndoRecords.resize(3);
    le::SaveUndoGeometry(state, 1, *layout.Find("SPrt11"));
    ASSERT_EQ(state.UndoRecords.size(), 3u);
    // At 96 pixels to the inch, 96 px is 25.4 mm and 48 px is 12.7 mm. 24 px is 6.35 mm, kept as
    // 6.4 because lengths are rounded to tenths.
    EXPECT_EQ(state.UndoRecords[1].Geometry, (le::UndoGeometry{25.4f, 12.7f, 25.4f, 6.4f}));
    le::SaveUndoGeometry(state, 4, *layout.Find("SPrt11"));
    EXPECT_EQ(state.UndoRecords.size(), 5u);
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);

    // StoreGeometry records only for the first selected object, then stores the chosen values.
    auto& shape = *layout.Find("SPrt11");
    place<printables::TZEShapeEx>("SPrt12", le::kHeaderBand, {0, 0, 20, 20});
    // Drops the five records from above, otherwise the check for an empty list would say nothing.
    state = {};
    // SPrt11 comes second here, and StoreGeometry records an undo for the first selected object
    // alone.
    state.Selection = {"SPrt12", "SPrt11"};
    shape.SetBounds(0, 0, 192, 24);
    // Left and width are chosen, top and height are not. Left becomes 0 and width 192 px becomes
    // 508 tenths, while top stays at 127 (the old 48 px) although the bounds now say 0.
    le::StoreGeometry(layout, state, shape, {true, false, true, false});
    EXPECT_TRUE(state.UndoRecords.empty());
    EXPECT_EQ(le::GetObjectSize(shape), (le::Box{0, 127, 508, 64}));
}

TEST_F(UndoMachine, UndoOfAMoveAlternatesAndAMissingRecordKeepsItsObject) {
    place<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, {10, 10, 40, 40});
    place<printables::TZEShapeEx>("SPrt12", le::kHeaderBand, {60, 10, 40, 40});
    state.Selection = {"SPrt11", "SPrt12"};
    move(20, 5);
    ASSERT_EQ(bounds("SPrt11"), (SurfaceRect{30, 15, 40, 40}));
    // Kept so that the redo can be compared in tenths as well; equal pixel bounds alone would not
    // show a size that drifted by rounding.
    const le::Box movedSize = size("SPrt11");
    undo();
    EXPECT_EQ(bounds("SPrt11"), (SurfaceRect{10, 10, 40, 40}));
    EXPECT_EQ(bounds("SPrt12"), (SurfaceRect{60, 10, 40, 40}));
    // 10 px is 2.646 mm, so 26 tenths after rounding: the undo restores the stored size along with
    // the pixels.
    EXPECT_EQ(size("SPrt11").left, 26);  // 10 px
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
    undo();
    EXPECT_EQ(bounds("SPrt11"), (SurfaceRect{30, 15, 40, 40}));
    EXPECT_EQ(bounds("SPrt12"), (SurfaceRect{80, 15, 40, 40}));
    EXPECT_EQ(size("SPrt11"), movedSize);

    // A record for the first object only: the second keeps its place.
    state.UndoRecords.resize(1);
    // Only index 0 still has a record. The swap must skip the second object instead of failing, so
    // SPrt12 stays at its redone place, 80,15.
    undo();
    EXPECT_EQ(bounds("SPrt11"), (SurfaceRect{10, 10, 40, 40}));
    EXPECT_EQ(bounds("SPrt12"), (SurfaceRect{80, 15, 40, 40}));
}

// A mixed selection under the font kind: the two labels swap font and alignment, and the shape
// between them, having no text attributes, swaps its position.
TEST_F(UndoMachine, FontUndoOfATextAndAPrintItemLeavesTheShapeItsGeometryOnly) {
    auto& text = place<printables::TZELabelEx>("LPrt11", le::kHeaderBand, {10, 10, 80, 16});
    auto& item = place<printables::TZELabelEx>("KPrt1101", le::kHeaderBand, {10, 40, 80, 16});
    place<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, {100, 10, 40, 40});
    print::Font before;
    before.name = "ＭＳ 明朝";
    before.size = 12;
    before.bold = true;
    before.color = print::kNavy;
    text.SetFont(before);
    item.SetFont(before);
    item.SetAlignment(printables::TAlignment::taRightJustify);
    state.Selection = {"LPrt11", "SPrt11", "KPrt1101"};
    // As the font boxes record and change it.
    state.UndoRecords.assign(3, {});
    // Taken before anything moves, so the shape's record holds left 100.
    for (std::size_t i = 0; i < 3; ++i) {
        le::SaveUndoGeometry(state, static_cast<int>(i), *layout.Find(state.Selection[i]));
    }
    // The attributes describe the state before the change. The 1 after the size means bold and the
    // number after it is the alignment: 0 left, 1 right, 2 centred.
    state.UndoRecords[0].Attributes =
        le::TextUndo{"ＭＳ 明朝", 12, 1, 0, false, false, false, 0, print::kNavy};
    state.UndoRecords[2].Attributes =
        le::TextUndo{"ＭＳ 明朝", 12, 1, 1, false, false, false, 0, print::kNavy};
    // Set after the loop because SaveUndoGeometry itself sets the kind to kUndoGeometry.
    state.UndoKind = le::kUndoFont;
    print::Font after;
    after.name = "ＭＳ Ｐゴシック";
    after.size = 9;
    text.SetFont(after);
    item.SetFont(after);
    item.SetAlignment(printables::TAlignment::taCenter);
    // Moves the shape as well, to prove that a font undo also puts geometry back: left goes 120,
    // 100 and then 120 again.
    layout.Find("SPrt11")->SetBounds(120, 10, 40, 40);
    le::SizeFromBounds(*layout.Find("SPrt11"), le::SizeFlags::All());

    undo();
    for (auto* label : {&text, &item}) {
        EXPECT_EQ(label->Font().name, "ＭＳ 明朝");
        EXPECT_EQ(label->Font().size, 12);
        EXPECT_TRUE(label->Font().bold);
        EXPECT_EQ(label->Font().color, print::kNavy);
    }
    EXPECT_EQ(text.Alignment(), printables::TAlignment::taLeftJustify);
    EXPECT_EQ(item.Alignment(), printables::TAlignment::taRightJustify);
    EXPECT_EQ(bounds("SPrt11"), (SurfaceRect{100, 10, 40, 40}));
    // Swapping must not give the shape a text record, or the redo would try to apply a font to it.
    EXPECT_FALSE(std::holds_alternative<le::TextUndo>(state.UndoRecords[1].Attributes));
    undo();
    EXPECT_EQ(text.Font().name, "ＭＳ Ｐゴシック");
    EXPECT_FALSE(item.Font().bold);
    EXPECT_EQ(item.Alignment(), printables::TAlignment::taCenter);
    EXPECT_EQ(bounds("SPrt11"), (SurfaceRect{120, 10, 40, 40}));
}

// Kinds 3-7 on records laid out as the object dialogs record them: the swap puts the recorded state
// back and records the current one, so that a second undo redoes the change.
TEST_F(UndoMachine, DialogKindsSwapTheirAttributes) {
    {
        SCOPED_TRACE("3 print item");
        auto& item = place<printables::TZELabelEx>("KPrt1101", le::kHeaderBand, {10, 10, 80, 16});
        state.Selection = {"KPrt1101"};
        le::SaveUndoGeometry(state, 0, item);
        // The record is written by hand as the earlier state: yen and thousands marks on, spacing
        // 3. The setters below then make the live item differ from it in all three.
        state.UndoRecords[0].Attributes =
            le::TextUndo{"ＭＳ Ｐゴシック", 9, 0, 0, false, true, true, 3, print::kBlack};
        state.UndoKind = le::kUndoPrintItem;
        item.SetYen(false);
        item.SetKanma(false);
        item.SetSpace(-2);
        undo();
        EXPECT_TRUE(item.Yen());
        EXPECT_TRUE(item.Kanma());
        EXPECT_EQ(item.Space(), 3);
        undo();
        // The first undo left the replaced values in the record, so the second one finds yen off
        // and spacing -2 there.
        EXPECT_FALSE(item.Yen());
        EXPECT_EQ(item.Space(), -2);
        EXPECT_EQ(state.UndoKind, le::kUndoPrintItem);
    }
    {
        SCOPED_TRACE("4 text");
        auto& text = place<printables::TZELabelEx>("LPrt11", le::kHeaderBand, {10, 40, 80, 16});
        text.SetCaption("新しい");
        // Clears record, kind and selection of the previous block. The layout keeps its objects,
        // which is why the blocks use different names.
        state = {};
        state.Selection = {"LPrt11"};
        le::SaveUndoGeometry(state, 0, text);
        state.UndoRecords[0].Attributes =
            le::TextUndo{"ＭＳ Ｐゴシック", 9, 0, 2, false, false, false, 0, print::kBlack};
        // The caption travels in state.UndoText and not in the record's attributes, so both have
        // to be filled before the swap.
        state.UndoText = "古い";
        state.UndoKind = le::kUndoText;
        undo();
        EXPECT_EQ(text.Caption(), "古い");
        EXPECT_EQ(text.Alignment(), printables::TAlignment::taCenter);
        // The replaced caption must now sit in UndoText, or the second undo would have nothing to
        // redo.
        EXPECT_EQ(state.UndoText, "新しい");
        undo();
        EXPECT_EQ(text.Caption(), "新しい");
    }
    {
        SCOPED_TRACE("5 shape");
        auto& shape = place<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, {10, 10, 40, 40});
        state = {};
        state.Selection = {"SPrt11"};
        le::SaveUndoGeometry(state, 0, shape);
        // These read back below as a pen of width 3, a solid pen style, a circle and a solid navy
        // brush.
        state.UndoRecords[0].Attributes = le::ShapeUndo{3, 0, 1, 0, print::kNavy};
        state.UndoKind = le::kUndoShape;
        shape.SetPen({print::kBlack, 1, print::PenStyle::Dash});
        shape.SetShape(printables::zesHorLine);
        shape.SetBrush({print::kWhite, print::BrushStyle::Clear});
        undo();
        EXPECT_EQ(shape.Pen().width, 3);
        EXPECT_EQ(shape.Pen().style, print::PenStyle::Solid);
        EXPECT_EQ(shape.Shape(), printables::zesCircle);
        EXPECT_EQ(shape.Brush().style, print::BrushStyle::Solid);
        EXPECT_EQ(shape.Brush().color, print::kNavy);
        undo();
        EXPECT_EQ(shape.Shape(), printables::zesHorLine);
        EXPECT_EQ(shape.Brush().style, print::BrushStyle::Clear);
    }
    {
        SCOPED_TRACE("6 picture");
        auto& picture = place<printables::TZEImageEx>("IPrt11", le::kHeaderBand, {10, 10, 40, 40});
        // The two pictures differ in width, 4 against 6 pixels, so the width shows which file is
        // really loaded and not just which name is remembered.
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        const std::string redFile = (dir / "red.bmp").string();
        ASSERT_TRUE(red.save(QString::fromStdString(redFile), "BMP"));
        QImage blue(6, 6, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const std::string blueFile = (dir / "blue.bmp").string();
        ASSERT_TRUE(blue.save(QString::fromStdString(blueFile), "BMP"));
        // Loaded before recording, because UndoText takes its path from the picture's current file
        // name.
        picture.LoadFromFile(redFile);
        state = {};
        state.Selection = {"IPrt11"};
        le::SaveUndoGeometry(state, 0, picture);
        state.UndoRecords[0].Attributes = le::PictureUndo{false, false};
        state.UndoText = picture.FileName();
        state.UndoKind = le::kUndoPicture;
        picture.LoadFromFile(blueFile);
        picture.SetStretch(true);
        picture.SetBounds(10, 10, 80, 80);
        undo();
        EXPECT_EQ(picture.FileName(), redFile);
        EXPECT_EQ(picture.Picture().width(), 4);
        EXPECT_FALSE(picture.Stretch());
        EXPECT_EQ(bounds("IPrt11"), (SurfaceRect{10, 10, 40, 40}));
        undo();
        EXPECT_EQ(picture.FileName(), blueFile);
        EXPECT_TRUE(picture.Stretch());
        // A previous file that no longer loads is not put back: the picture keeps its file.
        std::filesystem::remove(redFile);
        // The record names the deleted red file. The swap still reports success and still switches
        // stretch off; just the file and its pixels stay as they are.
        undo();
        EXPECT_EQ(picture.FileName(), blueFile);
        EXPECT_EQ(picture.Picture().width(), 6);
        EXPECT_FALSE(picture.Stretch());
    }
    {
        SCOPED_TRACE("7 last column");
        // 378 px is about 100 mm, which two columns of 50 mm fill exactly.
        auto& grid = place<printables::TZEMeisaiGridEx>("MPrt11", le::kHeaderBand, {10, 10, 378, 40});
        grid.SetColCount(2);
        grid.SetColWidth(0, 50);
        grid.SetColWidth(1, 50);
        // Size is taken again now that the columns are set, so the recorded geometry belongs to
        // the two-column grid.
        le::SizeFromBounds(grid, le::SizeFlags::All());
        state = {};
        state.Selection = {"MPrt11"};
        le::SaveUndoGeometry(state, 0, grid);
        // The width is held as a whole number of ten-thousandths of a millimetre: 50 mm is 500000,
        // and the 30 mm swapped in later reads 300000.
        state.UndoRecords[0].Attributes = le::ColumnWidthUndo{500000};
        state.UndoKind = le::kUndoColumnWidth;
        grid.SetColWidth(1, 30);
        grid.SetBounds(10, 10, grid.Width(), 40);
        undo();
        EXPECT_DOUBLE_EQ(grid.GetColWidth(1), 50.0);
        EXPECT_EQ(bounds("MPrt11").Width, 378);
        EXPECT_EQ(std::get<le::ColumnWidthUndo>(state.UndoRecords[0].Attributes).Width, 300000);
        undo();
        EXPECT_DOUBLE_EQ(grid.GetColWidth(1), 30.0);
    }
}

TEST_F(UndoMachine, DeletingThreeObjectsOnTwoBandsAndUndoingItTwice) {
    place<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, {10, 10, 40, 40});
    place<printables::TZELabelEx>("LPrt11", le::kFooterBand, {20, 5, 60, 16});
    place<printables::TZEShapeEx>("SPrt12", le::kFooterBand, {50, 5, 40, 40});
    place<printables::TZEShapeEx>("SPrt13", le::kHeaderBand, {90, 10, 40, 40});
    // Puts SPrt13 behind SPrt11 although it was added later, so that stacking order and creation
    // order differ and both can be checked after the restore.
    layout.SendToBack("SPrt13");
    state.Selection = {"SPrt11", "LPrt11", "SPrt12"};
    // Non-zero values, so that the checks for a cleared mouse state and focus rectangle can fail.
    state.MouseState = 9;
    state.FocusRect = {1, 1, 1, 1};
    const auto deleted = le::DeleteSelection(layout, state, undoFile(), {});
    EXPECT_EQ(deleted, (std::vector<std::string>{"SPrt11", "LPrt11", "SPrt12"}));
    EXPECT_EQ(layout.ComponentCount(), 1u);
    EXPECT_TRUE(state.Selection.empty());
    EXPECT_EQ(state.UndoKind, le::kUndoDelete);
    EXPECT_EQ(state.MouseState, 0);
    EXPECT_TRUE(state.FocusRect.Empty());
    // The two shapes share a record; the text has one of its own.
    EXPECT_EQ(readBytes(dir / "prtundo.dat").size(), 2 * le::kCompactRecordSize);

    const auto back = le::RestoreDeletion(layout, state);
    EXPECT_EQ(back, deleted);
    EXPECT_EQ(state.Selection, deleted);
    // A restored deletion counts as a paste, and the objects stay selected, so deleting the
    // selection once more is the redo.
    EXPECT_EQ(state.UndoKind, le::kUndoPaste);
    EXPECT_EQ(layout.BandOf("LPrt11"), le::kFooterBand);
    EXPECT_EQ(bounds("SPrt12"), (SurfaceRect{50, 5, 40, 40}));
    EXPECT_EQ(layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"SPrt13", "SPrt11"}));
    // SPrt11 was created first and must be first again in the component list, though it is second
    // in the stacking order of its band.
    EXPECT_EQ(layout.Components().front()->Name, "SPrt11");
    // The rectangle around all three: left 10, top 5, right 90 from SPrt12 and bottom 50 from
    // SPrt11, hence 80 wide and 45 high.
    EXPECT_EQ(state.FocusRect, (SurfaceRect{10, 5, 80, 45}));

    le::DeleteSelection(layout, state, undoFile(), {});
    EXPECT_EQ(layout.ComponentCount(), 1u);
    le::RestoreDeletion(layout, state);
    EXPECT_EQ(layout.ComponentCount(), 4u);
}

// The snapshot goes to a directory that does not exist. The write has to fail before anything is
// removed, so object, selection and undo kind stay untouched.
TEST_F(UndoMachine, ASnapshotThatCannotBeWrittenDeletesNothing) {
    place<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, {10, 10, 40, 40});
    state.Selection = {"SPrt11"};
    state.UndoKind = le::kUndoGeometry;
    EXPECT_ANY_THROW(le::DeleteSelection(layout, state, (dir / "missing" / "prtundo.dat").string(), {}));
    EXPECT_TRUE(layout.Exists("SPrt11"));
    EXPECT_EQ(state.Selection, (std::vector<std::string>{"SPrt11"}));
    EXPECT_EQ(state.UndoKind, le::kUndoGeometry);
}

// Deleting a grid with a header grid asks about the header; deleting the header asks about its
// owner. Yes deletes both, No keeps the other one unlinked; undo brings back both with the link.
TEST_F(UndoMachine, DeletingLinkedGrids) {
    struct Case {
        const char* selected;
        bool yes;
        const char* question;
        // Expected deletions in order: a linked grid that goes along comes before the selected
        // one.
        std::vector<std::string> gone;
    };
    const char* ownerQuestion =
        "この明細グリッドは明細ヘッダーグリッドをもっています。明細ヘッダーグリッドも削除しますか？";
    const char* headerQuestion =
        "この明細ヘッダーグリッドを削除します。リンク元の明細グリッドも削除しますか？";
    const std::vector<Case> cases = {{"MPrt11", true, ownerQuestion, {"MPrt12", "MPrt11"}},
                                     {"MPrt11", false, ownerQuestion, {"MPrt11"}},
                                     {"MPrt12", true, headerQuestion, {"MPrt11", "MPrt12"}},
                                     {"MPrt12", false, headerQuestion, {"MPrt12"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + (c.yes ? " Yes" : " No"));
        // Each case creates the same two names again, so the previous pair has to go first.
        layout.ClearObjects();
        state = {};
        linkedGrids("MPrt11", "MPrt12");
        state.Selection = {c.selected};
        std::vector<std::string> asked;
        const auto ask = [&](const std::string& q) {
            asked.push_back(q);
            return c.yes;
        };
        EXPECT_EQ(le::DeleteSelection(layout, state, undoFile(), ask), c.gone);
        EXPECT_EQ(asked, (std::vector<std::string>{c.question}));
        if (!c.yes) {
            const std::string other = std::string(c.selected) == "MPrt11" ? "MPrt12" : "MPrt11";
            const auto* kept = layout.Find<printables::TZEMeisaiGridEx>(other);
            ASSERT_NE(kept, nullptr);
            // The remaining grid must not point at a deleted partner, so both number and name are
            // cleared.
            EXPECT_EQ(kept->LinkNo, 0);
            EXPECT_EQ(kept->LinkObject, "");
        }
        // After No, one grid is still in the layout without its link; the restore has to bring the
        // other back and also relink the one that stayed.
        le::RestoreDeletion(layout, state);
        for (const char* name : {"MPrt11", "MPrt12"}) {
            const auto* grid = layout.Find<printables::TZEMeisaiGridEx>(name);
            ASSERT_NE(grid, nullptr) << name;
            EXPECT_EQ(grid->LinkNo, 1) << name;
        }
        EXPECT_EQ(layout.BandOf("MPrt12"), le::kTitleBand);
        EXPECT_EQ(layout.Find<printables::TZEMeisaiGridEx>("MPrt12")->LinkObject, "MPrt11");
        EXPECT_EQ(state.Selection, c.gone);
        // The second undo deletes them again, asking only about a linked grid that is not selected.
        asked.clear();
        // After Yes both grids are selected and nothing is asked; after No one is selected and its
        // partner raises one question. Two grids less those deleted leaves 0 or 1.
        le::DeleteSelection(layout, state, undoFile(), ask);
        EXPECT_EQ(asked.size(), c.yes ? 0u : 1u);
        EXPECT_EQ(layout.ComponentCount(), 2u - c.gone.size());
    }
}

TEST_F(UndoMachine, ATakeoffGridGoesWithItsHeaderAndComesBackWithIt) {
    auto& grid = place<printables::TZEHiroiGrid>("HPrt11", le::kDetailBand, {10, 0, 200, 40});
    auto& header = place<printables::TZEMeisaiGridEx>("MPrt11", le::kHeaderBand, {10, 30, 200, 20});
    grid.LinkNo = header.LinkNo = 2;
    grid.LinkObject = "MPrt11";
    header.LinkObject = "HPrt11";
    state.Selection = {"HPrt11"};
    int questions = 0;
    // The counter shows whether the question came up at all; the comma makes the answer Yes in any
    // case.
    const auto ask = [&](const std::string&) { return ++questions, true; };
    EXPECT_EQ(le::DeleteSelection(layout, state, undoFile(), ask),
              (std::vector<std::string>{"MPrt11", "HPrt11"}));
    // Unlike a detail grid, a take-off grid takes its header along without asking.
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(layout.ComponentCount(), 0u);
    // Take-off grids are not in the file; the undo store keeps them all the same.
    EXPECT_EQ(readBytes(dir / "prtundo.dat").size(), 0u);
    le::RestoreDeletion(layout, state);
    ASSERT_NE(layout.Find<printables::TZEHiroiGrid>("HPrt11"), nullptr);
    EXPECT_EQ(layout.Find<printables::TZEHiroiGrid>("HPrt11")->LinkObject, "MPrt11");
    EXPECT_EQ(layout.Find<printables::TZEMeisaiGridEx>("MPrt11")->LinkNo, 2);
    EXPECT_EQ(layout.BandOf("MPrt11"), le::kHeaderBand);

    // Deleting the header asks about its take-off grid.
    state.Selection = {"MPrt11"};
    std::string asked;
    // Stores the question, then answers No, since the value of a comma expression is its last
    // operand.
    le::DeleteSelection(layout, state, undoFile(), [&](const std::string& q) { return asked = q, false; });
    EXPECT_EQ(asked, "この拾い出しヘッダーグリッドを削除します。リンク元の拾い出しグリッドも削除しますか？");
    EXPECT_EQ(layout.Find<printables::TZEHiroiGrid>("HPrt11")->LinkNo, 0);
}

// An empty cut still counts as a deletion, so the undo that follows runs the restore path and must
// cope with finding no objects.
TEST_F(UndoMachine, CutWithNothingSelectedLeavesAnEmptySnapshot) {
    const auto deleted = le::DeleteSelection(layout, state, undoFile(), {});
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(state.UndoKind, le::kUndoDelete);
    EXPECT_TRUE(le::RestoreDeletion(layout, state).empty());
    EXPECT_EQ(state.MouseState, 0);
}

}  // namespace
