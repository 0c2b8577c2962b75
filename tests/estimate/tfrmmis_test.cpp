/*
 * Drives the estimate window inside a main frame with an MDI area, over tables in a work folder. A
 * window is created first because its key marks its rows in the shared tables; the rows are added
 * under that key, and ShowDocument then reads them. The tests act through menu actions, cover
 * edits, the tree and the detail grid, and compare labels, stored rows and the flags kept by the
 * fake main window. Message boxes are answered from a queue and their texts recorded, while modal
 * dialogs are answered by timers queued before the command that opens them.
 */
#include "estimate/tfrmmis.h"

#include "docfiles/tfrmcvt1.h"
#include "estimate/coverrules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "docfiles/tfrmcvt1.h"
#include "docfiles/undosnapshot.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/tfrdelmei.h"
#include "estimate/tfrsai1.h"
#include "platform/db/database.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/fakemismain.h"
#include "tests/support/focuswatch.h"

namespace {

using estimate::TFrmMis;
using estimate_test::WorkFolderTest;
using testsupport::FakeMisMain;
namespace fs = std::filesystem;

// Each test gets a shown and active main frame and an empty answer queue. Closing a window deletes
// it later through a posted event, so tests that look at the state after a close send the deferred
// deletes themselves.
class TFrmMisTest : public WorkFolderTest {
protected:
    void SetUp() override {
        // Answers are used in the order queued, and an empty queue answers Ok. An unexpected
        // question therefore does not stop a test; it shows only in asked_.
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            if (answers_.empty()) {
                return ui::Answer::Ok;
            }
            const ui::Answer a = answers_.front();
            answers_.pop_front();
            return a;
        });
        // Opened here because a test edits this table directly before it creates its window.
        drv_.open();
        main_.frame.show();
        main_.frame.activateWindow();
        // The focus tests need an active window, since Qt gives the keyboard focus only to widgets
        // of the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_.frame));
    }
    void TearDown() override {
        // Windows left open are closed without questions.
        for (QMdiSubWindow* w : main_.area->subWindowList()) {
            if (auto* mis = qobject_cast<TFrmMis*>(w->widget())) {
                // An unmodified window closes without asking to save, so the loop below the tests
                // cannot be held up by a Cancel.
                mis->FModified = false;
            }
        }
        main_.area->closeAllSubWindows();
        // No event loop runs between the tests, so the deferred deletes are sent by hand while the
        // frame and the tables still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removed last, as closing the windows above could still bring up a box.
        boxAnswers_.reset();
    }
    estimate::CoverMasters masters() { return {tis_, tnt_, sya_, grp_, bco_, jme_, drv_}; }

    // A window holding the three-level estimate, as the open routine leaves it.
    TFrmMis* openEstimate(const char* caption = "見積") {
        // The key exists only once the window does, so the rows come after Create and before
        // ShowDocument.
        TFrmMis* w = TFrmMis::Create(main_, *session_, masters());
        addThreeLevelEstimate(w->key());
        w->show();
        w->ShowDocument(caption);
        return w;
    }
    QLabel* label(TFrmMis* w, const char* name) { return w->findChild<QLabel*>(name); }

    // Members are destroyed in reverse order, so main_ with its frame goes before the tables that
    // masters() hands to the windows.
    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    FakeMisMain main_{{"SpSave", "SpUekai", "SpSitakai", "SpDEdit", "SpKinSet", "SpTree", "MnAutoG"},
                      QSize(1000, 700)};
    std::deque<ui::Answer> answers_;
    std::vector<std::string> asked_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(TFrmMisTest, KeysAndTheCurrentWindowThroughActivationAndClose) {
    TFrmMis* first = openEstimate("一");
    EXPECT_EQ(first->key(), "FrmMis");
    EXPECT_EQ(first->objectName(), "FrmMis");
    EXPECT_EQ(estimate::FrmMis, first);
    EXPECT_EQ(main_.menus.size(), 3);
    TFrmMis* second = openEstimate("二");
    // The first window still holds the plain key, so the second gets a suffix. The key keeps the
    // rows of the two estimates apart in the same tables.
    EXPECT_EQ(second->key(), "FrmMis_1");
    EXPECT_EQ(estimate::FrmMis, second);

    main_.undo = true;
    main_.area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    EXPECT_EQ(estimate::FrmMis, first);
    EXPECT_FALSE(main_.undo);  // the snapshot belonged to the other estimate

    ASSERT_TRUE(first->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing removes the rows of the closed window's key and leaves those of the other estimate
    // alone.
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
    EXPECT_GT(rowCountOfKey("FrmMis_1"), 0u);
    // The main window's commands are switched off when the last estimate closes, not while another
    // is open.
    EXPECT_EQ(main_.disabled, 0);
    EXPECT_TRUE(asked_.empty());  // nothing changed: no question

    ASSERT_TRUE(second->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(estimate::FrmMis, nullptr);
    EXPECT_EQ(main_.disabled, 1);
    EXPECT_TRUE(main_.menus.isEmpty());
    EXPECT_EQ(rowCountOfKey("FrmMis_1"), 0u);
}

TEST_F(TFrmMisTest, CloseAsksAndCancelOrAFailedSaveKeepsTheWindow) {
    TFrmMis* w = openEstimate();
    w->FModified = true;
    QWidget* frame = w->parentWidget();

    answers_ = {ui::Answer::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(asked_.back(), "\r\n'見積' は変更されています。保存しますか？");
    // One header, one memo, four items (0 to 3) and six lines: Cancel has removed nothing.
    EXPECT_EQ(rowCountOfKey(w->key()), 1u + 1u + 4u + 6u);

    answers_ = {ui::Answer::Yes};  // then the save dialog is cancelled
    // No file chosen means that the save did not happen, and the close has to be refused or the
    // changes would be lost.
    main_.chosen = std::nullopt;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(estimate::FrmMis, w);
    EXPECT_GT(rowCountOfKey(w->key()), 0u);

    answers_ = {ui::Answer::Yes};
    // The name is given without an extension; the file checked below has .mi6 added.
    main_.chosen = file("閉じる");
    ASSERT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fs::exists(file("閉じる.mi6")));
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
}

TEST_F(TFrmMisTest, CloseWithNoDiscards) {
    TFrmMis* w = openEstimate();
    w->FModified = true;
    answers_ = {ui::Answer::No};
    ASSERT_TRUE(w->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
    EXPECT_FALSE(fs::exists(file("見積.mi6")));
}

TEST_F(TFrmMisTest, CoverEditsGoThroughTheRulesAndAPageSwitchPostsThem) {
    addMaster("M6TNT.DB", {{"fTanCD", 7}, {"fTMei", "山田"}});
    TFrmMis* w = openEstimate();
    EXPECT_FALSE(w->FModified);
    w->Tbs1->EditTanCD->setFocus();
    w->Tbs1->EditTanCD->setText("7");
    // setText on a Qt line edit clears the modified flag, so it is set by hand to make the text
    // count as typed.
    w->Tbs1->EditTanCD->setModified(true);
    ASSERT_TRUE(w->Tbs1->EditTanCD->commit());
    // The commit changes the header row but leaves it open; it is posted only when the page is
    // left further down.
    EXPECT_EQ(w->TblKen.state(), db::TableState::Edit);
    EXPECT_EQ(w->Tbs1->EditTanMei->text(), "山田");
    EXPECT_TRUE(w->FModified);

    w->Tbs1->EditKeiCD->setText("9");
    w->Tbs1->EditKeiCD->setModified(true);
    // An unknown code makes the commit fail, and the edit is emptied so that the wrong value does
    // not stay on the page.
    EXPECT_FALSE(w->Tbs1->EditKeiCD->commit());
    EXPECT_EQ(asked_.back(), estimate::kMsgHonorificCode);
    EXPECT_EQ(w->Tbs1->EditKeiCD->text(), "");

    // The action passed in selects the page, here the detail page. Leaving the cover page posts
    // the open header row.
    w->K2Click(w->action("K3"));
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs2);
    EXPECT_EQ(w->TblKen.state(), db::TableState::Browse);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fTMei"), db::Value("山田"));
    EXPECT_EQ(label(w, "LKouNo")->text(), "0");
    EXPECT_EQ(label(w, "LTitle1")->text(), "合  計");
    // 30,000 of item 1 and 15,000 of item 3; the label keeps a blank after the number.
    EXPECT_EQ(label(w, "LKin")->text(), "45,000 ");
    // The recovery copy follows the post (no backup folder here, so none), the words follow the codes.
    w->PgcMis->setCurrentWidget(w->Tbs1);
    w->Tbs1->EditSyoSyori->setText("3");
    w->Tbs1->EditSyoSyori->setModified(true);
    ASSERT_TRUE(w->Tbs1->EditSyoSyori->commit());
    EXPECT_EQ(label(w, "EditZei")->text(), "消費税込み");
    // isVisibleTo asks about the label relative to the panel, so the answer does not depend on
    // whether the panel itself is on screen.
    EXPECT_TRUE(label(w, "LSKin")->isVisibleTo(w->PnSum));
}

// Text typed into a cover edit and not yet written stays when another field of the header row
// changes, also once the edit has lost the focus; its own field's change shows in an edit that
// holds nothing typed.
TEST_F(TFrmMisTest, ACoverEditKeepsWhatIsTypedWhenAnotherFieldChanges) {
    addMaster("M6TNT.DB", {{"fTanCD", 7}, {"fTMei", "山田"}});
    TFrmMis* w = openEstimate();
    // What was typed into 工事名 is still to be written while the focus is elsewhere.
    w->Tbs1->EditKouMei->setText(w->Tbs1->EditKouMei->text() + "ABC");
    w->Tbs1->EditKouMei->setModified(true);
    w->Tbs1->EditTanCD->setFocus();
    ASSERT_FALSE(w->Tbs1->EditKouMei->hasFocus());
    w->Tbs1->EditTanCD->setText("7");
    w->Tbs1->EditTanCD->setModified(true);
    ASSERT_TRUE(w->Tbs1->EditTanCD->commit());  // sets fTanCD and fTMei of the header row
    EXPECT_EQ(w->Tbs1->EditTanMei->text(), "山田");
    EXPECT_TRUE(w->Tbs1->EditKouMei->text().endsWith("ABC")) << w->Tbs1->EditKouMei->text().toStdString();
    EXPECT_TRUE(w->Tbs1->EditKouMei->isModified());
}

TEST_F(TFrmMisTest, TreeOfAThreeLevelEstimateAndMovingThroughIt) {
    TFrmMis* w = openEstimate();
    QTreeWidget* tree = w->Tree1;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "本社改修工事");
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "1   建築工事");
    EXPECT_EQ(root->child(0)->child(0)->text(0), "2   内装");
    EXPECT_EQ(root->child(1)->text(0), "3   設備工事");

    // Choosing an item in the tree also brings the detail page to the front.
    tree->setCurrentItem(root->child(0));
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs2);
    EXPECT_EQ(label(w, "LKouNo")->text(), "1");
    EXPECT_EQ(label(w, "LKouName")->text(), "建築工事");
    EXPECT_EQ(label(w, "LTitle1")->text(), "項目計");
    EXPECT_EQ(label(w, "LGyo")->text(), "2");
    EXPECT_EQ(label(w, "LKin")->text(), "30,000 ");
    EXPECT_EQ(label(w, "LMHead")->text(), "明細ﾍｯﾀﾞ：");
    EXPECT_EQ(label(w, "LPNo")->text(), "自動");

    // Down through the link line of item 2.
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(1)));
    w->MnSitaKaiClick();
    EXPECT_EQ(label(w, "LKouNo")->text(), "2");
    EXPECT_EQ(tree->currentItem(), root->child(0)->child(0));
    EXPECT_EQ(label(w, "LGyo")->text(), "1");

    // Up: the grid stands on the link line of the item left.
    w->MnUeKaiClick();
    EXPECT_EQ(label(w, "LKouNo")->text(), "1");
    EXPECT_EQ(w->TblMei.field("fHinCD").asString(), "2");

    tree->setCurrentItem(root);
    EXPECT_EQ(label(w, "LKouNo")->text(), "0");
    EXPECT_EQ(label(w, "LTitle1")->text(), "合  計");
    EXPECT_EQ(label(w, "LGyo")->text(), "2");
}

