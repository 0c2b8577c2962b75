// Scenario (d) of typing as a user does: 品名管理's class and item pages, with the program's own
// message boxes. Key events go into the focused widget, ＋ is clicked on the navigator; then the
// stored rows and which window and cell have the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/ui/tzegrid.h"
#include "masters/codemaster.h"
#include "masters/dbnavigator.h"
#include "masters/itemmaster.h"
#include "masters/masterwindow.h"
#include "masters/tfrmhat.h"
#include "masters/tfrmhin.h"
#include "masters/tfrmset1.h"
#include "masters/tfrmtani.h"
#include "masters/tfrmtis.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/messagedialogs.h"
#include "platform/ui/tablemodel.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/modalwatch.h"

namespace itemmaster_typing {

using masters::ItemMasterPage;
using masters::TFrmHin;

// (d) 品名管理 typed as a user does, with the program's own message boxes: key events into the
// focused widget, ＋ clicked on the navigator, then the stored rows and where the keys are.
class HinTyping : public hintest::ItemMasterFixture {
protected:
    void SetUp() override {
        ui::installMessageDialogs();
        ui::setMessagePresenter({});
        closer_.setInterval(20);
        QObject::connect(&closer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            boxes_.push_back(box->text().toStdString());
            owners_.push_back(box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr);
            QTest::keyClick(box, Qt::Key_Return);
        });
        closer_.start();
    }
    void TearDown() override { closer_.stop(); }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
        settle();
    }
    // Characters typed one by one; kana as a keyboard's input method hands them over, as text
    // without a key code.
    static void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            if (c.unicode() < 0x80) {
                QTest::keyClicks(target, QString(c));
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(target, &release);
            }
            settle();
        }
    }
    static void plus(TFrmHin& w) {
        QToolButton* button = w.DBNav1->button(masters::DBNavigator::nbInsert);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static bool keysIn(const QWidget* grid) {
        const QWidget* f = QApplication::focusWidget();
        return f != nullptr && (f == grid || grid->isAncestorOf(f));
    }
    // The cells typed in turn from the current one: each step's column, its text, then Tab.
    struct Cell {
        const char* field;
        QString text;
    };
    static void typeCells(const TZEGrid& grid, const std::vector<Cell>& cells) {
        for (const Cell& c : cells) {
            ASSERT_EQ(grid.SelectedField(), c.field);
            type(c.text);
            press(Qt::Key_Tab);
        }
    }
    std::unique_ptr<TFrmHin> shown(ItemMasterPage page) {
        auto w = std::make_unique<TFrmHin>(*dbm_);
        w->ShowPage(page);
        w->resize(1000, 700);
        // Modal, as the menu opens it: the keys go back into a modal window after its boxes.
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    struct ClassRow {
        int code;
        int category;
        std::string name;
        bool operator==(const ClassRow&) const = default;
    };
    std::vector<ClassRow> classRows() {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M7HIMST));
        t.open();
        std::vector<ClassRow> out;
        for (t.first(); !t.eof(); t.next()) {
            out.push_back(
                {t.field("fCD").asInteger(), t.field("fHinsyu").asInteger(), t.field("fMei").asString()});
        }
        return out;
    }
    struct ItemRow {
        int code;
        std::string partNumber;
        std::string name;
        double price;
        int category;
        bool operator==(const ItemRow&) const = default;
    };
    std::optional<ItemRow> itemRow(int code) {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
        t.open();
        if (!t.findKey({code})) {
            return std::nullopt;
        }
        return ItemRow{code, t.field("fHinban").asString(), t.field("fMei").asString(),
                       t.field("fTanka").asFloat(), t.field("fHinsyu").asInteger()};
    }

    QTimer closer_;
    std::vector<std::string> boxes_;
    std::vector<QWidget*> owners_;
    testsupport::ModalWatch modalWatch_;
};

TEST_F(HinTyping, ClassesTypedAfterPlusAndARefusedPost) {
    auto w = shown(ItemMasterPage::Classes);
    // The page opened from the menu has the keys in its grid.
    ASSERT_TRUE(keysIn(w->DBGrd3));
    plus(*w);
    ASSERT_TRUE(keysIn(w->DBGrd3));
    typeCells(*w->DBGrd3, {{"fCD", "5"}, {"fHinsyu", "100"}});
    type(QString::fromUtf8("内装材"));
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(w->PanelText(1), "登録件数 4 件");

    // No code: the post is refused by a box of this window, closed with Enter; the keys are back
    // in the row, on its code cell, where the code is typed then.
    plus(*w);
    press(Qt::Key_Tab);
    typeCells(*w->DBGrd3, {{"fHinsyu", "200"}});
    type(QString::fromUtf8("外装材"));
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("コード"), std::string::npos) << boxes_[0];
    EXPECT_EQ(owners_[0], w.get()) << "the box is the item master window's own";
    EXPECT_EQ(QApplication::activeWindow(), w.get());
    ASSERT_TRUE(keysIn(w->DBGrd3));
    EXPECT_EQ(w->TblHme.state(), db::TableState::Insert);
    // The cursor and its mark stay on the new row, not on the row below it.
    const QModelIndex cursor = w->DBGrd3->currentIndex();
    EXPECT_TRUE(w->DBGrd3->Model()->isInsertRow(cursor.row())) << "row " << cursor.row();
    const QModelIndexList marked = w->DBGrd3->selectionModel()->selectedIndexes();
    EXPECT_TRUE(marked.size() == 1 && marked.front() == cursor)
        << marked.size() << " cells marked, the first in row "
        << (marked.empty() ? -1 : marked.front().row());
    // The cursor is on the cell the message is about: the code typed next does not replace the name.
    EXPECT_EQ(w->DBGrd3->SelectedField(), "fCD");
    typeCells(*w->DBGrd3, {{"fCD", "6"}});
    press(Qt::Key_Down);

    const std::vector<ClassRow> expected{
        {3, 100, "分類"}, {4, 100, "分類"}, {5, 100, "内装材"}, {6, 200, "外装材"}, {7, 100, "分類"}};
    EXPECT_EQ(classRows(), expected);
    EXPECT_EQ(w->PanelText(1), "登録件数 5 件");
    EXPECT_EQ(w->TblHme.state(), db::TableState::Browse);
    EXPECT_EQ(QApplication::activeWindow(), w.get());
    EXPECT_TRUE(keysIn(w->DBGrd3));
}

