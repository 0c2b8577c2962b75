#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "core/rounding.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "estimate/amountsetting.h"
#include "estimate/pricedialogs.h"
#include "estimate/tfredhat.h"
#include "estimate/tfrmkin.h"
#include "estimate/tfrmkinh.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrmsort1.h"
#include "estimate/tfrmtan.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "tests/support/activewindow.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimaterows.h"
#include "tests/support/fakemismain.h"
#include "tests/support/focuswatch.h"
#include "tests/support/modalwatch.h"
#include "tests/support/priceitem.h"

namespace {

using estimate::TFrmMis;
using estimate_test::WorkFolderTest;
using testsupport::FakeMisMain;
namespace fs = std::filesystem;

// The price item as lines 2-9 of item 3 of the three-level estimate, in a window with a data
// module, shown on the detail page.
class PriceCommandsTest : public WorkFolderTest {
protected:
    void SetUp() override {
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        savedDecimals_ = core::PriceDecimals;
        core::PriceDecimals = 1;
        fs::create_directories(root_ / "items");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "items")),
                                  core::itemMasterTableDefs());
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        dbm_->Session2.addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        for (db::Table* t : {&dbm_->TblTan, &dbm_->TblKom, &dbm_->TblHat, &dbm_->TblHsy, &dbm_->TblFuk,
                             &dbm_->TblHme, &dbm_->TblDrv}) {
            t->open();
        }
        core::FrmDbm = dbm_.get();
        drv_.open();
        main_.frame.show();
        main_.frame.activateWindow();
        ASSERT_TRUE(testsupport::WaitUntilActive(&main_.frame));

        w_ = TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        addThreeLevelEstimate(w_->key());
        for (const auto& [values, posted] : testsupport::PriceItemLines(w_->key(), 3, 2)) {
            addRow("ZOLTINI6", "M8MEISAI.DB", values, posted);
        }
        w_->show();
        w_->ShowDocument("見積");
        std::vector<ui::GridColumn> columns;
        for (const char* f :
             {"fGyoNo", "fHinCD", "fMei", "fMSu", "fGSu", "fMTan", "fMGen", "fKin", "fKake"}) {
            ui::GridColumn c;
            c.FieldName = f;
            c.Title = w_->FieldDisplayLabel(f);
            columns.push_back(c);
        }
        w_->DBGrd1->setColumns(columns);
        // Prices of this estimate: 10 % tax rounded half up, prices at 90 %, rounded half up.
        w_->TblKen.edit();
        w_->TblKen.field("fZRitsu").setInteger(10);
        w_->TblKen.field("fZHasu").setString("1");
        w_->TblKen.field("fTRitsu").setInteger(90);
        w_->TblKen.field("fHasu").setString("1");
        w_->TblKen.field("fRoumu1").setFloat(15000);
        w_->TblKen.post();
        w_->PgcMis->setCurrentWidget(w_->Tbs2);
        w_->Tree1->setCurrentItem(w_->Tree1->topLevelItem(0)->child(1));
        ASSERT_EQ(w_->shownItem(), 3);
        settle();
        asked_.clear();
    }
    void TearDown() override {
        if (w_ != nullptr) {
            if (w_->TblMei.editing()) {
                w_->TblMei.cancel();
            }
            w_->FModified = false;
        }
        main_.area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::FrmDbm = nullptr;
        core::PriceDecimals = savedDecimals_;
        boxAnswers_.reset();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Line `line` of the item shown, the grid on column `field`.
    void at(int line, const char* field) {
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(line)));
        w_->entryState().FLastKey = 0;
        const auto& columns = w_->DBGrd1->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].FieldName == field) {
                w_->DBGrd1->setSelectedIndex(static_cast<int>(i));
            }
        }
        settle();
        ASSERT_EQ(w_->DBGrd1->SelectedField(), field);
    }
    // Acts on the next modal dialog of type D once it is up (a dialog a cell asks is shown after
    // the move into the cell); fails when none comes within two seconds.
    template <typename D>
    void onDialog(std::function<void(D&)> act) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act, tries = 0]() mutable {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (d == nullptr && ++tries < 200) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            ASSERT_NE(d, nullptr);
            act(*d);
        });
        poll->start();
    }
    static void clickOk(QDialog& d) {
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->text() == "OK") {
                b->click();
                return;
            }
        }
        FAIL() << "no OK button";
    }
    std::string text(const char* field) { return w_->TblMei.field(field).asString(); }
    double number(const char* field) { return w_->TblMei.field(field).asFloat(); }

    // A dialog the keys never reached fails its test instead of holding the program in its loop.
    testsupport::ModalWatch modalWatch_;
    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    std::unique_ptr<core::TFrmDbm> dbm_;
    FakeMisMain main_{{"SpUekai", "SpSitakai", "SpDEdit", "SpFuEdit", "SpFuku", "SBKake1", "MnAutoG"},
                      QSize(1200, 700)};
    TFrmMis* w_ = nullptr;
    std::vector<std::string> asked_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
    int savedDecimals_ = 1;
};

// --- the dialogs ---

