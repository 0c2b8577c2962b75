#include "estimate/tfrmmis.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <map>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "docfiles/undosnapshot.h"
#include "estimate/coveredit.h"
#include "estimate/tfrsai1.h"
#include "platform/db/database.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "tests/estimate/fixture.h"

namespace {

using estimate::TFrmMis;
using estimate_test::WorkFolderTest;
namespace fs = std::filesystem;

// The main window as the estimate window sees it.
class FakeMain : public estimate::MisMainWindow {
public:
    FakeMain() {
        frame.setCentralWidget(area);
        for (const char* name :
             {"SpSave", "SpUekai", "SpSitakai", "SpDEdit", "SpKinSet", "SpTree", "MnAutoG"}) {
            auto* a = new QAction(name, &frame);
            a->setCheckable(true);
            actions[name] = a;
        }
        frame.resize(1000, 700);
    }
    QMdiArea* mdiArea() override { return area; }
    QAction* mainAction(std::string_view name) override {
        const auto it = actions.find(std::string(name));
        return it == actions.end() ? nullptr : it->second;
    }
    void setStatusPanel(int panel, const QString& text) override { panels[panel] = text; }
    void setDocumentMenus(const QList<QMenu*>& m) override { menus = m; }
    bool undoAvailable() const override { return undo; }
    void setUndoAvailable(bool value) override { undo = value; }
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override { return chosen; }
    void DisableDocumentButtons() override { ++disabled; }
    void ShowColumnDialog(int pattern, const std::string& name) override { columnDialog = {pattern, name}; }

    QMainWindow frame;
    QMdiArea* area = new QMdiArea;
    std::map<std::string, QAction*> actions;
    std::map<int, QString> panels;
    QList<QMenu*> menus;
    bool undo = false;
    std::optional<std::string> chosen;
    int disabled = 0;
    std::pair<int, std::string> columnDialog;
};

class TFrmMisTest : public WorkFolderTest {
protected:
    void SetUp() override {
        previous_ = ui::setMessagePresenter([this](const ui::Message& box) {
            asked_.push_back(box.text);
            if (answers_.empty()) {
                return ui::Answer::Ok;
            }
            const ui::Answer a = answers_.front();
            answers_.pop_front();
            return a;
        });
        drv_.open();
        main_.frame.show();
        main_.frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_.frame));
    }
    void TearDown() override {
        // Windows left open are closed without questions.
        for (QMdiSubWindow* w : main_.area->subWindowList()) {
            if (auto* mis = qobject_cast<TFrmMis*>(w->widget())) {
                mis->FModified = false;
            }
        }
        main_.area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::setMessagePresenter(previous_);
    }
    estimate::CoverMasters masters() { return {tis_, tnt_, sya_, grp_, bco_, jme_, drv_}; }

    // A window holding the three-level estimate, as the open routine leaves it.
    TFrmMis* openEstimate(const char* caption = "見積") {
        TFrmMis* w = TFrmMis::Create(main_, *session_, masters());
        addThreeLevelEstimate(w->key());
        w->show();
        w->ShowDocument(caption);
        return w;
    }
    QLabel* label(TFrmMis* w, const char* name) { return w->findChild<QLabel*>(name); }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    FakeMain main_;
    std::deque<ui::Answer> answers_;
    std::vector<std::string> asked_;
    ui::MessagePresenter previous_;
};

