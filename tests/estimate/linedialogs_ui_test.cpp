// The estimate window's line and cover dialogs, opened by their commands on a fixture estimate
// with a small item master.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <optional>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/coveredit.h"
#include "estimate/coverpage.h"
#include "estimate/tfrinpmei.h"
#include "estimate/tfrmeied1.h"
#include "estimate/tfrmhen1.h"
#include "estimate/tfrmlay.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrseikyu.h"
#include "estimate/tfrtisinfo.h"
#include "platform/db/database.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/focuswatch.h"

namespace {

using estimate::TFrmMis;
using estimate_test::Values;
namespace fs = std::filesystem;

class DialogsMain : public estimate::MisMainWindow {
public:
    DialogsMain() {
        // The frame takes ownership of the area here, so the bare new in the member initialiser
        // needs no delete.
        frame.setCentralWidget(area);
        for (const char* name :
             {"SpUekai", "SpSitakai", "SpDEdit", "SpFuEdit", "SpFuku", "SpPEdit", "SBKake1", "MnAutoG"}) {
            auto* a = new QAction(name, &frame);
            a->setCheckable(true);
            actions[name] = a;
        }
        frame.resize(1200, 700);
    }
    QMdiArea* mdiArea() override { return area; }
    // A name outside the constructor's list gives nullptr, not a new action.
    QAction* mainAction(std::string_view name) override {
        const auto it = actions.find(std::string(name));
        return it == actions.end() ? nullptr : it->second;
    }
    void setStatusPanel(int panel, const QString& text) override { panels[panel] = text; }
    void setDocumentMenus(const QList<QMenu*>&) override {}
    bool undoAvailable() const override { return false; }
    void setUndoAvailable(bool) override {}
    // An empty result stands for a save-as question that was cancelled.
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override { return {}; }
    bool toolBarEnabled(int) const override { return false; }
    void setToolBarEnabled(int, bool) override {}
    // Nothing is carried over; the path and option are noted so that a test can count the calls
    // and read the option. The middle argument is dropped.
    void OpenCarryOver(const std::string& path, const std::string&, int option) override {
        carried.push_back({path, option});
    }

