/*
 * Checks the calculations behind the Excel pages without a database or a workbook: number texts
 * and cells, cover amounts, name splitting and the page plan. Number texts and number cells must
 * agree, since a cell stores the rounded value that its text shows. The planner is given line
 * amounts item by item and keeps row, worksheet and page number between calls, so the items have
 * to be planned in print order. The last test counts the breaks from line counts alone, by the
 * same paging rules.
 */
#include "export/excelpages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/text/cp932.h"

using core::Money;
using namespace exports;

namespace {

// A tick is a ten-thousandth of a yen, so 1500.5 yen are 15005000 ticks.
Money yen(std::int64_t units) {
    return Money::fromTicks(units * Money::kScale);
}

TEST(ExcelNumberTexts, ThreePatterns) {
    const struct {
        double value;
        // Whole yen, with halves away from zero: 0.5 gives "1" and -1234.5 gives "-1,235". What
        // rounds to 0 gives an empty text without a sign, as -0.4 does.
        const char* amount;
        // Up to three decimals, with no 0 before the point and no trailing zeros: 1234.5678 gives
        // "1,234.568", 0.25 gives ".25".
        const char* quantity;
        // One decimal at most: 1234.55 gives "1,234.6" and 2 gives "2".
        const char* price;
    } cases[] = {
        {0, "", "", ""},
        {-0.4, "", "-.4", "-.4"},
        {0.5, "1", ".5", ".5"},
        {0.25, "", ".25", ".3"},
        {1.5, "2", "1.5", "1.5"},
        {2, "2", "2", "2"},
        {1234.5678, "1,235", "1,234.568", "1,234.6"},
        {-1234.5, "-1,235", "-1,234.5", "-1,234.5"},
        {1234.55, "1,235", "1,234.55", "1,234.6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExcelNumberText(kAmountPattern, c.value), c.amount) << c.value;
        EXPECT_EQ(ExcelNumberText(kQuantityPattern, c.value), c.quantity) << c.value;
        EXPECT_EQ(ExcelNumberText(kPricePattern, c.value), c.price) << c.value;
    }
}

// A number cell holds the value its text shows, in a format that shows it as that text.
TEST(ExcelNumberCells, ValueAndFormatAsTheTextShowsIt) {
    const struct {
        std::string_view pattern;
        double value;
        // Rounded the way the text is, so that a sum over the cells adds up what is shown:
        // 1234.5678 in an amount cell is stored as 1235.
        double stored;
        // Has as many decimals as are left after rounding: 12.5 gets one, the price 1234.04
        // becomes 1234 and gets none.
        const char* format;
    } cases[] = {
        {kAmountPattern, 197500, 197500, "#,###"},
        {kAmountPattern, 1234.5678, 1235, "#,###"},
        {kAmountPattern, -1234.5, -1235, "#,###"},
        {kAmountPattern, -0.4, 0, "#,###"},
        {kAmountPattern, 0, 0, "#,###"},
        {kQuantityPattern, 12.5, 12.5, "#,###.0"},
        {kQuantityPattern, 1234.5678, 1234.568, "#,###.000"},
        {kQuantityPattern, 0.25, 0.25, "#,###.00"},
        {kQuantityPattern, 3, 3, "#,###"},
        {kQuantityPattern, -0.4, -0.4, "#,###.0"},
        {kPricePattern, 1234.55, 1234.6, "#,###.0"},
        {kPricePattern, 1234.04, 1234, "#,###"},
        {kPricePattern, 0.25, 0.3, "#,###.0"},
    };
    for (const auto& c : cases) {
        const ExcelNumberCell cell = ExcelNumberCellOf(c.pattern, c.value);
        ASSERT_TRUE(cell.number.has_value()) << c.value;
        EXPECT_EQ(*cell.number, c.stored) << c.pattern << " " << c.value;
        EXPECT_EQ(cell.format, c.format) << c.pattern << " " << c.value;
    }
}

// Amounts of fifteen digits and more (in ten-thousandths) take the text's way: the same cell.
TEST(ExcelNumberCells, LargeAmounts) {
    // 99,999,999,999 yen make 999,999,999,990,000 ticks, fifteen digits, and the other values are
    // longer. std::round takes halves away from zero as the amount pattern does, so 123456789012.5
    // expects 123456789013.
    for (const double value : {99'999'999'999.0, 5e11, -2.5e12, 123'456'789'012.5}) {
        const ExcelNumberCell cell = ExcelNumberCellOf(kAmountPattern, value);
        ASSERT_TRUE(cell.number.has_value()) << value;
        EXPECT_EQ(*cell.number, std::round(value)) << value;
        EXPECT_EQ(cell.format, "#,###") << value;
    }
}

TEST(ExcelNumberTexts, FieldsThatAreNoNumber) {
    EXPECT_FALSE(DetailNumberCellOf(kAmountPattern, "").number);
    EXPECT_EQ(DetailNumberCellOf(kAmountPattern, "").text, "");
    EXPECT_FALSE(DetailNumberCellOf(kAmountPattern, "  ").number);
    EXPECT_EQ(DetailNumberCellOf(kAmountPattern, "  ").text, "");
    EXPECT_EQ(DetailNumberCellOf(kAmountPattern, "12000").number, 12000);
    EXPECT_EQ(DetailNumberCellOf(kAmountPattern, "12000").format, "#,###");
    EXPECT_FALSE(DetailNumberCellOf(kPricePattern, "別途").number);
    EXPECT_EQ(DetailNumberCellOf(kPricePattern, "別途").text, "別途");
    // A field has to be a number to its end; this one only begins with digits and stays a text.
    EXPECT_FALSE(DetailNumberCellOf(kQuantityPattern, "00420/2").number);
    // Words and empty fields carry 0, so a page total can run on past them.
    EXPECT_EQ(CarryAmountOf("別途"), Money{});
    EXPECT_EQ(CarryAmountOf(""), Money{});
    EXPECT_EQ(CarryAmountOf("1500.5"), Money::fromTicks(15005000));
}

TEST(ExcelCover, AmountsByTaxModeAndRounding) {
    const struct {
        // 1 adds tax to kin (10800 × 8 % = 864), 2 takes zei out of kin (10800 - 800 = 10000), 3
        // divides souKin by 1.08 (10800 gives 10000). 0 and 4 give zeros whatever the fields hold.
        int zSyori;
        // 1 rounds to the nearest yen, 2 truncates, 3 rounds up: 800.08 gives 800, 800 and 801. In
        // tax mode 3 the amount before tax is rounded and the tax is the rest, so 9260.19 rounded
        // up to 9261 leaves 10001 - 9261 = 740.
        int zHasu;
        double kin, zei, souKin;
        std::int64_t amount, tax, total;
    } cases[] = {
        {1, 1, 10800, 0, 0, 10800, 864, 11664},
        {2, 1, 10800, 800, 0, 10000, 800, 10800},
        {3, 1, 0, 0, 10800, 10000, 800, 10800},
        {0, 1, 10800, 800, 11664, 0, 0, 0},
        {4, 1, 10800, 800, 11664, 0, 0, 0},
        // 10001 × 8 % = 800.08; 10001 / 1.08 = 9260.19
        {1, 1, 10001, 0, 0, 10001, 800, 10801},
        {1, 2, 10001, 0, 0, 10001, 800, 10801},
        {1, 3, 10001, 0, 0, 10001, 801, 10802},
        {3, 1, 0, 0, 10001, 9260, 741, 10001},
        {3, 2, 0, 0, 10001, 9260, 741, 10001},
        {3, 3, 0, 0, 10001, 9261, 740, 10001},
    };
    for (const auto& c : cases) {
        const core::TaxTotals a = CoverAmountsOf(c.zSyori, c.zHasu, 8, c.kin, c.zei, c.souKin);
        EXPECT_EQ(a.excluding, yen(c.amount)) << c.zSyori << "/" << c.zHasu << " " << c.kin;
        EXPECT_EQ(a.tax, yen(c.tax)) << c.zSyori << "/" << c.zHasu << " " << c.kin;
        EXPECT_EQ(a.including, yen(c.total)) << c.zSyori << "/" << c.zHasu << " " << c.kin;
    }
    // 5005 × 10 % = 500.5: half away from zero in mode 0, truncated in mode 2.
    EXPECT_EQ(CoverAmountsOf(1, 0, 10, 5005, 0, 0).tax, yen(501));
    EXPECT_EQ(CoverAmountsOf(1, 2, 10, 5005, 0, 0).tax, yen(500));
}

TEST(ExcelLines, BlankUnitPriceForOneShiki) {
    const struct {
        // Compared as a number, so "1.0" counts as 1, while an empty quantity does not.
        const char* quantity;
        // Plain spaces around the unit are ignored; an ideographic space is not, and "１式" with its
        // own digit is a different unit.
        const char* unit;
        bool blank;
    } cases[] = {
        {"1", "式", true},   {"1", " 式 ", true},  {"1", "式\u3000", false},
        {"1.0", "式", true}, {"1", "１式", false}, {"1.5", "式", false},
        {"2", "式", false},  {"1", "m", false},    {"", "式", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlankUnitPrice(true, c.quantity, c.unit), c.blank) << c.quantity << "|" << c.unit;
    }
    EXPECT_FALSE(BlankUnitPrice(false, "1", "式"));
}

TEST(ExcelLines, NameAndSpecification) {
    const struct {
        const char* mei;
        // 1 cuts at the first underscore and leaves later ones in the specification, whatever the
        // flag: A_B_C gives A and B_C. 0 and -1 keep everything in the name cell.
        int split;
        // Matters when nothing is split: true turns the first underscore into a space, giving "A
        // B_C", and false leaves the name as it is.
        bool flag;
        const char* name;
        const char* spec;
    } cases[] = {
        {"ABC_DEF", 1, true, "ABC", "DEF"}, {"ABC", 1, true, "ABC", ""},
        {"A_B_C", 1, true, "A", "B_C"},     {"A_B_C", 1, false, "A", "B_C"},
        {"A_B_C", 0, true, "A B_C", ""},    {"A_B_C", 0, false, "A_B_C", ""},
        {"ABC", 0, true, "ABC", ""},        {"A_B_C", -1, true, "A B_C", ""},
    };
    for (const auto& c : cases) {
        const NameSpec cells = NameSpecCells(c.mei, c.split, c.flag);
        EXPECT_EQ(cells.name, c.name) << c.mei << " " << c.split << c.flag;
        EXPECT_EQ(cells.spec, c.spec) << c.mei << " " << c.split << c.flag;
    }
    // "＼" is 0x81 0x5F in CP932: its second byte is the underscore's code, yet no split point.
    ASSERT_EQ(text::toSjis("＼"), "\x81\x5f");
    // The split has to go by characters; a search for the byte 0x5F would cut 管＼材 in the middle of
    // its second character.
    EXPECT_EQ(NameSpecCells("管＼材_仕様", 1, true).name, "管＼材");
    EXPECT_EQ(NameSpecCells("管＼材_仕様", 1, true).spec, "仕様");
}

std::vector<Money> amounts(std::initializer_list<std::int64_t> units) {
    std::vector<Money> out;
    for (const auto u : units) {
        out.push_back(yen(u));
    }
    return out;
}

// At 100 yen a line a foot total also tells how many lines it covers: 800 yen are eight.
std::vector<Money> ones(std::size_t n) {
    return std::vector<Money>(n, yen(100));
}

TEST(ExcelPagePlanner, FullFirstPageEndsWithTheTotal) {
    // A heading in 20 with 8 slots puts the lines in 21 to 28 and the foot in 29; row 30 stays
    // blank and 31 begins the next page. Eight lines fill the page exactly and must not bring a
    // second, empty one.
    PagePlanner planner({.firstHeadingRow = 20, .firstCapacity = 8, .laterCapacity = 30});
    const PlannedItem item = planner.planItem(0, ones(8));
    ASSERT_EQ(item.pages.size(), 1u);
    const PlannedPage& p = item.pages[0];
    EXPECT_FALSE(p.titleRow) << "no page head on the first page";
    EXPECT_EQ(p.headingRow, 20);
    EXPECT_EQ(p.lines.front(), (std::pair<std::size_t, int>{0, 21}));
    EXPECT_EQ(p.lines.back(), (std::pair<std::size_t, int>{7, 28}));
    EXPECT_EQ(p.footRow, 29);
    EXPECT_TRUE(p.itemEnds);
    EXPECT_EQ(p.footTotal, yen(800));
    EXPECT_EQ(p.breakRow, 31);
    // This is the number that the next page will get, not the number of pages planned.
    EXPECT_EQ(planner.pageNumber(), 2);
}

TEST(ExcelPagePlanner, OneLineMoreCarriesToTheNextPage) {
    for (const bool carryIn : {false, true}) {
        PagePlanner planner(
            {.firstHeadingRow = 20, .firstCapacity = 8, .laterCapacity = 30, .carryIn = carryIn});
        const PlannedItem item = planner.planItem(0, amounts({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        ASSERT_EQ(item.pages.size(), 2u);
        const PlannedPage& first = item.pages[0];
        EXPECT_FALSE(first.itemEnds) << "次葉";
        EXPECT_EQ(first.footRow, 29);
        EXPECT_EQ(first.footTotal, yen(36));
        const PlannedPage& second = item.pages[1];
        EXPECT_EQ(second.pageNumber, 2);
        EXPECT_EQ(second.pageNumberRow, 31);
        EXPECT_EQ(second.titleRow, 32);
        EXPECT_EQ(second.itemNameRow, 33);
        EXPECT_EQ(second.headingRow, 34);
        EXPECT_EQ(second.carryInRow.has_value(), carryIn);
        const int firstLine = carryIn ? 36 : 35;
        if (carryIn) {
            EXPECT_EQ(second.carryInRow, 35);
            EXPECT_EQ(second.carryIn, yen(36));
        }
        ASSERT_EQ(second.lines.size(), 1u);
        EXPECT_EQ(second.lines[0], (std::pair<std::size_t, int>{8, firstLine}));
        EXPECT_EQ(second.footRow, 34 + 30 + 1) << "the foot's fixed row";
        EXPECT_TRUE(second.itemEnds);
        EXPECT_EQ(second.footTotal, yen(45));
    }
}

TEST(ExcelPagePlanner, NoCarryInWhileTheCarryIsZero) {
    PagePlanner planner({.firstHeadingRow = 5, .firstCapacity = 2, .laterCapacity = 3, .carryIn = true});
    // The first page adds up to 0, so the second has no carry-in row although the option is on.
    const PlannedItem item = planner.planItem(0, amounts({0, 0, 7}));
    ASSERT_EQ(item.pages.size(), 2u);
    EXPECT_FALSE(item.pages[1].carryInRow);
    EXPECT_EQ(item.pages[1].footTotal, yen(7));
}

TEST(ExcelPagePlanner, WithoutPageBreaksAnItemIsOneBlock) {
    PagePlanner planner({.firstHeadingRow = 10, .firstCapacity = 3, .laterCapacity = 3, .pageBreak = false});
    const PlannedItem first = planner.planItem(0, ones(12));
    ASSERT_EQ(first.pages.size(), 1u);
    EXPECT_EQ(first.pages[0].footRow, 10 + 12 + 1) << "directly below the last line";
    EXPECT_FALSE(first.pages[0].breakRow);
    EXPECT_FALSE(first.pages[0].pageNumberRow);
    EXPECT_EQ(first.pages[0].footTotal, yen(1200));
    const PlannedItem second = planner.planItem(3, ones(2));
    ASSERT_EQ(second.pages.size(), 1u);
    // The foot is in 23, and 25 stays reserved for a page number that is not written, so the title
    // comes in 26.
    EXPECT_EQ(second.pages[0].titleRow, 26);
    EXPECT_FALSE(second.pages[0].pageNumberRow);
    EXPECT_EQ(planner.pageNumber(), 1);
}

TEST(ExcelPagePlanner, PageNumbersRunOnAcrossItemsAndSheets) {
    PagePlanner planner(
        {.firstHeadingRow = 10, .firstCapacity = 2, .laterCapacity = 2, .sheetPerItem = true});
    const PlannedItem zero = planner.planItem(0, ones(3));
    EXPECT_FALSE(zero.newSheet);
    ASSERT_EQ(zero.pages.size(), 2u);
    // An item without lines uses up a worksheet but no page number: item 0 has pages 1 and 2, and
    // item 2 goes on with 3.
    const PlannedItem empty = planner.planItem(1, {});
    EXPECT_TRUE(empty.newSheet) << "an item without lines still gets its worksheet";
    EXPECT_TRUE(empty.pages.empty());
    const PlannedItem third = planner.planItem(2, ones(1));
    EXPECT_TRUE(third.newSheet);
    EXPECT_EQ(third.sheet, 2u);
    ASSERT_EQ(third.pages.size(), 1u);
    EXPECT_EQ(third.pages[0].pageNumber, 3);
    EXPECT_EQ(third.pages[0].pageNumberRow, 1) << "row 1 of the new worksheet";
    EXPECT_EQ(third.pages[0].titleRow, 2);
    EXPECT_EQ(third.pages[0].headingRow, 4);
    EXPECT_EQ(planner.sheetCount(), 3u);
}

TEST(ExcelPagePlanner, CoverOfItsOwnGivesTheFirstPageAHead) {
    // With the cover on its own page, the first page gets a full head: number in 40 - 1 = 39,
    // title in 40, name in 40 + 2 = 42, heading in 43. The firstCapacity of 24 has no effect here.
    PagePlanner planner({.firstHeadingRow = 40,
                         .firstCapacity = 24,
                         .laterCapacity = 2,
                         .coverOwnPage = true,
                         .itemNameGap = 2});
    const PlannedItem item = planner.planItem(0, ones(2));
    ASSERT_EQ(item.pages.size(), 1u);
    EXPECT_EQ(item.pages[0].pageNumberRow, 39);
    EXPECT_EQ(item.pages[0].titleRow, 40);
    EXPECT_EQ(item.pages[0].itemNameRow, 42);
    EXPECT_EQ(item.pages[0].headingRow, 43);
    EXPECT_EQ(item.pages[0].footRow, 43 + 2 + 1) << "the later pages' capacity from the first head on";
}

TEST(ExcelPagePlanner, PlannedBreakCountsPerWorksheet) {
    // Pairs of item number and line count. At 2 slots a page, 3, 0 and 5 lines make 2, 0 and 3
    // pages, and each page brings one break.
    const std::vector<std::pair<int, std::size_t>> items = {{0, 3}, {1, 0}, {2, 5}};
    struct Case {
        bool pageBreak;
        bool sheetPerItem;
        // Adds the break after the cover to the first worksheet's count, even with page breaks
        // switched off.
        bool coverBreak;
        std::vector<int> breaks;
    };
    for (const Case& c : std::vector<Case>{{true, false, false, {5}},
                                           {true, false, true, {6}},
                                           {true, true, false, {2, 0, 3}},
                                           {true, true, true, {3, 0, 3}},
                                           {false, false, true, {1}},
                                           {false, true, false, {0, 0, 0}}}) {
        const PagePlanParams params{.firstHeadingRow = 10,
                                    .firstCapacity = 2,
                                    .laterCapacity = 2,
                                    .pageBreak = c.pageBreak,
                                    .sheetPerItem = c.sheetPerItem,
                                    .coverOwnPage = c.coverBreak};
        // One count per worksheet: a single sheet gives 2 + 0 + 3 = 5, and a sheet per item {2, 0,
        // 3}, where the item without lines keeps its place with 0.
        EXPECT_EQ(PlannedBreakCounts(params, items, c.coverBreak), c.breaks)
            << c.pageBreak << c.sheetPerItem << c.coverBreak;
    }
}

}  // namespace
