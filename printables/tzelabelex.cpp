/*
 * Number formatting, fitting and painting of the design surface's text label. Fitting and painting
 * both run a copy of the caption through the same formatting, so the bounds are measured on the
 * very text that is drawn, and the stored caption keeps what was typed.
 */
#include "printables/tzelabelex.h"

#include "platform/text/format.h"

namespace printables {

TZELabelEx::TZELabelEx() {
    SetTransparent(true);
}

void TZELabelEx::SetKanma(bool kanma) {
    if (kanma != kanma_) {
        kanma_ = kanma;
        Invalidate();
    }
}

void TZELabelEx::SetYen(bool yen) {
    if (yen != yen_) {
        yen_ = yen;
        Invalidate();
    }
}

void TZELabelEx::SetMAuto(bool mAuto) {
    mAuto_ = mAuto;
    if (mAuto_) {
        FitToText();
    }
}

void TZELabelEx::SetSpace(std::int16_t space) {
    if (space != space_) {
        space_ = space;
        FitToText();
    }
}

void TZELabelEx::SetCornerColor(print::Color color) {
    if (color != cornerColor_) {
        cornerColor_ = color;
        Invalidate();
    }
}

// Measuring needs a canvas, so without one the bounds stay as they are until a later call.
void TZELabelEx::FitToText() {
    if (!mAuto_ || Canvas() == nullptr) {
        return;
    }
    std::string text = Caption();
    FormatNumberText(text);
    FitBounds(MeasureForFit(*Canvas(), text));
}

// Kanma is applied before Yen, so the mark ends up in front of the grouped digits: 1234567 becomes
// 1,234,567 and then \1,234,567. The length test counts signs and points too, so -123 is
// reformatted while 123 is not.
void TZELabelEx::FormatNumberText(std::string& text) const {
    if ((!kanma_ && !yen_) || !IsNumberText(text)) {
        return;
    }
    // Working on a copy lets the early return below leave the text wholly untouched: 1.2.3 gets no
    // yen mark either.
    std::string result = text;
    if (kanma_ && text.size() > 3) {
        const auto value = text::parseFloat(text);
        if (!value) {
            return;  // digits and signs that make no number are shown as typed
        }
        result = text::formatFloat(",#.####", *value);
    }
    if (yen_ && !result.empty()) {
        result.insert(0, "\\");
    }
    text = std::move(result);
}

// The last pixel inside the label is w - 1, h - 1; at a width of 100 the right-hand marks run from
// x 95 to 99.
void PaintCornerMarks(print::Canvas& canvas, print::Color color, int w, int h) {
    canvas.setPen(print::Pen{color, 1, print::PenStyle::Solid, print::PenMode::Copy});
    canvas.polyline({{0, 3}, {0, 0}, {5, 0}});
    canvas.polyline({{w - 5, 0}, {w - 1, 0}, {w - 1, 4}});
    canvas.polyline({{0, h - 4}, {0, h - 1}, {5, h - 1}});
    canvas.polyline({{w - 5, h - 1}, {w - 1, h - 1}, {w - 1, h - 5}});
}

void TZELabelEx::Paint(print::Canvas& canvas) {
    canvas.setFont(Font());
    PaintCornerMarks(canvas, cornerColor_, ClientWidth(), ClientHeight());
    // Spacing in the canvas's own pixels, unscaled; set even when 0, so nothing is left over from
    // whatever the canvas drew before.
    canvas.setCharacterExtra(space_);
    canvas.setBrush(
        print::Brush{Color(), Transparent() ? print::BrushStyle::Clear : print::BrushStyle::Solid});
    std::string text = Caption();
    FormatNumberText(text);
    DrawAligned(canvas, print::Rect{0, 0, ClientWidth(), ClientHeight()}, 0, text);
}

}  // namespace printables
