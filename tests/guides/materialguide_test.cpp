// The material guide's rules without a window: the search filter, the category tree and the walks
// over the item master that feed it, what a code names, the panel counts, the widths line, and the
// category view's query of items.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "guides/materialguide.h"
#include "guides/materialquery.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using guides::ItemFilter;
using guides::ItemRow;
using guides::ItemSearch;

// --- search filter ------------------------------------------------------------------------------

ItemSearch searchFor(std::string prefix, std::array<std::string, 3> contains = {}, std::string name = {},
                     std::string from = {}, std::string to = {}) {
    // Boxes left out stay empty, and an empty box sets no condition, so a case names just the
    // boxes it is about.
    ItemSearch s;
    s.prefix = std::move(prefix);
    s.contains = std::move(contains);
    s.name = std::move(name);
    s.priceFrom = std::move(from);
    s.priceTo = std::move(to);
    return s;
}

// The filled boxes are joined by and. Number boxes ignore case on both sides, while the name box
// does not. Both price bounds belong to the range.
TEST(MaterialGuideSearch, AcceptsTheItemsEveryFilledBoxAllows) {
    struct Case {
        const char* what;
        ItemSearch search;
        const char* hinban;
        const char* mei;
        double tanka;
        bool accepted;
    };
    // Two cases traced: "１００" in the lower box is read as 100, so a price of 99 is refused. P-10
    // meets the prefix "p", the name and 300 to 500, but has no "2" in it, and that one miss
    // refuses it.
    const std::vector<Case> cases = {
        {"prefix in any case", searchFor("ab"), "AB-10", "", 0, true},
        {"prefix, longer number", searchFor("ab"), "ABC", "", 0, true},
        {"prefix elsewhere", searchFor("ab"), "XAB", "", 0, false},
        {"prefix longer than the number", searchFor("abc-1"), "ABC", "", 0, false},
        {"lower-case number", searchFor("AB"), "ab-1", "", 0, true},
        {"both contained", searchFor("", {"10", "-", ""}), "AB-10", "", 0, true},
        {"one of two contained", searchFor("", {"10", "-", ""}), "AB10", "", 0, false},
        {"contained in upper case", searchFor("", {"", "", "c"}), "ABC", "", 0, true},
        {"name part", searchFor("", {}, "ケーブル"), "", "ＶＶＦケーブル 2C", 0, true},
        {"name absent", searchFor("", {}, "ケーブル"), "", "電線", 0, false},
        {"name keeps its case", searchFor("", {}, "vvf"), "", "VVF", 0, false},
        {"price inside", searchFor("", {}, "", "100", "200"), "", "", 150, true},
        {"price on the bounds", searchFor("", {}, "", "100", "200"), "", "", 200, true},
        {"price above", searchFor("", {}, "", "100", "200"), "", "", 200.5, false},
        {"only an upper bound: from 0", searchFor("", {}, "", "", "200"), "", "", -1, false},
        {"only an upper bound, inside", searchFor("", {}, "", "", "200"), "", "", 0, true},
        {"only a lower bound: no upper bound", searchFor("", {}, "", "100", ""), "", "", 99999, true},
        {"only a lower bound, below", searchFor("", {}, "", "100", ""), "", "", 99, false},
        {"full-width price digits", searchFor("", {}, "", "１００", ""), "", "", 99, false},
        {"all tests together", searchFor("p", {"2"}, "配管", "300", "500"), "P-20", "配管 PF", 400, true},
        {"all but one", searchFor("p", {"2"}, "配管", "300", "500"), "P-10", "配管 PF", 400, false},
    };
    // Each case gets its own filter, so nothing carries over between searches. The label is
    // streamed because a bare true or false would not tell which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(ItemFilter(c.search).accepts(c.hinban, c.mei, c.tanka), c.accepted) << c.what;
    }
}