TEST_F(TFrmMisTest, KeysAndTheCurrentWindowThroughActivationAndClose) {
    TFrmMis* first = openEstimate("一");
    EXPECT_EQ(first->key(), "FrmMis");
    EXPECT_EQ(first->objectName(), "FrmMis");
    EXPECT_EQ(estimate::FrmMis, first);
    EXPECT_EQ(main_.menus.size(), 3);
    TFrmMis* second = openEstimate("二");
    EXPECT_EQ(second->key(), "FrmMis_1");
    EXPECT_EQ(estimate::FrmMis, second);

    main_.undo = true;
    main_.area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    EXPECT_EQ(estimate::FrmMis, first);
    EXPECT_FALSE(main_.undo);  // the snapshot belonged to the other estimate

    ASSERT_TRUE(first->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
    EXPECT_GT(rowCountOfKey("FrmMis_1"), 0u);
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
    EXPECT_EQ(rowCountOfKey(w->key()), 1u + 1u + 4u + 6u);

    answers_ = {ui::Answer::Yes};  // then the save dialog is cancelled
    main_.chosen = std::nullopt;
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(estimate::FrmMis, w);
    EXPECT_GT(rowCountOfKey(w->key()), 0u);

    answers_ = {ui::Answer::Yes};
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
    w->EditTanCD->setFocus();
    w->EditTanCD->setText("7");
    w->EditTanCD->setModified(true);
    ASSERT_TRUE(w->EditTanCD->commit());
    EXPECT_EQ(w->TblKen.state(), db::TableState::Edit);
    EXPECT_EQ(w->EditTanMei->text(), "山田");
    EXPECT_TRUE(w->FModified);

    w->EditKeiCD->setText("9");
    w->EditKeiCD->setModified(true);
    EXPECT_FALSE(w->EditKeiCD->commit());
    EXPECT_EQ(asked_.back(), "\r\n敬称コードの誤り");
    EXPECT_EQ(w->EditKeiCD->text(), "");

    w->K2Click(w->action("K3"));
    EXPECT_EQ(w->PgcMis->currentWidget(), w->Tbs2);
    EXPECT_EQ(w->TblKen.state(), db::TableState::Browse);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fTMei"), db::Value("山田"));
    EXPECT_EQ(label(w, "LKouNo")->text(), "0");
    EXPECT_EQ(label(w, "LTitle1")->text(), "合  計");
    EXPECT_EQ(label(w, "LKin")->text(), "45,000 ");
    // The recovery copy follows the post (no backup folder here, so none), the words follow the codes.
    w->PgcMis->setCurrentWidget(w->Tbs1);
    w->EditSyoSyori->setText("3");
    w->EditSyoSyori->setModified(true);
    ASSERT_TRUE(w->EditSyoSyori->commit());
    EXPECT_EQ(label(w, "EditZei")->text(), "消費税込み");
    EXPECT_TRUE(label(w, "LSKin")->isVisibleTo(w->PnSum));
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
    addLine(w->key(), 2, 2, "1", "", 0, "0", "0");  // item 2 links its own parent
    asked_.clear();
    w->BuildTree();
    QTreeWidgetItem* inner = w->Tree1->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(inner->childCount(), 1);
    EXPECT_EQ(inner->child(0)->text(0), "1  ");
    EXPECT_EQ(inner->child(0)->childCount(), 0);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find("壊れた見積"), std::string::npos) << asked_[0];
    EXPECT_NE(asked_[0].find(": 1）"), std::string::npos) << asked_[0];
}

TEST_F(TFrmMisTest, NotPrintedItemsAndNamedCostGroupsShowInTheWindow) {
    drv_.first();
    drv_.edit();
    drv_.field("fBunMei1").setString("運搬費");
    drv_.post();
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
    EXPECT_EQ(root->child(1)->data(0, Qt::UserRole).toInt(), 52);
    EXPECT_EQ(root->child(0)->data(0, Qt::UserRole).toInt(), 0);

    EXPECT_EQ(w->FieldDisplayLabel("fEKei1"), "運搬費");
    EXPECT_EQ(w->FieldDisplayLabel("fEGen1"), "運搬費原価");
    EXPECT_EQ(w->FieldDisplayLabel("fEKei2"), "");  // not named: the caller's catalogue name
    EXPECT_EQ(w->FieldDisplayLabel("fMTan"), "単　価");
}

TEST_F(TFrmMisTest, TheColumnDialogGetsThePatternShownAndItsName) {
    TFrmMis* w = openEstimate();
    w->action("K4")->trigger();
    EXPECT_EQ(main_.columnDialog, (std::pair<int, std::string>{1, ""}));

    w->action("MnPat0")->setChecked(false);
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
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45500.0));
    EXPECT_TRUE(w->FModified);
    EXPECT_TRUE(main_.undo);
    EXPECT_EQ(w->TblMei.state(), db::TableState::Browse);

    w->Undo1Click();
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45000.0));
    asked_.clear();
    EXPECT_TRUE(w->CheckTotals());
}