// Typed into the range dialog as a user types: the keys start in the first line's box over the
// range offered, and each refused OK names what it refuses and gives the keys back to the box at
// fault with its text selected, so the next digits replace it.
TEST_F(PriceCommandsTest, TheRangeDialogStaysOpenOnABadRange) {
    struct Step {
        const char* typed;  // then Enter; a tab is the Tab key
        const char* refusal;
        int keys;  // the box with the keys after the refusal: 1 the first line's, 2 the last line's
    };
    const Step steps[] = {
        {"0", "行に 0 は指定できません。", 1},
        {"1.5", "'1.5' は有効な整数値ではありません（計算範囲）", 1},
        {"5\t4", "開始行が終了行より大きい。", 2},
        {"20", "指定範囲が明細の最大行を超えています。", 2},
    };
    onDialog<estimate::TFrmHani1>([&](estimate::TFrmHani1& d) {
        ASSERT_TRUE(testsupport::WaitUntilActive(&d));
        ASSERT_EQ(QApplication::focusWidget(), d.Edit1);
        EXPECT_EQ(d.Edit1->selectedText(), "2");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.typed);
            asked_.clear();
            for (const char* c = step.typed; *c != '\0'; ++c) {
                if (*c == '\t') {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                } else {
                    QTest::keyClicks(QApplication::focusWidget(), QString(QChar(*c)));
                }
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(asked_, std::vector<std::string>{step.refusal});
            QLineEdit* keys = step.keys == 1 ? d.Edit1 : d.Edit2;
            EXPECT_EQ(QApplication::focusWidget(), keys);
            EXPECT_EQ(keys->selectedText(), keys->text());
        }
        QTest::keyClicks(QApplication::focusWidget(), "6");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (d.isVisible()) {
            d.reject();  // the keys went elsewhere: the test fails rather than waits
        }
    });
    EXPECT_EQ(estimate::AskRange(w_, 9, 2, 9), (std::pair{5, 6}));
}

TEST_F(PriceCommandsTest, CalculatorsHandBackOnlyTheResultShown) {
    // 範囲×％ over lines 3-8: the composite, formula, tax, subtotal, comment and price-word lines.
    estimate::TFrmKei1 kei1(1, w_);
    kei1.LStrGyo->setText("3");
    kei1.LEndGyo->setText("8");
    kei1.OpenItemLines(w_->calcTables(), w_->key(), 3);
    kei1.SumRange();
    EXPECT_EQ(kei1.LSu->text(), "4,500");
    EXPECT_EQ(kei1.LSiki->text(), "％＝");
    kei1.Edit3->setText("10.55");
    EXPECT_EQ(kei1.LKin->text(), "474.8");  // 474.75 rounded half up to one decimal
    kei1.Edit3->setText("-");
    EXPECT_EQ(kei1.LKin->text(), "474.8");
    kei1.Combo1->setCurrentIndex(2);  // the estimate factor total, as a factor
    EXPECT_EQ(kei1.LSiki->text(), "＝");
    kei1.Edit3->setText("2");
    EXPECT_EQ(kei1.LKin->text(), "22");
    ASSERT_TRUE(asked_.empty());
    // A percentage with two points is reported and the result stays.
    kei1.Edit3->setText("2.2.");
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_EQ(kei1.LKin->text(), "22");
    // 範囲変更 reads the range again and recomputes the sums and the result.
    kei1.Edit3->setText("2");
    onDialog<estimate::TFrmHani1>([](estimate::TFrmHani1& range) {
        range.Edit1->setText("2");
        range.Edit2->setText("3");
        range.Button1->click();
    });
    kei1.Button3->click();
    EXPECT_EQ(kei1.LStrGyo->text(), "2");
    EXPECT_EQ(kei1.LEndGyo->text(), "3");
    EXPECT_EQ(kei1.LSu->text(), "6.0001");  // 2 × 0.50003 + 4 × 1.25
    EXPECT_EQ(kei1.LKin->text(), "12");     // 12.00012 rounded to one decimal
    // Cleared after a result: OK is refused, nothing is handed back.
    kei1.Edit3->clear();
    EXPECT_EQ(kei1.LKin->text(), "");
    kei1.show();
    clickOk(kei1);
    EXPECT_NE(kei1.result(), QDialog::Accepted);
    EXPECT_EQ(asked_.back(), "\r\n数値入力の誤り（乗数）");

    estimate::TFrmKei2 kei2(1, "外注費", "運搬費", w_);
    at(2, "fMTan");
    kei2.SumItem(w_->calcTables(), w_->key(), 3, 2);
    EXPECT_EQ(kei2.Combo1->itemText(4), "外注費（見積）");
    // Line 1 (15,000) and the other lines, the link line without its tax; line 2 left out.
    EXPECT_EQ(kei2.Edit1->text(), "29,500");
    kei2.show();
    clickOk(kei2);
    EXPECT_NE(kei2.result(), QDialog::Accepted);
    kei2.Edit3->setText("10");
    EXPECT_EQ(kei2.LKin->text(), "2,950");
    clickOk(kei2);
    EXPECT_EQ(kei2.result(), QDialog::Accepted);
    EXPECT_EQ(kei2.FResult(), 2950);

    estimate::TFrmRoum1 roum(1, w_);
    roum.LoadItem({15000, 0, 0, 0, 0}, w_->calcTables(), w_->key(), 3);
    EXPECT_EQ(roum.Edit1->text(), "18.5001");
    EXPECT_EQ(roum.Edit2->text(), "15000");
    EXPECT_EQ(roum.Combo2->itemText(0), "単価 1 ： 15000");
    EXPECT_EQ(roum.LKin->text(), "277,501.5");
    roum.Edit2->clear();
    EXPECT_EQ(roum.LKin->text(), "");
    roum.show();
    clickOk(roum);
    EXPECT_NE(roum.result(), QDialog::Accepted);
}

