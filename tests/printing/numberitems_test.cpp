/*
 * Checks how amounts, quantities and prices become label captions on a print form, and how item
 * numbers and grid texts are classed. The NumberItems tests put labels on a form, let a printing
 * formatter write into them and compare the captions read back. The ItemClasses tests call plain
 * functions and need neither form nor table. The decimals for quantities and prices are globals in
 * core, so what one test leaves in them holds for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rounding.h"
#include "layouteditor/itemcatalogue.h"
#include "printing/numberitems.h"
#include "reporttables.h"

namespace {

using core::Money;
using printing::FormatNumberItem;
using printing_test::ReportTablesTest;

Money yen(double value) {
    return Money::fromReal(value);
}

// `right` is the justification of the main label; the other two say whether the labels with suffix
// B and C are made. With the defaults, `{}` in a case means a right-justified main label and both
// companions.
struct Companions {
    bool right = true;
    bool b = true;
    bool c = true;
};

// The two numbers and three flags go to the formatter as they stand. In the expected texts an
// empty string means that the label is not on the form, a single space that it is there with
// nothing to show.
struct NumberCase {
    const char* what;
    Companions labels;
    double value;
    bool align;
    int decimals;
    bool dropZero;
    bool blankZero;
    const char* main;
    const char* fraction;  // "B"
    const char* whole;     // "C"
};

class NumberItems : public ReportTablesTest {};

TEST_F(NumberItems, FormatNumberItemPlacesTheValue) {
    const Companions plain{.right = true, .b = false, .c = false};
    const Companions left{.right = false};
    const Companions onlyC{.right = true, .b = false, .c = true};
    // The decimals asked for are a minimum, up to three places: with 2, 1.5 gives 1.50 and 1.234
    // stays, while 1.2346 rounds to 1.235. Aligned, 12.5 splits into 12 and .50, but 12.345 has
    // too many places and goes undivided to C. Without a right-justified main label or without B
    // there is no split.
    const std::vector<NumberCase> cases = {
        {"c 2, unaligned", plain, 1.5, false, 2, false, false, "1.50", "", ""},
        {"more places than c", plain, 1.234, false, 2, false, false, "1.234", "", ""},
        {"four places, three shown", plain, 1.2346, false, 2, false, false, "1.235", "", ""},
        {"integer, c 0", plain, 12, false, 0, false, false, "12", "", ""},
        {"drop zero", plain, 12.5, false, 2, true, false, "12.5", "", ""},
        {"drop zero, whole", plain, 12, false, 2, true, false, "12", "", ""},
        {"zero printed", plain, 0, false, 2, false, false, "0.00", "", ""},
        {"zero blank", {}, 0, true, 2, false, true, " ", " ", " "},
        {"negative", plain, -1234.5, false, 1, false, false, "-1234.5", "", ""},
        {"aligned", {}, 12.5, true, 2, false, false, "12", ".50", " "},
        {"aligned, long value in C", {}, 12.345, true, 2, false, false, " ", " ", "12.345"},
        {"aligned, drop zero", {}, 12.5, true, 2, true, false, "12", ".5", " "},
        {"aligned, drop zero, whole", {}, 12, true, 2, true, false, "12", " ", " "},
        {"aligned, whole", {}, 12, true, 3, false, false, "12", ".000", " "},
        {"aligned, negative", {}, -12.25, true, 2, false, false, "-12", ".25", " "},
        {"aligned, negative below one", {}, -0.5, true, 2, false, false, "-0", ".50", " "},
        {"aligned, c 0", {}, 12.5, true, 0, false, false, "12.5", " ", " "},
        {"aligned, left label", left, 12.5, true, 2, false, false, "12.50", " ", " "},
        {"aligned without companions", plain, 12.5, true, 2, false, false, "12.50", "", ""},
        {"aligned with C only", onlyC, 12.5, true, 2, false, false, "12.50", "", " "},
    };
    for (const NumberCase& c : cases) {
        // A new form each time, since labels of an earlier case would otherwise still be found
        // where a case wants none.
        printing::TFrmQr0 form;
        auto add = [&form](const std::string& name, bool right) {
            auto& l = form.Add<printables::TZEQRLabel>(name, &form.QRBand2);
            l.SetCaption(" ");
            l.SetAlignment(right ? printables::TAlignment::taRightJustify
                                 : printables::TAlignment::taLeftJustify);
        };
        // The formatter gets 21 and 27 and must arrive at this name: the item is padded to three
        // digits, and companions add their letter.
        add("KPr21027", c.labels.right);
        if (c.labels.b) {
            add("KPr21027B", true);
        }
        if (c.labels.c) {
            add("KPr21027C", true);
        }
        FormatNumberItem(form, 21, 27, yen(c.value), c.align, c.decimals, c.dropZero, c.blankZero);
        const auto text = [&form](const char* name) {
            const auto* l = form.Find<printables::TZEQRLabel>(name);
            return l != nullptr ? l->Caption() : std::string();
        };
        EXPECT_EQ(c.main, text("KPr21027")) << c.what;
        EXPECT_EQ(c.fraction, text("KPr21027B")) << c.what;
        EXPECT_EQ(c.whole, text("KPr21027C")) << c.what;
    }
}

TEST_F(NumberItems, QuantitiesAndPricesOfTheCurrentLine) {
    // Both are globals. The test ends by setting them to 3 and 1, so that later tests do not run
    // with two quantity decimals.
    core::QtyDecimals = 2;
    core::PriceDecimals = 1;
    addRow("M8MEISAI.DB", {{"fMisNo", "FrmMis1"},
                           {"fKouNo", 1},
                           {"fGyoNo", 1},
                           {"fMSu", "2.5"},
                           {"fGSu", ""},
                           {"fTani", "m"},
                           {"fMTan", "1200"},
                           {"fMGen", "1000.5"},
                           {"fMasTan", 1100.0},
                           {"fMasGen", 900.0},
                           {"fSouTan", 1320.0},
                           {"fTeiTan", 1500.0}});
    auto mei = table("M8MEISAI.DB");
    mei->open();
    for (const int item : {27, 45, 69, 29, 46, 51, 52, 71, 94, 95, 325}) {
        label(2, 1, item);
    }
    for (const int item : {27, 45, 69}) {
        printing::FormatQuantityItem(form_, *mei, 21, item, false, false, item == 45);
    }
    for (const int item : {29, 46, 51, 52, 71, 94, 95, 325}) {
        printing::FormatPriceItem(form_, *mei, 21, item, false, 3, false, 1, false);
    }
    EXPECT_EQ("2.50", caption(2, 1, 27));
    EXPECT_EQ(" ", caption(2, 1, 45));  // an empty cost quantity is zero, left blank
    EXPECT_EQ("2.50", caption(2, 1, 69));
    EXPECT_EQ("1320.0", caption(2, 1, 29));  // tax included in tax mode 3
    EXPECT_EQ("1000.5", caption(2, 1, 46));
    EXPECT_EQ("1100.0", caption(2, 1, 51));
    EXPECT_EQ("900.0", caption(2, 1, 52));
    // The differences are worked out from the row: 1200 less 1000.5 here, then 1200 less 1100 and
    // 1000.5 less 900.
    EXPECT_EQ("199.5", caption(2, 1, 71));
    EXPECT_EQ("100.0", caption(2, 1, 94));
    EXPECT_EQ("100.5", caption(2, 1, 95));
    EXPECT_EQ("1500.0", caption(2, 1, 325));
    core::QtyDecimals = 3;
    core::PriceDecimals = 1;
}

TEST_F(NumberItems, PriceLeftBlankForAQuantityOfOne) {
    struct Case {
        const char* msu;
        const char* gsu;
        const char* tani;
        int rule;
        const char* expected;
    };
    // With both quantities at one, rule 1 blanks the price whatever the unit, rule 2 only for the
    // unit 式, with or without its leading space, and rule 0 not at all. Quantities are compared as
    // numbers, so 1.0 is one too.
    const std::vector<Case> cases = {
        {"1", "1", " 式", 2, " "}, {"1", "1", "式", 2, " "},       {"1", "1", "m", 2, "1200.0"},
        {"1", "1", "m", 1, " "},   {"1", "1", " 式", 0, "1200.0"}, {"1", "2", " 式", 2, "1200.0"},
        {"1.0", "1", "m", 1, " "}, {"2", "1", "m", 1, "1200.0"},
    };
    int line = 0;
    for (const Case& c : cases) {
        // Rows of earlier cases stay in the table. The rising line number makes the new row the
        // last one, which is where last() goes.
        ++line;
        addRow("M8MEISAI.DB", {{"fMisNo", "FrmMis1"},
                               {"fKouNo", 1},
                               {"fGyoNo", line},
                               {"fMSu", c.msu},
                               {"fGSu", c.gsu},
                               {"fTani", c.tani},
                               {"fMTan", "1200"}});
        auto mei = table("M8MEISAI.DB");
        mei->open();
        mei->last();
        printing::TFrmQr0 form;
        auto& l = form.Add<printables::TZEQRLabel>("KPr21029", &form.QRBand2);
        l.SetCaption(" ");
        printing::FormatPriceItem(form, *mei, 21, 29, false, 1, false, c.rule, false);
        EXPECT_EQ(c.expected, l.Caption()) << c.msu << " " << c.gsu << " '" << c.tani << "' rule " << c.rule;
    }
}

// The groups are probed at their edges: 11 and 14 are amounts, while 10 and 15 are in neither
// class. Item 27 shows that a numeric item need not be an amount.
TEST(ItemClasses, NumericAndAmountItemsAtTheirBoundaries) {
    struct Case {
        int item;
        bool numeric;
        bool amount;
    };
    for (const Case& c :
         {Case{10, false, false},  Case{11, true, true},    Case{14, true, true},   Case{15, false, false},
          Case{26, false, false},  Case{27, true, false},   Case{28, false, false}, Case{29, true, false},
          Case{30, true, false},   Case{31, false, false},  Case{33, true, false},  Case{35, false, false},
          Case{43, false, false},  Case{44, true, true},    Case{45, true, false},  Case{48, true, false},
          Case{49, false, false},  Case{51, true, false},   Case{52, true, false},  Case{53, true, true},
          Case{65, true, true},    Case{66, false, false},  Case{69, true, false},  Case{70, false, false},
          Case{71, true, false},   Case{73, false, false},  Case{74, true, false},  Case{76, false, false},
          Case{77, true, false},   Case{78, false, false},  Case{79, true, false},  Case{97, true, false},
          Case{98, false, false},  Case{102, false, false}, Case{103, true, false}, Case{126, true, false},
          Case{127, false, false}, Case{141, true, false},  Case{142, false, false}}) {
        EXPECT_EQ(c.numeric, printing::IsNumericItem(c.item)) << c.item;
        EXPECT_EQ(c.amount, printing::IsAmountItem(c.item)) << c.item;
    }
}

// Amounts are compared in ticks, ten thousand to the unit, so 1,234.5 must give 12345000. A text
// with a foreign character, such as 12a4 or one with a yen mark, counts as zero, as does an empty
// one.
TEST(ItemClasses, AmountTextsOfGrids) {
    struct Case {
        const char* text;
        std::int64_t ticks;
    };
    // 0.00015 is 1.5 ticks and 0.00025 is 2.5: both go to 2, while 0.000251 is past the tie and
    // goes to 3. The last case, 123456789.5 ticks, goes up to the even 123456790.
    for (const Case& c : {Case{"1,234.5", 12345000}, Case{"", 0}, Case{"12a4", 0}, Case{"¥1,000", 0},
                          Case{"-1,000", -10000000}, Case{".5", 5000}, Case{"7.", 70000},
                          // A tie in the fifth place goes to the even digit, as written.
                          Case{"0.00015", 2}, Case{"0.00025", 2}, Case{"0.000251", 3}, Case{"-0.00015", -2},
                          Case{"12,345.67895", 123456790}}) {
        EXPECT_EQ(c.ticks, printing::ParseAmountText(c.text).ticks()) << c.text;
    }
    // Built only from characters an amount may have, yet no number: these throw, where a foreign
    // character gave zero.
    for (const char* bad : {"1-2", ".", "-", "1.2.3", ","}) {
        EXPECT_THROW(printing::ParseAmountText(bad), printing::AmountTextError) << bad;
    }
    EXPECT_THROW(printing::ParseAmountText("99999999999999999999"), core::MoneyRangeError);
}

// The layout editor's item classes and the engine's are two sets on purpose: the editor offers
// separators and the yen mark by its catalogue, the engine formats by its own. Over the engine's
// items they part only where listed, so neither gets "fixed" into the other.
TEST(ItemClasses, EditorAndEngineClassesPartOnlyWhereListed) {
    std::vector<int> numericApart;
    std::vector<int> yenApart;
    for (int item = 0; item <= 169; ++item) {
        if (printing::IsNumericItem(item) != layouteditor::IsNumericItem(item)) {
            numericApart.push_back(item);
        }
        if (printing::IsAmountItem(item) != layouteditor::IsYenItem(item)) {
            yenApart.push_back(item);
        }
    }
    // Comparing with the full list fails the test both when another item parts and when a listed
    // one no longer does.
    EXPECT_EQ(numericApart, (std::vector<int>{106, 166, 167, 168}));
    EXPECT_TRUE(printing::IsNumericItem(106));
    EXPECT_FALSE(layouteditor::IsNumericItem(106));
    EXPECT_TRUE(layouteditor::IsNumericItem(166));
    EXPECT_TRUE(yenApart.empty());
}

}  // namespace