TEST_F(TFrmMisTest, ADamagedTreeIsShownOnceAndNamed) {
    TFrmMis* w = openEstimate("壊れた見積");
    // Item 1 already links item 2, so this line closes the circle 1, 2, 1.
    addLine(w->key(), 2, 2, "1", "", 0, "0", "0");  // item 2 links its own parent
    asked_.clear();
    w->BuildTree();
    QTreeWidgetItem* inner = w->Tree1->topLevelItem(0)->child(0)->child(0);
    // The repeated item is still shown, but as a leaf. Going on below it would never end.
    ASSERT_EQ(inner->childCount(), 1);
    EXPECT_EQ(inner->child(0)->text(0), "1  ");
    EXPECT_EQ(inner->child(0)->childCount(), 0);
    // One message for the whole tree, which names the estimate by its caption and gives the number
    // of the repeated item.
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find("壊れた見積"), std::string::npos) << asked_[0];
    EXPECT_NE(asked_[0].find(": 1）"), std::string::npos) << asked_[0];
}

TEST_F(TFrmMisTest, NotPrintedItemsAndNamedCostGroupsShowInTheWindow) {
    drv_.first();
    drv_.edit();
    drv_.field("fBunMei1").setString("運搬費");
    drv_.post();
    // openEstimate is not used because the print flag has to be set after the rows are added and
    // before ShowDocument reads them.
    TFrmMis* w = TFrmMis::Create(main_, *session_, masters());
    addThreeLevelEstimate(w->key());
    db::Table items(*session_, "ZOLTINI6", "M8KBN.DB");
    items.open();
    ASSERT_TRUE(items.findKey({db::Value(w->key()), db::Value(3)}));
    items.edit();
    items.field("fPrtFlg").setInteger(1);
    items.post();
    w->show();
    w->ShowDocument("見積");
    QTreeWidgetItem* root = w->Tree1->topLevelItem(0);
    // The tree entry carries the mark for its display as user data: 52 for the item with the flag
    // set, 0 for an ordinary one.
    EXPECT_EQ(root->child(1)->data(0, Qt::UserRole).toInt(), 52);
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 0);

    EXPECT_EQ(w->FieldDisplayLabel("fEKei1"), "運搬費");
    // The cost field of a group takes the group's name with 原価 added, so one entry names both
    // fields.
    EXPECT_EQ(w->FieldDisplayLabel("fEGen1"), "運搬費原価");
    EXPECT_EQ(w->FieldDisplayLabel("fEKei2"), "");  // not named: the caller's catalogue name
    EXPECT_EQ(w->FieldDisplayLabel("fMTan"), "単　価");
}