TEST_F(PriceCommandsTest, ThePercentageDialogIsSetUpByItsSender) {
    at(2, "fMTan");
    w_->TblMei.edit();
    w_->TblMei.field("fTeiTan").setFloat(1234.5);
    struct Case {
        const char* sender;
        const char* caption;
        const char* title;
        const char* base;
        const char* op;
        bool editable;
        const char* refused;  // the entry an empty OK names
    };
    const Case cases[] = {
        {"MnKinP", "単価・原価計算（金額×％）", "金  額", "", "％＝", true, "金額"},
        {"MnTanP", "単価・原価計算（単価×％）", "単  価", "100", "％＝", false, "％"},
        {"MnGenP", "単価・原価計算（原価×％）", "原  価", "80", "％＝", false, "％"},
        {"MnTeiP", "単価・原価計算（定価×％）", "定  価", "1234.5", "％＝", false, "％"},
        {"MnKakeP", "単価・原価計算（歩掛×）", "", "0.8", "＝", false, "乗数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        estimate::TFrmKei3 d(1, w_);
        d.Prepare(w_->action(c.sender), w_->TblMei);
        EXPECT_EQ(d.windowTitle(), c.caption);
        if (*c.title != '\0') {
            EXPECT_EQ(d.LTitle->text(), c.title);
        }
        EXPECT_EQ(d.Combo1->isVisibleTo(&d), std::string(c.sender) == "MnKakeP");
        EXPECT_EQ(d.Edit1->text(), c.base);
        EXPECT_EQ(d.Label1->text(), c.op);
        EXPECT_EQ(!d.Edit1->isReadOnly(), c.editable);
        d.show();
        // The keys start in the first box that is typed into.
        EXPECT_EQ(d.focusWidget(), c.editable ? d.Edit1 : d.Edit2);
        // Empty entry: refused, naming the entry, which has the keys.
        clickOk(d);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(asked_.back(), std::string("\r\n数値入力の誤り（") + c.refused + "）");
        EXPECT_EQ(d.focusWidget(), c.editable ? d.Edit1 : d.Edit2);
    }
    // 歩掛×: the factor chosen fills the base.
    estimate::TFrmKei3 kake(1, w_);
    kake.Prepare(w_->action("MnKakeP"), w_->TblMei);
    kake.Combo1->setCurrentIndex(1);
    EXPECT_EQ(kake.Edit1->text(), "0");
    kake.Combo1->setCurrentIndex(2);
    EXPECT_EQ(kake.Edit1->text(), "1.5");
    kake.Edit2->setText("4");
    EXPECT_EQ(kake.Edit3->text(), "6");

    estimate::TFrmKei3 d(1, w_);
    d.Prepare(w_->action("MnKinP"), w_->TblMei);
    d.show();
    QTest::keyClicks(d.Edit1, "5000");
    QTest::keyClicks(d.Edit2, "1.2.5x");  // the second "." and the letter are dropped
    EXPECT_EQ(d.Edit2->text(), "1.25");
    EXPECT_EQ(d.Edit3->text(), "62.5");
    d.Edit2->setText("1.2.5");  // not a number: the result stays, OK is refused
    EXPECT_EQ(d.Edit3->text(), "62.5");
    clickOk(d);
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.Edit2->setText("10");
    clickOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.FResult(), 500);
}

// 合計×％ opens with the keys in its ％ box: Enter on the empty box is refused naming it, the keys
// left there; 8 and Enter then are the percentage and OK, and the result is the unit price.
TEST_F(PriceCommandsTest, TheTotalPercentageTakesTheDigitsTypedAtOnce) {
    at(2, "fMTan");
    std::vector<std::string> focused;
    onDialog<estimate::TFrmKei2>([&](estimate::TFrmKei2& d) {
        // A dialog left open would hold the test in its loop forever: a failure here closes it.
        const bool active = testsupport::WaitUntilActive(&d, 10000);
        EXPECT_TRUE(active);
        if (!active) {
            d.reject();
            return;
        }
        focused.push_back(QApplication::focusWidget() == d.Edit3 ? "％" : "elsewhere");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focused.push_back(QApplication::focusWidget() == d.Edit3 ? "％" : "elsewhere");
        QTest::keyClicks(QApplication::focusWidget(), "8");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    w_->MnKeiClick();
    EXPECT_EQ(focused, (std::vector<std::string>{"％", "％"}));
    EXPECT_EQ(asked_, std::vector<std::string>{"\r\n数値入力の誤り（％）"});
    EXPECT_EQ(text("fMTan"), "2360");  // 8 % of 29,500
    w_->TblMei.post();
}

// --- the commands ---

TEST_F(PriceCommandsTest, AResultOnTheUnitPriceSetsTheTaxIncludedPriceAndTheAmounts) {
    at(2, "fMTan");
    onDialog<estimate::TFrmKei3>([](estimate::TFrmKei3& d) {
        d.Edit1->setText("5000");
        d.Edit2->setText("10");
        clickOk(d);
    });
    w_->MnKinPClick(w_->action("MnKinP"));
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Edit);
    EXPECT_EQ(text("fMTan"), "500");
    EXPECT_EQ(number("fSouTan"), 550);
    EXPECT_EQ(text("fKin"), "1000");  // 2 × 500
    w_->TblMei.post();

    // On the cost the tax-included price stays.
    at(2, "fMGen");
    onDialog<estimate::TFrmKei3>([](estimate::TFrmKei3& d) {
        d.Edit2->setText("50");
        clickOk(d);
    });
    w_->MnKinPClick(w_->action("MnGenP"));
    EXPECT_EQ(text("fMGen"), "40");
    EXPECT_EQ(number("fGen"), 120);  // 3 × 40
    EXPECT_EQ(number("fSouTan"), 550);
    w_->TblMei.post();

    // Cancelled: nothing changes.
    onDialog<estimate::TFrmKei3>([](estimate::TFrmKei3& d) {
        d.Edit2->setText("50");
        d.reject();
    });
    w_->MnKinPClick(w_->action("MnGenP"));
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Browse);
    EXPECT_EQ(text("fMGen"), "40");
}