    QMainWindow frame;
    QMdiArea* area = new QMdiArea;
    std::map<std::string, QAction*> actions;
    std::map<int, QString> panels;
    std::vector<std::pair<std::string, int>> carried;
};

// Item 1 of the three-level estimate (line 1 links item 2, line 2 is item 1001) on the detail
// page, with a data module whose item master has classes 1 and 2.
class LineDialogsUiTest : public estimate_test::WorkFolderTest {
protected:
    void SetUp() override {
        // The answer is read when a box appears, not when the collector is set up, so a handler
        // can change answer_ between two questions of the same dialog.
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return answer_;
        });
        fs::create_directories(root_ / "items");
        // The tables have to be on disk before the data module's tables are opened below.
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        // The data module has its own sessions, each with its own aliases. ZOLTHIN6 is also set on
        // the fixture's session, to the same folder, so that item() reads the item master the
        // dialogs write to.
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        for (int c : {1, 2}) {
            addRow("ZOLTHIN6", "M7HIMST.DB", {{"fCD", c}, {"fMei", "分類"}});
        }
        // Class 120 is the one the tests put into fHinsyu; its name is what the property dialog is
        // expected to show.
        addMaster("M7HINCD.DB", {{"fCD", 120}, {"fMei", "鋼材類"}});
        for (db::Table* t : {&dbm_->TblTan, &dbm_->TblKom, &dbm_->TblHat, &dbm_->TblHsy, &dbm_->TblFuk,
                             &dbm_->TblHme, &dbm_->TblDrv}) {
            t->open();
        }
        // This is a global pointer to an object the fixture owns, so TearDown has to clear it
        // before the next test makes its own.
        core::FrmDbm = dbm_.get();
        drv_.open();
        main_.frame.show();
        w_ = TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        // The estimate is added after the window is created because its rows are filed under the
        // window's key.
        addThreeLevelEstimate(w_->key());
        w_->show();
        w_->ShowDocument("見積");
        w_->PgcMis->setCurrentWidget(w_->Tbs2);
        // The first child of the tree's root is item 1; the assertion below stops the test if
        // another item is shown, since setLine and stored work on item 1.
        w_->Tree1->setCurrentItem(w_->Tree1->topLevelItem(0)->child(0));
        ASSERT_EQ(w_->shownItem(), 1);
        // The dialog is not shown by this hook, so handlers that need real focus or keys call
        // show() themselves. With no handler armed, a fresh dialog's result is Rejected, as if it
        // had been cancelled.
        w_->execDialog = [this](QDialog& d) {
            if (act_) {
                act_(d);
            }
            return d.result();
        };
        // Messages from opening the window are dropped, so that a test sees its own.
        asked_.clear();
    }
    void TearDown() override {
        // The pointer is still null if SetUp ended before the window was created.
        if (w_ != nullptr) {
            if (w_->TblMei.editing()) {
                w_->TblMei.cancel();
            }
            if (w_->TblKen.editing()) {
                w_->TblKen.cancel();
            }
            w_->FModified = false;
        }
        main_.area->closeAllSubWindows();
        // No event loop runs here, so deletions put off with deleteLater are carried out by hand.
        // This comes before the data module pointer and the box answers are taken away, as windows
        // being destroyed may still need them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::FrmDbm = nullptr;
        boxAnswers_.reset();
    }

    // Line `n` of item 1 changed directly in the work table, then shown.
    void setLine(int n, const Values& values) {
        // A second cursor on the same file, so the window's own record is not put into edit. The
        // key is estimate, item, line.
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(w_->key()), db::Value(1), db::Value(n)}));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        // The window's table is read again to pick up the row posted through the other cursor,
        // then placed on line n, which makes it the line the next command works on.
        w_->TblMei.refresh();
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(n)));
    }
    // Reads through a fresh cursor, so it gives what was posted and not what the window's table
    // still holds in an open edit.
    db::Value stored(int n, const char* field) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        EXPECT_TRUE(t.findKey({db::Value(w_->key()), db::Value(1), db::Value(n)}));
        return t.field(field).value();
    }
    // Arms the handler for the next dialogs; it stays armed until replaced. If the command opens a
    // dialog of another class, the cast gives null and the assertion fails before the handler is
    // called.
    template <typename D>
    void onDialog(std::function<void(D&)> act) {
        act_ = [act](QDialog& d) {
            auto* dialog = qobject_cast<D*>(&d);
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        };
    }
    // An empty optional means that the code is not in the master, which keeps a missing item apart
    // from an item whose field is null.
    std::optional<db::Value> item(int code, const char* field) {
        db::Table t(*session_, "ZOLTHIN6", "M8HINMEI.DB");
        t.open();
        if (!t.findKey({db::Value(code)})) {
            return std::nullopt;
        }
        return t.field(field).value();
    }

    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    std::unique_ptr<core::TFrmDbm> dbm_;
    DialogsMain main_;
    TFrmMis* w_ = nullptr;
    std::function<void(QDialog&)> act_;
    std::vector<std::string> asked_;
    // The fixture is built anew for each test, so a changed answer does not reach the next one.
    ui::Answer answer_ = ui::Answer::Ok;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

// --- 明細ﾌﾟﾛﾊﾟﾃｨ ---

TEST_F(LineDialogsUiTest, PropertyDialogOnAPriceTextLineTakesTheAmountOnly) {
    // Line kind 7 is the one shown as 単価文字. It leaves the amount open to typing and locks the
    // prices and cost, while kind 0 further down has the amount locked and fMGen open.
    setLine(2, {{"fGyoKu", 7}, {"fHinsyu", 120}});
    bool shown = false;
    onDialog<estimate::TFrMeiEd1>([&](estimate::TFrMeiEd1& d) {
        shown = true;
        // The global points to the dialog while it is open and has to be null again once the
        // command returns.
        EXPECT_EQ(estimate::FrMeiEd1, &d);
        EXPECT_EQ(d.EdKuMei->text(), "単価文字");
        EXPECT_EQ(d.EdHsyMei->text(), "鋼材類");
        EXPECT_EQ(d.EdKomMei->text(), w_->LKouName->text());
        EXPECT_FALSE(d.edit("fKin")->isReadOnly());
        EXPECT_TRUE(d.edit("fMGen")->isReadOnly());
        EXPECT_TRUE(d.edit("fTeiTan")->isReadOnly());
        EXPECT_TRUE(d.edit("fGen")->isReadOnly());
        d.Button1Click();
    });
    w_->MnMEditClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(estimate::FrMeiEd1, nullptr);

    setLine(2, {{"fGyoKu", 0}});
    onDialog<estimate::TFrMeiEd1>([](estimate::TFrMeiEd1& d) {
        EXPECT_TRUE(d.edit("fKin")->isReadOnly());
        EXPECT_FALSE(d.edit("fMGen")->isReadOnly());
        d.Button1Click();
    });
    w_->MnMEditClick();
}

