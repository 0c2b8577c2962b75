/*
 * Drives a real guide window over small tables in a temporary folder, with fakes in place of the
 * main window and the estimate window. Each window test gets fresh tables and a new guide, clicks
 * its buttons or calls its methods, and then compares the rows of the table or query behind the
 * current view. The fakes log what the guide asks of its neighbours. Sessions, fakes and folder
 * have to outlive the guide, because it writes its grid layouts when it is destroyed. Two tests at
 * the start need no window and check the column files alone.
 */
#include "guides/tfrmgid2.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/settingsregistry.h"
#include "core/tablesetup.h"
#include "core/ui/tzegrid.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/text/cp932.h"
#include "tests/support/application.h"
#include "tests/support/loggedwarnings.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's fontconfig font engine keeps the fallback-font patterns it matched for Japanese text and
// never frees them; the leak checker is told to ignore allocations made inside fontconfig only.
// Weak, so that another test file of this executable may define the same list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // LeakSanitizer looks for a function of exactly this name, hence the C linkage. The text is a
    // suppression that is matched against the stack of a leaked allocation.
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;
using guides::TFrmGid2;

// --- layout files -------------------------------------------------------------------------------

class LayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs that are going at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("zolt_gid2_cols_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    // The name is the same for each test of one process, so the folder has to go: the next test
    // counts on files such as none.dat being absent.
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(LayoutFileTest, ColumnFileIsReadFromItsCp932Lines) {
    const fs::path file = folder / "M8zaicol2.dat";
    {
        // The block closes the stream before LoadColumns reads the file. Binary mode writes the
        // line ends as given. A line holds field name, title, width, alignment and the visible
        // flag, separated by tabs.
        std::ofstream out(file, std::ios::binary);
        out << "fCD\t" << text::toSjis("ｺｰﾄﾞ") << "\t56\tR\t1\r\n"
            << "fMei\t" << text::toSjis("品　名") << "\t220\t\t0\r\n";
    }
    const auto columns = guides::LoadColumns(file);
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->size(), 2u);
    EXPECT_EQ((*columns)[0].FieldName, "fCD");
    EXPECT_EQ((*columns)[0].Title, "ｺｰﾄﾞ");
    EXPECT_EQ((*columns)[0].Width, 56);
    EXPECT_EQ((*columns)[0].Alignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ((*columns)[1].Title, "品　名");
    // An empty alignment is read as no value, which is different from a set left alignment. It has
    // to be written back as empty too.
    EXPECT_FALSE((*columns)[1].Alignment);
    EXPECT_FALSE((*columns)[1].Visible);

    // Writing back what was read must give the same bytes, including the CP932 titles, the empty
    // alignment and the line ends.
    guides::SaveColumns(folder / "again.dat", *columns);
    std::ifstream a(file, std::ios::binary), b(folder / "again.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(LayoutFileTest, DamagedOrMissingColumnFileKeepsTheGridsColumns) {
    EXPECT_EQ(guides::LoadColumns(folder / "none.dat"), std::nullopt);
    // Each content breaks one rule: a field is missing, the width is no number, the field name is
    // empty, the alignment letter is unknown, or there is no line. The whole file is then refused,
    // not just the bad line.
    for (const char* content :
         {"fCD\tx\t56\tR\r\n", "fCD\tx\twide\tR\t1\r\n", "\tx\t5\t\t1\r\n", "fCD\tx\t5\tQ\t1\r\n", ""}) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // it is loaded. Opening it anew also drops what the previous case wrote.
        std::ofstream(folder / "bad.dat", std::ios::binary) << content;
        EXPECT_EQ(guides::LoadColumns(folder / "bad.dat"), std::nullopt) << content;
    }
}

// --- the window ---------------------------------------------------------------------------------

struct FakeTarget : guides::MaterialGuideTarget {
    // By default the focus is in the code cell, so a choice is written unless a test turns this
    // off.
    bool codeCell = true;
    bool detailPage = true;
    // The calls are kept in one list because their order counts: the mode is set before the code
    // is written, and the column is entered last.
    std::vector<std::string> calls;
    bool CodeCellFocused() override { return codeCell; }
    void SetCodeMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    void WriteItemCode(const std::string& code) override { calls.push_back("code " + code); }
    void DBGrd1ColEnter() override { calls.push_back("colenter"); }
    bool DetailPageShown() override { return detailPage; }
};

struct FakeMain : guides::MaterialGuideMain {
    // Off by default. Closing the guide is refused when this is on and the detail page is shown,
    // so a test has to ask for that.
    bool autoGuide = false;
    bool checked = false;
    int focused = 0;
    int itemMaster = 0;
    void FocusMainWindow() override { ++focused; }
    bool AutoGuide() override { return autoGuide; }
    void SetGuideMenuChecked(bool value) override { checked = value; }
    void MnHinClick() override { ++itemMaster; }
};

// An item master of three classes in the categories 100, 101 and 200, with items that have a
// category of their own and items that take their class's.
class MaterialGuideTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made, and one serves the whole
    // suite.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_guides"); }

    MaterialGuideTest() {
        root = testsupport::FreshTestFolder("zolt_gid2-");
        for (const char* f : {"work", "master", "items"}) {
            fs::create_directories(root / f);
        }
        // Both sessions share this one set of aliases. The paths are added through the items
        // session, yet the masters session opens ZOLTTBL6 below without adding it.
        auto aliases = std::make_shared<db::Aliases>();
        masters = std::make_unique<db::Session>("Session1", aliases);
        items = std::make_unique<db::Session>("Session2", aliases);
        items->addAlias("ZOLTINI6", (root / "work").string() + "/");
        items->addAlias("ZOLTTBL6", (root / "master").string() + "/");
        items->addAlias("ZOLTHIN6", (root / "items").string() + "/");
        core::CreateMissingTables(*items->database("ZOLTHIN6"), core::itemMasterTableDefs());
        core::CreateMissingTables(*items->database("ZOLTTBL6"), {core::findTableDef("M7HINCD.DB")});

        db::Table hsy(*masters, "ZOLTTBL6", "M7HINCD.DB");
        hsy.open();
        for (auto [code, name] :
             std::vector<std::pair<int, const char*>>{{100, "電線"}, {101, "ｹｰﾌﾞﾙ"}, {200, "配管"}}) {
            hsy.insert();
            hsy["fCD"].setInteger(code);
            hsy["fMei"].setString(name);
            hsy.post();
        }
        db::Table hme(*items, "ZOLTHIN6", "M7HIMST.DB");
        hme.open();
        for (auto [code, name, category] : std::vector<std::tuple<int, const char*, int>>{
                 {1, "電線類", 100}, {2, "配管類", 200}, {3, "器具", 101}}) {
            hme.insert();
            hme["fCD"].setInteger(code);
            hme["fMei"].setString(name);
            hme["fHinsyu"].setInteger(category);
            hme.post();
        }
        // The stored category 0 is filled in from the class. In effect 1001, 1003 and 2002 are in
        // category 100, 1002 and 3001 in 101, and 2001 in 200. Item 2002 thus belongs to a
        // category other than its class's.
        db::Table hin(*items, "ZOLTHIN6", "M8HINMEI.DB");
        hin.open();
        struct Item {
            int code;
            const char* hinban;
            const char* mei;
            double tanka;
            int category;
        };
        for (const Item& i : std::vector<Item>{{1001, "AB-10", "電線 IV", 100, 0},
                                               {1002, "ABC", "電線 VVF", 250, 101},
                                               {1003, "XAB", "ｹｰﾌﾞﾙ CV", 50, 0},
                                               {2001, "P-10", "配管 VE", 300, 0},
                                               {2002, "P-20", "配管 PF", 400, 100},
                                               {3001, "L-1", "照明", 1000, 0}}) {
            hin.insert();
            hin["fCD"].setInteger(i.code);
            hin["fHinban"].setString(i.hinban);
            hin["fMei"].setString(i.mei);
            hin["fTanka"].setFloat(i.tanka);
            hin["fHinsyu"].setInteger(i.category);
            hin.post();
        }
    }

    ~MaterialGuideTest() override {
        // The order matters. The guide uses the tables of both sessions and saves its layouts into
        // the work folder as it goes, so it is destroyed first and the folder is removed last.
        guide.reset();
        items.reset();
        masters.reset();
        // With an error code remove_all reports failure without throwing, and an exception leaving
        // a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void SetUp() override { guide = makeGuide(); }

    // Also called in the middle of a test to start a second guide on the same folder, which is how
    // saved layouts are read back.
    std::unique_ptr<TFrmGid2> makeGuide() {
        auto g = std::make_unique<TFrmGid2>(*items, *masters);
        // Both fakes are connected before the guide is shown, so calls made while it opens already
        // reach them.
        g->setTarget(&target);
        g->setMainWindow(&main);
        g->show();
        settle();
        return g;
    }

    static void settle() {
        // Handling one event can post another, as layout and paint do, so the queue is worked
        // through several times.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // The codes of the rows a table object walks, from its first row; the position is put back.
    static std::vector<int> codes(db::Table& table) {
        std::vector<int> result;
        // Walking moves the cursor, and the cursor is the guide's current item. Without the
        // bookmark a check of the list would change what the next check sees. A null bookmark has
        // no row to go back to.
        const db::Bookmark mark = table.bookmark();
        for (table.first(); !table.eof(); table.next()) {
            result.push_back(table["fCD"].asInteger());
        }
        if (!mark.isNull()) {
            table.gotoBookmark(mark);
        }
        return result;
    }

    // The category view's rows are held by the query itself, so they can be read without moving
    // its current row.
    static std::vector<int> codes(const guides::ItemQuery& query) {
        std::vector<int> result;
        for (const auto& row : query.Rows()) {
            result.push_back(row.fCD);
        }
        return result;
    }

    int currentItem() { return guide->TblGHin["fCD"].asInteger(); }

    fs::path root;
    std::unique_ptr<db::Session> masters;
    std::unique_ptr<db::Session> items;
    // The guide is given the addresses of these two fakes. They are members of the fixture, so
    // they still exist when its destructor closes the guide.
    FakeTarget target;
    FakeMain main;
    std::unique_ptr<TFrmGid2> guide;
};

TEST_F(MaterialGuideTest, StartsOnTheClassListAndShowCodeOpensClassesAndItems) {
    EXPECT_EQ(guide->CurrentView(), TFrmGid2::View::Panel);
    EXPECT_TRUE(guide->ShowsClasses());
    // The order buttons sort items, so they are off while the classes are listed.
    EXPECT_FALSE(guide->SpSortCD->isEnabled());
    EXPECT_EQ(guide->DBCtrGrd2->model()->rowCount(), 3);
    EXPECT_TRUE(main.checked);

    guide->ShowCode(1);
    EXPECT_FALSE(guide->ShowsClasses());
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 1002, 1003}));
    EXPECT_TRUE(guide->SpSortCD->isEnabled() && guide->SpSortHin->isEnabled());

    // The class already shown: neither reloaded nor moved.
    guide->TblGHin.next();
    // The cursor was moved on to 1002. A reload would put it back on 1001, so the current item
    // shows whether the call did nothing.
    guide->ShowCode(1);
    EXPECT_EQ(currentItem(), 1002);

    // 2002 divided by 1000 gives class 2. The list is limited to that class, the cursor goes to
    // the item, and the class table moves along.
    guide->ShowCode(2002);
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{2001, 2002}));
    EXPECT_EQ(currentItem(), 2002);
    EXPECT_EQ(guide->TblHme5["fCD"].asInteger(), 2);

    // An item that does not exist: its class from the first item.
    guide->ShowCode(3999);
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{3001}));
    EXPECT_EQ(currentItem(), 3001);

    guide->SpBtn1->click();
    EXPECT_TRUE(guide->ShowsClasses());
    EXPECT_FALSE(guide->SpSortHin->isEnabled());
}

