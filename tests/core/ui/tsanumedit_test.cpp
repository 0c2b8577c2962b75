/*
 * Checks a numeric edit control through typed keys, the clipboard, input method text, the mouse
 * and direct calls. Input passes a filter that enforces digit limits and sign; the control keeps
 * the bare number as Text and derives the grouped DisplayText, which the layout measures. The
 * fixture places the control between two line edits, so focus moves can be seen in both
 * directions, and counts its change signals and beeps. Setting the text from code is quiet while
 * edits by the user are reported, so many tests use the change count to tell the two apart.
 */
#include "core/ui/tsanumedit.h"
#include "tests/support/application.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The control with its beep counted instead of sounded.
class CountingNumEdit : public TSaNumEdit {
public:
    using TSaNumEdit::TSaNumEdit;
    int beeps = 0;

protected:
    // Replaces the virtual call of the base class, so refused input can be counted without sound.
    void Beep() override { ++beeps; }
};

// Holds one active window with the control under test already focused, since many tests depend on
// real focus changes.
class TSaNumEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_core_ui"); }

    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        edit = new CountingNumEdit(window.get());
        after = new QLineEdit(window.get());
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        layout->addStretch();
        window->resize(300, 200);
        window->show();
        QApplication::setActiveWindow(window.get());
        // hasFocus() is true only in the active window, so the wait must succeed before the focus
        // is set and checked.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // Created last, so that nothing done during set-up is counted.
        changes = std::make_unique<QSignalSpy>(edit, &TSaNumEdit::OnChange);
    }

    int changeCount() const { return static_cast<int>(changes->count()); }

    // Matches the whole caption, including the mnemonic part such as (&D). Returns null when
    // nothing matches, so check the result before using it.
    QAction* menuItem(const QString& caption) const {
        for (QAction* action : edit->Menu()->actions()) {
            if (action->text() == caption) {
                return action;
            }
        }
        return nullptr;
    }

    // Owns the three edits through Qt's parent relation; the raw pointers below must not be
    // deleted.
    std::unique_ptr<QWidget> window;
    QLineEdit* before = nullptr;
    CountingNumEdit* edit = nullptr;
    QLineEdit* after = nullptr;
    // Declared after the window, so it is destroyed before the control it listens to.
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(TSaNumEditTest, Defaults) {
    CountingNumEdit fresh;
    EXPECT_EQ(fresh.width(), 121);
    EXPECT_EQ(fresh.Alignment(), TSaNumEdit::taRightJustify);
    EXPECT_EQ(fresh.VertAlignment(), TSaNumEdit::taVCenter);
    EXPECT_EQ(fresh.IntegerLength(), 9);
    EXPECT_EQ(fresh.DecimalLength(), 3);
    EXPECT_TRUE(fresh.Minus());
    EXPECT_TRUE(fresh.Comma());
    EXPECT_EQ(fresh.Options(),
              TSaNumEdit::TSaNumEditOptions(TSaNumEdit::eoArrowUp) | TSaNumEdit::eoArrowDown);
    EXPECT_TRUE(fresh.AutoSelect());
    EXPECT_TRUE(fresh.AutoSize());
    EXPECT_TRUE(fresh.HideSelection());
    EXPECT_TRUE(fresh.ErrorBeep());
    EXPECT_FALSE(fresh.ReadOnly());
    EXPECT_EQ(fresh.BorderStyle(), TSaNumEdit::bsSingle);
    // The height follows the font: one line and the margins inside a 2-pixel sunken border.
    EXPECT_EQ(fresh.height(), fresh.LineHeight() + 2 + 2 + 4);
    // Client width 117, minus both margins and the border counted twice.
    EXPECT_EQ(fresh.AvailableWidth(), 121 - 4 - 2 - 2 - 4);
    // A negative margin is not taken over; the value stays 2.
    fresh.setTopMargin(-3);
    EXPECT_EQ(fresh.TopMargin(), 2);
    // Without the border its 4 pixels go, which leaves the line and the two margins of 2.
    fresh.setBorderStyle(TSaNumEdit::bsNone);
    EXPECT_EQ(fresh.height(), fresh.LineHeight() + 4);
    fresh.setAutoSize(false);
    // With automatic sizing off, a larger margin must no longer change the height.
    fresh.setTopMargin(10);
    EXPECT_EQ(fresh.height(), fresh.LineHeight() + 4);
    QFont bold = fresh.font();
    bold.setBold(true);
    fresh.setFont(bold);
    // A bold font gives a caret two pixels wide.
    EXPECT_EQ(fresh.CaretWidth(), 2);
}