TEST_F(LineDialogsUiTest, ItemMasterButtonOnlyForItemCodes) {
    // 1001 enables the button, while 500 below it and 91001 above it do not.
    for (auto [code, enabled] : {std::pair{"500", false}, {"1001", true}, {"91001", false}}) {
        setLine(2, {{"fHinCD", code}});
        // The loop's names are structured bindings, which C++17 lambdas cannot capture directly,
        // hence the copies made in the capture list.
        onDialog<estimate::TFrMeiEd1>([&, code = code, enabled = enabled](estimate::TFrMeiEd1& d) {
            EXPECT_EQ(d.BtHinAdd->isEnabled(), enabled) << code;
            d.Button1Click();
        });
        w_->MnMEditClick();
    }
}

TEST_F(LineDialogsUiTest, PropertyDialogOkPostsAndCancelDropsEarlierGridEdits) {
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    onDialog<estimate::TFrMeiEd1>([](estimate::TFrMeiEd1& d) {
        d.edit("fBikou")->setText("備考あり");
        // In Qt setText clears the modified flag, so it is set by hand to make the text count as
        // typed.
        d.edit("fBikou")->setModified(true);
        // Button2Click is the accepting button in this dialog; in the item registration dialog it
        // is Button1Click.
        d.Button2Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    w_->MnMEditClick();
    EXPECT_FALSE(w_->TblMei.editing());
    EXPECT_EQ(stored(2, "fBikou").text(), "備考あり");

    // A change typed in the grid before the dialog opened goes with Cancel.
    w_->TblMei.edit();
    // Left unposted on purpose, so the dialog opens on a record that is already being edited.
    w_->TblMei.field("fBikou2").setString("grid");
    onDialog<estimate::TFrMeiEd1>([](estimate::TFrMeiEd1& d) {
        d.edit("fBikou")->setText("破棄");
        d.edit("fBikou")->setModified(true);
        // The commit moves the text into the record, so Cancel has two pending changes to drop:
        // this one and the grid's fBikou2.
        d.edit("fBikou")->commit();
        d.reject();
    });
    w_->MnMEditClick();
    EXPECT_FALSE(w_->TblMei.editing());
    // The value from the first round, posted by OK, must survive the Cancel of the second.
    EXPECT_EQ(stored(2, "fBikou").text(), "備考あり");
    EXPECT_TRUE(stored(2, "fBikou2").isNull() || stored(2, "fBikou2").text().empty());
    EXPECT_EQ(w_->TblMei.field("fBikou2").asString(), "");
}

TEST_F(LineDialogsUiTest, FactorKindSetsItsNameAndEscPutsTheOldOneBack) {
    setLine(2, {{"fKaMei0", "元"}, {"fKaMei3", "三番"}, {"fMKake3", 0.5}});
    onDialog<estimate::TFrMeiEd1>([this](estimate::TFrMeiEd1& d) {
        // The dialog is not shown, so no focus event arrives and the handlers are called in the
        // order a user would cause. Enter comes first because it remembers the name 元 that Esc
        // gives back.
        d.DbKake1Enter();
        // Kinds count from 1 and the box from 0: index 2 stores kind 3, which brings the name 三番
        // from fKaMei3 and the factor 0.5 from fMKake3.
        d.DbKake1->setCurrentIndex(2);
        d.DbKake1Change(2);
        EXPECT_EQ(w_->TblMei.field("fKaMei0").asString(), "三番");
        EXPECT_EQ(w_->TblMei.field("fKake1").asInteger(), 3);
        EXPECT_DOUBLE_EQ(w_->TblMei.field("fKake").asFloat(), 0.5);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // True means that the dialog has used up the key.
        EXPECT_TRUE(d.DbMeiKeyDown(d.DbKake1, &esc));
        EXPECT_EQ(w_->TblMei.field("fKaMei0").asString(), "元");
        d.Button1Click();
    });
    w_->MnMEditClick();
}

TEST_F(LineDialogsUiTest, PropertyDialogByKeysRefusesAFactorAfterTabAndEscPutsTheFactorNameBack) {
    // The line starts at kind 1, so one press of Down reaches kind 2, whose name is 二番.
    setLine(2, {{"fKaMei0", "元"}, {"fKaMei2", "二番"}, {"fKake1", 1}});
    onDialog<estimate::TFrMeiEd1>([this](estimate::TFrMeiEd1& d) {
        d.show();
        // Focus is given only in an active window; without this wait the focus checks below would
        // fail for reasons unrelated to the dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QLineEdit* factor = d.edit("fKake");
        const auto leaveWith = [factor](const char* typed) {
            factor->setFocus();
            QCoreApplication::processEvents();
            // Selecting all makes the typed text replace the old value instead of adding to it.
            factor->selectAll();
            QTest::keyClicks(factor, typed);
            QTest::keyClick(factor, Qt::Key_Tab);
        };
        asked_.clear();
        leaveWith("x1");
        EXPECT_TRUE(asked_.empty()) << "nothing is asked inside the key's focus change";
        // The check is queued by the focus change and runs here: it asks its question and sends
        // the focus back to the factor.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked_, std::vector<std::string>{"\r\n'x1' は有効な数値ではありません (歩掛)"});
        EXPECT_EQ(QApplication::focusWidget(), factor);

        // Entered by Tab, the kind box remembers the name; a kind chosen by key takes its own,
        // Esc gives the one remembered back.
        leaveWith("0.5");
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(w_->TblMei.field("fKake").asFloat(), 0.5);
        ASSERT_EQ(QApplication::focusWidget(), d.DbKake1);
        QTest::keyClick(d.DbKake1, Qt::Key_Down);
        EXPECT_EQ(w_->TblMei.field("fKake1").asInteger(), 2);
        EXPECT_EQ(w_->TblMei.field("fKaMei0").asString(), "二番");
        QTest::keyClick(d.DbKake1, Qt::Key_Escape);
        EXPECT_EQ(w_->TblMei.field("fKaMei0").asString(), "元");
        // Esc in the kind box undoes the choice and must not also close the dialog.
        EXPECT_TRUE(d.isVisible());
        // The one message is the refusal of x1; neither the good factor nor the change of kind
        // asked anything.
        EXPECT_EQ(asked_.size(), 1u);
        d.Button1Click();
    });
    w_->MnMEditClick();
}

TEST_F(LineDialogsUiTest, ItemMasterWriteBackAsksFirst) {
    setLine(2, {{"fMasTan", 900.0}, {"fHinCD", "1007"}});
    onDialog<estimate::TFrMeiEd1>([this](estimate::TFrMeiEd1& d) {
        // The same button is pressed twice: No must leave code 1007 out of the master, and Yes
        // must write it.
        answer_ = ui::Answer::No;
        d.BtHinAddClick();
        EXPECT_FALSE(item(1007, "fMei").has_value());
        answer_ = ui::Answer::Yes;
        d.BtHinAddClick();
        d.Button1Click();
    });
    w_->MnMEditClick();
    ASSERT_TRUE(item(1007, "fTanka").has_value());
    // The item's fTanka comes from the line's fMasTan, set to 900 above.
    EXPECT_DOUBLE_EQ(item(1007, "fTanka")->toDouble(), 900);
    EXPECT_EQ(asked_.back(), "入力中の品名情報を品名マスタに保存しますか？");
}

// --- 品登録 and the menu ---

TEST_F(LineDialogsUiTest, MenuEnablingFollowsTheLine) {
    w_->setGridEditing(false);  // row mode
    struct Case {
        int line;
        bool mEdit;
        bool tou;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, true, true}}) {
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(c.line)));
        // The enabling is renewed by K1Click, so it is called again after each change of line or
        // record.
        w_->K1Click();
        EXPECT_EQ(w_->action("MnMEdit")->isEnabled(), c.mEdit) << c.line;
        EXPECT_EQ(w_->action("MnTou")->isEnabled(), c.tou) << c.line;
    }
    setLine(2, {{"fHinCD", "91001"}});
    w_->K1Click();
    EXPECT_FALSE(w_->action("MnMEdit")->isEnabled());
    EXPECT_FALSE(w_->action("MnKuri")->isEnabled());
    // Carry-over depends on the estimate's own record and not on the line: it is off until fPHyo
    // becomes 2.
    w_->TblKen.edit();
    w_->TblKen.field("fPHyo").setString("2");
    w_->TblKen.post();
    w_->K1Click();
    EXPECT_TRUE(w_->action("MnKuri")->isEnabled());
}