TEST_F(MaterialGuideTest, ClassOfTheItemsShownAfterASearchIsRangedAgain) {
    guide->ShowCode(1);
    guide->SpBtn2->click();
    // The prefix finds AB-10 and ABC but not XAB. The list then starts with the same item as class
    // 1 but lacks 1003.
    guide->Edit1->setText("ab");
    guide->Button1->click();
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 1002}));
    // The first row of the found items belongs to class 1, but the list is no longer class 1's.
    guide->ShowCode(1);
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 1002, 1003}));
}

TEST_F(MaterialGuideTest, SearchRunsOverTheWholeItemMaster) {
    guide->ShowCode(1);
    guide->SpBtn2->click();
    EXPECT_TRUE(guide->Panel1->isVisible());
    // The search drops the limit to class 1: of the items found by "-", three belong to classes 2
    // and 3. The record count covers the filtered rows, 4 out of 6.
    guide->Edit2->setText("-");
    guide->Button1->click();
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 2001, 2002, 3001}));
    EXPECT_EQ(guide->TblGHin.recordCount(), 4);

    guide->Edit2->clear();
    // An upper bound alone starts the range at 0 and includes the bound itself, so the prices 100,
    // 250 and 50 pass and 300 does not. The contains box is cleared first because the boxes are
    // joined by and.
    guide->Edit6->setText("250");
    guide->Button1->click();
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 1002, 1003}));

    // A bad price box: reported, and the list stays as it was.
    guide->Edit5->setText("abc");
    // The handler is called directly instead of through a click, since Qt does not support
    // exceptions passing through its signal delivery.
    EXPECT_THROW(guide->Button1Click(), std::runtime_error);
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 1002, 1003}));

    // Every box empty: no filter, the whole item master.
    guide->Edit5->clear();
    guide->Edit6->clear();
    guide->Button1->click();
    EXPECT_EQ(guide->TblGHin.recordCount(), 6);

    guide->Edit1->setText("p");
    // Closing the search removes the filter, and the "p" still in the box is not applied.
    guide->Button2->click();
    EXPECT_FALSE(guide->Panel1->isVisible());
    EXPECT_FALSE(guide->TblGHin.filtered());
}