TEST_F(HinTyping, ItemsTypedAfterPlusTakeTheirClassesCategory) {
    add(core::tablefile::M7HIMST, "ZOLTHIN6", {{"fCD", 5}, {"fHinsyu", 300}, {"fMei", "内装材"}});
    auto w = shown(ItemMasterPage::Items);
    // The keys where the page leaves them (a tool button of its bar); ＋ does not take them.
    w->SpGyoSel->setFocus();
    settle();
    plus(*w);
    ASSERT_TRUE(keysIn(w->DBGrd5));
    typeCells(*w->DBGrd5, {{"fCD", "5001"}, {"fHinban", "N-1"}, {"fMei", QString::fromUtf8("ボード")}});
    press(Qt::Key_Tab);  // the unit
    typeCells(*w->DBGrd5, {{"fTanka", "1200"}});
    press(Qt::Key_Down);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(itemRow(5001), (ItemRow{5001, "N-1", "ボード", 1200, 300}));
    EXPECT_EQ(w->PanelText(1), "登録件数 5／5 件");

    // A code of a class that does not exist: refused by a box of this window at once, closed
    // with Enter; the keys and the cursor are back in the code cell of the new row, where the
    // code is corrected and the row typed on.
    plus(*w);
    type("8001");
    press(Qt::Key_Tab);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("分類 '8' がありません"), std::string::npos) << boxes_[0];
    EXPECT_EQ(owners_[0], w.get()) << "the box is the item master window's own";
    EXPECT_EQ(QApplication::activeWindow(), w.get());
    ASSERT_TRUE(keysIn(w->DBGrd5));
    EXPECT_EQ(w->TblHin.state(), db::TableState::Insert);
    EXPECT_TRUE(w->TblHin.field("fCD").isNull());
    const QModelIndex cursor = w->DBGrd5->currentIndex();
    EXPECT_TRUE(w->DBGrd5->Model()->isInsertRow(cursor.row())) << "row " << cursor.row();
    EXPECT_EQ(w->DBGrd5->SelectedField(), "fCD");
    const QModelIndexList marked = w->DBGrd5->selectionModel()->selectedIndexes();
    EXPECT_TRUE(marked.size() == 1 && marked.front() == cursor) << marked.size() << " cells marked";
    typeCells(*w->DBGrd5, {{"fCD", "5002"}, {"fHinban", "N-2"}});
    press(Qt::Key_Down);
    // Refused again: the code stays in its cell, selected; Esc gives the cell up, and a second
    // Esc drops the new row.
    plus(*w);
    type("8002");
    press(Qt::Key_Tab);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(w->DBGrd5->SelectedField(), "fCD");
    ASSERT_NE(w->DBGrd5->InplaceEditor(), nullptr);
    EXPECT_EQ(w->DBGrd5->InplaceEditor()->selectedText(), "8002");
    press(Qt::Key_Escape);
    EXPECT_EQ(w->DBGrd5->InplaceEditor(), nullptr);
    EXPECT_EQ(w->TblHin.state(), db::TableState::Insert);
    press(Qt::Key_Escape);
    EXPECT_EQ(w->TblHin.state(), db::TableState::Browse);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(itemRow(5002), (ItemRow{5002, "N-2", "", 0, 300}));
    EXPECT_FALSE(itemRow(8001).has_value());
    EXPECT_FALSE(itemRow(8002).has_value());
    EXPECT_EQ(w->PanelText(1), "登録件数 6／6 件");
    EXPECT_EQ(w->TblHin.state(), db::TableState::Browse);
    EXPECT_EQ(QApplication::activeWindow(), w.get());
    EXPECT_TRUE(keysIn(w->DBGrd5));
}

// A duplicate code refused at the post (↓ after the name): after the box the cursor is on the code
// cell, so the corrected code replaces the code and the name stays.
TEST_F(HinTyping, ADuplicateCodeSendsTheCursorToTheCode) {
    auto w = shown(ItemMasterPage::Items);
    w->TblHin.last();
    w->DBGrd5->setFocus();
    settle();
    press(Qt::Key_Down);
    ASSERT_EQ(w->TblHin.state(), db::TableState::Insert);
    typeCells(*w->DBGrd5, {{"fCD", "3001"}, {"fHinban", "D-1"}});
    ASSERT_EQ(w->DBGrd5->SelectedField(), "fMei");
    type("dup");
    press(Qt::Key_Down);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("重複"), std::string::npos) << boxes_[0];
    EXPECT_EQ(QApplication::activeWindow(), w.get());
    ASSERT_TRUE(keysIn(w->DBGrd5));
    EXPECT_EQ(w->TblHin.state(), db::TableState::Insert);
    EXPECT_EQ(w->DBGrd5->SelectedField(), "fCD");
    type("3007");
    press(Qt::Key_Down);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(itemRow(3007), (ItemRow{3007, "D-1", "dup", 0, 100}));
    EXPECT_EQ(itemRow(3001), (ItemRow{3001, "ABC-1", "鋼材", 0, 0}));
}

