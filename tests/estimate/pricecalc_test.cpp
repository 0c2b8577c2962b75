#include "estimate/pricecalc.h"

#include "core/rounding.h"
#include "tests/support/estimaterows.h"
#include "tests/support/priceitem.h"

namespace {

using estimate_test::WorkFolderTest;

class PriceCalcTest : public WorkFolderTest {
protected:
    void SetUp() override {
        savedDecimals_ = core::PriceDecimals;
        core::PriceDecimals = 1;
        for (const auto& [values, posted] : testsupport::PriceItemLines("K", 3)) {
            addRow("ZOLTINI6", "M8MEISAI.DB", values, posted);
        }
        // A line of another item and another estimate stays out of every sum.
        addLine("K", 2, 1, "1001", "他", 0, "99999", "99999");
        addLine("L", 3, 1, "1001", "他", 0, "99999", "99999");
    }
    void TearDown() override { core::PriceDecimals = savedDecimals_; }
    std::vector<estimate::PriceLine> lines() {
        return estimate::ReadItemLines({*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}, "K", 3);
    }
    int savedDecimals_ = 1;
};

TEST(PriceCalcRange, ChecksInOrderAndRefusesWhatIsNoWholeNumber) {
    struct Case {
        const char* first;
        const char* last;
        int maximum;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"0", "20", 8, "行に 0 は指定できません。"},  // the zero check comes before the maximum
        {"3", "0", 8, "行に 0 は指定できません。"},
        {"2", "9", 8, "指定範囲が明細の最大行を超えています。"},
        {"9", "2", 8, "指定範囲が明細の最大行を超えています。"},
        {"5", "4", 8, "開始行が終了行より大きい。"},
        {"4", "4", 8, ""},
        {"1", "8", 8, ""},
        {"1.5", "3", 8, "'1.5' は有効な整数値ではありません。"},
        {"1", "", 8, "'' は有効な整数値ではありません。"},
        {"-", "3", 8, "'-' は有効な整数値ではありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        const estimate::RangeInput input = estimate::CheckRange(c.first, c.last, c.maximum);
        if (*c.message == '\0') {
            ASSERT_TRUE(input.range);
            EXPECT_EQ(input.range->first, std::atoi(c.first));
            EXPECT_EQ(input.range->second, std::atoi(c.last));
        } else {
            EXPECT_FALSE(input.range);
            EXPECT_EQ(input.refusal.text, c.message);
        }
    }
    EXPECT_EQ(estimate::CheckRange("0", "1", 8).refusal.kind, ui::MessageKind::Error);
    EXPECT_EQ(estimate::CheckRange("2", "1", 8).refusal.kind, ui::MessageKind::Warning);
}

TEST_F(PriceCalcTest, SumsOfTheThreeCalculators) {
    const auto all = lines();
    ASSERT_EQ(all.size(), 8u);

    // 範囲×％ over lines 2-7: the composite, formula, tax, subtotal, comment and price-word lines.
    const auto range = estimate::RangeSums(all, 2, 7);
    const double expectedRange[] = {4500, 8, 11, 3400, 7, 9, 100.0003};
    for (int i = 0; i < estimate::kRangeSumCount; ++i) {
        EXPECT_NEAR(range[i], expectedRange[i], 1e-9) << estimate::kRangeSumCaptions[i];
    }
    // Only tax, subtotal and comment lines: all 0.
    for (double v : estimate::RangeSums(all, 4, 6)) {
        EXPECT_EQ(v, 0);
    }

    // 合計×％ without the current line 1: the link line counts its amount less its tax.
    const auto item = estimate::ItemSums(all, 1);
    const double expectedItem[] = {4000 + 500 + 10000,
                                   2000 + 200 + 5000,
                                   2000,
                                   1000,
                                   300,
                                   200,
                                   3000 + 400 + 8000,
                                   1000 + 150 + 4000,
                                   1500,
                                   800,
                                   100,
                                   50,
                                   100.0003};
    for (int i = 0; i < estimate::kItemSumCount; ++i) {
        EXPECT_NEAR(item[i], expectedItem[i], 1e-9) << i;
    }
    // The list-price amounts are added in the money form: exact to the ten-thousandth.
    EXPECT_EQ(core::Money::fromReal(item[12]).ticks(), 1000003);
    // With the link line current, its own amounts leave the totals.
    EXPECT_EQ(estimate::ItemSums(all, 8)[0], 2000 + 4000 + 500);

    // 労務費: the composite line only in "複合含む", the link line by its carried totals, the
    // empty factor nothing; each rounded half up to four decimals.
    const auto labour = estimate::LabourSums(all);
    const double expectedLabour[] = {18.5001, 10.2501, 16.0001, 8.2501};
    for (int i = 0; i < estimate::kLabourSumCount; ++i) {
        EXPECT_DOUBLE_EQ(labour[i], expectedLabour[i]) << estimate::kLabourSumCaptions[i];
    }
}

// The line the window is typing counts with what is typed, not with what was stored: an edited
// line in its place, a new line besides the stored ones, outside every range of line numbers.
TEST_F(PriceCalcTest, TheLineBeingTypedCountsAsTyped) {
    const core::CalcTables tables{*session_, "ZOLTINI6", *session_, "ZOLTTBL6"};
    db::Table typing(*session_, "ZOLTINI6", "M8MEISAI.DB");
    typing.open();
    typing.setRange({db::Value("K"), db::Value(3)}, {db::Value("K"), db::Value(3)});
    ASSERT_TRUE(typing.findKey({db::Value("K"), db::Value(3), db::Value(1)}));
    typing.edit();
    typing.field("fMSu").setString("10");    // stored: 2
    typing.field("fKin").setString("9000");  // stored: 2000

    const auto stored = lines();
    const auto typed = estimate::ReadItemLines(tables, "K", 3, &typing);
    ASSERT_EQ(typed.size(), stored.size());
    EXPECT_EQ(typed[0].fMSu, 10);
    EXPECT_EQ(typed[0].fKin, 9000);
    // 範囲×％ over line 1 alone: its amount and quantity as typed.
    EXPECT_EQ(estimate::RangeSums(typed, 1, 1)[0], 9000);
    EXPECT_EQ(estimate::RangeSums(stored, 1, 1)[0], 2000);
    // 労務費: the factor 0.50003 × 10 in place of × 2.
    EXPECT_NEAR(estimate::LabourSums(typed)[0] - estimate::LabourSums(stored)[0], 0.50003 * 8, 1e-3);
    typing.cancel();

    typing.append();
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{{"fHinCD", "1005"},
                                                                                      {"fGyoKu", "0"},
                                                                                      {"fMSu", "4"},
                                                                                      {"fGSu", "4"},
                                                                                      {"fKake", "2"},
                                                                                      {"fKin", "700"}}) {
        typing.field(name).setString(value);
    }
    const auto withNew = estimate::ReadItemLines(tables, "K", 3, &typing);
    ASSERT_EQ(withNew.size(), stored.size() + 1);
    EXPECT_EQ(withNew.back().fGyoNo, 0);
    EXPECT_EQ(estimate::RangeSums(withNew, 1, 8), estimate::RangeSums(stored, 1, 8));
    EXPECT_NEAR(estimate::LabourSums(withNew)[0] - estimate::LabourSums(stored)[0], 8, 1e-3);
    // The sums that leave the current line out leave the new line out.
    EXPECT_EQ(estimate::ItemSums(withNew, 0), estimate::ItemSums(stored, 0));
    typing.cancel();
}