// The exception comes from building the filter, as accepts is never called here. A bad price is
// therefore known before the first item is tested. A thousands comma already makes the text no
// number.
TEST(MaterialGuideSearch, PriceBoxWithoutANumberIsReported) {
    EXPECT_THROW(ItemFilter(searchFor("", {}, "", "1,000", "")), std::runtime_error);
    EXPECT_THROW(ItemFilter(searchFor("", {}, "", "", "abc")), std::runtime_error);
    // A search counts as empty when no box is filled. The second check fills just the last of the
    // three contains boxes, so all three have to be looked at.
    EXPECT_TRUE(searchFor("").empty());
    EXPECT_FALSE(searchFor("", {"", "", "x"}).empty());
}

// --- category tree ------------------------------------------------------------------------------

TEST(MaterialGuideCategories, TreeGroupsCodesOfOneHundred) {
    const auto tree = guides::BuildCategoryTree({{1, "雑"},
                                                 {2, "他"},
                                                 {100, "電線"},
                                                 {101, "ｹｰﾌﾞﾙ"},
                                                 {102, "端子"},
                                                 {200, "配管"},
                                                 {300, "器具"},
                                                 {301, "照明"}});
    // The roots are 1, 2, 100, 200 and 300. A code hangs under the even hundred it belongs to, as
    // 101 and 102 do under 100. Codes 1 and 2 have no such node above them and stay roots.
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].text, "1 雑");
    EXPECT_TRUE(tree[0].children.empty());
    EXPECT_TRUE(tree[1].children.empty());
    EXPECT_EQ(tree[2].code, 100);
    ASSERT_EQ(tree[2].children.size(), 2u);
    EXPECT_EQ(tree[2].children[1].text, "102 端子");
    EXPECT_TRUE(tree[3].children.empty());
    ASSERT_EQ(tree[4].children.size(), 1u);
    EXPECT_EQ(tree[4].children[0].code, 301);

    // A position is the index of the root and then of the child, with -1 for the root itself: 102
    // is child 1 of root 2. An unknown code falls back to the first root, and an empty tree gives
    // the default position.
    EXPECT_EQ(guides::SelectCategory(tree, 102), (guides::TreePos{2, 1}));
    EXPECT_EQ(guides::SelectCategory(tree, 200), (guides::TreePos{3, -1}));
    EXPECT_EQ(guides::SelectCategory(tree, 999), (guides::TreePos{0, -1}));
    EXPECT_EQ(guides::SelectCategory({}, 1), (guides::TreePos{}));
}

// The code is the run of digits before the first blank, and that blank must come within the first
// five characters. Text without a blank, or with nothing before it, gives no code rather than 0.
TEST(MaterialGuideCategories, NodeTextGivesItsCode) {
    EXPECT_EQ(guides::CategoryCodeOfNodeText("100 電線"), 100);
    EXPECT_EQ(guides::CategoryCodeOfNodeText("1234 x"), 1234);
    EXPECT_EQ(guides::CategoryCodeOfNodeText("12345 x"), std::nullopt);  // blank is the sixth character
    EXPECT_EQ(guides::CategoryCodeOfNodeText("電線 100"), std::nullopt);
    EXPECT_EQ(guides::CategoryCodeOfNodeText(" 1"), std::nullopt);
    EXPECT_EQ(guides::CategoryCodeOfNodeText("100"), std::nullopt);
}

TEST(MaterialGuidePanels, ColumnCountWrapsAndRowsFitTheHeight) {
    // The count stays within 1 to 5 and wraps at both ends, so a step up from 5 gives 1 and a step
    // down from 1 gives 5.
    EXPECT_EQ(guides::NextColumnCount(5, +1), 1);
    EXPECT_EQ(guides::NextColumnCount(2, +1), 3);
    EXPECT_EQ(guides::NextColumnCount(1, -1), 5);
    EXPECT_EQ(guides::NextColumnCount(3, -1), 2);
    // Only whole rows count: twenty rows of 16 take 320 of the 330, and the 10 left over add no
    // row.
    EXPECT_EQ(guides::PanelRowCount(20, 16), 1);
    EXPECT_EQ(guides::PanelRowCount(21, 16), 1);
    EXPECT_EQ(guides::PanelRowCount(330, 16), 20);
}

