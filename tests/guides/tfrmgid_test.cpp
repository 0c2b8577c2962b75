// The code guide against a master folder and a work folder of its own: the lists of every kind,
// the customer sorts, groups and search, what a choice writes into the estimate window, the keys
// and mouse of the panel grid, closing and showing, and the stored look and place.

#include "guides/tfrmgid.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/settingsregistry.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "guides/tfrsearchtis.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/settings/registry.h"
#include "platform/ui/windowplacement.h"
#include "tests/support/application.h"

namespace {

namespace fs = std::filesystem;
using guides::ChoiceResult;
using guides::CodeGuideTarget;
using guides::TFrmGid;
using Values = std::vector<std::pair<const char*, db::Value>>;

// The estimate window and main window as the guide sees them.
class FakeCodeGuideTarget : public CodeGuideTarget {
public:
    // When false, a choice writes nothing and does not move the focus, even if the active control
    // would fit the list.
    bool estimate = true;
    std::string active;
    std::string column;
    // Not owned. headerTable() and detailTable() dereference these pointers, so a test must set
    // them before it applies a choice that reaches the estimate.
    db::Table* header = nullptr;
    db::Table* detail = nullptr;
    std::map<std::string, std::string> texts;
    std::string focusedField;
    // Counts the calls instead of noting a flag, so a test can tell that one key or click gave the
    // focus back exactly once.
    int mainFocus = 0;
    bool autoG = false;
    // Every report in order. A repeated or superfluous report shows up as an extra element.
    std::vector<bool> shown;

    bool hasEstimate() override { return estimate; }
    std::string activeControlName() override { return active; }
    std::string selectedFieldName() override { return column; }
    db::Table& headerTable() override { return *header; }
    db::Table& detailTable() override { return *detail; }
    void setControlText(std::string_view control, const std::string& text) override {
        texts[std::string(control)] = text;
    }
    void focusHeaderField(std::string_view field) override { focusedField = field; }
    void focusMainWindow() override { ++mainFocus; }
    bool autoGuide() override { return autoG; }
    void codeGuideShown(bool visible) override { shown.push_back(visible); }
};

class CodeGuideTest : public ::testing::Test {
protected:
    // Widgets may only be constructed once an application object exists, so it is made before the
    // first fixture of the suite.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_guides"); }

    // The tables are created through temporary databases on the two folders, before the sessions
    // get the aliases by which the tests and the guide open them.
    CodeGuideTest() {
        root_ = testsupport::FreshTestFolder("codeguide-");
        fs::create_directories(root_ / "master");
        fs::create_directories(root_ / "work");
        core::CreateMissingTables(*db::Database::open(db::Location::folderAt(root_ / "master")),
                                  core::masterTableDefs());
        core::CreateWorkTables(*db::Database::open(db::Location::folderAt(root_ / "work")));
        dbm_ = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm_->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm_->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
    }

    // The order matters. The guide was built on *dbm_ and points to target_, so it goes first
    // while both still live; the member order alone would destroy target_ before guide_. The
    // folder is removed last, after the sessions are gone, and the error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~CodeGuideTest() override {
        guide_.reset();
        dbm_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Posts one row through a table object of its own, so a guide that already has its list open
    // is not told of it. Fields not named in values stay as append() left them.
    void addRow(const char* alias, const char* table, const Values& values) {
        db::Table t(dbm_->Session1, alias, table);
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
    }
    void addMaster(const char* table, const Values& values) { addRow("ZOLTTBL6", table, values); }

    // Builds the guide on the first call and returns the same one afterwards. Tests can therefore
    // prepare master rows, or drop a table, before a guide exists.
    TFrmGid& guide() {
        if (!guide_) {
            guide_ = std::make_unique<TFrmGid>(*dbm_);
            guide_->setTarget(&target_);
        }
        return *guide_;
    }

    // The ASSERT needs a void function and leaves only this helper on failure, not the calling
    // test. The extra processEvents() lets pending layout and paint events run before sizes or
    // pixels are examined.
    void show(TFrmGid& g) {
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        QApplication::processEvents();
    }

    // The list's codes in the order shown.
    static std::vector<std::string> codes(const TFrmGid& g, const char* field) {
        // Reads each row by its index, so the test need not step the current row to see the order.
        std::vector<std::string> out;
        for (int i = 0; i < g.Qry1.RecordCount(); ++i) {
            out.push_back(g.Qry1.text(i, field));
        }
        return out;
    }