// ✓ while a cell is being typed into stores what the cell shows: on a new row (its name) and on an
// existing row, where ✓ is offered as soon as the cell is edited.
TEST_F(HinTyping, PostTakesTheCellBeingTyped) {
    auto w = shown(ItemMasterPage::Items);
    QToolButton* post = w->DBNav1->button(masters::DBNavigator::nbPost);
    w->TblHin.last();
    w->DBGrd5->setFocus();
    settle();
    press(Qt::Key_Down);
    typeCells(*w->DBGrd5, {{"fCD", "3006"}, {"fHinban", "K-6"}});
    type(QString::fromUtf8("点検口枠"));
    ASSERT_NE(w->DBGrd5->InplaceEditor(), nullptr);
    QTest::mouseClick(post, Qt::LeftButton);
    settle();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(itemRow(3006), (ItemRow{3006, "K-6", "点検口枠", 0, 100}));
    EXPECT_EQ(w->TblHin.state(), db::TableState::Browse);
    EXPECT_TRUE(keysIn(w->DBGrd5));

    // An existing row: the name cell typed into, ✓ clicked.
    ASSERT_TRUE(w->TblHin.findKey({3002}));
    settle();
    for (int i = 0; i < 4 && w->DBGrd5->SelectedField() != "fMei"; ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(w->DBGrd5->SelectedField(), "fMei");
    type("Bolt");
    ASSERT_NE(w->DBGrd5->InplaceEditor(), nullptr);
    ASSERT_EQ(w->TblHin.state(), db::TableState::Browse) << "nothing in the row yet";
    EXPECT_TRUE(post->isEnabled());
    QTest::mouseClick(post, Qt::LeftButton);
    settle();
    EXPECT_EQ(itemRow(3002), (ItemRow{3002, "abd-2", "Bolt", 0, 0}));
    EXPECT_EQ(w->TblHin.state(), db::TableState::Browse);
}

// ｾｯﾄ品番 from 品名管理: the set dialog takes the keys; a refused member code's box is the set
// dialog's own and gives the keys back to its grid with the new row still there; the factor typed
// and ✓ clicked store the row with that factor.
TEST_F(HinTyping, TheSetDialogTakesTheKeysAndKeepsThemAfterItsBoxes) {
    masters::SetItemFlag(tables(), 3001, "1");
    auto w = shown(ItemMasterPage::Items);
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->SpSet->click();  // under the bar's extension button on a narrow screen
    settle();
    masters::TFrmSet1* d = w->SetDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(QApplication::activeWindow(), d);
    ASSERT_TRUE(keysIn(d->DBGrd7));

    QTest::mouseClick(d->DBNav2->button(masters::DBNavigator::nbInsert), Qt::LeftButton);
    settle();
    ASSERT_EQ(d->TblSet2.state(), db::TableState::Insert);
    for (int i = 0; i < 3 && d->DBGrd7->SelectedField() != "fHinCD"; ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(d->DBGrd7->SelectedField(), "fHinCD");
    type("9999");
    press(Qt::Key_Tab);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("9999"), std::string::npos) << boxes_[0];
    EXPECT_EQ(owners_[0], d) << "the box is the set dialog's own";
    EXPECT_EQ(QApplication::activeWindow(), d);
    ASSERT_TRUE(keysIn(d->DBGrd7));
    EXPECT_EQ(d->TblSet2.state(), db::TableState::Insert) << "the new row is still there";
    EXPECT_EQ(d->DBGrd7->SelectedField(), "fHinCD");

    type("3002");
    press(Qt::Key_Tab);
    for (int i = 0; i < 3 && d->DBGrd7->SelectedField() != "fbai"; ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(d->DBGrd7->SelectedField(), "fbai");
    type("5");
    ASSERT_NE(d->DBGrd7->InplaceEditor(), nullptr);
    QTest::mouseClick(d->DBNav2->button(masters::DBNavigator::nbPost), Qt::LeftButton);
    settle();
    EXPECT_EQ(boxes_.size(), 1u);
    db::Table rows(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M6HINSET));
    rows.open();
    ASSERT_TRUE(rows.locate("fCD;fHinCD", {db::Value(3001), db::Value(3002)}));
    EXPECT_EQ(rows.field("fbai").asInteger(), 5);
    EXPECT_EQ(QApplication::activeWindow(), d);
    EXPECT_TRUE(keysIn(d->DBGrd7));
    d->close();
    settle();
}

// Insert on a stored class or category, the new row typed with Tab through its cells: Tab from
// its last cell posts it and waits in a new row; the stored row below it keeps what it had.
TEST_F(HinTyping, ClassesAndCategoriesKeepTheNextStoredRow) {
    add(core::tablefile::M7HINCD, "ZOLTTBL6", {{"fCD", 100}, {"fMei", "鉄骨"}});
    add(core::tablefile::M7HINCD, "ZOLTTBL6", {{"fCD", 200}, {"fMei", "塗装"}});
    auto w = shown(ItemMasterPage::Classes);
    ASSERT_TRUE(keysIn(w->DBGrd3));
    ASSERT_EQ(w->TblHme.field("fCD").asInteger(), 3);
    press(Qt::Key_Insert);
    ASSERT_EQ(w->TblHme.state(), db::TableState::Insert);
    typeCells(*w->DBGrd3, {{"fCD", "5"}, {"fHinsyu", "100"}, {"fMei", QString::fromUtf8("内装材")}});
    typeCells(*w->DBGrd3, {{"fCD", "6"}, {"fHinsyu", "200"}, {"fMei", QString::fromUtf8("外装材")}});
    const std::vector<ClassRow> classes{
        {3, 100, "分類"}, {4, 100, "分類"}, {5, 100, "内装材"}, {6, 200, "外装材"}, {7, 100, "分類"}};
    EXPECT_EQ(classRows(), classes);
    EXPECT_EQ(w->TblHme.state(), db::TableState::Insert) << "the keys wait in a new row";
    EXPECT_EQ(w->DBGrd3->SelectedField(), "fCD");
    press(Qt::Key_Escape);

    press(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_TRUE(keysIn(w->DBGrd1));
    w->TblHsy.first();
    settle();
    press(Qt::Key_Insert);
    ASSERT_EQ(w->DBGrd1->SelectedField(), "fCD");
    type("150");
    for (int i = 0; i < w->DBGrd1->model()->columnCount(); ++i) {
        press(Qt::Key_Tab);
    }
    db::Table categories(dbm_->Session1, "ZOLTTBL6", std::string(core::tablefile::M7HINCD));
    categories.open();
    std::vector<std::pair<int, std::string>> rows;
    for (categories.first(); !categories.eof(); categories.next()) {
        rows.emplace_back(categories.field("fCD").asInteger(), categories.field("fMei").asString());
    }
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{100, "鉄骨"}, {150, ""}, {200, "塗装"}}));
    EXPECT_EQ(w->TblHsy.state(), db::TableState::Insert);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A code the column refuses, typed and left by a click on 閉じる: the box comes once, after the