// The line end read from a file is tolerated, but a missing, third or unreadable number rejects
// the whole line. A caller never gets one good width paired with a guessed one. Formatting adds no
// line end of its own.
TEST(MaterialGuideLayout, WidthsLineNeedsExactlyTwoNumbers) {
    EXPECT_EQ(guides::ParseWidths("180,220\r\n"), (std::pair{180, 220}));
    EXPECT_EQ(guides::ParseWidths("180"), std::nullopt);
    EXPECT_EQ(guides::ParseWidths("180,220,5"), std::nullopt);
    EXPECT_EQ(guides::ParseWidths("180,x"), std::nullopt);
    EXPECT_EQ(guides::ParseWidths(""), std::nullopt);
    EXPECT_EQ(guides::FormatWidths(180, 220), "180,220");
}

// --- positions ----------------------------------------------------------------------------------

TEST(MaterialGuidePositions, ACodeNamesTheClassListAClassOrAnItem) {
    using guides::GuideCode;
    struct Case {
        int code;
        GuideCode kind;
    };
    // The class numbers are 1 to 90, so 90 and 91 mark the edge between a class and an item. A
    // negative code is sorted with the items, not rejected.
    for (const Case& c : std::vector<Case>{{0, GuideCode::ClassList},
                                           {1, GuideCode::Class},
                                           {90, GuideCode::Class},
                                           {91, GuideCode::Item},
                                           {1001, GuideCode::Item},
                                           {-5, GuideCode::Item}}) {
        EXPECT_EQ(guides::ClassifyGuideCode(c.code), c.kind) << c.code;
    }
    struct Range {
        int cls;
        std::pair<int, int> codes;
    };
    // A class owns the thousand codes from its number times 1000, both ends included: 90 gives
    // 90000 to 90999. Class 0 follows the same rule, while a negative class gives the pair -1, -1
    // instead of a computed range.
    for (const Range& r :
         std::vector<Range>{{1, {1000, 1999}}, {0, {0, 999}}, {90, {90000, 90999}}, {-1, {-1, -1}}}) {
        EXPECT_EQ(guides::ClassItemCodes(r.cls), r.codes) << r.cls;
    }
}

// --- item rows ----------------------------------------------------------------------------------

ItemRow itemRow(int code, int category, std::string hinban = {}, std::string mei = {}, double tanka = 0) {
    // Fields that are not set here keep the defaults of ItemRow. The sorting test relies on that
    // for fKake2, which has to be equal in all its rows.
    ItemRow row;
    row.fCD = code;
    row.fHinsyu = category;
    row.fHinban = std::move(hinban);
    row.fMei = std::move(mei);
    row.fTanka = tanka;
    return row;
}

// The codes keep the order of the rows, so one comparison checks both which rows are there and how
// they are sorted.
std::vector<int> codesOf(const std::vector<ItemRow>& rows) {
    std::vector<int> codes;
    for (const ItemRow& row : rows) {
        codes.push_back(row.fCD);
    }
    return codes;
}

TEST(MaterialGuideItems, AnItemIsInItsOwnCategoryOrElseItsClasss) {
    // These are the classes that belong to the category asked about. An item's class is its code
    // divided by 1000, so 3999 falls in class 3 and is in, while 4000 falls in class 4 and is out.
    const std::vector<int> classes{1, 3};
    struct Case {
        int code, own, category;
        bool in;
    };
    for (const Case& c : std::vector<Case>{
             {1001, 0, 100, true},     // no category of its own: its class is one of the category's
             {1001, 101, 100, false},  // a category of its own wins over its class's
             {2001, 100, 100, true},   // its own, whatever its class
             {2001, 0, 100, false},
             {3999, 0, 100, true},
             {4000, 0, 100, false},
             {5, 0, 0, true},  // category 0 takes every item without one
         }) {
        EXPECT_EQ(guides::InCategory(itemRow(c.code, c.own), c.category, classes), c.in)
            << c.code << " " << c.own << " " << c.category;
    }
}