TEST_F(LineDialogsUiTest, ItemRegistrationWritesAndOverwriteCancelKeepsTheItem) {
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    onDialog<estimate::TFrmHen1>([](estimate::TFrmHen1& d) {
        EXPECT_EQ(d.eGyoNo->text(), "2");
        EXPECT_EQ(d.EdMei->text(), "配管");
        // Code 2001 is not in the master yet, so the first registration goes through without a
        // question.
        d.eHinCD->setText("2001");
        d.Button1Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    w_->action("MnTou")->trigger();
    ASSERT_TRUE(item(2001, "fMei").has_value());
    EXPECT_EQ(item(2001, "fMei")->text(), "配管");

    // The name is changed so that an overwrite would show: the master would then read 変更後 instead
    // of 配管.
    setLine(2, {{"fMei", "変更後"}});
    answer_ = ui::Answer::Cancel;
    onDialog<estimate::TFrmHen1>([](estimate::TFrmHen1& d) {
        d.eHinCD->setText("2001");
        d.Button1Click();
        EXPECT_NE(d.result(), QDialog::Accepted);
    });
    w_->action("MnTou")->trigger();
    EXPECT_EQ(asked_.back(), "品ｺｰﾄﾞ 2001 の品名ﾏｽﾀがすでに存在します。上書きしますか？");
    EXPECT_EQ(item(2001, "fMei")->text(), "配管");
}

TEST_F(LineDialogsUiTest, ItemRegistrationLineNumberMovesTheWindowsLine) {
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    // The dialog works on the window's own line table, so moving to another line in the dialog
    // moves the window too.
    estimate::TFrmHen1 d(w_->TblMei, dbm_->TblHsy, dbm_->TblHme, {dbm_->Session2, "ZOLTHIN6"}, w_);
    d.eGyoNo->setText("1");
    d.eGyoNoExit();
    EXPECT_EQ(w_->TblMei.field("fGyoNo").asInteger(), 1);
    EXPECT_EQ(d.EdMei->text(), "内装");
    EXPECT_EQ(asked_.back(), "\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません");
    // The item has two lines, so 9 is out of range: the table does not move, and the box goes back
    // to 1, the line reached before.
    d.eGyoNo->setText("9");
    d.eGyoNoExit();
    EXPECT_EQ(asked_.back(), "\r\n行番号は 1 から 2 までの値が許されます");
    EXPECT_EQ(d.eGyoNo->text(), "1");
}

TEST_F(LineDialogsUiTest, ALineNumberLeftByKeyOrClickIsCheckedOnceTheFocusHasMoved) {
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    estimate::TFrmHen1 d(w_->TblMei, dbm_->TblHsy, dbm_->TblHme, {dbm_->Session2, "ZOLTHIN6"}, w_);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const auto type = [&d](const QString& number) {
        d.eGyoNo->setFocus();
        QCoreApplication::processEvents();
        // An assertion in a lambda leaves only the lambda, so the test would go on after a failure
        // here.
        ASSERT_EQ(QApplication::focusWidget(), d.eGyoNo);
        d.eGyoNo->selectAll();
        QTest::keyClicks(d.eGyoNo, number);
    };
    const auto settle = [] {
        // Several rounds, since work handled in one may post more for the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    };

    // Tab from a number beyond the item's lines: said once, after the key; the number and the
    // window's line stay as they were, the keys back in the box.
    type("9");
    QTest::keyClick(d.eGyoNo, Qt::Key_Tab);
    EXPECT_TRUE(asked_.empty()) << "nothing is asked inside the key's focus change";
    settle();
    EXPECT_EQ(asked_, std::vector<std::string>{"\r\n行番号は 1 から 2 までの値が許されます"});
    EXPECT_EQ(QApplication::focusWidget(), d.eGyoNo);
    EXPECT_EQ(d.eGyoNo->text(), "2");
    EXPECT_EQ(w_->TblMei.field("fGyoNo").asInteger(), 2);

    // A click on the code box after the number of a line that is no item: the line is shown and
    // refused, and the click does not take the keys.
    asked_.clear();
    type("1");
    QTest::mouseClick(d.eHinCD, Qt::LeftButton);
    settle();
    EXPECT_EQ(asked_, std::vector<std::string>{"\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません"});
    EXPECT_EQ(QApplication::focusWidget(), d.eGyoNo);
    EXPECT_EQ(w_->TblMei.field("fGyoNo").asInteger(), 1);
    EXPECT_EQ(d.EdMei->text(), "内装");

    // Cancel says nothing of the number typed.
    asked_.clear();
    // 7 is beyond the item's two lines, so a check made on leaving the box would have spoken.
    type("7");
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    settle();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(w_->TblMei.field("fGyoNo").asInteger(), 1);

    // OK clicked after a good number: the line moves first, and its item is what is registered.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    type("2");
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    settle();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(w_->TblMei.field("fGyoNo").asInteger(), 2);
    ASSERT_TRUE(item(1001, "fMei").has_value());
    EXPECT_EQ(item(1001, "fMei")->text(), "配管");
}

// --- invoice and customer details ---

class InvoiceDialogTest : public LineDialogsUiTest {
protected:
    void SetUp() override {
        // The base comes first, as it creates the window whose estimate record is filled here.
        LineDialogsUiTest::SetUp();
        w_->TblKen.edit();
        // An estimate of 100,000 taxed at 5 percent, with 30,000 from the last bill and 20,000
        // paid; fNyuKu 1 means that the payment is typed and not taken from lines.
        for (const auto& [name, value] : Values{{"fPHyo", "2"},
                                                {"fZSyori", "1"},
                                                {"fKin", 100000.0},
                                                {"fZRitsu", 5},
                                                {"fZHasu", "0"},
                                                {"fZenSei", 30000.0},
                                                {"fNyukin", 20000.0},
                                                {"fNyuKu", 1}}) {
            w_->TblKen.field(name).setValue(value);
        }
        w_->TblKen.post();
        w_->RefreshView();
    }
};

TEST_F(InvoiceDialogTest, ShowsTheBillAndCancelPutsTheAmountsBack) {
    EXPECT_TRUE(w_->Tbs1->BtSei->isEnabled());
    onDialog<estimate::TFrSeikyu>([this](estimate::TFrSeikyu& d) {
        EXPECT_EQ(d.EdKin->text(), "100,000");
        EXPECT_EQ(d.EdZei->text(), "5,000");
        // The unpaid rest is 30,000 - 20,000 = 10,000, and the bill is 100,000 + 5,000 + 10,000 =
        // 115,000.
        EXPECT_EQ(d.EdSei->text(), "115,000");
        EXPECT_EQ(d.EdKuri->text(), "10,000");
        EXPECT_TRUE(d.RbKubun1->isChecked());
        EXPECT_FALSE(d.DbNyukin->isHidden());
        EXPECT_TRUE(d.EdNyukin->isHidden());
        d.DbZenSei->setText("50000");
        d.DbZenSei->setModified(true);
        // The commit puts the amount into the record, which must happen before the totals are
        // worked out again: 105,000 + 50,000 - 20,000 = 135,000.
        ASSERT_TRUE(d.DbZenSei->commit());
        d.UpdateTotals();
        EXPECT_EQ(d.EdSei->text(), "135,000");
        d.reject();
    });
    w_->BtSeiClick();
    // The commit had already changed the record, so closing without OK has to restore the old
    // amount.
    EXPECT_DOUBLE_EQ(w_->TblKen.field("fZenSei").asFloat(), 30000);
    EXPECT_DOUBLE_EQ(w_->TblKen.field("fNyukin").asFloat(), 20000);
}

TEST_F(InvoiceDialogTest, ATypedAmountThatIsNoNumberIsRefusedByItsCaption) {
    onDialog<estimate::TFrSeikyu>([this](estimate::TFrSeikyu& d) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        for (auto [edit, caption] :
             {std::pair{d.DbNyukin, "当月入金額"}, std::pair{d.DbZenSei, "前月請求額"}}) {
            asked_.clear();
            edit->setFocus();
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), edit);
            edit->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), "20x000");
            // Return checks the text at once, so the message is there without handling events
            // first, unlike leaving by Tab.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(asked_, std::vector<std::string>{"\r\n'20x000' は有効な数値ではありません (" +
                                                       std::string(caption) + ")"});
            EXPECT_EQ(QApplication::focusWidget(), edit) << "the focus stays for a correction";
        }
        // Corrected, the amount is taken; the field's own handlers are back after the dialog.
        d.DbZenSei->selectAll();
        QTest::keyClicks(d.DbZenSei, "45000");
        QTest::keyClick(d.DbZenSei, Qt::Key_Return);
        d.Button2Click();
    });
    w_->BtSeiClick();
    EXPECT_DOUBLE_EQ(w_->TblKen.field("fZenSei").asFloat(), 45000);
    // The refused text did not reach the record, which keeps the payment from SetUp.
    EXPECT_DOUBLE_EQ(w_->TblKen.field("fNyukin").asFloat(), 20000);
    // A handler left on the field would outlive the dialog that set it, as the table belongs to
    // the window.
    EXPECT_FALSE(w_->TblKen.fieldEvents("fNyukin").onSetText);
}

