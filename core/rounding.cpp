#include "core/rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace core {

namespace {

// Ticks of the money form per unit of the last kept decimal, for 0 to 4 decimals.
constexpr std::uint64_t kUnitTicks[] = {10000, 1000, 100, 10, 1};

// Half-even division of a 128-bit numerator by a positive divisor.
__int128 divideHalfEven(__int128 numerator, __int128 divisor) {
    __int128 quotient = numerator / divisor;
    __int128 remainder = numerator % divisor;
    if (remainder < 0) {
        remainder = -remainder;
    }
    const __int128 twice = remainder * 2;
    if (twice > divisor || (twice == divisor && (quotient % 2) != 0)) {
        quotient += numerator < 0 ? -1 : 1;
    }
    return quotient;
}

}  // namespace

void ApplyCalcSettings(const CalcSettingFields& fields) {
    QtyDecimals = fields.fSuSyo.value_or(3);
    PriceDecimals = fields.fTanSyo.value_or(1);
    QtyRounding = fields.fSuHa.value_or(1);
    AmountRounding = fields.fKinHa.value_or(1);
    CostQtyMode = fields.fGSyori.value_or(1);
}

double RoundAmount(int mode, int digits, Money value) {
    if (mode < 0 || mode > 3 || digits >= 4) {
        return value.toReal();
    }
    const std::uint64_t unit = kUnitTicks[digits <= 0 ? 0 : digits];
    const bool negative = value.isNegative();
    // The magnitude as unsigned, so that the most negative tick count has one too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value.ticks()) : static_cast<std::uint64_t>(value.ticks());
    std::uint64_t kept = magnitude / unit;
    const std::uint64_t remainder = magnitude % unit;
    switch (mode) {
        case 0:
        case 1:
            if (remainder * 2 >= unit) {
                ++kept;
            }
            break;
        case 3:
            if (remainder > 0) {
                ++kept;
            }
            break;
        default:
            break;
    }
    // At most 2^63 + 9999: beyond the signed range only when rounding the most negative count up.
    const std::uint64_t rounded = kept * unit;
    return Money::toReal(rounded, negative);
}

double RoundAmount(int mode, int digits, double value) {
    return RoundAmount(mode, digits, Money::fromReal(value));
}

double RoundWithRate(int mode, int digits, int rate, Money value) {
    const __int128 product = static_cast<__int128>(value.ticks()) * (100 + static_cast<__int128>(rate));
    const __int128 ticks = divideHalfEven(product, 100);
    if (ticks < std::numeric_limits<std::int64_t>::min() ||
        ticks > std::numeric_limits<std::int64_t>::max()) {
        throw MoneyRangeError("金額の範囲を超えています。");
    }
    return RoundAmount(mode, digits, Money::fromTicks(static_cast<std::int64_t>(ticks)));
}

double RoundWithRate(int mode, int digits, int rate, double value) {
    return RoundWithRate(mode, digits, rate, Money::fromReal(value));
}

int PriceBandDigits(double price, const PriceBands& bands) {
    // Bands by whole magnitude; a fraction between two bands (99.5) belongs to none.
    struct Band {
        double low;
        double high;
    };
    constexpr Band kBands[] = {
        {0, 99},        {100, 999},       {1000, 9999},
        {10000, 99999}, {100000, 999999}, {1000000, std::numeric_limits<double>::infinity()},
    };
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (price >= kBands[i].low && price <= kBands[i].high) {
            return bands[i] - 1;
        }
    }
    return -1;
}

double RoundToPlace(int mode, int digits, double value) {
    const double place = std::pow(10.0, digits);
    return place * RoundAmount(mode, 0, value / place);
}

double RoundFormulaPrice(double price, std::optional<int> digit, int hasu, const PriceBands& bands) {
    const int d = digit ? *digit : PriceBandDigits(price, bands);
    // Only a band value of 0 (or an empty field) should give −1; anything lower is treated the
    // same rather than as a negative power of ten.
    if (d < 0) {
        return RoundAmount(hasu, PriceDecimals, price);
    }
    // A formula's digit character goes up to 9; a larger band setting rounds to 10^9 as well.
    return RoundToPlace(hasu, d < 9 ? d : 9, price);
}

}  // namespace core
