#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/canvas.h"
#include "printables/columngrid.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// One column of a detail grid.
struct TMeiColumn {
    // Millimetres on the design surface; tenths of a millimetre when the report engine rebuilds the
    // grid from a layout file.
    double Width = 20.0;
    // Fixed text of a text column, or the sample text of the column's print item.
    std::string Text;
    std::int16_t ItemNo = -1;  // print item; -1 = a text column
    std::uint8_t Align = 0;    // 0 left, 1 right, 2 centre
    std::uint8_t Layout = 0;   // 0 top, 1 middle, 2 bottom
    print::Font Font;
    bool Kanma = false;
    bool Yen = false;
    bool Wrap = false;       // wrap at the right edge
    std::int16_t Space = 0;  // extra character spacing in screen pixels
    std::int16_t HsyCD = 0;  // expense item-category code of the column's item
};

// The detail grid of a report layout: rows and columns, each column printing one print item or a
// fixed text for every detail line. The design view shows the rules and each column's text in the
// first row; column borders are dragged with the mouse.
class TZEMeisaiGridEx final : public ColumnGrid<TMeiColumn> {
public:
    // 100 mm x 65 px, 5 columns of 20 mm, 5 rows, margins 0.5 mm left, top and bottom, 1 mm right.
    TZEMeisaiGridEx();

    void SetColCount(int value);

    // Stores, then the control's width follows the columns.
    void SetColWidth(int index, double value);
    bool GetColWrap(int index) const;
    void SetColWrap(int index, bool value);

    // Control width := the sum of the column widths.
    void FitWidthToColumns();

    // Column margins in 0.1 mm.
    int ColOffLeft = 5;
    int ColOffTop = 5;
    int ColOffRight = 10;
    int ColOffBottom = 5;

    TZEPrintableSize& Size() { return size_; }
    const TZEPrintableSize& Size() const { return size_; }
    void SetSize(const TZEPrintableSize& size) { size_.Assign(size); }

    // After a column border was dragged: the grid and the index of the column whose right border
    // moved.
    std::function<void(TZEMeisaiGridEx& Sender, int Y)> OnLineMove;
    void DoLineMove(TZEMeisaiGridEx& Sender, int Index);

    void Paint(print::Canvas& canvas) override;

protected:
    void BorderDropped(unsigned shift) override;

private:
    TZEPrintableSize size_;
};

}  // namespace printables
