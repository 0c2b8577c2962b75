/*
 * Checks how an estimate is scaled so that its amount meets a target. The first tests call free
 * functions with literal values and open no tables. The later ones work on a small estimate that a
 * fixture writes to a work folder: the target and the current amount go into a request,
 * ComputeRatio turns them into a ratio, Apply writes the scaled prices and the new totals, and the
 * tests read the rows back. Rounding modes are global variables in core, so the fixture and the
 * tests that round prices assign them before calling in.
 */
#include <optional>
#include <string>
#include <vector>

#include "core/amountrows.h"
#include "core/itemtree.h"
#include "core/rounding.h"
#include "core/totals.h"
#include "estimate/amountsetting.h"
#include "estimate/amountsummary.h"
#include "tests/support/estimaterows.h"

namespace {

using estimate_test::Values;

// Key of the estimate the fixture writes. Its header, item and line rows carry it in fMisNo, and
// the preview test copies them to a second key to scale them there.
constexpr const char* kKinKey = "FrmMis";

// Lets the roll-up run without a window: warnings and the header notice are dropped, and the
// labour factor question returns nullopt, so no result here can come from a chosen factor.
class KinTotalsHost : public core::TotalsHost {
public:
    void warn(const std::string&) override {}
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    void headerTotalsPosted(std::string_view) override {}
};

// --- the amount summary ---

TEST(AmountSummaryRows, FollowTheTaxHandlingAndTheKindOfDocument) {
    core::AmountRounding = 1;
    estimate::AmountSummaryHeader h;
    // One header serves every case below. The same 10,800 is read as an amount before tax, as an
    // amount with 800 of tax lines inside it, and as a tax-included amount.
    h.fKin = 10800;
    h.fGenka = 8000;
    h.fZai = 5000;
    h.fZei = 800;
    h.fSouKin = 10800;
    h.fZRitsu = 8;
    h.fZHasu = 2;
    h.fBuKin = 1.23456;
    h.fRoumu1 = 15000;
    h.fZenSei = 3000;
    h.fNyukin = 1000;
    struct Case {
        int zSyori;
        const char* estimate;
        const char* tax;
        const char* total;
    };
    // With 2 the tax lines come out of fKin, 10,800 − 800 = 10,000. With 3 the net is 10,800 ÷
    // 1.08 = 10,000. With 0 the tax and total cells are empty strings, not zeros.
    const Case cases[] = {
        {1, "10,800", "864", "11,664"},  // 10,800 × 8 % truncated
        {2, "10,000", "800", "10,800"},  // the tax lines are not part of the estimate amount
        {3, "10,800", "800", "10,800"},  // 10,800 − 10,000 whatever the rounding
        {0, "0", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zSyori);
        h.fZSyori = c.zSyori;
        const auto rows = estimate::AmountSummaryRows(h, "外注費", "");
        // The checks below go by row position, so the test stops here if the number of rows
        // differs, before an index can run past the end.
        ASSERT_EQ(rows.size(), 17u);
        EXPECT_EQ(rows[0].value, c.estimate);
        EXPECT_EQ(rows[11].value, c.tax);
        EXPECT_EQ(rows[12].value, c.total);
    }
    h.fZSyori = 2;
    auto rows = estimate::AmountSummaryRows(h, "外注費", "");
    // Profit starts from the amount without the tax lines: 10,000 − 8,000 = 2,000, and 2,000 ÷
    // 10,000 = 20 %.
    EXPECT_EQ(rows[3].value, "2,000");
    EXPECT_EQ(rows[4].value, "20%");
    EXPECT_EQ(rows[8].label, "外注費");
    // An empty name blanks the label but keeps the row, so the rows after it hold their positions.
    EXPECT_EQ(rows[9].label, "");
    EXPECT_EQ(rows[9].value, "0");
    EXPECT_EQ(rows[13].value, "1.2346");
    // The product uses the unrounded factor: 15,000 × 1.23456 = 18,518.4. With the displayed
    // 1.2346 it would be 18,519.
    EXPECT_EQ(rows[15].value, "18,518");
    EXPECT_TRUE(rows[5].green && rows[16].green && !rows[11].green);

    // fPHyo 2 appends four rows, 17 + 4 = 21. The carried balance is 3,000 − 1,000 = 2,000, and
    // the amount due is 10,800 + 2,000 = 12,800.
    h.fPHyo = 2;
    rows = estimate::AmountSummaryRows(h, "", "");
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[19].value, "2,000");
    EXPECT_EQ(rows[20].label, "当月請求額");
    EXPECT_EQ(rows[20].value, "12,800");

