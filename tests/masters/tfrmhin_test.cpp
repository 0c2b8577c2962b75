// The item master window over an item master of its own: code entry under the class filter, find,
// the posts of items and classes, the set column and the set dialog, and the stored layouts.

#include "masters/tfrmhin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/ui/tzegrid.h"
#include "masters/dbnavigator.h"
#include "masters/itemcolumns.h"
#include "masters/masterwindow.h"
#include "masters/tfrmsel1.h"
#include "masters/tfrmset1.h"
#include "platform/db/errors.h"
#include "platform/ui/abort.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/progressstop.h"

namespace {

namespace fs = std::filesystem;
using hintest::ItemMasterFixture;
using masters::ItemMasterPage;
using masters::TFrmHin;

// Runs the item master window against the item master its fixture supplies, whose rows start as
// classes 3, 4 and 7 and items 3001, 3002, 3005 and 4001. A test opens the window on a page, then
// either sets fields and calls handlers directly or shows the window and sends it keys and clicks.
// Questions and warnings reach the test through fixture state: answer_ or input_ has to be set
// before the step that asks, and messages_ keeps growing until it is cleared. Results are read
// back from the tables, so a test can tell a stored row from one still being edited.
class HinWindow : public ItemMasterFixture {
protected:
    // The window comes back on the wanted page but not shown. Tests that depend on focus or real
    // keys call show() themselves and wait until it is active; the others work on its tables and
    // handlers unseen. The caller owns it, so it goes at the end of the test's scope.
    std::unique_ptr<TFrmHin> open(ItemMasterPage page = ItemMasterPage::Items) {
        auto w = std::make_unique<TFrmHin>(*dbm_);
        w->ShowPage(page);
        return w;
    }
    // Finds the entry by the class code parsed out of its text, because the position of a class
    // changes as classes are added or renamed. Code 0 stands for the entry of all classes.
    static void chooseClass(TFrmHin& w, int code) {
        for (int i = 0; i < w.Combo1->count(); ++i) {
            if (masters::ClassOfFilterText(w.Combo1->itemText(i).toStdString()) == code) {
                w.Combo1->setCurrentIndex(i);
                // The change handler is called by hand, so the filter is in force on return
                // however the combo box's own signals are wired.
                w.Combo1Change();
                return;
            }
        }
        // FAIL() leaves only this helper. The calling test runs on with the filter it had, so
        // later failures in the same test may just follow from this one.
        FAIL() << "no class " << code;
    }
    // Field names in column order, so comparing two of these lists checks the order of the columns
    // as well as their presence.
    static std::vector<std::string> fields(const TZEGrid& grid) {
        std::vector<std::string> out;
        for (const ui::GridColumn& c : grid.Columns()) {
            out.push_back(c.FieldName);
        }
        return out;
    }
    // Taken from DefaultItemColumns() rather than written out, so the layout tests follow a change
    // of the default columns without being edited.
    static std::vector<std::string> defaultFields() {
        std::vector<std::string> out;
        for (const ui::GridColumn& c : masters::DefaultItemColumns()) {
            out.push_back(c.FieldName);
        }
        return out;
    }
};

// However many captions its bars carry, the window opens inside the screen it is on; the buttons
// that do not fit wait under the bar's extension button.
TEST_F(HinWindow, OpensInsideItsScreen) {
    auto w = open();
    w->show();
    // Showing only queues part of the work; the events have to run before the frame rectangle can
    // be compared with the screen.
    QApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << screen.width() << "x" << screen.height();
    EXPECT_TRUE(w->SpSet->isEnabled());
    w->reject();
}

// An item code belongs to the class given by its thousands: 7500 to class 7, 90999 to class 90.
// Under a class filter only that class's codes pass; under filter 0 any code whose class exists
// does. A refusal shows one message and throws ui::Abort out of setText, so the code is judged as
// it is entered and not at the post.
TEST_F(HinWindow, CodesAreAcceptedByTheClassFilter) {
    addClass(90);
    auto w = open();
    EXPECT_EQ(w->Combo1->itemText(0).toStdString(), "0  全分類");
    EXPECT_EQ(w->Combo1->itemText(3).toStdString(), " 7 分類");
    struct Case {
        int filter;
        const char* code;
        bool accepted;
    };
    // With filter 7, 7500 passes, 7000 fails although its thousands digit is 7, since a class's
    // codes start at 1 past the thousand, and 3500 fails although class 3 exists. With filter 0,
    // 90999 is the highest code taken, 91000 and 1000 lie outside 1001 to 90999, and 8500 has no
    // class 8. Class 90 is added above just for the 90999 case.
    const Case cases[] = {{7, "7500", true},  {7, "7000", false},  {7, "3500", false}, {0, "7500", true},
                          {0, "90999", true}, {0, "91000", false}, {0, "1000", false}, {0, "8500", false}};
    for (const Case& c : cases) {
        chooseClass(*w, c.filter);
        // Cleared for each case, so the count below is that case's own, and the text checked after
        // the loop is the one from the last case, 8500.
        messages_.clear();
        w->TblHin.insert();
        bool accepted = true;
        try {
            w->TblHin.field("fCD").setText(c.code);
        } catch (const ui::Abort&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.filter << " " << c.code;
        EXPECT_EQ(messages_.size(), c.accepted ? 0U : 1U) << c.code;
        // The inserted row is given up whether or not the code was taken; the next case needs a
        // table that is not in the middle of an insert.
        w->TblHin.cancel();
    }
    EXPECT_EQ(messageTexts().back(),
              "このコードが属する分類 '8' がありません。分類 '8' を先に登録してください");

    // Class 7 gone: under every class its codes are refused.
    chooseClass(*w, 0);
    // The class is deleted while no item uses it, so the delete asks nothing here. The same 7500
    // that passed in the loop must now fail, which shows that the check looks at the classes as
    // they are and not at a list read when the window opened.
    ASSERT_TRUE(w->TblHme.findKey({7}));
    w->TblHme.del();
    w->TblHin.insert();
    EXPECT_THROW(w->TblHin.field("fCD").setText("7500"), ui::Abort);
    w->TblHin.cancel();
}

TEST_F(HinWindow, FindGoesToTheCodeOrPartNumberAndShowsEveryClass) {
    auto w = open();
    // Only the first search starts from class 4. A find switches the filter back to all classes,
    // which is why 3003 can land on an item of class 3, and the later searches start from there.
    chooseClass(*w, 4);
    struct Case {
        const char* answer;
        int code;
        const char* column;
    };
    // A number with no item of its own goes to the next code: 3003 lands on 3005. Text is looked
    // up as a part number, and so is 1000000000, which is far above the highest item code. The
    // selected column tells which of the two searches was made.
    for (const Case& c : {Case{"3003", 3005, "fCD"}, Case{"abc-1", 3001, "fHinban"},
                          Case{"1000000000", 3001, "fHinban"}, Case{"abd-2", 3002, "fHinban"}}) {
        input_ = c.answer;
        w->Button4Click();
        EXPECT_EQ(w->TblHin.field("fCD").asInteger(), c.code) << c.answer;
        EXPECT_EQ(w->DBGrd5->SelectedField(), c.column) << c.answer;
        EXPECT_EQ(w->Combo1->currentIndex(), 0);
        EXPECT_EQ(w->PanelText(1), "登録件数 4／4 件");
    }
    // An empty input_ plays the user cancelling the input box. The row stays on 3002, where the
    // last search left it.
    input_.reset();
    w->Button4Click();
    EXPECT_EQ(w->TblHin.field("fCD").asInteger(), 3002) << "cancel changes nothing";
}

// Changing only the name is enough: the post itself empties fColor and writes 0 into a price left
// blank. The null check before the value check matters, as a null number could otherwise pass for
// 0.
TEST_F(HinWindow, APostClearsTheColourMarkAndBlankNumbers) {
    auto w = open();
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    EXPECT_FALSE(w->TblHin.field("fColor").isNull());
    // The mark shows only while "ｵｰﾄﾏｽﾀ表示" is down.
    ui::TableModel& model = *w->DBGrd5->Model();
    // Brings the grid's model up to date before row 0 is read through it. Row 0 is item 3001, the
    // lowest code.
    model.Refresh();
    const auto colourOf = [&](int row) { return model.data(model.index(row, 0), Qt::ForegroundRole); };
    EXPECT_FALSE(colourOf(0).isValid());
    w->SpAuto->setChecked(true);
    // setChecked() does not emit clicked, so the handler of the button is called separately after
    // its state is set.
    w->SpAutoClick();
    EXPECT_EQ(colourOf(0).value<QColor>(), QColor(255, 0, 0));
    w->TblHin.edit();
    w->TblHin.field("fMei").setText("鋼材２");
    w->TblHin.post();
    EXPECT_TRUE(w->TblHin.field("fColor").isNull());
    EXPECT_FALSE(w->TblHin.field("fTanka").isNull());
    EXPECT_EQ(w->TblHin.field("fTanka").asFloat(), 0.0);
}

// The picker writes into the item row while the user moves through the list, so that row has to be
// in edit first. It keeps the unit it found in FOldTani: from 式 the move to the last entry writes
// 本 at once, and the cancel button writes 式 back.
TEST_F(HinWindow, UnitPickerWritesAsItMovesAndCancelPutsTheOldUnitBack) {
    for (const auto& [code, unit] : {std::pair{1, "式"}, std::pair{2, "個"}, std::pair{3, "本"}}) {
        add(core::tablefile::M6TANI, "ZOLTTBL6", {{"fCode", code}, {"fMei", unit}});
    }
    auto w = open();
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->TblHin.edit();
    w->TblHin.field("fTani").setText("式");
    masters::TFrmSel1 picker(*w, masters::TFrmSel1::Kind::Unit);
    EXPECT_EQ(picker.windowTitle().toStdString(), "単位選択");
    EXPECT_EQ(picker.FOldTani, "式");
    EXPECT_EQ(picker.list().field("fMei").asString(), "式") << "the list starts on the item's unit";
    picker.list().last();
    // Moving the list by code does not stand for the user's move; this handler is what copies the
    // list's unit into the item.
    picker.DBLook1Change();
    EXPECT_EQ(w->TblHin.field("fTani").asString(), "本");
    picker.Button2Click();
    EXPECT_EQ(w->TblHin.field("fTani").asString(), "式");
}

// Typed as a user does: ＋ on the class page, then the keys into the grid. The first key lands in
// the new row's code cell and the class is stored as typed.
TEST_F(HinWindow, AClassTypedAfterPlusIsStoredAsTyped) {
    auto w = open(ItemMasterPage::Classes);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->DBGrd3->setFocus();
    QCoreApplication::processEvents();
    QToolButton* plus = nullptr;
    for (QToolButton* b : w->DBNav1->findChildren<QToolButton*>()) {
        if (b->text() == QString::fromUtf8("＋")) {
            plus = b;
        }
    }
    ASSERT_NE(plus, nullptr);
    QTest::mouseClick(plus, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The focus is asked for again before each character, because the first key can open an editor
    // inside the grid and the following ones then have to go there.
    const auto typeInto = [](const QString& text) {
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QCoreApplication::processEvents();
        }
    };
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The keys may belong to the grid itself or to an editor within it; both count as the grid
    // having the focus, before the typing and again after it.
    EXPECT_TRUE(QApplication::focusWidget() == w->DBGrd3 ||
                w->DBGrd3->isAncestorOf(QApplication::focusWidget()));
    typeInto("5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInto("100");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInto("Naisouzai");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCoreApplication::processEvents();
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages_.empty()) << messageTexts().front();
    EXPECT_EQ(classCodes(), (std::vector<int>{3, 4, 5, 7}));
    EXPECT_TRUE(QApplication::focusWidget() == w->DBGrd3 ||
                w->DBGrd3->isAncestorOf(QApplication::focusWidget()));
}

// Renaming a class moves its items along: the new code is the old one with its thousands replaced,
// so 3001, 3002 and 3005 become 5001, 5002 and 5005. Items already standing on a target code are
// counted and the user is asked before anything is written. A target class that exists is stopped
// by the table's key, without a question.
TEST_F(HinWindow, ClassCodeChange) {
    // An item in class 5 although there is no such class. It stands in the way of 3002, whose new
    // code would also be 5002.
    addItem(5002, "OLD", "古い品");
    auto w = open(ItemMasterPage::Classes);
    // 3 to 5: an item already at 5002 makes the window ask; Cancel keeps everything.
    ASSERT_TRUE(w->TblHme.findKey({3}));
    w->TblHme.edit();
    w->TblHme.field("fCD").setText("5");
    answer_ = ui::Answer::Cancel;
    // The refused post leaves the row in edit with 5 typed, so the second post below needs no new
    // edit() and differs only in the answer.
    EXPECT_THROW(w->TblHme.post(), ui::Abort);
    ASSERT_EQ(messages_.size(), 1U);
    EXPECT_NE(messages_[0].text.find("1 件"), std::string::npos) << messages_[0].text;
    EXPECT_EQ(classCodes(), (std::vector<int>{3, 4, 7}));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001, 5002}));
    answer_ = ui::Answer::Ok;
    w->TblHme.post();
    EXPECT_EQ(classCodes(), (std::vector<int>{4, 5, 7}));
    // Five items have become four: the moved 3002 and the old 5002 share one code, and only one
    // row can keep it.
    EXPECT_EQ(itemCodes(), (std::vector<int>{4001, 5001, 5002, 5005}));
    EXPECT_EQ(w->Combo1->count(), 4) << "the filter lists the classes again";

    // 5 to the existing 4: the key refuses the post and nothing moves.
    messages_.clear();
    ASSERT_TRUE(w->TblHme.findKey({5}));
    w->TblHme.edit();
    w->TblHme.field("fCD").setText("4");
    // No message has been shown and the items keep their codes, so the violation has to surface
    // before any item is moved. The row is still in edit afterwards, which is why it is cancelled
    // below.
    EXPECT_THROW(w->TblHme.post(), db::KeyViolation);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(itemCodes(), (std::vector<int>{4001, 5001, 5002, 5005}));
    w->TblHme.cancel();

    // 7 to 8 without items: no question.
    ASSERT_TRUE(w->TblHme.findKey({7}));
    w->TblHme.edit();
    w->TblHme.field("fCD").setText("8");
    w->TblHme.post();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(classCodes(), (std::vector<int>{4, 5, 8}));
}

