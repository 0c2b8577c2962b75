#include "core/money.h"

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

namespace core {

namespace {

[[noreturn]] void throwRange(double value) {
    std::ostringstream os;
    os.precision(17);
    os << "金額の範囲を超えています: " << value;
    throw MoneyRangeError(os.str());
}

[[noreturn]] void throwOverflow() {
    throw MoneyRangeError("金額の範囲を超えています。");
}

}  // namespace

// The double's exact value times 10000, rounded to the nearest integer with a tie to the even one,
// in integer arithmetic: a double is m × 2^e with a 53-bit m, and m × 10000 fits 67 bits. So the
// rounding sees the double's true value (a tie only where the value is exactly half a
// ten-thousandth, such as 0.03125), on every platform and in any floating-point mode.
Money Money::fromReal(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        throwRange(value);  // infinities and NaN
    }
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = biased == 0 ? -1074 : biased - 1075;

    using u128 = unsigned __int128;
    const u128 scaled = static_cast<u128>(mantissa) * kScale;
    constexpr u128 kLimit = u128{1} << 63;  // magnitude of the most negative tick count
    u128 magnitude = 0;
    if (exponent >= 0) {
        if (scaled != 0 && (exponent > 63 || scaled > (kLimit >> exponent))) {
            throwRange(value);
        }
        magnitude = scaled << exponent;
    } else if (exponent > -100) {
        const int shift = -exponent;
        magnitude = scaled >> shift;
        const u128 remainder = scaled & ((u128{1} << shift) - 1);
        const u128 half = u128{1} << (shift - 1);
        if (remainder > half || (remainder == half && (magnitude & 1) != 0)) {
            ++magnitude;
        }
    }  // else: below 2^-99 × 2^67, far less than half a tick: 0
    if (magnitude > kLimit || (!negative && magnitude == kLimit)) {
        throwRange(value);
    }
    const auto ticks = static_cast<std::uint64_t>(magnitude);
    return fromTicks(negative ? static_cast<std::int64_t>(0 - ticks) : static_cast<std::int64_t>(ticks));
}

// A plain `ticks / 10000.0` is right only while the tick count is exact as a double (up to 2^53):
// beyond, the count is rounded once on conversion and the quotient rounded again. Here the quotient
// is taken in integers, 64 bits further left than the count, with a sticky bit for any remainder,
// so that the one conversion to double rounds the exact value.
double Money::toReal(std::uint64_t magnitude, bool negative) {
    double result = 0;
    if (magnitude <= (std::uint64_t{1} << 53)) {
        result = static_cast<double>(magnitude) / kScale;  // both exact: one correctly rounded division
    } else {
        using u128 = unsigned __int128;
        const u128 numerator = static_cast<u128>(magnitude) << 64;
        u128 quotient = numerator / kScale;
        const bool inexact = numerator % kScale != 0;
        // Narrow to 63 bits, keeping every dropped bit as a sticky bit: the quotient exceeds
        // 2^100 here, far more bits than the 53 kept, so the sticky bit never decides a tie wrongly.
        int shift = 0;
        while ((quotient >> 63) != 0) {
            const bool dropped = (quotient & 1) != 0;
            quotient >>= 1;
            quotient |= dropped ? 1 : 0;
            ++shift;
        }
        if (inexact) {
            quotient |= 1;
        }
        result = std::ldexp(static_cast<double>(static_cast<std::int64_t>(quotient)), shift - 64);
    }
    return negative ? -result : result;
}

double Money::toReal() const {
    const bool negative = ticks_ < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ticks_) : static_cast<std::uint64_t>(ticks_);
    return toReal(magnitude, negative);
}

Money Money::operator-() const {
    if (ticks_ == std::numeric_limits<std::int64_t>::min()) {
        throwOverflow();
    }
    return fromTicks(-ticks_);
}

Money& Money::operator+=(Money other) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(ticks_, other.ticks_, &sum)) {
        throwOverflow();
    }
    ticks_ = sum;
    return *this;
}

Money& Money::operator-=(Money other) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(ticks_, other.ticks_, &difference)) {
        throwOverflow();
    }
    ticks_ = difference;
    return *this;
}

double AsMoney(double value) {
    return Money::fromReal(value).toReal();
}

}  // namespace core
