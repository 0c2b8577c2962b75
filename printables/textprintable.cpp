/*
 * Gives labels setters that act only on a real change, measuring for a fit, and aligned drawing. A
 * new caption or font ends in FitToText, which the derived class implements; the other setters
 * only repaint. MeasureForFit returns design-surface pixels, the unit FitBounds hands to
 * SetBounds, while DrawAligned works in the pixels of the canvas it is given.
 */
#include "printables/textprintable.h"

#include <algorithm>

#include "platform/print/fonts.h"
#include "printables/tzeprintablesize.h"

namespace printables {

void TextPrintable::SetCaption(std::string caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = std::move(caption);
    Invalidate();
    FitToText();
}

void TextPrintable::SetFont(const print::Font& font) {
    if (font == font_) {
        return;
    }
    font_ = font;
    Invalidate();
    FitToText();
}

void TextPrintable::SetAlignment(TAlignment alignment) {
    if (alignment != alignment_) {
        alignment_ = alignment;
        Invalidate();
    }
}

void TextPrintable::SetTransparent(bool transparent) {
    if (transparent != transparent_) {
        transparent_ = transparent;
        Invalidate();
    }
}

void TextPrintable::SetColor(print::Color color) {
    if (color != color_) {
        color_ = color;
        Invalidate();
    }
}

// Checks the characters but not their order: "1-2." passes, "1,234" and "+5" do not.
bool TextPrintable::IsNumberText(std::string_view text) {
    for (const char c : text) {
        if (c != '-' && c != '.' && (c < '0' || c > '9')) {
            return false;
        }
    }
    return true;
}

print::Extent TextPrintable::MeasureForFit(print::Canvas& canvas, std::string_view text) const {
    // The font and spacing set here stay on the canvas after the return.
    canvas.setFont(font_);
    canvas.setCharacterExtra(canvas.dpiX() * space_ / kScreenPixelsPerInch);
    print::Extent extent = canvas.textExtent(text);
    // Bounds are design-surface pixels: a text measured on a printer is brought back to them, or a
    // label fitted while printing would take the printer's pixels for the screen's.
    if (canvas.dpiX() != kScreenPixelsPerInch && canvas.dpiX() > 0) {
        extent.width =
            RoundHalfAway(static_cast<long double>(extent.width) * kScreenPixelsPerInch / canvas.dpiX());
    }
    if (canvas.dpiY() != kScreenPixelsPerInch && canvas.dpiY() > 0) {
        extent.height =
            RoundHalfAway(static_cast<long double>(extent.height) * kScreenPixelsPerInch / canvas.dpiY());
    }
    return extent;
}

void TextPrintable::FitBounds(print::Extent extent) {
    if (alignment_ == TAlignment::taRightJustify) {
        // The old right edge is Left + ClientWidth: at left 10 and width 100, a text 60 wide moves
        // to left 50 and still ends at 110.
        SetBounds(ClientWidth() + Left() - extent.width, Top(), extent.width, extent.height);
    } else {
        SetBounds(Left(), Top(), extent.width, extent.height);
    }
}

void TextPrintable::DrawAligned(print::Canvas& canvas, const print::Rect& clip, int y,
                                std::string_view text) const {
    print::Rect box = clip;
    const bool figure = print::isNumberText(text) && canvas.dpiX() > 0;
    if (figure && canvas.textExtent(text).width > clip.width()) {
        // A figure wider than its box is condensed to fit, as the report draws it, and never cut.
        print::Font font = canvas.font();
        // Points per device pixel: at 144 dpi this is 0.5, so a box 200 pixels wide counts as 100
        // points.
        const double points = 72.0 / canvas.dpiX();
        const int stretch = canvas.designWidths().fittingStretch(font, text, canvas.characterExtra() * points,
                                                                 clip.width() * points);
        if (stretch != font.stretch) {
            font.stretch = stretch;
            canvas.setFont(font);
        }
    }
    int x = clip.left;
    if (alignment_ != TAlignment::taLeftJustify || figure) {
        // Measured after any condensing, so the position follows the width that is really drawn.
        const int width = canvas.textExtent(text).width;
        if (alignment_ != TAlignment::taLeftJustify) {
            x = alignment_ == TAlignment::taRightJustify ? clip.right - width
                                                         : (clip.left + clip.right - width) / 2;
        }
        if (figure) {
            // A figure still too wide after condensing widens its box: in a clip from 0 to 100, a
            // right-aligned width of 110 starts at -10 and box.left follows. Other text keeps the
            // clip.
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + width);
        }
    }
    canvas.textRect(box, x, y, text);
}

}  // namespace printables