// The delete is all or nothing. It can be refused at the question or stopped at the progress box,
// and in both cases ui::Abort is thrown and the class and its items remain; only the last attempt
// removes class 3 together with its three items.
TEST_F(HinWindow, ClassDeleteAsksAndTakesTheItems) {
    auto w = open(ItemMasterPage::Classes);
    ASSERT_TRUE(w->TblHme.findKey({3}));
    answer_ = ui::Answer::Cancel;
    EXPECT_THROW(w->TblHme.del(), ui::Abort);
    ASSERT_EQ(messageTexts(), (std::vector<std::string>{"分類ｺｰﾄﾞ '3' の品名ﾏｽﾀを全て削除します。"}));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
    answer_ = ui::Answer::Ok;
    // 中止 on the progress box: the class and its items stay.
    messages_.clear();
    ASSERT_TRUE(w->TblHme.findKey({3}));
    // The delete runs inside the helper, which stops it at the progress box and returns the texts
    // the box showed. The one text seen is for row 1 of 3, so the stop comes while the delete is
    // under way and the rows already handled have to be put back.
    const std::vector<QString> stopped =
        testsupport::StopOnProgressBox([&] { EXPECT_THROW(w->TblHme.del(), ui::Abort); });
    EXPECT_EQ(stopped, (std::vector<QString>{QStringLiteral("分類の品名ﾏｽﾀを削除しています 1 / 3 行")}));
    // Two messages: the question, answered with OK, and then the notice that the delete was
    // stopped.
    ASSERT_EQ(messageTexts().size(), 2U);
    EXPECT_EQ(messageTexts()[1], "\r\n分類の削除を中止しました。どの行も元のままです。");
    EXPECT_EQ(classCodes(), (std::vector<int>{3, 4, 7}));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
    ASSERT_TRUE(w->TblHme.findKey({3}));
    w->TblHme.del();
    EXPECT_EQ(classCodes(), (std::vector<int>{4, 7}));
    EXPECT_EQ(itemCodes(), (std::vector<int>{4001}));
}

