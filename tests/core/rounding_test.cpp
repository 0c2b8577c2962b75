/*
 * Pins the fixed-point money type and the rounding functions that work on it. A Money is a signed
 * 64-bit count of ten-thousandths (ticks), so the first tests check the step from double to ticks,
 * the way back, and the refusal of whatever does not fit. The later ones take that form as given
 * and check rounding by mode and digits, with a rate added, and by price band. Most tests run a
 * table of cases with hand-worked results, while two compare random values with an independent
 * calculation. The last two change settings shared by the whole process and hold a
 * CalcSettingsGuard while they do.
 */
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/calcsettingsguard.h"

namespace {

using core::Money;

using testsupport::CalcSettingsGuard;

TEST(Money, ConvertsToTheNearestTenThousandthWithTiesToEven) {
    struct Case {
        double value;
        std::int64_t ticks;
    };
    // Expected values are in ticks: 259.05 gives 2590500. Two kinds of half have to be told apart.
    // 0.03125 is a binary fraction and so exactly 312.5 ticks, which goes to the even 312, as
    // 937.5 goes to 938. 0.00025 only looks like 2.5 ticks; its double is slightly larger, so 3 is
    // simply the nearest count.
    const Case cases[] = {
        {259.05, 2590500},
        {1.005, 10050},  // the double lies a hair below 1.005, still nearest to 1.0050
        {-2.0001, -20001},
        {0.000105, 1},
        {0.03125, 312},  // exact halves of a ten-thousandth go to the even digit
        {0.09375, 938},
        {-0.03125, -312},
        {-0.09375, -938},
        {0.1 + 0.2, 3000},
        {922337203685477.0, 9223372036854770000},
        // The double's exact value decides: 0.00025 lies a hair above the half, 2.00005 below.
        {0.00025, 3},
        {0.00035, 3},  // 3.4999999999999996 ticks; a double product would round it to 3.5 and then 4
        {2.00005, 20000},
        {123456789.12345, 1234567891234},
        {-0.0, 0},
        {5e-324, 0},
        {1e-5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::fromReal(c.value).ticks(), c.ticks) << c.value;
    }
}

// Against the product in a 64-bit significand, which is exact for a double times 10000.
TEST(Money, AgreesWithExactScalingOnRandomValues) {
    // A double has 53 significant bits and 10000 is 16 × 625, where 625 takes 10 bits, so the
    // product needs at most 63 bits. Where long double is narrower than 64 bits, the reference
    // itself would round and prove nothing.
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "no 64-bit long double to compare with";
    } else {
        std::mt19937_64 random(10000);
        // The counts stay below 2^52, so adding 0.5 is exact and only the division by 10000
        // rounds. That puts each value right beside a tie.
        std::uniform_int_distribution<std::int64_t> ticks(-99999999999999, 99999999999999);
        std::uniform_int_distribution<int> nudge(-3, 3);
        for (int i = 0; i < 100000; ++i) {
            // Values at, and a few units in the last place around, halves of a ten-thousandth.
            double v = (static_cast<double>(ticks(random)) + 0.5) / 10000;
            // Walks k towards 0 one representable double at a time: -2 steps down twice, 3 steps
            // up three times, 0 keeps the starting value.
            for (int k = nudge(random); k != 0; k += k < 0 ? 1 : -1) {
                v = std::nextafter(v, k < 0 ? -1e300 : 1e300);
            }
            // nearbyintl follows the current rounding mode, by default to nearest with ties to
            // even, which is the rule expected of fromReal.
            const auto expected =
                static_cast<std::int64_t>(std::nearbyintl(static_cast<long double>(v) * 10000));
            // Stops at the first mismatch instead of reporting up to 100000 of them. Hexfloat
            // shows the exact double, which the default six digits would hide.
            ASSERT_EQ(Money::fromReal(v).ticks(), expected) << std::hexfloat << v;
        }
    }
}

