// The item master's rules without a window: the find answer, the class code change and delete,
// the upkeep of set rows after an item is posted, and the set dialog's row numbers.

#include "masters/itemmaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "tests/support/itemmasterfixture.h"
#include "tests/support/stoppingprogress.h"

namespace {

using hintest::ItemMasterFixture;
using masters::ItemPostChange;

// Each test starts from items 3001, 3002, 3005 and 4001 and classes 3, 4 and 7, which the base
// fixture provides. The rules are called straight on the tables, and the checks compare whole
// lists of codes and set rows, so a row left behind or lost shows up even when the test does not
// name it.
class HinRules : public ItemMasterFixture {
protected:
    // Set 3001 holds 3002 and 4001; set 3005 holds 3002 as well.
    void makeSets() {
        // Emptying the set table first lets a test call makeSets again between cases without
        // mixing in rows from the last one.
        db::Database::open(db::Location::folderAt(root_ / "items"))->emptyTable(core::tablefile::M6HINSET);
        // A case may have cleared or changed a flag, so the four are written anew: "1" marks a set
        // head, "2" a member.
        for (const auto& [code, flag] :
             std::vector<std::pair<int, const char*>>{{3001, "1"}, {3002, "2"}, {3005, "1"}, {4001, "2"}}) {
            masters::SetItemFlag(tables(), code, flag);
        }
        addSetRow(3001, 1, 3002);
        addSetRow(3001, 2, 4001);
        addSetRow(3005, 1, 3002);
    }
};

TEST_F(HinRules, FindAnswerIsACodeOnlyWhenAllDigitsUpToTheLimit) {
    struct Case {
        const char* answer;
        bool byCode;
    };
    // The limit is inclusive: 999990000 is still a code and 999990001 is not. One letter, as in
    // "12a", is enough to make the whole answer a part number.
    for (const Case& c : {Case{"12345", true}, Case{"999990000", true}, Case{"999990001", false},
                          Case{"1000000000", false}, Case{"abc-1", false}, Case{"12a", false}}) {
        EXPECT_EQ(masters::ParseFindAnswer(c.answer).byCode, c.byCode) << c.answer;
    }
    // A part number goes to the first part number at or after it, whatever the case.
    EXPECT_EQ(masters::FindItemCode(tables(), masters::ParseFindAnswer("abc-1")), 3001);
    EXPECT_EQ(masters::FindItemCode(tables(), masters::ParseFindAnswer("ABD")), 3002);
    // Digits above the limit are searched as a part number: digits sort before letters.
    EXPECT_EQ(masters::FindItemCode(tables(), masters::ParseFindAnswer("1000000000")), 3001);
}

TEST(HinSetColumn, TextsAndKeys) {
    EXPECT_EQ(masters::SetFlagText("1"), "ｾｯﾄ");
    EXPECT_EQ(masters::SetFlagText("2"), "子品番");
    EXPECT_EQ(masters::SetFlagText(""), "");
    for (const char* text : {"1", "1 ｾｯﾄ"}) {
        EXPECT_EQ(masters::SetFlagFromText(text), "1") << text;
    }
    // The first character does not decide alone: "1 ｾｯﾄ" gives the flag but "11" does not. "2"
    // gives none either, so the member flag cannot come from this text.
    for (const char* text : {"", "2", "解除", "ｾｯﾄ", "11"}) {
        EXPECT_EQ(masters::SetFlagFromText(text), "") << text;
    }
    // Besides '1', the editing and control keys must pass. '2' is refused below although it is a
    // stored flag.
    for (char32_t key : {U'\b', U'\t', U'\r', U'\x1b', U' ', U'1'}) {
        EXPECT_TRUE(masters::SetColumnKeyAllowed(key)) << static_cast<int>(key);
    }
    for (char32_t key : {U'0', U'2', U'a', U'ｾ'}) {
        EXPECT_FALSE(masters::SetColumnKeyAllowed(key)) << static_cast<int>(key);
    }
}

TEST_F(HinRules, ClassChangeMovesItemsAndSetRowsInOneStep) {
    makeSets();
    // The callback writes the new code into the class row itself, and ChangeClassCode moves the
    // items and set rows along with it.
    masters::ChangeClassCode(tables(), 3, 5, [](db::Table& row) { row.field("fCD").setInteger(5); });
    EXPECT_EQ(classCodes(), (std::vector<int>{4, 5, 7}));
    // The last three digits stay and the thousands change: 3002 becomes 5002. 4001 belongs to
    // class 4 and keeps its code.
    EXPECT_EQ(itemCodes(), (std::vector<int>{4001, 5001, 5002, 5005}));
    using Row = ItemMasterFixture::SetRowView;
    // Head and member codes stand twice in each row and both copies must move. In row 2 of set
    // 5001 the head changes while its member 4001 does not.
    EXPECT_EQ(setRows(),
              (std::vector<Row>{
                  {5001, 1, 5002, 5001, 5002}, {5001, 2, 4001, 5001, 4001}, {5005, 1, 5002, 5005, 5002}}));
}

TEST_F(HinRules, ItemsAtTheTargetCodesAreCountedAndReplacedWithTheirSetRows) {
    // 5002 is where 3002 will land, so it collides. 5009 has no counterpart 3009 and must survive
    // the change.
    addItem(5002, "OLD", "古い品", "1");
    addItem(5009, "KEEP", "残る品");
    addSetRow(5002, 1, 5009);
    // The flag is set here so that the empty flag at the end proves it was cleared, not that it
    // was never there.
    masters::SetItemFlag(tables(), 5009, "2");
    EXPECT_EQ(masters::CountClassCollisions(tables(), 3, 5), 1);
    EXPECT_EQ(masters::CountClassCollisions(tables(), 3, 6), 0);
    masters::ChangeClassCode(tables(), 3, 5, [](db::Table& row) { row.field("fCD").setInteger(5); });
    EXPECT_EQ(itemCodes(), (std::vector<int>{4001, 5001, 5002, 5005, 5009}));
    EXPECT_TRUE(setRows().empty()) << "the replaced head's set went with it";
    // 5009 belonged to the set of the replaced 5002 and to no other, so its member flag goes too.
    EXPECT_EQ(flagOf(5009), "");
}

TEST_F(HinRules, AFailingClassPostMovesNothing) {
    makeSets();
    const auto before = setRows();
    // The callback throws in place of a failing class post. The exception must reach the caller,
    // and classes, items and set rows must all be as before.
    EXPECT_THROW(
        masters::ChangeClassCode(tables(), 3, 5, [](db::Table&) { throw std::runtime_error("refused"); }),
        std::runtime_error);
    EXPECT_EQ(classCodes(), (std::vector<int>{3, 4, 7}));
    EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001}));
    EXPECT_EQ(setRows(), before);
}

