#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/print/canvas.h"
#include "printables/designobject.h"

namespace printables {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// What the two label classes share: caption, font, alignment and background, the four number and
// fitting options, and the canvas a label measures its text on.
class TextPrintable : public DesignObject {
public:
    const std::string& Caption() const { return caption_; }
    // A changed caption or font repaints, then refits.
    void SetCaption(std::string caption);
    const print::Font& Font() const { return font_; }
    void SetFont(const print::Font& font);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    print::Color Color() const { return color_; }
    void SetColor(print::Color color);

    bool Kanma() const { return kanma_; }
    bool Yen() const { return yen_; }
    bool MAuto() const { return mAuto_; }
    std::int16_t Space() const { return space_; }

    // The canvas the label measures its text on when it fits itself (not owned; null: no fitting
    // until the host gives one).
    void SetCanvas(print::Canvas* canvas) { canvas_ = canvas; }
    print::Canvas* Canvas() const { return canvas_; }

    virtual void FitToText() = 0;
    virtual void FormatNumberText(std::string& text) const = 0;

    // Only minus signs, full stops and digits 0..9; an empty text is one too.
    static bool IsNumberText(std::string_view text);

    // Expense item-category code of a print item whose item takes one; 0 otherwise.
    std::int16_t HsyCD = 0;

protected:
    TextPrintable() = default;

    // Text width and height on `canvas` with the label's font and its spacing scaled to the
    // canvas's resolution, in design-surface pixels.
    print::Extent MeasureForFit(print::Canvas& canvas, std::string_view text) const;
    // New bounds of width and height `extent`: a right-aligned label keeps its right edge, any
    // other its left.
    void FitBounds(print::Extent extent);
    // Draws `text` clipped to `clip` at y, placed in it by the alignment.
    void DrawAligned(print::Canvas& canvas, const print::Rect& clip, int y, std::string_view text) const;

    bool kanma_ = false;
    bool yen_ = false;
    bool mAuto_ = false;
    std::int16_t space_ = 0;

private:
    std::string caption_;
    print::Font font_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool transparent_ = true;
    print::Color color_ = print::kBtnFace;
    print::Canvas* canvas_ = nullptr;
};

}  // namespace printables
