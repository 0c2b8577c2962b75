#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/designsurface.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "platform/ui/messagebox.h"
#include "printables/designobjecthost.h"
#include "printables/tzelabelex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/support/answeredboxes.h"

namespace le = layouteditor;
namespace fs = std::filesystem;

namespace {

int tenthsOf(int pixels) {
    return printables::RoundHalfAway(static_cast<long double>(printables::PixelToMM(pixels, 96)) * 10);
}

// The design window shown and active, with objects of an estimate's layout 1 on its bands.
class Surface : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<le::TForm1>();
        form->MnSnap->setChecked(false);
    }
    void TearDown() override { form.reset(); }

    printables::TZEShapeEx& shape(const std::string& name, int band, int left, int top, int width,
                                  int height) {
        auto& s = form->Layout.Add<printables::TZEShapeEx>(name, band);
        s.SetBounds(left, top, width, height);
        le::SizeFromBounds(s, le::SizeFlags::All());
        return s;
    }
    void show() {
        form->ShowLayoutObjects();
        form->resize(1100, 900);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QWidget* host(const std::string& name) const { return form->HostOf(name); }
    // A press, moves in steps and a release with the left button, as a hand drags.
    static void drag(QWidget* from, QPoint start, QPoint end, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseMove(from, start);
        QTest::mousePress(from, Qt::LeftButton, keys, start);
        const QPoint step = (end - start) / 4;
        for (int i = 1; i <= 3; ++i) {
            QTest::mouseMove(from, start + step * i);
        }
        QTest::mouseMove(from, end);
        QTest::mouseRelease(from, Qt::LeftButton, keys, end);
    }
    static void click(QWidget* at, QPoint p, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseMove(at, p);
        QTest::mouseClick(at, Qt::LeftButton, keys, p);
    }

    EditorEnvironment env;
    std::unique_ptr<le::TForm1> form;
};

TEST_F(Surface, ClickShiftClickAndAnEmptyPlace) {
    shape("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    shape("SPrt12", le::kHeaderBand, 200, 30, 50, 30);
    show();
    click(host("SPrt11"), {30, 20});
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"SPrt11"});
    EXPECT_EQ(form->State.MouseState, 9);
    EXPECT_EQ(form->State.SavedRect, (le::SurfaceRect{20, 20, 60, 40}));
    EXPECT_TRUE(form->Mouse.HandlesShown);

    // Shift on the selected object leaves the selection; Shift on another adds it.
    click(host("SPrt11"), {10, 10}, Qt::ShiftModifier);
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"SPrt11"});
    click(host("SPrt12"), {10, 10}, Qt::ShiftModifier);
    EXPECT_EQ(form->State.Selection, (std::vector<std::string>{"SPrt11", "SPrt12"}));
    EXPECT_EQ(form->State.FocusRect, (le::SurfaceRect{20, 20, 230, 40}));

    // A click on the band beside them empties the selection.
    click(form->QRBand1, {500, 100});
    EXPECT_TRUE(form->State.Selection.empty());
    EXPECT_FALSE(form->State.LayoutModified);
}

TEST_F(Surface, RubberBandPastTheBandsEdge) {
    shape("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    shape("SPrt12", le::kHeaderBand, 600, 30, 50, 30);
    shape("SPrt13", le::kHeaderBand, 300, 100, 50, 30);
    shape("SPrt14", le::kDetailBand, 600, 10, 50, 20);
    show();
    const int width = form->QRBand1->width();
    const int height = form->QRBand1->height();
    // From inside the band to beyond its right and bottom edges, over the detail band.
    drag(form->QRBand1, {400, 25}, {width + 60, height + 40});
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"SPrt12"});
    EXPECT_EQ(form->State.MouseState, 9);
    EXPECT_EQ(form->State.FocusRect, (le::SurfaceRect{600, 30, 50, 30}));
    // A rubber band that touches nothing leaves nothing selected.
    drag(form->QRBand1, {400, 5}, {450, 15});
    EXPECT_TRUE(form->State.Selection.empty());
    EXPECT_EQ(form->State.MouseState, 0);
}