TEST_F(PriceCommandsTest, RangeTimesPercentTakesClicksAndTypedDigits) {
    at(2, "fMTan");
    // Each box is clicked into, as a user does, and typed into where the focus then is.
    const auto clickAndType = [](QLineEdit* edit, const char* typed) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), typed);
    };
    onDialog<estimate::TFrmHani1>([&](estimate::TFrmHani1& range) {
        ASSERT_TRUE(testsupport::WaitUntilActive(&range));
        clickAndType(range.Edit2, "8");
        clickAndType(range.Edit1, "3");
        // The calculator opens once the range is taken.
        onDialog<estimate::TFrmKei1>([&](estimate::TFrmKei1& d) {
            ASSERT_TRUE(testsupport::WaitUntilActive(&d));
            clickAndType(d.Edit3, "10");
            EXPECT_EQ(d.Edit3->text(), "10");
            EXPECT_EQ(d.LKin->text(), "450");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    w_->MnHaniPClick();
    EXPECT_EQ(text("fMTan"), "450");
}

TEST_F(PriceCommandsTest, RangeTotalAndLabourWriteTheirResults) {
    at(2, "fMTan");
    onDialog<estimate::TFrmHani1>([this](estimate::TFrmHani1& range) {
        EXPECT_EQ(range.Edit1->text(), "");
        onDialog<estimate::TFrmKei1>([](estimate::TFrmKei1& d) {
            EXPECT_EQ(d.LStrGyo->text(), "3");
            d.Edit3->setText("10");
            clickOk(d);
        });
        range.Edit1->setText("3");
        range.Edit2->setText("8");
        range.Button1->click();
    });
    w_->MnHaniPClick();
    EXPECT_EQ(text("fMTan"), "450");
    EXPECT_EQ(number("fSouTan"), 495);
    w_->TblMei.post();

    // 労務費 on the cost: the labour unit price goes to fRouGen.
    at(2, "fMGen");
    onDialog<estimate::TFrmRoum1>([](estimate::TFrmRoum1& d) {
        d.Edit1->setText("2");
        clickOk(d);
    });
    w_->MnRoumClick();
    EXPECT_EQ(text("fMGen"), "30000");
    EXPECT_EQ(number("fRouGen"), 15000);
    EXPECT_EQ(number("fRouTan"), 0);
    w_->TblMei.post();
    at(2, "fMTan");
    onDialog<estimate::TFrmRoum1>([](estimate::TFrmRoum1& d) {
        d.Edit1->setText("1");
        d.Edit2->setText("12000.5");
        clickOk(d);
    });
    w_->MnRoumClick();
    EXPECT_EQ(text("fMTan"), "12000.5");
    EXPECT_EQ(number("fRouTan"), 12000.5);
    w_->TblMei.post();
}

TEST_F(PriceCommandsTest, CompositePriceFromMasterOrEnteredValuesAndAMissingFormula) {
    addMaster("M7HINCD.DB", {{"fCD", 1}, {"fMei", "配管"}, {"fFTanCD", 5}});
    at(2, "fMTan");
    onDialog<estimate::TFrChgFuku>([](estimate::TFrChgFuku& d) { d.Button1->click(); });
    w_->MnSelFukuClick();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find("配管"), std::string::npos) << asked_[0];
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Browse);
    EXPECT_EQ(text("fMTan"), "100");

    addMaster("M6FUK.DB", {{"fCD", 5}, {"fMei", "式"}, {"fSiki1", "A*2"}, {"fSiki2", "B+100"}});
    dbm_->TblFuk.refresh();
    onDialog<estimate::TFrChgFuku>([](estimate::TFrChgFuku& d) { d.Button1->click(); });
    w_->MnSelFukuClick();
    EXPECT_EQ(text("fMTan"), "1800");  // the master price at 90 %, × 2
    EXPECT_EQ(number("fSouTan"), 1980);
    w_->TblMei.post();
    at(2, "fMGen");
    onDialog<estimate::TFrChgFuku>([](estimate::TFrChgFuku& d) {
        d.RgTanEntered->setChecked(true);
        d.Button1->click();
    });
    w_->MnSelFukuClick();
    EXPECT_EQ(text("fMGen"), "180");  // the entered cost 80 + 100
    w_->TblMei.post();
}

TEST_F(PriceCommandsTest, MiscellaneousMaterialAndThePriceWordToggle) {
    // 雑材率１ on line 2 (rate 10 on its own 1,000 left out): the link line's 5,000 at 10 %.
    at(2, "fMTan");
    w_->MnZai1Click(w_->action("MnZai1"));
    EXPECT_EQ(text("fMTan"), "500");
    EXPECT_EQ(number("fSouTan"), 550);
    w_->TblMei.post();

    // 単価文字 on and off: a "0" price... and back from the master price at 90 % and the master cost.
    w_->TblMei.edit();
    w_->TblMei.field("fMTan").setText("0");
    w_->TblMei.post();
    w_->MnTanClick();
    EXPECT_FALSE(w_->action("MnTMoji")->isChecked());
    w_->MnTMojiClick();
    EXPECT_EQ(w_->TblMei.field("fGyoKu").asInteger(), 7);
    EXPECT_EQ(text("fTanStr"), "");
    EXPECT_TRUE(w_->action("MnTMoji")->isChecked());
    w_->MnTMojiClick();
    EXPECT_EQ(w_->TblMei.field("fGyoKu").asInteger(), 0);
    EXPECT_EQ(text("fMTan"), "900");
    EXPECT_EQ(number("fSouTan"), 1100);
    EXPECT_EQ(text("fMGen"), "700");
    EXPECT_EQ(text("fKin"), "1800");
    w_->TblMei.post();
    // 単価文字 is offered only on the unit price.
    at(2, "fMGen");
    w_->MnTanClick();
    EXPECT_FALSE(w_->action("MnTMoji")->isEnabled());
}

TEST_F(PriceCommandsTest, CompositeViewRetitlesThePriceColumns) {
    const auto title = [this](const char* field) {
        for (const auto& c : w_->DBGrd1->Columns()) {
            if (c.FieldName == field) {
                return c.Title;
            }
        }
        return std::string();
    };
    w_->action("MnFuk")->trigger();
    EXPECT_TRUE(w_->action("MnFuk")->isChecked());
    EXPECT_TRUE(main_.actions["SpFuku"]->isChecked());
    EXPECT_EQ(title("fMTan"), "単　価（複合）");
    EXPECT_EQ(title("fMGen"), "原　価（複合）");
    w_->MnFukClick();
    EXPECT_FALSE(main_.actions["SpFuku"]->isChecked());
    EXPECT_EQ(title("fMTan"), "単　価");
}

TEST_F(PriceCommandsTest, TheGridEnablesThePriceToolBarOnPriceCellsOfItemLines) {
    // Editing an item line: the code column has put the grid into item-code entry.
    w_->entryState().FGridEditing = true;
    w_->entryState().FCodeMode = 1;
    w_->setGridEditing(true);
    at(2, "fMTan");
    EXPECT_TRUE(main_.bars[4]);
    EXPECT_TRUE(w_->action("MnTan")->isEnabled());
    at(2, "fMei");
    EXPECT_FALSE(main_.bars[4]);
    at(9, "fMGen");  // a link line
    EXPECT_FALSE(main_.bars[4]);
    w_->entryState().FGridEditing = false;
}

TEST_F(PriceCommandsTest, RangeMarkingAndASubtotalRangeTypedThroughItsQuantityCell) {
    w_->setGridEditing(false);
    // 範囲指定 is offered on the grid in row mode while the lines are browsed.
    w_->DBGrd1->setFocus();
    settle();
    w_->PopMn2Popup();
    QAction* range = w_->findChild<QAction*>("MnHani2");
    EXPECT_TRUE(range->isEnabled());
    w_->TblMei.edit();
    w_->PopMn2Popup();
    EXPECT_FALSE(range->isEnabled());
    w_->TblMei.cancel();

    onDialog<estimate::TFrmHani1>([](estimate::TFrmHani1& d) {
        EXPECT_EQ(d.Label1->text(), "選択範囲");
        EXPECT_EQ(d.Edit1->text(), "1");
        EXPECT_EQ(d.Edit2->text(), "9");
        d.Edit1->setText("3");
        d.Edit2->setText("5");
        d.Button1->click();
    });
    w_->MnHani2Click();
    std::vector<int> marked;
    for (const db::Bookmark& mark : w_->DBGrd1->SelectedRows()) {
        w_->TblMei.gotoBookmark(mark);
        marked.push_back(w_->TblMei.field("fGyoNo").asInteger());
    }
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int>{3, 4, 5}));

    // The subtotal line (line 6) takes lines 2 to 4 through the range dialog of its quantity cell.
    w_->entryState().FGridEditing = true;
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(6)));
    onDialog<estimate::TFrmHani1>([](estimate::TFrmHani1& d) {
        EXPECT_EQ(d.Edit1->text(), "1");
        EXPECT_EQ(d.Edit2->text(), "4");
        d.Edit1->setText("2");
        d.Edit2->setText("4");
        d.Button1->click();
    });
    at(6, "fMSu");
    EXPECT_EQ(text("fMSu"), "2");
    EXPECT_EQ(text("fGSu"), "4");
    EXPECT_EQ(text("fKin"), "6500");
    w_->TblMei.cancel();
    w_->entryState().FGridEditing = false;
}