TEST_F(MaterialGuideTest, SearchFromTheSplitOrCategoryViewSwitchesToTheTableGrid) {
    for (QToolButton* view : {guide->SpView4, guide->SpView5}) {
        // Back to the class list and the panel view, so that the second round, which follows a
        // search that ended in the table grid, starts like the first.
        guide->SpBtn1->click();
        guide->SpChg->click();
        view->click();
        ASSERT_NE(guide->CurrentView(), TFrmGid2::View::Panel);
        guide->Edit1->setText("p-");
        // A click from code works although the search panel was not opened here. The found items
        // are in TblGHin, so the view has to change to one that shows that table, and the split
        // view's query is closed.
        guide->Button1->click();
        EXPECT_EQ(guide->CurrentView(), TFrmGid2::View::Grid);
        EXPECT_TRUE(guide->SpGrid->isChecked());
        EXPECT_FALSE(guide->QryHin2.active());
        EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{2001, 2002}));
        guide->Edit1->clear();
    }
}

TEST_F(MaterialGuideTest, SplitViewFollowsTheClassAndComesBackToTheItem) {
    guide->ShowCode(2002);
    guide->SpView4->click();
    EXPECT_EQ(guide->CurrentView(), TFrmGid2::View::Split);
    EXPECT_FALSE(guide->SpBtn1->isEnabled());
    // The split view has a query of its own, which has to be placed on the item that was current
    // in the table before.
    EXPECT_EQ(guide->QryHin2["fCD"].asInteger(), 2002);
    EXPECT_EQ(codes(guide->QryHin2), (std::vector<int>{2001, 2002}));

    // Moving the class table alone is enough: the item query follows it and lists the items of
    // class 3.
    guide->TblHme5.locate("fCD", 3);
    EXPECT_EQ(codes(guide->QryHin2), (std::vector<int>{3001}));

    guide->ShowCode(1003);
    EXPECT_EQ(guide->QryHin2["fCD"].asInteger(), 1003);
    guide->ShowCode(1999);  // no such item: the view keeps its place
    EXPECT_EQ(guide->QryHin2["fCD"].asInteger(), 1003);
    guide->ShowCode(2);  // a class number moves the class list only
    EXPECT_EQ(codes(guide->QryHin2), (std::vector<int>{2001, 2002}));

    // The last code shown was class 2, whose list starts at 2001. That item is carried over to the
    // table grid.
    guide->SpGrid->click();
    EXPECT_EQ(guide->CurrentView(), TFrmGid2::View::Grid);
    EXPECT_FALSE(guide->QryHin2.active());
    EXPECT_EQ(currentItem(), 2001);
    EXPECT_TRUE(guide->SpSortHin->isEnabled());
}