TEST_F(HinRules, ClassDeleteTakesItsItemsAndTheirSetRows) {
    makeSets();
    masters::DeleteClassItems(tables(), 3);
    EXPECT_EQ(itemCodes(), (std::vector<int>{4001}));
    // Every row from makeSets has its head in class 3, so none is left, though the member 4001
    // itself stays.
    EXPECT_TRUE(setRows().empty());
    EXPECT_EQ(flagOf(4001), "") << "a member of no set any more";
}

// The class change and the class delete stopped on their progress: every class, item and set row
// as it was.
TEST_F(HinRules, StoppedClassCommandsChangeNothing) {
    makeSets();
    const auto before = setRows();
    struct Case {
        const char* what;
        std::function<void(ui::RunProgress*)> run;
        // The text the command reports when it begins, with its row count: class 3 has three
        // items.
        std::string begun;
    };
    const std::vector<Case> cases = {
        {"change",
         [&](ui::RunProgress* p) {
             masters::ChangeClassCode(
                 tables(), 3, 5, [](db::Table& row) { row.field("fCD").setInteger(5); }, p);
         },
         "分類ｺｰﾄﾞを変更しています 3 行"},
        {"delete", [&](ui::RunProgress* p) { masters::DeleteClassItems(tables(), 3, p); },
         "分類の品名ﾏｽﾀを削除しています 3 行"},
    };
    for (const Case& c : cases) {
        // The run is stopped at the second of three counts, after work has begun, so the checks
        // below show that this work is taken back.
        EXPECT_EQ(testsupport::StoppedRunText(2, c.run), c.begun + ": 1 2, stopped, ended") << c.what;
        EXPECT_EQ(classCodes(), (std::vector<int>{3, 4, 7})) << c.what;
        EXPECT_EQ(itemCodes(), (std::vector<int>{3001, 3002, 3005, 4001})) << c.what;
        EXPECT_EQ(setRows(), before) << c.what;
        // A completed delete clears this flag, so "2" shows that flags are restored along with the
        // rows.
        EXPECT_EQ(flagOf(4001), "2") << c.what;
    }
}

