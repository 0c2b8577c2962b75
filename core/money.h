#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>

// The money form: a signed 64-bit count of ten-thousandths (four decimals). Every computed real
// passes through Money::fromReal before it is rounded, so that all rounding works on an exact
// decimal value; results are handed back as doubles.
namespace core {

// A value that does not fit the money form (beyond about ±922 337 203 685 477.5807, or not a
// number at all). Refused rather than wrapped, so a runaway product never becomes a plausible
// amount.
class MoneyRangeError : public std::range_error {
public:
    explicit MoneyRangeError(const std::string& what) : std::range_error(what) {}
};

class Money {
public:
    static constexpr std::int64_t kScale = 10000;  // ten-thousandths per unit

    constexpr Money() = default;

    // The value ticks / 10000.
    static constexpr Money fromTicks(std::int64_t ticks) {
        Money m;
        m.ticks_ = ticks;
        return m;
    }

    // The nearest ten-thousandth of `value`, a tie going to the even last digit. Throws
    // MoneyRangeError for NaN, infinities and values outside the 64-bit range.
    static Money fromReal(double value);

    constexpr std::int64_t ticks() const { return ticks_; }

    // The double nearest to the exact four-decimal value (a tie to the even significand).
    double toReal() const;

    // The same for the tick count `magnitude`, negated when `negative`: a magnitude of 2^63 and
    // beyond still converts, for callers that hold a rounded magnitude outside the signed range.
    static double toReal(std::uint64_t magnitude, bool negative);

    constexpr bool isNegative() const { return ticks_ < 0; }

    friend constexpr auto operator<=>(Money, Money) = default;

    // Exact arithmetic; a result outside the range throws MoneyRangeError.
    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }

private:
    std::int64_t ticks_ = 0;
};

// A value as the tables keep money: taken to the nearest ten-thousandth (Money::fromReal) and back.
double AsMoney(double value);

}  // namespace core