TEST_F(MaterialGuideTest, CategoryViewListsItemsWithoutACategoryUnderTheirClass) {
    guide->ShowCode(1001);
    // Items without a category of their own show their class's in the category column.
    EXPECT_EQ(guide->TblGHin["fHinsyu"].displayText(), "100");
    guide->SpView5->click();
    EXPECT_EQ(guide->CurrentView(), TFrmGid2::View::Category);
    // The view opens on the category of the item that was current, here 100 through class 1, and
    // keeps that item current. Item 2002 is listed as well because of its own category.
    EXPECT_EQ(guide->TreeView1->currentItem()->text(0).toStdString(), "100 電線");
    EXPECT_EQ(codes(guide->QryHin1), (std::vector<int>{1001, 1003, 2002}));
    EXPECT_EQ(guide->QryHin1.CurrentCode(), 1001);

    // A column title orders the list by that column.
    const auto& columns = guide->QryHin1.Columns();
    const auto hinban =
        std::find_if(columns.begin(), columns.end(), [](auto& c) { return c.FieldName == "fHinban"; });
    ASSERT_NE(hinban, columns.end());
    // The column is found by field name, as its place depends on the layout. Emitting the header's
    // signal stands for a click and needs no mouse position.
    guide->DbGrdHin1->horizontalHeader()->sectionClicked(static_cast<int>(hinban - columns.begin()));
    EXPECT_EQ(codes(guide->QryHin1), (std::vector<int>{1001, 2002, 1003}));  // AB-10, P-20, XAB
    EXPECT_EQ(guide->QryHin1.CurrentCode(), 1001);

    // A class number beeps and changes nothing; an item code selects its category.
    guide->ShowCode(2);
    EXPECT_EQ(codes(guide->QryHin1), (std::vector<int>{1001, 2002, 1003}));
    // 1002 has category 101 of its own, so the tree leaves class 1's category and selects that
    // one.
    guide->ShowCode(1002);
    EXPECT_EQ(guide->TreeView1->currentItem()->text(0).toStdString(), "101 ｹｰﾌﾞﾙ");
    EXPECT_EQ(codes(guide->QryHin1), (std::vector<int>{1002, 3001}));  // 3001: class 3 is in 101
    guide->ShowCode(2001);
    // 2001 has no category and its class 2 belongs to 200. Item 2002 is of the same class but is
    // missing, because its own category 100 wins.
    EXPECT_EQ(codes(guide->QryHin1), (std::vector<int>{2001}));
    EXPECT_EQ(guide->QryHin1.CurrentCode(), 2001);

    guide->SpChg->click();
    EXPECT_EQ(guide->CurrentView(), TFrmGid2::View::Panel);
    EXPECT_EQ(currentItem(), 2001);
}