// Beyond 2^53 ticks the count itself is not a double: the conversion must still round the exact
// decimal value once. The oracle compares the result with its neighbours in exact integers.
TEST(Money, ConvertsBackToTheNearestDoubleBeyondTwoToThe53Ticks) {
    EXPECT_EQ(Money::fromTicks(1234567890123450000).toReal(), 123456789012345.0);
    EXPECT_EQ(Money::fromTicks(-1234567890123450000).toReal(), -123456789012345.0);
    // This count is odd and above 2^53, so turning it into a double before dividing would give
    // 10000000000000000 and lose the final 0.0001.
    EXPECT_EQ(Money::fromTicks(10000000000000001).toReal(), 1000000000000.0001);
    EXPECT_EQ(Money::fromTicks(std::numeric_limits<std::int64_t>::min()).toReal(), -922337203685477.5808);
    EXPECT_EQ(Money::fromTicks(std::numeric_limits<std::int64_t>::max()).toReal(), 922337203685477.5807);

    using i128 = __int128;
    // frexp yields a fraction in [0.5, 1), and scaling it by 2^53 makes the full significand a
    // whole number without rounding. Its parity decides ties further down.
    const auto significand = [](double v) {
        int exponent = 0;
        return static_cast<std::int64_t>(std::ldexp(std::frexp(v, &exponent), 53));
    };
    // |exact − candidate| × 10000 × 2^20, an integer for every double above 2^33.
    const auto distance = [&](std::int64_t ticks, double candidate) {
        int exponent = 0;
        std::frexp(candidate, &exponent);
        // The counts tested stand for amounts from about 9.0e11 to 9.2e14, so the exponent runs
        // from 40 to 50 and the shift from 7 to 17. It must not become negative, as it would for
        // small candidates.
        const int shift = exponent - 53 + 20;  // candidate × 2^20 = significand × 2^shift
        // The scaled values reach about 2^83, far beyond 64 bits, hence the 128-bit integers.
        const i128 scaled = (static_cast<i128>(significand(candidate)) << shift) * 10000;
        const i128 difference = scaled - (static_cast<i128>(ticks) << 20);
        return difference < 0 ? -difference : difference;
    };
    std::mt19937_64 random(53);
    std::uniform_int_distribution<std::int64_t> ticks(std::int64_t{1} << 53,
                                                      std::numeric_limits<std::int64_t>::max());
    // Random counts may seldom hit a tie, so one is placed here: 625 / 10000 is 1/16, and 2^53 + 1
    // needs 54 bits, so the amount lies exactly midway between two doubles.
    std::vector<std::int64_t> counts{std::int64_t{1} << 53, (std::int64_t{1} << 53) + 1,
                                     625 * ((std::int64_t{1} << 53) + 1),  // an exact tie: odd/16 units
                                     std::numeric_limits<std::int64_t>::max()};
    for (int i = 0; i < 100000; ++i) {
        counts.push_back(ticks(random));
    }
    for (const std::int64_t t : counts) {
        const double r = Money::fromTicks(t).toReal();
        const i128 own = distance(t, r);
        // All counts are positive, so the neighbour towards 0 is the lower one.
        const i128 below = distance(t, std::nextafter(r, 0.0));
        const i128 above = distance(t, std::nextafter(r, 1e300));
        const bool nearest = own < below && own < above;
        // On a tie the result is as far from the amount as its closer neighbour, and the even
        // significand must win.
        const bool tieToEven = own == std::min(below, above) && significand(r) % 2 == 0;
        ASSERT_TRUE(nearest || tieToEven) << t;
    }
}

TEST(Money, RefusesValuesOutsideTheRange) {
    // Doubles of this size are 0.125 apart, so the first literal is really 922337203685477.625,
    // the first double past the largest amount, 922337203685477.5807. NaN compares false with both
    // ends of the range and needs refusing all the same.
    const double refused[] = {
        922337203685477.6,
        -922337203685477.7,
        1e300,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double v : refused) {
        EXPECT_THROW(Money::fromReal(v), core::MoneyRangeError) << v;
    }
    EXPECT_THROW(core::RoundAmount(1, 0, 1e20), core::MoneyRangeError);
}