// fSetFlg holds "1" for a set head, "2" for a member and nothing for other items. Typing 1 for a
// member asks first, because a head cannot be a member: accepting takes the item out of its set,
// and the post then opens the set dialog for the new head.
TEST_F(HinWindow, SetColumnAndTheMemberMadeAHead) {
    addSetRow(3001, 1, 3002);
    masters::SetItemFlag(tables(), 3001, "1");
    masters::SetItemFlag(tables(), 3002, "2");
    auto w = open();
    ASSERT_TRUE(w->TblHin.findKey({3002}));
    EXPECT_EQ(w->TblHin.field("fSetFlg").displayText(), "子品番");
    w->TblHin.edit();
    answer_ = ui::Answer::Cancel;
    // The text is accepted with words after the digit: "1 ｾｯﾄ" is read as 1 and so leads to the
    // question. Cancel throws out of setText and the flag stays "2".
    EXPECT_THROW(w->TblHin.field("fSetFlg").setText("1 ｾｯﾄ"), ui::Abort);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(masters::kMemberToHeadQuestion)}));
    EXPECT_EQ(w->TblHin.field("fSetFlg").asString(), "2");
    answer_ = ui::Answer::Ok;
    w->TblHin.field("fSetFlg").setText("1");
    w->TblHin.post();
    EXPECT_TRUE(setRows().empty()) << "it left set 3001 before it became a head";
    EXPECT_EQ(flagOf(3002), "1");
    // The dialog is looked for only after the events have run; nothing may assume that it is
    // already open when post() returns.
    QCoreApplication::processEvents();
    ASSERT_NE(w->SetDialog(), nullptr) << "a new head opens the set dialog";
    EXPECT_EQ(w->SetDialog()->CurrentSetCode(), 3002);
    // The global pointer and the window's own have to agree, both while the dialog lives and after
    // it is gone, as either one left behind would point to a freed dialog.
    EXPECT_EQ(masters::FrmSet1, w->SetDialog());
    w->SetDialog()->Button1Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->SetDialog(), nullptr) << "closing frees the dialog";
    EXPECT_EQ(masters::FrmSet1, nullptr);

    // Any other text clears the flag; "ｾｯﾄ" shows the head.
    ASSERT_TRUE(w->TblHin.findKey({3005}));
    w->TblHin.edit();
    w->TblHin.field("fSetFlg").setText("x");
    EXPECT_EQ(w->TblHin.field("fSetFlg").asString(), "");
    w->TblHin.cancel();
    // The column shows the flag's meaning; its editor starts from the flag itself.
    struct Shown {
        const char* flag;
        const char* display;
    };
    // "3" is a flag with no meaning of its own: the cell shows nothing for it, yet the editor
    // still receives "3". The starting text "?" proves that the handler writes its result even
    // when that is empty.
    for (const Shown& c : {Shown{"1", "ｾｯﾄ"}, Shown{"2", "子品番"}, Shown{"", ""}, Shown{"3", ""}}) {
        w->TblHin.edit();
        w->TblHin.field("fSetFlg").setString(c.flag);
        std::string text = "?";
        w->TblHinfSetFlgGetText(w->TblHin.field("fSetFlg"), text, true);
        EXPECT_EQ(text, c.display) << c.flag;
        EXPECT_EQ(w->TblHin.field("fSetFlg").displayText(), c.display) << c.flag;
        w->TblHinfSetFlgGetText(w->TblHin.field("fSetFlg"), text, false);
        EXPECT_EQ(text, c.flag);
        w->TblHin.cancel();
    }
}

