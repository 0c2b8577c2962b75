#pragma once

#include "printables/textprintable.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// A text of the layout editor's design surface: a free text or a print item showing its sample.
class TZELabelEx final : public TextPrintable {
public:
    TZELabelEx();

    // Page layout 1..7 the object belongs to.
    std::int16_t LayoutNo = 0;
    // A print item's text wraps at its right edge when printed; kept for the layout files.
    bool WordWrap = false;

    void SetKanma(bool kanma);  // repaints, no refit
    void SetYen(bool yen);      // repaints, no refit
    void SetMAuto(bool mAuto);  // fits at once when set
    void SetSpace(std::int16_t space);
    print::Color CornerColor() const { return cornerColor_; }
    void SetCornerColor(print::Color color);

    TZEPrintableSize& Size() { return size_; }
    const TZEPrintableSize& Size() const { return size_; }
    void SetSize(const TZEPrintableSize& size) { size_.Assign(size); }

    // With MAuto: bounds to the formatted caption as measured on the label's canvas.
    void FitToText() override;
    // With Kanma and a text of more than 3 characters: thousands separators and at most four
    // decimals; with Yen: the yen mark in front of a text that is not empty. A text that is not made
    // of digits, minus signs and full stops, or that is no number at all (1.2.3), is kept as it is.
    void FormatNumberText(std::string& text) const override;
    // Corner marks and the formatted caption.
    void Paint(print::Canvas& canvas) override;

private:
    print::Color cornerColor_ = print::kNavy;
    TZEPrintableSize size_;
};

// The four corner marks of a label of width w and height h in `color`.
void PaintCornerMarks(print::Canvas& canvas, print::Color color, int w, int h);

}  // namespace printables