TEST_F(TSaNumEditTest, TypingKeepsLimitsAndTogglesTheSign) {
    edit->setIntegerLength(3);
    edit->setDecimalLength(0);
    // The fourth digit exceeds the limit of three, so it is dropped with one beep and no change
    // signal.
    QTest::keyClicks(edit, "1234");
    EXPECT_EQ(edit->Text(), "123");
    EXPECT_EQ(edit->beeps, 1);
    QTest::keyClicks(edit, "-");
    EXPECT_EQ(edit->Text(), "-123");
    QTest::keyClicks(edit, "-");
    EXPECT_EQ(edit->Text(), "123");
    // Three accepted digits and two sign toggles make five; the refused digit adds nothing.
    EXPECT_EQ(changeCount(), 5);
    // Both characters are refused: the letter is no number, and a point is useless with zero
    // decimals. That brings the beeps from 1 to 3.
    QTest::keyClicks(edit, "x.");
    EXPECT_EQ(edit->beeps, 3);
    EXPECT_EQ(edit->Text(), "123");
}

TEST_F(TSaNumEditTest, FocusSelectsAndTypingReplaces) {
    edit->SetText("456");
    // The control already has the focus from SetUp, so it must lose it and regain it for the
    // automatic selection to happen.
    after->setFocus();
    edit->setFocus();
    EXPECT_TRUE(edit->Selected());
    // With the whole value selected, the digit replaces 456 instead of being added to it.
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(edit->Text(), "7");
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_FALSE(edit->Selected());
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(edit->Selected());
    // Leaving removes the selection (HideSelection).
    after->setFocus();
    EXPECT_FALSE(edit->Selected());
}

TEST_F(TSaNumEditTest, SetTextIsFilteredAndQuiet) {
    // Full-width characters become plain ones, the separators are dropped, and the fourth decimal
    // is cut off rather than rounded: 6789 becomes 678.
    edit->SetText(QString::fromUtf8("１２，３４５．６７８９"));
    EXPECT_EQ(edit->Text(), "12345.678");
    EXPECT_EQ(edit->DisplayText(), "12,345.678");
    edit->setIntegerLength(3);
    // Surplus integer digits are cut at the limit of three and the sign is not counted among them.
    edit->SetText("-12345");
    EXPECT_EQ(edit->Text(), "-123");
    // Here the surplus is followed by a decimal point, and the result is an empty text instead of
    // a shortened number.
    edit->SetText("12345.5");
    EXPECT_EQ(edit->Text(), "");
    // None of the SetText calls above may raise a change signal, even when the text was altered by
    // the filter.
    EXPECT_EQ(changeCount(), 0);
}

TEST_F(TSaNumEditTest, FixedDisplay) {
    edit->setDecimalLength(2);
    edit->setDecimalFixed(true);
    edit->SetText("5");
    EXPECT_EQ(edit->DisplayText(), "5.00");
    // An empty value is displayed as zero while a part is fixed: 0.00 with two fixed decimals, 0
    // with only the integer part fixed.
    edit->SetText("");
    EXPECT_EQ(edit->DisplayText(), "0.00");
    edit->setDecimalFixed(false);
    edit->setIntegerFixed(true);
    EXPECT_EQ(edit->DisplayText(), "0");
}

TEST_F(TSaNumEditTest, BackspaceAndWholeSelection) {
    QTest::keyClicks(edit, "12.5");
    // One Backspace removes the 5 and also the point that would be left at the end, giving 12 and
    // not "12.".
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "12");
    // Four typed characters and one Backspace; the point counts as a change too.
    EXPECT_EQ(changeCount(), 5);
    edit->SetText("12.5");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(changeCount(), 5) << "emptying a selected value fires no change";
}

// A sign without digits is no number, so it is discarded when the focus leaves, unless eoMinusOnly
// is set.
TEST_F(TSaNumEditTest, LoneMinusLeavesUnlessAllowed) {
    QTest::keyClicks(edit, "-");
    after->setFocus();
    EXPECT_EQ(edit->Text(), "");

    edit->setOptions(edit->Options() | TSaNumEdit::eoMinusOnly);
    edit->setFocus();
    QTest::keyClicks(edit, "-");
    after->setFocus();
    EXPECT_EQ(edit->Text(), "-");
}

TEST_F(TSaNumEditTest, WidthLimitAndPaste) {
    // Forty pixels hold fewer than nine digits, so the width becomes the limit before the digit
    // count does.
    edit->setFixedWidth(40);
    QTest::keyClicks(edit, "123456789");
    const QString typed = edit->Text();
    EXPECT_LT(typed.size(), 9) << "the digit limit allows nine, the width does not";
    EXPECT_GE(edit->beeps, 1);
    // The extra pixel is the gap kept between the number and the right margin.
    EXPECT_LE(edit->TextWidth(edit->DisplayText()) + 1, edit->AvailableWidth());

    QGuiApplication::clipboard()->setText("99999");
    // The caret stands after the typed digits, so the pasted ones are added at the end.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), typed + "99999") << "pasted text is not held to the width";
}