TEST_F(TFrmMisTest, TheColumnDialogGetsThePatternShownAndItsName) {
    TFrmMis* w = openEstimate();
    w->action("K4")->trigger();
    // The pair is the pattern's number and its name. Pattern 0 gives 1 without a name; the user
    // patterns give 10 plus their number, so MnPat2 gives 12 and MnPat3 gives 13.
    EXPECT_EQ(main_.columnDialog, (std::pair<int, std::string>{1, ""}));

    w->action("MnPat0")->setChecked(false);
    // The name is taken from the menu caption without its shortcut part, so "外構(&2)" becomes 外構.
    w->action("MnPat2")->setText("外構(&2)");  // as RefreshView names a named pattern
    w->action("MnPat2")->setChecked(true);
    w->action("K4")->trigger();
    EXPECT_EQ(main_.columnDialog, (std::pair<int, std::string>{12, "外構"}));

    w->action("MnPat2")->setChecked(false);
    w->action("MnPat3")->setChecked(true);
    w->action("K4")->trigger();
    EXPECT_EQ(main_.columnDialog, (std::pair<int, std::string>{13, "ユーザーパターン3"}));
}

// --- recalculation ---

TEST_F(TFrmMisTest, RecalculationMendsTheTotalsAndCanBeUndone) {
    TFrmMis* w = openEstimate();
    addLine(w->key(), 2, 2, "1004", "巾木", 0, "500", "0");  // item 2 no longer matches its total
    w->K11Click(nullptr);
    EXPECT_TRUE(asked_.empty());  // no options dialog for another caller
    EXPECT_FALSE(w->CheckTotals());
    // The 500 added to item 2 travels up through item 1 into the header: 45,000 + 500.
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45500.0));
    EXPECT_TRUE(w->FModified);
    EXPECT_TRUE(main_.undo);
    EXPECT_EQ(w->TblMei.state(), db::TableState::Browse);

    w->Undo1Click();
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45000.0));
    asked_.clear();
    // Undo brings back the state before the recalculation, which already had the extra line. The
    // totals disagree again, and CheckTotals returns true for a disagreement.
    EXPECT_TRUE(w->CheckTotals());
}

TEST_F(TFrmMisTest, TheMenuAsksForTheOptionsAndCancelChangesNothing) {
    TFrmMis* w = openEstimate();
    addLine(w->key(), 2, 2, "1004", "巾木", 0, "500", "0");
    const auto answerDialog = [](bool ok) {
        // The dialog is modal, so trigger() does not return until it is closed. The zero timer
        // fires inside the dialog's own event loop and answers it there, which is why it is queued
        // before the action is triggered.
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<estimate::TFrSai1*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (ok) {
                dialog->Button1->click();
            } else {
                dialog->reject();
            }
        });
    };
    answerDialog(false);
    w->action("K11")->trigger();
    // Cancelling stops before the undo snapshot as well as before the totals.
    EXPECT_FALSE(main_.undo);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45000.0));

    answerDialog(true);
    w->action("K11")->trigger();
    EXPECT_TRUE(main_.undo);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45500.0));
}

TEST_F(TFrmMisTest, ANewTaxRateRecalculatesAnEstimateWithATaxLine) {
    // Built by hand because the tax settings and the tax line have to be stored before the window
    // reads the estimate.
    TFrmMis* w = TFrmMis::Create(main_, *session_, masters());
    addThreeLevelEstimate(w->key());
    db::Table header(*session_, "ZOLTINI6", "M8KENMEI.DB");
    header.open();
    ASSERT_TRUE(header.findKey({db::Value(w->key())}));
    header.edit();
    header.field("fZSyori").setString("2");
    header.field("fZRitsu").setFloat(8);
    header.field("fZHasu").setString("1");
    header.post();
    // A tax line over lines 1 and 2 of the whole estimate, written at the old rate.
    addWork("M8MEISAI.DB", {{"fMisNo", w->key()},
                            {"fKouNo", 0},
                            {"fGyoNo", 3},
                            {"fHinCD", "93000"},
                            {"fGyoKu", 4},
                            {"fMei", "消費税"},
                            {"fMSu", "1"},
                            {"fGSu", "2"},
                            {"fKin", "3600"}});
    w->show();
    w->ShowDocument("見積");
    // Ok agrees to the recalculation that the question below offers.
    answers_ = {ui::Answer::Ok};
    w->Tbs1->EditSyoZei->setText("10");
    w->Tbs1->EditSyoZei->setModified(true);
    ASSERT_TRUE(w->Tbs1->EditSyoZei->commit()) << (asked_.empty() ? "" : asked_.back());
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.front(),
              "この見積書は消費税行を含んでいます。新しい消費税の設定で見積書を再計算しますか？");
    EXPECT_EQ(w->TblKen.state(), db::TableState::Edit);  // the header is edited again for the user
    // The header has to be posted before its row is read back from the table.
    w->TblKen.post();
    const auto head = rowsOf("M8KENMEI.DB", w->key())[0];
    // 10 % of 45,000 is 4,500, which makes the total 49,500.
    EXPECT_EQ(head.at("fZei"), db::Value(4500.0));
    EXPECT_EQ(head.at("fKin"), db::Value(49500.0));
    EXPECT_TRUE(main_.undo);
}

