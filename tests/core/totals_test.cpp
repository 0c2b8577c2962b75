/*
 * Checks how core::ItemTotals carries line amounts up through subtotals, tax lines, item totals,
 * link lines and the header. An item's totals land on the link line of its parent item, multiplied
 * by that line's quantities, and so change the parent's totals in turn, until the header is
 * reached. The main estimate is a chain: item 1 links item 2 and item 0 links item 1, while item 3
 * stands alone. The tests edit rows through the shared fixture, run the recalculation steps and
 * compare the stored rows with fixed figures, while a fake host records what ItemTotals reports.
 */
#include "core/totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estimate_fixture.h"
#include "platform/db/errors.h"

namespace {

using estimatetest::Figures;
using estimatetest::kMisNo;

// Keeps what ItemTotals tells its host, so that a test can see for which estimates a header was
// posted, and how often.
class TotalsHostFake : public core::TotalsHost {
public:
    void warn(const std::string& message) override { warnings.push_back(message); }
    // Returns no factor whatever rows are offered, so none of the expected figures depends on a
    // choice made here.
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    // The view is copied into a string because the list is read long after the call that supplied
    // it has returned.
    void headerTotalsPosted(std::string_view misNo) override { posted.emplace_back(misNo); }
    std::vector<std::string> warnings;
    std::vector<std::string> posted;
};

class TotalsTest : public estimatetest::EstimateTest {
protected:
    // The base fixture comes first because calcTables() belongs to it and ItemTotals is built on
    // its result.
    void SetUp() override {
        EstimateTest::SetUp();
        totals = std::make_unique<core::ItemTotals>(calcTables(), host);
    }
    // The reverse of SetUp: ItemTotals has to be gone before the base fixture takes down what it
    // works on.
    void TearDown() override {
        totals.reset();
        EstimateTest::TearDown();
    }

    // What the window does after the lines of an item changed.
    void recalcItem(int kouNo, const std::string& misNo = kMisNo) {
        totals->RecalcLineAmounts(misNo, kouNo, 0, 1);
        totals->RecalcSubtotalAndTaxLines(misNo, kouNo);
        totals->RecalcTotals(misNo, kouNo);
    }
    // Every item of the fixture, from the bottom of the tree up.
    void recalcBottomUp() {
        // A child has to have its totals before the parent that links it is summed, hence 2, 1, 0.
        // Item 3 is linked from nowhere, so its place in the order does not matter.
        for (int kouNo : {2, 1, 0, 3}) {
            recalcItem(kouNo);
        }
    }