// Row numbers within a set run from 1 without gaps, and the members' flags follow the rows.
// Inserting shifts the later rows up by one, deleting closes the gap, and changing a member clears
// the old one's flag and marks the new one.
TEST_F(HinWindow, SetDialogNumbersRowsAndRefusesMembers) {
    masters::SetItemFlag(tables(), 3001, "1");
    addItem(3003, "M-3", "部材3");
    addItem(3004, "M-4", "部材4");
    for (int gyo = 1; gyo <= 3; ++gyo) {
        addSetRow(3001, gyo, 3001 + gyo);
        masters::SetItemFlag(tables(), 3001 + gyo, "2");
    }
    auto w = open();
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->SpSet2Click();
    masters::TFrmSet1& d = *w->SetDialog();
    ASSERT_EQ(d.CurrentSetCode(), 3001);
    db::Table& rows = d.TblSet2;
    ASSERT_EQ(rows.recordCount(), 3);

    // Refusals: a code that does not exist, a set head.
    rows.first();
    rows.insert();
    EXPECT_THROW(rows.field("fHinCD").setText("9999"), ui::Abort);
    // Tried in the same inserted row, since a refused code leaves the insert open. 3001 exists,
    // but it is a set head, and a head cannot be a member.
    EXPECT_THROW(rows.field("fHinCD").setText("3001"), ui::Abort);
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{
                  "品名ﾏｽﾀ ｺｰﾄﾞ '9999' は存在しません。",
                  "品名ﾏｽﾀ ｺｰﾄﾞ '3001' はｾｯﾄ品番です。ｾｯﾄ品番は子品番として指定できません。"}));
    rows.cancel();

    // Insert before row 2 of 3: the new row shows 2 while it is typed and takes that place.
    rows.first();
    rows.next();
    rows.insert();
    EXPECT_EQ(rows.field("fGyo").displayText(), "2");
    rows.field("fHinCD").setText("4001");
    rows.post();
    using Row = ItemMasterFixture::SetRowView;
    EXPECT_EQ(setRows(), (std::vector<Row>{{3001, 1, 3002, 3001, 3002},
                                           {3001, 2, 4001, 3001, 4001},
                                           {3001, 3, 3003, 3001, 3003},
                                           {3001, 4, 3004, 3001, 3004}}));
    EXPECT_EQ(flagOf(4001), "2");

    // Delete row 2 of 4: rows 3 and 4 become 2 and 3, and 4001 is a member of no set any more.
    QCoreApplication::processEvents();
    // Rows are found by the set's code and the line number, so the key of a member changes
    // whenever a row before it is inserted or deleted.
    ASSERT_TRUE(rows.findKey({3001, 2}));
    rows.del();
    EXPECT_EQ(setRows(),
              (std::vector<Row>{
                  {3001, 1, 3002, 3001, 3002}, {3001, 2, 3003, 3001, 3003}, {3001, 3, 3004, 3001, 3004}}));
    EXPECT_EQ(flagOf(4001), "");

    // A member changed in place: the old member leaves its flag, the new one gets "2".
    QCoreApplication::processEvents();
    ASSERT_TRUE(rows.findKey({3001, 1}));
    rows.edit();
    rows.field("fHinCD").setText("4001");
    rows.post();
    EXPECT_EQ(flagOf(3002), "");
    EXPECT_EQ(flagOf(4001), "2");
    EXPECT_EQ(setRows().front(), (Row{3001, 1, 4001, 3001, 4001}));
}

