#include "printables/tzeqrlabel.h"

#include "printables/tzelabelex.h"

namespace printables {

TZEQRLabel::TZEQRLabel() {
    SetTransparent(true);
}

void TZEQRLabel::SetMAuto(bool mAuto) {
    if (mAuto != mAuto_) {
        mAuto_ = mAuto;
        FitToText();
    }
}

void TZEQRLabel::SetSpace(std::int16_t space) {
    if (space != space_) {
        space_ = space;
        FitToText();
    }
}

void TZEQRLabel::SetSize(const TZEPrintableSize& size) {
    size_.Assign(size);
    syncing_ = true;
    SetBounds(TenthsToPixel(size.Left()), TenthsToPixel(size.Top()), TenthsToPixel(size.Width()),
              TenthsToPixel(size.Height()));
    syncing_ = false;
    lastLeft_ = Left();
    lastTop_ = Top();
    lastWidth_ = Width();
    lastHeight_ = Height();
}

void TZEQRLabel::BoundsChanged() {
    if (!syncing_) {
        // Only what moved is converted back, so a value kept in tenths does not drift by the
        // rounding of a pixel.
        if (Left() != lastLeft_) {
            size_.SetDimension(TZEPrintableSize::kLeft, PixelToTenths(Left()));
        }
        if (Top() != lastTop_) {
            size_.SetDimension(TZEPrintableSize::kTop, PixelToTenths(Top()));
        }
        if (Width() != lastWidth_) {
            size_.SetDimension(TZEPrintableSize::kWidth, PixelToTenths(Width()));
        }
        if (Height() != lastHeight_) {
            size_.SetDimension(TZEPrintableSize::kHeight, PixelToTenths(Height()));
        }
    }
    lastLeft_ = Left();
    lastTop_ = Top();
    lastWidth_ = Width();
    lastHeight_ = Height();
}

void TZEQRLabel::FitOn(print::Canvas& canvas) {
    if (!mAuto_ || Alignment() == TAlignment::taCenter) {
        return;
    }
    std::string text = Caption();
    FormatNumberText(text);
    print::Extent extent = MeasureForFit(canvas, text);
    if (Caption().empty()) {
        extent.height = ClientHeight();
    }
    FitBounds(extent);
}

void TZEQRLabel::FitToText() {
    if (Canvas() != nullptr) {
        FitOn(*Canvas());
    }
}

void TZEQRLabel::FormatNumberText(std::string& text) const {
    if ((!kanma_ && !yen_) || !IsNumberText(text)) {
        return;
    }
    if (kanma_ && text.size() >= 4) {
        // Positions counted from 1: p is where a separator goes in front of.
        const auto point = text.find('.');
        long p = point != std::string::npos ? static_cast<long>(point) + 1 - 3
                                            : static_cast<long>(text.size()) - 2;
        while (p > 1 && text[static_cast<std::size_t>(p - 2)] != '-') {
            text.insert(static_cast<std::size_t>(p - 1), ",");
            p -= 3;
        }
    }
    if (yen_ && !text.empty()) {
        text.insert(0, "\\");
    }
}

void TZEQRLabel::Paint(print::Canvas& canvas) {
    canvas.setFont(Font());
    PaintCornerMarks(canvas, print::kNavy, ClientWidth(), ClientHeight());
    // Spacing in the canvas's own pixels, unscaled; set even when 0, so nothing is left over from
    // whatever the canvas drew before.
    canvas.setCharacterExtra(space_);
    canvas.setBrush(
        print::Brush{Color(), Transparent() ? print::BrushStyle::Clear : print::BrushStyle::Solid});
    FitOn(canvas);
    DrawAligned(canvas, print::Rect{0, 0, ClientWidth(), ClientHeight()}, 0, Caption());
}

void TZEQRLabel::Print(print::Canvas& canvas, int OfsX, int OfsY) {
    canvas.setFont(Font());
    FitOn(canvas);
    const auto x = [&canvas](long long tenths) {
        return RoundHalfAway(static_cast<long double>(tenths) * canvas.dpiX() / 254) - canvas.offsetX();
    };
    const auto y = [&canvas](long long tenths) {
        return RoundHalfAway(static_cast<long double>(tenths) * canvas.dpiY() / 254) - canvas.offsetY();
    };
    const print::Rect rect{x(size_.Left() + OfsX), y(size_.Top() + OfsY),
                           x(OfsX + size_.Left() + size_.Width()), y(OfsY + size_.Top() + size_.Height())};
    // Spacing chosen in screen pixels keeps its length on paper: Space x 254 / 96 tenths of a
    // millimetre at the device's resolution, worked out as one fraction so no tie is lost.
    canvas.setCharacterExtra(
        RoundHalfAway(static_cast<long double>(space_) * canvas.dpiX() / kScreenPixelsPerInch));
    canvas.setBrush(
        print::Brush{Color(), Transparent() ? print::BrushStyle::Clear : print::BrushStyle::Solid});
    std::string text = Caption();
    FormatNumberText(text);
    DrawAligned(canvas, rect, rect.top, text);
}

}  // namespace printables