// --- 範囲処理 ---

TEST_F(PriceCommandsTest, TheRangeMenuAndToolBarFollowTheGrid) {
    w_->setGridEditing(false);
    at(2, "fMTan");
    EXPECT_TRUE(main_.bars[3]);
    w_->K1Click();
    QAction* range = w_->action("MnHani1");
    EXPECT_TRUE(range->isEnabled());
    QStringList captions;
    for (QAction* a : range->menu()->actions()) {
        captions << a->text();
    }
    EXPECT_EQ(captions,
              QStringList({"ｿｰﾄ(&S)...", "単価一括変換(&T)...", "原価一括変換(&G)...", "数量一括変換(&K)...",
                           "見積数量一括変換(&M)...", "原価数量一括変換(&N)...", "歩掛一括変換(&B)...",
                           "発注先一括入力(&H)..."}));
    // In table-form input only while no line is being edited.
    w_->entryState().FGridEditing = true;
    w_->setGridEditing(true);
    w_->TblMei.edit();
    w_->K1Click();
    EXPECT_FALSE(range->isEnabled());
    w_->TblMei.cancel();
    w_->K1Click();
    EXPECT_TRUE(range->isEnabled());
    w_->entryState().FGridEditing = false;
    w_->setGridEditing(false);
}

TEST_F(PriceCommandsTest, TheSortStartsFromTheMarkedLinesAndUndoGivesTheEstimateBack) {
    // What the lines say, in line order (the undo snapshot writes blank numbers as 0).
    const auto lines = [this] {
        std::vector<std::string> seen;
        for (auto& row : rowsOf("M8MEISAI.DB", w_->key())) {
            seen.push_back(estimate_test::show(row["fKouNo"]) + "/" + estimate_test::show(row["fGyoNo"]) +
                           " " + estimate_test::show(row["fHinCD"]) + " " + estimate_test::show(row["fMSu"]) +
                           " " + estimate_test::show(row["fGSu"]) + " " + estimate_test::show(row["fKin"]));
        }
        return seen;
    };
    const auto before = lines();
    std::vector<db::Bookmark> marks;
    for (int line : {7, 3}) {
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(line)));
        marks.push_back(w_->TblMei.bookmark());
    }
    w_->DBGrd1->setSelectedRows(marks);
    onDialog<estimate::TFrmHani1>([this](estimate::TFrmHani1& d) {
        EXPECT_EQ(d.Edit1->text(), "3");
        EXPECT_EQ(d.Edit2->text(), "7");
        onDialog<estimate::TFrmSort1>([](estimate::TFrmSort1& sort) {
            EXPECT_EQ(sort.windowTitle(), "範囲指定でｿｰﾄ");
            EXPECT_EQ(sort.LStrGyo->text(), "3");
            EXPECT_EQ(sort.LEndGyo->text(), "7");
            sort.Button1->click();
        });
        d.Button1->click();
    });
    w_->SMnSort1Click();
    // Lines 3-7 in code order: the subtotal (91001) now comes before the tax line (91002).
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(5)));
    EXPECT_EQ(text("fHinCD"), "91001");
    EXPECT_TRUE(main_.undo);
    EXPECT_TRUE(w_->DBGrd1->SelectedRows().empty());
    EXPECT_TRUE(w_->FModified);
    EXPECT_NE(lines(), before);
    w_->Undo1Click();
    EXPECT_EQ(lines(), before);
}