TEST_F(InvoiceDialogTest, AnAmountLeftByTabIsTakenOrRefusedOnceTheFocusHasMoved) {
    asked_.clear();
    onDialog<estimate::TFrSeikyu>([this](estimate::TFrSeikyu& d) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const auto leaveWith = [&d](const char* typed) {
            d.DbZenSei->setFocus();
            QCoreApplication::processEvents();
            d.DbZenSei->selectAll();
            QTest::keyClicks(d.DbZenSei, typed);
            QTest::keyClick(d.DbZenSei, Qt::Key_Tab);
        };
        leaveWith("20x000");
        EXPECT_TRUE(asked_.empty()) << "nothing is asked inside the key's focus change";
        QCoreApplication::processEvents();
        EXPECT_EQ(asked_, std::vector<std::string>{"\r\n'20x000' は有効な数値ではありません (前月請求額)"});
        EXPECT_EQ(QApplication::focusWidget(), d.DbZenSei);
        // A good amount is taken and the bill follows.
        asked_.clear();
        leaveWith("50000");
        QCoreApplication::processEvents();
        EXPECT_TRUE(asked_.empty());
        // The total changes without a call to UpdateTotals: taking the amount on leaving the box
        // is enough.
        EXPECT_EQ(d.EdSei->text(), "135,000");
        d.reject();
    });
    w_->BtSeiClick();
}