TEST_F(Surface, MovingAGroupAndNudgingIt) {
    auto& a = shape("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    auto& b = shape("SPrt12", le::kHeaderBand, 200, 30, 50, 30);
    show();
    click(host("SPrt11"), {5, 5});
    click(host("SPrt12"), {5, 5}, Qt::ShiftModifier);
    ASSERT_EQ(form->State.Selection.size(), 2u);
    // Dragging one member moves both, the group clamped by its union at the band's left.
    drag(host("SPrt12"), {10, 10}, {10 - 40, 10 + 25});
    EXPECT_EQ(le::BoundsOf(a), (le::SurfaceRect{0, 45, 60, 40}));
    EXPECT_EQ(le::BoundsOf(b), (le::SurfaceRect{180, 55, 50, 30}));
    EXPECT_EQ(le::GetObjectSize(a).left, 0);
    EXPECT_EQ(le::GetObjectSize(b).left, tenthsOf(180));
    EXPECT_EQ(le::GetObjectSize(b).top, tenthsOf(55));
    EXPECT_EQ(host("SPrt12")->geometry(), QRect(180, 55, 50, 30));
    EXPECT_TRUE(form->State.LayoutModified);
    EXPECT_EQ(form->State.UndoKind, le::kUndoGeometry);
    EXPECT_EQ(form->StatusText(3).toStdString(), "左 = 0mm : 上 = 11.9mm");

    // The arrow keys: right moves both one pixel; left stops with the first at the band's left.
    QTest::keyClick(form.get(), Qt::Key_Right);
    EXPECT_EQ(a.Left(), 1);
    EXPECT_EQ(b.Left(), 181);
    QTest::keyClick(form.get(), Qt::Key_Left);
    QTest::keyClick(form.get(), Qt::Key_Left);
    EXPECT_EQ(a.Left(), 0);
    EXPECT_EQ(b.Left(), 180);
    QTest::keyClick(form.get(), Qt::Key_Down);
    EXPECT_EQ(b.Top(), 56);
    EXPECT_EQ(le::GetObjectSize(b).top, tenthsOf(56));
}

// A nudge moves one way: the other place keeps the tenths of a millimetre it was given, however
// many nudges follow (a top of 30 mm read back from its pixels would become 29.9 mm).
TEST_F(Surface, NudgesLeaveTheOtherPlaceInItsTenths) {
    auto& s = shape("SPrt13", le::kHeaderBand, 20, 20, 60, 40);
    le::SetObjectSize(s, 300, 300, 400, 80);
    le::BoundsFromSize(s, le::SizeFlags::All());
    show();
    click(host("SPrt13"), {5, 5});
    ASSERT_EQ(form->State.Selection, (std::vector<std::string>{"SPrt13"}));
    const int left = s.Left();
    for (int i = 0; i < 126; ++i) {
        QTest::keyClick(form.get(), Qt::Key_Right);
    }
    EXPECT_EQ(s.Left(), left + 126);
    EXPECT_EQ(le::GetObjectSize(s).top, 300);
    EXPECT_EQ(le::GetObjectSize(s).left, tenthsOf(left + 126));
    const int nudged = le::GetObjectSize(s).left;
    QTest::keyClick(form.get(), Qt::Key_Down);
    EXPECT_EQ(le::GetObjectSize(s).left, nudged);
    EXPECT_EQ(le::GetObjectSize(s).top, tenthsOf(s.Top()));
}

// Nothing leaves the paper inside its margins, however it is moved or sized: arrow keys stop with
// the object's right edge on the band's right (the paper's width less its margins), a handle drag
// stops there too.
TEST_F(Surface, ArrowKeysAndHandlesStopAtTheMargin) {
    show();
    const int bandWidth = form->QRBand1->width();
    ASSERT_GT(bandWidth, 0);
    auto& s = shape("SPrt11", le::kHeaderBand, bandWidth - 60, 20, 50, 30);
    form->ShowLayoutObjects();
    click(host("SPrt11"), {5, 5});
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(form.get(), Qt::Key_Right);
    }
    EXPECT_EQ(s.Left() + s.Width(), bandWidth);
    EXPECT_LE(le::GetObjectSize(s).left + le::GetObjectSize(s).width, tenthsOf(bandWidth) + 1);
    s.SetBounds(bandWidth - 100, 20, 50, 30);
    le::SizeFromBounds(s, le::SizeFlags::All());
    form->ShowLayoutObjects();
    click(host("SPrt11"), {25, 15});
    // The right handle dragged far past the band: the right edge on the band's.
    drag(host("SPrt11"), {48, 15}, {48 + 300, 15});
    EXPECT_EQ(s.Left() + s.Width(), bandWidth);
    EXPECT_EQ(le::GetObjectSize(s).width, tenthsOf(s.Width()));
}