// focus change, the window stays open and the keys are back in the cell with the code typed, to
// be corrected there.
TEST_F(HinTyping, ARefusedCellLeftByAClickKeepsItsTextAndTheWindow) {
    auto w = shown(ItemMasterPage::Classes);
    ASSERT_TRUE(keysIn(w->DBGrd3));
    press(Qt::Key_Insert);
    ASSERT_EQ(w->DBGrd3->SelectedField(), "fCD");
    type("95");
    ASSERT_NE(w->DBGrd3->InplaceEditor(), nullptr);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    settle();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("1～90"), std::string::npos) << boxes_[0];
    EXPECT_TRUE(w->isVisible());
    QLineEdit* editor = w->DBGrd3->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), "95");
    EXPECT_EQ(w->TblHme.state(), db::TableState::Insert);

    editor->selectAll();
    typeCells(*w->DBGrd3, {{"fCD", "8"}, {"fHinsyu", "100"}, {"fMei", QString::fromUtf8("内装材")}});
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(classRows().back(), (ClassRow{8, 100, "内装材"}));
}

// A duplicate code typed into a new row, its category typed and left by a click on another row:
// the category goes into the row after the focus change, the post that leaving the row makes is refused once,
// and the cursor stays on the new row's code.
TEST_F(HinTyping, ADuplicateCodeLeftByAClickOnAnotherRow) {
    auto w = shown(ItemMasterPage::Classes);
    ASSERT_TRUE(keysIn(w->DBGrd3));
    press(Qt::Key_Insert);
    const int newRow = w->DBGrd3->currentIndex().row();
    typeCells(*w->DBGrd3, {{"fCD", "3"}});
    ASSERT_EQ(w->DBGrd3->SelectedField(), "fHinsyu");
    type("100");
    ASSERT_NE(w->DBGrd3->InplaceEditor(), nullptr);
    const QModelIndex other = w->DBGrd3->model()->index(newRow == 0 ? 1 : 0, 1);
    QTest::mouseClick(w->DBGrd3->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w->DBGrd3->visualRect(other).center());
    settle();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("重複"), std::string::npos) << boxes_[0];
    EXPECT_EQ(w->TblHme.state(), db::TableState::Insert);
    EXPECT_EQ(w->TblHme.field("fCD").asInteger(), 3);
    EXPECT_EQ(w->TblHme.field("fHinsyu").asInteger(), 100);
    EXPECT_EQ(w->DBGrd3->currentIndex().row(), newRow);
    EXPECT_EQ(w->DBGrd3->SelectedField(), "fCD");
    EXPECT_TRUE(keysIn(w->DBGrd3));
}

// A page tab clicked while a cell is being typed into: the cell is taken before the page goes, so
// its refusal is said once, outside the focus change the page's going makes.
TEST_F(HinTyping, APageTabClickedTakesTheCellBeingTyped) {
    auto w = shown(ItemMasterPage::Items);
    w->TblHin.last();
    w->DBGrd5->setFocus();
    settle();
    press(Qt::Key_Down);
    ASSERT_EQ(w->TblHin.state(), db::TableState::Insert);
    ASSERT_EQ(w->DBGrd5->SelectedField(), "fCD");
    type("5");
    ASSERT_NE(w->DBGrd5->InplaceEditor(), nullptr);
    QTabBar* tabs = w->PgcHin->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      tabs->tabRect(w->PgcHin->indexOf(w->Tbs2)).center());
    settle();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("範囲外"), std::string::npos) << boxes_[0];
    EXPECT_EQ(w->PgcHin->currentWidget(), w->Tbs2);
    EXPECT_EQ(w->TblHin.state(), db::TableState::Browse);
    EXPECT_FALSE(itemRow(5).has_value());

    // A name typed over and the page left by its tab: stored.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      tabs->tabRect(w->PgcHin->indexOf(w->Tbs1)).center());
    settle();
    ASSERT_TRUE(w->TblHin.findKey({3005}));
    w->DBGrd5->setFocus();
    settle();
    for (int i = 0; i < 4 && w->DBGrd5->SelectedField() != "fMei"; ++i) {
        press(Qt::Key_Tab);
    }
    type("Nut");
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      tabs->tabRect(w->PgcHin->indexOf(w->Tbs2)).center());
    settle();
    EXPECT_EQ(itemRow(3005)->name, "Nut");
    EXPECT_EQ(boxes_.size(), 1u);
}