TEST_F(InvoiceDialogTest, PaymentModeRules) {
    // Back to payment lines: the typed payment is 0 at once; OK stores the mode.
    onDialog<estimate::TFrSeikyu>([this](estimate::TFrSeikyu& d) {
        d.RbKubun0->setChecked(true);
        // setChecked does not emit clicked, so the click handler is called by hand.
        d.RbKubunClick(0);
        EXPECT_DOUBLE_EQ(w_->TblKen.field("fNyukin").asFloat(), 0);
        EXPECT_EQ(d.EdNyukin->text(), "0");
        // With the payment at 0 nothing is taken off the last bill: 105,000 + 30,000 = 135,000.
        EXPECT_EQ(d.EdSei->text(), "135,000");
        EXPECT_FALSE(d.EdNyukin->isHidden());
        d.Button2Click();
    });
    w_->BtSeiClick();
    EXPECT_EQ(w_->TblKen.field("fNyuKu").asInteger(), 0);

    // Typed payments are refused while a payment line exists.
    addLine(w_->key(), 2, 2, "91004", "入金", 11, "0", "0");
    onDialog<estimate::TFrSeikyu>([](estimate::TFrSeikyu& d) {
        d.RbKubun1->setChecked(true);
        d.RbKubunClick(1);
        // The refused choice jumps back to payment lines, and the box for typing stays hidden.
        EXPECT_TRUE(d.RbKubun0->isChecked());
        EXPECT_TRUE(d.DbNyukin->isHidden());
        d.Button2Click();
    });
    w_->BtSeiClick();
    EXPECT_EQ(asked_.back(), "明細に入金行が存在します。入金行を削除した後、入金区分を変更してください。");
    EXPECT_EQ(w_->TblKen.field("fNyuKu").asInteger(), 0);
}