TEST_F(HinWindow, ASetMemberTypedAfterARefusedCodeIsFlaggedLikeTheFirst) {
    masters::SetItemFlag(tables(), 3001, "1");
    auto w = open();
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->SpSet2Click();
    masters::TFrmSet1& d = *w->SetDialog();
    ASSERT_EQ(d.CurrentSetCode(), 3001);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    TZEGrid& grid = *d.DBGrd7;
    grid.setFocus();
    // Several rounds with a short wait, because handling one event can queue another and a single
    // pass may return before the focus has moved to its new widget.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    };
    settle();
    // Each character goes to the widget that has the focus when it is typed.
    const auto typeInto = [&](std::string_view text) {
        for (const char c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(QChar(c)));
            settle();
        }
    };
    const auto typed = [&](const char* text, Qt::Key then) {
        typeInto(text);
        QTest::keyClick(QApplication::focusWidget(), then);
        settle();
    };
    // A click into the code cell of the row being typed.
    const auto clickCode = [&] {
        // The row is read at the moment of the click, since ＋ changes the current row. Column 1 is
        // the code cell, and visualRect() gives viewport coordinates, which is why the click goes
        // to the viewport and not to the grid.
        const QRect cell = grid.visualRect(grid.model()->index(grid.currentIndex().row(), 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    };
    const auto plus = [&] {
        QTest::mouseClick(d.DBNav2->button(masters::DBNavigator::nbInsert), Qt::LeftButton);
        settle();
        clickCode();
    };
    // ＋, the first member's code, Tab over the name to the factor.
    plus();
    typed("3002", Qt::Key_Tab);
    typeInto("2");
    // ＋ again; a code that does not exist is refused and corrected in the same cell.
    plus();
    // Tab makes the cell hand over its text, and that is when the code is checked and refused.
    typed("9999", Qt::Key_Tab);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"品名ﾏｽﾀ ｺｰﾄﾞ '9999' は存在しません。"});
    clickCode();
    typed("3005", Qt::Key_Tab);
    QTest::keyClick(&grid, Qt::Key_Tab);
    settle();
    typeInto("3");
    // 閉じる asks about the row being typed; はい stores it.
    answer_ = ui::Answer::Yes;
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    settle();
    // Only the last message is looked at, as the refusal of 9999 is still in the list.
    EXPECT_EQ(messageTexts().back(), masters::MasterWindow::kSaveQuestion);

    // ＋ on row 1 put the new row in its place.
    using Row = ItemMasterFixture::SetRowView;
    EXPECT_EQ(setRows(), (std::vector<Row>{{3001, 1, 3005, 3001, 3005}, {3001, 2, 3002, 3001, 3002}}));
    EXPECT_EQ(flagOf(3002), "2");
    EXPECT_EQ(flagOf(3005), "2") << "the corrected member is a member like the first";
    EXPECT_EQ(w->SetDialog(), nullptr) << "the dialog closed";
}

TEST_F(HinWindow, ASetRowWithoutACodeKeepsTheSetDialogOpen) {
    masters::SetItemFlag(tables(), 3001, "1");
    auto w = open();
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->SpSet2Click();
    masters::TFrmSet1& d = *w->SetDialog();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.TblSet2.insert();
    // Only the multiplier is filled in, so the row counts as typed but has no member code, and the
    // post that はい leads to cannot succeed.
    d.TblSet2.field("fbai").setText("2");
    answer_ = ui::Answer::Yes;
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(masters::MasterWindow::kSaveQuestion),
                                                        "\r\n品ｺｰﾄﾞ を入力してください。"}));
    // This has to stop the test when it fails: d refers to the dialog, and the lines below must
    // not use it once it has been freed.
    ASSERT_EQ(w->SetDialog(), &d);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.TblSet2.state(), db::TableState::Insert);
    // Given up (いいえ), the row goes and the dialog closes.
    answer_ = ui::Answer::No;
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(setRows().empty());
    EXPECT_EQ(w->SetDialog(), nullptr);
}