// --- typing lines ---

TEST_F(TFrmMisTest, ALineTypedFromItsCodeIsPricedPostedAndCounted) {
    // A data module over this test's folders, with an item master holding one item.
    fs::create_directories(root_ / "items");
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                              core::masterTableDefs());
    core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                              core::itemMasterTableDefs());
    auto dbm = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
    // Each alias belongs to one session: work, master and item tables are reached through
    // Session0, Session1 and Session2. The aliases have to exist before the tables below are
    // opened.
    dbm->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
    dbm->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
    dbm->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
    for (db::Table* t :
         {&dbm->TblTan, &dbm->TblKom, &dbm->TblHat, &dbm->TblHsy, &dbm->TblFuk, &dbm->TblHme, &dbm->TblDrv}) {
        t->open();
    }
    core::FrmDbm = dbm.get();
    // Destroyed before dbm because it is declared after it, so the global pointer is cleared while
    // the module still lives, also when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() { core::FrmDbm = nullptr; }
    } reset;
    {
        db::Table classes(dbm->Session2, "ZOLTHIN6", "M7HIMST.DB");
        classes.open();
        classes.append();
        classes.field("fCD").setInteger(1);
        classes.field("fMei").setString("配管材");
        classes.post();
        db::Table items(dbm->Session2, "ZOLTHIN6", "M8HINMEI.DB");
        items.open();
        items.append();
        items.field("fCD").setInteger(1001);
        items.field("fMei").setString("塩ビ管");
        items.field("fTani").setString("m");
        items.field("fTanka").setFloat(1000);
        items.field("fGenka").setFloat(800);
        items.post();
    }

    TFrmMis* w = openEstimate();
    // Prices as the item master gives them: unit prices at 100 %, rounded to the yen.
    w->TblKen.edit();
    w->TblKen.field("fTanKu").setString("1");
    w->TblKen.field("fTRitsu").setInteger(100);
    w->TblKen.field("fHasu").setString("1");
    w->TblKen.post();
    w->Tree1->setCurrentItem(w->Tree1->topLevelItem(0)->child(1));  // item 3, one line
    ASSERT_EQ(label(w, "LKouNo")->text(), "3");
    w->entryState().FInsRow = 2;
    w->TblMei.append();
    // The code alone brings in the name and the prices of the item master; the quantity then gives
    // the amount, 1000 × 2 = 2000.
    w->TblMei.field("fHinCD").setText("1001");
    EXPECT_EQ(w->TblMei.field("fMei").asString(), "塩ビ管");
    w->TblMei.field("fMSu").setText("2");
    EXPECT_EQ(w->TblMei.field("fKin").asString(), "2000");
    w->TblMei.post();

    const auto lines = rowsOf("M8MEISAI.DB", w->key());
    const auto typed = std::find_if(lines.begin(), lines.end(), [](const estimate_test::Row& r) {
        return r.at("fKouNo") == db::Value(3) && r.at("fHinCD") == db::Value("1001");
    });
    ASSERT_NE(typed, lines.end());
    EXPECT_EQ(typed->at("fGyoNo"), db::Value(2));
    // Posting a line also carries its amount up to the header without a recalculation: 45,000 +
    // 2,000.
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(47000.0));
    asked_.clear();
    EXPECT_FALSE(w->CheckTotals()) << (asked_.empty() ? "" : asked_.back());

    // 注釈行: a new line becomes a comment line through the code's rules.
    w->entryState().FInsRow = 3;
    w->TblMei.append();
    w->MnRemClick();
    EXPECT_EQ(w->TblMei.field("fHinCD").asString(), "91003");
    EXPECT_EQ(w->TblMei.field("fGyoKu").asInteger(), 6);

    // Closed without saving while the line is still open: the line goes with the estimate's rows.
    const std::string key = w->key();
    w->FModified = true;
    answers_ = {ui::Answer::No};
    ASSERT_TRUE(w->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rowCountOfKey(key), 0u);
}

TEST_F(TFrmMisTest, DownIntoAnItemWithoutLinesStartsALine) {
    TFrmMis* w = openEstimate();
    addLine(w->key(), 3, 2, "4", "外構", 8, "0", "0");
    // Item 4 gets its item row under parent 3 but no lines. These rows are added behind the
    // window's back, so the tree has to be rebuilt before it can show them.
    addWork("M8KBN.DB", {{"fMisNo", w->key()}, {"fKouNo", 4}, {"fFLG", 1}, {"fOKouNo", 3}});
    w->BuildTree();
    w->Tree1->setCurrentItem(w->Tree1->topLevelItem(0)->child(1));
    ASSERT_EQ(label(w, "LKouNo")->text(), "3");
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(2)));
    w->MnSitaKaiClick();
    EXPECT_EQ(label(w, "LKouNo")->text(), "4");
    EXPECT_TRUE(w->entryState().FGridEditing);
    EXPECT_EQ(w->TblMei.state(), db::TableState::Insert);
    EXPECT_EQ(w->entryState().FInsRow, 1);
}