TEST_F(InvoiceDialogTest, CarryOverRunsWithTheChosenOptionOnlyAfterOk) {
    onDialog<estimate::TFrKuri1>([](estimate::TFrKuri1& d) { d.reject(); });
    w_->MnKuriClick();
    EXPECT_TRUE(main_.carried.empty());
    onDialog<estimate::TFrKuri1>([](estimate::TFrKuri1& d) {
        // The first option is the default, so choosing the second shows that the choice is really
        // passed on: it arrives as 1.
        EXPECT_TRUE(d.RgOption0->isChecked());
        d.RgOption1->setChecked(true);
        d.accept();
    });
    w_->MnKuriClick();
    ASSERT_EQ(main_.carried.size(), 1u);
    EXPECT_EQ(main_.carried[0].second, 1);
}

TEST_F(LineDialogsUiTest, CustomerDetailsKeepTheirEditsHoweverClosed) {
    w_->TblKen.edit();
    w_->TblKen.field("fTei1").setString("山田建設");
    w_->TblKen.post();
    onDialog<estimate::TFrTisInfo>([](estimate::TFrTisInfo& d) {
        EXPECT_EQ(d.LbMei1->text(), "山田建設");
        d.DbAdd1->setText("東京都港区");
        d.DbAdd1->setModified(true);
        d.reject();  // the title bar's close or Esc
    });
    w_->BtTisClick();
    // Closing by reject keeps the address, unlike the property and invoice dialogs, where it drops
    // the changes.
    EXPECT_EQ(w_->TblKen.field("fTAdd1").asString(), "東京都港区");
    onDialog<estimate::TFrTisInfo>([](estimate::TFrTisInfo& d) {
        EXPECT_EQ(d.DbAdd1->text(), "東京都港区");
        d.DbTel1->setText("03-1234-5678");
        d.DbTel1->setModified(true);
        d.Button1Click();
    });
    w_->BtTisClick();
    EXPECT_EQ(w_->TblKen.field("fTTel1").asString(), "03-1234-5678");
}

// --- 印刷レイアウト選択 ---

