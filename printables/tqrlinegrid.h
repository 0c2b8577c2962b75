#pragma once

#include <vector>

#include "printables/ruledgrid.h"

namespace printables {

// A rule grid of the report engine, built from a rule-grid record of a layout. It keeps its border
// positions twice: in design pixels for the design view and the drag, in tenths of a millimetre
// for printing. It prints in device pixels, widens its pens for fine printers and can be cut off
// at four bounds that the report engine sets.
class TQRLineGrid final : public RuledGrid {
public:
    static constexpr int kMaxColCount = 20;

    // Position and size in tenths of a millimetre, what prints.
    struct PrintableSize {
        long double Height = 0;
        long double Left = 0;
        long double Top = 0;
        long double Width = 0;
    };

    // 321 x 65 px, 5 columns with borders at 64, 128, 192 and 256 (the tenths holding the same
    // numbers until set), 5 rows, no bounds.
    TQRLineGrid();

    // Limited to 1..20; both border lists spread evenly over the pixel width (none for 1 column).
    void SetColCount(int value);

    // Index 0..ColCount - 2; any other index is ignored.
    void SetColPos(int index, int value);
    int GetColPos(int index) const;
    // The border in 0.1 mm; 64 for an index that is no border.
    float GetColPosTenths(int index) const;
    // Index 0..ColCount - 2; any other index is ignored.
    void SetColPosTenths(int index, float value);

    PrintableSize Size;
    // Bounds in 0.1 mm within the band; 0 = no bound.
    long double ClipLeft = 0;
    long double ClipTop = 0;
    long double ClipRight = 0;
    long double ClipBottom = 0;

    // Widens the canvas's pen for a device of 180 dpi or more in the direction the line is thick
    // (horizontal resolution for UseX), so rules keep their look on paper.
    static void ScalePen(print::Canvas& canvas, bool UseX);

    // The design view.
    void Paint(print::Canvas& canvas) override;
    // The printed grid on a device canvas, placed by Size plus the band's position OfsX, OfsY
    // (tenths of a millimetre).
    void Print(print::Canvas& canvas, int OfsX, int OfsY);

protected:
    std::vector<int> BorderPixels() const override { return pixelBorders_; }
    void BorderDropped(unsigned shift) override;

private:
    std::vector<int> pixelBorders_;
    std::vector<long double> tenthBorders_;
};

}  // namespace printables