// ｾｯﾄ品番登録 by keys: Tab from the set heads goes on to the set's rows; Insert puts the cursor in
// 品ｺｰﾄﾞ, so the code typed next is the new member's; Tab from the row's last cell stores it in its
// place and waits in a new row, the members after it renumbered and not typed over.
TEST_F(HinTyping, SetRowsAreTypedFromTheMemberCode) {
    masters::SetItemFlag(tables(), 3001, "1");
    addSetRow(3001, 1, 3002);
    addSetRow(3001, 2, 3005);
    auto w = shown(ItemMasterPage::Items);
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    w->SpSet->click();  // under the bar's extension button on a narrow screen
    settle();
    masters::TFrmSet1* d = w->SetDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(keysIn(d->DBGrd7));

    d->DBGrd8->setFocus(Qt::OtherFocusReason);
    settle();
    press(Qt::Key_Tab);
    ASSERT_TRUE(keysIn(d->DBGrd7)) << "Tab from the set heads goes to the set's rows";

    d->TblSet2.first();
    settle();
    press(Qt::Key_Insert);
    ASSERT_EQ(d->TblSet2.state(), db::TableState::Insert);
    EXPECT_EQ(d->DBGrd7->SelectedField(), "fHinCD");
    type("4001");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(d->DBGrd7->SelectedField(), "fbai");
    type("3");
    press(Qt::Key_Tab);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    const std::vector<SetRowView> expected{
        {3001, 1, 4001, 3001, 4001}, {3001, 2, 3002, 3001, 3002}, {3001, 3, 3005, 3001, 3005}};
    EXPECT_EQ(setRows(), expected);
    EXPECT_EQ(d->TblSet2.state(), db::TableState::Insert) << "the keys wait in a new row";
    EXPECT_EQ(d->DBGrd7->SelectedField(), "fHinCD");
    EXPECT_TRUE(keysIn(d->DBGrd7));
    press(Qt::Key_Escape);
    d->close();
    settle();
}

// The pages by keyboard: Ctrl+PgDn and Ctrl+Tab to the next, Ctrl+PgUp to the one before, the keys
// in the page's grid each time, a cell being typed into stored on the way.
TEST_F(HinTyping, PagesAreSwitchedByKeyboard) {
    auto w = shown(ItemMasterPage::Items);
    ASSERT_TRUE(keysIn(w->DBGrd5));
    ASSERT_TRUE(w->TblHin.findKey({3005}));
    settle();
    for (int i = 0; i < 4 && w->DBGrd5->SelectedField() != "fMei"; ++i) {
        press(Qt::Key_Tab);
    }
    type("Nut");
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w->PgcHin->currentWidget(), w->Tbs2);
    EXPECT_TRUE(keysIn(w->DBGrd3));
    EXPECT_EQ(itemRow(3005)->name, "Nut");
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->PgcHin->currentWidget(), w->Tbs3);
    EXPECT_TRUE(keysIn(w->DBGrd1));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w->PgcHin->currentWidget(), w->Tbs1);
    EXPECT_TRUE(keysIn(w->DBGrd5));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// --- the other master grids typed with the program's boxes --------------------------------------

class MasterTyping : public HinTyping {
protected:
    // A master dialog shown modal as its menu item opens it, with the keys in `grid` on its last row.
    static void showOnLastRow(QDialog& dialog, TZEGrid& grid, db::Table& table) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        grid.setFocus(Qt::OtherFocusReason);
        table.last();
        settle();
    }
    // The cell being typed has the keys and shows `text`, all of it selected.
    static void expectRefusedCellHolds(const TZEGrid& grid, const char* field, const QString& text) {
        EXPECT_EQ(grid.SelectedField(), field);
        QLineEdit* editor = grid.InplaceEditor();
        ASSERT_NE(editor, nullptr) << "the refused cell is still being typed";
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->text(), text);
        EXPECT_EQ(editor->selectedText(), text);
    }
    using Rows = std::vector<std::pair<int, std::string>>;
    Rows stored(const char* table, const char* code, const char* name) {
        db::Table t(dbm_->Session1, "ZOLTTBL6", table);
        t.open();
        Rows out;
        for (t.first(); !t.eof(); t.next()) {
            out.emplace_back(t.field(code).isNull() ? -1 : t.field(code).asInteger(),
                             t.field(name).asString());
        }
        return out;
    }
};

