#pragma once

#include <cstdint>

#include "printables/tpersistent.h"

namespace printables {

// Pixels per inch of the design surface. Fixed rather than the desktop's, so that sizes stored from
// pixels and spacing chosen in pixels do not drift with the display's scaling.
inline constexpr int kScreenPixelsPerInch = 96;

// Position and size of a printable object in tenths of a millimetre, independent of any device.
// Setting a value does not move the object: whoever changes its pixel bounds updates this record.
class TZEPrintableSize : public TPersistent {
public:
    enum Index { kHeight = 0, kLeft = 1, kTop = 2, kWidth = 3 };

    const char* ClassName() const override { return "TZEPrintableSize"; }
    void Assign(const TPersistent& source) override;

    std::int16_t Height() const { return height_; }
    std::int16_t Left() const { return left_; }
    std::int16_t Top() const { return top_; }
    std::int16_t Width() const { return width_; }
    // Index 0 Height, 1 Left, 2 Top, 3 Width; any other index does nothing.
    virtual void SetDimension(int index, std::int16_t value);

    friend bool operator==(const TZEPrintableSize& a, const TZEPrintableSize& b) {
        return a.height_ == b.height_ && a.left_ == b.left_ && a.top_ == b.top_ && a.width_ == b.width_;
    }

private:
    std::int16_t height_ = 0;
    std::int16_t left_ = 0;
    std::int16_t top_ = 0;
    std::int16_t width_ = 0;
};

// Millimetres of `pixels` at `dpi`, rounded to 0.1 mm with halves to even, worked out in extended
// precision as the stored layouts were (24 px at 96 dpi is 6.4, 72 px is 19.0). A resolution of 0
// gives 0.
float PixelToMM(int pixels, int dpi);

// Pixels of `millimetres` at `dpi`, halves to even. Note the order: the resolution comes first.
int MMToPixel(int dpi, float millimetres);

// Nearest integer, halves to even, whatever rounding mode the process was left in: the rounding of
// the grids' even spreading of rows and borders.
int RoundHalfEven(long double x);

// Rounds halves away from zero (2.5 to 3, -2.5 to -3): the rounding of every page and device
// position of the layout editor and the report engine.
int RoundHalfAway(long double x);

// The size value of a design-surface pixel coordinate, and the reverse.
std::int16_t PixelToTenths(int pixels);
int TenthsToPixel(int tenths);

}  // namespace printables