    // With an amount of 0 there is nothing to divide the profit by, so the percentage cell is
    // blank instead of "0%".
    h = {};
    h.fZSyori = 1;
    EXPECT_EQ(estimate::AmountSummaryRows(h, "", "")[4].value, "");
}

// --- the rules ---

TEST(AmountSettingRules, BandDigitsAndScaledPrices) {
    // A different setting in each band lets the result show which band was picked. The digits are
    // the setting less one, so setting 3 gives 2, which rounds to hundreds.
    const estimate::BandSettings bands = {1, 2, 3, 4, 5, 6};
    struct Case {
        double price;
        int digits;
    };
    // Bands start at powers of ten and end at whole numbers: 99 is in the first and 100 in the
    // second, while 99.5 falls between them and gives -1. So do negative prices and those from
    // 10,000,000 up.
    const Case cases[] = {{0, 0},       {99, 0},        {99.5, -1}, {100, 1},
                          {9999999, 5}, {10000000, -1}, {-5, -1},   {1000, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::BandDigits(bands, c.price), c.digits) << c.price;
    }
    EXPECT_EQ(estimate::BandDigits({0, 0, 0, 0, 0, 0}, 500), -1);  // "初期設定"
    core::PriceDecimals = 1;
    // 1,234 ÷ 100 × 0.9 = 11.106. Mode 1 rounds it to 11, giving 1,100; mode 3 two lines down
    // rounds it up to 12, giving 1,200.
    EXPECT_DOUBLE_EQ(estimate::ScaledPrice(1234, 0.9, 2, 1), 1100);
    // Digits of -1 mean no band rounding. The price then keeps PriceDecimals places, here one:
    // 99.5 × 0.9 = 89.55 becomes 89.6.
    EXPECT_DOUBLE_EQ(estimate::ScaledPrice(99.5, 0.9, -1, 1), 89.6);
    EXPECT_DOUBLE_EQ(estimate::ScaledPrice(1234, 0.9, 2, 3), 1200);
}

// A target missed by the rounding of the single prices is said, with both amounts and why; a
// difference below half a yen is no miss.
TEST(AmountSettingRules, AMissedTargetIsToldWithBothAmounts) {
    EXPECT_EQ(estimate::TargetMissedMessage(900000, 900000, false), "");
    EXPECT_EQ(estimate::TargetMissedMessage(900000, 900000.4, false), "");
    const std::string over = estimate::TargetMissedMessage(900000, 900001, false);
    EXPECT_NE(over.find("設定金額 900,000 円に対し、金額は 900,001 円になりました（差 1 円）"),
              std::string::npos)
        << over;
    // The last argument picks the reason given: false says there is no remainder line, true says
    // the quantity is not 1.
    EXPECT_NE(over.find("端数調整品番の行がない"), std::string::npos) << over;
    const std::string under = estimate::TargetMissedMessage(900000, 899997, true);
    EXPECT_NE(under.find("金額は 899,997 円になりました（差 -3 円）"), std::string::npos) << under;
    EXPECT_NE(under.find("数量が 1 でない"), std::string::npos) << under;
}