// A name typed into the code of a new row and left with Tab: the box is closed with Enter and the
// cursor is still on the code, the name selected, so the code typed next replaces it; the row is
// stored with that code. A row left without a code is refused naming the code, and nothing is
// stored without it.
TEST_F(MasterTyping, ARefusedCodeKeepsItsCellAndNoRowIsStoredWithoutIt) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<masters::CodeMasterForm>(core::TFrmDbm&)> create;
        const char* table;
        const char* code;
        const char* text;
        QString refused;
        QString corrected;
    };
    const std::vector<Case> cases{
        {"発注先", [](core::TFrmDbm& dbm) { return std::make_unique<masters::TFrmHat>(dbm); }, "M6HAT.db",
         "fCD", "fMei", QString::fromUtf8("町田電材"), "7"},
        {"単位", [](core::TFrmDbm& dbm) { return std::make_unique<masters::TFrmTani>(dbm); }, "M6TANI.DB",
         "fCode", "fMei", "ab", "19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        add(c.table, "ZOLTTBL6", {{c.code, 1}, {c.text, "式"}});
        add(c.table, "ZOLTTBL6", {{c.code, 2}, {c.text, "個"}});
        auto d = c.create(*dbm_);
        showOnLastRow(*d, *d->DBGrd1, d->table());
        press(Qt::Key_Down);
        ASSERT_EQ(d->table().state(), db::TableState::Insert);
        ASSERT_EQ(d->DBGrd1->SelectedField(), c.code);
        type(c.refused);
        press(Qt::Key_Tab);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].find("有効な整数値ではありません"), std::string::npos) << boxes_[0];
        expectRefusedCellHolds(*d->DBGrd1, c.code, c.refused);

        type(c.corrected);
        press(Qt::Key_Tab);
        type(QString::fromUtf8("ｹｰｽ"));
        press(Qt::Key_Return);
        press(Qt::Key_Up);
        EXPECT_EQ(stored(c.table, c.code, c.text),
                  (Rows{{1, "式"}, {2, "個"}, {c.corrected.toInt(), "ｹｰｽ"}}));

        // A new row with a name only: leaving it is refused with the code's own message.
        d->table().last();
        settle();
        press(Qt::Key_Down);
        ASSERT_EQ(d->table().state(), db::TableState::Insert);
        press(Qt::Key_Tab);
        type(QString::fromUtf8("缶"));
        press(Qt::Key_Up);
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1], "\r\nコード を入力してください。");
        EXPECT_EQ(d->table().state(), db::TableState::Insert);
        EXPECT_EQ(d->DBGrd1->SelectedField(), c.code);
        press(Qt::Key_Escape);
        d->close();
        settle();
        EXPECT_EQ(stored(c.table, c.code, c.text).size(), 3u) << "nothing stored without its code";
    }
}

// 分類登録: the same on the item master window's class page; the corrected row is stored by Tab
// from its last cell.
TEST_F(MasterTyping, ARefusedClassCodeKeepsItsCell) {
    auto w = shown(ItemMasterPage::Classes);
    ASSERT_TRUE(keysIn(w->DBGrd3));
    w->TblHme.last();
    settle();
    press(Qt::Key_Down);
    ASSERT_EQ(w->TblHme.state(), db::TableState::Insert);
    type("ab");
    press(Qt::Key_Tab);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("有効な整数値ではありません"), std::string::npos) << boxes_[0];
    expectRefusedCellHolds(*w->DBGrd3, "fCD", "ab");
    typeCells(*w->DBGrd3, {{"fCD", "8"}, {"fHinsyu", "100"}, {"fMei", QString::fromUtf8("内装材")}});
    EXPECT_EQ(classRows().back(), (ClassRow{8, 100, "内装材"}));
    EXPECT_EQ(boxes_.size(), 1u);
}

// ｾｯﾄ `1` typed in a new item, ↑ posting it: the set dialog opens by itself on that item, not on
// the row ↑ moved to, and the keys stay in the item grid where they were typed. ｾｯﾄ品番 then puts
// them in the member code of the dialog's new row; the member typed joins that item's set.
TEST_F(MasterTyping, TheSetDialogOpensOnTheItemJustMadeASet) {
    addItem(7011, "", "幹線");
    auto w = shown(ItemMasterPage::Items);
    w->DBGrd5->setFocus();
    ASSERT_TRUE(w->TblHin.findKey({7011}));
    settle();
    press(Qt::Key_Down);
    ASSERT_EQ(w->TblHin.state(), db::TableState::Insert);
    ASSERT_EQ(w->DBGrd5->SelectedField(), "fCD");
    typeCells(*w->DBGrd5, {{"fCD", "7012"}, {"fHinban", ""}, {"fMei", QString::fromUtf8("幹線更新セット")}});
    for (int i = 0; i < 12 && w->DBGrd5->SelectedField() != "fSetFlg"; ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(w->DBGrd5->SelectedField(), "fSetFlg");
    type("1");
    press(Qt::Key_Up);
    settle();
    EXPECT_EQ(flagOf(7012), "1");
    masters::TFrmSet1* d = w->SetDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->CurrentSetCode(), 7012);
    EXPECT_TRUE(keysIn(w->DBGrd5));
    EXPECT_EQ(QApplication::activeWindow(), w.get());

    w->SpSet->click();
    settle();
    ASSERT_EQ(w->SetDialog(), d);
    EXPECT_EQ(d->CurrentSetCode(), 7012);
    ASSERT_TRUE(keysIn(d->DBGrd7));
    EXPECT_EQ(d->TblSet2.state(), db::TableState::Insert);
    EXPECT_EQ(d->DBGrd7->SelectedField(), "fHinCD");

    type("3002");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(d->DBGrd7->SelectedField(), "fbai");
    type("2");
    press(Qt::Key_Tab);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(setRows(), (std::vector<SetRowView>{{7012, 1, 3002, 7012, 3002}}));
    EXPECT_EQ(flagOf(7011), "");
    d->close();
    settle();
}