TEST_F(TFrmMisTest, CheckTotalsNamesTheFirstItemWhoseLinesDisagree) {
    TFrmMis* w = openEstimate();
    // False means that all totals agree, and then no message appears. True comes with one message
    // for the first item that does not.
    EXPECT_FALSE(w->CheckTotals());
    EXPECT_TRUE(asked_.empty());

    // A line of item 2 changed without recalculation: item 2 no longer matches its link line.
    addLine(w->key(), 2, 2, "1004", "巾木", 0, "500", "0");
    EXPECT_TRUE(w->CheckTotals());
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_.back(), estimate::TotalsMismatchMessage(2));

    // An item that is not linked is not checked.
    {
        // A table object of its own changes the item row; the block closes it again before the
        // totals are checked.
        db::Table items(*session_, "ZOLTINI6", "M8KBN.DB");
        items.open();
        ASSERT_TRUE(items.findKey({db::Value(w->key()), db::Value(2)}));
        items.edit();
        items.field("fFLG").setInteger(0);
        items.post();
    }
    EXPECT_FALSE(w->CheckTotals());
    // The count is unchanged, so the check passed without a new message although item 2 still
    // holds the extra 500.
    EXPECT_EQ(asked_.size(), 1u);

    // The whole estimate: a line of item 0 that its header total does not hold.
    addLine(w->key(), 0, 3, "1005", "諸経費", 0, "700", "0");
    EXPECT_TRUE(w->CheckTotals());
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_.back(), estimate::TotalsMismatchMessage(0));

    // Close with Yes is refused while the totals disagree.
    w->FModified = true;
    // The totals are checked before saving, so Yes leads to the mismatch message instead of the
    // save dialog and the window stays open.
    answers_ = {ui::Answer::Yes};
    EXPECT_FALSE(w->parentWidget()->close());
    EXPECT_EQ(asked_.back(), estimate::TotalsMismatchMessage(0));
}

TEST_F(TFrmMisTest, SaveAndUndoFromTheWindow) {
    TFrmMis* w = openEstimate();
    main_.chosen = file("保存");
    w->action("Save1")->trigger();
    EXPECT_TRUE(fs::exists(file("保存.mi6")));
    EXPECT_EQ(w->windowTitle(), "保存");
    EXPECT_FALSE(w->FModified);

    // The snapshot and the flag are set by hand, so that Undo can be tested apart from the
    // commands that normally write them.
    docfiles::WriteUndoSnapshot(tables(), w->key(), 1);
    main_.undo = true;
    w->K2Click(w->action("K3"));  // a page change clears the flag
    EXPECT_FALSE(main_.undo);
    // Clearing the flag does not remove the snapshot, so raising it again makes Undo usable.
    main_.undo = true;
    {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(w->key()), db::Value(0), db::Value(2)}));
        // Deleted through another table object, so the window still shows the old count until
        // ShowKouItem reads the item again.
        t.del();
    }
    w->ShowKouItem(0);
    ASSERT_EQ(label(w, "LGyo")->text(), "1");
    w->action("Undo1")->trigger();
    EXPECT_EQ(label(w, "LGyo")->text(), "2");
    // The deleted line linked item 3, so the tree gets back its second branch along with the line.
    EXPECT_EQ(w->Tree1->topLevelItem(0)->childCount(), 2);
}

TEST_F(TFrmMisTest, ConversionWarnsOfItemNumbersAbove199AndStillOpens) {
    TFrmMis* w = openEstimate();
    main_.chosen = file("保存");
    w->action("Save1")->trigger();
    std::string preset;
    // Called in place of showing the dialog modally: it picks the format, supplies the file name
    // and presses the button.
    w->showConvertDialog = [&](docfiles::TFrmCvt1& dialog) {
        preset = dialog.SaveDialog1FileName;
        dialog.selectKind(3);
        dialog.SaveDialog1 = [this](QWidget*, const docfiles::SaveRequest& r) {
            EXPECT_EQ(fs::path(r.folder), fs::path(file("保存")).parent_path()) << "beside the estimate";
            return std::optional(file(r.fileName));
        };
        EXPECT_TRUE(dialog.Button1Click());
    };
    ASSERT_TRUE(w->action("N11")->isEnabled());
    w->action("N11")->trigger();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(preset, "保存.mi6");
    // The file has to be a whole number of 539-byte records.
    EXPECT_EQ(fs::file_size(file("保存.bk2")) % 539, 0u);

    // 200 is the first item number that brings the warning.
    addWork("M8KBN.DB", {{"fMisNo", w->key()}, {"fKouNo", 200}, {"fFLG", 1}, {"fOKouNo", 0}});
    // Emptied so that the name found below can come only from the second dialog, which has to open
    // in spite of the warning.
    preset.clear();
    w->action("N11")->trigger();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0],
              "この見積書は工事項目ｺｰﾄﾞに199より大きい番号を使用しています。\n\r"
              "他の見積書に変換するには1～199の工事項目ｺｰﾄﾞを使用してください。");
    EXPECT_EQ(preset, "保存.mi6");
    EXPECT_TRUE(w->action("N15")->isEnabled());
}

