#include "core/money.h"

#include <bit>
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