    static std::string caption(const TFrmGid& g) { return g.windowTitle().toStdString(); }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm_;
    std::unique_ptr<TFrmGid> guide_;
    FakeCodeGuideTarget target_;
};

// Every master gets its single row before the guide is built. A record count of 1 together with
// the table name then shows that each kind reads its own master and not a neighbour's.
TEST_F(CodeGuideTest, EachKindListsItsMaster) {
    struct Case {
        std::int16_t kind;
        const char* table;
        Values row;
        const char* caption;
        const char* code;
        const char* name;
        const char* second;
        int columns;
    };
    const std::vector<Case> cases{
        {0,
         "M8TIS.DB",
         {{"fTeiCD", 12}, {"fTei1", "山田建設"}, {"fTei2", "本店"}},
         "ｺｰﾄﾞ ｶﾞｲﾄﾞ [提出先]",
         "12",
         "山田建設",
         "本店",
         1},
        {1, "M6TNT.DB", {{"fTanCD", 7}, {"fTMei", "佐藤"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [担当者]", "7", "佐藤", "", 1},
        {3, "M6KOM.DB", {{"fCD", 5}, {"fMei", "基礎工事"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [工事項目]", "5", "基礎工事", "", 1},
        {4, "M6TANI.DB", {{"fCode", 2}, {"fMei", "ｍ２"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [単位]", "2", "ｍ２", "", 3},
        {5, "M7HINCD.DB", {{"fCD", 41}, {"fMei", "鋼材"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [品種]", "41", "鋼材", "", 1},
        {6, "M8SYA.db", {{"fCD", 1}, {"fMei1", "自社"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [自社名]", "1", "自社", "", 1},
        {7, "M6HAT.db", {{"fCD", 9}, {"fMei", "発注先"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [発注先]", "9", "発注先", "", 1},
        // The detail remarks and then the cover remarks: two masters of the same layout.
        {8, "M8MBC.DB", {{"fBikCD", 4}, {"fBikou", "別途"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [明細備考]", "4", "別途", "", 1},
        {2, "M6BCO.DB", {{"fBikCD", 3}, {"fBikou", "雨天順延"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [備考]", "3", "雨天順延", "", 1},
        {9, "M8GRP.DB", {{"fCD", 6}, {"fMei", "東"}}, "ｺｰﾄﾞ ｶﾞｲﾄﾞ [グループ名]", "6", "東", "", 1},
    };
    for (const Case& c : cases) {
        addMaster(c.table, c.row);
    }
    TFrmGid& g = guide();
    show(g);
    // No list is named in the caption until a kind has been loaded.
    EXPECT_EQ(caption(g), "ｺｰﾄﾞ ｶﾞｲﾄﾞ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Setting Kind loads nothing by itself; ChangeKind() reads the list and renews the
        // caption.
        g.Kind = c.kind;
        g.ChangeKind();
        EXPECT_EQ(caption(g), c.caption);
        EXPECT_EQ(g.Qry1.select().table, c.table);
        ASSERT_EQ(g.Qry1.RecordCount(), 1);
        const QModelIndex panel = g.DBCtrGrd1->guideModel().index(0);
        EXPECT_EQ(panel.data(guides::CodeGuideModel::CodeRole).toString().toStdString(), c.code);
        EXPECT_EQ(panel.data(guides::CodeGuideModel::NameRole).toString().toStdString(), c.name);
        // Only the customer list (kind 0) has a second line; the other kinds must give a blank
        // text here, not an error.
        EXPECT_EQ(panel.data(guides::CodeGuideModel::SecondRole).toString().toStdString(), c.second);
        EXPECT_EQ(g.DBCtrGrd1->ColCount(), c.columns);
        // The sort, group and search commands belong to customers, so the tool bar goes away with
        // every other kind.
        EXPECT_EQ(g.ToolBar1->isVisible(), c.kind == 0);
    }
}

TEST_F(CodeGuideTest, SameKindKeepsTheListAndReopeningReadsItAgain) {
    for (int code : {1, 2, 3}) {
        addMaster("M6TNT.DB", {{"fTanCD", code}, {"fTMei", "担当" + std::to_string(code)}});
    }
    TFrmGid& g = guide();
    show(g);
    g.EnterField(1);
    // Rows count from 0, so this is the third of the three.
    g.Qry1.setRecNo(2);
    // Added behind the guide's back. A list that was read again would now have 4 rows and would
    // most likely have lost its place, so the count of 3 and row 2 below show that the second
    // EnterField(1) kept it.
    addMaster("M6TNT.DB", {{"fTanCD", 4}, {"fTMei", "担当4"}});
    g.EnterField(1);
    EXPECT_EQ(g.Qry1.RecNo(), 2);
    EXPECT_EQ(g.Qry1.RecordCount(), 3);
    EXPECT_EQ(g.DBCtrGrd1->currentIndex().row(), 2);

    // A master dialog closes and opens the list after changing its master.
    g.Qry1.Close();
    // Open() after Close() runs the same selection again, which is how the fourth row gets in, and
    // the panel model follows without a call of its own.
    g.Qry1.Open();
    EXPECT_EQ(codes(g, "fTanCD"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(g.DBCtrGrd1->guideModel().rowCount(), 4);
}

// Customers whose names sort differently in CP932 than in UTF-8 ("Ａ" 0x8260 before "あ" 0x82A0).
class CustomerTest : public CodeGuideTest {
protected:
    // The rows are chosen so that code, first line and second line each give a different order. By
    // first line, CP932 gives 4, 2, 1, 3, while UTF-8 bytes would give 4, 1, 3, 2, because "あ"
    // (E3...) comes before "Ａ" (EF...). Customer 4 has neither a second line nor a group, and its
    // name holds characters that are special in a query.
    CustomerTest() {
        addMaster("M8TIS.DB",
                  {{"fTeiCD", 1}, {"fTei1", "あいう"}, {"fTei2", "Ｚ"}, {"fTel1", "03-1111"}, {"fCD2", 1}});
        addMaster("M8TIS.DB",
                  {{"fTeiCD", 2}, {"fTei1", "Ａ社"}, {"fTei2", "あ"}, {"fTel1", "0120-03"}, {"fCD2", 2}});
        addMaster("M8TIS.DB", {{"fTeiCD", 3}, {"fTei1", "かき"}, {"fTei2", "Ｂ"}, {"fCD2", 1}});
        addMaster("M8TIS.DB", {{"fTeiCD", 4}, {"fTei1", "50%\"off\""}, {"fTel1", "03-2222"}});
        addMaster("M8GRP.DB", {{"fCD", 1}, {"fMei", "東"}});
        addMaster("M8GRP.DB", {{"fCD", 2}, {"fMei", "西"}});
    }

    // Loads the customers without showing the window; ChangeKind() works on a hidden guide too.
    TFrmGid& customers() {
        TFrmGid& g = guide();
        g.Kind = 0;
        g.ChangeKind();
        return g;
    }
};

TEST_F(CustomerTest, SortCommandsAndGroups) {
    TFrmGid& g = customers();
    using V = std::vector<std::string>;
    // Without a sort command the list is in code order.
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"1", "2", "3", "4"}));
    g.ToolButton2->trigger();
    // By first line: "50%", "Ａ社", "あいう", "かき".
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"4", "2", "1", "3"}));
    g.ToolButton4->trigger();
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"4", "3", "1", "2"}));  // a blank second line first

    g.BtGrp->trigger();
    ASSERT_TRUE(g.BtGrp->isChecked());
    EXPECT_FALSE(g.DBGrid1->isHidden());
    // Switching the groups on starts with the first group and returns to code order. The second
    // line sort chosen just before would have given 3, 1.
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"1", "3"}));
    g.ToolButton4->trigger();
    // A sort keeps the group: "Ｂ" of customer 3 comes before "Ｚ" of customer 1, and customers 2
    // and 4 stay out.
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"3", "1"}));
    // Another group row.
    g.Qry2.next();
    // Moving the group row is enough; the customer list follows it without another command.
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"2"}));
    g.ToolButton2->trigger();
    // With one customer the order says nothing; this checks that sorting does not drop the limit
    // to group 2.
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"2"}));

    // Another list and back: the group list comes back with the customers of its first row.
    g.Kind = 1;
    // Leaving the customers hides the group grid but leaves grouping switched on, so it returns
    // with kind 0. The group row does not survive: group 2 was current, and group 1 is listed
    // afterwards.
    g.ChangeKind();
    EXPECT_TRUE(g.DBGrid1->isHidden());
    g.Kind = 0;
    g.ChangeKind();
    EXPECT_FALSE(g.DBGrid1->isHidden());
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"1", "3"}));

    g.BtGrp->trigger();
    EXPECT_TRUE(g.DBGrid1->isHidden());
    // Customer 4 belongs to no group and so appears only in the ungrouped list.
    EXPECT_EQ(codes(g, "fTeiCD"), (V{"1", "2", "3", "4"}));
}

// The customers still carry group numbers, but there is no group row to follow. The list must then
// be open and empty, neither closed nor filled with all customers.
TEST_F(CustomerTest, GroupingWithoutGroupsShowsNoCustomers) {
    db::Table groups(dbm_->Session1, "ZOLTTBL6", "M8GRP.DB");
    groups.open();
    // first() before each deletion puts the table on a row that exists, whatever position del()
    // leaves behind; the loop ends when no row is left.
    while (!groups.isEmpty()) {
        groups.first();
        groups.del();
    }
    TFrmGid& g = customers();
    g.BtGrp->trigger();
    EXPECT_TRUE(g.Qry1.Active());
    EXPECT_EQ(g.Qry1.RecordCount(), 0);
}

TEST_F(CustomerTest, SearchMatchesNamesAnywhereAndPhoneFromItsStart) {
    struct Case {
        guides::CustomerSearch search;
        bool grouped;
        std::vector<std::string> found;
    };
    // Filled boxes must all match: "03" alone finds 1 and 4, and "あ" added in the first box leaves
    // only 1. "い" stands in the middle of "あいう" and is still found. If "_" were taken as a
    // wildcard it would match every name, so its empty result shows that the text is searched
    // literally.
    const std::vector<Case> cases{
        {{"い", "", ""}, false, {"1"}},      {{"", "あ", ""}, false, {"2"}},
        {{"", "", "03"}, false, {"1", "4"}},  // not 2, whose number holds "03" later on
        {{"あ", "", "03"}, false, {"1"}},    {{"", "", "03"}, true, {"1"}},  // group 1 only
        {{"%\"", "", ""}, false, {"4"}},  // the texts are taken as they stand
        {{"%", "", ""}, false, {"4"}},       {{"_", "", ""}, false, {}},
    };
    TFrmGid& g = customers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.tei1 + "|" + c.search.tei2 + "|" + c.search.tel1);
        // trigger() toggles the button, so it is pressed only when the state left by the previous
        // case differs from the one wanted.
        if (g.BtGrp->isChecked() != c.grouped) {
            g.BtGrp->trigger();
        }
        // The search command runs a modal dialog and does not return until it is closed. The
        // filling and the click are therefore queued beforehand and run inside the dialog's own
        // event loop. Capturing c by reference is fine because the case outlives that call.
        QTimer::singleShot(0, [&c] {
            auto* dialog = qobject_cast<guides::TFrSearchTis*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(), "提出先　検索");
            dialog->EdTei1->setText(QString::fromStdString(c.search.tei1));
            dialog->EdTei2->setText(QString::fromStdString(c.search.tei2));
            dialog->EdTel1->setText(QString::fromStdString(c.search.tel1));
            dialog->Button1->click();
        });
        g.ToolButton5->trigger();
        EXPECT_EQ(codes(g, "fTeiCD"), c.found);
    }
}