TEST_F(PriceCommandsTest, ConversionDialogsTakeTheirModeFromTheSenderAndCheckTheirEntries) {
    std::vector<db::Bookmark> marks;
    for (int line : {7, 3}) {
        ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(line)));
        marks.push_back(w_->TblMei.bookmark());
    }
    w_->DBGrd1->setSelectedRows(marks);
    {
        estimate::TFrmTan2 quantities(*w_);
        EXPECT_EQ(quantities.Edit1->text(), "3");
        EXPECT_EQ(quantities.Edit2->text(), "7");
    }
    w_->DBGrd1->clearSelection();

    onDialog<estimate::TFrmTan1>([this](estimate::TFrmTan1& d) {
        EXPECT_EQ(d.windowTitle(), "原価一括変換");
        EXPECT_EQ(d.Combo1->itemText(2), "ﾏｽﾀｰ原価");
        d.Edit4->setText("7");
        clickOk(d);
        EXPECT_EQ(asked_.back(), "\r\n端数処理桁は 0 から 6 の範囲が許されます");
        EXPECT_TRUE(d.isVisible());
        // The master price takes the estimate's unit-price rate, fixed.
        d.Combo1->setCurrentIndex(2);
        EXPECT_EQ(d.Edit3->text(), "90");
        EXPECT_TRUE(d.Edit3->isReadOnly());
        EXPECT_EQ(d.Edit4->text(), "");
        EXPECT_FALSE(d.RgFuku->isEnabled());
        d.Combo1->setCurrentIndex(3);
        EXPECT_TRUE(d.RgFuku->isEnabled());
        d.Combo1->setCurrentIndex(2);
        d.Edit1->setText("2");
        d.Edit2->setText("2");
        clickOk(d);
    });
    w_->MnTanHenClick(w_->action("MnGenHen"));
    ASSERT_TRUE(w_->TblMei.locate("fGyoNo", db::Value(2)));
    EXPECT_EQ(text("fMGen"), "630");  // the master cost 700 at 90 %
    EXPECT_EQ(text("fMTan"), "100");
    EXPECT_TRUE(main_.undo);
}