TEST_F(Surface, SnapToTheGridWhileMoving) {
    auto& a = shape("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    show();
    form->MnSnap->trigger();
    ASSERT_TRUE(form->MnSnap->isChecked());
    click(host("SPrt11"), {5, 5});
    drag(host("SPrt11"), {5, 5}, {5 + 13, 5 + 3});
    // 33 px (8.7 mm) and 23 px (6.1 mm) on the 2 mm grid: 8 mm and 6 mm.
    EXPECT_EQ(a.Left(), printables::MMToPixel(96, 8));
    EXPECT_EQ(a.Top(), printables::MMToPixel(96, 6));
}

TEST_F(Surface, ResizingByAHandle) {
    auto& a = shape("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    show();
    click(host("SPrt11"), {30, 20});
    // The bottom-right handle, partly on the object: its edges go where the mouse is let go.
    drag(host("SPrt11"), {58, 38}, {58 + 25, 38 + 12});
    EXPECT_EQ(le::BoundsOf(a), (le::SurfaceRect{20, 20, 83, 50}));
    EXPECT_EQ(le::GetObjectSize(a).width, tenthsOf(83));
    EXPECT_EQ(le::GetObjectSize(a).height, tenthsOf(50));
    EXPECT_EQ(le::GetObjectSize(a).left, tenthsOf(20));
    EXPECT_EQ(form->State.MouseState, 9);
    // The top-left handle on the band outside the object: not below 8 px of size.
    drag(form->QRBand1, {19, 19}, {200, 200});
    EXPECT_EQ(le::BoundsOf(a), (le::SurfaceRect{95, 62, 8, 8}));
}

TEST_F(Surface, DraggingTheDetailMarkerRewritesThePageData) {
    show();
    const fs::path pageData = form->PageDataPath();
    const QRect f = form->FMark->geometry();
    const int detail = form->QRBand2->height();
    ASSERT_EQ(detail, 189);

    // Pressed and let go without moving: nothing changes and the page data is not written.
    fs::remove(pageData);
    click(form->Panel3, f.center());
    EXPECT_FALSE(fs::exists(pageData));
    EXPECT_EQ(form->QRBand2->height(), detail);
    EXPECT_EQ(form->State.MouseState, 0);

    // 23 px down on an estimate of 5 rows: rows of 42 px.
    drag(form->Panel3, f.center(), f.center() + QPoint(0, 23));
    EXPECT_EQ(form->QRBand2->height(), 210);
    EXPECT_EQ(form->markL1->y(), 42);
    EXPECT_EQ(form->FMark->y(), f.y() + 21);
    EXPECT_EQ(form->Layout.Page.LayoutTable[0][le::kDetailColumn], "11.1");
    ASSERT_TRUE(fs::exists(pageData));
    le::LayoutDocument back;
    le::EditorState backState;
    le::ReadCompactLayoutFile({back, backState, {}, printables::kScreenPixelsPerInch}, pageData.string(),
                              true);
    EXPECT_EQ(std::stod(back.Page.LayoutTable[0][le::kDetailColumn]), 11.1);

    // The footer's end marker: the footer band grows.
    const QRect e = form->EMark->geometry();
    const int footer = form->QRBand3->height();
    drag(form->Panel3, e.center(), e.center() + QPoint(0, 19));
    EXPECT_EQ(form->QRBand3->height(), footer + 19);
}

// The header's marker dragged 60 px up leaves a box near the header's foot below the band: the
// question names it by its kind and says how the band's objects move; 「はい」 moves the band's
// objects up together (the box above it keeps its distance), 「いいえ」 keeps them, 「ｷｬﾝｾﾙ」 puts
// the band back. The change is one step of undo.
TEST_F(Surface, ABandMadeLowerThanItsObjectsOffersToBringThemIn) {
    for (const ui::Answer answer : {ui::Answer::Yes, ui::Answer::No, ui::Answer::Cancel}) {
        SCOPED_TRACE(static_cast<int>(answer));
        form = std::make_unique<le::TForm1>();
        form->MnSnap->setChecked(false);
        show();
        const int header = form->QRBand1->height();
        const std::string headerColumn = form->Layout.Page.LayoutTable[0][le::kHeaderColumn];
        auto& s = shape("SPrt11", le::kHeaderBand, 20, header - 40, 50, 30);
        auto& above = shape("SPrt12", le::kHeaderBand, 20, 60, 50, 20);
        form->ShowLayoutObjects();
        const le::Box before = le::GetObjectSize(s);
        const le::Box aboveBefore = le::GetObjectSize(above);
        std::vector<std::string> texts;
        testsupport::AnsweredBoxes answered([&](const ui::Message& m) {
            texts.push_back(m.text);
            return answer;
        });
        const QRect marker = form->SMark->geometry();
        drag(form->Panel3, marker.center(), marker.center() - QPoint(0, 60));
        ASSERT_EQ(texts.size(), 1u);
        const int shift = before.top + before.height - tenthsOf(header - 60);
        EXPECT_EQ(texts[0],
                  "次のオブジェクトがバンドの高さからはみ出します。\r\n  1. かがみ（１ページ目） ﾍｯﾀﾞｰ: 図形"
                  "\r\n\r\nはい で並びを保ったまま次のとおり移します:\r\n  1. かがみ（１ページ目） ﾍｯﾀﾞｰ: "
                  "バンドのオブジェクトをまとめて上へ " +
                      le::TenthsText(shift) +
                      " mm\r\n\r\nバンドの内側に移しますか？"
                      "（いいえ: このまま設定します、ｷｬﾝｾﾙ: バンドの高さを戻します）");
        const le::Box after = le::GetObjectSize(s);
        if (answer == ui::Answer::Cancel) {
            EXPECT_EQ(form->QRBand1->height(), header);
            EXPECT_EQ(form->Layout.Page.LayoutTable[0][le::kHeaderColumn], headerColumn);
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(form->QRBand1->height(), header - 60);
        EXPECT_NE(form->Layout.Page.LayoutTable[0][le::kHeaderColumn], headerColumn);
        if (answer == ui::Answer::No) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(le::GetObjectSize(above), aboveBefore);
        } else {
            // Its foot on the band's: same size, same left, moved up, the box above with it.
            EXPECT_EQ(after.left, before.left);
            EXPECT_EQ(after.width, before.width);
            EXPECT_EQ(after.height, before.height);
            EXPECT_EQ(after.top + after.height, tenthsOf(header - 60));
            EXPECT_EQ(le::GetObjectSize(above).top, aboveBefore.top - shift);
        }
        // One undo puts the band and the boxes back; a second one does the change again.
        ASSERT_TRUE(form->Undo1->isEnabled());
        const le::Box changed = le::GetObjectSize(above);
        form->Undo1->trigger();
        EXPECT_EQ(form->QRBand1->height(), header);
        EXPECT_EQ(form->Layout.Page.LayoutTable[0][le::kHeaderColumn], headerColumn);
        EXPECT_EQ(le::GetObjectSize(s), before);
        EXPECT_EQ(le::GetObjectSize(above), aboveBefore);
        form->Undo1->trigger();
        EXPECT_EQ(form->QRBand1->height(), header - 60);
        EXPECT_EQ(le::GetObjectSize(s), after);
        EXPECT_EQ(le::GetObjectSize(above), changed);
    }
}

// The arrow keys keep every selected object inside its band: up stops with the top on the band's
// top, down with the foot on the band's foot, and an object at its edge holds the whole selection.
TEST_F(Surface, ArrowKeysStopAtTheBandsTopAndFoot) {
    struct Case {
        Qt::Key key;
        int top;  // pixels from the band's top; negative: from its foot
        int height;
        int stopsAt;  // the top it ends with, the same way
    };
    for (const Case& c : {Case{Qt::Key_Up, 12, 100, 0}, Case{Qt::Key_Down, -40, 30, -30}}) {
        SCOPED_TRACE(c.top);
        form = std::make_unique<le::TForm1>();
        form->MnSnap->setChecked(false);
        show();
        const int band = form->QRBand1->height();
        const int bandTenths = std::stoi(form->Layout.Page.LayoutTable[0][le::kHeaderColumn]) * 10;
        const auto fromTop = [band](int v) { return v < 0 ? band + v : v; };
        auto& s = shape("SPrt11", le::kHeaderBand, 100, fromTop(c.top), 80, c.height);
        // A second object far from the edge, selected first: the one at the edge still stops both.
        auto& other = shape("SPrt12", le::kHeaderBand, 300, band / 2 - 10, 40, 20);
        form->ShowLayoutObjects();
        click(host("SPrt12"), {5, 5});
        click(host("SPrt11"), {5, 5}, Qt::ShiftModifier);
        ASSERT_EQ(form->State.Selection.size(), 2u);
        const int otherTop = other.Top();
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused != nullptr ? focused : form.get(), c.key);
        }
        EXPECT_EQ(s.Top(), fromTop(c.stopsAt));
        EXPECT_EQ(other.Top() - otherTop, c.stopsAt - c.top);
        const le::Box stored = le::GetObjectSize(s);
        EXPECT_GE(stored.top, 0);
        EXPECT_LE(stored.top + stored.height, bandTenths);
    }
    // A label of the detail row stops at the row's foot, not at the band's, which holds every row.
    form = std::make_unique<le::TForm1>();
    form->MnSnap->setChecked(false);
    show();
    auto& label = form->Layout.Add<printables::TZELabelEx>("LPrt11", le::kDetailBand);
    label.SetBounds(100, 5, 80, 20);
    le::SizeFromBounds(label, le::SizeFlags::All());
    form->ShowLayoutObjects();
    click(host("LPrt11"), {5, 5});
    ASSERT_EQ(form->State.Selection, std::vector<std::string>{"LPrt11"});
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : form.get(), Qt::Key_Down);
    }
    const int row = static_cast<int>(std::stod(form->Layout.Page.LayoutTable[0][le::kDetailColumn]) * 10);
    const le::Box stored = le::GetObjectSize(label);
    EXPECT_GT(stored.top, tenthsOf(5));
    EXPECT_LE(stored.top + stored.height, row);
    EXPECT_GT(tenthsOf(label.Top() + 1) + stored.height, row);
}