TEST_F(LineDialogsUiTest, LayoutChoiceStoresTheNumber) {
    db::Table& items = w_->TblKbn;
    ASSERT_TRUE(items.locate("fKouNo", db::Value(1)));
    struct Case {
        int index;
        int stored;
        const char* shown;
    };
    // The list index is not the stored number: index 0 stores 0 for 使用しない, while 3 stores 5 and 5
    // stores 7.
    for (const Case& c : {Case{3, 5, "5"}, Case{0, 0, "使用しない"}, Case{5, 7, "7"}}) {
        estimate::TFrmLay choose(items, "建築工事", w_);
        choose.CbLayout->setCurrentIndex(c.index);
        choose.BtOkClick();
        EXPECT_EQ(items.field("fLayout").asInteger(), c.stored);
        // A second dialog on the same record shows that the stored number is turned back into the
        // right list entry.
        estimate::TFrmLay reopened(items, "建築工事", w_);
        EXPECT_EQ(reopened.CbLayout->currentText(), c.shown);
        EXPECT_EQ(reopened.EdKouMei->text(), "建築工事");
    }
}

// --- 見積明細テキスト入力 ---

TEST_F(LineDialogsUiTest, LineImportDialogPreviewsImportsAndRemembersItsChoices) {
    const std::string csv = file("lines.CSV");
    writeBytes(csv,
               text::toSjis("コード,品種,名称,数量,単価\r\n1001,120,鋼材,2,500\r\n500,7,ボルト,1,30\r\n"));
    const std::string folder = (root_ / "work").string() + "/";
    {
        // The inner block ends this dialog before another one is built to read the saved choices.
        estimate::TFrInpMei d(*session_, folder, w_->key(), 3, 2, w_);
        // Takes the place of the file chooser, which would otherwise wait for a user.
        d.chooseFile = [csv]() -> std::optional<std::string> { return csv; };
        d.BtFile1Click();
        // Five columns in the file, and three lines in the preview because the heading line is
        // counted as well.
        EXPECT_EQ(d.LSum->text(), "項目数 5");
        EXPECT_EQ(d.ListBox1->count(), 3);
        // No column positions are set yet, so this press is refused and the dialog stays usable.
        d.Button1Click();
        EXPECT_EQ(asked_.back(), "\r\n入力ファイルの項目位置を設定してください。");
        // Each grid row is a target field and its text the column to read, so row 8 takes the
        // price from column 5. Row 2 is left blank, and stays blank when the choices are read
        // back.
        for (auto [row, position] : {std::pair{0, "1"}, {1, "2"}, {3, "3"}, {4, "4"}, {8, "5"}}) {
            d.InGrd1->item(row, 1)->setText(position);
        }
        d.EdStart->setText("2");
        d.EdHinCD->setText("1009");
        d.EdHsyCD->setText("150");
        d.Button1Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    const auto lines = rowsOf("M8MEISAI.DB", w_->key());
    std::vector<estimate_test::Row> item3;
    for (const auto& row : lines) {
        if (row.at("fKouNo").integer() == 3) {
            item3.push_back(row);
        }
    }
    // The two data lines follow the row at index 0, so the imported ones are checked at 1 and 2.
    ASSERT_EQ(item3.size(), 3u);
    EXPECT_EQ(item3[1].at("fMei").text(), "鋼材");
    EXPECT_EQ(item3[1].at("fMTan").text(), "500");
    EXPECT_EQ(item3[1].at("fKake1").integer(), 2);
    // The file gives this line code 500 and class 7; it comes out with 1009 and 150, the values
    // typed into the dialog.
    EXPECT_EQ(item3[2].at("fHinCD").text(), "1009");
    EXPECT_EQ(item3[2].at("fHinsyu").integer(), 150);

    // The choices come back from meiload.dat.
    estimate::TFrInpMei again(*session_, folder, w_->key(), 3, 2, w_);
    EXPECT_EQ(again.InGrd1->item(8, 1)->text(), "5");
    EXPECT_EQ(again.InGrd1->item(2, 1)->text(), "");
    EXPECT_EQ(again.EdStart->text(), "2");
    // The end line was not touched, so this is the dialog's default.
    EXPECT_EQ(again.EdEnd->text(), "999");
    EXPECT_EQ(again.EdHinCD->text(), "1009");
    EXPECT_TRUE(again.RgKind0->isChecked());
    // The two characters take two bytes each in Shift-JIS, hence the four bytes compared.
    EXPECT_EQ(readBytes(folder + "meiload.dat").substr(0, 4), text::toSjis("位置"));
}

}  // namespace