TEST_F(TSaNumEditTest, ReadOnlyTakesNoInputButCopies) {
    edit->SetText("1234");
    edit->setReadOnly(true);
    QTest::keyClicks(edit, "56-");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "1234");
    // Input to a read-only control is ignored silently, unlike a refused digit, which beeps.
    EXPECT_EQ(edit->beeps, 0);
    // A known other text, so that a copy that did nothing would be noticed.
    QGuiApplication::clipboard()->setText("x");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1234");
    // Neither cutting nor pasting may alter the text of a read-only control.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "1234");
}

TEST_F(TSaNumEditTest, ImageCopyTakesTheMarks) {
    edit->setLeftMark(QString::fromUtf8("¥"));
    edit->setRightMark(QString::fromUtf8("円"));
    edit->SetText("1234");
    edit->SelectAllText();
    edit->CopyValue();
    // By default the bare number is copied, without separators or marks; with ImageCopy the copy
    // is what the control shows, ¥1,234円.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1234");
    edit->setImageCopy(true);
    edit->CopyValue();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("¥1,234円"));
    // Cut empties and reports the change.
    edit->CutValue();
    EXPECT_EQ(edit->Text(), "");
    // One change comes from the cut alone; setting the text and copying raised none.
    EXPECT_EQ(changeCount(), 1);
}

TEST_F(TSaNumEditTest, UndoTwiceRestores) {
    QTest::keyClicks(edit, "12");
    // Undo exchanges the current text with the previous one, so a second call acts as a redo: 12,
    // then 1, then 12 again. The restored text is selected.
    edit->UndoEdit();
    EXPECT_EQ(edit->Text(), "1");
    EXPECT_TRUE(edit->Selected());
    edit->UndoEdit();
    EXPECT_EQ(edit->Text(), "12");
}

TEST_F(TSaNumEditTest, ContextMenuStatesAndDelete) {
    ASSERT_EQ(edit->Menu()->actions().size(), 8);
    QAction* remove = menuItem(QString::fromUtf8("削除(&D)"));
    QAction* undo = menuItem(QString::fromUtf8("元に戻す(&U)"));
    QAction* paste = menuItem(QString::fromUtf8("貼り付け(&P)"));
    QAction* selectAll = menuItem(QString::fromUtf8("すべて選択(&A)"));
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(undo, nullptr);

    QTest::keyClicks(edit, "42");
    QGuiApplication::clipboard()->setText("7");
    // The menu is never opened here, so the states have to be brought up to date by hand after
    // each change.
    edit->UpdateMenuStates();
    EXPECT_FALSE(remove->isEnabled()) << "no selection";
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(selectAll->isEnabled());

    edit->SelectAllText();
    edit->UpdateMenuStates();
    EXPECT_TRUE(remove->isEnabled());
    // There is nothing more to select once the whole value is selected.
    EXPECT_FALSE(selectAll->isEnabled());
    remove->trigger();
    EXPECT_EQ(edit->Text(), "");

    edit->SetText("42");
    edit->SelectAllText();
    // Read-only turns off the commands that change the text, even with a selection and a filled
    // clipboard, but copying stays available.
    edit->setReadOnly(true);
    edit->UpdateMenuStates();
    EXPECT_FALSE(remove->isEnabled()) << "read-only";
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_TRUE(menuItem(QString::fromUtf8("コピー(&C)"))->isEnabled());
    // Even a direct trigger of the disabled command must leave the text alone.
    remove->trigger();
    EXPECT_EQ(edit->Text(), "42");
}

TEST_F(TSaNumEditTest, FocusMovesWithEnterAndArrows) {
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_TRUE(edit->hasFocus()) << "arrows stay without ArrowFocusMove";
    // Moving with arrows needs both this property and the option for that direction; the options
    // are set by default.
    edit->setArrowFocusMove(true);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_TRUE(after->hasFocus());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_TRUE(before->hasFocus());

    edit->setFocus();
    // Clears the options but leaves ArrowFocusMove on, which shows that the property alone is not
    // enough.
    edit->setOptions({});
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_TRUE(edit->hasFocus()) << "eoArrowUp not set";

    // Enter has its own switch and works although the options are still empty.
    edit->setEnterFocusMove(true);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
}

// While EnterFocusMove is left alone, Enter must pass through to the dialog and press its default
// button, without a beep.
TEST_F(TSaNumEditTest, EnterReachesTheDialogsDefaultButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* inDialog = new CountingNumEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(inDialog);
    layout->addWidget(ok);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    inDialog->setFocus();
    QTest::keyClick(inDialog, Qt::Key_Return);
    // Polls for up to two seconds, so the test does not depend on the click being handled at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return accepted.count() == 1; }, 2000));
    EXPECT_EQ(inDialog->beeps, 0);
}