// A detail grid without columns of its own (one column per field) gives a version-4 file the
// designed columns of its display pattern, read back at the format's offsets (586-byte record:
// name at 1 + 8c, width at 137 + 2c, read-only at 171 + c, title alignment at 324 + c); a
// version-5 file, which carries only the stored layout rows, gets no grid-layout record.
TEST_F(TFrmMisTest, ConvertedFilesOfAGridWithoutColumnsCarryTheDesignedColumns) {
    TFrmMis* w = openEstimate();
    // Three columns for pattern 1. Names, widths, the read-only mark and the last number, the
    // title alignment, are read back from the file below.
    main_.designed = {
        {1, "fGyoNo", 40, false, 0, 0, 2}, {1, "fMei", 210, false, 0, 0, 0}, {1, "fGen", 90, true, 0, 0, 2}};
    // Runs one conversion to the given format and returns the whole file as bytes. The hook is
    // used while trigger() runs, so it can refer to the arguments.
    const auto convert = [&](int kind, const std::string& name) {
        w->showConvertDialog = [&](docfiles::TFrmCvt1& dialog) {
            dialog.selectKind(kind);
            dialog.SaveDialog1 = [&](QWidget*, const docfiles::SaveRequest&) {
                return std::optional(file(name));
            };
            EXPECT_TRUE(dialog.Button1Click());
        };
        w->action("N11")->trigger();
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto gridRecords = [](const std::string& bytes) {
        std::vector<std::string> found;
        // Walks the file in whole records and collects those whose first byte is 5, the
        // grid-layout records. The loop condition leaves out an incomplete tail.
        for (std::size_t at = 0; at + 586 <= bytes.size(); at += 586) {
            if (bytes[at] == 5) {
                found.push_back(bytes.substr(at, 586));
            }
        }
        return found;
    };
    const auto i16 = [](const std::string& r, std::size_t at) {
        // The low byte comes first. The unsigned casts keep a byte above 127, such as the 210 of
        // the second width, from spreading its sign into the high byte; the outer cast gives the
        // result its sign back.
        return static_cast<int>(static_cast<std::int16_t>(static_cast<unsigned char>(r[at]) |
                                                          (static_cast<unsigned char>(r[at + 1]) << 8)));
    };
    const auto name = [](const std::string& r, std::size_t at) {
        // A name that fills all eight bytes has no terminating zero, so the length is limited to
        // the field.
        return std::string(r.c_str() + at, strnlen(r.c_str() + at, 8));
    };

    const std::string mi4 = convert(1, "既定.mi4");
    const std::vector<std::string> v4 = gridRecords(mi4);
    ASSERT_EQ(v4.size(), 1u) << "the version-4 file carries the designed columns";
    EXPECT_EQ(name(v4[0], 1), "fGyoNo");
    EXPECT_EQ(name(v4[0], 9), "fMei");
    EXPECT_EQ(name(v4[0], 17), "fGen");
    // Offset 25 is 1 + 8 × 3, the place of a fourth name.
    EXPECT_EQ(name(v4[0], 25), "") << "three columns";
    EXPECT_EQ(i16(v4[0], 137), 40);
    EXPECT_EQ(i16(v4[0], 139), 210);
    EXPECT_EQ(i16(v4[0], 141), 90);
    // 171 + 2: the third column is the only one designed as read-only.
    EXPECT_EQ(v4[0][173], 1) << "fGen read-only";
    EXPECT_EQ(v4[0][171], 0);
    EXPECT_EQ(v4[0][324], 2);
    EXPECT_EQ(v4[0][325], 0);

    const std::string mi5 = convert(0, "既定.mi5");
    // A version-5 file carries the estimate's stored layout rows and nothing else: none here,
    // however the window's grid shows its columns.
    EXPECT_TRUE(gridRecords(mi5).empty());
    EXPECT_EQ(mi5.size() % 586, 0u);
    EXPECT_GE(mi5.size() / 586, 3u) << "the three header records";
}

TEST_F(TFrmMisTest, TheMemoIsTheEstimatesOwn) {
    TFrmMis* other = openEstimate("他");
    TFrmMis* w = TFrmMis::Create(main_, *session_, masters());
    // Only a header row is added, so the new estimate starts without a memo row while the other
    // window's estimate has one.
    addWork("M8KENMEI.DB", {{"fMisNo", w->key()}, {"fKMei", "新規"}});
    w->show();
    w->ShowDocument("無題1");
    EXPECT_EQ(w->Tbs1->DBMemo1->toPlainText(), "");
    w->Tbs1->DBMemo1->setFocus();
    w->Tbs1->DBMemo1->setPlainText("ab");
    // appendPlainText starts a new paragraph, which is stored as a line break: "ab\nc".
    w->Tbs1->DBMemo1->appendPlainText("c");
    // Called directly, as a page change would do; this is the step that writes the memo.
    w->PgcMisChanging();
    const auto memo = rowsOf("M6memo.db", w->key());
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo[0].at("fMemo"), db::Value("ab\nc"));
    EXPECT_EQ(rowsOf("M6memo.db", other->key())[0].at("fMemo"), db::Value("memo"));
}

// The focus is moved by events that run after the change itself, so the events have to be
// processed before each check of where it went.
TEST_F(TFrmMisTest, OrderStatusAndHonorificMoveTheFocus) {
    TFrmMis* w = openEstimate();
    w->Tbs1->EditJyuKu->setFocus();
    w->Tbs1->EditJyuKu->setText("2");
    w->Tbs1->EditJyuKu->setModified(true);
    w->Tbs1->EditKeiCD->setFocus();  // leaving runs EditJyuKuExit, once the focus change is over
    QCoreApplication::processEvents();
    EXPECT_EQ(label(w, "EditJMei")->text(), "受注");

    w->entryState().FLastKey = 9;  // Tab, as the main window's key hook stores it
    w->Tbs1->EditKeiCD->setText("4");
    w->Tbs1->EditKeiCD->setModified(true);
    ASSERT_TRUE(w->Tbs1->EditKeiCD->commit());
    // Code 4 opens the honorific for free typing, and the focus goes there. Code 1 fills in 御中,
    // locks the edit and sends the focus past it to EditTanRistu.
    EXPECT_FALSE(w->Tbs1->EditKeisyo->isReadOnly());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->Tbs1->EditKeisyo->hasFocus());
    w->Tbs1->EditKeiCD->setFocus();
    w->Tbs1->EditKeiCD->setText("1");
    w->Tbs1->EditKeiCD->setModified(true);
    ASSERT_TRUE(w->Tbs1->EditKeiCD->commit());
    EXPECT_TRUE(w->Tbs1->EditKeisyo->isReadOnly());
    EXPECT_EQ(w->Tbs1->EditKeisyo->text(), "御中");
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->Tbs1->EditTanRistu->hasFocus());
}

// --- the Edit menu's line commands ---

