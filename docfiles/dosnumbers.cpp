/*
 * Turns numbers of the DOS record files into little-endian integers and IEEE reals by moving bits,
 * without arithmetic on the values. ConvertDosField reverses a field first, which puts the
 * exponent byte last, where the two Microsoft Binary Format routines look for it, and then
 * overwrites the field in place.
 */
#include "docfiles/dosnumbers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace docfiles {
namespace {

static_assert(std::endian::native == std::endian::little, "the converted fields are stored little-endian");

std::uint32_t littleWord(const char* bytes) {
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) {
        w = (w << 8) | static_cast<std::uint8_t>(bytes[i]);
    }
    return w;
}

constexpr std::uint32_t kMbfSignBit = 1u << 23;
constexpr std::uint32_t kMbfSingleFraction = kMbfSignBit - 1;
constexpr int kMbfBias = 129;
constexpr int kIeeeDoubleBias = 1023;

}  // namespace

float MbfSingleToIeee(std::span<const char, 4> mbf) {
    const std::uint32_t w = littleWord(mbf.data());
    const std::uint32_t exponent = w >> 24;
    if (exponent < 2) {
        return 0.0f;
    }
    const std::uint32_t sign = (w & kMbfSignBit) != 0 ? 1u : 0u;
    // The biases differ by 2 (129 against 127): 1.0 has exponent byte 129 and gets field 127. The
    // sign moves from bit 23 to bit 31.
    return std::bit_cast<float>((sign << 31) | ((exponent - 2) << 23) | (w & kMbfSingleFraction));
}

double MbfDoubleToIeee(std::span<const char, 8> mbf) {
    const std::uint32_t lo = littleWord(mbf.data());
    const std::uint32_t hi = littleWord(mbf.data() + 4);
    const std::uint32_t exponent = hi >> 24;
    if (exponent == 0) {
        return 0.0;
    }
    const std::uint64_t sign = (hi & kMbfSignBit) != 0 ? 1u : 0u;
    // Below 129 the unsigned subtraction wraps and the addition wraps it back: byte 1 gives 895,
    // byte 129 gives 1023.
    const std::uint64_t field = exponent - kMbfBias + kIeeeDoubleBias;
    // The fraction moves down 3 bits across both words, so the low 3 bits of hi become the top
    // bits of newLo.
    const std::uint32_t newLo = (hi << 29) | (lo >> 3);
    // The mask drops the sign, which the shift has left in bit 20.
    const std::uint32_t newHi = (hi >> 3) & 0xFFFFFu;
    return std::bit_cast<double>((sign << 63) | (field << 52) | (std::uint64_t{newHi} << 32) | newLo);
}

int ConvertDosField(std::span<char> field) {
    std::reverse(field.begin(), field.end());
    switch (field.size()) {
        case 2:
            return 0;
        case 4: {
            const float v = MbfSingleToIeee(std::span<const char, 4>(field.data(), 4));
            std::memcpy(field.data(), &v, 4);
            return 0;
        }
        case 8: {
            const double v = MbfDoubleToIeee(std::span<const char, 8>(field.data(), 8));
            std::memcpy(field.data(), &v, 8);
            return 0;
        }
        default:
            return 1;
    }
}

}  // namespace docfiles