TEST_F(PriceCommandsTest, TheSupplierEntryChecksTheCodeAtOkAndReachesSubItems) {
    addMaster("M6HAT.db", {{"fCD", 40}, {"fMei", "東邦資材"}});
    const auto before = rowsOf("M8MEISAI.DB", w_->key());
    {
        estimate::TFrEdHat d(*w_, dbm_->TblHat);
        d.show();
        d.EdHatCD->setText("41");
        d.Button2->click();
        EXPECT_EQ(asked_.back(), "\r\n発注先ﾏｽﾀが見つかりません");
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", w_->key()), before), "");
        d.Edit1->setText("x");
        d.EdHatCD->setText("40");
        d.Button2->click();
        EXPECT_EQ(asked_.back(), "\r\n'x' は有効な整数値ではありません。");
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.Edit1->clear();
        d.CbOpt1->setChecked(true);
        d.Button2->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Every item line of item 3 and of item 2, which its line 9 links; the tax line keeps none.
    for (const auto& row : rowsOf("M8MEISAI.DB", w_->key())) {
        const long long kou = row.at("fKouNo").integer();
        const long long kind = row.at("fGyoKu").integer();
        const bool item = std::atoi(row.at("fHinCD").text().c_str()) > 999 && (kind <= 3 || kind == 7);
        const bool reached = (kou == 3 || kou == 2) && item;
        EXPECT_EQ(row.at("fHatCD").integer(), reached ? 40 : 0) << kou << "/" << row.at("fGyoNo").integer();
    }
}

TEST_F(PriceCommandsTest, ASupplierCodeLeftByKeyOrClickIsCheckedOnceTheFocusHasMoved) {
    addMaster("M6HAT.db", {{"fCD", 40}, {"fMei", "東邦資材"}});
    estimate::TFrEdHat d(*w_, dbm_->TblHat);
    d.show();
    ASSERT_TRUE(testsupport::WaitUntilActive(&d));
    const auto type = [&d](const char* code) {
        d.EdHatCD->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), d.EdHatCD);
        d.EdHatCD->selectAll();
        QTest::keyClicks(d.EdHatCD, code);
    };

    // Tab from a code that is no supplier: said once, after the key; the keys are back in the box.
    type("41");
    QTest::keyClick(d.EdHatCD, Qt::Key_Tab);
    EXPECT_TRUE(asked_.empty()) << "nothing is asked inside the key's focus change";
    settle();
    EXPECT_EQ(asked_, std::vector<std::string>{"\r\n発注先ﾏｽﾀが見つかりません"});
    EXPECT_EQ(QApplication::focusWidget(), d.EdHatCD);

    // Enter is OK's check alone: one box, not the box's own first.
    asked_.clear();
    QTest::keyClick(d.EdHatCD, Qt::Key_Return);
    settle();
    EXPECT_EQ(asked_, std::vector<std::string>{"\r\n発注先ﾏｽﾀが見つかりません"});
    EXPECT_TRUE(d.isVisible());

    // Cancel says nothing of the code typed; a good code left by a click chooses its supplier.
    asked_.clear();
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    settle();
    EXPECT_TRUE(asked_.empty());
    EXPECT_FALSE(d.isVisible());
    d.show();
    ASSERT_TRUE(testsupport::WaitUntilActive(&d));
    type("40");
    QTest::mouseClick(d.CbOpt1, Qt::LeftButton, {}, QPoint(6, d.CbOpt1->height() / 2));
    settle();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(d.DbHat5->currentText(), "東邦資材");
    EXPECT_TRUE(d.CbOpt1->isChecked());
}

// --- 金額表示, 金額設定 ---

TEST_F(PriceCommandsTest, TheAmountSummaryAndTheAmountSettingOpenFromTheWindow) {
    onDialog<estimate::TFrmKinH>([](estimate::TFrmKinH& d) {
        EXPECT_EQ(d.windowTitle(), "金額表示");
        EXPECT_EQ(d.StrKinH->rowCount(), 17);
        EXPECT_EQ(d.StrKinH->item(0, 0)->text(), "見積金額");
        EXPECT_EQ(d.StrKinH->item(0, 1)->text(), "45,000");
        // Every row holds the whole of its text line, 4 pixels below the row's top: commas are
        // not cut into periods.
        const int line = QFontMetrics(d.StrKinH->font()).height();
        // ... and every label whole, "(複合含む）" too, inside the 4 pixels either side of its text.
        const QFontMetrics metrics(d.StrKinH->font());
        for (int r = 0; r < d.StrKinH->rowCount(); ++r) {
            EXPECT_GE(d.StrKinH->rowHeight(r), 4 + line) << r;
            EXPECT_GE(d.StrKinH->columnWidth(0), metrics.horizontalAdvance(d.StrKinH->item(r, 0)->text()) + 8)
                << d.StrKinH->item(r, 0)->text().toStdString();
        }
        EXPECT_GE(d.StrKinH->height(), d.StrKinH->verticalHeader()->length());
        d.BtClose->click();
    });
    w_->K6Click();

    onDialog<estimate::TFrmKin>([this](estimate::TFrmKin& d) {
        EXPECT_EQ(d.windowTitle(), "金額設定");
        d.Button1->click();
        EXPECT_EQ(asked_.back(), "\r\n設定金額を入力してください");
        EXPECT_TRUE(d.isVisible());
        d.EdHsyCD[0]->setText("100");
        d.ComboT[2]->setCurrentIndex(3);
        d.Edit2->setText("1");
        d.Button1->click();
        if (d.isVisible()) {
            d.reject();
        }
    });
    w_->MnKinClick();
    // The choices that passed the check are kept for the next time.
    const auto bytes = readBytes((root_ / "work" / "kinset.dat").string());
    EXPECT_EQ(bytes.substr(0, bytes.find('\r')), "0,0,3,0,0,0");
    EXPECT_NE(bytes.find("100,,"), std::string::npos);
}