TEST(MaterialGuideItems, SortByOneFieldTiesByCode) {
    // "灣" sorts after "ｱ" in CP932 (E0 73 against B1), before it in UTF-8.
    const std::vector<ItemRow> rows{itemRow(3, 0, "b", "灣", 50), itemRow(1, 0, "B", "ｱ", 50),
                                    itemRow(2, 0, "a", "ABC", 10)};
    struct Case {
        const char* field;
        std::vector<int> codes;
    };
    // By fMei the first bytes are 41 for "ABC", B1 for "ｱ" and E0 for "灣", which gives 2, 1, 3. By
    // fHinban capitals come before small letters, so "B", "a", "b" gives 1, 2, 3. Field names
    // match in any case, and fKake2 is equal throughout, which leaves the code to decide.
    for (const Case& c : std::vector<Case>{{"fMei", {2, 1, 3}},
                                           {"FTANKA", {2, 1, 3}},
                                           {"fHinban", {1, 2, 3}},
                                           {"fCD", {1, 2, 3}},
                                           {"fKake2", {1, 2, 3}}}) {
        // SortItems works in place, so each case starts from a fresh copy. Otherwise the order
        // left by one case could hide a wrong tie in the next.
        std::vector<ItemRow> sorted = rows;
        EXPECT_TRUE(guides::SortItems(sorted, c.field)) << c.field;
        EXPECT_EQ(codesOf(sorted), c.codes) << c.field;
    }
    std::vector<ItemRow> same = rows;
    // A field that cannot be sorted by is answered with false and the rows stay as they were, so a
    // caller can keep showing its old order.
    EXPECT_FALSE(guides::SortItems(same, "fBikou"));
    EXPECT_EQ(codesOf(same), (std::vector<int>{3, 1, 2}));
}

TEST(MaterialGuideItems, FieldTextsAndWhichAreNumbers) {
    ItemRow row = itemRow(1001, 100, "AB-10", "電線 IV", 1234.5);
    row.fTani = "m";
    row.fGenka = 0.25;
    // fKake5 counts from one and reads the last element of this array. The fractions used in this
    // row are exact in binary, so their texts have no rounding tail.
    row.fKake = {1, 2, 3, 4, 0.125};
    struct Case {
        const char* field;
        const char* text;
        bool number;
    };
    for (const Case& c : std::vector<Case>{{"fCD", "1001", true},
                                           {"FHINSYU", "100", true},
                                           {"fhinban", "AB-10", false},
                                           {"fMei", "電線 IV", false},
                                           {"fTani", "m", false},
                                           {"fTanka", "1234.5", true},
                                           {"fGenka", "0.25", true},
                                           {"fKake5", "0.125", true},
                                           {"fBikou", "", false}}) {
        // An unknown field is no error: it gives an empty text and counts as no number. Field
        // names are matched in any case here too.
        EXPECT_EQ(guides::ItemFieldText(row, c.field), c.text) << c.field;
        EXPECT_EQ(guides::IsItemNumberField(c.field), c.number) << c.field;
    }
}

// --- against an item master ---------------------------------------------------------------------