TEST_F(TFrmMisTest, TheMenuAsksForTheOptionsAndCancelChangesNothing) {
    TFrmMis* w = openEstimate();
    addLine(w->key(), 2, 2, "1004", "巾木", 0, "500", "0");
    const auto answerDialog = [](bool ok) {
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
    EXPECT_FALSE(main_.undo);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45000.0));

    answerDialog(true);
    w->action("K11")->trigger();
    EXPECT_TRUE(main_.undo);
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(45500.0));
}

TEST_F(TFrmMisTest, ANewTaxRateRecalculatesAnEstimateWithATaxLine) {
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
    answers_ = {ui::Answer::Ok};
    w->EditSyoZei->setText("10");
    w->EditSyoZei->setModified(true);
    ASSERT_TRUE(w->EditSyoZei->commit()) << (asked_.empty() ? "" : asked_.back());
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.front(),
              "この見積書は消費税行を含んでいます。新しい消費税の設定で見積書を再計算しますか？");
    EXPECT_EQ(w->TblKen.state(), db::TableState::Edit);  // the header is edited again for the user
    w->TblKen.post();
    const auto head = rowsOf("M8KENMEI.DB", w->key())[0];
    EXPECT_EQ(head.at("fZei"), db::Value(4500.0));
    EXPECT_EQ(head.at("fKin"), db::Value(49500.0));
    EXPECT_TRUE(main_.undo);
}

// --- typing lines ---

TEST_F(TFrmMisTest, ALineTypedFromItsCodeIsPricedPostedAndCounted) {
    // A data module over this test's folders, with an item master holding one item.
    fs::create_directories(root_ / "items");
    core::CreateMissingTables(*db::Database::open(root_ / "master"), core::masterTableDefs());
    core::CreateMissingTables(*db::Database::open(root_ / "items"), core::itemMasterTableDefs());
    auto dbm = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
    dbm->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
    dbm->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
    dbm->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
    for (db::Table* t :
         {&dbm->TblTan, &dbm->TblKom, &dbm->TblHat, &dbm->TblHsy, &dbm->TblFuk, &dbm->TblHme, &dbm->TblDrv}) {
        t->open();
    }
    core::FrmDbm = dbm.get();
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
    w->FInsRow = 2;
    w->TblMei.append();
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
    EXPECT_EQ(rowsOf("M8KENMEI.DB", w->key())[0].at("fKin"), db::Value(47000.0));
    asked_.clear();
    EXPECT_FALSE(w->CheckTotals()) << (asked_.empty() ? "" : asked_.back());

    // 注釈行: a new line becomes a comment line through the code's rules.
    w->FInsRow = 3;
    w->TblMei.append();
    w->MnRemClick();
    EXPECT_EQ(w->TblMei.field("fHinCD").asString(), "91003");
    EXPECT_EQ(w->TblMei.field("fGyoKu").asInteger(), 6);
    w->TblMei.cancel();
}

TEST_F(TFrmMisTest, DownIntoAnItemWithoutLinesStartsALine) {
    TFrmMis* w = openEstimate();
    addLine(w->key(), 3, 2, "4", "外構", 8, "0", "0");
    addWork("M8KBN.DB", {{"fMisNo", w->key()}, {"fKouNo", 4}, {"fFLG", 1}, {"fOKouNo", 3}});
    w->BuildTree();
    w->Tree1->setCurrentItem(w->Tree1->topLevelItem(0)->child(1));
    ASSERT_EQ(label(w, "LKouNo")->text(), "3");
    ASSERT_TRUE(w->TblMei.locate("fGyoNo", db::Value(2)));
    w->MnSitaKaiClick();
    EXPECT_EQ(label(w, "LKouNo")->text(), "4");
    EXPECT_TRUE(w->FGridEditing);
    EXPECT_EQ(w->TblMei.state(), db::TableState::Insert);
    EXPECT_EQ(w->FInsRow, 1);
}

