/*
 * Checks what happens when the code typed on a detail line is that of a set: the line gives way to
 * the set's member lines. The fixture fills the item masters and five lines of item 0, and each
 * test then types a set code, or hands it to AssignCode on an open line. The tests expect an
 * exception whether the set is expanded or refused, so they catch it first and then read the
 * stored rows back. The host object supplies the number of sets and records what the window was
 * told to do.
 */
#include "estimate/setexpand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/abort.h"
#include "tests/estimate/codeentry_fixture.h"

namespace {

using estimate_test::kKey;

// Item 0 with four lines (1001-1004, one each at 100) and a subtotal over lines 1-4 on line 5;
// set 9001 of members 1010 (×1), 1011 (×2) and 1012 (×3); set 9002 without rows.
class SetExpandTest : public estimate_test::CodeEntryTest {
protected:
    SetExpandTest() {
        addItemRow("M7HIMST.DB", {{"fCD", 9}, {"fMei", "セット"}});
        for (int code = 1001; code <= 1004; ++code) {
            addItem(code, "既存", {{"fTanka", 100.0}});
        }
        addItem(1010, "部材A");
        addItem(1011, "部材B");
        addItem(1012, "部材C", {{"fTani", "式"}});
        addItem(9001, "セットA", {{"fSetFlg", "1"}});
        addItem(9002, "空セット", {{"fSetFlg", "1"}});
        addSetRow(9001, 1, 1010, 1);
        addSetRow(9001, 2, 1011, 2);
        addSetRow(9001, 3, 1012, 3);
        for (int line = 1; line <= 4; ++line) {
            typeCode(std::to_string(1000 + line), line);
            field("fMSu").setString("1");
            mei().post();
        }
        setHeader({{"fZSyori", "2"}});
        typeCode("91001", 5);
        field("fGSu").setString("4");
        mei().post();
        // With two sets the multipliers 1 and 2 give quantities 2 and 4 for members 1010 and 1011.
        host_.setCount = 2;
    }

    void addSetRow(int set, int row, int member, int multiplier) {
        addItemRow("M6HINSET.db", {{"fCD", set}, {"fGyo", row}, {"fHinCD", member}, {"fbai", multiplier}});
    }

    // Code and estimate quantity of every line of item 0, in line order.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        // Line numbers have to run 1, 2, 3 without a gap or a duplicate, so every call of lines()
        // also checks the renumbering.
        int expected = 1;
        for (const estimate_test::Row& row : rowsOf("M8MEISAI.DB", kKey)) {
            EXPECT_EQ(row.at("fGyoNo").integer(), expected++);
            out.push_back(row.at("fHinCD").text() + "×" + row.at("fMSu").text());
        }
        return out;
    }
    // A value may be stored as text or as a number, and both are read as double. A missing line
    // fails the test and gives 0, so the remaining expectations still run.
    double stored(int line, const char* name) {
        for (const estimate_test::Row& row : rowsOf("M8MEISAI.DB", kKey)) {
            if (row.at("fGyoNo").integer() == line) {
                const db::Value& v = row.at(name);
                return v.isText() ? std::stod(v.text()) : v.real();
            }
        }
        ADD_FAILURE() << "no line " << line;
        return 0;
    }
};