class ItemMasterTest : public ::testing::Test {
protected:
    ItemMasterTest() : session("MaterialGuideLogic", std::make_shared<db::Aliases>()) {
        for (const char* f : {"master", "items"}) {
            fs::create_directories(dir / f);
        }
        // The aliases have to be known before a database is asked for by name, and the tables have
        // to exist before they are opened below. Setup therefore runs in this order.
        session.addAlias("ZOLTTBL6", (dir / "master").string() + "/");
        session.addAlias("ZOLTHIN6", (dir / "items").string() + "/");
        core::CreateMissingTables(*session.database("ZOLTHIN6"), core::itemMasterTableDefs());
        core::CreateMissingTables(*session.database("ZOLTTBL6"), {core::findTableDef("M7HINCD.DB")});

        // The categories go in as 200, 100, 101. The walk is expected to return them ascending,
        // which insertion order alone would not give.
        db::Table hsy(session, "ZOLTTBL6", "M7HINCD.DB");
        hsy.open();
        for (auto [code, name] :
             std::vector<std::pair<int, const char*>>{{200, "配管"}, {100, "電線"}, {101, "ｹｰﾌﾞﾙ"}}) {
            hsy.insert();
            hsy["fCD"].setInteger(code);
            hsy["fMei"].setString(name);
            hsy.post();
        }
        // Class 4 goes in before class 1, both in category 100, so that the ascending list of
        // classes is tested as well.
        db::Table hme(session, "ZOLTHIN6", "M7HIMST.DB");
        hme.open();
        for (auto [code, category] :
             std::vector<std::pair<int, int>>{{4, 100}, {1, 100}, {2, 200}, {3, 101}}) {
            hme.insert();
            hme["fCD"].setInteger(code);
            hme["fHinsyu"].setInteger(category);
            hme.post();
        }
        // A category of 0 means the item has none and takes its class's. Category 100 thus holds
        // 1001 and 1003 through class 1, 4001 through class 4, and 2002 by its own entry.
        for (const auto& [code, hinban, category] :
             std::vector<std::tuple<int, const char*, int>>{{1001, "AB-10", 0},
                                                            {1002, "ABC", 101},
                                                            {1003, "XAB", 0},
                                                            {2001, "P-10", 0},
                                                            {2002, "P-20", 100},
                                                            {3001, "L-1", 0},
                                                            {4001, "K-1", 0}}) {
            addItem(code, hinban, category);
        }
    }

    // The item is written through a table object of its own, so the scan table of an open query is
    // not moved. The query learns of the item at its next Refresh.
    void addItem(int code, const char* hinban, int category) {
        db::Table hin(session, "ZOLTHIN6", "M8HINMEI.DB");
        hin.open();
        hin.insert();
        hin["fCD"].setInteger(code);
        hin["fHinban"].setString(hinban);
        hin["fHinsyu"].setInteger(category);
        hin.post();
    }

    // Declared before the session, so it is destroyed after it. The session's tables lie in this
    // folder and must be let go first.
    TempDir dir;
    db::Session session;
};

TEST_F(ItemMasterTest, WalksReadTheCategoriesTheClassesOfOneAndAClasssCategory) {
    db::Table hsy(session, "ZOLTTBL6", "M7HINCD.DB");
    hsy.open();
    EXPECT_EQ(guides::ReadCategoryRows(hsy),
              (std::vector<std::pair<int, std::string>>{{100, "電線"}, {101, "ｹｰﾌﾞﾙ"}, {200, "配管"}}));

    db::Table hme(session, "ZOLTHIN6", "M7HIMST.DB");
    EXPECT_EQ(guides::ClassesOfCategory(hme, 100), (std::vector<int>{1, 4}));
    // ClassesOfCategory is handed a closed table here and leaves it closed, whereas hsy above was
    // opened by the test before its walk.
    EXPECT_FALSE(hme.active());
    EXPECT_EQ(guides::ClassesOfCategory(hme, 101), (std::vector<int>{3}));
    EXPECT_EQ(guides::ClassesOfCategory(hme, 999), (std::vector<int>{}));

    db::Table key(session, "ZOLTHIN6", "M7HIMST.DB");
    EXPECT_EQ(guides::CategoryOfClass(key, 3), 101);
    EXPECT_EQ(guides::CategoryOfClass(key, 2), 200);
    // A class that does not exist gives no value, which keeps it apart from a class whose category
    // is 0.
    EXPECT_EQ(guides::CategoryOfClass(key, 9), std::nullopt);
}