TEST_F(MaterialGuideTest, ChoiceReachesTheEstimateWindowOnlyFromItsCodeCell) {
    // On the class list a choice opens the class.
    guide->TblHme5.locate("fCD", 2);
    // On the class list the current row is a class, not an item, so a choice goes one level deeper
    // and writes nothing.
    guide->ApplyChoice();
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{2001, 2002}));
    EXPECT_TRUE(target.calls.empty());

    guide->TblGHin.next();
    target.codeCell = false;
    // The current item is now 2002, but the focus is not in the code cell, so nothing may be
    // written over another cell.
    guide->ApplyChoice();
    EXPECT_TRUE(target.calls.empty());

    target.codeCell = true;
    QTest::keyClick(guide->DBCtrGrd2, Qt::Key_Return);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"mode 2", "code 2002", "colenter"}));
    // This counts all three choices so far. Opening the class, the refused choice and the written
    // one together gave the focus back once.
    EXPECT_EQ(main.focused, 1);

    // The split and category views write their own current item.
    guide->SpView4->click();
    // The split view is moved to 2001 on purpose. The code written below can then only come from
    // its own query, as the item written before was 2002.
    guide->QryHin2.first();
    target.calls.clear();
    guide->ApplyChoice();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"mode 2", "code 2001", "colenter"}));
    guide->SpView5->click();
    target.calls.clear();
    // Key_Enter is the key of the number pad, which Qt tells apart from the Key_Return used above.
    // Both have to work as a choice.
    QTest::keyClick(guide->DbGrdHin1, Qt::Key_Enter);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"mode 2", "code 2001", "colenter"}));

    // No estimate window: nothing happens.
    guide->setTarget(nullptr);
    guide->ApplyChoice();
    QTest::keyClick(guide->DbGrdHin1, Qt::Key_Escape);
    // The count has gone from 1 to 4 over four steps: the choice in the split view, Enter, the
    // choice without a target and Escape. One of them therefore gave no focus back.
    EXPECT_EQ(main.focused, 4);
}

