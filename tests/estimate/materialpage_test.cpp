/*
 * Drives the conditions dialog, the material page of the estimate window and the chart window
 * through their own widgets, then checks the widgets, the stored rows or the caller's variables.
 * The dialog tests need no database: they hand in a small item tree and a struct that the dialog
 * writes back on OK. The page tests share a fixture that writes an estimate into work tables,
 * opens a real window on it and records the text of message boxes. A modal dialog blocks the call
 * that opens it, so what is to happen inside it has to be queued beforehand.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "core/amountrows.h"
#include "core/ui/tsanumedit.h"
#include "estimate/tfrmchr.h"
#include "estimate/tfrmjyou.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrzaitan1.h"
#include "platform/print/printers.h"
#include "platform/ui/messagebox.h"
#include "printing/tfrmpg1.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/estimaterows.h"

namespace {

namespace fs = std::filesystem;
using estimate::TFrmJyou;
using estimate::TFrmMis;

// --- the conditions dialog ---

// Item 0 links items 1 and 3 and, a second time, item 2; item 1 links item 2.
estimate::ItemBranch sampleTree() {
    // Branches hold their children by value, so item 2 is copied into both lists and the tree
    // shows five nodes for four items: 0, 1, 2, 3, 2.
    estimate::ItemBranch two{2, "2   クロス", {}};
    estimate::ItemBranch one{1, "1   建築", {two}};
    estimate::ItemBranch three{3, "3   設備", {}};
    return {0, "0  本社改修工事", {one, three, two}};
}

// Storage behind the dialog's conditions. OK writes through refs() into these fields, so an
// instance has to outlive the dialog made from it; the tests declare it first for that reason.
struct Conditions {
    std::uint8_t hours = 0;
    std::uint8_t price = 0;
    std::vector<std::string> items;
    TFrmJyou::Conditions refs() { return {hours, price, items}; }
};

// The nodes of the dialog's tree in tree order.
std::vector<QTreeWidgetItem*> treeNodes(TFrmJyou& d) {
    // The pointers belong to the tree widget and are good only while the dialog exists. With
    // sampleTree() the indexes are 0 for the root, 1 for item 1, 2 for the item 2 below it, 3 for
    // item 3 and 4 for the second item 2.
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(d.TreeView1); *it != nullptr; ++it) {
        nodes.push_back(*it);
    }
    return nodes;
}

// An empty item list stands for the whole estimate, both on the way in and on the way out. Mark 0
// is a chosen node and 1 one that is not.
TEST(TFrmJyou, FirstUseSelectsEveryItemAndTheFirstOptions) {
    Conditions c;
    TFrmJyou d(c.refs(), sampleTree(), nullptr);
    EXPECT_EQ(d.windowTitle(), "材料集計条件設定");
    EXPECT_EQ(d.lSelCnt->text(), "全工事項目");
    EXPECT_TRUE(d.RadioGroup1Item0->isChecked());
    EXPECT_TRUE(d.RadioGroup2Item0->isChecked());
    const auto nodes = treeNodes(d);
    ASSERT_EQ(nodes.size(), 5u);  // item 2 twice
    for (auto* n : nodes) {
        EXPECT_EQ(TFrmJyou::markOf(n), 0);
    }
    // Choosing every node by hand is the whole estimate too.
    d.RadioGroup1Item1->setChecked(true);
    d.RadioGroup2Item1->setChecked(true);
    // All five nodes are chosen here, yet OK stores an empty list and not the numbers 0, 1, 2, 3,
    // 2.
    d.Button1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(c.items.empty());
    EXPECT_EQ(c.hours, 1);
    EXPECT_EQ(c.price, 1);
}

TEST(TFrmJyou, SpaceOnTheRootTogglesTheWholeTree) {
    Conditions c;
    c.items = {"1"};
    TFrmJyou d(c.refs(), sampleTree(), nullptr);
    EXPECT_EQ(d.lSelCnt->text(), "1 件");
    // The key acts on the current item, so the root has to be made current before Space is sent.
    d.TreeView1->setCurrentItem(d.TreeView1->topLevelItem(0));
    QTest::keyClick(d.TreeView1, Qt::Key_Space);  // the root is not selected: it and all below are
    EXPECT_EQ(d.lSelCnt->text(), "全工事項目");
    // The root is chosen by now, so the same key takes the choice from it and from everything
    // below.
    QTest::keyClick(d.TreeView1, Qt::Key_Space);
    EXPECT_EQ(d.lSelCnt->text(), "0 件");
    d.Button1->click();
    EXPECT_TRUE(c.items.empty());  // nothing chosen reads as the whole estimate
}

TEST(TFrmJyou, AnItemLinkedTwiceIsChosenPerNode) {
    Conditions c;
    TFrmJyou d(c.refs(), sampleTree(), nullptr);
    // Clears the whole choice, so that the nodes counted afterwards are the ones this test picks.
    d.Button5->click();
    EXPECT_EQ(d.lSelCnt->text(), "0 件");
    const auto nodes = treeNodes(d);
    ASSERT_EQ(nodes[2]->text(0), "2   クロス");
    ASSERT_EQ(nodes[4]->text(0), "2   クロス");
    // Node 2 is the item 2 below item 1. Only this node gets chosen, but the stored list keeps
    // item numbers, so which of the two nodes it was is lost on OK.
    d.TreeView1->setCurrentItem(nodes[2]);
    d.SpeedButton1->click();
    d.Button1->click();
    EXPECT_EQ(c.items, (std::vector<std::string>{"2"}));

    TFrmJyou again(c.refs(), sampleTree(), nullptr);
    const auto nodes2 = treeNodes(again);
    // The list marks every node of a listed number.
    EXPECT_EQ(again.lSelCnt->text(), "2 件");
    // The choice still holds both nodes of item 2 from the stored list. Adding item 1 with its
    // branch gives nodes 1, 2 and 4, which are written in tree order as 1, 2, 2: the duplicate
    // stays.
    again.TreeView1->setCurrentItem(nodes2[1]);  // item 1 with item 2 below it
    again.SpeedButton1->click();
    again.Button1->click();
    EXPECT_EQ(c.items, (std::vector<std::string>{"1", "2", "2"}));
}

TEST(TFrmJyou, ReopeningShowsThePreviousChoice) {
    Conditions c;
    c.hours = 1;
    c.items = {"0", "3"};
    TFrmJyou d(c.refs(), sampleTree(), nullptr);
    EXPECT_TRUE(d.RadioGroup1Item1->isChecked());
    EXPECT_TRUE(d.RadioGroup2Item0->isChecked());
    std::vector<int> marks;
    for (auto* n : treeNodes(d)) {
        marks.push_back(TFrmJyou::markOf(n));
    }
    // Items 0 and 3 are chosen, nodes 0 and 3 in tree order. A chosen parent does not pull in its
    // children: item 1 stays off although the root is on.
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 1, 0, 1}));
    EXPECT_EQ(d.lSelCnt->text(), "2 件");
    d.TreeView1->setCurrentItem(treeNodes(d)[1]);
    d.SpeedButton2->click();  // already off: stays off
    d.Button4->click();
    EXPECT_EQ(d.lSelCnt->text(), "全工事項目");
    // Everything is chosen at this point, and cancelling still leaves the caller's list as it was:
    // the choice lives in the dialog until OK.
    d.Button2->click();
    EXPECT_EQ(c.items, (std::vector<std::string>{"0", "3"}));  // cancelled
}

// --- the window's material page ---

class MaterialMain : public estimate::MisMainWindow {
public:
    MaterialMain() {
        // The frame takes ownership of the area here, which is why the raw pointer is never
        // deleted by this class.
        frame.setCentralWidget(area);
        frame.resize(1200, 800);
    }
    QMdiArea* mdiArea() override { return area; }
    // Names other than the order command give null, so code under test gets no other action from
    // this main window.
    QAction* mainAction(std::string_view name) override { return name == "MnLstHat" ? &MnLstHat : nullptr; }
    void setStatusPanel(int, const QString&) override {}
    void setDocumentMenus(const QList<QMenu*>&) override {}
    // The undo state is a plain flag, which lets a test reset it and then see whether a command
    // turned it on.
    bool undoAvailable() const override { return undo; }
    void setUndoAvailable(bool value) override { undo = value; }
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override {
        return std::nullopt;
    }
    bool PrinterSetupAllPages() override { return printerSetup ? printerSetup() : false; }

    QMainWindow frame;
    QAction MnLstHat{"発注書(&L)"};
    QMdiArea* area = new QMdiArea;
    bool undo = false;
    std::function<bool()> printerSetup;
};

// The three-level estimate with categories on its item lines, suppliers on two of them and a
// second line of item 1001 in item 2 at the same prices.
class MaterialPageTest : public estimate_test::WorkFolderTest {
protected:
    void SetUp() override {
        // Answers each message box with OK and keeps its text, so a test can count the boxes and
        // no box waits for a user.
        boxAnswers_.emplace([this](const ui::Message& box) {
            asked_.push_back(box.text);
            return ui::Answer::Ok;
        });
        for (auto [code, name] : {std::pair{100, "木材"}, {101, "製材"}, {200, "照明器具"}}) {
            addMaster("M7HINCD.DB", {{"fCD", code}, {"fMei", name}});
        }
        // The supplier table has to exist before the two rows below can be added to it.
        core::CreateMissingTables(*session_->database("ZOLTTBL6"), {core::findTableDef("M6HAT.db")});
        addMaster("M6HAT.db", {{"fCD", 4}, {"fMei", "佐藤建材"}});
        addMaster("M6HAT.db", {{"fCD", 8}, {"fMei", "鈴木電気"}});
        drv_.open();
        main_.frame.show();
        w_ = TFrmMis::Create(main_, *session_, {tis_, tnt_, sya_, grp_, bco_, jme_, drv_});
        // The lines are stored under the window's key, so the window has to be created before the
        // estimate can be filled.
        addThreeLevelEstimate(w_->key());
        addLine(w_->key(), 2, 2, "1001", "配管", 0, "20000", "12000");
        // Arguments are item, line, category and supplier. Supplier 4 gets the first line of item
        // 1001 and supplier 8 the line of item 3; the second 1001 line has none, so filtering by
        // supplier can be told from showing all.
        setLine(1, 2, 101, 4);
        setLine(2, 1, 101, 0);
        setLine(2, 2, 101, 0);
        setLine(3, 1, 200, 8);
        w_->show();
        w_->ShowDocument("見積");
        w_->K11Click(nullptr);  // the new line's total into the tree
        // Starts each test from false, whatever the preparation above did to the flag, so that
        // true afterwards comes from the command under test.
        main_.undo = false;
    }
    void TearDown() override {
        w_->FModified = false;
        main_.area->closeAllSubWindows();
        // No event loop runs here, so objects waiting in deleteLater are deleted by hand, while
        // the tables and the main window they may use still exist and boxes are still being
        // answered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        boxAnswers_.reset();
    }
    // Writes through a table of its own, not through the window's. A missing line ends only this
    // helper, because ASSERT returns from the function it stands in; the calling test goes on.
    void setLine(int kou, int gyo, int category, int supplier) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(w_->key()), db::Value(kou), db::Value(gyo)}));
        t.edit();
        t.field("fHinsyu").setInteger(category);
        t.field("fHatCD").setInteger(supplier);
        t.post();
    }
    // Opens the table anew for each read, so the value comes from the stored row and not from the
    // window's cursor. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    std::string lineField(int kou, int gyo, const char* field) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        EXPECT_TRUE(t.findKey({db::Value(w_->key()), db::Value(kou), db::Value(gyo)}));
        return t.field(field).asString();
    }
    double headerAmount() { return rowsOf("M8KENMEI.DB", w_->key())[0].at("fKin").toDouble(); }
    // The grid returns null for a cell without an item, so ask only for cells the page has filled.
    std::string cell(int row, int column) { return w_->StrGrd1->item(row, column)->text().toStdString(); }
    // Gives the first row whose column 0 has the code, or -1, which tests use to show that an item
    // is not listed. Category headings carry their code in the same column, so a code equal to a
    // category's could find the heading.
    int rowOfCode(const char* code) {
        for (int r = 0; r < w_->StrGrd1->rowCount(); ++r) {
            if (cell(r, 0) == code) {
                return r;
            }
        }
        return -1;
    }
    // Acts on the next modal dialog of type D once the event loop runs.
    template <typename D>
    void onDialog(std::function<void(D&)> act) {
        // Call this before the command that opens the dialog. The timer fires in the dialog's own
        // event loop, when the dialog is the active modal widget. The action is copied into the
        // timer because this function returns long before it runs. It serves one dialog, and the
        // action must close it or the opening command will not return.
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    }
    // Enters the material page, answering the conditions dialog with OK.
    void enterPage() {
        // Only the first entry asks for conditions, so this is meant for a page not yet
        // summarised. Action K5 leads to the material page and K3 away from it.
        onDialog<TFrmJyou>([](TFrmJyou& d) { d.Button1->click(); });
        w_->K2Click(w_->action("K5"));
    }

    // Members are destroyed in reverse order, so main_ and any window still in its area go before
    // these tables.
    db::Table drv_{*session_, "ZOLTINI6", "M8drv.DB"};
    db::Table tis_{*session_, "ZOLTTBL6", "M8TIS.DB"};
    db::Table tnt_{*session_, "ZOLTTBL6", "M6TNT.DB"};
    db::Table sya_{*session_, "ZOLTTBL6", "M8SYA.db"};
    db::Table grp_{*session_, "ZOLTTBL6", "M8GRP.DB"};
    db::Table bco_{*session_, "ZOLTTBL6", "M6BCO.DB"};
    db::Table jme_{*session_, "ZOLTTBL6", "M6JYOMEI.DB"};
    MaterialMain main_;
    // Not owned by the fixture: the window goes when TearDown closes the area's subwindows.
    TFrmMis* w_ = nullptr;
    std::vector<std::string> asked_;
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(MaterialPageTest, EnteringThePageSummarisesByItemAndRepeatsTheLastView) {
    enterPage();
    ASSERT_EQ(w_->PgcMis->currentWidget(), w_->Tbs4);
    ASSERT_FALSE(w_->materialSummary().empty());
    EXPECT_EQ(w_->StrGrd1->rowCount(), static_cast<int>(w_->materialSummary().rows.size()));
    const int pipe = rowOfCode("1001");
    ASSERT_GE(pipe, 0);
    EXPECT_EQ(cell(pipe, 2), "2");  // one line in item 1 and one in item 2, same prices
    EXPECT_EQ(cell(pipe, 6), "40,000");
    EXPECT_EQ(w_->LKouNo2->text(), "0");
    EXPECT_EQ(w_->LKouName2->text(), "本社改修工事");
    // 40,000 for the two 1001 lines, 15,000 for the line of supplier 8 and 10,000 for the
    // remaining line.
    EXPECT_EQ(w_->LKin2->text(), "65,000");
    QStringList suppliers;
    for (int i = 0; i < w_->CbHat->count(); ++i) {
        suppliers << w_->CbHat->itemText(i);
    }
    EXPECT_EQ(suppliers, (QStringList{"指定無し", "4 佐藤建材", "8 鈴木電気"}));

    // The category view has one row per category and no item rows, so code 1001 can no longer be
    // found.
    w_->BtnHinsyu->click();
    EXPECT_EQ(w_->materialSummary().tag, 1);
    EXPECT_EQ(rowOfCode("1001"), -1);
    // Back and forth: the page repeats the category view without asking again.
    w_->K2Click(w_->action("K3"));
    w_->K2Click(w_->action("K5"));
    EXPECT_EQ(w_->materialSummary().tag, 1);

    // A supplier restricts the lines.
    w_->CbHat->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, so the handler is called directly with the
    // combo box as sender. Index 2 is supplier 8, and the call also leads from the category view
    // back to items.
    w_->BtnMeisaiClick(w_->CbHat);
    EXPECT_EQ(w_->materialSummary().tag, 0);
    EXPECT_EQ(w_->materialSummary().supplier, 8);
    EXPECT_EQ(rowOfCode("1001"), -1);
    EXPECT_GE(rowOfCode("1003"), 0);
    EXPECT_EQ(w_->LKin2->text(), "15,000");
}

// Figures wider than a column's first width widen it: 4,567,890.5 and 3,197,523.35 show whole, not
// cut from the left into a smaller figure, in every figure's column.
TEST_F(MaterialPageTest, EveryFigureShowsWhole) {
    {
        // The inner block closes this table before the recalculation reads the lines.
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(w_->key()), db::Value(3), db::Value(1)}));
        t.edit();
        t.field("fMTan").setString("4567890.5");
        t.field("fMGen").setString("3197523.35");
        t.post();
    }
    w_->K11Click(nullptr);
    enterPage();
    const int row = rowOfCode("1003");
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(row, estimate::kSumPrice), "4,567,890.5");
    EXPECT_EQ(cell(row, estimate::kSumCostPrice), "3,197,523.35");
    const QFontMetrics metrics(w_->StrGrd1->font());
    for (int c = 0; c < estimate::kSummaryColumnCount - 1; ++c) {
        if (c == estimate::kSumName || c == estimate::kSumUnit || c == estimate::kSumItemNumber ||
            c == estimate::kSumExpCD1 || c == estimate::kSumExpCD2) {
            continue;  // texts, cut at their end as names are
        }
        for (int r = 0; r < w_->StrGrd1->rowCount(); ++r) {
            const QString text = w_->StrGrd1->item(r, c)->text();
            // Four pixels of the column's width are not counted as room for text: a text 70 pixels
            // wide needs a column of at least 74.
            EXPECT_GE(w_->StrGrd1->columnWidth(c) - 4, metrics.horizontalAdvance(text))
                << "column " << estimate::kSummaryTitles[static_cast<std::size_t>(c)] << ": "
                << text.toStdString();
        }
    }
}

TEST_F(MaterialPageTest, PrintButtonsOpenThePrintDialogAndFollowTheSupplier) {
    enterPage();
    EXPECT_TRUE(w_->BtnPrt1->isEnabled());
    EXPECT_FALSE(w_->BtPrtHat->isEnabled());
    std::vector<char> kinds;
    // Replaces the modal run of the dialog, so nothing blocks. Returning Rejected ends the command
    // without printing, and the reference cast throws if a different dialog arrives.
    w_->execDialog = [&kinds](QDialog& d) {
        auto& dialog = dynamic_cast<printing::TFrmPg1&>(d);
        dialog.show();  // the dialog takes its kind from the page when it shows
        kinds.push_back(dialog.ReportKind);
        return static_cast<int>(QDialog::Rejected);
    };
    w_->BtnPrt1->click();
    // The window's print command on this page: the dialog takes the material summary from the page.
    w_->action("PrintSetup1")->trigger();
    EXPECT_EQ(kinds, (std::vector<char>{'2', '2'}));

    // 発注書印刷... follows the supplier: enabled for a chosen one, never for 指定無し.
    w_->CbHat->setCurrentIndex(1);
    w_->BtnMeisaiClick(w_->CbHat);
    EXPECT_TRUE(w_->BtPrtHat->isEnabled());
    int orders = 0;
    QObject::connect(&main_.MnLstHat, &QAction::triggered, [&orders] { ++orders; });
    // A disabled action ignores triggers, so the count of 1 shows that the button enables the
    // command first.
    main_.MnLstHat.setEnabled(false);
    w_->BtPrtHat->click();
    EXPECT_EQ(orders, 1) << "the main window's command is enabled and clicked";
    EXPECT_TRUE(main_.MnLstHat.isEnabled());
    w_->CbHat->setCurrentIndex(0);
    w_->BtnMeisaiClick(w_->CbHat);
    EXPECT_FALSE(w_->BtPrtHat->isEnabled());
    // Entering the page again starts without a supplier, and without the button.
    w_->CbHat->setCurrentIndex(2);
    w_->BtnMeisaiClick(w_->CbHat);
    w_->K2Click(w_->action("K3"));
    w_->K2Click(w_->action("K5"));
    EXPECT_EQ(w_->CbHat->currentIndex(), 0);
    EXPECT_FALSE(w_->BtPrtHat->isEnabled());
}

TEST_F(MaterialPageTest, UnitPriceChangeWritesTheLinesAndRecalculates) {
    enterPage();
    const int pipe = rowOfCode("1001");
    ASSERT_GE(pipe, 0);
    w_->StrGrd1->setCurrentCell(pipe, 1);
    EXPECT_TRUE(w_->BtnTan1->isEnabled());
    w_->K1Click();
    EXPECT_TRUE(w_->action("MnZaiTan")->isEnabled());
    // Row 0 is a category heading, which has no unit price to change, so the button goes off there
    // and comes back on the item row.
    w_->StrGrd1->setCurrentCell(0, 1);
    EXPECT_FALSE(w_->BtnTan1->isEnabled());
    w_->StrGrd1->setCurrentCell(pipe, 1);

    onDialog<estimate::TFrZaiTan1>([](estimate::TFrZaiTan1& d) {
        EXPECT_EQ(d.EdCD1->text(), "1001");
        EXPECT_EQ(d.EdOldTan->text(), "20,000");
        d.EdNewTan->SetText("21000");
        d.EdNewGen->SetText("12500");
        d.Button1->click();
    });
    // Opens the dialog queued above and returns once its OK has been handled, so the stored rows
    // can be read straight afterwards.
    w_->BtnTan1->click();
    EXPECT_EQ(lineField(1, 2, "fMTan"), "21000");
    EXPECT_EQ(lineField(2, 2, "fMGen"), "12500");
    EXPECT_EQ(lineField(2, 2, "fKin"), "21000");  // the line's amount recomputed
    EXPECT_DOUBLE_EQ(headerAmount(), 67000);      // and the estimate's total
    EXPECT_TRUE(main_.undo);
    // The summary has been built again, so the row is looked up anew and the earlier index is not
    // reused.
    EXPECT_EQ(cell(rowOfCode("1001"), 5), "21,000");
    EXPECT_TRUE(asked_.empty());

    // Undo returns to the prices and totals before the change.
    w_->Undo1Click();
    EXPECT_EQ(lineField(1, 2, "fMTan"), "20000");
    EXPECT_EQ(lineField(2, 2, "fKin"), "20000");
    EXPECT_DOUBLE_EQ(headerAmount(), 65000);
}

TEST_F(MaterialPageTest, APriceNoLineHasChangesNothing) {
    enterPage();
    const int pipe = rowOfCode("1001");
    ASSERT_GE(pipe, 0);
    // The lines move away from the price the summary shows.
    for (int kou : {1, 2}) {
        // Stored behind the page's back: the grid still shows 20,000 while both lines have 19,000,
        // so the search by the old price matches nothing.
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value(w_->key()), db::Value(kou), db::Value(2)}));
        t.edit();
        t.field("fMTan").setString("19000");
        t.post();
    }
    const double before = headerAmount();
    w_->StrGrd1->setCurrentCell(pipe, 1);
    onDialog<estimate::TFrZaiTan1>([](estimate::TFrZaiTan1& d) {
        d.EdNewTan->SetText("25000");
        d.Button1->click();
    });
    w_->MnZaiTanClick();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_NE(asked_[0].find("一致する明細行がありません"), std::string::npos);
    EXPECT_EQ(lineField(1, 2, "fMTan"), "19000");
    EXPECT_DOUBLE_EQ(headerAmount(), before);
    EXPECT_FALSE(main_.undo);
    // The window's line table is back on the item shown.
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Browse);
}

TEST_F(MaterialPageTest, AFailedRecalculationTakesBackThePriceChange) {
    enterPage();
    const int pipe = rowOfCode("1001");
    ASSERT_GE(pipe, 0);
    // Item 2 links item 1, which links item 2: the recalculation after the change refuses the circle.
    addLine(w_->key(), 2, 3, "1", "循環", 0, "0", "0");
    const double before = headerAmount();
    int posted = 0;
    // Counts posts that go through the window's own table events. It stays 0 although lines were
    // written, and the handler is back in place afterwards.
    w_->TblMei.beforePost = [&posted](db::Table&) { ++posted; };
    w_->StrGrd1->setCurrentCell(pipe, 1);
    onDialog<estimate::TFrZaiTan1>([](estimate::TFrZaiTan1& d) {
        d.EdNewTan->SetText("25000");
        d.Button1->click();
    });
    EXPECT_THROW(w_->MnZaiTanClick(), core::ItemTreeError);
    EXPECT_EQ(posted, 0);  // the lines were posted with the events detached
    EXPECT_EQ(lineField(1, 2, "fMTan"), "20000");
    EXPECT_EQ(lineField(2, 2, "fMTan"), "20000");
    EXPECT_DOUBLE_EQ(headerAmount(), before);
    EXPECT_FALSE(main_.undo);
    // The line table's events are attached again.
    EXPECT_TRUE(static_cast<bool>(w_->TblMei.beforePost));
    EXPECT_EQ(w_->TblMei.state(), db::TableState::Browse);
    // The handler refers to a local variable of this test, while the window lives on until
    // TearDown, so it is removed before the test ends.
    w_->TblMei.beforePost = nullptr;
}

TEST_F(MaterialPageTest, ChartOfAnEmptySummaryWarns) {
    // Cancelling the conditions still enters the page but leaves it without a summary, which is
    // the state the chart button warns about.
    onDialog<TFrmJyou>([](TFrmJyou& d) { d.Button2->click(); });
    w_->K2Click(w_->action("K5"));
    EXPECT_TRUE(w_->materialSummary().empty());
    w_->Button1->click();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0],
              "\r\n材料集計の明細が１件もありません。ｸﾞﾗﾌを表示するには、材料集計を行ってください。");

    onDialog<TFrmJyou>([](TFrmJyou& d) { d.Button1->click(); });
    w_->BtnSyukei->click();
    onDialog<estimate::TFrmChr>([](estimate::TFrmChr& c) {
        EXPECT_EQ(c.Series1->count(), 2);  // 木材 and 照明器具
        c.bClose->click();
    });
    w_->Button1->click();
    // Still the one box from before: the second click found a summary and opened the chart without
    // a warning.
    EXPECT_EQ(asked_.size(), 1u);
}

// --- the chart window ---

TEST(TFrmChr, ButtonsCopyAndPrint) {
    estimate::CostChart chart;
    // The values add up to 1,000, so 400 is labelled 40 %. The slice of 0 is kept in the series
    // with its label.
    chart.pie = {{"木材", 400}, {"鋼材", 600}, {"労務費", 0}};
    chart.materials = {"材料費　100%", 1000};
    chart.expenses = {"経費　0%", 0};
    const fs::path pdf = testsupport::FreshTestFolder("chart-") / "chart.pdf";
    bool asked = false;
    estimate::TFrmChr d(
        chart,
        [&] {
            // Stands in for the printer setup: it points the current printer at a PDF file and
            // returns true, so printing goes ahead without a device.
            asked = true;
            QPrinter& printer = print::currentPrinter();
            EXPECT_TRUE(print::selectPrinter(printer, print::kPdfPrinterName));
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return true;
        },
        nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), "グラフ表示");
    EXPECT_EQ(d.Series1->count(), 3);
    EXPECT_EQ(d.Series1->slices().at(0)->label(), "木材 40 %");
    EXPECT_EQ(d.Series1->slices().at(2)->label(), "労務費 0 %");
    EXPECT_EQ(d.chart1->title(), "金額集計グラフ");

    // Each toggle button names the state that the next click brings, so after 3D is switched off
    // its text offers 3D.
    d.b3D->click();
    EXPECT_FALSE(d.view3D());
    EXPECT_EQ(d.b3D->text(), "3D(&D)");
    d.bTitle->click();
    EXPECT_TRUE(d.chart1->title().isEmpty());
    EXPECT_EQ(d.bTitle->text(), "ﾀｲﾄﾙ有り(&T)");
    d.bLegend->click();
    EXPECT_FALSE(d.chart1->legend()->isVisible());
    EXPECT_EQ(d.bLegend->text(), "凡例有り(&H)");
    d.bMark->click();
    EXPECT_FALSE(d.Series1->slices().at(0)->isLabelVisible());
    EXPECT_EQ(d.bMark->text(), "ﾏｰｶｰ有り(&M)");
    d.Button1->click();
    EXPECT_EQ(d.chart1->legend()->alignment(), Qt::Alignment(Qt::AlignTop));

    // Emptied first, so that an image found afterwards can only come from the copy button.
    QApplication::clipboard()->clear();
    d.bCopy->click();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_FALSE(copied.isNull());
    // The copy is taken in device pixels: a widget of 400 × 300 at a ratio of 2 gives an image of
    // 800 × 600.
    EXPECT_EQ(copied.size(), d.Chart1->size() * d.Chart1->devicePixelRatio());

    d.bPrint->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(d.isVisible());  // shown again after printing
    std::ifstream in(pdf, std::ios::binary);
    // Filled with zero bytes, so a missing or shorter file fails the comparison with the PDF
    // signature.
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

}  // namespace