TEST_F(HinRules, SetRowsAfterAnItemIsPosted) {
    using Row = ItemMasterFixture::SetRowView;
    // A change reads old code, old flag, new code, new flag; old code 0 stands for a new item. The
    // flags list may be empty where a case checks only rows.
    struct Case {
        const char* name;
        ItemPostChange change;
        bool opensDialog;
        std::vector<Row> rows;
        std::vector<std::pair<int, const char*>> flags;
    };
    const std::vector<Row> unchanged{
        {3001, 1, 3002, 3001, 3002}, {3001, 2, 4001, 3001, 4001}, {3005, 1, 3002, 3005, 3002}};
    // In "member cleared", 3002 leaves both sets: 4001 moves up from row 2 to row 1 of set 3001,
    // and set 3005 has no row left. In the new head case 3002 keeps "2" because set 3005 still
    // holds it.
    const Case cases[] = {
        {"neither flag", {3001, "", 3001, ""}, false, unchanged, {}},
        {"new head drops stray rows of its code",
         {0, "", 3001, "1"},
         true,
         {{3005, 1, 3002, 3005, 3002}},
         {{3002, "2"}, {4001, ""}}},
        {"head cleared",
         {3005, "1", 3005, ""},
         false,
         {{3001, 1, 3002, 3001, 3002}, {3001, 2, 4001, 3001, 4001}},
         {{3002, "2"}}},
        {"head kept, code changed",
         {3001, "1", 3009, "1"},
         false,
         {{3005, 1, 3002, 3005, 3002}, {3009, 1, 3002, 3009, 3002}, {3009, 2, 4001, 3009, 4001}},
         {}},
        {"head kept, same code", {3001, "1", 3001, "1"}, false, unchanged, {}},
        {"member cleared", {3002, "2", 3002, ""}, false, {{3001, 1, 4001, 3001, 4001}}, {{4001, "2"}}},
        {"member kept, code changed",
         {3002, "2", 3008, "2"},
         false,
         {{3001, 1, 3008, 3001, 3008}, {3001, 2, 4001, 3001, 4001}, {3005, 1, 3008, 3005, 3008}},
         {}},
        {"member made a head",
         {4001, "2", 4001, "1"},
         true,
         {{3001, 1, 3002, 3001, 3002}, {3005, 1, 3002, 3005, 3002}},
         {}},
    };
    for (const Case& c : cases) {
        makeSets();
        // The answer is true when an item becomes a head, not when it already was one.
        EXPECT_EQ(masters::ItemAfterPost(tables(), c.change), c.opensDialog) << c.name;
        EXPECT_EQ(setRows(), c.rows) << c.name;
        for (const auto& [code, flag] : c.flags) {
            EXPECT_EQ(flagOf(code), flag) << c.name << " " << code;
        }
    }
}

TEST_F(HinRules, DeletedItemsLeaveTheirSets) {
    makeSets();
    masters::ItemAfterDelete(tables(), 3002, "2");
    using Row = ItemMasterFixture::SetRowView;
    // Without 3002, the second row of set 3001 becomes row 1, and set 3005 loses its single row.
    EXPECT_EQ(setRows(), (std::vector<Row>{{3001, 1, 4001, 3001, 4001}}));
    makeSets();
    masters::ItemAfterDelete(tables(), 3001, "1");
    EXPECT_EQ(setRows(), (std::vector<Row>{{3005, 1, 3002, 3005, 3002}}));
    EXPECT_EQ(flagOf(4001), "");
    EXPECT_EQ(flagOf(3002), "2") << "still in set 3005";
}

TEST_F(HinRules, SetDialogRowNumbers) {
    // Inserting before row 2 of 3: the rows show the numbers they will have.
    struct Case {
        bool empty, inserting;
        std::optional<int> gyo;
        int shown;
    };
    // With insertion at row 2, row 1 keeps its number, 2 shows 3 and 3 shows 4. The row with no
    // number yet shows 2, and an empty set shows 1.
    for (const Case& c :
         {Case{true, false, std::nullopt, 1}, Case{false, false, 2, 2}, Case{false, true, 1, 1},
          Case{false, true, 2, 3}, Case{false, true, 3, 4}, Case{false, true, std::nullopt, 2}}) {
        EXPECT_EQ(masters::ShownSetRowNumber(c.empty, c.inserting, c.gyo, 2), c.shown)
            << c.empty << c.inserting << c.gyo.value_or(-1);
    }
    db::Database::open(db::Location::folderAt(root_ / "items"))->emptyTable(core::tablefile::M6HINSET);
    addSetRow(3001, 1, 3002);
    addSetRow(3001, 2, 3005);
    addSetRow(3001, 3, 4001);
    EXPECT_EQ(masters::NextSetRowNumber(tables(), 3001), 4);
    addSetRow(3001, 4, 3002);
    // 3002 now stands in rows 1 and 4. Moving row 4 to 2 pushes 3005 to row 3 and 4001 to row 4.
    masters::MoveSetRow(tables(), 3001, 4, 2);
    std::vector<int> members;
    for (const auto& r : setRows()) {
        // Row number and member are folded into one number, so 23002 is member 3002 in row 2.
        members.push_back(r.fGyo * 10000 + r.fHinCD);
    }
    EXPECT_EQ(members, (std::vector<int>{13002, 23002, 33005, 44001}));
}

}  // namespace
