/*
 * Pins how numbers are turned into text and text into numbers, character by character. formatFloat
 * follows a picture of placeholders, literals and up to three sections, while floatToStr writes
 * the general text that formatFloat also falls back on when the picture is empty or the number too
 * long. Most picture tests hand a table to expectFormats. parseFloat and parseInt are the strict
 * way back: they return nullopt for text that is not entirely one number in range.
 */
#include "platform/text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FormatCase {
    const char* format;
    double value;
    const char* expected;
};

// Checks with EXPECT, so one bad row does not hide the ones after it; the message names the
// picture and the value, which the expected text alone would not tell.
void expectFormats(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(text::formatFloat(c.format, c.value), c.expected)
            << "format \"" << c.format << "\" value " << c.value;
    }
}

// "0" forces a digit and "#" allows one. Rounding comes before grouping, so 999.5 becomes 1000 and
// only then gets its comma. A point with no decimals left after it is dropped: 0.04 under "0.#" is
// "0", not "0.".
TEST(FormatFloat, PicturesOfQuantitiesPricesAndAmounts) {
    expectFormats({
        {"#,##0", 0, "0"},
        {"#,##0", 12, "12"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", -1234567, "-1,234,567"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 999999.5, "1,000,000"},
        {"#,##0.###", 1234.5, "1,234.5"},
        {"#,##0.###", 0.0005, "0.001"},
        {"#,##0.###", -0.25, "-0.25"},
        {"#,##0.####", 1234.56789, "1,234.5679"},
        {"#,##0.####", 100, "100"},
        {"#,##0.#", 0, "0"},
        {"#,##0.#", 1234.56, "1,234.6"},
        {"#,##0.#", 1234, "1,234"},
        {"#,##0.0000", 1234.5, "1,234.5000"},
        {"0.0000", 0, "0.0000"},
        {"0.0000", 1.5, "1.5000"},
        {"0.0000", -1.5, "-1.5000"},
        {"##0.0", 0, "0.0"},
        {"##0.0", 12.345, "12.3"},
        {"##0.0", 1234.5, "1234.5"},  // digits beyond the placeholders are kept
        {"####0.#", 12.34, "12.3"},
        {"0.#", 0, "0"},
        {"0.#", 0.04, "0"},
        {"#0", 12.5, "13"},
        {"#0", -12.5, "-13"},
        {"#0.###", 1.23456, "1.235"},
        {"000000", 1234, "001234"},
        {"00000", 0, "00000"},
    });
}

// "#" writes a digit only where the value has one: zero vanishes, a fraction has no leading 0.
TEST(FormatFloat, HashPlaceholdersWriteNothingForMissingDigits) {
    // A comma anywhere among the placeholders turns on grouping, even in ",#" with a single one.
    // Here too the rounded value decides: 0.4 rounds to zero and writes nothing, 0.5 writes "1".
    // Forced decimals stay without a leading zero, so 0 under ".00" is ".00".
    expectFormats({
        {"#", 0, ""},
        {"#", 7, "7"},
        {",#", 0, ""},
        {",#", 0.4, ""},
        {",#", 0.5, "1"},
        {",#", 1234567, "1,234,567"},
        {",#.##", 0.25, ".25"},
        {",#.##", 1234.567, "1,234.57"},
        {",#.###", 1234567, "1,234,567"},
        {",#.###", 0.25, ".25"},
        {",#.#", 1234.56, "1,234.6"},
        {"#.####", 0, ""},
        {".###", 0.25, ".25"},
        {".000", 0.5, ".500"},
        {".00", 0, ".00"},
        {"#,###", 1000, "1,000"},
        {",0", 0, "0"},
        {",0", 1234, "1,234"},
        {",0", 1234.5, "1,235"},
    });
}

TEST(FormatFloat, SectionsChooseByTheRoundedValue) {
    expectFormats({
        {"0.0000;;#.####", 0, ""},
        {"0.0000;;#.####", 0.00004, ""},  // rounds to zero: the zero section
        {"0.0000;;#.####", 2.25, "2.2500"},
        {"0.0000;;#.####", -2.25, "-2.2500"},  // empty negative section: positive one with "-"
        {"0.0;;#", 0, ""},
        {"0.0;;#", 33.333, "33.3"},
        {"0.##;;#", 0, ""},
        {"0.##;;#", 1.5, "1.5"},
        {",0.#;;#", 0, ""},
        {",0.#;;#", 1234.56, "1,234.6"},
        {"0;(0);'zero'", 5, "5"},
        {"0;(0);'zero'", -5, "(5)"},  // a negative section of its own writes no "-"
        {"0;(0);'zero'", 0, "zero"},
        {"0;(0);'zero'", -0.2, "zero"},
        {"0;(0)", -0.2, "0"},  // rounded to zero: no "-0"
        {"#,##0", -0.4, "0"},
        {"0.00", -0.001, "0.00"},
        {"0;0;0;'ignored'", 0, "0"},
        {"0;", -3, "-3"},
        {"0;;", 0, "0"},
    });
}

// Digits fill the placeholders from the right around the literals: 10203 in "00-00-00" is
// 01-02-03, and the surplus digit of 1234567 goes in front, giving 123-45-67. Quoted characters
// lose their meaning, so a quoted comma does not group and a quoted semicolon does not split
// sections. In "0.00.0" the second point vanishes but the zero after it still counts as a third
// decimal.
TEST(FormatFloat, LiteralsKeepTheirPlaces) {
    expectFormats({
        {"0.###%", 12.3456, "12.346%"},  // "%" is literal: the value is not scaled
        {"0.###%", 0, "0%"},
        {"\\,#.####", 1234.5, "\\1,234.5"},
        {"\\,#.####", -1234.5, "-\\1,234.5"},
        {"\\#", 0, "\\"},
        {"00-00-00", 10203, "01-02-03"},
        {"00-00-00", 1234567, "123-45-67"},
        {"0'円'", 5, "5円"},
        {"\"#,0\"0", 5, "#,05"},
        {"'a;b'0", 5, "a;b5"},
        {"0 'unclosed", 5, "5 unclosed"},
        {"0.0 kg", 2.25, "2.3 kg"},
        {"0.00.0", 1.5, "1.500"},  // only the first point counts
    });
}

// Rounding is decimal, half away from zero, on the shortest text of the value: the binary value of
// 2.675 lies just below it and would round down.
TEST(FormatFloat, RoundsTheDecimalTextHalfAwayFromZero) {
    // The text is rounded once, straight to the places wanted. Cutting 1.4999999999999998 to
    // fifteen digits first would make it 1.5 and then 2, where "1" is right. A carry may add an
    // integer digit, as in 9.995 to 10.00.
    expectFormats({
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -1.005, "-1.01"},
        {"0.00", 9.995, "10.00"},
        {"#,##0.###", 1.2345, "1.235"},
        {"##0.0", -5.55, "-5.6"},
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0", 1.4999999999999998, "1"},
        {"0.##", 0.125, "0.13"},
    });
}

