#include "core/money.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace core {

namespace {

// 2^63 is exact; every scaled value below it in magnitude converts to int64 without undefined
// behaviour.
constexpr long double kTwoPow63 = 9223372036854775808.0L;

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

// 10000 = 625 × 16, so the product of a double's 53-bit significand and 10000 needs at most 63
// bits: in a 64-bit significand it is exact, and the rounding below sees the double's true value
// (a tie only where the value is exactly half a ten-thousandth, such as 0.03125).
static_assert(std::numeric_limits<long double>::digits >= 63, "exact scaling needs a 64-bit significand");

Money Money::fromReal(double value) {
    // nearbyint rounds in the current rounding mode, which the program never changes from
    // round-to-nearest-even: exactly the tie rule of the money form.
    const long double scaled = std::nearbyint(static_cast<long double>(value) * kScale);
    if (!(scaled >= -kTwoPow63 && scaled < kTwoPow63)) {
        throwRange(value);
    }
    return fromTicks(static_cast<std::int64_t>(scaled));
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

}  // namespace core