TEST(AmountSettingRules, ExclusionsMatchByCategoryCodeOrBoth) {
    // A 0 in a pair matches anything, so {100, 0} holds a whole category and {0, 2001} one code in
    // any category. {300, 3005} needs both to match. A {0, 0} pair is an empty row and must match
    // nothing, or every line would be held fixed.
    const estimate::Exclusions rows = {{{100, 0}, {0, 2001}, {300, 3005}, {0, 0}, {0, 0}}};
    struct Case {
        int category;
        int code;
        bool changeable;
    };
    const Case cases[] = {{100, 1001, false}, {200, 2001, false}, {300, 3005, false},
                          {300, 3006, true},  {200, 2002, true},  {0, 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(estimate::IsChangeable(rows, c.category, c.code), c.changeable)
            << c.category << "/" << c.code;
    }
    EXPECT_TRUE(estimate::IsChangeable({}, 100, 1001));
}

TEST(AmountSettingRules, TheInputIsCheckedBeforeAnythingIsWritten) {
    // The ten boxes are five pairs of category and code, so box 2 is the category of the second
    // pair and box 5 the code of the third. The focus returned is the box index plus one, 3 and 6
    // here.
    std::array<std::string, 10> boxes;
    EXPECT_EQ(estimate::ValidateKinInput("", boxes).refusal.text, "\r\n設定金額を入力してください");
    boxes[2] = "99";
    auto check = estimate::ValidateKinInput("5000", boxes);
    EXPECT_EQ(check.refusal.text, "\r\n品種コードは100から9999の値で入力してください");
    EXPECT_EQ(check.focus, 3);
    boxes[2] = "100";
    boxes[5] = "1000";
    check = estimate::ValidateKinInput("5000", boxes);
    EXPECT_EQ(check.refusal.text, "\r\n品名コードは1001から90999の値で入力してください");
    EXPECT_EQ(check.focus, 6);
    boxes[5] = "2001";
    check = estimate::ValidateKinInput("5000", boxes);
    // An accepted input puts the boxes in pairs: boxes[2] becomes exclusions[1].category and
    // boxes[5] becomes exclusions[2].code.
    ASSERT_TRUE(check.input);
    EXPECT_EQ(check.input->exclusions[1].category, 100);
    EXPECT_EQ(check.input->exclusions[2].code, 2001);
}

TEST(AmountSettingRules, KinsetFileIsReadAndWrittenAsCommaText) {
    estimate::KinSettings s;
    s.bands = {0, 1, 2, 2, 3, 3};
    s.boxes = {"100", "", "", "2001", "", "", "", "", "", ""};
    // The first line holds the six bands and the second the ten boxes. Empty boxes keep their
    // commas, so a value stays in its own box when the text is read back.
    EXPECT_EQ(estimate::FormatKinSettings(s), "0,1,2,2,3,3\r\n100,,,2001,,,,,,\r\n");
    const estimate::BandSettings defaults = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(estimate::ParseKinSettings("0,1,2,2,3,3\r\n100,,,2001,,,,,,\r\n", defaults), s);
    // Missing or damaged: each band that cannot be read takes its default.
    const auto damaged = estimate::ParseKinSettings("0,x,9,2\n", defaults);
    // x is no number, 9 is out of range and the last two are absent, so those four take the
    // default 1. The readable 0 and 2 stay in their places.
    EXPECT_EQ(damaged.bands, (estimate::BandSettings{0, 1, 1, 2, 1, 1}));
    EXPECT_EQ(damaged.boxes, (std::array<std::string, 10>{}));
    EXPECT_EQ(estimate::ParseKinSettings("", defaults).bands, defaults);
}

// --- the work ---

// Item 0: a material line of 1,234 (category 100), a category-0 line, a labour line (9900), a link
// to item 1, a subtotal and the remainder line (category 500, code 5001); item 1: a material line
// of 2,000. Header at 10 % tax, half-up rounding; totals made right by the roll-up.
class AmountSettingTest : public estimate_test::WorkFolderTest {
protected:
    // The host is a member, so it already exists when the roll-up at the end of this body uses it.
    AmountSettingTest() {
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;
        {
            db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
            drv.open();
            drv.first();
            drv.edit();
            // Category 500 and code 5001 mark the remainder line. The line at item 0, number 6
            // carries both, which is how RemainderLine finds it.
            drv.field("fHaHin").setInteger(500);
            drv.field("fHaHinCD").setInteger(5001);
            drv.post();
        }
        addWork("M8KENMEI.DB",
                {{"fMisNo", kKinKey}, {"fZSyori", "1"}, {"fZRitsu", 10}, {"fZHasu", "1"}, {"fHasu", "1"}});
        addWork("M8KBN.DB", {{"fMisNo", kKinKey}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        addWork("M8KBN.DB", {{"fMisNo", kKinKey}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}});
        line(0, 1, 100, "1001", 0, "1234", "1000");
        line(0, 2, 0, "1002", 0, "500", "400");
        line(0, 3, 9900, "1003", 0, "700", "600");
        line(0, 4, 0, "1", 0, "0", "0");
        line(0, 5, 0, "91001", 5, "0", "0");
        line(0, 6, 500, "5001", 0, "100", "50");
        line(1, 1, 100, "1004", 0, "2000", "1500");
        core::ItemTotals totals(calcTables(), host);
        // The sub-item goes first, because the link line of item 0 takes its price from the totals
        // of item 1. The other way round, item 0 would miss the 2,000.
        totals.RecalcTotals(kKinKey, 1);
        totals.RecalcTotals(kKinKey, 0);
    }

    core::CalcTables calcTables() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }
    // Writes a line with quantity 1, so price and amount are equal. The price also goes to fZai
    // for a material category or to fRoumu from 9900 up; category 0 belongs to neither and is not
    // scaled. Kind 5 is the subtotal, and its "4" is the last line it covers.
    void line(int kou, int gyo, int category, const char* code, int kind, const char* price,
              const char* cost) {
        const bool material = category >= 1 && category <= 9899;
        addWork("M8MEISAI.DB", {{"fMisNo", kKinKey},
                                {"fKouNo", kou},
                                {"fGyoNo", gyo},
                                {"fHinCD", code},
                                {"fSHin", std::atoi(code)},
                                {"fHinsyu", category},
                                {"fGyoKu", kind},
                                {"fMSu", "1"},
                                {"fGSu", kind == 5 ? "4" : "1"},
                                {"fMTan", price},
                                {"fMGen", cost},
                                {"fKin", price},
                                {"fGen", std::atof(cost)},
                                {"fZai", material ? std::atof(price) : 0.0},
                                {"fZGen", material ? std::atof(cost) : 0.0},
                                {"fRoumu", category >= 9900 ? std::atof(price) : 0.0}});
    }
    // Opens the table afresh, so it reads what was posted. The value comes back as text, which
    // lets a test compare the stored form exactly.
    std::string text(int kou, int gyo, const char* field) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        EXPECT_TRUE(t.findKey({kKinKey, kou, gyo}));
        return t.field(field).asString();
    }
    double header(const char* field) {
        db::Table t(*session_, "ZOLTINI6", "M8KENMEI.DB");
        t.open();
        t.findKey({kKinKey});
        return t.field(field).asFloat();
    }
    // Builds the request the way a caller would, with the current amount of the chosen mode read
    // from the tables. The third band covers 1,000 to 9,999, and its setting 3 rounds to hundreds;
    // the other bands have no rounding.
    estimate::AmountSetting setting(double target, int mode = 0, estimate::Exclusions exclusions = {}) {
        estimate::AmountSettingRequest r;
        r.mode = mode;
        r.target = target;
        r.current = estimate::CurrentAmounts(calcTables(), kKinKey, 0)[static_cast<std::size_t>(mode)];
        r.bands = {0, 0, 3, 0, 0, 0};
        r.exclusions = exclusions;
        return {calcTables(), host, kKinKey, 0, r};
    }

    KinTotalsHost host;
};