TEST(FormatFloat, UsesAtMostFifteenSignificantDigits) {
    // Digits after the fifteenth are written as zeros: 12345678901234567 ends in 600, and a third
    // shows fifteen threes before its zeros. The picture holds up to 18 integer digits; from 19 on
    // it is set aside, grouping included. An empty picture or an empty first section gives the
    // general text as well.
    expectFormats({
        {"0.####################", 0.1 + 0.2, "0.3"},
        {"0", 12345678901234567.0, "12345678901234600"},
        {"#,##0", 150000000000000000.0, "150,000,000,000,000,000"},
        {"0.000000000000000000", 1.0 / 3, "0.333333333333333000"},
        {"#,##0", 1e18, "1E18"},  // 19 integer digits: the general text
        {"#,##0", -1e20, "-1E20"},
        {"", 1.5, "1.5"},
        {";0", 1.5, "1.5"},
    });
}

TEST(FormatFloat, NonFiniteValues) {
    // Values that are not finite ignore the picture and come out as fixed capital words.
    EXPECT_EQ(text::formatFloat("#,##0", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(text::formatFloat("#,##0", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(text::formatFloat("#,##0", -std::numeric_limits<double>::infinity()), "-INF");
}

TEST(FloatToStr, GeneralFifteenDigitText) {
    // Up to 15 integer digits are written out and longer numbers take an exponent. The length is
    // judged after rounding, so 999999999999999.9 becomes 1E15. On the small side 0.0001 is still
    // plain and 0.00001 is 1E-5. The exponent has no plus sign and no padding, and negative zero
    // loses its sign.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {100, "100"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {12345.678, "12345.678"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.9, "1E15"},  // rounds to 16 integer digits
        {1e15, "1E15"},
        {9999999999999999.0, "1E16"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-2.25e20, "-2.25E20"},
        {1e100, "1E100"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::floatToStr(c.value), c.expected) << c.expected;
}

// Blanks and tabs around the number are skipped, a plus sign is accepted, and digits may be absent
// on one side of the point. The comparison is exact, so the result must be the same double that
// the compiler makes of the literal.
TEST(ParseFloat, ReadsDecimalTextWhateverTheLocale) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5", 1.5},
        {" -2.25 ", -2.25},
        {"+3", 3},
        {".5", 0.5},
        {"5.", 5},
        {"1E3", 1000},
        {"1.5e-3", 0.0015},
        {"\t7\t", 7},
        {"0", 0},
        {"-0.0001", -0.0001},
        {"1e+2", 100},
        {"007", 7},
        {"1234567.8901", 1234567.8901},
    };
    for (const auto& c : cases) {
        auto v = text::parseFloat(c.text);
        // Ends the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.expected) << c.text;
    }
}

TEST(ParseFloat, RefusesWhatIsNotADecimalNumber) {
    // A thousands comma is refused, so grouped output of formatFloat cannot be read back as it is.
    // 1e400 is refused instead of becoming infinity, and "inf", "nan" and hexadecimal, which
    // strtod would take, are refused too. "+-1" shows that accepting a plus must not let a second
    // sign through.
    for (const char* bad : {"",     "  ", "1,234", "abc",    "1.2.3", "inf", "nan", "-",  "+-1",  "--1",
                            "0x10", "1e", "1e400", "-1e400", "１２",  "1 2", ".",   "e5", "1.5x", "(1)"}) {
        EXPECT_EQ(text::parseFloat(bad), std::nullopt) << bad;
    }
}

// Both ends of the 32-bit range are accepted, and blanks and a plus sign are treated as in
// parseFloat.
TEST(ParseInt, ReadsThirtyTwoBitIntegers) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"42", 42},
                 {" -7 ", -7},
                 {"+5", 5},
                 {"0", 0},
                 {"2147483647", 2147483647},
                 {"-2147483648", std::numeric_limits<int>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(text::parseInt(c.text), c.expected) << c.text;
    // One step past either end is refused, not wrapped or clamped, and so is a number too long
    // even for 64 bits. "1.0" is refused although its value is whole, because only digits may
    // follow the sign.
    for (const char* bad : {"", "2147483648", "-2147483649", "99999999999999999999", "1.0", "1,000", "0x1",
                            "12a", "-", "+-1", "1 2", "１"}) {
        EXPECT_EQ(text::parseInt(bad), std::nullopt) << bad;
    }
}

}  // namespace