TEST_F(PriceCalcTest, MiscellaneousMaterialLeavesOutTheCurrentLineAndOtherKinds) {
    const auto all = lines();
    // Rate 10 on the link line's material 5,000 adds 500; the current line 1 (rate 10 on 1,000)
    // and the price-word line (rate 10 on 900) stay out.
    EXPECT_DOUBLE_EQ(estimate::MiscMaterialSum(all, 1, false, 1), 500);
    // With line 8 current instead, line 1 counts: 100.
    EXPECT_DOUBLE_EQ(estimate::MiscMaterialSum(all, 8, false, 1), 100);
    // The cost side with rate 2: the composite line's 1,000 at 5 %.
    EXPECT_DOUBLE_EQ(estimate::MiscMaterialSum(all, 1, true, 2), 50);
}

TEST_F(PriceCalcTest, MiscellaneousMaterialRoundsTheTaxIncludedPriceByTheTaxRounding) {
    db::Table line(*session_, "ZOLTINI6", "M8MEISAI.DB");
    line.open();
    ASSERT_TRUE(line.findKey({db::Value("K"), db::Value(3), db::Value(1)}));
    core::FormulaHeader header;
    header.fHasu = 2;   // prices truncated
    header.fZHasu = 3;  // tax-included prices rounded up
    header.fZRitsu = 10;
    estimate::WriteMiscMaterial(line, header, "fMTan", 123.45);
    EXPECT_EQ(line.state(), db::TableState::Edit);
    EXPECT_DOUBLE_EQ(line.field("fSouTan").asFloat(), 135.8);  // 135.795 up, not truncated
    EXPECT_EQ(line.field("fMTan").asString(), "123.4");
    line.cancel();
    // On the cost the tax-included price is left alone.
    ASSERT_TRUE(line.findKey({db::Value("K"), db::Value(3), db::Value(1)}));
    const double souTan = line.field("fSouTan").asFloat();
    estimate::WriteMiscMaterial(line, header, "fMGen", 123.45);
    EXPECT_EQ(line.field("fMGen").asString(), "123.4");
    EXPECT_EQ(line.field("fSouTan").asFloat(), souTan);
    line.cancel();
}