// The set dialog opened by its button, on a set without members or with them: the code typed at
// once goes into 品ｺｰﾄﾞ, of a new row for a set without members, of the first member otherwise.
TEST_F(MasterTyping, TheSetDialogTakesTheCodeTypedAsItOpens) {
    masters::SetItemFlag(tables(), 3001, "1");
    masters::SetItemFlag(tables(), 3005, "1");
    addSetRow(3005, 1, 3002);
    addSetRow(3005, 2, 4001);
    addItem(4002, "Q-2", "下塗り");
    auto w = shown(ItemMasterPage::Items);
    struct Case {
        int head;
        const char* typed;
        std::vector<SetRowView> rows;
    };
    const std::vector<Case> cases{
        {3001,
         "3002",
         {{3001, 1, 3002, 3001, 3002}, {3005, 1, 3002, 3005, 3002}, {3005, 2, 4001, 3005, 4001}}},
        {3005, "3001", {}},  // a set head as a member: refused, the row unchanged
        {3005,
         "4002",
         {{3001, 1, 3002, 3001, 3002}, {3005, 1, 4002, 3005, 4002}, {3005, 2, 4001, 3005, 4001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        SCOPED_TRACE(c.typed);
        boxes_.clear();
        ASSERT_TRUE(w->TblHin.findKey({c.head}));
        settle();
        w->SpSet->click();
        settle();
        masters::TFrmSet1* d = w->SetDialog();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->CurrentSetCode(), c.head);
        ASSERT_TRUE(keysIn(d->DBGrd7));
        type(c.typed);
        ASSERT_EQ(d->DBGrd7->SelectedField(), "fHinCD");
        ASSERT_NE(d->DBGrd7->InplaceEditor(), nullptr);
        EXPECT_EQ(d->DBGrd7->InplaceEditor()->text(), c.typed);
        EXPECT_EQ(d->DBGrd7->currentIndex().row(), 0);
        press(Qt::Key_Tab);
        if (c.rows.empty()) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_NE(boxes_[0].find("ｾｯﾄ品番です"), std::string::npos) << boxes_[0];
            expectRefusedCellHolds(*d->DBGrd7, "fHinCD", c.typed);
            press(Qt::Key_Escape);
        } else {
            press(Qt::Key_Down);
            EXPECT_TRUE(boxes_.empty()) << boxes_.front();
            EXPECT_EQ(setRows(), c.rows);
        }
        d->close();
        settle();
        ASSERT_EQ(w->SetDialog(), nullptr);
        w->activateWindow();
        w->DBGrd5->setFocus();
        settle();
    }
}

// F5: a multiplier that is no whole number, typed into a new member row or over a stored one and
// left with ↑: one box naming 倍数, closed with Enter; the set dialog stays open with the cell still
// holding what was typed, and no row is stored with a multiplier nobody typed. Esc gives the cell
// up; a whole number is stored.
TEST_F(MasterTyping, ARefusedMultiplierKeepsItsCellAndTheSetDialog) {
    masters::SetItemFlag(tables(), 3001, "1");
    addSetRow(3001, 1, 4001);
    auto w = shown(ItemMasterPage::Items);
    ASSERT_TRUE(w->TblHin.findKey({3001}));
    settle();
    w->SpSet->click();
    settle();
    masters::TFrmSet1* d = w->SetDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(keysIn(d->DBGrd7));
    const std::vector<SetRowView> before{{3001, 1, 4001, 3001, 4001}};
    const auto multiplier = [&] {
        db::Table t(dbm_->Session2, "ZOLTHIN6", std::string(core::tablefile::M6HINSET));
        t.open();
        return t.findKey({3001, 1}) ? t.field("fbai").asInteger() : -1;
    };

    for (const bool newRow : {true, false}) {
        SCOPED_TRACE(newRow ? "new row" : "stored row");
        boxes_.clear();
        if (newRow) {
            d->TblSet2.last();
            settle();
            press(Qt::Key_Down);
            ASSERT_EQ(d->TblSet2.state(), db::TableState::Insert);
            ASSERT_EQ(d->DBGrd7->SelectedField(), "fHinCD");
            type("3002");
            press(Qt::Key_Tab);
            for (int i = 0; i < 3 && d->DBGrd7->SelectedField() != "fbai"; ++i) {
                press(Qt::Key_Tab);
            }
        } else {
            d->TblSet2.first();
            settle();
            d->DBGrd7->setSelectedIndex(3);
            settle();
        }
        ASSERT_EQ(d->DBGrd7->SelectedField(), "fbai");
        type("0.5");
        press(Qt::Key_Up);
        ASSERT_EQ(boxes_.size(), 1u) << boxes_.back();
        EXPECT_NE(boxes_[0].find("倍数"), std::string::npos) << boxes_[0];
        EXPECT_TRUE(d->isVisible()) << "the box's Enter does not close the set dialog";
        EXPECT_EQ(w->SetDialog(), d);
        EXPECT_EQ(QApplication::activeWindow(), d);
        expectRefusedCellHolds(*d->DBGrd7, "fbai", "0.5");
        EXPECT_EQ(setRows(), before);
        EXPECT_EQ(multiplier(), 1);

        // Esc gives the cell up (and the new row with it); nothing more is asked or stored.
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        EXPECT_EQ(boxes_.size(), 1u);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(setRows(), before);
    }
    // A whole number is taken.
    d->TblSet2.first();
    settle();
    d->DBGrd7->setSelectedIndex(3);
    settle();
    type("3");
    press(Qt::Key_Up);
    // ↑ on the first row leaves it in edit: closing asks, and はい (the box's Enter) stores it.
    d->close();
    settle();
    EXPECT_EQ(multiplier(), 3) << (boxes_.empty() ? std::string() : boxes_.back());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1], masters::MasterWindow::kSaveQuestion);
}

// How the cell editor of the new row started by ↓ is open when Esc comes: not at all, opened by a
// double-click or F2 and left as it opened, or with a key typed and erased again.
enum class OpenCell { No, DoubleClick, F2, TypedAndErased };

void openNewRowCell(TZEGrid& grid, OpenCell how) {
    switch (how) {
        case OpenCell::No:
            break;
        case OpenCell::DoubleClick: {
            const QPoint at = grid.visualRect(grid.currentIndex()).center();
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            break;
        }
        case OpenCell::F2:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            break;
        case OpenCell::TypedAndErased:
            QTest::keyClicks(QApplication::focusWidget(), "5");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            break;
    }
    QCoreApplication::processEvents();
    if (how != OpenCell::No) {
        ASSERT_NE(grid.InplaceEditor(), nullptr) << "the cell is open";
        ASSERT_EQ(QApplication::focusWidget(), grid.InplaceEditor());
    }
}