TEST_F(CustomerTest, SearchWithEmptyBoxesIsCancelled) {
    guides::TFrSearchTis dialog;
    // The handler is called directly, without running the dialog, to read the result it sets.
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // One filled box is enough for a search.
    dialog.EdTel1->setText("0");
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TFrmGid& g = customers();
    // Sorted by first line beforehand, so that a list left untouched can be told from one read
    // again in code order, which would show 1, 2, 3, 4.
    g.ToolButton2->trigger();
    QTimer::singleShot(0, [] {
        auto* open = qobject_cast<guides::TFrSearchTis*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        open->Button1->click();
    });
    g.ToolButton5->trigger();
    EXPECT_EQ(codes(g, "fTeiCD"), (std::vector<std::string>{"4", "2", "1", "3"}));
}

TEST_F(CustomerTest, LocateFollowsATypedCode) {
    TFrmGid& g = customers();
    // The key may be given as typed text or as a number. Code 3 is the third row, which is RecNo
    // 2, and the panel grid's current index moves with it.
    EXPECT_TRUE(g.Qry1.Locate("fTeiCD", "3"));
    EXPECT_EQ(g.Qry1.RecNo(), 2);
    EXPECT_EQ(g.DBCtrGrd1->currentIndex().row(), 2);
    // A miss returns false and leaves the current row where it was.
    EXPECT_FALSE(g.Qry1.Locate("fTeiCD", 99));
    EXPECT_EQ(g.Qry1.RecNo(), 2);
    // A column that Locate() does not take is an error, not a miss, although the customer master
    // has a field of that name.
    EXPECT_THROW(g.Qry1.Locate("fTel1", "03"), db::Error);
}