TEST_F(Surface, AColumnBorderDragCarriesOverToTheHeaderGrid) {
    auto& grid = form->Layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
    grid.SetBounds(20, 0, grid.Width(), 38);
    auto& header = form->Layout.Add<printables::TZEMeisaiGridEx>("MPrt12", le::kTitleBand);
    header.SetBounds(20, 0, header.Width(), 38);
    grid.LinkObject = "MPrt12";
    header.LinkObject = "MPrt11";
    grid.LinkNo = header.LinkNo = 1;
    show();
    // The border after column 1 (40 mm, 151 px) dragged 19 px right.
    const int border = printables::MMToPixel(96, 40);
    drag(host("MPrt11"), {border, 10}, {border + 19, 10});
    EXPECT_TRUE(form->State.Selection.empty());
    EXPECT_EQ(form->State.MouseState, 0);
    EXPECT_NEAR(grid.GetColWidth(1), printables::PixelToMM(border + 19, 96) - 20, 1e-4);
    EXPECT_DOUBLE_EQ(header.GetColWidth(1), grid.GetColWidth(1));
    EXPECT_EQ(header.Width(), grid.Width());
    EXPECT_EQ(le::GetObjectSize(header).width, tenthsOf(header.Width()));
    EXPECT_TRUE(form->State.LayoutModified);
}

