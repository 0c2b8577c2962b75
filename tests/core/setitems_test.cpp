/*
 * Checks how deleting a set or removing an item changes the set rows and the marks of the items,
 * and how one set row is copied between table and struct and laid out in bytes. Before each
 * fixture test a fresh temporary folder gets real table files with the same items and sets. The
 * tests call the core functions and then read the tables back through helpers that open their own
 * table on the shared session. The byte layout test needs neither folder nor session.
 */
#include "core/setitems.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "platform/db/database.h"

namespace {

namespace fs = std::filesystem;

// An item-master folder with items 1001 to 1004 and the sets 2001 (1001, 1002, 1003) and 2005
// (1004, 1003, 1002); every member carries the set mark "2".
class SetItems : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // Process id and counter together keep the folders apart, both between test programs
        // running at once and between the tests of one run.
        root = fs::temp_directory_path() /
               ("zolt_setitems_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root);
        session = std::make_unique<db::Session>("Session2", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTHIN6", root.string());
        database = db::Database::open(db::Location::folderAt(root));
        for (const char* name : {"M8HINMEI.DB", "M6HINSET.db"}) {
            database->createTable(core::tableDef(name));
        }
        db::Table items(*session, "ZOLTHIN6", "M8HINMEI.DB");
        items.open();
        for (int code : {1001, 1002, 1003, 1004, 2001, 2005}) {
            items.append();
            items.field("fCD").setInteger(code);
            // Codes below 2000 are the members and get the mark; 2001 and 2005 are the sets
            // themselves and get an empty text.
            items.field("fSetFlg").setString(code < 2000 ? "2" : "");
            items.post();
        }
        addSet(2001, {1001, 1002, 1003});
        addSet(2005, {1004, 1003, 1002});
    }
    void TearDown() override {
        // Database and session are let go before their folder is deleted. The error code overload
        // keeps a failed deletion from throwing out of the teardown.
        database.reset();
        session.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    core::ItemMasterTables tables() { return {*session, "ZOLTHIN6"}; }

    // Numbers the rows from 1 in the order of `members` and stores ten times the row number as
    // multiplier, so row 3 gets 30. A row that is renumbered later can still be recognised by it.
    void addSet(int code, const std::vector<int>& members) {
        db::Table set(*session, "ZOLTHIN6", "M6HINSET.db");
        set.open();
        int gyo = 0;
        for (int member : members) {
            set.append();
            set.field("fCD").setInteger(code);
            set.field("fGyo").setInteger(++gyo);
            set.field("fHinCD").setInteger(member);
            set.field("fbai").setInteger(gyo * 10);
            set.post();
        }
    }
    // The rows of a set as (row, member).
    std::vector<std::pair<int, int>> setRows(int code) {
        db::Table set(*session, "ZOLTHIN6", "M6HINSET.db");
        set.open();
        // The range gives only the first key field, so it spans all rows of the set whatever their
        // row number.
        set.setRange({code}, {code});
        std::vector<std::pair<int, int>> rows;
        for (set.first(); !set.eof(); set.next()) {
            rows.emplace_back(set.field("fGyo").asInteger(), set.field("fHinCD").asInteger());
        }
        return rows;
    }
    std::string mark(int code) {
        db::Table items(*session, "ZOLTHIN6", "M8HINMEI.DB");
        items.open();
        EXPECT_TRUE(items.findKey({code}));
        return items.field("fSetFlg").asString();
    }

    fs::path root;
    std::unique_ptr<db::Session> session;
    std::shared_ptr<db::Database> database;
};

TEST_F(SetItems, DeletingASetClearsTheMarksOfMembersOfNoOtherSet) {
    // 1001 is in 2001 alone and loses its mark; 1002 and 1003 are also in 2005 and keep theirs.
    core::DeleteItemSet(tables(), 2001);
    EXPECT_TRUE(setRows(2001).empty());
    EXPECT_EQ(mark(1001), "");
    EXPECT_EQ(mark(1002), "2");  // also in 2005
    EXPECT_EQ(mark(1003), "2");
    EXPECT_EQ(mark(1004), "2");
    EXPECT_EQ(setRows(2005), (std::vector<std::pair<int, int>>{{1, 1004}, {2, 1003}, {3, 1002}}));

    core::DeleteItemSet(tables(), 2005);
    for (int code : {1002, 1003, 1004}) {
        EXPECT_EQ(mark(code), "") << code;
    }
    core::DeleteItemSet(tables(), 2999);  // no such set: nothing
}

TEST_F(SetItems, RemovingAnItemClosesTheGapInEverySet) {
    // 1002 is the middle row of 2001 and the last of 2005, so one call covers both closing a gap
    // and simply dropping the end.
    core::RemoveItemFromSets(tables(), 1002);
    EXPECT_EQ(setRows(2001), (std::vector<std::pair<int, int>>{{1, 1001}, {2, 1003}}));
    EXPECT_EQ(setRows(2005), (std::vector<std::pair<int, int>>{{1, 1004}, {2, 1003}}));

    // The multiplier travels with its row.
    db::Table set(*session, "ZOLTHIN6", "M6HINSET.db");
    set.open();
    // This row was number 3 before the removal. A multiplier of 20 would mean that only the member
    // had moved up.
    ASSERT_TRUE(set.findKey({2001, 2}));
    EXPECT_EQ(set.field("fbai").asInteger(), 30);

    // A member twice in one set.
    addSet(2009, {1003, 1001, 1003, 1004});
    // Rows 1 and 3 of 2009 go, and the old rows 2 and 4 become 1 and 2. Set 2001 had already lost
    // 1002, so only 1001 is left there.
    core::RemoveItemFromSets(tables(), 1003);
    EXPECT_EQ(setRows(2009), (std::vector<std::pair<int, int>>{{1, 1001}, {2, 1004}}));
    EXPECT_EQ(setRows(2001), (std::vector<std::pair<int, int>>{{1, 1001}}));
}

TEST_F(SetItems, SetRowsReadAndWrite) {
    db::Table set(*session, "ZOLTHIN6", "M6HINSET.db");
    set.open();
    ASSERT_TRUE(set.findKey({2005, 2}));
    set.edit();
    set.field("fbai").clear();
    set.field("foCD").setInteger(77);
    set.post();

    core::TSetRow row;
    // A value the reader has no field for, set beforehand to show that the call leaves it alone.
    row.kind = 9;
    core::ReadSetRow(set, row);
    EXPECT_EQ(row.kind, 9);  // not a field of the row
    EXPECT_EQ(row.fCD, 2005);
    EXPECT_EQ(row.fGyo, 2);
    EXPECT_EQ(row.fHinCD, 1003);
    EXPECT_EQ(row.fBai, 1);  // an empty multiplier reads 1
    EXPECT_EQ(row.foCD, 77);
    EXPECT_EQ(row.foHinCD, 0);

    // Written without the code, the row keeps its set.
    ASSERT_TRUE(set.findKey({2001, 3}));
    set.edit();
    // In order: kind, set code, row, member, multiplier, `foCD` and `foHinCD`. The code 4242
    // differs from the edited set, so it shows whether the flag of `WriteSetRow` is obeyed.
    core::TSetRow other{0, 4242, 3, 1004, 5, 1, 2};
    core::WriteSetRow(set, other, false);
    set.post();
    ASSERT_TRUE(set.findKey({2001, 3}));
    EXPECT_EQ(set.field("fHinCD").asInteger(), 1004);
    EXPECT_EQ(set.field("fbai").asInteger(), 5);
    EXPECT_EQ(set.field("foHinCD").asInteger(), 2);

    set.append();
    core::WriteSetRow(set, other, true);
    set.post();
    EXPECT_TRUE(set.findKey({4242, 3}));
}

TEST(TSetRow, BytesAsLaidOut) {
    const core::TSetRow row{0x11, 0x01020304, -2, 70001, 3, -1, 0x7FFFFFFF};
    const auto bytes = row.toBytes();
    // Seven groups of four bytes, low byte first. `fGyo` takes only two bytes of its group: -2 is
    // FE FF followed by two zeros, not four bytes of sign. 70001 is 0x11171 and gives 71 11 01 00.
    const unsigned char expected[28] = {0x11, 0,    0,    0,    0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF,
                                        0,    0,    0x71, 0x11, 0x01, 0x00, 0x03, 0x00, 0,    0,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(bytes[i]), expected[i]) << "byte " << i;
    }
    const core::TSetRow back = core::TSetRow::fromBytes(std::string_view(bytes.data(), bytes.size()));
    EXPECT_EQ(back.kind, 0x11);
    EXPECT_EQ(back.fCD, 0x01020304);
    EXPECT_EQ(back.fGyo, -2);
    EXPECT_EQ(back.fHinCD, 70001);
    EXPECT_EQ(back.fBai, 3);
    EXPECT_EQ(back.foCD, -1);
    EXPECT_EQ(back.foHinCD, 0x7FFFFFFF);
    // One byte short of the full 28 is refused instead of being filled up.
    EXPECT_THROW(core::TSetRow::fromBytes(std::string(27, '\0')), std::invalid_argument);
}

}  // namespace