// A choice for each list against an estimate's header and one detail line.
class ChoiceTest : public CodeGuideTest {
protected:
    // The base constructor has already made dbm_, which the two tables need. As members of the
    // derived class they are destroyed before the base destructor releases dbm_. Each master gets
    // one row, so the current row after a load is the choice, and the estimate row is posted
    // before header_ is opened.
    ChoiceTest()
        : header_(dbm_->Session0, "ZOLTINI6", "M8KENMEI.DB"),
          detail_(dbm_->Session0, "ZOLTINI6", "M8MEISAI.DB") {
        addMaster("M8TIS.DB", {{"fTeiCD", 12}, {"fTei1", "山田建設"}});
        addMaster("M6TNT.DB", {{"fTanCD", 7}, {"fTMei", "佐藤"}});
        addMaster("M6BCO.DB", {{"fBikCD", 3}, {"fBikou", "雨天順延"}});
        addMaster("M6KOM.DB", {{"fCD", 5}, {"fMei", "基礎工事"}});
        addMaster("M6TANI.DB", {{"fCode", 2}, {"fMei", "ｍ２"}});
        addMaster("M7HINCD.DB", {{"fCD", 41}, {"fMei", "鋼材"}});
        addMaster("M8SYA.db", {{"fCD", 1}, {"fMei1", "自社"}});
        addMaster("M6HAT.db", {{"fCD", 9}, {"fMei", "発注先"}});
        addMaster("M8MBC.DB", {{"fBikCD", 4}, {"fBikou", "別途"}});
        addMaster("M8GRP.DB", {{"fCD", 6}, {"fMei", "東"}});
        addRow("ZOLTINI6", "M8KENMEI.DB", {{"fMisNo", "A"}});
        header_.open();
        detail_.open();
        target_.header = &header_;
        target_.detail = &detail_;
    }