TEST_F(AmountSettingTest, ScalingChangesOnlyMaterialLinesAndRewritesTheSubItem) {
    ASSERT_DOUBLE_EQ(header("fKin"), 1234 + 500 + 700 + 2000 + 100);
    estimate::AmountSetting s = setting(4000);
    // The scaled lines come to 1,100 + 1,800 + 90. With the unscaled 500 and 700 that makes 4,190,
    // which is 190 over the target, so the remainder line goes from 90 to -100.
    s.Apply(0.9, true);
    EXPECT_EQ(text(0, 1, "fMTan"), "1100");  // 1,234 ÷ 100 × 0.9 = 11.106 → 11 → 1,100
    EXPECT_EQ(text(0, 1, "fKin"), "1100");
    EXPECT_EQ(text(0, 1, "fSouTan"), "1210");
    EXPECT_EQ(text(0, 2, "fMTan"), "500");
    EXPECT_EQ(text(0, 3, "fMTan"), "700");
    EXPECT_EQ(text(1, 1, "fMTan"), "1800");
    EXPECT_EQ(text(0, 4, "fKin"), "1800");  // the link line carries the sub-item's new total
    ASSERT_TRUE(s.RemainderLine());
    EXPECT_EQ(*s.RemainderLine(), (std::pair{0, 6}));
    // The remainder line (90 after scaling) takes what the rounded prices miss: 4,000 − 4,190.
    EXPECT_EQ(text(0, 6, "fMTan"), "-100");
    EXPECT_DOUBLE_EQ(header("fKin") - header("fZei"), 4000);
}

TEST_F(AmountSettingTest, ATargetEqualToTheCurrentAmountGivesRatioOne) {
    const double current = estimate::CurrentAmounts(calcTables(), kKinKey, 0)[0];
    // A ratio of 1 still passes each price through band rounding, so 1,234 becomes 1,200. The
    // amount holds because the remainder line goes from 100 to 134.
    estimate::AmountSetting s = setting(current);
    const estimate::AmountRatio r = s.ComputeRatio();
    EXPECT_DOUBLE_EQ(r.ratio, 1);
    s.Apply(r.ratio, true);
    EXPECT_EQ(text(0, 1, "fMTan"), "1200");  // rounded to hundreds
    EXPECT_EQ(text(0, 6, "fMTan"), "134");   // the remainder takes the 34 lost
    EXPECT_DOUBLE_EQ(header("fKin") - header("fZei"), current);
}