TEST_F(PriceCommandsTest, ANewEstimateFromTheAmountSettingIsMadeOfTheScaledCopyAlone) {
    w_->K11Click(nullptr);  // item totals and material amounts made right
    const auto before = rowsOf("M8MEISAI.DB", w_->key());
    const std::string scratch(estimate::kScratchKey);
    std::size_t scratchRows = 0;
    std::string scaledPrice;
    main_.newFromRows = [&](const std::string& key) {
        EXPECT_EQ(key, scratch);
        scratchRows = rowCountOfKey(key);
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        if (t.findKey({key, 3, 2})) {
            scaledPrice = t.field("fMTan").asString();
        }
    };
    const double current = estimate::CurrentAmounts(w_->calcTables(), w_->key(), 3)[0];
    onDialog<estimate::TFrmKin>([&](estimate::TFrmKin& d) {
        d.Edit2->setText(QString::number(static_cast<long long>(current * 2)));
        d.BtNew->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        if (d.isVisible()) {
            d.reject();
        }
    });
    w_->MnKinClick();
    EXPECT_EQ(scratchRows, rowCountOfKey(w_->key()));
    EXPECT_FALSE(scaledPrice.empty());
    EXPECT_NE(scaledPrice, "100");
    EXPECT_EQ(rowCountOfKey(scratch), 0u);
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", w_->key()), before), "");
}

TEST_F(PriceCommandsTest, AmountSettingOkScalesTheItemAndUndoGivesItBack) {
    w_->K11Click(nullptr);  // item totals and material amounts made right
    w_->FModified = false;
    const auto price = [this](int line) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        EXPECT_TRUE(t.findKey({w_->key(), 3, line}));
        return t.field("fMTan").asString();
    };
    ASSERT_EQ(price(2), "100");
    const double current = estimate::CurrentAmounts(w_->calcTables(), w_->key(), 3)[0];
    onDialog<estimate::TFrmKin>([&](estimate::TFrmKin& d) {
        d.Edit2->setText(QString::number(static_cast<long long>(current * 2)));
        d.Button1->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        if (d.isVisible()) {
            d.reject();
        }
    });
    w_->MnKinClick();
    EXPECT_NE(price(2), "100");
    EXPECT_TRUE(w_->FModified);
    EXPECT_TRUE(main_.undo);
    w_->Undo1Click();
    EXPECT_EQ(price(2), "100");
}

// OK on a target the rounded prices cannot meet (no remainder line): the setting is applied and
// the user is told the amount reached, not left to find the difference.
TEST_F(PriceCommandsTest, AmountSettingSaysWhenTheTargetIsMissed) {
    w_->K11Click(nullptr);  // item totals and material amounts made right
    const double current = estimate::CurrentAmounts(w_->calcTables(), w_->key(), 3)[0];
    const long long target = static_cast<long long>(current * 2) + 1;
    onDialog<estimate::TFrmKin>([&](estimate::TFrmKin& d) {
        d.Edit2->setText(QString::number(target));
        d.Button1->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        if (d.isVisible()) {
            d.reject();
        }
    });
    asked_.clear();
    w_->MnKinClick();
    const double reached = estimate::CurrentAmounts(w_->calcTables(), w_->key(), 3)[0];
    ASSERT_NE(static_cast<long long>(std::llround(reached)), target) << "the fixture met the target";
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.back(), estimate::TargetMissedMessage(static_cast<double>(target), reached, false))
        << asked_.size() << " boxes";
}

TEST_F(PriceCommandsTest, ATrialThatFailsLeavesNoScratchRows) {
    // Item 2, which line 9 of item 3 links, links item 3 back: the ratio cannot be computed.
    addRow(
        "ZOLTINI6", "M8MEISAI.DB",
        {{"fMisNo", w_->key()}, {"fKouNo", 2}, {"fGyoNo", 2}, {"fHinCD", "3"}, {"fSHin", 3}, {"fMSu", "1"}},
        true);
    const auto before = rowsOf("M8MEISAI.DB", w_->key());
    onDialog<estimate::TFrmKin>([this](estimate::TFrmKin& d) {
        d.Edit2->setText("90000");
        d.BtCalc->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(rowCountOfKey(std::string(estimate::kScratchKey)), 0u);
        d.reject();
    });
    w_->MnKinClick();
    ASSERT_FALSE(asked_.empty());
    EXPECT_NE(asked_.back().find("循環"), std::string::npos) << asked_.back();
    // The estimate is named as its window is, never by the key of its work rows.
    EXPECT_NE(asked_.back().find("見積 " + w_->Caption + " の"), std::string::npos) << asked_.back();
    EXPECT_EQ(asked_.back().find(w_->key()), std::string::npos) << asked_.back();
    EXPECT_EQ(rowCountOfKey(std::string(estimate::kScratchKey)), 0u);
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", w_->key()), before), "");
}

}  // namespace
