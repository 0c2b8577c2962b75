/*
 * Converts a printable's place between tenths of a millimetre and screen pixels, 254 tenths to the
 * inch, so that either setter updates both copies.
 */
#include "printing/tqrprintable.h"

#include "printables/tzeprintablesize.h"

namespace printing {

namespace {

int tenthsToPixels(long double tenths) {
    return printables::RoundHalfAway(tenths * printables::kScreenPixelsPerInch / 254);
}

long double pixelsToTenths(int pixels) {
    // The cast comes before the division, which would otherwise drop the fraction.
    return static_cast<long double>(pixels) * 254 / printables::kScreenPixelsPerInch;
}

}  // namespace

void TQRPrintable::SetSize(const TQRPrintableSize& size) {
    size_ = size;
    // Each value is rounded on its own, so left plus width can be a pixel off the rounded right
    // edge.
    left_ = tenthsToPixels(size.Left);
    top_ = tenthsToPixels(size.Top);
    width_ = tenthsToPixels(size.Width);
    height_ = tenthsToPixels(size.Height);
}

void TQRPrintable::SetBounds(int left, int top, int width, int height) {
    // Compares with the old pixels, so it must run before the assignments below: 100 tenths show
    // as 38 pixels, and passing 38 back keeps 100, not 100.54.
    if (left != left_) {
        size_.Left = pixelsToTenths(left);
    }
    if (top != top_) {
        size_.Top = pixelsToTenths(top);
    }
    if (width != width_) {
        size_.Width = pixelsToTenths(width);
    }
    if (height != height_) {
        size_.Height = pixelsToTenths(height);
    }
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

}  // namespace printing