TEST_F(SetExpandTest, SetTypedOnAnExistingLine) {
    ASSERT_TRUE(mei().findKey({std::string(kKey), 0, 2}));
    mei().edit();
    // Set to something other than 0 beforehand, so that the 0 expected below shows a real reset.
    host_.insRow = 7;
    EXPECT_THROW(entry_->AssignCode("9001"), ui::Abort);
    EXPECT_EQ(host_.setCountAsked, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1001×1", "1010×2", "1011×4", "1012×1", "1003×1", "1004×1",
                                                 "91001×1"}));
    // The subtotal that covered lines 1-4 now covers 1-6, and the item's total follows every line.
    EXPECT_DOUBLE_EQ(stored(7, "fGSu"), 6);
    EXPECT_DOUBLE_EQ(stored(7, "fKin"), 100 + 2000 + 4000 + 6000 + 100 + 100);
    EXPECT_DOUBLE_EQ(rowsOf("M8KENMEI.DB", kKey)[0].at("fKin").real(), 12300 + 0.0);
    // A "式" member keeps quantity 1 and is priced for the whole count: 1000 × 2 sets × 3.
    EXPECT_DOUBLE_EQ(stored(4, "fMTan"), 6000);
    EXPECT_DOUBLE_EQ(stored(4, "fMGen"), 3600);
    EXPECT_DOUBLE_EQ(stored(4, "fSouTan"), 6600);
    EXPECT_DOUBLE_EQ(stored(4, "fSouKin"), 6600);
    // The window afterwards: on the last member, row mode, undo offered.
    EXPECT_EQ(mei().state(), db::TableState::Browse);
    EXPECT_EQ(field("fGyoNo").asInteger(), 4);
    EXPECT_EQ(field("fHinCD").asString(), "1012");
    EXPECT_EQ(host_.shownAgain, std::vector<int>{0});
    EXPECT_EQ(host_.insRow, 0);
    EXPECT_FALSE(host_.gridEditing);
    EXPECT_EQ(host_.rowModes, 1);
    EXPECT_TRUE(host_.undo);
    EXPECT_TRUE(std::filesystem::exists(workFile("temp001.dat")));
    EXPECT_TRUE(std::filesystem::exists(workFile("temp002.dat")));
}

TEST_F(SetExpandTest, SetTypedOnANewLineAfterTheLast) {
    host_.tableForm = true;
    EXPECT_THROW(typeCode("9001", 6), ui::Abort);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1001×1", "1002×1", "1003×1", "1004×1", "91001×1", "1010×2",
                                                 "1011×4", "1012×1"}));
    EXPECT_TRUE(host_.gridEditing);  // table-form input stays in editing mode
    EXPECT_EQ(host_.rowModes, 0);
}

TEST_F(SetExpandTest, MissingMembersLeaveNoGap) {
    addSetRow(9003, 1, 1010, 1);
    addSetRow(9003, 2, 1099, 1);  // not in the item master
    addSetRow(9003, 3, 1011, 1);
    addItem(9003, "欠品セット", {{"fSetFlg", "1"}});
    host_.setCount = 1;
    EXPECT_THROW(typeCode("9003", 3), ui::Abort);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1001×1", "1002×1", "1010×1", "1011×1", "1003×1", "1004×1",
                                                 "91001×1"}));
}

TEST_F(SetExpandTest, RefusedSetsChangeNothing) {
    const std::vector<estimate_test::Row> before = rowsOf("M8MEISAI.DB", kKey);
    struct Case {
        const char* code;
        // No value stands for a count that was not given: the set is refused without a message.
        std::optional<double> count;
        const char* message;
    };
    for (const Case c : {Case{"9001", std::nullopt, ""},
                         Case{"9002", 2.0, "このｾｯﾄ品番には子品番が１件も登録されていません。"}}) {
        SCOPED_TRACE(c.code);
        host_.setCount = c.count;
        host_.messages.clear();
        EXPECT_THROW(typeCode(c.code, 6), ui::Abort);
        EXPECT_EQ(host_.messages, std::string(c.message).empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{c.message});
        EXPECT_TRUE(field("fHinCD").isNull());
        EXPECT_EQ(mei().state(), db::TableState::Insert);
        mei().cancel();
        EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", kKey), before), "");
        EXPECT_FALSE(host_.undo);
    }
}

TEST_F(SetExpandTest, AFailingMemberLeavesTheEstimateAsItWas) {
    const std::vector<estimate_test::Row> before = rowsOf("M8MEISAI.DB", kKey);
    // A composite formula that cannot be evaluated stops the second member's lookup.
    addMaster("M7HINCD.DB", {{"fCD", 300}, {"fMei", "壊れた式"}, {"fFTanCD", 8}});
    addMaster("M6FUK.DB", {{"fCD", 8}, {"fSiki1", "A+Z"}});
    addItem(1013, "部材D", {{"fHinsyu", 300}});
    // The good member comes first, so the failure strikes when part of the set has already been
    // handled.
    addSetRow(9004, 1, 1010, 1);
    addSetRow(9004, 2, 1013, 1);
    addItem(9004, "不良セット", {{"fSetFlg", "1"}});
    host_.composite = true;
    EXPECT_ANY_THROW(typeCode("9004", 2));
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", kKey), before), "");
    // No half-entered line may stay open after the failure either.
    EXPECT_NE(mei().state(), db::TableState::Insert);
}

}  // namespace