class RowCommandsTest : public TFrmMisTest {
protected:
    // The window on item `number` of the tree's first level (0 the whole estimate).
    TFrmMis* openOnItem(int child) {
        TFrmMis* w = openEstimate();
        QTreeWidgetItem* root = w->Tree1->topLevelItem(0);
        w->Tree1->setCurrentItem(child < 0 ? root : root->child(child));
        return w;
    }
    // Marks exactly the lines with these numbers in the grid.
    void mark(TFrmMis* w, std::initializer_list<int> lines) {
        std::vector<db::Bookmark> marks;
        // A re-read of the rows that is still waiting has to be over before the lines are marked.
        settle();
        for (int line : lines) {
            // The bookmark belongs to the current row, so each line is visited. Afterwards the
            // last marked line is the current one.
            EXPECT_TRUE(w->TblMei.locate("fGyoNo", db::Value(line)));
            marks.push_back(w->TblMei.bookmark());
        }
        w->DBGrd1->setSelectedRows(marks);
        ASSERT_EQ(w->DBGrd1->SelectedRows().size(), lines.size());
    }
    // The grid reads the rows again once events run.
    static void settle() {
        // Handling one event can post another, so a single round may not be enough.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    QAction* popup(TFrmMis* w, const char* name) { return w->PopMn2->findChild<QAction*>(name); }
    // The item's lines as "number:name" in line order.
    std::vector<std::string> linesOf(TFrmMis* w, int kou) {
        std::vector<std::string> out;
        for (const auto& row : rowsOf("M8MEISAI.DB", w->key())) {
            if (row.at("fKouNo") == db::Value(kou)) {
                out.push_back(std::to_string(row.at("fGyoNo").integer()) + ":" + row.at("fMei").text());
            }
        }
        return out;
    }
    double headerTotal(TFrmMis* w) { return rowsOf("M8KENMEI.DB", w->key())[0].at("fKin").toDouble(); }
};

TEST_F(RowCommandsTest, DeleteAsksFirstAndTheTotalsFollow) {
    TFrmMis* w = openOnItem(0);  // item 1: link to item 2 (10000), 配管 (20000)
    ASSERT_EQ(label(w, "LKouNo")->text(), "1");
    mark(w, {2});

    // The question comes before anything is touched: after No the lines are all there and no undo
    // is offered.
    answers_ = {ui::Answer::No};
    w->Delete1Click(popup(w, "Delete2"));
    EXPECT_EQ(asked_.back(), "明細を削除しますか？");
    EXPECT_EQ(linesOf(w, 1).size(), 2u);
    EXPECT_FALSE(main_.undo);

    answers_ = {ui::Answer::Yes};
    w->Delete1Click(popup(w, "Delete2"));
    EXPECT_EQ(linesOf(w, 1), (std::vector<std::string>{"1:内装"}));
    // 45,000 less the 20,000 of 配管.
    EXPECT_EQ(headerTotal(w), 25000.0);
    EXPECT_EQ(label(w, "LGyo")->text(), "1");
    EXPECT_TRUE(main_.undo);
    EXPECT_TRUE(w->FModified);
    // The marks have to be gone, as the next deletion relies on the current line being taken when
    // nothing is marked.
    EXPECT_TRUE(w->DBGrd1->SelectedRows().empty());
    asked_.clear();
    EXPECT_FALSE(w->CheckTotals()) << (asked_.empty() ? "" : asked_.back());

    // Nothing marked: the current line, here the link line with its whole sub-item.
    answers_ = {ui::Answer::Yes};
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(1)));
    w->Delete1Click(popup(w, "Delete2"));
    EXPECT_TRUE(linesOf(w, 1).empty());
    EXPECT_TRUE(linesOf(w, 2).empty());
    // Item 2 loses its item row as well, which leaves items 0, 1 and 3. Its 10,000 leaves the
    // header too: 25,000 - 10,000.
    EXPECT_EQ(rowsOf("M8KBN.DB", w->key()).size(), 3u);
    EXPECT_EQ(headerTotal(w), 15000.0);
    EXPECT_EQ(w->Tree1->topLevelItem(0)->child(0)->childCount(), 0);

    // The snapshot holds the state before the last deletion.
    w->Undo1Click();
    // Only the last deletion is taken back; 配管 from the first one stays deleted.
    EXPECT_EQ(linesOf(w, 1), (std::vector<std::string>{"1:内装"}));
    EXPECT_EQ(linesOf(w, 2).size(), 1u);
}

TEST_F(RowCommandsTest, CutThenPasteIntoAnotherItemMovesTheSubItem) {
    TFrmMis* w = openOnItem(0);
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(1)));  // the link line of item 2
    w->Cut1Click(popup(w, "Cut2"));
    EXPECT_TRUE(asked_.empty());  // a cut deletes without a question
    EXPECT_TRUE(main_.paste);
    EXPECT_EQ(linesOf(w, 1), (std::vector<std::string>{"1:配管"}));
    // The sub-item's 10,000 leaves the total with the link line, and pasting it under item 3 below
    // brings the total back to 45,000.
    EXPECT_EQ(headerTotal(w), 35000.0);

    // Item 3 has one line: pasting on it asks; closing the question pastes before it.
    w->Tree1->setCurrentItem(w->Tree1->topLevelItem(0)->child(1));
    ASSERT_EQ(label(w, "LKouNo")->text(), "3");
    bool asked = false;
    // If no paste dialog comes up, asked stays false and the expectation below fails.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<estimate::TFrmPst*>(QApplication::activeModalWidget())) {
            asked = true;
            d->close();
        }
    });
    w->Paste1Click(popup(w, "Paste2"));
    EXPECT_TRUE(asked);
    EXPECT_EQ(linesOf(w, 3), (std::vector<std::string>{"1:内装", "2:照明"}));
    EXPECT_EQ(w->TblMei.field("fGyoNo").asInteger(), 1);
    EXPECT_EQ(w->entryState().FInsRow, 0);
    EXPECT_EQ(headerTotal(w), 45000.0);
    EXPECT_EQ(w->Tree1->topLevelItem(0)->child(1)->childCount(), 1);
    asked_.clear();
    EXPECT_FALSE(w->CheckTotals()) << (asked_.empty() ? "" : asked_.back());

    // The clipboard keeps its lines: the same sub-item again, appended after the last line.
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(2)));
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<estimate::TFrmPst*>(QApplication::activeModalWidget())) {
            d->BtnEnd->click();
        }
    });
    w->Paste1Click(popup(w, "Paste2"));
    EXPECT_EQ(linesOf(w, 3), (std::vector<std::string>{"1:内装", "2:照明", "3:内装"}));
    // The second copy counts in full, another 10,000.
    EXPECT_EQ(headerTotal(w), 55000.0);
    const auto links = rowsOf("M8MEISAI.DB", w->key());
    std::vector<std::string> codes;
    for (const auto& row : links) {
        if (row.at("fKouNo") == db::Value(3) && row.at("fMei") == db::Value("内装")) {
            codes.push_back(row.at("fHinCD").text());
        }
    }
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_NE(codes[0], codes[1]);  // each paste a sub-item of its own

    // Two marked lines: paste does nothing.
    mark(w, {1, 2});
    // No timer is queued here, because no dialog may open with two lines marked.
    w->Paste1Click(popup(w, "Paste2"));
    EXPECT_EQ(linesOf(w, 3).size(), 3u);
}