TEST_F(MaterialGuideTest, EnterOnAnEmptyListOnlyGivesTheFocusBack) {
    guide->SpBtn2->click();
    // No item number begins with this text, so the search succeeds with an empty list and there is
    // no current item to write.
    guide->Edit1->setText("none");
    guide->Button1->click();
    ASSERT_EQ(guide->TblGHin.recordCount(), 0);
    QTest::keyClick(guide->DBCtrGrd2, Qt::Key_Return);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(main.focused, 1);
}

TEST_F(MaterialGuideTest, OrderButtonsKeepTheCurrentItemAndTheFilter) {
    guide->SpBtn2->click();
    guide->Edit2->setText("1");
    guide->Button1->click();  // AB-10, P-10, L-1
    guide->TblGHin.locate("fCD", 2001);
    // The numbers sort as AB-10, L-1, P-10, so 3001 moves before 2001. The cursor has to follow
    // the item and not its row, and the three other items must stay filtered out.
    guide->SpSortHin->click();
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 3001, 2001}));
    EXPECT_EQ(currentItem(), 2001);
    guide->SpSortCD->click();
    EXPECT_EQ(codes(guide->TblGHin), (std::vector<int>{1001, 2001, 3001}));
    EXPECT_EQ(currentItem(), 2001);
}

TEST_F(MaterialGuideTest, PanelColumnButtonsWrapAndWorkInThePanelViewOnly) {
    // Starting from the highest count shows the wrap in both directions: one more than 5 is 1, and
    // one fewer than 1 is 5 again.
    guide->setColCount(5);
    guide->SpBtn4->click();
    EXPECT_EQ(guide->ColCount(), 1);
    guide->SpBtn5->click();
    EXPECT_EQ(guide->ColCount(), 5);
    guide->SpGrid->click();
    EXPECT_FALSE(guide->SpBtn4->isEnabled());
    EXPECT_FALSE(guide->SpBtn5->isEnabled());
}

TEST_F(MaterialGuideTest, GridLayoutsSurviveARestart) {
    guide->ShowCode(1);
    guide->SpGrid->click();
    ASSERT_EQ(guide->CurrentView(), TFrmGid2::View::Grid);
    // An unusual width for the first column, so that finding it in the second guide shows it was
    // read from the file.
    guide->HinGrd1->horizontalHeader()->resizeSection(0, 123);
    guide->SpView4->click();
    guide->PaGid4->setSizes({150, 500});
    // A splitter fits the sizes it is asked for into the room it has. The width it really took is
    // read back and compared, not the 150.
    const int classWidth = guide->PaGid4->sizes().at(0);
    // If the class list still had its designed width, the comparison after the restart would pass
    // without anything having been saved.
    ASSERT_NE(classWidth, 190);  // not the designed width
    // Destroying the guide is what writes the layout files, so they are looked for after this
    // line.
    guide.reset();
    EXPECT_TRUE(fs::exists(root / "work" / "M8zaicol5.dat"));
    EXPECT_TRUE(fs::exists(root / "work" / "M8zaicol2.dat"));
    std::ifstream widths(root / "work" / "M8zaicol1.dat");
    std::string line;
    std::getline(widths, line);
    // The class list's width is the first of the two numbers in the line, so the text up to the
    // comma is compared.
    EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(classWidth));

    guide = makeGuide();
    guide->ShowCode(1);
    guide->SpGrid->click();
    // The second guide works on the same folder but is a new object, so the widths can have come
    // only from the files.
    EXPECT_EQ(guide->HinGrd1->Columns().at(0).Width, 123);
    guide->SpView4->click();
    EXPECT_EQ(guide->PaGid4->sizes().at(0), classWidth);
}