// A detail grid and its header grid selected together move by exactly the drag, and one undo
// puts both back; the same after a deletion of the pair was undone (which leaves both selected).
TEST_F(Surface, ALinkedPairMovesByTheDragOnce) {
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place,
                                                       [](const ui::Message&) { return ui::Answer::Yes; });
    auto& grid = form->Layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
    grid.SetBounds(20, 0, grid.Width(), 38);
    le::SizeFromBounds(grid, le::SizeFlags::All());
    auto& header = form->Layout.Add<printables::TZEMeisaiGridEx>("MPrt12", le::kTitleBand);
    header.SetBounds(20, 0, header.Width(), 19);
    le::SizeFromBounds(header, le::SizeFlags::All());
    grid.LinkObject = "MPrt12";
    header.LinkObject = "MPrt11";
    grid.LinkNo = header.LinkNo = 1;
    show();
    const auto lefts = [this] {
        const auto* g = form->Layout.Find("MPrt11");
        const auto* h = form->Layout.Find("MPrt12");
        return std::vector<int>{g->Left(), h->Left(), le::GetObjectSize(*g).left, le::GetObjectSize(*h).left};
    };
    const std::vector<int> before{20, 20, tenthsOf(20), tenthsOf(20)};
    const std::vector<int> moved{60, 60, tenthsOf(60), tenthsOf(60)};

    // Inside column 0 (76 px wide), away from its borders.
    click(host("MPrt11"), {38, 10});
    click(host("MPrt12"), {38, 8}, Qt::ShiftModifier);
    ASSERT_EQ(form->State.Selection, (std::vector<std::string>{"MPrt11", "MPrt12"}));
    drag(host("MPrt11"), {38, 10}, {38 + 40, 10});
    EXPECT_EQ(lefts(), moved);
    EXPECT_EQ(form->Layout.Find("MPrt12")->Top(), 0);
    EXPECT_EQ(host("MPrt12")->x(), 60);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lefts(), before);

    // Deleted and brought back: both selected again, dragged from the header this time.
    click(host("MPrt11"), {38, 10});
    click(host("MPrt12"), {38, 8}, Qt::ShiftModifier);
    QTest::keyClick(form.get(), Qt::Key_Delete);
    ASSERT_EQ(form->Layout.Find("MPrt11"), nullptr);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(form->State.Selection.size(), 2u);
    drag(host("MPrt12"), {38, 8}, {38 + 40, 8});
    EXPECT_EQ(lefts(), moved);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lefts(), before);

    // Alone, the header grid still brings its detail grid along.
    click(form->QRBand1, {700, 30});
    click(host("MPrt12"), {38, 8});
    drag(host("MPrt12"), {38, 8}, {38 + 40, 8});
    EXPECT_EQ(lefts(), moved);
    answered.reset();
}

