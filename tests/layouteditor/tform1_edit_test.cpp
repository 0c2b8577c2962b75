/*
 * Drives the design window with synthetic mouse and key events and checks what they leave in the
 * layout, the selection, the undo state and the widgets. In most tests objects are first added
 * straight to the layout, then show() gives them host widgets and activates the window, and only
 * then do gestures and shortcuts follow. Message boxes are answered from one stored value and
 * their texts collected, so a test can also prove that nothing was reported. A command that opens
 * a modal dialog blocks, so the code that works the dialog is queued on a zero timer before the
 * command is triggered.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "layouteditor/designsurface.h"
#include "layouteditor/editdialogs.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "platform/ui/messagebox.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/support/answeredboxes.h"

namespace le = layouteditor;
namespace fs = std::filesystem;

namespace {

// The design window shown and active, the tools used with the mouse as a hand does.
class EditCommands : public ::testing::Test {
protected:
    // The box answers are installed before the form is built, so a message raised during its
    // construction is recorded instead of waiting for a user. TearDown goes the other way round
    // for the same reason.
    void SetUp() override {
        boxAnswers_.emplace([this](const ui::Message& m) {
            // The lambda reads `answer` when a box opens, so a value set in the middle of a test
            // applies from the next box on.
            messages.push_back(m.text);
            return answer;
        });
        form = std::make_unique<le::TForm1>();
        // Without snapping the expected bounds can be the exact pixels of a gesture.
        form->MnSnap->setChecked(false);
    }
    void TearDown() override {
        form.reset();
        boxAnswers_.reset();
    }

    // Adds a shape with pixel bounds and then brings its stored size in line with them. The
    // reference points at the object in the layout, so it must not be used once that object has
    // been deleted.
    printables::TZEShapeEx& shape(const std::string& name, int band, le::SurfaceRect r) {
        auto& s = form->Layout.Add<printables::TZEShapeEx>(name, band);
        s.SetBounds(r.Left, r.Top, r.Width, r.Height);
        le::SizeFromBounds(s, le::SizeFlags::All());
        return s;
    }
    // Call this after the objects are added. The wait matters because window shortcuts such as
    // Ctrl+Z fire only in the active window.
    void show() {
        form->ShowLayoutObjects();
        form->resize(1100, 900);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The widget that shows the named object, or null when there is none. Points given to click()
    // on it count from its own corner, not from the band's.
    QWidget* host(const std::string& name) const { return form->HostOf(name); }
    static void click(QWidget* at, QPoint p, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseMove(at, p);
        QTest::mouseClick(at, Qt::LeftButton, keys, p);
    }
    // The move is made in two steps so that the surface sees motion with the button down before
    // the release: from (300, 10) to (400, 30) it passes (350, 20).
    static void drag(QWidget* from, QPoint start, QPoint end) {
        QTest::mouseMove(from, start);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, (start + end) / 2);
        QTest::mouseMove(from, end);
        QTest::mouseRelease(from, Qt::LeftButton, {}, end);
    }
    // Keys go to the form itself, whichever child has the focus. A test that means a certain box
    // has to send the key to that box.
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(form.get(), static_cast<Qt::Key>(k), mods);
    }
    // Names in the layout's own order, which the tests compare exactly; an object that came back
    // in another place would fail them.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& item : form->Layout.Components()) {
            all.push_back(item->Name);
        }
        return all;
    }

    EditorEnvironment env;
    std::unique_ptr<le::TForm1> form;
    std::vector<std::string> messages;
    ui::Answer answer = ui::Answer::Yes;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(EditCommands, EveryToolCreatesItsObjectOnRelease) {
    show();
    struct Case {
        QToolButton* tool;
        QPoint at;
        std::string created;
    };
    // Stands in for the item dialog. Rows without an item number are passed over, and nullopt, the
    // same answer as a cancel, is returned if no row is left.
    form->ChoosePrintItem = [](const le::ItemChooser& rows) -> std::optional<int> {
        // The first item not placed yet.
        for (const le::ChooserRow& row : rows) {
            if (row.ItemNo && !row.Placed) {
                return row.ItemNo;
            }
        }
        return std::nullopt;
    };
    // The picture tool loads the file it is given, so a real bitmap has to exist on disk.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string picture = (env.Home() / "logo.bmp").string();
    ASSERT_TRUE(image.save(QString::fromStdString(picture), "BMP"));
    form->ChoosePictureFile = [&] { return std::optional<std::string>(picture); };
    // SpObj2 is not in the table because the item it places is whichever the stub finds first. It
    // is checked after the loop by the start of its name.
    const std::vector<Case> cases = {{form->SpObj1, {30, 20}, "LPrt11"},
                                     {form->SpObj3, {200, 20}, "SPrt11"},
                                     {form->SpObj4, {300, 20}, "IPrt11"},
                                     {form->SpObj5, {400, 20}, "GPrt11"},
                                     {form->SpObj6, {500, 20}, "MPrt11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.created);
        // The tool has to be clicked for each object, since creating one checks SpBtn7 again.
        c.tool->click();
        click(form->QRBand1, c.at);
        // An ASSERT, because the lines below dereference what Find returns for this name.
        ASSERT_TRUE(form->Layout.Exists(c.created))
            << form->State.MouseState << " " << form->State.CurrentBand << " " << messages.size() << " "
            << c.tool->isChecked();
        EXPECT_EQ(form->State.Selection, std::vector<std::string>{c.created});
        EXPECT_EQ(form->State.MouseState, 9);
        EXPECT_TRUE(form->SpBtn7->isChecked());
        EXPECT_NE(host(c.created), nullptr);
        EXPECT_EQ(form->Layout.Find(c.created)->Top(), 20);
        EXPECT_TRUE(form->State.LayoutModified);
    }
    EXPECT_EQ(form->Layout.Find<printables::TZELabelEx>("LPrt11")->Caption(), "ﾍﾟｰｼﾞ1ﾗﾍﾞﾙ1");
    // The print item, with a rubber band.
    form->SpObj2->click();
    drag(form->QRBand3, {300, 10}, {400, 30});
    ASSERT_EQ(form->State.Selection.size(), 1u);
    EXPECT_TRUE(form->State.Selection.front().starts_with("KPrt1"));
    // The rubber band gives the bounds: left 300, top 10, width 400 - 300 = 100, height 30 - 10 =
    // 20.
    EXPECT_EQ(le::BoundsOf(*form->Layout.Find(form->State.Selection.front())),
              (le::SurfaceRect{300, 10, 100, 20}));
    EXPECT_EQ(form->Layout.BandOf(form->State.Selection.front()), le::kFooterBand);
}

TEST_F(EditCommands, CancelledDialogsAndTheRowsBelowTheFirstLeaveNothing) {
    show();
    form->ChoosePrintItem = [](const le::ItemChooser&) { return std::nullopt; };
    form->ChoosePictureFile = [] { return std::nullopt; };
    // These are the two tools that ask something before they create. A cancel must also clear the
    // rubber band, and it leaves MouseState at 0, where a creation leaves 9.
    for (QToolButton* tool : {form->SpObj2, form->SpObj4}) {
        tool->click();
        drag(form->QRBand1, {30, 20}, {90, 40});
        EXPECT_TRUE(form->State.Selection.empty());
        EXPECT_EQ(form->State.MouseState, 0);
        EXPECT_TRUE(form->State.FocusRect.Empty());
        EXPECT_TRUE(form->SpBtn7->isChecked());
    }
    // A picture that does not load is named in a message and creates nothing.
    std::ofstream(env.Home() / "notes.bmp") << "text";
    // The stream that wrote the file was a temporary, closed at the end of its statement, so the
    // text is on disk before the tool reads it.
    form->ChoosePictureFile = [&] { return std::optional<std::string>((env.Home() / "notes.bmp").string()); };
    form->SpObj4->click();
    click(form->QRBand1, {30, 20});
    // Exactly one message also shows that the two cancelled dialogs reported nothing.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(names().empty());

    // The detail band of an estimate: texts only in its first row, grids anywhere.
    ASSERT_TRUE(form->Bands().RowLineShown);
    // Ten pixels under the row line is outside the first row. The same point is used for the text,
    // which is refused, and for the grid, which is accepted.
    const int below = form->Bands().RowLineTop + 10;
    form->SpObj1->click();
    click(form->QRBand2, {30, below});
    EXPECT_TRUE(names().empty());
    form->SpObj5->click();
    click(form->QRBand2, {30, below});
    ASSERT_EQ(names(), std::vector<std::string>{"GPrt11"});
    const auto& grid = *form->Layout.Find<printables::TZELineGridEx>("GPrt11");
    // The grid does not keep the height of the click: it starts at the top of the band and fills
    // it.
    EXPECT_EQ(grid.Top(), 0);
    EXPECT_EQ(grid.Height(), form->QRBand2->height());
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(form->State.ResizeMode, 1);
    form->SpObj1->click();
    click(form->QRBand2, {300, 5});
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(EditCommands, UndoRedoOfAMoveAndOfADeletionFromTheKeyboard) {
    auto& a = shape("SPrt11", le::kHeaderBand, {20, 20, 60, 40});
    shape("SPrt12", le::kFooterBand, {30, 10, 40, 20});
    show();
    EXPECT_FALSE(form->Undo1->isEnabled());
    click(host("SPrt11"), {5, 5});
    // An arrow key moves the selection by one pixel, from 20 to 21.
    key(Qt::Key_Right);
    EXPECT_EQ(a.Left(), 21);
    EXPECT_TRUE(form->Undo1->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(a.Left(), 20);
    EXPECT_EQ(host("SPrt11")->x(), 20);
    // Undo is its own redo: the first Ctrl+Z goes back to 20, the second forward to 21 again.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(a.Left(), 21);
    // The stored size has to follow the pixels through move, undo and redo. This is also the last
    // use of `a`, since the object is deleted next.
    EXPECT_EQ(le::GetObjectSize(a).left, 56);  // 21 px

    // Two objects on two bands deleted with the Delete key, then back and gone again.
    click(host("SPrt12"), {5, 5}, Qt::ShiftModifier);
    ASSERT_EQ(form->State.Selection.size(), 2u);
    key(Qt::Key_Delete);
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(form->State.Selection.empty());
    EXPECT_TRUE(fs::exists(form->Work.Path(le::kUndoFile)));
    // Gives the event loop a turn, so that work queued by the deletion is done before the host is
    // looked up.
    QApplication::processEvents();
    EXPECT_EQ(host("SPrt11"), nullptr);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(names(), (std::vector<std::string>{"SPrt11", "SPrt12"}));
    // Undoing a deletion restores the selection as well as the objects.
    EXPECT_EQ(form->State.Selection, (std::vector<std::string>{"SPrt11", "SPrt12"}));
    ASSERT_NE(host("SPrt12"), nullptr);
    // The object returns to the band it was deleted from; QRBand3 is the widget of the footer
    // band.
    EXPECT_EQ(host("SPrt12")->parentWidget(), form->QRBand3);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(names().empty());

    // A click on a band makes undo do nothing.
    key(Qt::Key_Z, Qt::ControlModifier);
    // The objects have to be back before the click, or the last check could not tell an undo that
    // does nothing from one that works.
    ASSERT_EQ(names().size(), 2u);
    click(form->QRBand1, {600, 10});
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_FALSE(form->Undo1->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(EditCommands, CopyCutAndPaste) {
    shape("SPrt11", le::kHeaderBand, {20, 20, 60, 40});
    auto& text = form->Layout.Add<printables::TZELabelEx>("KPrt111", le::kHeaderBand);
    text.SetBounds(100, 20, 60, 16);
    le::SizeFromBounds(text, le::SizeFlags::All());
    show();
    // Paste stays disabled until something has been copied.
    EXPECT_FALSE(form->Paste1->isEnabled());
    click(host("SPrt11"), {5, 5});
    click(host("KPrt111"), {5, 5}, Qt::ShiftModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(form->Paste1->isEnabled());
    EXPECT_TRUE(fs::exists(form->Work.Path(le::kClipboardFile)));

    // Pasted on the band last pressed: a new shape, the print item already placed skipped.
    click(form->QRBand3, {500, 10});
    key(Qt::Key_V, Qt::ControlModifier);
    // The copied shape gets the next free name, SPrt12, because SPrt11 is still in the layout.
    // KPrt111 appears once, as a print item is not placed twice.
    EXPECT_EQ(names(), (std::vector<std::string>{"SPrt11", "KPrt111", "SPrt12"}));
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"SPrt12"});
    EXPECT_EQ(form->Layout.BandOf("SPrt12"), le::kFooterBand);
    EXPECT_EQ(form->State.UndoKind, le::kUndoPaste);
    EXPECT_NE(host("SPrt12"), nullptr);
    // The surface goes on answering the mouse: a click beside the objects empties the selection.
    click(form->QRBand2, {600, 10});
    EXPECT_TRUE(form->State.Selection.empty());
    click(host("SPrt12"), {5, 5});
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"SPrt12"});
    // The band click above has already dropped the undo of the paste, so this key changes nothing
    // and SPrt12 is still there to be deleted.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    key(Qt::Key_Delete);
    key(Qt::Key_Z, Qt::ControlModifier);
    // Deleted, brought back and deleted again: the restored object must have a host that answers
    // the mouse like the first one.
    click(host("SPrt12"), {5, 5});
    key(Qt::Key_Delete);
    EXPECT_EQ(names(), (std::vector<std::string>{"SPrt11", "KPrt111"}));

    // Cut: the clipboard holds the objects, which are gone; paste brings them back.
    click(host("SPrt11"), {5, 5});
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(names(), std::vector<std::string>{"KPrt111"});
    // KPrt111 was not cut, so one pasted shape makes two objects.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(names().size(), 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditCommands, MenusEnableBySelectionClipboardAndUndo) {
    shape("SPrt11", le::kHeaderBand, {20, 20, 60, 40});
    shape("SPrt12", le::kHeaderBand, {120, 20, 60, 40});
    show();
    // One state of the editor and the expected menus, one digit per action in the order given
    // below, 1 for enabled.
    struct Case {
        std::vector<std::string> selection;
        bool clipboard;
        std::int16_t undo;
        // MnYose, MnBrng, Cut1, Copy1, Paste1, Undo1; PnInfo, PnFront, PnYose, PnCut, PnCopy, PnPaste
        std::string edit;
        std::string popup;
    };
    // In the second row one object is selected, the clipboard is empty and an undo is waiting.
    // "011101" therefore leaves out MnYose, which needs two objects, and Paste1. With two objects
    // in the third row MnYose and PnYose come on, while PnInfo and PnFront go off.
    const std::vector<Case> cases = {{{}, false, 0, "000000", "000000"},
                                     {{"SPrt11"}, false, 1, "011101", "110110"},
                                     {{"SPrt11", "SPrt12"}, true, 11, "111111", "001111"},
                                     {{}, true, 10, "000011", "000001"}};
    for (const Case& c : cases) {
        // The state is written directly and the menu handlers are called by hand, so the rows
        // depend on no gesture.
        form->State.Selection = c.selection;
        form->State.ClipboardFilled = c.clipboard;
        form->State.UndoKind = c.undo;
        form->Edit1Click();
        std::string edit;
        for (QAction* a : {form->MnYose, form->MnBrng, form->Cut1, form->Copy1, form->Paste1, form->Undo1}) {
            edit += a->isEnabled() ? '1' : '0';
        }
        EXPECT_EQ(edit, c.edit) << c.selection.size();
        // Switched off by hand so that the last check of the loop proves that the popup handler
        // sets Undo1 itself.
        form->Undo1->setEnabled(false);
        form->PopMenu1Popup();
        std::string popup;
        for (QAction* a :
             {form->PnInfo, form->PnFront, form->PnYose, form->PnCut, form->PnCopy, form->PnPaste}) {
            popup += a->isEnabled() ? '1' : '0';
        }
        EXPECT_EQ(popup, c.popup) << c.selection.size();
        EXPECT_EQ(form->PnBack->isEnabled(), form->PnInfo->isEnabled());
        EXPECT_EQ(form->Undo1->isEnabled(), c.undo != 0);
    }
}

TEST_F(EditCommands, AlignmentCommands) {
    auto& a = shape("SPrt11", le::kHeaderBand, {100, 50, 45, 30});
    auto& b = shape("SPrt12", le::kHeaderBand, {10, 100, 50, 20});
    auto& text = form->Layout.Add<printables::TZELabelEx>("LPrt11", le::kHeaderBand);
    text.SetBounds(300, 20, 60, 16);
    show();
    click(host("SPrt11"), {5, 5});
    click(host("SPrt12"), {5, 5}, Qt::ShiftModifier);
    // 位置合わせ: 中央 and 下 chosen in the dialog, then OK.
    QTimer::singleShot(0, [] {
        // Runs inside the dialog's own event loop, while trigger() below has not yet returned.
        auto* dialog = qobject_cast<le::TFrmYose*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "位置合わせ");
        dialog->rHYose->Button(1)->click();
        dialog->rVYose->Button(2)->click();
        dialog->Button1->click();
    });
    form->MnYose->trigger();
    // The dialog took the activation away, and Ctrl+Z needs the form active again.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // SPrt11, selected first, is the reference and stays put. Centred on it, SPrt12 would start at
    // 100 + (45 - 50) / 2 = 97.5, which comes out as 98. The bottoms meet at 50 + 30 = 80, so its
    // top is 80 - 20 = 60.
    EXPECT_EQ(le::BoundsOf(b), (le::SurfaceRect{98, 60, 50, 20}));
    EXPECT_EQ(le::BoundsOf(a), (le::SurfaceRect{100, 50, 45, 30}));
    EXPECT_EQ(host("SPrt12")->geometry(), QRect(98, 60, 50, 20));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(le::BoundsOf(b), (le::SurfaceRect{10, 100, 50, 20}));

    // 右 on the tool bar with the text selected after a shape.
    click(host("LPrt11"), {5, 5}, Qt::ShiftModifier);
    // The button works on the text although shapes are selected with it, and the change is undone
    // as a font change.
    form->SpRight->click();
    EXPECT_EQ(text.Alignment(), printables::TAlignment::taRightJustify);
    EXPECT_EQ(form->State.UndoKind, le::kUndoFont);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text.Alignment(), printables::TAlignment::taLeftJustify);
}

TEST_F(EditCommands, TheGridSizeDialogRefusesWhatIsNoSize) {
    show();
    std::vector<std::string> typed = {"0", "11", "a", "7"};
    // `typed` is captured by reference, which holds because trigger() returns only after the
    // dialog has closed, while the vector is still in scope.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<le::TFrmGrd*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->eGrd1->text(), "2");
        // "a" cannot be typed; set as pasted text it is refused at OK.
        for (const std::string& t : typed) {
            dialog->eGrd1->setText(QString::fromStdString(t));
            // A refused value leaves the dialog open, so the same dialog takes all four texts;
            // only "7" closes it.
            dialog->Button1->click();
        }
    });
    form->MnGrid->trigger();
    EXPECT_EQ(messages, (std::vector<std::string>{"\r\nｸﾞﾘｯﾄﾞの大きさは 1 から 10 の範囲で入力してください",
                                                  "\r\nｸﾞﾘｯﾄﾞの大きさは 1 から 10 の範囲で入力してください",
                                                  "\r\n'a' は有効な整数値ではありません。"}));
    EXPECT_EQ(form->State.SnapSize, 7);
    // An accepted size is also written to the settings, besides the current state.
    EXPECT_EQ(env.Key().readInteger(le::kEditorSection, "Grid", 0), 7);
    // Typed keys: letters do not get in, at most two digits do.
    le::TFrmGrd dialog(3);
    dialog.eGrd1->clear();
    // Of "x1y05" the letters are dropped, 1 and 0 are taken, and 5 would be a third digit.
    QTest::keyClicks(dialog.eGrd1, "x1y05");
    EXPECT_EQ(dialog.eGrd1->text(), "10");
}

TEST(ItemChooser, PlacedItemsCannotBeChosen) {
    // This test has no fixture, and widgets need an application object before the first one is
    // built.
    testsupport::EnsureApplication("test_layouteditor_ui");
    le::TFrmSelK chooser;
    chooser.Fill({{"見積番号", 1, false}, {"見積日付", 2, true}, {"件名", 3, false}});
    EXPECT_EQ(chooser.windowTitle(), "印刷項目選択");
    // Rows count from 0 without a heading row, so row 1 is the second item, the placed one. It is
    // shown in grey and marked "1" in column 3.
    EXPECT_EQ(chooser.StrGrd1->item(1, 1)->foreground().color(), QColor(Qt::gray));
    EXPECT_EQ(chooser.StrGrd1->item(1, 3)->text(), "1");
    chooser.StrGrd1->setCurrentCell(1, 1);
    EXPECT_FALSE(chooser.Button1->isEnabled());
    // Calls the handler directly, past the disabled button: the handler must refuse a placed item
    // on its own.
    chooser.Button1Click();
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    chooser.StrGrd1->setCurrentCell(2, 1);
    EXPECT_TRUE(chooser.Button1->isEnabled());
    EXPECT_EQ(chooser.ChosenItem(), 3);
    // A chooser without items offers nothing.
    le::TFrmSelK empty;
    // A single row without an item number is how an empty list arrives, and it must not be
    // choosable.
    empty.Fill({{"", std::nullopt, false}});
    EXPECT_FALSE(empty.Button1->isEnabled());
}

// The font boxes show the font a change of them applies to: the selected text's, a new text's, the
// default font with nothing selected. A box changed by the user changes that part of the font
// alone, never the other box's stale value.
TEST_F(EditCommands, FontBoxesShowTheFontTheyChange) {
    auto& old = form->Layout.Add<printables::TZELabelEx>("LPrt11", le::kHeaderBand);
    old.SetBounds(20, 20, 120, 30);
    le::SizeFromBounds(old, le::SizeFlags::All());
    // Differs from the default font in name, size and weight, so a box that shows the wrong font
    // is noticed.
    print::Font mincho;
    mincho.name = "ＭＳ 明朝";
    mincho.size = 16;
    mincho.bold = true;
    old.SetFont(mincho);
    show();
    // The expected texts below are built on these defaults, so the test stops here if they differ.
    ASSERT_EQ(form->Layout.DefaultFont.name, "ＭＳ Ｐゴシック");
    ASSERT_EQ(form->Layout.DefaultFont.size, 9);
    const auto boxes = [this] {
        return form->Combo1->currentText().toStdString() + " " + form->Combo2->currentText().toStdString();
    };

    click(host("LPrt11"), {10, 10});
    EXPECT_EQ(boxes(), "ＭＳ 明朝 16");
    EXPECT_TRUE(form->SpBold->isChecked());
    // A new text is selected with the default font: the boxes show it, and a size alone changes
    // its size alone.
    form->SpObj1->click();
    click(form->QRBand1, {300, 20});
    ASSERT_EQ(form->State.Selection, std::vector<std::string>{"LPrt12"});
    EXPECT_EQ(boxes(), "ＭＳ Ｐゴシック 9");
    EXPECT_FALSE(form->SpBold->isChecked());
    form->Combo2->setFocus();
    // One step down the size list goes from 9 to 10. Sent to the box itself, because key() would
    // send it to the form.
    QTest::keyClick(form->Combo2, Qt::Key_Down);
    const auto& made = *form->Layout.Find<printables::TZELabelEx>("LPrt12");
    EXPECT_EQ(made.Font().name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(made.Font().size, 10);
    // The text selected before keeps its font; only the selected one changes.
    EXPECT_EQ(old.Font(), mincho);

    // Nothing selected: the default font, whose name alone the name box then changes.
    click(form->QRBand1, {600, 20});
    ASSERT_TRUE(form->State.Selection.empty());
    EXPECT_EQ(boxes(), "ＭＳ Ｐゴシック 9");
    form->Combo1->setFocus();
    QTest::keyClick(form->Combo1, Qt::Key_Up);
    // Which name comes before the default depends on the installed fonts, so the result is
    // compared with the box and not with a fixed name.
    EXPECT_EQ(form->Layout.DefaultFont.name, form->Combo1->currentText().toStdString());
    EXPECT_NE(form->Layout.DefaultFont.name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(form->Layout.DefaultFont.size, 9);
    // A change of the default font leaves texts that already exist as they are.
    EXPECT_EQ(made.Font().size, 10);
}

}  // namespace