// 提出先設定: a row typed through its 11 cells with Tab and left with ↓ from the last one (stored, an
// empty row started), Esc, whether or not the new row's cell is open: no row is left in edit, and
// a click on another row's 提出先下段 then puts the name typed into that row.
TEST_F(MasterTyping, EscapeOnTheStartedRowLeavesNoRowInEdit) {
    add("M8TIS.DB", "ZOLTTBL6", {{"fTeiCD", 1}, {"fTei1", "山田建設"}, {"fCD2", 0}});
    add("M8TIS.DB", "ZOLTTBL6", {{"fTeiCD", 2}, {"fTei1", "鈴木工務店"}, {"fCD2", 0}});
    struct Case {
        OpenCell open;
        int code;
        const char* name;
    };
    const std::vector<Case> cases{{OpenCell::No, 17, "事務部　用度課　課長　様"},
                                  {OpenCell::DoubleClick, 18, "総務部　部長　様"},
                                  {OpenCell::F2, 19, "工務課　様"},
                                  {OpenCell::TypedAndErased, 20, "経理課　様"}};
    Rows names{{1, ""}, {2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        boxes_.clear();
        masters::TFrmTis d(*dbm_);
        showOnLastRow(d, *d.DBGrd1, d.TblTis);
        press(Qt::Key_Down);
        ASSERT_EQ(d.TblTis.state(), db::TableState::Insert);
        const std::vector<QString> cells{QString::number(c.code),
                                         QString::fromUtf8("町田電材"),
                                         "",
                                         "",
                                         "",
                                         "03-1234",
                                         "",
                                         "100-0001",
                                         "100",
                                         "1",
                                         "0"};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            type(cells[i]);
            if (i + 1 < cells.size()) {
                press(Qt::Key_Tab);
            }
        }
        ASSERT_EQ(d.DBGrd1->SelectedField(), "fCD2");
        press(Qt::Key_Down);
        ASSERT_EQ(d.TblTis.state(), db::TableState::Insert);
        names.push_back({c.code, ""});
        EXPECT_EQ(stored("M8TIS.DB", "fTeiCD", "fTei2"), names);
        ASSERT_EQ(d.DBGrd1->SelectedField(), "fTeiCD");
        openNewRowCell(*d.DBGrd1, c.open);

        press(Qt::Key_Escape);
        EXPECT_EQ(d.TblTis.state(), db::TableState::Browse);
        EXPECT_EQ(d.DBGrd1->InplaceEditor(), nullptr) << "no cell open";
        EXPECT_EQ(d.DBGrd1->model()->rowCount(), static_cast<int>(names.size())) << "the new row is gone";
        EXPECT_TRUE(keysIn(d.DBGrd1));

        const QModelIndex target = d.DBGrd1->model()->index(0, 2);
        ASSERT_EQ(d.DBGrd1->Columns()[2].FieldName, "fTei2");
        QTest::mouseClick(d.DBGrd1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          d.DBGrd1->visualRect(target).center());
        settle();
        EXPECT_EQ(d.DBGrd1->currentIndex(), target);
        type(QString::fromUtf8(c.name));
        press(Qt::Key_Return);
        press(Qt::Key_Down);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        names[0].second = c.name;
        EXPECT_EQ(stored("M8TIS.DB", "fTeiCD", "fTei2"), names);
        d.close();
        settle();
    }
}

// 品名編集: the same with the item grid, an item typed with Tab and left with ↓, Esc (the new row's
// cell open or not), then a click on another item's name.
TEST_F(MasterTyping, EscapeOnTheStartedItemLeavesNoRowInEdit) {
    auto w = shown(ItemMasterPage::Items);
    const std::vector<std::pair<OpenCell, int>> cases{{OpenCell::No, 4005},
                                                      {OpenCell::DoubleClick, 4006},
                                                      {OpenCell::F2, 4007},
                                                      {OpenCell::TypedAndErased, 4008}};
    for (const auto& [open, code] : cases) {
        SCOPED_TRACE(code);
        boxes_.clear();
        w->DBGrd5->setFocus();
        w->TblHin.last();
        settle();
        press(Qt::Key_Down);
        ASSERT_EQ(w->TblHin.state(), db::TableState::Insert);
        typeCells(*w->DBGrd5, {{"fCD", QString::number(code)}, {"fHinban", "Q-5"}});
        type(QString::fromUtf8("上塗り"));
        press(Qt::Key_Down);
        ASSERT_EQ(w->TblHin.state(), db::TableState::Insert);
        ASSERT_TRUE(itemRow(code).has_value());
        const int rows = w->DBGrd5->model()->rowCount();
        openNewRowCell(*w->DBGrd5, open);

        press(Qt::Key_Escape);
        EXPECT_EQ(w->TblHin.state(), db::TableState::Browse);
        EXPECT_EQ(w->DBGrd5->InplaceEditor(), nullptr) << "no cell open";
        EXPECT_EQ(w->DBGrd5->model()->rowCount(), rows - 1) << "the new row is gone";

        const QModelIndex target = w->DBGrd5->model()->index(0, 2);
        ASSERT_EQ(w->DBGrd5->Columns()[2].FieldName, "fMei");
        QTest::mouseClick(w->DBGrd5->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w->DBGrd5->visualRect(target).center());
        settle();
        EXPECT_EQ(w->DBGrd5->currentIndex(), target);
        const std::string name = "Steel " + std::to_string(code);
        type(QString::fromStdString(name));
        press(Qt::Key_Return);
        press(Qt::Key_Down);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        EXPECT_EQ(itemRow(3001)->name, name);
        EXPECT_EQ(itemRow(code)->name, "上塗り");
    }
}

}  // namespace itemmaster_typing