TEST(PriceCalcResult, RoundedByThePriceRoundingOfTheHeader) {
    const int saved = core::PriceDecimals;
    struct Case {
        int fHasu;
        double value;
        double expected;
    };
    const Case cases[] = {
        {1, 1234.56, 1234.6}, {1, 1234.54, 1234.5},   {2, 1234.56, 1234.5},
        {3, 1234.51, 1234.6}, {3, -1234.51, -1234.6}, {9, 1234.56, 1234.56},
    };
    core::PriceDecimals = 1;
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(estimate::RoundResult(c.fHasu, c.value), c.expected) << c.fHasu << " " << c.value;
    }
    core::PriceDecimals = 0;
    EXPECT_DOUBLE_EQ(estimate::RoundResult(1, 1234.5), 1235);
    core::PriceDecimals = saved;
}

TEST(PriceCalcEntry, EmptyMinusNumberAndMistypedEntries) {
    EXPECT_EQ(estimate::ReadEntry("").kind, estimate::EntryValue::Empty);
    EXPECT_EQ(estimate::ReadEntry("-").kind, estimate::EntryValue::Minus);
    EXPECT_EQ(estimate::ReadEntry("-12.5").kind, estimate::EntryValue::Number);
    EXPECT_EQ(estimate::ReadEntry("-12.5").value, -12.5);
    EXPECT_EQ(estimate::ReadEntry("1.2.3").kind, estimate::EntryValue::Invalid);
    EXPECT_EQ(estimate::ReadEntry(".").kind, estimate::EntryValue::Invalid);
}

TEST(PriceCalcCaptions, NamedCostGroupsAndLabourPrices) {
    const auto captions = estimate::ItemSumCaptions("外注費", "運搬費");
    EXPECT_EQ(captions[3], "諸経費（見積）");
    EXPECT_EQ(captions[4], "外注費（見積）");
    EXPECT_EQ(captions[5], "運搬費（見積）");
    EXPECT_EQ(captions[10], "外注費（原価）");
    EXPECT_EQ(captions[11], "運搬費（原価）");
    EXPECT_EQ(captions[12], "定価金額計");
    const auto prices = estimate::LabourPriceCaptions({15000, 0, 12500.5, 0, 0});
    EXPECT_EQ(prices[0], "単価 1 ： 15000");
    EXPECT_EQ(prices[1], "単価 2 ： 0");
    EXPECT_EQ(prices[2], "単価 3 ： 12500.5");
}

}  // namespace