    // The one detail line, posted afresh.
    void setLine(const char* code, int lineKind) {
        // The case before may have left the line in edit state, so that edit is dropped first.
        detail_.cancel();
        // The first call creates the line with its key fields; later calls edit the same row, so
        // the table never holds more than one.
        if (detail_.isEmpty()) {
            detail_.append();
            detail_.field("fMisNo").setString("A");
            detail_.field("fKouNo").setInteger(0);
            detail_.field("fGyoNo").setInteger(1);
        } else {
            detail_.first();
            detail_.edit();
        }
        // A null code gives an empty value, which is a different case from the text "0".
        detail_.field("fHinCD").setValue(code == nullptr ? db::Value() : db::Value(code));
        detail_.field("fGyoKu").setInteger(lineKind);
        // These are the fields a choice can write. Clearing them keeps a value from an earlier
        // case from passing as the result of this one.
        for (const char* f : {"fMei", "fTani", "fBikou", "fHinsyu", "fHatCD"}) {
            detail_.field(f).clear();
        }
        detail_.post();
    }

    db::Table header_;
    db::Table detail_;
};

// Each case makes its choice twice: first by applyCodeGuideChoice() for the result it returns,
// then, after an undo, by the guide's ApplyChoice() for the effects on the controls, tables and
// focus.
TEST_F(ChoiceTest, WritesTheChoiceWhereTheListFits) {
    struct Case {
        std::int16_t kind;
        const char* active;
        const char* column;
        const char* lineCode;
        int lineKind;
        ChoiceResult result;
        const char* target;  // control or line field written
        db::Value written;
        const char* focus;
    };
    using R = ChoiceResult;
    // For lists 5 and 7 the line's code decides. "3", " 7" and "999" read as small positive
    // numbers and are refused, while "0", "-5", "A12", a blank and "12345" are accepted. Lists 3,
    // 4 and 8 write to a line with code "100" all the same. NotApplied means that the active
    // control or column does not fit the list, such as customers (kind 0) on EditTanCD.
    const std::vector<Case> cases{
        {0, "EditTeiCD", "", "100", 0, R::Written, "EditTeiCD", "12", "fKeiCD"},
        {0, "EditTanCD", "", "100", 0, R::NotApplied, nullptr, {}, ""},
        {1, "EditTanCD", "", "100", 0, R::Written, "EditTanCD", "7", "fTMei"},
        {2, "EdHarai", "", "100", 0, R::Written, "EdHarai", "雨天順延", ""},
        {2, "EditKouMei", "", "100", 0, R::Written, "EditKouMei", "雨天順延", ""},
        {2, "EditTeiCD", "", "100", 0, R::NotApplied, nullptr, {}, ""},
        {3, "", "fMei", "100", 0, R::Written, "fMei", "基礎工事", ""},
        {3, "", "fTani", "100", 0, R::NotApplied, nullptr, {}, ""},
        {4, "", "fTani", "100", 0, R::Written, "fTani", "ｍ２", ""},  // the name, not the code
        {5, "", "fHinsyu", "12345", 0, R::Written, "fHinsyu", 41, ""},
        {5, "", "fHinsyu", "A12", 0, R::Written, "fHinsyu", 41, ""},
        {5, "", "fHinsyu", nullptr, 0, R::Written, "fHinsyu", 41, ""},
        {5, "", "fHinsyu", "3", 0, R::Refused, nullptr, {}, ""},  // a link line
        {5, "", "fHinsyu", " 7", 0, R::Refused, nullptr, {}, ""},
        {5, "", "fHinsyu", "0", 0, R::Written, "fHinsyu", 41, ""},  // no item number: links nothing
        {5, "", "fHinsyu", "-5", 0, R::Written, "fHinsyu", 41, ""},
        {6, "DbSyaCD", "", "100", 0, R::Written, "DbSyaCD", "1", "fMisNo2"},
        {7, "", "fHatCD", "12345", 0, R::Written, "fHatCD", 9, ""},
        {7, "", "fHatCD", "999", 0, R::Refused, nullptr, {}, ""},
        {7, "", "fHatCD", "0", 0, R::Written, "fHatCD", 9, ""},
        {7, "", "fHatCD", "91001", 4, R::Refused, nullptr, {}, ""},
        {7, "", "fHatCD", "91002", 5, R::Refused, nullptr, {}, ""},
        {7, "", "fHatCD", "91003", 6, R::Refused, nullptr, {}, ""},
        {7, "", "fHatCD", "12345", 3, R::Written, "fHatCD", 9, ""},
        {8, "", "fBikou", "100", 0, R::Written, "fBikou", "別途", ""},
        {9, "EdGrpCD", "", "100", 0, R::Written, "EdGrpCD", "6", "fGrpMei"},
    };
    TFrmGid& g = guide();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.active + c.column + " " +
                     (c.lineCode ? c.lineCode : "-"));
        setLine(c.lineCode, c.lineKind);
        header_.cancel();
        target_.texts.clear();
        target_.focusedField.clear();
        target_.mainFocus = 0;
        // A case names either a control of the cover sheet or a column of the detail lines and
        // leaves the other blank.
        target_.active = c.active;
        target_.column = c.column;
        g.Kind = c.kind;
        // Consecutive cases of one kind keep the loaded list, whose only row stays current.
        g.ChangeKind();
        ASSERT_EQ(guides::applyCodeGuideChoice(c.kind, g.Qry1, &target_), c.result);
        // Undoes the direct call: both tables return to browse state and the recorded texts are
        // emptied, so the checks below see only what ApplyChoice() does. mainFocus is deliberately
        // not reset. The count of 1 expected at the end shows that only ApplyChoice() gives the
        // focus back.
        detail_.cancel();
        header_.cancel();
        target_.texts.clear();
        target_.focusedField.clear();

        g.ApplyChoice();
        const bool written = c.result == R::Written;
        // Line fields begin with "f" and the controls do not, so the first letter tells them
        // apart. The test of written must come first, because target is null in the other cases.
        const bool cover = written && c.target[0] != 'f';  // an edit of the cover sheet
        if (cover) {
            // Controls receive text, so the expected value is compared in its text form; a control
            // that was never written reads as blank here and fails.
            EXPECT_EQ(target_.texts[c.target], c.written.text());
            // A choice for the cover sheet also puts the header table into edit state.
            EXPECT_EQ(header_.state(), db::TableState::Edit);
        } else {
            EXPECT_TRUE(target_.texts.empty());
        }
        if (written && !cover) {
            EXPECT_EQ(detail_.state(), db::TableState::Edit);
            // Compared as a typed value: list 5 stores the number 41, list 4 the name.
            EXPECT_EQ(detail_.field(c.target).value(), c.written);
        } else {
            // A refused choice must not leave the line half opened for editing, and a choice for
            // the cover sheet must not touch it.
            EXPECT_EQ(detail_.state(), db::TableState::Browse);
        }
        EXPECT_EQ(target_.focusedField, c.focus);
        // The focus goes back to the estimate window unless the line refused the choice.
        EXPECT_EQ(target_.mainFocus, c.result == R::Refused ? 0 : 1);
    }
}