// A layout that cannot be written does not stop the guide closing; the failure goes to the log.
TEST_F(MaterialGuideTest, LayoutNotWrittenOnClosingIsLogged) {
    fs::create_directories(root / "work" / "M8zaicol1.dat");  // in the way of the widths file
    guide->ShowCode(1);
    guide->SpView4->click();
    // The log has to be caught before the guide is destroyed, because the failed save happens
    // during that step.
    testsupport::LoggedWarnings log;
    guide.reset();
    EXPECT_TRUE(log.contains("material guide: layout not saved")) << ::testing::PrintToString(log.messages());
    // The folder in the way is still there: the failed save neither removed nor replaced it.
    EXPECT_TRUE(fs::is_directory(root / "work" / "M8zaicol1.dat"));
}

TEST_F(MaterialGuideTest, CloseIsRefusedWhileGuidesShowThemselvesOnTheDetailPage) {
    main.autoGuide = true;
    // Closing is refused only while both conditions hold. The detail page is the one thing changed
    // before the second attempt, which then succeeds and clears the menu mark.
    EXPECT_FALSE(guide->close());
    EXPECT_TRUE(guide->isVisible());
    target.detailPage = false;
    EXPECT_TRUE(guide->close());
    EXPECT_FALSE(main.checked);
    guide->SpeedButton1->click();
    EXPECT_EQ(main.itemMaster, 1);
}

TEST_F(MaterialGuideTest, StoredSettingsComeBack) {
    // The settings go to a file in the test folder, so a run neither reads nor changes the
    // settings of the user.
    core::SettingsRegistry registry(settings::Registry(root / "registry.ini", core::kRegistryKey));
    registry.setGide2Col(4);
    registry.setZaiBColor(core::colour::Red);
    registry.setZaiFSColor(core::colour::White);
    guide->LoadStoredSettings(registry);
    EXPECT_EQ(guide->ColCount(), 4);
    EXPECT_EQ(guide->DBCtrGrd2->Color(), QColor(255, 0, 0));
    EXPECT_EQ(guide->CurFontColor(), QColor(255, 255, 255));
    EXPECT_EQ(guide->FontColor(), QColor(Qt::white));
    // The count is changed after loading, from 4 to 3, so the stored 3 has to come from the guide
    // and is not just the value read before.
    guide->SpBtn5->click();
    guide->StoreSettings(registry);
    EXPECT_EQ(registry.Gide2Col(), 3);
    EXPECT_TRUE(registry.Gide2Rect());
}

// A framed guide stored and restored keeps its size: what is stored is what is restored, so the
// guide does not grow by its title bar at every start.
TEST_F(MaterialGuideTest, StoredPlaceComesBackTheSameSize) {
    core::SettingsRegistry registry(settings::Registry(root / "registry.ini", core::kRegistryKey));
    guide->show();
    guide->move(60, 40);
    guide->resize(600, 320);
    QCoreApplication::processEvents();
    // The test means nothing without a title bar, because the size with and without the frame
    // would then be equal. It stops here under a window system that draws none.
    ASSERT_NE(guide->frameGeometry().height(), guide->height()) << "the window system framed no guide";
    // If the frame were counted into the stored size, the guide would grow by it each round, so
    // several rounds make such an error add up.
    for (int start = 0; start < 3; ++start) {
        guide->StoreSettings(registry);
        // A different size before loading, so that 600 by 320 can come only from the stored place.
        guide->resize(320, 200);
        guide->LoadStoredSettings(registry);
        EXPECT_EQ(guide->size(), QSize(600, 320)) << "start " << start;
        EXPECT_EQ(guide->pos(), QPoint(60, 40)) << "start " << start;
    }
    // The place is stored as edges: 60 + 600 gives 660 and 40 + 320 gives 360. In Qt pos is the
    // corner of the frame while size leaves the frame out.
    EXPECT_EQ(registry.Gide2Rect(), (core::WindowRect{60, 40, 660, 360}));
}

}  // namespace
