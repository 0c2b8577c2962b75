#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/canvas.h"
#include "printables/columngrid.h"
#include "printables/hiroiprintablesize.h"

namespace printables {

namespace hiroigrid {

// One column of a take-off grid: a detail grid's column in extended precision, without wrapping.
struct TMeiColumn {
    // Millimetres on the design surface; tenths of a millimetre when the report engine rebuilds the
    // grid from a layout file.
    long double Width = 20.0L;
    std::string Text;
    std::int16_t ItemNo = -1;  // print item; -1 = a text column
    std::uint8_t Align = 0;    // 0 left, 1 right, 2 centre
    std::uint8_t Layout = 0;   // 0 top, 1 middle, 2 bottom
    print::Font Font;
    bool Kanma = false;
    bool Yen = false;
    std::int16_t Space = 0;  // extra character spacing in screen pixels
    std::int16_t HsyCD = 0;  // expense item-category code of the column's item
};

}  // namespace hiroigrid

// The take-off grid of the material take-off report: its columns come in pairs repeated across the
// grid, every even column as wide as column 0 and every odd one as wide as column 1. `LeftPen` rules
// the border between two pairs, `VerPen` (dotted when created) the border inside a pair.
class TZEHiroiGrid final : public ColumnGrid<hiroigrid::TMeiColumn> {
public:
    // 80 mm x 65 px, two pairs of 20 mm columns, 5 rows.
    TZEHiroiGrid();

    int HColCount() const { return hColCount_; }
    void SetColCount(int value);
    // Sets ColCount to twice the value.
    void SetHColCount(int value);

    // Sets the width of the column's kind (even or odd) in every pair; the control follows.
    void SetColWidth(int index, long double value);

    // After the user resized the grid: the pairs fill the control's width, the two kinds keeping
    // their ratio.
    void FitColumnsToWidth();

    hiroigrid::TZEPrintableSize& Size() { return size_; }
    const hiroigrid::TZEPrintableSize& Size() const { return size_; }
    // Copies the four values one by one.
    void SetSize(const hiroigrid::TZEPrintableSize& size);

    // After a column border was dragged: the grid and the index of the column whose right border
    // moved.
    std::function<void(TZEHiroiGrid& Sender, int Y)> OnLineMove;
    void DoLineMove(TZEHiroiGrid& Sender, int Index);

    void Paint(print::Canvas& canvas) override;

protected:
    void BorderDropped(unsigned shift) override;

private:
    int hColCount_ = 2;
    hiroigrid::TZEPrintableSize size_;
};

}  // namespace printables
