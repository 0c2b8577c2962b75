/*
 * Keeps a grid of repeating column pairs in step and draws it. Columns 0 and 1 hold the widths of
 * the even and odd kinds, and SetColWidth copies them to the rest. Fitting to the control and
 * dropping a dragged border both go through SetColWidth, in millimetres. Paint converts the widths
 * to pixels and writes each column's text once, in the top row.
 */
#include "printables/tzehiroigrid.h"

#include <algorithm>

#include "printables/tzeprintablesize.h"

namespace printables {

TZEHiroiGrid::TZEHiroiGrid() : ColumnGrid(4, 5) {
    InitVerPen(print::Pen{print::kBlack, 1, print::PenStyle::Dot});
    SetBounds(0, 0, MMToPixel(kScreenPixelsPerInch, 80), 65);
}

void TZEHiroiGrid::SetColCount(int value) {
    if (value == colCount_) {
        return;
    }
    resizeColumns(value, [this](std::size_t i) { return columns_[i % 2].Width; });
    // Whole pairs only: 5 columns count as 2 pairs, and 1 column as 0, the case FitColumnsToWidth
    // handles separately.
    hColCount_ = colCount_ / 2;
    Invalidate();
}

void TZEHiroiGrid::SetHColCount(int value) {
    if (value != hColCount_) {
        SetColCount(2 * value);
    }
}

void TZEHiroiGrid::SetColWidth(int index, long double value) {
    if (column(index) == nullptr) {
        return;
    }
    // The kind's first column is set before the loop copies it: index 3 writes column 1, from
    // which columns 1, 3, 5 and so on take their width.
    columns_[static_cast<std::uint16_t>(index) % 2].Width = value;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        columns_[i].Width = columns_[i % 2].Width;
    }
    fitWidth();
    Invalidate();
}

void TZEHiroiGrid::FitColumnsToWidth() {
    // Read before any SetColWidth call, because each call makes the control's width follow the
    // columns.
    const long double w = PixelToMM(Width(), kScreenPixelsPerInch);
    if (hColCount_ == 0) {
        // A single column has no pair to share the width with.
        SetColWidth(0, w);
        return;
    }
    long double a = columns_[0].Width;
    long double b = columns_[1].Width;
    if (a + b <= 0) {
        // Two columns dragged to nothing keep no proportion: they share the width evenly.
        a = b = 1;
    }
    const long double n = hColCount_;
    // With 120 mm, two pairs and widths of 20 and 30, the even columns get 120 / 100 * 20 = 24 and
    // the odd ones the rest of a pair, 60 - 24 = 36.
    SetColWidth(0, w / ((a + b) * n) * a);
    SetColWidth(1, w / n - columns_[0].Width);
}

void TZEHiroiGrid::SetSize(const hiroigrid::TZEPrintableSize& size) {
    size_.SetDimension(hiroigrid::TZEPrintableSize::kHeight, size.Height());
    size_.SetDimension(hiroigrid::TZEPrintableSize::kLeft, size.Left());
    size_.SetDimension(hiroigrid::TZEPrintableSize::kTop, size.Top());
    size_.SetDimension(hiroigrid::TZEPrintableSize::kWidth, size.Width());
}

void TZEHiroiGrid::DoLineMove(TZEHiroiGrid& Sender, int Index) {
    // Calling an empty std::function would throw, so an unset handler is skipped.
    if (OnLineMove) {
        OnLineMove(Sender, Index);
    }
}

void TZEHiroiGrid::BorderDropped(unsigned) {
    const int index = DragIndex();
    const long double before = widthBefore(static_cast<std::size_t>(index));
    // The new width runs from the column's left edge to the drop. With 20 mm columns, border 2
    // dropped at 65 mm gives 65 - 40 = 25; column 0 widens too, so the border ends up at 70.
    SetColWidth(index, static_cast<long double>(PixelToMM(DragX(), kScreenPixelsPerInch)) - before);
    Invalidate();
    DoLineMove(*this, index);
}

void TZEHiroiGrid::Paint(print::Canvas& canvas) {
    const int w = ClientWidth();
    const int h = ClientHeight();
    PaintBackgroundAndRows(canvas);
    if (VerPen().style != print::PenStyle::Clear && colCount_ > 1) {
        const std::vector<int> borders = BorderPixels();
        for (std::size_t i = 0; i < borders.size(); ++i) {
            // Inside a pair after an even column, between two pairs after an odd one.
            const print::Pen& pen = i % 2 == 0 ? VerPen() : LeftPen();
            if (pen.style == print::PenStyle::Clear) {
                continue;
            }
            canvas.setPen(pen);
            canvas.line({borders[i], 0}, {borders[i], h});
        }
    }
    PaintEdges(canvas);

    const int rowHeight = h / rowCount_;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const hiroigrid::TMeiColumn& c = columns_[i];
        if (c.Text.empty()) {
            continue;
        }
        canvas.setFont(c.Font);
        if (c.Space != 0) {
            canvas.setCharacterExtra(c.Space);
        }
        std::string picture;
        if (c.Kanma) {
            picture = ",#";
        }
        if (c.Yen) {
            // Both options together give "\,##", Yen alone "\#"; with neither, the picture stays
            // empty and the text is shown as it stands.
            picture = "\\" + picture + "#";
        }
        const std::string text = FormatColumnText(c.Text, picture);
        const print::Extent extent = canvas.textExtent(text);
        const long double before = widthBefore(i);
        const int xl = mmToPixel(before);
        // The last column ends at the client edge, whatever the rounding of the millimetres gives.
        const int xr = i + 1 == columns_.size() ? w : mmToPixel(before + c.Width);
        int x = xl;
        switch (c.Align) {
            case 0:
                x = xl + 2;
                break;
            case 1:
                // The drawing below adds 2 more pixels: with xr 200 and a text 40 wide, x is 156
                // and the text runs from 158 to 198.
                x = xr - extent.width - 4;
                break;
            case 2:
                x = (xl + xr - 2 - extent.width) / 2;
                break;
            default:
                break;
        }
        int y = 2;
        if (c.Layout == 1) {
            y = (rowHeight - extent.height) / 2;
        } else if (c.Layout == 2) {
            y = rowHeight - extent.height;
        }
        // The box is the text's own extent, so a text wider than its column is not cut at the
        // border.
        canvas.textRect(print::Rect{x + 2, y, x + 2 + extent.width, y + extent.height}, x + 2, y, text);
    }
    ResetPen(canvas);
}

}  // namespace printables