    // Declared before totals and therefore destroyed after it, since ItemTotals reports to this
    // object.
    TotalsHostFake host;
    std::unique_ptr<core::ItemTotals> totals;
};

// The figures of the fixture once every item has been recalculated from the bottom up.
const Figures kItem2 = {{"fTKin", 14763}, {"fTGen", 10000}, {"fTZai", 13722},   {"fTZGen", 10000},
                        {"fTZei", 1041},  {"fTKake1", 5},   {"fTKake2", 5},     {"fTSouKin", 14819},
                        {"fTKakeF1", 8},  {"fTKakeF2", 8},  {"fTTeiKin", 12000}};
// Item 2 times 1.5 (estimate side) and 2 (cost side); the tax truncates like the header's tax.
const Figures kLink2 = {{"fKin", 22145},   {"fGen", 20000},  {"fZai", 20583},   {"fZGen", 20000},
                        {"fMKake1", 1561}, {"fMasTan", 7.5}, {"fMasGen", 10},   {"fSouKin", 22229},
                        {"fMKake4", 12},   {"fMKake5", 16},  {"fTeiKin", 18000}};
// Item 1 is the sum of its lines: 10000, the link line's 22145, an expense of 2000 and the formula
// line's 1000 make 35145; 8 % of that is 2811.6, cut to 2811, which gives 37956. The tax total
// joins both levels: 1561 from the link line and 2811 from item 1's own tax line make 4372.
const Figures kItem1 = {{"fTKin", 37956}, {"fTGen", 28100},    {"fTZai", 31583},   {"fTZGen", 26600},
                        {"fTKei", 2000},  {"fTKGen", 1500},    {"fTZei", 4372},    {"fTKake1", 8.5},
                        {"fTKake2", 11},  {"fTSouKin", 36269}, {"fTNyukin", 5000}, {"fTKakeF1", 13},
                        {"fTKakeF2", 17}, {"fTTeiKin", 18000}};
// Item 1 times 2 on both the estimate and the cost side, for example 37956 x 2 = 75912 and 28100 x
// 2 = 56200. Some figures change their field name on the way up: fTNyukin 5000 becomes fTanStr
// 10000, and fTZei 4372 becomes fMKake1 8744.
const Figures kLink1 = {{"fKin", 75912},  {"fGen", 56200},    {"fZai", 63166},    {"fZGen", 53200},
                        {"fKeihi", 4000}, {"fKGen", 3000},    {"fMKake1", 8744},  {"fMasTan", 17},
                        {"fMasGen", 22},  {"fSouKin", 72538}, {"fTanStr", 10000}, {"fMKake4", 26},
                        {"fMKake5", 34},  {"fTeiKin", 36000}};
// The link line's figures plus the rest of item 0: 75912 + 1000 = 76912, cost 56200 + 700 = 56900,
// with tax 72538 + 1080 = 73618. The tax total stays at the 8744 brought by the link line.
const Figures kHeader = {{"fKin", 76912}, {"fGenka", 56900},  {"fZai", 64166},    {"fZGen", 53900},
                         {"fKKin", 4000}, {"fKGen", 3000},    {"fZei", 8744},     {"fBuKin", 19},
                         {"fBuGen", 24},  {"fSouKin", 73618}, {"fNyukin", 10000}, {"fBuKin2", 28},
                         {"fBuGen2", 36}, {"fTeiKin", 36000}};

// Checks the chain from the lines of item 2 up to the header. Item 2 comes to 13020 + 1041 + 702 =
// 14763: the 702 is missing from the subtotal but still counts in the item total.
TEST_F(TotalsTest, BottomUpRecalculationGivesEveryTotal) {
    // The automatic formula line starts with stale prices.
    setLine(1, 4, {{"fMTan", "1"}, {"fMGen", "1"}, {"fKin", "2"}, {"fGen", 2}, {"fZai", 2}, {"fSouKin", 2}});
    // The formula line has to be repriced before the sums are taken; otherwise its stale amount of
    // 2 would pass into the tax base, the item totals and the header.
    recalcBottomUp();

    expectItem(2, kItem2);
    expectLine(2, 4,
               {{"fKin", 13020},
                {"fGen", 10000},
                {"fZai", 13020},
                {"fZGen", 10000},
                {"fSouKin", 14061},
                {"fTeiKin", 12000}});  // the price word (kind 7) is no part of a subtotal
    expectLine(2, 5, {{"fKin", 1041}, {"fMasTan", 13020}});  // 8 % of 13020, truncated
    expectLine(1, 2, kLink2);
    // The link line keeps the child's totals unmultiplied in its unit price fields and the
    // multiplied ones in fKin and the other amounts. This price is compared as text, so its stored
    // form counts too: plain digits without decimals.
    EXPECT_EQ(lineRow(1, 2).field("fMTan").asString(), "14763");
    EXPECT_EQ(number(lineRow(1, 2), "fMGen"), 10000);
    EXPECT_EQ(number(lineRow(1, 2), "fSouTan"), 14819);
    EXPECT_EQ(number(lineRow(1, 2), "fTeiTan"), 12000);
    EXPECT_EQ(number(lineRow(1, 2), "fRouTan"), 15000);  // the composite line's labour prices
    EXPECT_EQ(number(lineRow(1, 2), "fRouGen"), 12000);

    // The formula line: 5 % of the material above it (line 1), times quantity 2.
    expectLine(1, 4, {{"fKin", 1000}, {"fGen", 600}, {"fZai", 1000}, {"fZGen", 600}, {"fSouKin", 1080}});
    // Prices for one unit: 5 % of 10000 is 500, or 540 with 8 % tax. The amounts above are twice
    // these.
    EXPECT_EQ(number(lineRow(1, 4), "fMTan"), 500);
    EXPECT_EQ(number(lineRow(1, 4), "fSouTan"), 540);
    expectLine(1, 5, {{"fKin", 2811}, {"fMasTan", 35145}});
    // This subtotal takes in the tax line, 35145 + 2811 = 37956. fSouKin does not add that tax
    // again, because the line amounts in it already include theirs: 22229 from the link line, 1080
    // from the formula line and 12960 from the two others make 36269.
    expectLine(1, 7,
               {{"fKin", 37956},
                {"fGen", 28100},
                {"fZai", 31583},
                {"fZGen", 26600},
                {"fKeihi", 2000},
                {"fKGen", 1500},
                {"fSouKin", 36269},
                {"fTeiKin", 18000}});
    expectItem(1, kItem1);
    EXPECT_EQ(number(itemRow(1), "fRouTan"), 15000);
    EXPECT_EQ(number(itemRow(1), "fRouGen"), 12000);
    expectLine(0, 1, kLink1);
    expectLine(0, 3,
               {{"fKin", 76912},
                {"fGen", 56900},
                {"fZai", 64166},
                {"fZGen", 53900},
                {"fKeihi", 4000},
                {"fKGen", 3000},
                {"fSouKin", 73618},
                {"fTeiKin", 36000}});
    expectHeader(kHeader);
    expectItem(3, {{"fTKin", 7777},
                   {"fTGen", 5000},
                   {"fTZai", 7777},
                   {"fTZGen", 5000},
                   {"fTKake1", 0.33333},
                   {"fTKake2", 0.33333},
                   {"fTKakeF1", 0.33333},
                   {"fTKakeF2", 0.33333}});
    // The pass over several items may report the header more than once, so just the last report is
    // checked here; the next test checks the exact number.
    EXPECT_FALSE(host.posted.empty());
    EXPECT_EQ(host.posted.back(), kMisNo);
}

// Recalculating item 2 alone has to correct items 1 and 0 and the header as well, without a call
// for any of them.
TEST_F(TotalsTest, ChangeOfOneLineRollsUpToEveryAncestorAndTheHeader) {
    recalcBottomUp();
    // Drops the reports of the full pass, so that the count below belongs to the single
    // recalculation.
    host.posted.clear();
    setLine(2, 1,
            {{"fMSu", "12"},
             {"fGSu", "12"},
             {"fKin", "12000"},
             {"fGen", 9600},
             {"fZai", 12000},
             {"fZGen", 9600},
             {"fSouKin", 12960}});
    recalcItem(2);

    // The tax is worked out from the new base and not scaled: 15020 x 0.08 = 1201.6, cut to 1201.
    // The item then comes to 13722 + 2000 + 1201 = 16923.
    expectItem(2, {{"fTKin", 16923},
                   {"fTGen", 11600},
                   {"fTZai", 15722},
                   {"fTZGen", 11600},
                   {"fTZei", 1201},
                   {"fTKake1", 6},
                   {"fTKake2", 6},
                   {"fTSouKin", 16979},
                   {"fTKakeF1", 9},
                   {"fTKakeF2", 9},
                   {"fTTeiKin", 12000}});
    // Amount and tax round differently. 1.5 x 16923 = 25384.5 goes up to 25385, while the tax 1.5
    // x 1201 = 1801.5 is cut to 1801.
    expectLine(1, 2,
               {{"fKin", 25385},
                {"fGen", 23200},
                {"fZai", 23583},
                {"fZGen", 23200},
                {"fMKake1", 1801},
                {"fMasTan", 9},
                {"fMasGen", 12},
                {"fSouKin", 25469},
                {"fMKake4", 13.5},
                {"fMKake5", 18},
                {"fTeiKin", 18000}});
    EXPECT_EQ(number(lineRow(1, 2), "fMTan"), 16923);
    // The tax line over the link line: base 35145 - 22145 + 25385, 8 % truncated.
    expectLine(1, 5, {{"fKin", 3070}, {"fMasTan", 38385}});
    // The subtotal follows both the link line and the tax line: 38385 + 3070 = 41455. fSouKin
    // moves by the link line's change alone, 25469 - 22229 = 3240, from 36269 to 39509.
    expectLine(1, 7,
               {{"fKin", 41455},
                {"fGen", 31300},
                {"fZai", 34583},
                {"fZGen", 29800},
                {"fKeihi", 2000},
                {"fKGen", 1500},
                {"fSouKin", 39509},
                {"fTeiKin", 18000}});
    expectItem(1, {{"fTKin", 41455},
                   {"fTGen", 31300},
                   {"fTZai", 34583},
                   {"fTZGen", 29800},
                   {"fTKei", 2000},
                   {"fTKGen", 1500},
                   {"fTZei", 4871},
                   {"fTKake1", 10},
                   {"fTKake2", 13},
                   {"fTSouKin", 39509},
                   {"fTNyukin", 5000},
                   {"fTKakeF1", 14.5},
                   {"fTKakeF2", 19},
                   {"fTTeiKin", 18000}});
    // Twice item 1 again: 41455 x 2 = 82910. The subtotal below and the header add item 0's own
    // 1000 and reach 83910.
    expectLine(0, 1,
               {{"fKin", 82910},
                {"fGen", 62600},
                {"fZai", 69166},
                {"fZGen", 59600},
                {"fKeihi", 4000},
                {"fKGen", 3000},
                {"fMKake1", 9742},
                {"fMasTan", 20},
                {"fMasGen", 26},
                {"fSouKin", 79018},
                {"fTanStr", 10000},
                {"fMKake4", 29},
                {"fMKake5", 38},
                {"fTeiKin", 36000}});
    expectLine(0, 3,
               {{"fKin", 83910},
                {"fGen", 63300},
                {"fZai", 70166},
                {"fZGen", 60300},
                {"fKeihi", 4000},
                {"fKGen", 3000},
                {"fSouKin", 80098},
                {"fTeiKin", 36000}});
    const Figures header = {{"fKin", 83910}, {"fGenka", 63300},  {"fZai", 70166},    {"fZGen", 60300},
                            {"fKKin", 4000}, {"fKGen", 3000},    {"fZei", 9742},     {"fBuKin", 22},
                            {"fBuGen", 28},  {"fSouKin", 80098}, {"fNyukin", 10000}, {"fBuKin2", 31},
                            {"fBuGen2", 40}, {"fTeiKin", 36000}};
    expectHeader(header);
    // One change gives exactly one report, however many levels it passed through.
    EXPECT_EQ(host.posted, std::vector<std::string>{kMisNo});

    // The differences carried up agree with a recalculation of every item.
    recalcBottomUp();
    expectHeader(header);
}

// Mode 2 drops the separate cost quantity: the link line has 1.5 on the estimate side and 2 on the
// cost side, and both sides now use 1.5. The estimate amount must not move.
TEST_F(TotalsTest, CostQuantityModeTwoMultipliesTheCostSideByTheEstimateQuantity) {
    core::CostQtyMode = 2;
    recalcItem(2);
    const Figures link = kLink2;
    EXPECT_EQ(number(lineRow(1, 2), "fGen"), 15000);  // 1.5 x 10000, not 2 x 10000
    EXPECT_EQ(number(lineRow(1, 2), "fZGen"), 15000);
    // The cost-side factors follow the same rule: 5 x 1.5 = 7.5 instead of 10, and 8 x 1.5 = 12
    // instead of 16.
    EXPECT_EQ(number(lineRow(1, 2), "fMasGen"), 7.5);
    EXPECT_EQ(number(lineRow(1, 2), "fMKake5"), 12);
    EXPECT_EQ(number(lineRow(1, 2), "fKin"), link.at("fKin"));
}

// With fNyuKu at 1 the header keeps its own payment of 333, where the payment lines would have
// brought 10000. Item 1 still sums its 5000 and the other header totals are still refreshed.
TEST_F(TotalsTest, HeaderPaymentsFollowThePaymentLinesOnlyInPaymentModeZero) {
    db::Table& header = headerRow();
    header.edit();
    header.field("fNyuKu").setInteger(1);
    header.field("fNyukin").setFloat(333);
    header.post();
    recalcBottomUp();
    EXPECT_EQ(number(headerRow(), "fNyukin"), 333);
    EXPECT_EQ(number(itemRow(1), "fTNyukin"), 5000);
    EXPECT_EQ(number(headerRow(), "fKin"), kHeader.at("fKin"));
}

// An item that no link line reaches changes its own row and nothing above it.
TEST_F(TotalsTest, UnlinkedItemStopsWithoutTouchingTheHeader) {
    addItem(kMisNo, 4, 1);  // says item 1 is its parent, but no line links it
    addLine(kMisNo, 4, 1, {{"fGyoKu", 0}, {"fHinCD", "1040"}, {"fKin", "500"}});
    recalcBottomUp();
    host.posted.clear();

    // Item 4 names a parent and yet has to behave like item 3, because the way up is found through
    // link lines and not through the parent number in the item row.
    for (int kouNo : {3, 4}) {
        setLine(kouNo, 1, {{"fKin", "9000"}});
        totals->RecalcTotals(kMisNo, kouNo);
        EXPECT_EQ(number(itemRow(kouNo), "fTKin"), 9000) << kouNo;
    }
    expectItem(1, kItem1);
    expectHeader(kHeader);
    // A report comes with a posted header, so an empty list shows that the climb ended before
    // reaching it.
    EXPECT_TRUE(host.posted.empty());

    // Without a header row nothing happens.
    totals->RecalcTotals("FrmMis9", 1);
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(TotalsTest, RecalcLineAmountsRepricesTheFormulaLinesItIsAskedFor) {
    struct Case {
        int kind;
        int keiKu;
        int afterLine;
        int mode;
        int costQtyMode;
        bool repriced;
    };
    const Case cases[] = {
        {3, 3, 0, 0, 1, true},  {3, 3, 3, 0, 1, true},  {3, 3, 4, 0, 1, false},
        {3, 2, 0, 0, 1, false}, {3, 2, 0, 1, 1, true},  {2, 3, 0, 0, 1, false},
        {2, 2, 0, 1, 1, true},  {3, 1, 0, 1, 1, false}, {3, 3, 0, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " fKeiKu " + std::to_string(c.keiKu) + " after " +
                     std::to_string(c.afterLine) + " mode " + std::to_string(c.mode) + " cost mode " +
                     std::to_string(c.costQtyMode));
        core::CostQtyMode = c.costQtyMode;
        setLine(1, 1, {{"fKin", "12000"}, {"fGen", 7000}});
        // Put back in every round, because a repriced round leaves 600 and 1200 behind, and the
        // next one could pass or fail on those leftovers.
        setLine(1, 4,
                {{"fGyoKu", c.kind},
                 {"fGSu", "3"},
                 {"fMTan", "500"},
                 {"fMGen", "300"},
                 {"fSouTan", 540},
                 {"fKin", "1000"},
                 {"fGen", 600}});
        // fKeiKu is no field of the estimate line; it is looked up in kis, so the case has to be
        // set there.
        kis->first();
        kis->edit();
        kis->field("fKeiKu").setInteger(c.keiKu);
        kis->post();

        totals->RecalcLineAmounts(kMisNo, 1, c.afterLine, c.mode);

        db::Table& line = lineRow(1, 4);
        if (c.repriced) {
            // 5 % of 12000 and of 7000; the tax-included price truncates at 8 %.
            EXPECT_EQ(line.field("fMTan").asString(), "600");
            EXPECT_EQ(number(line, "fMGen"), 350);
            EXPECT_EQ(number(line, "fSouTan"), 648);
            // The estimate quantity is still the fixture's 2, giving 2 x 600 = 1200 and 2 x 648 =
            // 1296. The cost quantity was set to 3 so that the two cost modes come out
            // differently.
            EXPECT_EQ(number(line, "fKin"), 1200);
            EXPECT_EQ(number(line, "fSouKin"), 1296);
            EXPECT_EQ(number(line, "fGen"), c.costQtyMode == 1 ? 1050 : 700);  // 3 or 2 x 350
            EXPECT_EQ(number(line, "fZai"), 1200);
            EXPECT_EQ(number(line, "fZGen"), c.costQtyMode == 1 ? 1050 : 700);
        } else {
            EXPECT_EQ(number(line, "fMTan"), 500);
            EXPECT_EQ(number(line, "fKin"), 1000);
        }
    }
}

TEST_F(TotalsTest, SubtotalAndTaxRangesStopAtTheirOwnLine) {
    struct Case {
        // On subtotal and tax lines fMSu and fGSu hold no quantities but the first and last line
        // number of the range to sum.
        const char* first;
        const char* last;
        double subtotal;
    };
    // Item 2's subtotal is line 4: a range reaching past it sums only the lines before it; a range
    // from a line that does not exist sums nothing.
    const Case cases[] = {
        {"1", "3", 13020}, {"1", "5", 13020}, {"2", "9", 3020}, {"0", "3", 0}, {"3", "1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        setLine(2, 4, {{"fMSu", c.first}, {"fGSu", c.last}});
        totals->RecalcSubtotalAndTaxLines(kMisNo, 2);
        EXPECT_EQ(number(lineRow(2, 4), "fKin"), c.subtotal);
    }
    // The tax line (line 5) over 1-9 takes the material and composite lines but neither the price
    // word, nor the subtotal, nor itself.
    setLine(2, 5, {{"fGSu", "9"}});
    // The loop above has left the subtotal at 0 with the range 3-1. The tax base is 13020 all the
    // same, because the subtotal takes no part in it.
    totals->RecalcSubtotalAndTaxLines(kMisNo, 2);
    expectLine(2, 5, {{"fKin", 1041}, {"fMasTan", 13020}});
}

// Categories 100 and 9899 go to the fZai pair, the latter even with code 3050. At 9900 the code
// decides: 3050, 5999, 6000, 7001 and 8099 each lead to a different pair. Code 9999 and category 0
// fit none, and then the twelve columns are cleared.
TEST_F(TotalsTest, SplitAmountByCategoryFillsOnePairOfColumns) {
    struct Case {
        int category;
        const char* code;
        const char* amountColumn;  // nullptr: all twelve 0
        const char* costColumn;
    };
    const Case cases[] = {
        {100, "1001", "fZai", "fZGen"},     {9899, "3050", "fZai", "fZGen"},
        {9900, "3050", "fRoumu", "fRGen"},  {9900, "5999", "fKeihi", "fKGen"},
        {9900, "6000", "fEKei1", "fEGen1"}, {9900, "7001", "fEKei2", "fEGen2"},
        {9900, "8099", "fEKei", "fEGen"},   {9900, "9999", nullptr, nullptr},
        {0, "1001", nullptr, nullptr},
    };
    const std::vector<const char*> columns = {"fZai",  "fZGen", "fRoumu", "fRGen",  "fKeihi", "fKGen",
                                              "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + " " + c.code);
        db::Table& line = lineRow(2, 1);
        line.edit();
        line.field("fHinsyu").setInteger(c.category);
        line.field("fHinCD").setString(c.code);
        // Filled with 5, so that a column the call forgets to clear stands out against the
        // expected 0.
        for (const char* name : columns) {
            line.field(name).setFloat(5);
        }
        totals->SplitAmountByCategory(line);
        for (const char* name : columns) {
            // The line's amount of 10000 and cost of 8000 go undivided into the chosen pair.
            const double expected = c.amountColumn && std::string(name) == c.amountColumn ? 10000
                                    : c.costColumn && std::string(name) == c.costColumn   ? 8000
                                                                                          : 0;
            EXPECT_EQ(line.field(name).asFloat(), expected) << name;
        }
        // The split writes into the open edit and leaves posting to the caller. Cancelling drops
        // it, so the next case starts from the fixture's row.
        line.cancel();
    }
    // Without a code the line is left as it is.
    db::Table& line = lineRow(2, 1);
    line.edit();
    line.field("fHinCD").clear();
    totals->SplitAmountByCategory(line);
    // These are the row's former values and not zeros: without a code even the clearing is left
    // out.
    EXPECT_EQ(number(line, "fZai"), 10000);
    EXPECT_EQ(number(line, "fZGen"), 8000);
    line.cancel();
}

// A small estimate of its own: 10 % tax rounded half up, item 0 with two tax lines and a subtotal
// over the link to item 1, and a link to item 2 after the subtotal.
class LinkLineTest : public TotalsTest {
protected:
    void SetUp() override {
        TotalsTest::SetUp();
        addHeader("FrmMisT", 10, "1");
        addItem("FrmMisT", 0, 0);
        addItem("FrmMisT", 1, 0);
        addItem("FrmMisT", 2, 0);
        addLine("FrmMisT", 0, 1, {{"fGyoKu", 0}, {"fHinCD", "1"}, {"fMSu", "1"}, {"fGSu", "1"}});
        addLine("FrmMisT", 0, 2, {{"fGyoKu", 4}, {"fHinCD", "91002"}, {"fMSu", "1"}, {"fGSu", "1"}});
        addLine("FrmMisT", 0, 3, {{"fGyoKu", 4}, {"fHinCD", "91002"}, {"fMSu", "1"}, {"fGSu", "2"}});
        addLine("FrmMisT", 0, 4, {{"fGyoKu", 5}, {"fHinCD", "91001"}, {"fMSu", "1"}, {"fGSu", "6"}});
        addLine("FrmMisT", 0, 5, {{"fGyoKu", 0}, {"fHinCD", "2"}, {"fMSu", "1"}, {"fGSu", "1"}});
        addLine("FrmMisT", 1, 1,
                {{"fGyoKu", 0}, {"fHinsyu", 100}, {"fHinCD", "1001"}, {"fKin", "1000"}, {"fTeiKin", 1200}});
        addLine("FrmMisT", 2, 1, {{"fGyoKu", 0}, {"fHinsyu", 100}, {"fHinCD", "1002"}, {"fKin", "300"}});
        // Items 1 and 2 go first because item 0 links both and needs their totals.
        for (int kouNo : {1, 2, 0}) {
            recalcItem(kouNo, "FrmMisT");
        }
    }
    double kin(int kouNo, int gyoNo) { return number(lineRow(kouNo, gyoNo, "FrmMisT"), "fKin"); }
};

TEST_F(LinkLineTest, TaxAndSubtotalLinesOverALinkLineFollowItsChange) {
    EXPECT_EQ(kin(0, 2), 100);
    // The range 1-2 includes the other tax line, yet the result is 10 % of 1000 and not of 1100:
    // tax is not taxed again.
    EXPECT_EQ(kin(0, 3), 100);
    EXPECT_EQ(kin(0, 4), 1200);  // lines 1 to 3: the subtotal stops at itself
    EXPECT_EQ(number(headerRow("FrmMisT"), "fKin"), 1500);
    EXPECT_EQ(number(headerRow("FrmMisT"), "fZei"), 200);

    // Each tax line's base moves by the link line's change alone, not by the other tax line's.
    setLine(1, 1, {{"fKin", "2000"}, {"fTeiKin", 2400}}, "FrmMisT");
    recalcItem(1, "FrmMisT");
    EXPECT_EQ(kin(0, 2), 200);
    EXPECT_EQ(kin(0, 3), 200);
    EXPECT_EQ(number(lineRow(0, 3, "FrmMisT"), "fMasTan"), 2000);
    EXPECT_EQ(kin(0, 4), 2400);
    EXPECT_EQ(number(lineRow(0, 4, "FrmMisT"), "fTeiKin"), 2400);
    expectHeader({{"fKin", 2700}, {"fZei", 400}, {"fTeiKin", 2400}}, "FrmMisT");

    // The link line after the subtotal is outside the subtotal's walk.
    setLine(2, 1, {{"fKin", "400"}}, "FrmMisT");
    recalcItem(2, "FrmMisT");
    EXPECT_EQ(kin(0, 4), 2400);
    expectHeader({{"fKin", 2800}, {"fZei", 400}, {"fTeiKin", 2400}}, "FrmMisT");

    // A full refill of item 0 finds nothing to correct.
    recalcItem(0, "FrmMisT");
    EXPECT_EQ(kin(0, 2), 200);
    EXPECT_EQ(kin(0, 3), 200);
    EXPECT_EQ(kin(0, 4), 2400);
    EXPECT_EQ(number(lineRow(0, 4, "FrmMisT"), "fTeiKin"), 2400);
    expectHeader({{"fKin", 2800}, {"fZei", 400}, {"fTeiKin", 2400}}, "FrmMisT");
    // The other estimate's 8 % truncated tax is untouched.
    expectLine(2, 5, {{"fKin", 1041}, {"fMasTan", 13020}});
}

// A roll-up that stopped half way would leave item, link line and header contradicting each other,
// so RecalcTotals has to change all of them or none.
TEST_F(LinkLineTest, AFailurePartWayLeavesEveryRowAsItWas) {
    setLine(0, 4, {{"fKin", "abc"}}, "FrmMisT");  // the subtotal over the link line holds no number
    setLine(1, 1, {{"fKin", "2000"}}, "FrmMisT");
    EXPECT_THROW(totals->RecalcTotals("FrmMisT", 1), db::Error);
    // Item 1 could have been summed to 2000, as the bad number lies in its parent, but that row
    // too has to keep its old total.
    EXPECT_EQ(number(itemRow(1, "FrmMisT"), "fTKin"), 1000);
    EXPECT_EQ(kin(0, 1), 1000);
    EXPECT_EQ(kin(0, 2), 100);
    expectHeader({{"fKin", 1500}, {"fZei", 200}, {"fTeiKin", 1200}}, "FrmMisT");

    // Nothing is left half-edited: once the line is mended the same call goes through.
    setLine(0, 4, {{"fKin", "1200"}}, "FrmMisT");
    totals->RecalcTotals("FrmMisT", 1);
    EXPECT_EQ(number(itemRow(1, "FrmMisT"), "fTKin"), 2000);
    EXPECT_EQ(kin(0, 4), 2400);
    expectHeader({{"fKin", 2700}, {"fZei", 400}, {"fTeiKin", 1200}}, "FrmMisT");

    // A failure inside a walk of item 1's lines leaves no range behind: item 0's lines are found.
    setLine(1, 1, {{"fKin", "x"}}, "FrmMisT");
    EXPECT_THROW(totals->RecalcTotals("FrmMisT", 1), db::Error);
    setLine(0, 1, {{"fKin", "3000"}}, "FrmMisT");
    // 10 % of 3000 is 300. Were the line table still limited to item 1, the tax line of item 0
    // would not be found and would keep its 200.
    totals->RecalcSubtotalAndTaxLines("FrmMisT", 0);
    EXPECT_EQ(kin(0, 2), 300);
}

// Items 5 and 6 of a damaged estimate link each other.
TEST_F(TotalsTest, ParentChainThatComesBackOnItselfIsReportedAndChangesNothing) {
    addHeader("FrmMisC", 8, "1");
    addItem("FrmMisC", 5, 6);
    addItem("FrmMisC", 6, 5);
    addLine("FrmMisC", 5, 1, {{"fGyoKu", 0}, {"fHinCD", "1001"}, {"fKin", "100"}});
    addLine("FrmMisC", 5, 2, {{"fGyoKu", 0}, {"fHinCD", "6"}, {"fMSu", "1"}, {"fGSu", "1"}});
    addLine("FrmMisC", 6, 1, {{"fGyoKu", 0}, {"fHinCD", "5"}, {"fMSu", "1"}, {"fGSu", "1"}});

    // Following the links from 5 to 6 and back to 5 would never end, so the repeat has to be
    // noticed. The error must come before a row is written, not after the first lap.
    EXPECT_THROW(totals->RecalcTotals("FrmMisC", 5), core::ItemTreeError);
    expectItem(5, {}, "FrmMisC");
    expectItem(6, {}, "FrmMisC");
    expectLine(6, 1, {}, "FrmMisC");
    expectHeader({}, "FrmMisC");
    EXPECT_TRUE(host.posted.empty());
}

}  // namespace