// Kind 0 with EditTeiCD active would be written if an estimate were open, so hasEstimate() alone
// stops it. Unlike a choice that does not fit, this one does not give the focus back either.
TEST_F(ChoiceTest, NothingHappensWithoutAnEstimateWindow) {
    TFrmGid& g = guide();
    g.Kind = 0;
    g.ChangeKind();
    target_.estimate = false;
    target_.active = "EditTeiCD";
    g.ApplyChoice();
    EXPECT_TRUE(target_.texts.empty());
    EXPECT_EQ(target_.mainFocus, 0);

    // Nor with no target at all.
    g.setTarget(nullptr);
    EXPECT_EQ(guides::applyCodeGuideChoice(0, g.Qry1, nullptr), ChoiceResult::NoEstimate);
    // Nothing to compare: the call only has to return without a target.
    g.ApplyChoice();
}

// The names are "a", "b" and "c" for codes 1 to 3, so that typing C would jump to the last row if
// the view's keyboard search were active. mainFocus is never reset in this test; its expected
// value grows by one with each step that gives the focus back.
TEST_F(CodeGuideTest, KeysAndMouseOfThePanelGrid) {
    for (int code : {1, 2, 3}) {
        addMaster("M6TNT.DB",
                  {{"fTanCD", code}, {"fTMei", std::string(1, static_cast<char>('a' + code - 1))}});
    }
    db::Table header(dbm_->Session0, "ZOLTINI6", "M8KENMEI.DB");
    addRow("ZOLTINI6", "M8KENMEI.DB", {{"fMisNo", "A"}});
    header.open();
    target_.header = &header;
    target_.active = "EditTanCD";
    TFrmGid& g = guide();
    show(g);
    g.EnterField(1);
    auto* grid = g.DBCtrGrd1;
    grid->setFocus();

    // Typing does nothing (no search by the first letter); the cursor keys move.
    QTest::keyClick(grid, Qt::Key_C);
    EXPECT_EQ(g.Qry1.RecNo(), 0);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(g.Qry1.RecNo(), 1);

    // A delta of 120 is one notch of a usual wheel, negative towards the user. The event goes to
    // the viewport, where an item view receives its mouse input.
    const auto wheel = [grid](int delta) {
        QWheelEvent event(QPointF(5, 5), grid->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(g.Qry1.RecNo(), 2);
    wheel(120);
    // Two notches up from row 2 reach row 0, so each notch moves one row.
    wheel(120);
    EXPECT_EQ(g.Qry1.RecNo(), 0);

    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(target_.mainFocus, 1);
    // Escape gives the focus back without choosing.
    EXPECT_TRUE(target_.texts.empty());

    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(target_.texts["EditTanCD"], "1");
    EXPECT_EQ(target_.mainFocus, 2);

    // The choice by Enter left the header in edit state; the next one starts from browse state
    // again.
    header.cancel();
    const QRect third = grid->visualRect(grid->guideModel().index(2));
    // The plain click makes the third panel current. The count rises only from 2 to 3 over both
    // actions, so the double click chooses and the single click does not.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(target_.texts["EditTanCD"], "3");
    EXPECT_EQ(target_.mainFocus, 3);

    // An empty list: Enter and a double click only give the focus back.
    target_.texts.clear();
    target_.active = "EdGrpCD";
    // M8GRP has no rows in this test, so there is no current row to choose from.
    g.EnterField(9);
    ASSERT_EQ(g.Qry1.RecordCount(), 0);
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(target_.texts.empty());
    // One more for Enter and one for the double click, after the 3 from before.
    EXPECT_EQ(target_.mainFocus, 5);

    // The group grid shares the keys.
    QTest::keyClick(g.DBGrid1, Qt::Key_Escape);
    EXPECT_EQ(target_.mainFocus, 6);
}

// Solid squares as names give areas in the full font colour, which smoothed edges of thin strokes
// might not. Red is set for the current panel and blue for the rest, and each panel must show its
// own colour and not a pixel of the other.
TEST_F(CodeGuideTest, CurrentPanelTextsInTheirOwnColour) {
    for (int code : {1, 2}) {
        addMaster("M6TNT.DB", {{"fTanCD", code}, {"fTMei", "■■■■"}});
    }
    TFrmGid& g = guide();
    g.CurFontColor = QColor(255, 0, 0);
    g.FontColor = QColor(0, 0, 255);
    show(g);
    g.EnterField(1);
    QApplication::processEvents();
    const QImage image = g.DBCtrGrd1->viewport()->grab().toImage();
    // Counts the pixels in a rectangle that satisfy pick. bottom() and right() of a QRect are its
    // last row and column, hence the <= in both loops.
    const auto count = [&image](const QRect& r, auto pick) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                n += pick(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    // The thresholds leave some room for smoothing but are too strict for a mixture of both
    // colours.
    const auto red = [](const QColor& c) { return c.red() > 200 && c.blue() < 60 && c.green() < 60; };
    const auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const QRect first = g.DBCtrGrd1->visualRect(g.DBCtrGrd1->guideModel().index(0));
    const QRect second = g.DBCtrGrd1->visualRect(g.DBCtrGrd1->guideModel().index(1));
    EXPECT_GT(count(first, red), 0);
    EXPECT_EQ(count(first, blue), 0);
    EXPECT_GT(count(second, blue), 0);
    EXPECT_EQ(count(second, red), 0);
}

TEST_F(CodeGuideTest, CustomersHaveHalfTheRowsOfTheOtherLists) {
    TFrmGid& g = guide();
    // The number of rows depends on the height, so the size is fixed before the window is shown.
    g.resize(397, 248);
    show(g);
    g.EnterField(1);
    const int others = g.DBCtrGrd1->RowCount();
    g.EnterField(0);
    QApplication::processEvents();
    const int customers = g.DBCtrGrd1->RowCount();
    // Keeps the comparison below from passing on trivial counts such as 0 and 0.
    EXPECT_GE(customers, 2);
    // Integer division allows an odd count: 7 rows in the other lists go with 3 for customers.
    EXPECT_EQ(others / 2, customers);
    // The panels fill the grid's height, RowCount of them in a column.
    EXPECT_EQ(g.DBCtrGrd1->gridSize().height(), g.DBCtrGrd1->viewport()->height() / customers);
}

TEST_F(CodeGuideTest, ClosingShowingAndAutomaticDisplay) {
    addMaster("M6TNT.DB", {{"fTanCD", 1}, {"fTMei", "佐藤"}});
    TFrmGid& g = guide();
    // Hidden and no automatic display: only the kind is remembered.
    g.EnterField(1);
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(g.Kind, 1);
    EXPECT_FALSE(g.Qry1.Active());

    target_.autoG = true;
    // The kind is the same as the one remembered while hidden, and yet the list must be loaded
    // now: showing the guide may not rely on Kind having changed.
    g.EnterField(1);
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(caption(g), "ｺｰﾄﾞ ｶﾞｲﾄﾞ [担当者]");
    EXPECT_EQ(g.Qry1.RecordCount(), 1);
    EXPECT_EQ(target_.shown, std::vector<bool>{true});

    // While automatic display is on, the guide refuses to close and stays visible.
    EXPECT_FALSE(g.close());
    EXPECT_TRUE(g.isVisible());

    target_.autoG = false;
    EXPECT_TRUE(g.close());
    EXPECT_FALSE(g.isVisible());
    // The refused close reported nothing, so only the first showing and the final hiding are
    // recorded.
    EXPECT_EQ(target_.shown, (std::vector<bool>{true, false}));
}

TEST_F(CodeGuideTest, AMissingMasterLeavesTheListClosed) {
    addMaster("M6TNT.DB", {{"fTanCD", 1}, {"fTMei", "佐藤"}});
    // Dropped before the guide exists, so that loading list 7 fails when its table is opened.
    db::Database::open(db::Location::folderAt(root_ / "master"))->dropTable("M6HAT.db");
    TFrmGid& g = guide();
    g.Kind = 1;
    g.ChangeKind();
    g.Kind = 7;
    // The old list is closed before the new one is opened, and the caption changes only after
    // success. A failure therefore leaves no rows, together with the caption of list 1.
    EXPECT_THROW(g.ChangeKind(), db::Error);
    EXPECT_FALSE(g.Qry1.Active());
    EXPECT_EQ(g.DBCtrGrd1->guideModel().rowCount(), 0);
    EXPECT_EQ(caption(g), "ｺｰﾄﾞ ｶﾞｲﾄﾞ [担当者]");
    g.Kind = 1;
    g.ChangeKind();  // the caption still names this list: nothing is loaded
    EXPECT_FALSE(g.Qry1.Active());
    g.Kind = 0;
    // A kind that the caption does not name is loaded normally, so the guide recovers. The
    // customer master is empty here, which still gives an open list.
    g.ChangeKind();
    EXPECT_TRUE(g.Qry1.Active());
}

TEST_F(CodeGuideTest, StoredPlaceAndLook) {
    const fs::path store = root_ / "registry.ini";
    core::SettingsRegistry registry(settings::Registry(store, core::kRegistryKey));
    TFrmGid& g = guide();

    // Without a stored place the guide stands on the status bar, and never below the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // bottom() is the last row on the screen, so +1 is the first one below it. On a screen 800
    // pixels high starting at 0 this gives 800 instead of 900.
    const int statusTop = std::min(900, screen.bottom() + 1);
    guides::LoadCodeGuideSettings(g, registry, statusTop);
    EXPECT_EQ(g.x(), 10);
    // The frame's height counts the title bar also before the window system has framed the guide.
    EXPECT_EQ(g.y() + ui::frameHeightOf(g), statusTop);
    // A status bar 200 pixels too low must not take the guide with it; its lower edge stops at the
    // screen's.
    guides::LoadCodeGuideSettings(g, registry, screen.bottom() + 200);
    EXPECT_EQ(g.y() + ui::frameHeightOf(g), screen.bottom() + 1);
    guides::LoadCodeGuideSettings(g, registry, statusTop);
    EXPECT_EQ(g.DBCtrGrd1->TextHeight(), 20);
    EXPECT_EQ(g.CurFontColor, QColor(Qt::yellow));

    // Left, top, right and bottom, not width and height: 540 - 40 and 350 - 50 give the size of
    // 500 by 300 expected below.
    registry.setGide1Rect({40, 50, 540, 350});
    // Stored colours hold red in the lowest byte and blue in the third, so 0x0000FF is red and
    // 0x800000 is blue 128.
    registry.setCodeFColor(0x0000FF);               // red
    registry.setCodeBColor(0x800000);               // navy
    registry.setCodeFSColor(core::colour::Window);  // a system colour: the guide keeps its own
    registry.setCodeFSize(12);
    // With a stored place the status bar position no longer counts.
    guides::LoadCodeGuideSettings(g, registry, 900);
    EXPECT_EQ(g.pos(), QPoint(40, 50));
    EXPECT_EQ(g.size(), QSize(500, 300));
    EXPECT_EQ(g.FontColor, QColor(255, 0, 0));
    EXPECT_EQ(g.DBCtrGrd1->Color(), QColor(0, 0, 128));
    EXPECT_EQ(g.CurFontColor, QColor(Qt::yellow));
    EXPECT_EQ(g.DBCtrGrd1->TextHeight(), 24);  // 12 points are 16 pixels

    g.move(70, 80);
    g.resize(400, 250);
    guides::StoreCodeGuideBounds(g, registry);
    // The right and lower edges are stored as position plus size, 70 + 400 and 80 + 250, so
    // loading them again gives the same size.
    EXPECT_EQ(registry.Gide1Rect(), (core::WindowRect{70, 80, 470, 330}));
}

}  // namespace