TEST_F(AmountSettingTest, RatiosWithNothingToScaleOrBelowZeroChangeNothing) {
    // Every material line held fixed: M = F.
    const estimate::Exclusions all = {{{100, 0}, {500, 0}, {0, 0}, {0, 0}, {0, 0}}};
    EXPECT_EQ(setting(9000, 0, all).ComputeRatio().ratio, 0);
    // A target below the amounts that are not scaled.
    const estimate::AmountRatio negative = setting(100).ComputeRatio();
    // 500 of category 0 and 700 of labour stay fixed, so a target of 100 would need −1,100 of
    // material. The ratio stays 0 and a refusal text explains it.
    EXPECT_EQ(negative.ratio, 0);
    EXPECT_FALSE(negative.refusal.empty());
    // No material amount at all.
    {
        db::Table t(*session_, "ZOLTINI6", "M8KENMEI.DB");
        t.open();
        t.findKey({kKinKey});
        t.edit();
        t.field("fZai").setFloat(0);
        t.post();
    }
    EXPECT_EQ(setting(9000).ComputeRatio().ratio, 0);
}

TEST_F(AmountSettingTest, ACircleOfLinkLinesIsRefusedWithNothingChanged) {
    // The circle must be found before the first write. An error halfway through would leave some
    // prices scaled and the totals stale, which the row comparison below would show.
    line(1, 2, 0, "1", 0, "0", "0");  // item 1 links item 1 again
    const auto before = rowsOf("M8MEISAI.DB", kKinKey);
    EXPECT_THROW(setting(9000).ComputeRatio(), core::ItemTreeError);
    EXPECT_THROW(setting(9000).Apply(0.9, true), core::ItemTreeError);
    EXPECT_EQ(estimate_test::diffRows(rowsOf("M8MEISAI.DB", kKinKey), before), "");
}

TEST_F(AmountSettingTest, ThePreviewPairsTheEstimateWithItsScaledCopy) {
    const std::string scratch(estimate::kScratchKey);
    // Scaling runs on a copy under the scratch key, so the preview can show new prices while the
    // rows of the estimate stay untouched.
    estimate::CopyEstimateRows(calcTables(), kKinKey, scratch);
    ASSERT_EQ(rowCountOfKey(scratch), rowCountOfKey(kKinKey));
    estimate::AmountSettingRequest r;
    r.bands = {0, 0, 3, 0, 0, 0};
    estimate::AmountSetting(calcTables(), host, scratch, 0, r).Apply(0.9, false);
    {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({scratch, 0, 2}));
        t.del();
    }
    const auto lines = estimate::PreviewLines(calcTables(), kKinKey, scratch, 0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].fMTan, "1234");
    EXPECT_EQ(lines[0].fNewMTan, "1100");
    EXPECT_FALSE(lines[1].fNewMTan);  // no counterpart in the copy
    EXPECT_EQ(lines[2].fNewMTan, "700");
    // The estimate itself is as it was.
    EXPECT_EQ(text(0, 1, "fMTan"), "1234");
    const auto item = estimate::PreviewItemAmounts(calcTables(), kKinKey, scratch, 1, false);
    ASSERT_TRUE(item);
    EXPECT_DOUBLE_EQ(item->before, 2000);
    EXPECT_DOUBLE_EQ(item->after, 1800);
    // There is no item 7, so the result is empty and not a pair of zeros.
    EXPECT_FALSE(estimate::PreviewItemAmounts(calcTables(), kKinKey, scratch, 7, false));
    // Zero shows as blank, thousands get commas and fractions are cut to three places by rounding,
    // so -1234.56789 gives -1,234.568. Text that is no number passes through unchanged.
    for (auto [value, shown] : {std::pair{"0", ""},
                                {"1234.5", "1,234.5"},
                                {"-1234.56789", "-1,234.568"},
                                {"", ""},
                                {"別途", "別途"}}) {
        EXPECT_EQ(estimate::PreviewNumberText(value), shown) << value;
    }
    // The delete goes by key, so the scratch rows vanish and the estimate keeps its own.
    core::DeleteEstimateRows(calcTables(), scratch);
    EXPECT_EQ(rowCountOfKey(scratch), 0u);
    EXPECT_GT(rowCountOfKey(kKinKey), 0u);
}

}  // namespace