// The item master asks as every master window does when it closes with a row typed: a name typed
// over 3001's and 閉じる clicked. ｷｬﾝｾﾙ keeps the window, はい stores the name. An open set dialog
// with a row typed asks first; ｷｬﾝｾﾙ there keeps both windows, いいえ gives its row up.
TEST_F(HinWindow, ClosingWithARowTypedAsks) {
    masters::SetItemFlag(tables(), 3005, "1");
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    TZEGrid& grid = *w->DBGrd5;
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    const std::vector<std::string> shown = fields(grid);
    grid.setSelectedIndex(static_cast<int>(std::find(shown.begin(), shown.end(), "fMei") - shown.begin()));
    grid.setFocus();
    QApplication::processEvents();
    for (const char c : std::string_view("Steel")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(QChar(c)));
        QApplication::processEvents();
    }
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    ASSERT_EQ(grid.InplaceEditor()->text(), "Steel");
    const std::string question(masters::MasterWindow::kSaveQuestion);
    // Reads the name through a table object of its own, so it sees what is stored and not the text
    // still waiting in the window's grid or edit buffer. An empty result means that the item was
    // not found.
    const auto nameOf3001 = [this] {
        db::Table items(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        items.open();
        return items.findKey({3001}) ? items.field("fMei").asString() : std::string();
    };

    answer_ = ui::Answer::Cancel;
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{question});
    EXPECT_TRUE(w->isVisible());
    // The name typed is still only in the window; the stored one is unchanged after ｷｬﾝｾﾙ.
    EXPECT_EQ(nameOf3001(), "鋼材");

    // The set dialog, opened on 3005, with a member typed.
    QTest::mouseClick(w->SpSet, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(w->SetDialog(), nullptr);
    masters::TFrmSet1& d = *w->SetDialog();
    // The dialog opens on 3005, the only set head, although the item grid stands on 3001. The set
    // has no rows yet, and the dialog starts with an insert already open.
    ASSERT_EQ(d.CurrentSetCode(), 3005);
    ASSERT_EQ(d.TblSet2.state(), db::TableState::Insert);
    d.TblSet2.field("fHinCD").setText("4001");
    messages_.clear();
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QApplication::processEvents();
    // Exactly one message: ｷｬﾝｾﾙ in the set dialog ends the closing there, and the window does not
    // go on to ask about its own row.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{question}) << "the set dialog's question";
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(w->SetDialog(), &d);
    EXPECT_TRUE(d.isVisible());

    answer_ = ui::Answer::No;
    // Closed with いいえ to drop the typed member. From here on d must not be used, since the dialog
    // is gone.
    d.close();
    QApplication::processEvents();
    EXPECT_EQ(w->SetDialog(), nullptr);
    EXPECT_TRUE(setRows().empty());
    answer_ = ui::Answer::Yes;
    messages_.clear();
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QApplication::processEvents();
    // The row of 3001 has stayed pending through the whole detour over the set dialog, so the
    // window still asks its question, once, and はい now stores the name.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{question});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(nameOf3001(), "Steel");
}

// The set and category columns typed as a user types. A set head's name changed opens no set
// dialog. "1" in the ｾｯﾄ cell of 3005, then Down: the set dialog opens on 3005 beside the window,
// and the keys typed on stay in the item grid, in the next row's cell. A category the category
// master has not is refused with a message; the cell keeps the keys and takes one that exists.
TEST_F(HinWindow, TheSetAndCategoryColumnsTypedAsAUserTypes) {
    add(core::tablefile::M7HINCD, "ZOLTTBL6", {{"fCD", 100}, {"fMei", "材料"}});
    masters::SetItemFlag(tables(), 3001, "1");
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    TZEGrid& grid = *w->DBGrd5;
    const std::vector<std::string> shown = fields(grid);
    const auto column = [&shown](const char* field) {
        return static_cast<int>(std::find(shown.begin(), shown.end(), field) - shown.begin());
    };
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    };
    // The keys go to the widget that has them, as a keyboard's do.
    const auto keysAt = [] {
        // A missing focus is recorded as a failure and null is returned; the callers then skip the
        // key instead of sending it to a null widget.
        QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus, nullptr) << "no widget has the keys";
        return focus;
    };
    const auto key = [&](Qt::Key k) {
        if (QWidget* focus = keysAt()) {
            QTest::keyClick(focus, k);
        }
        settle();
    };
    const auto typeInto = [&](const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            if (QWidget* focus = keysAt()) {
                QTest::keyClicks(focus, QString(QChar(*c)));
            }
            settle();
        }
    };
    const auto categoryOf4001 = [this] {
        db::Table items(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        items.open();
        // -1 means that the item was not found, which keeps it apart from any category the test
        // expects.
        return items.findKey({4001}) ? items.field("fHinsyu").asInteger() : -1;
    };

    ASSERT_TRUE(w->TblHin.findKey({3001}));
    grid.setSelectedIndex(column("fMei"));
    grid.setFocus();
    settle();
    typeInto("Steel");
    // Down leaves the row and so posts it. 3001 is already a set head, and a post that does not
    // newly make a head must not open the dialog.
    key(Qt::Key_Down);
    ASSERT_EQ(w->TblHin.field("fCD").asInteger(), 3002);
    EXPECT_EQ(w->SetDialog(), nullptr) << "no new set, no dialog";

    key(Qt::Key_Down);
    ASSERT_EQ(w->TblHin.field("fCD").asInteger(), 3005);
    grid.setSelectedIndex(column("fSetFlg"));
    typeInto("1");
    // This post turns 3005 into a head and opens the dialog. The "1" typed next must land in the
    // set cell of 4001, the row Down moved to, so the dialog may not take the focus when it
    // appears.
    key(Qt::Key_Down);
    typeInto("1");
    EXPECT_EQ(flagOf(3005), "1");
    ASSERT_NE(w->SetDialog(), nullptr);
    EXPECT_TRUE(w->SetDialog()->isVisible());
    EXPECT_EQ(w->SetDialog()->CurrentSetCode(), 3005);
    EXPECT_EQ(QApplication::activeWindow(), w.get());
    EXPECT_EQ(w->TblHin.field("fCD").asInteger(), 4001);
    ASSERT_NE(grid.InplaceEditor(), nullptr) << "the key typed after the post is in the item grid";
    EXPECT_EQ(grid.InplaceEditor()->text(), "1");
    EXPECT_EQ(QApplication::focusWidget(), grid.InplaceEditor());
    // Checked from the other side as well: the key did not reach the dialog's rows.
    EXPECT_FALSE(w->SetDialog()->TblSet2.modified());
    // Escape drops the "1" typed into 4001, so that the row is clean again and the category test
    // below starts without a pending set flag.
    key(Qt::Key_Escape);
    EXPECT_FALSE(w->TblHin.modified());
    EXPECT_TRUE(messages_.empty()) << messageTexts().front();

    grid.setSelectedIndex(column("fHinsyu"));
    typeInto("777");
    key(Qt::Key_Tab);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"品種ｺｰﾄﾞ '777' は存在しません。"});
    EXPECT_EQ(grid.SelectedField(), "fHinsyu");
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), grid.InplaceEditor());
    // The category may be null before the typing, so that is asked first; either way 777 must not
    // have reached the field.
    EXPECT_TRUE(w->TblHin.field("fHinsyu").isNull() || w->TblHin.field("fHinsyu").asInteger() != 777);
    // The new keys replace the refused ones. Had they been added to them, the cell would hold
    // 777100 instead of 100.
    typeInto("100");
    key(Qt::Key_Tab);
    // Up leaves the row and posts it, so the category can then be read from the stored table.
    key(Qt::Key_Up);
    EXPECT_EQ(messages_.size(), 1U);
    EXPECT_EQ(categoryOf4001(), 100);
    w->SetDialog()->close();
}