TEST_F(TSaNumEditTest, InputMethodDigits) {
    QInputMethodEvent event;
    // The committed string goes through the same rules as typing: full-width characters are
    // converted, and the trailing minus toggles the sign of 12.5.
    event.setCommitString(QString::fromUtf8("１２．５－"));
    QApplication::sendEvent(edit, &event);
    EXPECT_EQ(edit->Text(), "-12.5");
    QInputMethodEvent other;
    other.setCommitString(QString::fromUtf8("円"));
    QApplication::sendEvent(edit, &other);
    EXPECT_EQ(edit->beeps, 1);
    // Input methods use this rectangle to place their window, so it has to follow the caret.
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(), edit->CaretPos());
}

TEST_F(TSaNumEditTest, MouseSelection) {
    edit->SetText("123");
    edit->SelectAllText();
    // A single click only places the caret and drops the selection; a double click selects the
    // number.
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->NumberTextRect().center());
    EXPECT_FALSE(edit->Selected());
    QTest::mouseDClick(edit, Qt::LeftButton, {}, edit->NumberTextRect().center());
    EXPECT_TRUE(edit->Selected());
}

TEST_F(TSaNumEditTest, LayoutAndCaret) {
    edit->SetText("1234");
    // Right alignment: the number ends one pixel before the right margin.
    const QRect client = edit->contentsRect();
    // Each side adds 1 because right() is the last pixel inside a rectangle. What remains is the
    // margin plus one pixel.
    EXPECT_EQ(edit->NumberTextRect().right() + 1, client.right() + 1 - edit->RightMargin() - 1);
    EXPECT_EQ(edit->CaretPos().x(), edit->NumberTextRect().left() + edit->TextWidth("1,234"));
    // The caret stands after the typed part; a point without decimals is not part of it.
    QTest::keyClick(edit, Qt::Key_End);
    // The display does not show the point until a decimal follows, so the caret stays after 1,234
    // and moves only once 5 is typed.
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->CaretPos().x(), edit->NumberTextRect().left() + edit->TextWidth("1,234"));
    QTest::keyClicks(edit, "5");
    EXPECT_EQ(edit->CaretPos().x(), edit->NumberTextRect().left() + edit->TextWidth("1,234.5"));

    edit->setAlignment(TSaNumEdit::taLeftJustify);
    EXPECT_EQ(edit->NumberAreaRect().left(), client.left() + edit->LeftMargin());
    edit->setLeftMark(QString::fromUtf8("¥"));
    EXPECT_EQ(edit->LeftMarkRect().left(), client.left() + edit->LeftMargin());
    // The left mark takes its place first and the number area starts directly after it.
    EXPECT_EQ(edit->NumberAreaRect().left(), edit->LeftMarkRect().right() + 1);

    // With a fixed integer part the number area keeps its width whatever the value.
    edit->setIntegerFixed(true);
    edit->SetText("1234");
    const int area = edit->NumberAreaRect().width();
    edit->SetText("1");
    EXPECT_EQ(edit->NumberAreaRect().width(), area);
    // The width is that of the longest integer the default limits allow: nine digits, their
    // separators and a sign. It stays the same for 1234 and for 1.
    EXPECT_EQ(edit->NumberAreaRect().width(), edit->TextWidth("-000,000,000"));
}

TEST_F(TSaNumEditTest, PaintsTheSelectionHighlighted) {
    edit->SetText("888");
    edit->SelectAllText();
    const QImage selected = edit->grab().toImage();
    // One pixel inside the corner of the number, where background and not a digit is expected, so
    // that the fill colour can be compared.
    const QPoint probe = edit->NumberTextRect().topLeft() + QPoint(1, 1);
    EXPECT_EQ(selected.pixelColor(probe), edit->palette().color(QPalette::Highlight));
    edit->Deselect();
    const QImage plain = edit->grab().toImage();
    // The same pixel must return to the control's own colour, which shows that the highlight came
    // from the selection.
    EXPECT_EQ(plain.pixelColor(probe), edit->Color());
}

TEST_F(TSaNumEditTest, AdjustWidthFollowsTheDigitLimits) {
    const int before = edit->width();
    edit->AdjustWidth();
    EXPECT_EQ(edit->width(), before) << "only with eoAutoWidthSize";
    // Replaces the whole option set, so the arrow options are off from here on.
    edit->setOptions(TSaNumEdit::eoAutoWidthSize);
    edit->setIntegerLength(3);
    edit->setDecimalLength(1);
    edit->AdjustWidth();
    // The widest text for three digits and one decimal is -000.0; margins, border and spacing add
    // 10 pixels to it.
    EXPECT_EQ(edit->width(), edit->TextWidth("-000.0") + 2 + 2 + 2 + 4);
}

}  // namespace
