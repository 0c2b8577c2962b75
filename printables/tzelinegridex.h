#pragma once

#include <array>
#include <vector>

#include "printables/ruledgrid.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// A rule grid of the layout editor: a frame ruled into rows and columns with no texts. Its column
// borders are free pixel positions that the user drags.
class TZELineGridEx final : public RuledGrid {
public:
    static constexpr int kMaxColCount = 20;

    // 321 x 65 px, 5 columns with borders at 64, 128, 192 and 256, 5 rows.
    TZELineGridEx();

    // Limited to 1..20; spreads the borders evenly over the width.
    void SetColCount(int value);

    // The border after column `index` in pixels from the left edge; 64 for a border never set (0)
    // and for an index that is no border.
    int GetColPos(int index) const;
    // Stores the border for an index 0..18, without repainting; other indexes are ignored.
    void SetColPos(int index, int value);

    // The rows the design view draws: RowCount when 0. A rule grid on the detail band of a report that
    // prints that band once per detail row keeps the page's rows for its file, while each printed row
    // shows one row of it: drawn with all of them in the band's one row it would be a solid bar.
    int RowsShown() const { return rowsShown_; }
    void SetRowsShown(int rows);

    TZEPrintableSize& Size() { return size_; }
    const TZEPrintableSize& Size() const { return size_; }
    void SetSize(const TZEPrintableSize& size) { size_.Assign(size); }

    void Paint(print::Canvas& canvas) override;

protected:
    std::vector<int> BorderPixels() const override;
    void BorderDropped(unsigned shift) override;

private:
    // Entries past ColCount - 1 keep whatever they held: a grid narrowed and widened again gets
    // its borders spread anew anyway.
    std::array<int, kMaxColCount - 1> borders_{};
    int rowsShown_ = 0;
    TZEPrintableSize size_;
};

}  // namespace printables