// The item master's numbers refused as their cells hand them over: the refusal, then what the
// field takes; the set rows' multiplier alike. (The grids' cells are typed in the master windows'
// typing tests; these fields share their rules.)
TEST_F(HinWindow, ARefusedNumberSaysWhatItsFieldTakes) {
    auto w = open();
    masters::SetItemFlag(tables(), 3001, "1");
    addSetRow(3001, 1, 3002);
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->SpSet2Click();
    ASSERT_NE(w->SetDialog(), nullptr);
    db::Table& setRows = w->SetDialog()->TblSet2;
    struct Case {
        db::Table* table;
        const char* field;
        const char* typed;
        std::string refusal;
    };
    // The first line of a refusal says what is wrong with the text, the second what the field
    // takes. 8.5 is a number but no integer; 99999 is an integer but above the 9999 a category may
    // have, so its first line speaks of the range and not of the form.
    const std::vector<Case> cases{
        {&w->TblHin, "fTanka", "1.2.3",
         "'1.2.3' は有効な数値ではありません\r\n単価 は数値で入力してください（小数も入力できます）。"},
        {&w->TblHin, "fKake2", "1-2",
         "'1-2' は有効な数値ではありません\r\n歩掛２ は数値で入力してください（小数も入力できます）。"},
        {&w->TblHin, "fRi1", "8.5",
         "'8.5' は有効な整数値ではありません\r\n率１ は -32768～32767 の整数で入力してください。"},
        {&w->TblHin, "fHinsyu", "99999",
         "99999 は範囲外の値です\r\n品種 は 9999 以下の整数で入力してください。"},
        {&w->TblHin, "fCD", "30a1",
         "'30a1' は有効な整数値ではありません\r\nコード は 1001～90999 の整数で入力してください。"},
        {&setRows, "fbai", "2x",
         "'2x' は有効な整数値ではありません\r\n倍数 は -32768～32767 の整数で入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        db::Table& t = *c.table;
        t.first();
        t.edit();
        try {
            t.field(c.field).setText(c.typed);
            // ADD_FAILURE does not leave the test, so the cancel below still runs and the
            // remaining cases start from a table that is not in edit.
            ADD_FAILURE() << "taken";
        } catch (const db::FieldValueError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
        t.cancel();
    }
    w->SetDialog()->close();
}

// The layout is written when the window closes through done(), and a reset works in the same
// place: it sets a flag, and the closing then removes the file. That is why a reset changes
// nothing on the open window and asks the user to close it. Each block ends its window before the
// next one opens and reads the file.
TEST_F(HinWindow, LayoutResetGivesTheDefaultColumnsAtTheNextOpening) {
    {
        auto w = open();
        w->DBGrd5->setColumns({{"fCD", "コード", 60}, {"fMei", "品  名", 200}});
        w->done(QDialog::Rejected);
    }
    EXPECT_TRUE(fs::exists(root_ / "items" / "M8hincol.dat"));
    {
        auto w = open();
        EXPECT_EQ(fields(*w->DBGrd5), (std::vector<std::string>{"fCD", "fMei"}));
        w->SpResetClick();
        EXPECT_TRUE(w->FLayoutReset);
        EXPECT_EQ(messageTexts().back(), "表示を有効にするには一旦画面を閉じてください。");
        w->done(QDialog::Rejected);
    }
    EXPECT_FALSE(fs::exists(root_ / "items" / "M8hincol.dat"));
    {
        auto w = open();
        EXPECT_EQ(fields(*w->DBGrd5), defaultFields());
    }
    // An unreadable layout gives the defaults too.
    std::ofstream(root_ / "items" / "M8hincol.dat", std::ios::binary) << "garbage";
    auto w = open();
    EXPECT_EQ(fields(*w->DBGrd5), defaultFields());
}

// 表示設定 waits disabled until the main window hands in its column dialog, which then gets the
// window itself.
TEST_F(HinWindow, ColumnSettingsOpenTheDialogHandedIn) {
    auto w = open();
    EXPECT_FALSE(w->SpColEdit->isEnabled());
    // Captured by reference in the callback, so it has to outlive the window's use of it; the
    // callback is taken away again at the end.
    TFrmHin* shownFor = nullptr;
    w->SetColumnDialog([&shownFor](TFrmHin& window) { shownFor = &window; });
    ASSERT_TRUE(w->SpColEdit->isEnabled());
    w->SpColEdit->click();
    EXPECT_EQ(shownFor, w.get());
    w->SetColumnDialog({});
    EXPECT_FALSE(w->SpColEdit->isEnabled());
}

// A category refers to a formula by code, and the code has to exist in the formula table: 2 is
// refused, 1 is taken, and an empty text clears the field to null. The formula's name is not
// stored with the category but looked up for display.
TEST_F(HinWindow, CategoriesTakeExistingFormulasAndShowTheirNames) {
    add(core::tablefile::M7HINCD, "ZOLTTBL6", {{"fCD", 100}, {"fMei", "材料"}});
    add(core::tablefile::M7HINCD, "ZOLTTBL6", {{"fCD", 200}, {"fMei", "機器"}});
    add(core::tablefile::M6FUK, "ZOLTTBL6", {{"fCD", 1}, {"fMei", "式A"}});
    auto w = open(ItemMasterPage::Categories);
    EXPECT_EQ(w->PanelText(0), "品種コード番号（数字４桁以内 重複はできません。）");
    ASSERT_TRUE(w->TblHsy.findKey({100}));
    w->TblHsy.edit();
    EXPECT_THROW(w->TblHsy.field("fFTanCD").setText("2"), ui::Abort);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"\r\n複合単価式が設定されていません"}));
    w->TblHsy.field("fFTanCD").setText("1");
    ui::TableModel& model = *w->DBGrd1->Model();
    ASSERT_TRUE(model.CalculatedText);
    // The row has not been posted yet, so the name follows the code in the edit buffer, and it
    // goes empty as soon as the code is cleared.
    EXPECT_EQ(model.CalculatedText(w->TblHsy, "fFTanMei"), "式A");
    w->TblHsy.field("fFTanCD").setText("");
    EXPECT_TRUE(w->TblHsy.field("fFTanCD").isNull());
    EXPECT_EQ(model.CalculatedText(w->TblHsy, "fFTanMei"), "");
    w->TblHsy.cancel();

    // A double click in the category list fills the class's category.
    w->ShowPage(ItemMasterPage::Classes);
    ASSERT_TRUE(w->TblHme.findKey({4}));
    // The double click fills the field selected in the class grid, so the category column has to
    // be chosen first.
    w->DBGrd3->setSelectedIndex(1);
    ASSERT_EQ(w->DBGrd3->SelectedField(), "fHinsyu");
    ASSERT_TRUE(w->TblHsy.findKey({200}));
    w->DBGrd4DblClick();
    EXPECT_EQ(w->TblHme.field("fHinsyu").asInteger(), 200);
    // The class table was only browsing before, so the double click starts the edit itself. It
    // leaves the row unposted, and the user can still cancel.
    EXPECT_EQ(w->TblHme.state(), db::TableState::Edit);
}