TEST_F(ItemMasterTest, QueryKeepsItsItemThroughOrderAndRefresh) {
    db::Table scan(session, "ZOLTHIN6", "M8HINMEI.DB");
    guides::MaterialQuery query(scan);
    // The three callbacks write into one list, so their order relative to each other is checked
    // and not just that they were called.
    std::vector<std::string> heard;
    query.onRowsChanging = [&] { heard.push_back("changing"); };
    query.onRowsChanged = [&] { heard.push_back("changed"); };
    query.onCurrentChanged = [&](int row) { heard.push_back("current " + std::to_string(row)); };

    query.Open(100, {1, 4});
    EXPECT_TRUE(query.Active());
    EXPECT_FALSE(scan.active());  // closed as it was found
    EXPECT_EQ(codesOf(query.Rows()), (std::vector<int>{1001, 1003, 2002, 4001}));
    EXPECT_EQ(heard, (std::vector<std::string>{"changing", "changed", "current 0"}));

    // The second Locate fails, and the current item stays at 2002 instead of being lost or moved
    // to the first row.
    EXPECT_TRUE(query.Locate(2002));
    EXPECT_FALSE(query.Locate(1002));  // in another category
    EXPECT_EQ(query.CurrentCode(), 2002);
    // The numbers sort as AB-10, K-1, P-20, XAB. Item 2002 stays at the third row here, but it is
    // found by its code, as the next step shows.
    EXPECT_TRUE(query.OrderBy("fHinban"));
    EXPECT_EQ(codesOf(query.Rows()), (std::vector<int>{1001, 4001, 2002, 1003}));
    EXPECT_EQ(query.CurrentCode(), 2002);
    EXPECT_FALSE(query.OrderBy("fBikou"));
    EXPECT_EQ(query.Order(), "fHinban");

    // "AA" sorts before "AB-10", so the new item takes the first row and 2002 moves from row 2 to
    // row 3. Refresh has to find it by code again, and keeps the chosen order.
    addItem(1004, "AA", 0);
    query.Refresh();
    EXPECT_EQ(codesOf(query.Rows()), (std::vector<int>{1004, 1001, 4001, 2002, 1003}));
    EXPECT_EQ(query.CurrentCode(), 2002);

    {
        db::Table hin(session, "ZOLTHIN6", "M8HINMEI.DB");
        hin.open();
        ASSERT_TRUE(hin.findKey({2002}));
        hin.del();
    }
    heard.clear();
    query.Refresh();
    // The item that was current is gone, so the first row becomes current, and the view is told of
    // it after the rows have changed.
    EXPECT_EQ(query.Current(), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"changing", "changed", "current 0"}));

    query.Close();
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.CurrentCode(), std::nullopt);
}

TEST_F(ItemMasterTest, FailedReadKeepsTheRowsAndTellsNoView) {
    db::Table scan(session, "ZOLTHIN6", "M8HINMEI.DB");
    guides::MaterialQuery query(scan);
    int changing = 0, changed = 0;
    query.onRowsChanging = [&] { ++changing; };
    query.onRowsChanged = [&] { ++changed; };
    query.Open(101, {3});
    ASSERT_EQ(codesOf(query.Rows()), (std::vector<int>{1002, 3001}));

    // The scan table is closed between reads, so it can be given a name that does not exist. The
    // next read then fails on opening.
    scan.setTableName("M8NOSUCH.DB");
    EXPECT_THROW(query.Open(100, {1, 4}), db::Error);
    EXPECT_THROW(query.Refresh(), db::Error);
    // Rows and category change together and only after a read has succeeded. Both counts stay at
    // 1, from the first Open, so a view never hears "changing" without the matching "changed".
    EXPECT_EQ(codesOf(query.Rows()), (std::vector<int>{1002, 3001}));
    EXPECT_EQ(query.Category(), 101);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
}

}  // namespace
