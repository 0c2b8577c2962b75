#pragma once

namespace printing {

// Position and size of a printable on a report form, in tenths of a millimetre, what prints.
struct TQRPrintableSize {
    long double Height = 0;
    long double Left = 0;
    long double Top = 0;
    long double Width = 0;
};

// What the shape and picture printables of a report form share: their place kept twice, in
// tenths of a millimetre (Size, what prints) and in design-surface pixels at 96 dpi (the bounds,
// what a layout reader moves and resizes), each following the other.
class TQRPrintable {
public:
    virtual ~TQRPrintable() = default;
    TQRPrintable(const TQRPrintable&) = delete;
    TQRPrintable& operator=(const TQRPrintable&) = delete;

    const TQRPrintableSize& Size() const { return size_; }
    // The bounds follow, rounded to whole pixels.
    void SetSize(const TQRPrintableSize& size);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Only the values that moved are taken into Size (pixels x 254 / 96), so a size kept in tenths
    // does not drift by the rounding of a pixel.
    void SetBounds(int left, int top, int width, int height);

protected:
    TQRPrintable() = default;

private:
    TQRPrintableSize size_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace printing