TEST_F(HinWindow, ATableErrorAtOpeningIsShownOnceAndTheWindowOpensClosed) {
    // The table is dropped before the window is made, so its opening meets the error. One message
    // is expected although several parts of the window depend on the items, and the class filter
    // stays empty.
    db::Database::open(db::Location::folderAt(root_ / "items"))->dropTable(core::tablefile::M8HINMEI);
    auto w = open();
    EXPECT_EQ(messages_.size(), 1U);
    EXPECT_FALSE(w->TblHin.active());
    EXPECT_EQ(w->PanelText(1), "ﾌｧｲﾙは閉じています");
    EXPECT_EQ(w->Combo1->count(), 0);
}

TEST_F(HinWindow, StartPageWithoutARegisteredItemMaster) {
    EXPECT_EQ(masters::StartPageFor(*dbm_, ItemMasterPage::Items), ItemMasterPage::Items);
    // Empties the list of registered item masters. Without one, the items and classes pages have
    // nothing to show, so both lead to the folder page with a warning; the categories page does
    // not depend on it and opens as asked, silently.
    db::Database::open(db::Location::folderAt(root_ / "work"))->emptyTable(core::tablefile::M6hink);
    for (ItemMasterPage page : {ItemMasterPage::Items, ItemMasterPage::Classes}) {
        messages_.clear();
        EXPECT_EQ(masters::StartPageFor(*dbm_, page), ItemMasterPage::Folders);
        EXPECT_EQ(messageTexts(), (std::vector<std::string>{std::string(masters::kNoItemMasterWarning)}));
    }
    messages_.clear();
    EXPECT_EQ(masters::StartPageFor(*dbm_, ItemMasterPage::Categories), ItemMasterPage::Categories);
    EXPECT_TRUE(messages_.empty());
    auto w = open(masters::StartPageFor(*dbm_, ItemMasterPage::Items));
    EXPECT_EQ(w->PgcHin->currentWidget(), w->Tbs4);
    // The navigator is shared by the pages, so opening a page also has to bind it to that page's
    // table; otherwise its buttons would act on another one.
    EXPECT_EQ(w->DBNav1->DataSource(), &w->DsrHik) << "the folder list is edited on its page";
    EXPECT_EQ(w->PanelText(1), "登録件数 0 件");
}

}  // namespace