TEST(Money, ArithmeticIsExactAndRefusesOverflow) {
    const Money max = Money::fromTicks(std::numeric_limits<std::int64_t>::max());
    const Money min = Money::fromTicks(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ((Money::fromReal(0.1) + Money::fromReal(0.2)).ticks(), 3000);
    EXPECT_EQ((Money::fromReal(1) - Money::fromReal(2.5)).toReal(), -1.5);
    EXPECT_THROW(max + Money::fromTicks(1), core::MoneyRangeError);
    EXPECT_THROW(min - Money::fromTicks(1), core::MoneyRangeError);
    // Two's complement has one more negative value than positive ones, so the smallest count has
    // no opposite.
    EXPECT_THROW(-min, core::MoneyRangeError);
    Money m = max;
    EXPECT_THROW(m += Money::fromTicks(1), core::MoneyRangeError);
    EXPECT_EQ(m, max);  // a refused addition leaves the value as it was
}

TEST(RoundAmount, RoundsTheMagnitudeByEveryMode) {
    struct Case {
        int mode;
        int digits;
        double value;
        double expected;
    };
    // Mode 1 rounds halves away from zero, 2 cuts off and 3 goes up whenever anything is left
    // over, each on the magnitude, so -2.9 in mode 2 gives -2. Rounding starts from ticks, not
    // from the double: 1.005 is 10050 ticks and a true half at two digits, giving 1.01, and
    // 0.00004 is already 0 before the mode applies.
    const Case cases[] = {
        {1, 0, 2.5, 3},
        {1, 0, -2.5, -3},
        {1, 0, 2.4999, 2},
        {0, 0, 0.5, 1},  // an empty mode field reads 0 and rounds as mode 1
        {0, 0, -0.5, -1},
        {2, 0, -2.9, -2},
        {2, 0, 2.9999, 2},
        {3, 0, 2.0001, 3},
        {3, 0, -2.0001, -3},
        {3, 0, 7, 7},
        {1, 1, 259.05, 259.1},
        {1, 1, -259.05, -259.1},
        {3, 1, 1028.3, 1028.3},
        {2, 1, 1028.39, 1028.3},
        {1, 2, 1.005, 1.01},
        {1, 2, 1.2349, 1.23},
        {3, 2, 1.2301, 1.24},
        {2, 2, -1.2399, -1.23},
        {3, 3, -0.0001, -0.001},
        {1, 3, 12.3455, 12.346},
        {5, 0, 12.3456, 12.3456},  // modes outside 0-3 leave the value alone
        {-1, 0, 12.3456, 12.3456},
        {4, 2, -7.777, -7.777},
        {1, -2, 1234.5, 1235},  // digits below 0 round to units
        {3, -1, 1234.01, 1235},
        {2, 4, 1.2345, 1.2345},  // four or more keep every decimal of the money form
        {3, 6, 1.2345, 1.2345},
        {1, 0, 0.00004, 0},
        {1, 0, 999999999999.5, 1000000000000},
        {255, 2, 1000000000000.0001, 1000000000000.0001},  // a count above 2^53 ticks kept as it is
        {4, 0, 123456789012345.0, 123456789012345.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::RoundAmount(c.mode, c.digits, c.value), c.expected)
            << "mode " << c.mode << " digits " << c.digits << " value " << c.value;
    }
}

TEST(RoundAmount, WorksAtTheEndsOfTheMoneyRange) {
    const Money max = Money::fromTicks(std::numeric_limits<std::int64_t>::max());
    const Money min = Money::fromTicks(std::numeric_limits<std::int64_t>::min());
    // The rounded result lies above the largest Money, so it can only be returned as a double.
    EXPECT_EQ(core::RoundAmount(3, 0, max), 922337203685478.0);
    EXPECT_EQ(core::RoundAmount(2, 0, max), 922337203685477.0);
    EXPECT_EQ(core::RoundAmount(1, 0, min), -922337203685478.0);
    EXPECT_EQ(core::RoundAmount(2, 2, min), -922337203685477.58);
    EXPECT_EQ(core::RoundAmount(5, 0, Money::fromTicks(1234567890123450000)), 123456789012345.0);
    EXPECT_EQ(core::RoundAmount(2, 3, Money::fromTicks(-1234567890123456789)), -123456789012345.678);
}

TEST(RoundWithRate, AddsTheRateExactlyBeforeRounding) {
    struct Case {
        int mode;
        int digits;
        int rate;
        double value;
        double expected;
    };
    // The rate is a percentage, and there are two roundings: first to a whole tick with ties to
    // even, then by mode and digits. 0.0003 plus 50 % is 4.5 ticks and becomes 4; 0.0005 gives 7.5
    // and becomes 8. For 99 plus 8 %, 106.92 is cut to 106 in mode 2 and raised to 107 in mode 3.
    const Case cases[] = {
        {1, 0, 5, 1000, 1050},      {2, 0, 8, 99, 106},    // 106.92 truncated
        {3, 0, 8, 99, 107},         {1, 0, 5, 0.0001, 0},  // 0.000105 is 0.0001 in the money form, then 0
        {5, 4, 5, 0.0001, 0.0001},                         // no rounding shows the money form itself
        {9, 4, 50, 0.0001, 0.0002},                        // 0.00015: a tie, to the even digit
        {9, 4, 50, 0.0003, 0.0004},                        // 0.00045
        {9, 4, 50, 0.0005, 0.0008},                        // 0.00075
        {1, 1, 10, 123.45, 135.8},                         // 135.795
        {1, 0, 10, -1000, -1100},   {2, 0, -100, 1234, 0}, {1, 0, 0, 2.5, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::RoundWithRate(c.mode, c.digits, c.rate, c.value), c.expected)
            << "mode " << c.mode << " rate " << c.rate << " value " << c.value;
    }
    const Money max = Money::fromTicks(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(core::RoundWithRate(1, 0, 10, max), core::MoneyRangeError);
    // Even at rate 0, the largest count times 100 would not fit in 64 bits, so this also covers
    // the intermediate product.
    EXPECT_EQ(core::RoundWithRate(2, 0, 0, max), 922337203685477.0);
}

TEST(PriceBandDigits, ChoosesTheBandByWholeMagnitude) {
    const core::PriceBands bands = {1, 2, 3, 4, 5, 6};  // band n gives n − 1
    struct Case {
        double price;
        int expected;
    };
    // The bands are bounded by whole numbers, which leaves gaps: 99.5 is above 99 but below 100
    // and gets -1, the answer for no band.
    const Case cases[] = {
        {0, 0},      {99, 0},      {99.5, -1},   {100, 1},   {999, 1},   {999.25, -1},
        {1000, 2},   {9999, 2},    {9999.9, -1}, {10000, 3}, {99999, 3}, {100000, 4},
        {999999, 4}, {1000000, 5}, {5000000, 5}, {-1, -1},   {-0.5, -1}, {std::nan(""), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::PriceBandDigits(c.price, bands), c.expected) << c.price;
    }
    // An unset band holds 0 and so gives 0 - 1 = -1, the same answer as a price outside all bands.
    const core::PriceBands unset = {0, 0, 3, 0, 0, 1};
    EXPECT_EQ(core::PriceBandDigits(50, unset), -1);
    EXPECT_EQ(core::PriceBandDigits(5000, unset), 2);
    EXPECT_EQ(core::PriceBandDigits(1000000, unset), 0);
}

TEST(RoundFormulaPrice, UsesTheFormulaDigitElseTheBandElsePriceDecimals) {
    // The loop overwrites core::PriceDecimals, so the guard has to exist before the first write.
    CalcSettingsGuard guard;
    core::PriceBands bands = {0, 1, 0, 3, 0, 7};
    struct Case {
        double price;
        std::optional<int> digit;
        int hasu;
        int priceDecimals;
        double expected;
    };
    // The digit here counts places left of the decimal point, the opposite of RoundAmount: 0 is
    // units, 1 tens, 2 hundreds. 12345.6 falls in band 4, whose 3 means digit 2, hence 12300. Only
    // when neither the formula nor a band gives a digit does PriceDecimals count decimals, as for
    // 55.55 with 1 giving 55.6.
    const Case cases[] = {
        {12345.6, std::nullopt, 1, 1, 12300},  // band 4 = 3: hundreds
        {12345.6, 0, 1, 1, 12346},             // the formula's own digit wins
        {12345.6, 2, 3, 1, 12400},
        {12345.6, 1, 2, 1, 12340},
        {12345.6, 6, 3, 1, 1000000},
        {150.55, std::nullopt, 1, 1, 151},  // band 2 = 1: units
        {150.55, std::nullopt, 2, 1, 150},
        {55.55, std::nullopt, 1, 1, 55.6},  // band 1 unset: PriceDecimals
        {55.55, std::nullopt, 1, 0, 56},
        {55.55, std::nullopt, 2, 1, 55.5},
        {99.5, std::nullopt, 3, 1, 99.5},  // between bands: default rounding
        {99.55, std::nullopt, 3, 0, 100},
        {-250.25, std::nullopt, 1, 1, -250.3},  // negative prices fall in no band
        {-250.25, 1, 1, 1, -250},
        {1234567, std::nullopt, 1, 1, 1000000},  // band 6 = 7: millions
        {1500000, std::nullopt, 2, 1, 1000000},
    };
    for (const auto& c : cases) {
        core::PriceDecimals = c.priceDecimals;
        EXPECT_EQ(core::RoundFormulaPrice(c.price, c.digit, c.hasu, bands), c.expected)
            << c.price << " digit " << c.digit.value_or(-1) << " hasu " << c.hasu;
    }
    core::PriceDecimals = 1;
    bands[3] = 3;
    EXPECT_THROW(core::RoundFormulaPrice(1e300, std::nullopt, 1, bands), core::MoneyRangeError);
}

TEST(CalcSettings, EmptyFieldsGiveTheDefaults) {
    CalcSettingsGuard guard;
    // Zero decimals is a setting of its own and must not be mistaken for an empty field, which
    // would give 3 and 1.
    core::ApplyCalcSettings({0, 0, 3, 2, 2});
    EXPECT_EQ(core::QtyDecimals, 0);
    EXPECT_EQ(core::PriceDecimals, 0);
    EXPECT_EQ(core::QtyRounding, 3);
    EXPECT_EQ(core::AmountRounding, 2);
    EXPECT_EQ(core::CostQtyMode, 2);
    // Runs after the other values were applied, so it also shows that empty fields overwrite
    // earlier settings instead of keeping them.
    core::ApplyCalcSettings({});
    EXPECT_EQ(core::QtyDecimals, 3);
    EXPECT_EQ(core::PriceDecimals, 1);
    EXPECT_EQ(core::QtyRounding, 1);
    EXPECT_EQ(core::AmountRounding, 1);
    EXPECT_EQ(core::CostQtyMode, 1);
}

}  // namespace
