/*
 * A ruled frame whose column borders are plain pixel positions. Changing the column count spreads
 * them evenly, after which a drag or SetColPos moves one border without touching its neighbours.
 * Painting reads the same positions, only as many as the current column count uses.
 */
#include "printables/tzelinegridex.h"

#include <algorithm>

namespace printables {

// Of the 321 pixels 320 are shared out, 64 to each of five columns, so these borders equal what
// SetColCount would spread.
TZELineGridEx::TZELineGridEx() {
    colCount_ = 5;
    rowCount_ = 5;
    borders_[0] = 64;
    borders_[1] = 128;
    borders_[2] = 192;
    borders_[3] = 256;
    SetBounds(0, 0, 321, 65);
}

void TZELineGridEx::SetColCount(int value) {
    if (value == colCount_) {
        return;
    }
    // Clamped before storing, because BorderPixels relies on the count to stay within the array of
    // 19 borders.
    value = std::clamp(value, 1, kMaxColCount);
    colCount_ = value;
    if (value > 1) {
        // The step is rounded once and then multiplied, so the last column takes up the
        // difference: 320 pixels in 3 columns give borders at 107 and 214, leaving 106.
        const int step = RoundHalfEven(static_cast<long double>(Width() - 1) / value);
        for (int i = 0; i <= value - 2; ++i) {
            borders_[static_cast<std::size_t>(i)] = step * (i + 1);
        }
    }
    Invalidate();
}

int TZELineGridEx::GetColPos(int index) const {
    // An index of 19 is below the largest ColCount but there is no 20th border.
    if (index < 0 || index >= colCount_ || index >= static_cast<int>(borders_.size())) {
        return 64;
    }
    const int value = borders_[static_cast<std::size_t>(index)];
    return value != 0 ? value : 64;
}

void TZELineGridEx::SetColPos(int index, int value) {
    if (index >= 0 && index < static_cast<int>(borders_.size())) {
        borders_[static_cast<std::size_t>(index)] = value;
    }
}

std::vector<int> TZELineGridEx::BorderPixels() const {
    // One column has no inner border and gives an empty list.
    return {borders_.begin(), borders_.begin() + (colCount_ - 1)};
}

void TZELineGridEx::BorderDropped(unsigned) {
    borders_[static_cast<std::size_t>(DragIndex())] = DragX();
    Invalidate();
}

void TZELineGridEx::SetRowsShown(int rows) {
    if (rows != rowsShown_) {
        rowsShown_ = rows;
        Invalidate();
    }
}

void TZELineGridEx::Paint(print::Canvas& canvas) {
    const int h = ClientHeight();
    // A row count of 0 or less falls back to the grid's own.
    PaintBackgroundAndRows(canvas, rowsShown_ > 0 ? rowsShown_ : rowCount_);
    if (VerPen().style != print::PenStyle::Clear && colCount_ > 1) {
        canvas.setPen(VerPen());
        for (const int x : BorderPixels()) {
            canvas.line({x, 0}, {x, h});
        }
    }
    PaintEdges(canvas);
    ResetPen(canvas);
}

}  // namespace printables