TEST_F(RowCommandsTest, ZeroLinesGoFromTheItemAndItsSubItemsOnly) {
    TFrmMis* w = openEstimate();
    // Adds a line with its quantity and price as text. For a subtotal, kind 5, qty and to hold the
    // first and last line of its range instead.
    const auto line = [&](int kou, int gyo, int kind, const char* name, const char* qty, const char* to,
                          const char* price) {
        addWork("M8MEISAI.DB", {{"fMisNo", w->key()},
                                {"fKouNo", kou},
                                {"fGyoNo", gyo},
                                {"fHinCD", kind == 5 ? "91001" : "1009"},
                                {"fGyoKu", kind},
                                {"fMei", name},
                                {"fMSu", qty},
                                {"fGSu", to},
                                {"fMTan", price},
                                {"fKin", "0"}});
    };
    // Item 1: link to item 2 (kept), 配管, then zero lines and two subtotals.
    line(1, 3, 0, "数量0", "0", "0", "500");
    line(1, 4, 5, "小計A", "3", "3", "");  // sums only the zero line: goes with it
    line(1, 5, 0, "単価0", "2", "2", "0");
    line(1, 6, 5, "小計B", "1", "5", "");  // loses lines 3, 4 and 5
    line(1, 7, 6, "注釈", "", "", "");     // a comment line stays
    line(2, 2, 0, "下位の数量0", "0", "0", "100");
    line(0, 3, 0, "上位の数量0", "0", "0", "100");
    w->Tree1->setCurrentItem(w->Tree1->topLevelItem(0)->child(0));
    ASSERT_EQ(label(w, "LKouNo")->text(), "1");

    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<estimate::TFrDelMei*>(QApplication::activeModalWidget())) {
            // Quantity zero is already ticked in the dialog; this adds price zero, so both kinds
            // of line go.
            d->CbTan->setChecked(true);
            d->BtnOk->click();
        }
    });
    w->M1Click();
    EXPECT_EQ(linesOf(w, 1), (std::vector<std::string>{"1:内装", "2:配管", "3:小計B", "4:注釈"}));
    // The link line of item 1 leads the deletion down into item 2.
    EXPECT_EQ(linesOf(w, 2), (std::vector<std::string>{"1:クロス"}));
    EXPECT_EQ(linesOf(w, 0).size(), 3u);  // the item above is not touched
    for (const auto& row : rowsOf("M8MEISAI.DB", w->key())) {
        if (row.at("fMei") == db::Value("小計B")) {
            EXPECT_EQ(row.at("fMSu"), db::Value("1"));
            // The range 1-5 has lost three lines and becomes 1-2.
            EXPECT_EQ(row.at("fGSu"), db::Value("2"));
        }
    }
    EXPECT_EQ(label(w, "LGyo")->text(), "4");
    EXPECT_FALSE(main_.undo);  // no snapshot from this command
    asked_.clear();
    EXPECT_FALSE(w->CheckTotals()) << (asked_.empty() ? "" : asked_.back());
}

TEST_F(RowCommandsTest, TheDeletionDialogNeedsACondition) {
    estimate::TFrDelMei dialog(nullptr);
    EXPECT_TRUE(dialog.CbSu->isChecked());
    EXPECT_FALSE(dialog.CbTan->isChecked());
    EXPECT_TRUE(dialog.BtnOk->isEnabled());
    dialog.CbSu->setChecked(false);
    // With neither condition ticked there would be nothing to select lines by, so the dialog
    // cannot be confirmed.
    EXPECT_FALSE(dialog.BtnOk->isEnabled());
    dialog.CbTan->setChecked(true);
    EXPECT_TRUE(dialog.BtnOk->isEnabled());
}

TEST_F(RowCommandsTest, TheEditMenuFollowsThePageAndTheFocus) {
    TFrmMis* w = openEstimate();
    const auto enabled = [w](const char* name) { return w->action(name)->isEnabled(); };
    QApplication::clipboard()->setText("貼る");

    // Cover page: the focused field's selection and the system clipboard.
    w->K2Click(w->action("K2"));
    w->Tbs1->EditKouMei->setFocus();
    w->Tbs1->EditKouMei->setText("本社改修工事");
    w->Tbs1->EditKouMei->deselect();
    // The commands are switched on and off when the menu opens, so this is called again after each
    // change of selection or page.
    w->Edit1Click();
    EXPECT_FALSE(enabled("Cut1"));
    EXPECT_FALSE(enabled("Delete1"));
    EXPECT_TRUE(enabled("Paste1"));
    w->Tbs1->EditKouMei->setSelection(0, 2);
    w->Edit1Click();
    EXPECT_TRUE(enabled("Cut1"));
    EXPECT_TRUE(enabled("Copy1"));
    w->Copy1Click(w->action("Copy1"));
    EXPECT_EQ(QApplication::clipboard()->text(), "本社");

    // Detail page in row mode: the current line and the line clipboard.
    w->Tree1->setCurrentItem(w->Tree1->topLevelItem(0)->child(0));
    w->DBGrd1->setFocus();
    w->Edit1Click();
    EXPECT_TRUE(enabled("Cut1"));
    EXPECT_TRUE(enabled("SelectAll1"));
    // The system clipboard still holds text, but on the detail page Paste depends on the main
    // window's flag for copied lines.
    EXPECT_FALSE(enabled("Paste1"));
    main_.paste = true;
    w->PopMn2Popup();
    EXPECT_TRUE(enabled("Paste1"));
    EXPECT_TRUE(popup(w, "Paste2")->isEnabled());
    mark(w, {1, 2});
    // Paste needs one definite position, so it is off as soon as two lines are marked.
    w->PopMn2Popup();
    EXPECT_FALSE(popup(w, "Paste2")->isEnabled());

    // すべて選択 marks every line and leaves the current one where it was.
    w->DBGrd1->clearSelection();
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(2)));
    settle();
    w->SelectAll1Click(w->action("SelectAll1"));
    EXPECT_EQ(w->DBGrd1->SelectedRows().size(), 2u);
    EXPECT_EQ(w->TblMei.field("fGyoNo").asInteger(), 2);
}

TEST_F(RowCommandsTest, ZeroLinesOfItemsLinkedInACircleAreVisitedOnce) {
    TFrmMis* w = openEstimate();
    // With item 1 linking item 2 this makes a circle, and a walk that did not remember its items
    // would not come to an end.
    addLine(w->key(), 2, 2, "1", "循環", 0, "0", "0");  // item 2 links back to item 1
    addLine(w->key(), 1, 3, "1004", "単価0", 0, "0", "0");
    w->DeleteZeroLines(1, false, true);
    // The zero line of item 1 goes, while the link lines in both items stay.
    EXPECT_EQ(linesOf(w, 1), (std::vector<std::string>{"1:内装", "2:配管"}));
    EXPECT_EQ(linesOf(w, 2), (std::vector<std::string>{"1:クロス", "2:循環"}));
}

}  // namespace

int main(int argc, char** argv) {
    // Chosen before the application object is created, because Qt loads its platform plugin then.
    // A platform already set in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Widgets need an application object, so it is built before any test runs and lives until they
    // have all finished.
    testsupport::FocusWatching<ui::Application> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
