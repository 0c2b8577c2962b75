/*
 * Draws a ruled grid from two separate lists of column borders. Paint and the border drag use the
 * pixel list, Print the list in tenths of a millimetre, and a dropped border changes only the
 * pixel list. SetColCount refills both lists, so the count has to be set before the single
 * positions. Print turns tenths into device pixels, narrows the area to the clip bounds, then
 * draws the fill, the inner rules and the outer edges in that order.
 */
#include "printables/tqrlinegrid.h"

#include <algorithm>

#include "printables/tzeprintablesize.h"

namespace printables {

TQRLineGrid::TQRLineGrid() {
    colCount_ = 5;
    rowCount_ = 5;
    pixelBorders_ = {64, 128, 192, 256};
    tenthBorders_ = {64, 128, 192, 256};
    SetBounds(0, 0, 321, 65);
}

void TQRLineGrid::SetColCount(int value) {
    if (value == colCount_) {
        return;
    }
    value = std::clamp(value, 1, kMaxColCount);
    colCount_ = value;
    if (value > 1) {
        pixelBorders_.clear();
        tenthBorders_.clear();
        // The default width of 321 with 5 columns gives 320 / 5 = 64, the constructor's borders; 3
        // columns give a step of 107 and borders at 107 and 214.
        const int step = RoundHalfEven(static_cast<long double>(Width() - 1) / value);
        for (int i = 0; i <= value - 2; ++i) {
            pixelBorders_.push_back(step * (i + 1));
            tenthBorders_.push_back(step * (i + 1));
        }
    } else {
        pixelBorders_.clear();
        tenthBorders_.clear();
    }
    Invalidate();
}

void TQRLineGrid::SetColPos(int index, int value) {
    if (index >= 0 && index < static_cast<int>(pixelBorders_.size())) {
        pixelBorders_[static_cast<std::size_t>(index)] = value;
    }
}

int TQRLineGrid::GetColPos(int index) const {
    if (index >= 0 && index < static_cast<int>(pixelBorders_.size())) {
        return pixelBorders_[static_cast<std::size_t>(index)];
    }
    // A caller cannot tell this fallback from a real border at 64, such as the first one of a new
    // grid.
    return 64;
}

float TQRLineGrid::GetColPosTenths(int index) const {
    // ColCount - 1 borders: the index of the last column has none.
    if (index >= 0 && index < static_cast<int>(tenthBorders_.size())) {
        return static_cast<float>(tenthBorders_[static_cast<std::size_t>(index)]);
    }
    return 64;
}

void TQRLineGrid::SetColPosTenths(int index, float value) {
    if (index >= 0 && index < static_cast<int>(tenthBorders_.size())) {
        tenthBorders_[static_cast<std::size_t>(index)] = value;
    }
}

// Works on the pen already selected, so setPen has to come first. At 600 dpi the widths 1, 2 and 3
// become 6, 10 and 15; any other width stays as it is.
void TQRLineGrid::ScalePen(print::Canvas& canvas, bool UseX) {
    const int d = UseX ? canvas.dpiX() : canvas.dpiY();
    if (d < 180) {
        return;
    }
    print::Pen pen = canvas.pen();
    switch (pen.width) {
        case 1:
            pen.width = d / 90;
            break;
        case 2:
            pen.width = d / 60;
            break;
        case 3:
            pen.width = d / 40;
            break;
        default:
            break;
    }
    canvas.setPen(pen);
}

void TQRLineGrid::BorderDropped(unsigned) {
    pixelBorders_[static_cast<std::size_t>(DragIndex())] = DragX();
    Invalidate();
}

void TQRLineGrid::Paint(print::Canvas& canvas) {
    const int w = ClientWidth();
    const int h = ClientHeight();
    canvas.setBrush(Brush());
    canvas.fillRect(print::Rect{0, 0, w, h});
    if (HorPen().style != print::PenStyle::Clear) {
        canvas.setPen(HorPen());
        // One rounded step serves all rows, so the last row takes up the difference: height 65
        // with 5 rows gives rules at 13, 26, 39 and 52.
        const int step = RoundHalfEven(static_cast<long double>(h - 1) / rowCount_);
        for (int a = 1; a <= rowCount_ - 1; ++a) {
            canvas.line({0, a * step}, {w, a * step});
        }
    }
    if (VerPen().style != print::PenStyle::Clear && colCount_ > 1) {
        canvas.setPen(VerPen());
        for (const int x : pixelBorders_) {
            canvas.line({x, 0}, {x, h});
        }
    }
    PaintEdges(canvas);
    ResetPen(canvas);
}

void TQRLineGrid::Print(print::Canvas& canvas, int OfsX, int OfsY) {
    const auto X = [&canvas](long double tenths) {
        // An inch is 254 tenths of a millimetre: at 600 dpi, 508 tenths become 1200 pixels, less
        // the canvas offset.
        return RoundHalfAway(tenths * canvas.dpiX() / 254) - canvas.offsetX();
    };
    const auto Y = [&canvas](long double tenths) {
        return RoundHalfAway(tenths * canvas.dpiY() / 254) - canvas.offsetY();
    };
    // Held as long double so that 254 / p, the length of a design pixel in tenths, keeps its
    // fraction.
    const long double p = kScreenPixelsPerInch;
    const int x1 = X(OfsX + std::max(Size.Left, ClipLeft));
    const int y1 = Y(OfsY + std::max(Size.Top, ClipTop));
    // A bound counts only when it is set and cuts into the grid: with the right edge at 1100,
    // ClipRight 900 gives 900, while 0 or 1500 leaves 1100.
    const long double right =
        ClipRight != 0 && ClipRight < Size.Left + Size.Width ? ClipRight : Size.Left + Size.Width;
    // The right edge is pulled in by the length of one design pixel, the bottom edge is not.
    const int x2 = X(OfsX + right - 254 / p);
    const long double bottom =
        ClipBottom != 0 && ClipBottom < Size.Top + Size.Height ? ClipBottom : Size.Top + Size.Height;
    const int y2 = Y(OfsY + bottom);

    canvas.setBrush(Brush());
    if (Brush().style != print::BrushStyle::Clear) {
        canvas.fillRect(print::Rect{x1, y1, x2, y2});
    }
    if (HorPen().style != print::PenStyle::Clear) {
        canvas.setPen(HorPen());
        ScalePen(canvas, false);
        int y = y1;
        for (int a = 1; a <= rowCount_ - 1; ++a) {
            // The remaining height is shared out again at every row, so rounding errors do not add
            // up. With 104 pixels in ten rows, a fixed step of 10 would leave 14 for the last row.
            y += RoundHalfEven(static_cast<long double>(y2 - y) / (rowCount_ - a + 1));
            if (y > y2) {
                break;
            }
            canvas.line({x1, y}, {x2, y});
        }
    }
    if (VerPen().style != print::PenStyle::Clear) {
        canvas.setPen(VerPen());
        ScalePen(canvas, true);
        for (int i = 0; i <= colCount_ - 2 && i < static_cast<int>(tenthBorders_.size()); ++i) {
            // Measured from Size.Left, not from x1, so ClipLeft does not shift the columns. The
            // break below relies on the borders being in ascending order.
            const int x = X(Size.Left + OfsX + tenthBorders_[static_cast<std::size_t>(i)]);
            if (x > x2) {
                break;
            }
            canvas.line({x, y1}, {x, y2});
        }
    }
    const auto edge = [&canvas](const print::Pen& pen, bool useX, print::Point from, print::Point to) {
        if (pen.style == print::PenStyle::Clear) {
            return;
        }
        canvas.setPen(pen);
        ScalePen(canvas, useX);
        canvas.line(from, to);
    };
    // The edges come last so that they lie over the ends of the inner rules.
    edge(TopPen(), false, {x1, y1}, {x2, y1});
    edge(LeftPen(), true, {x1, y1}, {x1, y2});
    edge(RightPen(), true, {x2, y1}, {x2, y2});
    edge(BottomPen(), false, {x1, y2}, {x2, y2});
    ResetPen(canvas);
}

}  // namespace printables
