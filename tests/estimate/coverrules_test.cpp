/*
 * Checks the rules behind the cover sheet as plain functions: texts and numbers go in and a word,
 * a message or a stored value comes out, so no table or dialog is involved. The Check functions
 * return an empty result for an accepted code and the message to show for a refused one. The
 * parsers work the other way round: there an empty result means that the text was not accepted.
 * The tests are independent of one another, and the larger ones run through a table of cases.
 */
#include "estimate/coverrules.h"

#include <gtest/gtest.h>

namespace {

using estimate::ApplyEraYearText;
using estimate::EraYearText;
using estimate::LabourPriceText;

TEST(CoverWords, CodesGiveTheirWordsAndOtherCodesNone) {
    EXPECT_EQ(estimate::RoundingWord("1"), "四捨五入");
    EXPECT_EQ(estimate::RoundingWord("3"), "切り上げ");
    EXPECT_EQ(estimate::TaxModeWord("2"), "自動計算しない");
    EXPECT_EQ(estimate::TaxModeWord("3"), "消費税込み");
    EXPECT_EQ(estimate::OrderStatusWord("3"), "失注");
    EXPECT_EQ(estimate::PriceKindWord("2"), "原価");
    EXPECT_EQ(estimate::HonorificFor("2"), "様");
    // Code 4 is an accepted honorific code, as the code table below shows, yet it has no word of
    // its own; title 3 gives an empty word in the same way.
    EXPECT_EQ(estimate::HonorificFor("4"), "");
    EXPECT_EQ(estimate::PrintTitleFor("1"), "御見積書");
    EXPECT_EQ(estimate::PrintTitleFor("2"), "御請求書");
    EXPECT_EQ(estimate::PrintTitleFor("3"), "");
    // 0 and 4 lie on either side of the codes, and "11" shows that the whole text must match, not
    // just its first character.
    for (const char* other : {"", "0", "4", "11", "a"}) {
        EXPECT_EQ(estimate::RoundingWord(other), "") << other;
        EXPECT_EQ(estimate::TaxModeWord(other), "") << other;
    }
}

TEST(CoverCodes, EachFieldAcceptsItsCodesOnly) {
    struct Case {
        const char* text;
        bool rounding, priceKind, honorific, orderStatus;
    };
    // Empty text separates the fields: price kind and order status may be left blank, rounding and
    // honorific may not. Code 4 is valid for the honorific alone.
    const Case cases[] = {
        {"1", true, true, true, true},     {"3", true, true, true, true},
        {"4", false, false, true, false},  {"", false, true, false, true},
        {"0", false, false, false, false}, {"12", false, false, false, false},
        {"a", false, false, false, false},
    };
    for (const auto& c : cases) {
        // The check returns a message on refusal, so the negation turns it into "accepted" for
        // comparison with the table.
        EXPECT_EQ(!estimate::CheckRoundingCode(c.text), c.rounding) << c.text;
        EXPECT_EQ(!estimate::CheckPriceKindCode(c.text), c.priceKind) << c.text;
        EXPECT_EQ(!estimate::CheckHonorificCode(c.text), c.honorific) << c.text;
        EXPECT_EQ(!estimate::CheckOrderStatusCode(c.text), c.orderStatus) << c.text;
    }
    EXPECT_EQ(*estimate::CheckRoundingCode("5"), estimate::kMsgRoundingCode);
    EXPECT_EQ(*estimate::CheckHonorificCode("5"), estimate::kMsgHonorificCode);
}

TEST(CoverCodes, TaxModeOneIsRefusedWhileTheLinesHoldTax) {
    // A tax total of 0 leaves every mode open; 500 closes mode 1 but not modes 2 and 3. A code
    // outside the range gets its own message even without tax.
    EXPECT_FALSE(estimate::CheckTaxModeCode("1", 0));
    EXPECT_FALSE(estimate::CheckTaxModeCode("2", 500));
    EXPECT_FALSE(estimate::CheckTaxModeCode("3", 500));
    EXPECT_EQ(*estimate::CheckTaxModeCode("1", 500), estimate::kMsgTaxLinesPresent);
    EXPECT_EQ(*estimate::CheckTaxModeCode("4", 0), estimate::kMsgTaxModeCode);
}

TEST(CoverCodes, AnInvoiceWithPaymentsKeepsItsTitle) {
    // (new code, current code, fNyuKu, fNyukin) -> refused with
    struct Case {
        const char* code;
        const char* current;
        int nyuKu;
        double nyukin;
        std::optional<std::string_view> refusal;
    };
    // Leaving title 2 is refused when fNyuKu is 0 and fNyukin is not 0. The accepted rows each
    // break one part of that condition.
    const Case cases[] = {
        {"1", "2", 0, 1000, estimate::kMsgInvoiceHasPayments},
        {"3", "2", 0, 1000, estimate::kMsgInvoiceHasPayments},
        {"2", "2", 0, 1000, std::nullopt},  // staying an invoice
        {"1", "2", 1, 1000, std::nullopt},  // payments typed on the cover, not summed from lines
        {"1", "2", 0, 0, std::nullopt},
        {"2", "1", 0, 1000, std::nullopt},
        {"9", "1", 0, 0, estimate::kMsgPrintTitleCode},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(estimate::CheckPrintTitleCode(c.code, c.current, c.nyuKu, c.nyukin), c.refusal)
            << c.code << " from " << c.current;
    }
}

TEST(CoverDate, EraYearShownAndStored) {
    // The shown year is the western year minus the era's base, 2024 - 2018 = 6. The base is the
    // year before the era began, so a difference of 0 is no valid year and shows blank.
    EXPECT_EQ(EraYearText(2024, 2018), "6");   // 令和6
    EXPECT_EQ(EraYearText(2019, 1988), "31");  // 平成31
    EXPECT_EQ(EraYearText(1989, 1925), "64");  // 昭和64
    EXPECT_EQ(EraYearText(std::nullopt, 2018), "");
    EXPECT_EQ(EraYearText(0, 2018), "");
    EXPECT_EQ(EraYearText(2018, 2018), "");

    struct Case {
        const char* text;
        int wa2, settingsWa;
        int yy2, storedWa2;
    };
    // Storing adds the base back: 31 with base 1988 gives 2019, although the settings hold 2018.
    const Case cases[] = {
        {"6", 2018, 2018, 2024, 2018},
        {"31", 1988, 2018, 2019, 1988},  // a Heisei estimate keeps its era
        {"1", 2018, 2018, 2019, 2018},
        {"0", 1988, 2018, 0, 2018},  // year 0 takes the settings record's era again
        {"", 1988, 2018, 0, 2018},
    };
    for (const auto& c : cases) {
        const auto year = ApplyEraYearText(c.text, c.wa2, c.settingsWa);
        // The result is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(year) << c.text;
        EXPECT_EQ(year->fYY2, c.yy2) << c.text;
        EXPECT_EQ(year->fWa2, c.storedWa2) << c.text;
    }
    EXPECT_FALSE(ApplyEraYearText("x", 2018, 2018));
}

// Anything but one to three digits is ordinary text, so the caller can keep it as typed.
TEST(CoverConditions, OneToThreeDigitsNameARemark) {
    EXPECT_EQ(estimate::RemarkCode("12"), 12);
    EXPECT_EQ(estimate::RemarkCode("1"), 1);
    EXPECT_EQ(estimate::RemarkCode("999"), 999);
    EXPECT_FALSE(estimate::RemarkCode("1234"));
    EXPECT_FALSE(estimate::RemarkCode(""));
    EXPECT_FALSE(estimate::RemarkCode("1a"));
    EXPECT_FALSE(estimate::RemarkCode("工事"));
}

TEST(CoverLabourPrice, TypedExpressionsStoreTheirValue) {
    struct Case {
        const char* text;
        const char* current;
        std::optional<std::string> stored;
    };
    // A leading operator works on the current price, so "-500" on 1500 is a subtraction giving
    // 1000, not a negative price. Without one the current price is ignored. Empty text and an
    // empty current price both count as 0. The length limit applies to the result: 1250.5 takes
    // exactly six characters, 21500.5 takes seven.
    const Case cases[] = {
        {"*2", "1500", "3000"},
        {"+500", "1500", "2000"},
        {"-500", "1500", "1000"},
        {"/4", "1500", "375"},
        {"1000+500", "0", "1500"},
        {"2500", "1500", "2500"},
        {"", "1500", "0"},
        {"*2", "", "0"},
        {"10/4", "0", "2.5"},
        {"1/0", "0", std::nullopt},  // divides by zero
        {"/0", "1500", std::nullopt},
        {"(1+2", "0", std::nullopt},       // unbalanced
        {"2**3", "0", std::nullopt},       // two operators
        {"1500*1000", "0", std::nullopt},  // 1500000 does not fit the six-byte field
        {"1250.5", "0", "1250.5"},         // a fraction the field holds
        {"21500.5", "0", std::nullopt},    // one it does not: refused, never 215005 or 21500
        {"*1.5", "3000", "4500"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LabourPriceText(c.text, c.current), c.stored) << c.text << " on " << c.current;
    }
}

TEST(CoverLabourPrice, DisplayGroupsAndBlanksZero) {
    EXPECT_EQ(estimate::LabourPriceDisplay("15000"), "15,000");
    EXPECT_EQ(estimate::LabourPriceDisplay("2.5"), "2.5");
    // Zero is stored as "0" but shown blank, the same as an empty field.
    EXPECT_EQ(estimate::LabourPriceDisplay("0"), "");
    EXPECT_EQ(estimate::LabourPriceDisplay(""), "");
}

}  // namespace
