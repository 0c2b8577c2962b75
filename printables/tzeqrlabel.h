#pragma once

#include "printables/textprintable.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// The printable of a free text or print item that the report engine builds from a layout record.
// Its position and size are kept twice, as the report pack did: in tenths of a millimetre (Size,
// what prints) and in design-surface pixels (the bounds), each following the other.
class TZEQRLabel final : public TextPrintable {
public:
    TZEQRLabel();

    // Set by the report engine; no repaint, no refit.
    void SetKanmaFlag(bool kanma) { kanma_ = kanma; }
    void SetYenFlag(bool yen) { yen_ = yen; }
    // A changed value refits.
    void SetMAuto(bool mAuto);
    void SetSpace(std::int16_t space);
    // The printed text breaks between words at the label's width.
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap) { wordWrap_ = wordWrap; }
    // A broken text longer than its box keeps its end rather than its last lines: names that
    // differ only at their end (files of one job) stay apart on the page.
    bool KeepEnd() const { return keepEnd_; }
    void SetKeepEnd(bool keepEnd) { keepEnd_ = keepEnd; }

    const TZEPrintableSize& Size() const { return size_; }
    // Moves the bounds to the size.
    void SetSize(const TZEPrintableSize& size);

    // With MAuto and an alignment other than centred: bounds to the formatted caption.
    void FitToText() override;
    // With Kanma: separators inserted into the text itself, every character kept; with Yen: the
    // yen mark in front of a text that is not empty.
    void FormatNumberText(std::string& text) const override;
    // The design view: navy corner marks, fitting, and the caption as it stands.
    void Paint(print::Canvas& canvas) override;
    // The printed label on a device canvas, placed by its Size plus the band's position OfsX, OfsY
    // (tenths of a millimetre).
    void Print(print::Canvas& canvas, int OfsX, int OfsY);

protected:
    void BoundsChanged() override;

private:
    void FitOn(print::Canvas& canvas);

    TZEPrintableSize size_;
    bool wordWrap_ = false;
    bool keepEnd_ = false;
    bool syncing_ = false;
    int lastLeft_ = 0;
    int lastTop_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

}  // namespace printables
