/*
 * Drives the layout editor's object dialogs with synthetic mouse and key events and checks what
 * they show, what OK writes to the printable object and what Cancel leaves as it was. A test adds
 * objects to a band, shows the design window, and selects one, which has to happen before
 * FormCreate because that call fills the dialog from the selection. The dialog is then built
 * directly on the form or opened modally by the form itself, with the test's steps handed to
 * onModal beforehand. Objects carry a stored size in tenths of a millimetre beside their pixel
 * bounds, so typed millimetres are compared times ten. Dialogs and tests meet in form->State,
 * which holds the selection, the undo record and the modified flag, while message boxes end up in
 * boxes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "layouteditor/tform5.h"
#include "layouteditor/tfrmiimg.h"
#include "layouteditor/tfrmilb.h"
#include "layouteditor/tfrmilgrd.h"
#include "layouteditor/tfrminfk.h"
#include "layouteditor/tfrmisp.h"
#include "layoutfile/objectattributes.h"
#include "platform/ui/messagebox.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzeshapeex.h"
#include "tests/layouteditor/objectdialogs_ui_test.h"
#include "tests/layouteditor/tform1_test.h"

namespace le = layouteditor;

namespace {

// The design window with objects of layout 1, and a box presenter that records what it was shown.
class ObjectDialog : public DesignWindowTest {
protected:
    // Objects must have been added before this call, since ShowLayoutObjects puts them on the
    // form. The wait for activation matters because later checks rely on keyboard focus, which Qt
    // gives only to widgets of an active window. A failed ASSERT leaves this helper but not the
    // calling test.
    void show() {
        form->ShowLayoutObjects();
        form->resize(1100, 900);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Writes the selection straight into the state instead of clicking, so a test can pick an
    // object without the side effects of a mouse press. DrawHandles comes last because it works
    // from the selection just set.
    void select(const std::string& name) {
        form->State.Selection = {name};
        form->State.MouseState = 9;
        form->DrawHandles(true);
    }
    // The click goes to the viewport because an item view handles the mouse there, and
    // visualItemRect answers in viewport coordinates. The row has to exist and be scrolled into
    // view.
    static void clickItem(QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    // Key events carrying each character, as an input method delivers what it composed.
    static void type(QWidget* edit, const QString& text) {
        // Walks code points, not UTF-16 units, so a character beyond the basic plane such as
        // U+1F600 arrives as one event whose text is a surrogate pair, not as two broken halves.
        for (const uint c : text.toUcs4()) {
            const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            // Qt's key codes for ASCII letters equal their upper-case character, so 'x' is sent as
            // Key_X while the text stays "x"; '5' is unchanged by toUpper. Characters from 128 up
            // get key code 0, so a key filter can judge them by the event's text alone.
            QKeyEvent press(QEvent::KeyPress, c < 128 ? static_cast<int>(QChar(c).toUpper().unicode()) : 0,
                            Qt::NoModifier, one);
            // Sent straight to the edit, so the character arrives there whichever widget has the
            // focus.
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, one);
            QApplication::sendEvent(edit, &release);
        }
    }
    // Replaces the content as a user would: everything is selected, Backspace removes it, then the
    // keys are typed one by one through the edit's filter. setText would go past that filter.
    // Empty keys leave the edit empty, which the refusal test uses. The edit must be enabled to
    // take the focus and the Backspace.
    static void retype(QLineEdit* edit, const QString& keys) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        type(edit, keys);
    }
};

// Four objects are added but the number box lists two: GPrt11 and GPrt12 get the entries "1" and
// "2", while GPrt23 and the shape SPrt14 are there to be left out. The two listed grids differ in
// band, column count and fill, so moving between them shows whether the dialog's enabling follows
// the grid.
TEST_F(ObjectDialog, RuleGridDialogEnablesByBandAndWalksThroughTheGrids) {
    auto& detail = add<printables::TZELineGridEx>("GPrt11", le::kDetailBand, 10, 4, 200, 30);
    detail.SetColCount(1);
    auto& header = add<printables::TZELineGridEx>("GPrt12", le::kHeaderBand, 20, 30, 300, 80);
    header.SetRowCount(4);
    header.SetBrush({print::kWhite, print::BrushStyle::Clear});
    add<printables::TZELineGridEx>("GPrt23", le::kHeaderBand, 20, 30, 300, 80);
    add<printables::TZEShapeEx>("SPrt14", le::kHeaderBand, 20, 130, 30, 30);
    show();
    select("GPrt11");
    le::TFrmILGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.LbKind->text(), QStringLiteral("罫線"));
    ASSERT_EQ(dialog.cNo1->count(), 2);
    EXPECT_EQ(dialog.cNo1->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(dialog.cNo1->itemText(1), QStringLiteral("2"));
    EXPECT_EQ(dialog.cNo1->currentText(), QStringLiteral("1"));
    // A rule grid in the detail band: top, height and rows locked; one column: no vertical line.
    EXPECT_FALSE(dialog.edTop->isEnabled());
    EXPECT_FALSE(dialog.edHeight->isEnabled());
    EXPECT_FALSE(dialog.UpDown2->isEnabled());
    EXPECT_TRUE(dialog.edLeft->isEnabled());
    EXPECT_FALSE(dialog.SpVer->isEnabled());
    EXPECT_TRUE(dialog.rNuri2->isChecked());

    // Changing the number moves the form's own selection and refills the dialog from the other
    // grid. The row count 4 and the clear brush set above are what now show as "4" and as rNuri1
    // checked, which in turn locks the colour button.
    dialog.cNo1->setCurrentIndex(1);
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"GPrt12"});
    EXPECT_TRUE(dialog.edTop->isEnabled());
    EXPECT_TRUE(dialog.UpDown2->isEnabled());
    EXPECT_TRUE(dialog.SpVer->isEnabled());
    EXPECT_EQ(dialog.eRowCount->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.rNuri1->isChecked());
    EXPECT_FALSE(dialog.btnColor->isEnabled());
    EXPECT_EQ(dialog.edWidth->text().toStdString(), le::TenthsText(le::GetObjectSize(header).width));

    // Width 3 offers only the solid style; the top line takes it.
    clickItem(dialog.ListBox2, 2);
    // The style chosen a line earlier (row 2) is dropped: row 4 locks the style list and puts it
    // back to row 0. Row 0 of this list is "no line" and row 1 has pen width 0, so row 4 gives
    // width 3.
    clickItem(dialog.ListBox1, 4);
    EXPECT_FALSE(dialog.ListBox2->isEnabled());
    EXPECT_EQ(dialog.ListBox2->ItemIndex(), 0);
    // A line button gives its pen the width and style chosen at that moment, so the lists have to
    // be set before the button is pressed. The result is read from Preview(), since the grid
    // itself is compared after OK.
    QTest::mouseClick(dialog.SpTop, Qt::LeftButton);
    // なし takes the vertical lines away; 細線 dotted for the horizontal ones.
    clickItem(dialog.ListBox1, 0);
    QTest::mouseClick(dialog.SpVer, Qt::LeftButton);
    clickItem(dialog.ListBox1, 1);
    EXPECT_TRUE(dialog.ListBox2->isEnabled());
    clickItem(dialog.ListBox2, 2);
    QTest::mouseClick(dialog.SpHor, Qt::LeftButton);
    EXPECT_EQ(dialog.Preview().TopPen().width, 3);
    EXPECT_EQ(dialog.Preview().VerPen().style, print::PenStyle::Clear);
    EXPECT_EQ(dialog.Preview().HorPen().style, print::PenStyle::Dot);
    EXPECT_EQ(dialog.Preview().HorPen().width, 0);

    // Two steps up and one down: the rows go from 4 to 3, and the 7 columns expected at the end
    // mean the grid started with 5.
    QTest::mouseClick(dialog.UpDown1->UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.UpDown1->UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.UpDown2->DownButton, Qt::LeftButton);
    QTest::mouseClick(dialog.rNuri2, Qt::LeftButton);
    EXPECT_TRUE(dialog.btnColor->isEnabled());
    // colourStart holds the colour the chooser was opened with, here the brush's white. The
    // chooser's answer is the red found in the grid's brush after OK.
    QTest::mouseClick(dialog.btnColor, Qt::LeftButton);
    EXPECT_EQ(colourStart, print::kWhite);
    // The key filter swallows what cannot form a number.
    retype(dialog.edLeft, QStringLiteral("12x.5"));
    EXPECT_EQ(dialog.edLeft->text(), QStringLiteral("12.5"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(header.TopPen().width, 3);
    EXPECT_EQ(header.VerPen().style, print::PenStyle::Clear);
    EXPECT_EQ(header.HorPen().style, print::PenStyle::Dot);
    EXPECT_EQ(header.ColCount(), 7);
    EXPECT_EQ(header.RowCount(), 3);
    EXPECT_EQ(header.Brush(), (print::Brush{print::kRed, print::BrushStyle::Solid}));
    // The typed 12.5 mm is stored as 125 tenths, and the pixel position is derived from the same
    // 12.5 mm, so the stored and the drawn place agree.
    EXPECT_EQ(le::GetObjectSize(header).left, 125);
    EXPECT_EQ(header.Left(), printables::MMToPixel(96, 12.5f));
    EXPECT_TRUE(form->State.LayoutModified);
    // The grid the dialog was opened on keeps its single column: moving on to the second grid and
    // pressing OK there must not write the second grid's values to the first.
    EXPECT_EQ(detail.ColCount(), 1);
}

// The rule grid's row and column counts are typed (digits only) and stepped with the arrow keys;
// a count beyond its range shows as the limit once the box is left.
TEST_F(ObjectDialog, RuleGridCountsTakeTypingAndArrowKeys) {
    auto& grid = add<printables::TZELineGridEx>("GPrt11", le::kHeaderBand, 20, 30, 300, 80);
    show();
    select("GPrt11");
    le::TFrmILGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // The letter is dropped by the filter, so "1a2" leaves 12, and Up steps it to 13, the row
    // count OK stores.
    retype(dialog.eRowCount, QStringLiteral("1a2"));
    EXPECT_EQ(dialog.eRowCount->text(), QStringLiteral("12"));
    QTest::keyClick(dialog.eRowCount, Qt::Key_Up);
    EXPECT_EQ(dialog.eRowCount->text(), QStringLiteral("13"));
    retype(dialog.eColCount, QStringLiteral("30"));
    // Moving the focus away is what brings the typed 30 back to the limit of 20. The focus then
    // returns so that the arrow keys reach this edit, and two steps down give the 18 that OK
    // stores.
    dialog.eRowCount->setFocus();
    EXPECT_EQ(dialog.eColCount->text(), QStringLiteral("20"));
    dialog.eColCount->setFocus();
    QTest::keyClick(dialog.eColCount, Qt::Key_Down);
    QTest::keyClick(dialog.eColCount, Qt::Key_Down);
    EXPECT_EQ(dialog.eColCount->text(), QStringLiteral("18"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(grid.RowCount(), 13);
    EXPECT_EQ(grid.ColCount(), 18);
}

// Follows one dialog through a refused OK and then Cancel. The undo kind is set by hand beforehand
// so the two can be told apart: the refusal has to leave it standing together with the object and
// the modified flag, while Cancel clears it and still leaves the object alone.
TEST_F(ObjectDialog, RefusedEditKeepsTheDialogOpenAndCancelDropsTheUndo) {
    auto& grid = add<printables::TZELineGridEx>("GPrt11", le::kHeaderBand, 10, 4, 200, 30);
    show();
    select("GPrt11");
    form->State.UndoKind = le::kUndoGeometry;
    const le::Box before = le::GetObjectSize(grid);
    le::TFrmILGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Retyping with no keys empties the height, which is no number, so OK is refused with a box
    // that names this edit and puts the focus back in it.
    retype(dialog.edHeight, QString());
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    // A fatal check, because the next line indexes boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("大きさ 高さ"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.edHeight->hasFocus());
    EXPECT_EQ(le::GetObjectSize(grid), before);
    EXPECT_EQ(form->State.UndoKind, le::kUndoGeometry);
    EXPECT_FALSE(form->State.LayoutModified);
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_EQ(le::GetObjectSize(grid), before);
}

// A place or size beyond the page or the band is refused, naming the page's size, with the focus
// on the edit to put right; nothing of the object changes until the values fit.
TEST_F(ObjectDialog, PlacesOutsideThePageOrBandAreRefusedNamingThePage) {
    auto& grid = add<printables::TZELineGridEx>("GPrt11", le::kHeaderBand, 10, 4, 200, 30);
    show();
    select("GPrt11");
    const le::Box before = le::GetObjectSize(grid);
    le::TFrmILGrd dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // One refused entry: the edit typed into, the keys, the edit that must hold the focus
    // afterwards, and a piece of the message. The width case is refused because of the left edge
    // too: the grid starts 10 px in, about 2.6 mm at 96 pixels per inch, so 189 mm would end near
    // 191.6 mm although 189 alone is below 190.
    struct Case {
        QLineEdit* edit;
        const char* typed;
        QLineEdit* focus;
        // Names the limit that was broken: the band's height for top and height, the printable
        // width for left and width.
        const char* named;
    };
    // A4 (210 x 294 mm) with 10 mm margins: 190 mm across; the page header is 40 mm high.
    for (const Case& c : {Case{dialog.edTop, "3000", dialog.edTop, "ﾍｯﾀﾞｰ の高さ 40 mm"},
                          Case{dialog.edHeight, "999", dialog.edHeight, "ﾍｯﾀﾞｰ の高さ 40 mm"},
                          Case{dialog.edLeft, "3000", dialog.edLeft, "幅 190 mm"},
                          Case{dialog.edWidth, "189", dialog.edWidth, "幅 190 mm"}}) {
        const QString old = c.edit->text();
        // The refusals of earlier rounds are dropped so that the count of one speaks for this
        // entry alone.
        boxes.clear();
        retype(c.edit, QString::fromUtf8(c.typed));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_NE(boxes[0].find(c.named), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("210 x 294 mm"), std::string::npos) << boxes[0];
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(c.focus->hasFocus()) << c.typed;
        EXPECT_EQ(le::GetObjectSize(grid), before);
        // Puts the former text back, so the next round is refused for its own edit and not for
        // this one.
        retype(c.edit, old);
    }
    // Inside the page and band: taken.
    boxes.clear();
    // 35 mm down plus 5 mm high ends at exactly 40 mm, the height of the band, so the limit itself
    // is still allowed. Both values are typed before OK because the dialog judges them together.
    retype(dialog.edTop, QStringLiteral("35"));
    retype(dialog.edHeight, QStringLiteral("5"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(le::GetObjectSize(grid).top, 350);
    EXPECT_EQ(le::GetObjectSize(grid).height, 50);
}

// A 120 x 60 mm shape left 57.9 mm above its band (an older nudge, a layout file): OK with the place
// as it is is refused naming 位置 上 and the values it may take, the keys back in that edit with
// its text selected, so that what is typed replaces it; a place inside is then taken.
TEST_F(ObjectDialog, APlaceOutsideItsBandIsRefusedAsItStands) {
    // The page table keeps its values as text, and PageDesignConfirmed has to run for the new band
    // height to take effect. With an 80 mm band and a 60 mm shape, the top may lie between 0 and
    // 80 - 60 = 20, the range the message states.
    form->Layout.Page.LayoutTable[0][le::kHeaderColumn] = "80";
    form->PageDesignConfirmed();
    auto& shape = add<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, 10, 4, 100, 50);
    // Sizes are given in tenths of a millimetre: left 10, top -57.9, width 120, height 60. This
    // replaces the size that came from the pixels passed to add, and BoundsFromSize then brings
    // the pixel bounds into line with it.
    le::SetObjectSize(shape, 100, -579, 1200, 600);
    le::BoundsFromSize(shape, le::SizeFlags::All());
    show();
    select("SPrt11");
    le::TFrmISp dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The minus sign shows although the edit's key filter does not let one be typed: the filter
    // works on keys, not on text the dialog fills in itself.
    ASSERT_EQ(dialog.edTop->text(), QStringLiteral("-57.9"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "\r\n位置 上 に 0 から 20 の数値を入力してください。\r\n（ﾍｯﾀﾞｰ の高さ 80 "
              "mm、レイアウト1、用紙 210 x "
              "294 mm）");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.edTop->hasFocus());
    EXPECT_EQ(dialog.edTop->selectedText(), dialog.edTop->text());
    EXPECT_EQ(le::GetObjectSize(shape).top, -579);
    // Typed over the selection.
    QTest::keyClicks(dialog.edTop, QStringLiteral("15"));
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(le::GetObjectSize(shape).top, 150);
}

TEST_F(ObjectDialog, DoubleClickOnARuleGridOpensItsDialogAndDropsTheUndo) {
    auto& grid = add<printables::TZELineGridEx>("GPrt11", le::kHeaderBand, 10, 4, 200, 30);
    show();
    bool opened = false;
    // The steps are registered before the double click because the dialog runs modally inside it:
    // mouseDClick returns only once the dialog has closed. An ASSERT in the lambda leaves just the
    // lambda, so the opened flag is what tells the test that the steps were reached.
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<le::TFrmILGrd*>(modal);
        ASSERT_NE(dialog, nullptr);
        opened = true;
        retype(dialog->edTop, QStringLiteral("3"));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QWidget* host = form->HostOf("GPrt11");
    // The single click comes first, as in a real double click, and selects the grid that the
    // dialog is then opened for.
    QTest::mouseClick(host, Qt::LeftButton, {}, {40, 10});
    QTest::mouseDClick(host, Qt::LeftButton, {}, {40, 10});
    EXPECT_TRUE(opened);
    EXPECT_EQ(le::GetObjectSize(grid).top, 30);
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_TRUE(form->State.LayoutModified);
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"GPrt11"});
    // The saved rectangle has to follow the edit: it equals the bounds after the move to 3 mm, not
    // those the grid had when it was clicked.
    EXPECT_EQ(form->State.SavedRect, le::BoundsOf(grid));
}

TEST_F(ObjectDialog, TextDialogTakesTypedTextFontAndFitsItself) {
    auto& label = add<printables::TZELabelEx>("LPrt11", le::kHeaderBand, 20, 20, 200, 40);
    label.SetCaption("御見積書");
    show();
    print::Font chosen;
    chosen.name = "ＭＳ 明朝";
    chosen.size = 16;
    chosen.bold = true;
    chosen.color = print::kRed;
    // Takes the place of the font dialog: it checks that the dialog offers the label's present
    // font as the start, and answers with the chosen one. An empty optional would mean the user
    // cancelled.
    form->ChooseFont = [&](const print::Font& start) -> std::optional<print::Font> {
        EXPECT_EQ(start, label.Font());
        return chosen;
    };
    bool opened = false;
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<le::TFrmILb*>(modal);
        ASSERT_NE(dialog, nullptr);
        opened = true;
        EXPECT_EQ(dialog->LbKind->text(), QStringLiteral("文字"));
        EXPECT_EQ(dialog->edMoji->text(), QStringLiteral("御見積書"));
        EXPECT_TRUE(dialog->edWidth->isEnabled());
        retype(dialog->edMoji, QStringLiteral("請求書"));
        // A character the layout file cannot hold is refused as it is typed.
        type(dialog->edMoji, QStringLiteral("\U0001F600"));
        EXPECT_EQ(dialog->edMoji->text(), QStringLiteral("請求書"));
        EXPECT_EQ(boxes.size(), 1u);
        // With automatic size on, width and height follow from text and font, so both edits are
        // locked.
        QTest::mouseClick(dialog->cAuto, Qt::LeftButton);
        EXPECT_FALSE(dialog->edWidth->isEnabled());
        EXPECT_FALSE(dialog->edHeight->isEnabled());
        QTest::mouseClick(dialog->BtFont, Qt::LeftButton);
        // The edit takes on the chosen colour while the dialog is still open, before OK has
        // written the font to the label.
        EXPECT_EQ(dialog->edMoji->palette().color(QPalette::Text), QColor(Qt::red));
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QWidget* host = form->HostOf("LPrt11");
    QTest::mouseClick(host, Qt::LeftButton, {}, {10, 10});
    QTest::mouseDClick(host, Qt::LeftButton, {}, {10, 10});
    ASSERT_TRUE(opened);
    EXPECT_EQ(label.Caption(), "請求書");
    EXPECT_EQ(label.Font(), chosen);
    EXPECT_TRUE(label.MAuto());
    // Fitted to the new text and font, and stored as shown.
    const le::Box size = le::GetObjectSize(label);
    EXPECT_LT(label.Width(), 200);
    // The pixel size is worked out from the stored tenths, not measured separately, so a layout
    // that is saved and loaded comes back at the same size.
    EXPECT_EQ(label.Width(), printables::MMToPixel(96, size.width / 10.0f));
    EXPECT_EQ(label.Height(), printables::MMToPixel(96, size.height / 10.0f));
    // The undo record is the text kind and keeps the caption from before the dialog, although font
    // and automatic size changed along with it.
    EXPECT_EQ(form->State.UndoKind, le::kUndoText);
    EXPECT_EQ(form->State.UndoText, "御見積書");
    EXPECT_TRUE(form->State.LayoutModified);
    // The tool bar shows the new font.
    EXPECT_EQ(form->Combo2->currentText(), QStringLiteral("16"));
    EXPECT_TRUE(form->SpBold->isChecked());
}

TEST_F(ObjectDialog, ShapeDialogOffersFillOnlyForRectangleAndCircle) {
    auto& shape = add<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    show();
    select("SPrt11");
    le::TFrmISp dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Kind(), 0);
    EXPECT_EQ(dialog.ListBox1->ItemIndex(), 1);
    EXPECT_TRUE(dialog.rNuri2->isChecked());
    EXPECT_TRUE(dialog.btnColor->isEnabled());
    // Kinds 0 and 1 can be filled; for 2 to 5 both fill buttons and the colour button are locked.
    // The click lands near the corner of the button.
    for (int kind = 0; kind < 6; ++kind) {
        QTest::mouseClick(dialog.KindGroup->button(kind), Qt::LeftButton, {}, {5, 5});
        EXPECT_EQ(dialog.rNuri1->isEnabled(), kind <= 1) << kind;
        EXPECT_EQ(dialog.rNuri2->isEnabled(), kind <= 1) << kind;
        EXPECT_EQ(dialog.btnColor->isEnabled(), kind <= 1) << kind;
    }
    // Style row 1 is chosen first so that the return to row 0 can be seen once the wider line
    // locks the style list.
    clickItem(dialog.ListBox2, 1);
    clickItem(dialog.ListBox1, 3);
    EXPECT_FALSE(dialog.ListBox2->isEnabled());
    EXPECT_EQ(dialog.ListBox2->ItemIndex(), 0);
    // 横線 with 有り still checked.
    QTest::mouseClick(dialog.KindGroup->button(3), Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(dialog.rNuri2->isChecked());
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(shape.Shape(), printables::zesHorLine);
    // Locking the fill buttons does not uncheck them, so the fill choice still reads "on" for a
    // horizontal line. OK must go by the kind and write a clear brush regardless.
    EXPECT_EQ(shape.Brush().style, print::BrushStyle::Clear);
    EXPECT_EQ(shape.Pen().width, 3);
    EXPECT_EQ(shape.Pen().style, print::PenStyle::Solid);
    EXPECT_EQ(form->State.UndoKind, le::kUndoShape);
}

// The key filters of the object dialogs' edits: what each lets through of the same typed keys.
TEST_F(ObjectDialog, EditsTakeOnlyTheCharactersOfTheirValues) {
    add<printables::TZEShapeEx>("SPrt11", le::kHeaderBand, 20, 20, 60, 40);
    add<printables::TZELabelEx>("KPrt111", le::kHeaderBand, 20, 80, 80, 20);
    show();
    select("SPrt11");
    le::TFrmISp shape(*form);
    shape.FormCreate();
    shape.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shape));
    // The shape dialog has already been filled, so the selection can move on to the label for the
    // second dialog. The label KPrt111 belongs to item 11, the number passed to ShowItem.
    select("KPrt111");
    le::TFrmInfK item(*form);
    item.FormCreate();
    item.ShowItem(11);
    item.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
    // The category code is only open to expense items; the filter is the same either way.
    item.edHsyCD->setEnabled(true);
    // One string for every filter. Place and size edits keep digits and the point and drop the
    // minus sign, giving "2.5"; the spacing keeps the minus sign but no point, giving "-25"; the
    // category code keeps digits alone, giving "25".
    const QString typed = QStringLiteral("a-2.x5");
    struct Case {
        QLineEdit* edit;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {shape.edTop, "2.5"}, {shape.edLeft, "2.5"},  {shape.edWidth, "2.5"}, {shape.edHeight, "2.5"},
        {item.edTop, "2.5"},  {item.edHeight, "2.5"}, {item.eSpace, "-25"},   {item.edHsyCD, "25"},
    };
    for (const Case& c : cases) {
        // Two dialogs are open at once, so the one that owns the edit is made active before
        // typing.
        c.edit->window()->activateWindow();
        retype(c.edit, typed);
        EXPECT_EQ(c.edit->text().toStdString(), c.kept) << c.edit->objectName().toStdString();
    }
}

// A picture whose file is missing: the dialog names the file the layout stores and says it is missing.
TEST_F(ObjectDialog, PictureDialogNamesAMissingFile) {
    auto& picture = add<printables::TZEImageEx>("IPrt11", le::kHeaderBand, 20, 20, 60, 40);
    // Sets the name without loading a picture. The label shows the file name without its folder.
    picture.SetFileName((env.Home() / "gone.bmp").string());
    show();
    select("IPrt11");
    le::TFrmIImg dialog(*form);
    dialog.FormCreate();
    EXPECT_EQ(dialog.LFileName->text().toStdString(), "ﾌｧｲﾙ: gone.bmp（見つかりません）");
}

TEST_F(ObjectDialog, PictureDialogLoadsAtOnceAndCancelShowsTheOldPicture) {
    const std::string oldFile = (env.Home() / "old.bmp").string();
    const std::string newFile = (env.Home() / "new.BMP").string();
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(oldFile), "BMP"));
    QImage blue(30, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(newFile), "BMP"));
    auto& picture = add<printables::TZEImageEx>("IPrt11", le::kHeaderBand, 20, 20, 60, 40);
    picture.LoadFromFile(oldFile);
    picture.SetStretch(true);
    show();
    select("IPrt11");
    std::optional<std::string> next;
    // Captures next by reference, so assigning it later changes the chooser's answer. While it is
    // empty, the chooser behaves as if cancelled.
    form->ChoosePictureFile = [&] { return next; };
    {
        le::TFrmIImg dialog(*form);
        dialog.FormCreate();
        EXPECT_FALSE(dialog.CkBox1->isChecked());
        EXPECT_TRUE(dialog.CkBox2->isChecked());
        EXPECT_EQ(dialog.LFileName->text().toStdString(), "ﾌｧｲﾙ: old.bmp");
        // A cancelled Open dialog changes nothing.
        QTest::mouseClick(dialog.Button3, Qt::LeftButton);
        EXPECT_EQ(picture.FileName(), oldFile);
        EXPECT_TRUE(dialog.PendingFile.empty());
        next = newFile;
        QTest::mouseClick(dialog.Button3, Qt::LeftButton);
        EXPECT_EQ(dialog.LFileName->text().toStdString(), "ﾌｧｲﾙ: new.BMP");
        // The new picture is already drawn on the object, but its file name stays the old one
        // until OK. That name is what Cancel needs to bring the red picture back.
        EXPECT_EQ(picture.Picture().pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(picture.FileName(), oldFile);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        EXPECT_EQ(picture.Picture().pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(picture.FileName(), oldFile);
        EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    }
    le::TFrmIImg dialog(*form);
    dialog.FormCreate();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.Button3, Qt::LeftButton);
    // Clicked at the indicator on the left: Qt counts a click on a check box only over the
    // indicator and its text, and the middle of a wide box can lie beyond both.
    QTest::mouseClick(dialog.CkBox2, Qt::LeftButton, {}, {8, dialog.CkBox2->height() / 2});
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(picture.FileName(), newFile);
    EXPECT_FALSE(picture.Stretch());
    EXPECT_EQ(picture.Picture().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(form->State.UndoKind, le::kUndoPicture);
    EXPECT_EQ(form->State.UndoText, oldFile);
    // The record holds the state before the dialog, when stretching was still on, and UndoText
    // holds the old file. get_if gives null if the record is of another kind.
    const auto* undo = std::get_if<le::PictureUndo>(&form->State.UndoRecords[0].Attributes);
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->Stretch);
}

TEST_F(ObjectDialog, PrintItemSettingsWalkTheListAndApplyToTheRowChosenLast) {
    auto& numeric = add<printables::TZELabelEx>("KPrt111", le::kHeaderBand, 20, 20, 80, 20);
    auto& remarks = add<printables::TZELabelEx>("KPrt1144", le::kFooterBand, 20, 10, 200, 25);
    show();
    int rowsSeen = 0;
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<le::TFrmInfK*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        ASSERT_EQ(dialog->CurrentItem(), 11);
        EXPECT_TRUE(dialog->BtnOk->isEnabled());
        EXPECT_TRUE(dialog->cYen->isEnabled());
        EXPECT_TRUE(dialog->cAuto->isEnabled());
        EXPECT_FALSE(dialog->cWrap->isEnabled());
        EXPECT_FALSE(dialog->edHsyCD->isEnabled());
        // Finds a row by a test on its data and gives -1 if there is none. The tests check ItemNo
        // before reading it, since a row may have no item number.
        auto rowOf = [&](auto pred) {
            for (int r = 0; r < static_cast<int>(dialog->Rows.size()); ++r) {
                if (pred(dialog->Rows[static_cast<std::size_t>(r)])) {
                    return r;
                }
            }
            return -1;
        };
        // Scrolls first, because a row outside the viewport has no place that can be clicked. A
        // missing row ends only this lambda and leaves rowsSeen uncounted, so the count of 2 at
        // the end also shows that both rows were really clicked.
        auto choose = [&](int row) {
            ASSERT_GE(row, 0);
            QTableWidgetItem* cell = dialog->StrGrd2->item(row, 1);
            dialog->StrGrd2->scrollToItem(cell);
            QTest::mouseClick(dialog->StrGrd2->viewport(), Qt::LeftButton, {},
                              dialog->StrGrd2->visualItemRect(cell).center());
            ++rowsSeen;
        };
        // A row without a label: grey, and OK cannot be pressed.
        const int unlabelled = rowOf([](const le::ChooserRow& r) { return r.ItemNo && *r.ItemNo == 12; });
        choose(unlabelled);
        EXPECT_FALSE(dialog->BtnOk->isEnabled());
        EXPECT_TRUE(dialog->edTop->text().isEmpty());
        EXPECT_EQ(dialog->StrGrd2->item(unlabelled, 1)->foreground().color(), QColor(Qt::gray));
        // Item 144 is the label KPrt1144. What can be set changes with the item: wrapping opens
        // up, while automatic size and the yen sign, open for item 11, are locked.
        choose(rowOf([](const le::ChooserRow& r) { return r.ItemNo && *r.ItemNo == 144; }));
        EXPECT_TRUE(dialog->BtnOk->isEnabled());
        EXPECT_TRUE(dialog->cWrap->isEnabled());
        EXPECT_FALSE(dialog->cAuto->isEnabled());
        EXPECT_FALSE(dialog->cYen->isEnabled());
        EXPECT_EQ(dialog->edWidth->text().toStdString(), le::TenthsText(le::GetObjectSize(remarks).width));
        retype(dialog->eSpace, QStringLiteral("-1x00"));
        EXPECT_EQ(dialog->eSpace->text(), QStringLiteral("-100"));
        // -100 is the lower limit, so a further step down changes nothing.
        QTest::mouseClick(dialog->UpDown1->DownButton, Qt::LeftButton);
        EXPECT_EQ(dialog->eSpace->text(), QStringLiteral("-100"));
        QTest::mouseClick(dialog->cWrap, Qt::LeftButton);
        QRadioButton* centre = dialog->rAlign->Button(2);
        QTest::mouseClick(centre, Qt::LeftButton, {}, {8, centre->height() / 2});
        QTest::mouseClick(dialog->BtnOk, Qt::LeftButton);
    });
    QWidget* host = form->HostOf("KPrt111");
    QTest::mouseClick(host, Qt::LeftButton, {}, {10, 10});
    QTest::mouseDClick(host, Qt::LeftButton, {}, {10, 10});
    // The dialog was opened on item 11 but OK was pressed on item 144: the changes and the form's
    // selection go to the row chosen last, and the first label keeps its spacing of 0.
    EXPECT_EQ(rowsSeen, 2);
    EXPECT_EQ(form->State.Selection, std::vector<std::string>{"KPrt1144"});
    EXPECT_EQ(remarks.Space(), -100);
    EXPECT_TRUE(remarks.WordWrap);
    EXPECT_EQ(remarks.Alignment(), printables::TAlignment::taCenter);
    EXPECT_EQ(numeric.Space(), 0);
    EXPECT_EQ(form->State.UndoKind, le::kUndoPrintItem);
    EXPECT_TRUE(form->State.LayoutModified);
}

TEST_F(ObjectDialog, StyleButtonsAndTheFontDialogOnTheSelection) {
    auto& text = add<printables::TZELabelEx>("LPrt11", le::kHeaderBand, 20, 20, 120, 30);
    auto& item = add<printables::TZELabelEx>("KPrt111", le::kHeaderBand, 200, 20, 120, 30);
    print::Font unlisted;
    unlisted.name = "どこにもない書体";
    item.SetFont(unlisted);
    show();
    // With nothing selected the style button is locked; the click on the label below is what opens
    // it.
    EXPECT_FALSE(form->SpBold->isEnabled());
    QTest::mouseClick(form->HostOf("LPrt11"), Qt::LeftButton, {}, {10, 10});
    EXPECT_TRUE(form->SpBold->isEnabled());
    EXPECT_GE(form->Combo1->currentIndex(), 0);
    QTest::mouseClick(form->SpBold, Qt::LeftButton);
    EXPECT_TRUE(text.Font().bold);
    EXPECT_EQ(form->State.UndoKind, le::kUndoFont);
    QTest::mouseClick(form->SpBold, Qt::LeftButton);
    EXPECT_FALSE(text.Font().bold);
    // A font name in no list shows no entry.
    QTest::mouseClick(form->HostOf("KPrt111"), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(form->Combo1->currentIndex(), -1);
    EXPECT_EQ(form->Combo2->currentText(), QStringLiteral("9"));

    // Nothing selected: the dialog changes only the boxes.
    form->ClearSelection();
    EXPECT_FALSE(form->SpBold->isEnabled());
    // Cleared because the bold clicks above have marked the layout as changed; the check below
    // must see only what the font dialog does.
    form->State.LayoutModified = false;
    const print::Font defaultFont = form->Layout.DefaultFont;
    print::Font chosen;
    chosen.name = "ＭＳ 明朝";
    chosen.size = 12;
    form->ChooseFont = [&](const print::Font&) -> std::optional<print::Font> { return chosen; };
    form->MnFont->trigger();
    EXPECT_EQ(form->Combo1->currentText(), QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(form->Combo2->currentText(), QStringLiteral("12"));
    EXPECT_EQ(form->Layout.DefaultFont, defaultFont);
    EXPECT_FALSE(form->State.LayoutModified);

    // The size box showing no entry: the dialog starts from the default font's size.
    form->Combo2->setCurrentIndex(-1);
    form->ChooseFont = [&](const print::Font& start) -> std::optional<print::Font> {
        EXPECT_EQ(start.size, defaultFont.size);
        // Answers as a cancelled dialog would: this step is only about the size the dialog starts
        // from.
        return std::nullopt;
    };
    form->MnFont->trigger();
}

// What an undo must bring back of an object: position and size as stored and shown, and each kind's
// own attributes.
std::string stateOf(const printables::DesignObject& o) {
    const le::Box b = le::GetObjectSize(o);
    std::string s = std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.width) +
                    "," + std::to_string(b.height) + " px " + std::to_string(o.Left()) + "," +
                    std::to_string(o.Top()) + "," + std::to_string(o.Width()) + "," +
                    std::to_string(o.Height());
    if (const auto* l = dynamic_cast<const printables::TZELabelEx*>(&o)) {
        const print::Font& f = l->Font();
        s += " text " + l->Caption() + " " + f.name + " " + std::to_string(f.size) + " " +
             std::to_string(le::attributes::FontStyleOf(f)) + " " + std::to_string(f.color) + " " +
             std::to_string(static_cast<int>(l->Alignment())) + " " + std::to_string(l->MAuto()) +
             std::to_string(l->Yen()) + std::to_string(l->Kanma()) + " " + std::to_string(l->Space());
    } else if (const auto* sh = dynamic_cast<const printables::TZEShapeEx*>(&o)) {
        s += " shape " + std::to_string(sh->Shape()) + " " + std::to_string(sh->Pen().width) + " " +
             std::to_string(static_cast<int>(sh->Pen().style)) + " " +
             std::to_string(static_cast<int>(sh->Brush().style)) + " " + std::to_string(sh->Brush().color);
    } else if (const auto* p = dynamic_cast<const printables::TZEImageEx*>(&o)) {
        // The picture's width tells whether the image itself came back and not just its name: the
        // test's old file is 20 pixels wide and the new one 30.
        s += " picture " + std::to_string(p->AutoSize()) + std::to_string(p->Stretch()) + " " +
             p->FileName() + " " + std::to_string(p->Picture().width());
    }
    return s;
}

// Runs one edit after another on the same objects. A snapshot before, one after, one following
// undo and one following a second undo have to read before, after, before, after.
TEST_F(ObjectDialog, UndoAfterEachDialogRestoresTheObjectsAndASecondUndoRedoes) {
    const std::string oldFile = (env.Home() / "old.bmp").string();
    const std::string newFile = (env.Home() / "new.jpg").string();
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(oldFile), "BMP"));
    QImage blue(30, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(newFile), "JPG"));
    auto& text = add<printables::TZELabelEx>("LPrt11", le::kHeaderBand, 20, 20, 120, 30);
    text.SetCaption("御見積書");
    auto& item = add<printables::TZELabelEx>("KPrt111", le::kHeaderBand, 200, 20, 120, 30);
    item.SetCaption("123456");
    auto& shape = add<printables::TZEShapeEx>("SPrt12", le::kHeaderBand, 20, 80, 60, 40);
    auto& picture = add<printables::TZEImageEx>("IPrt13", le::kHeaderBand, 200, 80, 60, 40);
    picture.LoadFromFile(oldFile);
    auto& grid = add<printables::TZELineGridEx>("GPrt14", le::kFooterBand, 10, 4, 200, 30);
    show();
    print::Font chosen;
    chosen.name = "ＭＳ 明朝";
    chosen.size = 14;
    chosen.italic = true;
    form->ChooseFont = [&](const print::Font&) -> std::optional<print::Font> { return chosen; };
    form->ChoosePictureFile = [&]() -> std::optional<std::string> { return newFile; };

    // One way of changing the selected objects: a name for failure messages, the objects to
    // select, and the edit itself, which has opened and closed its dialog by the time it returns.
    struct Case {
        const char* what;
        std::vector<std::string> selection;
        std::function<void()> edit;
    };
    // The order counts, because a case starts from what the one before left behind. The text and
    // print item cases already give both labels the chosen font, so the font case changes
    // something only because the bold case before it switched bold on, which the chosen font then
    // takes off again. The bold case also selects a shape, which has no font.
    const std::vector<Case> cases = {
        {"text",
         {"LPrt11"},
         [&] {
             onModal([&](QWidget* modal) {
                 auto& d = *qobject_cast<le::TFrmILb*>(modal);
                 retype(d.edMoji, QStringLiteral("請求書"));
                 retype(d.edLeft, QStringLiteral("7.5"));
                 d.BtFontClick();
                 d.Button1Click();
             });
             form->ShowObjectDialog();
         }},
        {"shape",
         {"SPrt12"},
         [&] {
             onModal([&](QWidget* modal) {
                 auto& d = *qobject_cast<le::TFrmISp*>(modal);
                 d.KindGroup->button(1)->click();
                 d.ListBox1->SetItemIndex(2);
                 d.ListBox1Click();
                 // Kind 1 can still be filled, so rNuri1 is enabled and its click counts; a
                 // programmatic click on a disabled button does nothing.
                 d.rNuri1->click();
                 retype(d.edTop, QStringLiteral("25"));
                 d.Button1Click();
             });
             form->ShowObjectDialog();
         }},
        {"picture",
         {"IPrt13"},
         [&] {
             onModal([&](QWidget* modal) {
                 auto& d = *qobject_cast<le::TFrmIImg*>(modal);
                 d.Button3Click();
                 d.CkBox2->click();
                 retype(d.edWidth, QStringLiteral("25"));
                 d.Button1Click();
             });
             form->ShowObjectDialog();
         }},
        {"print item",
         {"KPrt111"},
         [&] {
             onModal([&](QWidget* modal) {
                 auto& d = *qobject_cast<le::TFrmInfK*>(modal);
                 ASSERT_EQ(d.CurrentItem(), 11);
                 d.rAlign->Button(1)->click();
                 d.cKanma->click();
                 d.cYen->click();
                 retype(d.eSpace, QStringLiteral("-20"));
                 retype(d.edLeft, QStringLiteral("40"));
                 d.BtnFontClick();
                 d.BtnOkClick();
             });
             form->ShowObjectDialog();
         }},
        {"bold", {"SPrt12", "LPrt11", "KPrt111"}, [&] { QTest::mouseClick(form->SpBold, Qt::LeftButton); }},
        {"font", {"LPrt11", "KPrt111"}, [&] { form->MnFontClick(); }},
    };
    // The rule grid is left out because its dialog keeps no undo; it is checked on its own at the
    // end.
    const std::vector<printables::DesignObject*> objects = {&text, &item, &shape, &picture};
    auto snapshot = [&] {
        std::vector<std::string> states;
        for (const printables::DesignObject* o : objects) {
            states.push_back(stateOf(*o));
        }
        return states;
    };
    for (const Case& c : cases) {
        form->ClearSelection();
        // Sets the state by hand as select() does, but for several names at once.
        form->State.Selection = c.selection;
        form->State.MouseState = 9;
        form->DrawHandles(true);
        const std::vector<std::string> before = snapshot();
        c.edit();
        const std::vector<std::string> after = snapshot();
        // Without a visible change, the comparisons after undo and redo would pass even if neither
        // did anything.
        EXPECT_NE(after, before) << c.what;
        ASSERT_NE(form->State.UndoKind, le::kUndoNone) << c.what;
        EXPECT_TRUE(form->Undo1->isEnabled()) << c.what;
        form->Undo1Click();
        EXPECT_EQ(snapshot(), before) << c.what;
        // The first undo leaves its own reverse behind, so undoing again redoes the edit. The
        // objects therefore enter the next case in their edited state.
        form->Undo1Click();
        EXPECT_EQ(snapshot(), after) << c.what;
    }

    // The rule-grid dialog leaves nothing to undo.
    form->ClearSelection();
    select("GPrt14");
    // Set by hand so that there is an undo to lose: after OK the kind is none and the menu entry
    // is locked, while the new left edge of 20 mm is stored as 200.
    form->State.UndoKind = le::kUndoGeometry;
    onModal([](QWidget* modal) {
        auto* d = qobject_cast<le::TFrmILGrd*>(modal);
        ASSERT_NE(d, nullptr);
        retype(d->edLeft, QStringLiteral("20"));
        d->Button1Click();
    });
    form->ShowObjectDialog();
    EXPECT_EQ(le::GetObjectSize(grid).left, 200);
    EXPECT_EQ(form->State.UndoKind, le::kUndoNone);
    EXPECT_FALSE(form->Undo1->isEnabled());
}

}  // namespace