// The arrow keys move a linked pair as a drag does: the header grid follows its detail grid at
// every press, and one undo takes both back to where the last press found them.
TEST_F(Surface, ArrowKeysMoveALinkedPairTogether) {
    auto& grid = form->Layout.Add<printables::TZEMeisaiGridEx>("MPrt11", le::kDetailBand);
    grid.SetBounds(20, 0, grid.Width(), 38);
    le::SizeFromBounds(grid, le::SizeFlags::All());
    auto& header = form->Layout.Add<printables::TZEMeisaiGridEx>("MPrt12", le::kTitleBand);
    header.SetBounds(20, 0, header.Width(), 19);
    le::SizeFromBounds(header, le::SizeFlags::All());
    grid.LinkObject = "MPrt12";
    header.LinkObject = "MPrt11";
    grid.LinkNo = header.LinkNo = 1;
    show();
    const auto lefts = [&] {
        return std::vector<int>{grid.Left(), header.Left(), le::GetObjectSize(grid).left,
                                le::GetObjectSize(header).left};
    };
    const auto at = [](int px) { return std::vector<int>{px, px, tenthsOf(px), tenthsOf(px)}; };

    click(host("MPrt11"), {38, 10});
    ASSERT_EQ(form->State.Selection, (std::vector<std::string>{"MPrt11"}));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(form.get(), Qt::Key_Right);
    }
    EXPECT_EQ(lefts(), at(23));
    EXPECT_EQ(host("MPrt12")->x(), 23);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lefts(), at(22));

    // From the header grid, the detail grid follows; a vertical nudge leaves the partner's top.
    click(host("MPrt12"), {38, 8});
    QTest::keyClick(form.get(), Qt::Key_Left);
    EXPECT_EQ(lefts(), at(21));
    QTest::keyClick(form.get(), Qt::Key_Down);
    EXPECT_EQ(header.Top(), 1);
    EXPECT_EQ(grid.Top(), 0);
    EXPECT_EQ(lefts(), at(21));
}

TEST_F(Surface, ObjectInformationWantsASelection) {
    std::vector<std::string> texts;
    std::optional<testsupport::AnsweredBoxes> answered(std::in_place, [&](const ui::Message& m) {
        texts.push_back(m.text);
        EXPECT_EQ(m.kind, ui::MessageKind::Warning);
        return ui::Answer::Ok;
    });
    shape("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    shape("SPrt12", le::kHeaderBand, 40, 30, 60, 40);
    show();
    form->SpKou->click();
    EXPECT_EQ(texts, std::vector<std::string>{"\r\n印刷項目を選択してください。"});
    // Bring to front and send to back move the first selected object in its band's order.
    click(host("SPrt11"), {5, 5});
    form->MnBrngClick();
    EXPECT_EQ(form->Layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"SPrt12", "SPrt11"}));
    EXPECT_EQ(form->QRBand1->childAt(50, 40), host("SPrt11"));
    form->MnSendClick();
    EXPECT_EQ(form->Layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"SPrt11", "SPrt12"}));
    EXPECT_EQ(form->QRBand1->childAt(50, 40), host("SPrt12"));
    // With a selection the object's dialog opens instead of the warning.
    QString opened;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    form->SpKou->click();
    EXPECT_EQ(opened, QStringLiteral("FrmISp"));
    EXPECT_EQ(texts.size(), 1u);
    answered.reset();
}

}  // namespace
