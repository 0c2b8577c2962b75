#include "printables/tzeprintablesize.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace printables {

void TZEPrintableSize::Assign(const TPersistent& source) {
    if (const auto* size = dynamic_cast<const TZEPrintableSize*>(&source)) {
        height_ = size->height_;
        left_ = size->left_;
        top_ = size->top_;
        width_ = size->width_;
        return;
    }
    TPersistent::Assign(source);
}

void TZEPrintableSize::SetDimension(int index, std::int16_t value) {
    std::int16_t* field = nullptr;
    switch (index) {
        case kHeight:
            field = &height_;
            break;
        case kLeft:
            field = &left_;
            break;
        case kTop:
            field = &top_;
            break;
        case kWidth:
            field = &width_;
            break;
        default:
            return;
    }
    if (*field != value) {
        *field = value;
    }
}

namespace {

// Nearest integer, halves to even, whatever rounding mode the process was left in.
long double roundHalfEven(long double x) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyint(x);
    std::fesetround(saved);
    return r;
}

int clampToInt(long double x) {
    if (!(x == x)) {
        return 0;
    }
    constexpr long double lo = std::numeric_limits<int>::min();
    constexpr long double hi = std::numeric_limits<int>::max();
    return static_cast<int>(x < lo ? lo : x > hi ? hi : x);
}

}  // namespace

float PixelToMM(int pixels, int dpi) {
    if (dpi == 0) {
        return 0;
    }
    // Left to right in 80-bit precision with 25.4 as an extended constant and 10 as a single one:
    // that order of rounding decides the ties.
    volatile long double t = static_cast<long double>(pixels) * 25.4L;
    t = t / dpi;
    t = t * static_cast<long double>(10.0f);
    return static_cast<float>(roundHalfEven(t) / 10);
}

int MMToPixel(int dpi, float millimetres) {
    volatile long double t = static_cast<long double>(dpi) * static_cast<long double>(millimetres);
    t = t / 25.4L;
    return clampToInt(roundHalfEven(t));
}

int RoundHalfEven(long double x) {
    return clampToInt(roundHalfEven(x));
}

int RoundHalfAway(long double x) {
    // The conversion in clampToInt truncates already; a separate trunc() cost a second x87
    // rounding-mode switch on every coordinate drawn.
    return clampToInt(x >= 0 ? x + 0.5L : x - 0.5L);
}

std::int16_t PixelToTenths(int pixels) {
    const int tenths = RoundHalfAway(static_cast<long double>(PixelToMM(pixels, kScreenPixelsPerInch)) * 10);
    return static_cast<std::int16_t>(std::clamp(tenths, -32768, 32767));
}

int TenthsToPixel(int tenths) {
    return MMToPixel(kScreenPixelsPerInch, static_cast<float>(tenths) / 10.0f);
}

}  // namespace printables