TEST_F(TFrmMisTest, CheckTotalsNamesTheFirstItemWhoseLinesDisagree) {
    TFrmMis* w = openEstimate();
    EXPECT_FALSE(w->CheckTotals());
    EXPECT_TRUE(asked_.empty());

    // A line of item 2 changed without recalculation: item 2 no longer matches its link line.
    addLine(w->key(), 2, 2, "1004", "巾木", 0, "500", "0");
    EXPECT_TRUE(w->CheckTotals());
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_.back(), estimate::TotalsMismatchMessage(2));

    // An item that is not linked is not checked.
    {
        db::Table items(*session_, "ZOLTINI6", "M8KBN.DB");
        items.open();
        ASSERT_TRUE(items.findKey({db::Value(w->key()), db::Value(2)}));
        items.edit();
        items.field("fFLG").setInteger(0);
        items.post();
    }
    EXPECT_FALSE(w->CheckTotals());
    EXPECT_EQ(asked_.size(), 1u);

    // The whole estimate: a line of item 0 that its header total does not hold.
    addLine(w->key(), 0, 3, "1005", "諸経費", 0, "700", "0");
    EXPECT_TRUE(w->CheckTotals());
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_.back(), estimate::TotalsMismatchMessage(0));

    // Close with Yes is refused while the totals disagree.
    w->FModified = true;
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

    docfiles::WriteUndoSnapshot(tables(), w->key(), 1);
    main_.undo = true;
    w->K2Click(w->action("K3"));  // a page change clears the flag
    EXPECT_FALSE(main_.undo);
    main_.undo = true;
    {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(w->key()), db::Value(0), db::Value(2)}));
        t.del();
    }
    w->ShowKouItem(0);
    ASSERT_EQ(label(w, "LGyo")->text(), "1");
    w->action("Undo1")->trigger();
    EXPECT_EQ(label(w, "LGyo")->text(), "2");
    EXPECT_EQ(w->Tree1->topLevelItem(0)->childCount(), 2);
}

TEST_F(TFrmMisTest, TheMemoIsTheEstimatesOwn) {
    TFrmMis* other = openEstimate("他");
    TFrmMis* w = TFrmMis::Create(main_, *session_, masters());
    addWork("M8KENMEI.DB", {{"fMisNo", w->key()}, {"fKMei", "新規"}});
    w->show();
    w->ShowDocument("無題1");
    EXPECT_EQ(w->DBMemo1->toPlainText(), "");
    w->DBMemo1->setFocus();
    w->DBMemo1->setPlainText("ab");
    w->DBMemo1->appendPlainText("c");
    w->PgcMisChanging();
    const auto memo = rowsOf("M6memo.db", w->key());
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo[0].at("fMemo"), db::Value("ab\nc"));
    EXPECT_EQ(rowsOf("M6memo.db", other->key())[0].at("fMemo"), db::Value("memo"));
}

TEST_F(TFrmMisTest, OrderStatusAndHonorificMoveTheFocus) {
    TFrmMis* w = openEstimate();
    w->EditJyuKu->setFocus();
    w->EditJyuKu->setText("2");
    w->EditJyuKu->setModified(true);
    w->EditKeiCD->setFocus();  // leaving runs EditJyuKuExit
    EXPECT_EQ(label(w, "EditJMei")->text(), "受注");

    w->FLastKey = 9;  // Tab, as the main window's key hook stores it
    w->EditKeiCD->setText("4");
    w->EditKeiCD->setModified(true);
    ASSERT_TRUE(w->EditKeiCD->commit());
    EXPECT_FALSE(w->EditKeisyo->isReadOnly());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->EditKeisyo->hasFocus());
    w->EditKeiCD->setFocus();
    w->EditKeiCD->setText("1");
    w->EditKeiCD->setModified(true);
    ASSERT_TRUE(w->EditKeiCD->commit());
    EXPECT_TRUE(w->EditKeisyo->isReadOnly());
    EXPECT_EQ(w->EditKeisyo->text(), "御中");
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->EditTanRistu->hasFocus());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
