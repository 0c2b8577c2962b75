/*
 * A detail grid whose column widths are kept in millimetres and turned into pixels for drawing.
 * Setting a width makes the control follow the sum of its columns, whereas a border dropped with
 * Shift redistributes width inside it. Painting draws the rules first and then each column's text,
 * placed within the first row.
 */
#include "printables/tzemeisaigridex.h"

#include <algorithm>

namespace printables {

TZEMeisaiGridEx::TZEMeisaiGridEx() : ColumnGrid(5, 5) {
    SetBounds(0, 0, MMToPixel(kScreenPixelsPerInch, 100), 65);
}

void TZEMeisaiGridEx::SetColCount(int value) {
    if (value == colCount_) {
        return;
    }
    resizeColumns(value, [](std::size_t) { return 20.0; });
    Invalidate();
}

// An index without a column is ignored. Repainting is not asked for here; BorderDropped does so
// itself.
void TZEMeisaiGridEx::SetColWidth(int index, double value) {
    if (TMeiColumn* c = column(index)) {
        c->Width = value;
        FitWidthToColumns();
    }
}

bool TZEMeisaiGridEx::GetColWrap(int index) const {
    return get(index, &TMeiColumn::Wrap);
}

void TZEMeisaiGridEx::SetColWrap(int index, bool value) {
    set(index, &TMeiColumn::Wrap, value, false);
}

void TZEMeisaiGridEx::FitWidthToColumns() {
    fitWidth();
}

void TZEMeisaiGridEx::DoLineMove(TZEMeisaiGridEx& Sender, int Index) {
    if (OnLineMove) {
        OnLineMove(Sender, Index);
    }
}

// Suppose five columns of 20 mm and the second border dropped at pixel 189, which is 50.0 mm. The
// second column becomes 50 - 20 = 30 mm; with Shift the third shrinks to 10 mm, without it the
// grid grows by 10 mm.
void TZEMeisaiGridEx::BorderDropped(unsigned shift) {
    const int index = DragIndex();
    const auto i = static_cast<std::size_t>(index);
    const double newWidth = static_cast<double>(PixelToMM(DragX(), kScreenPixelsPerInch)) - widthBefore(i);
    if (shift == kShift) {
        // Only the border moves: the next column gives or takes what this one took or gave, and
        // the last column simply fills up to the right edge.
        const double old = columns_[i].Width;
        columns_[i].Width = newWidth;
        // Taken from the control's pixel width rather than by subtraction, so the last column
        // absorbs any rounding difference.
        if (index == colCount_ - 2) {
            columns_[i + 1].Width = PixelToMM(Width() - DragX(), kScreenPixelsPerInch);
        } else {
            columns_[i + 1].Width -= newWidth - old;
        }
    } else {
        SetColWidth(index, newWidth);
    }
    Invalidate();
    // Called last, so the handler already sees the new widths.
    DoLineMove(*this, index);
}

void TZEMeisaiGridEx::Paint(print::Canvas& canvas) {
    const int w = ClientWidth();
    const int h = ClientHeight();
    const int ppi = kScreenPixelsPerInch;
    PaintBackgroundAndRows(canvas);
    if (VerPen().style != print::PenStyle::Clear && colCount_ != 1) {
        canvas.setPen(VerPen());
        for (const int x : BorderPixels()) {
            canvas.line({x, 0}, {x, h});
        }
    }
    PaintEdges(canvas);

    const auto mm = [ppi](double millimetres) { return MMToPixel(ppi, static_cast<float>(millimetres)); };
    // Margins are tenths of a millimetre: 5 is 0.5 mm or 2 pixels, 10 is 1 mm or 4 pixels.
    const int offLeft = mm(ColOffLeft / 10.0);
    const int offRight = mm(ColOffRight / 10.0);
    const int offTop = mm(ColOffTop / 10.0);
    const int offBottom = mm(ColOffBottom / 10.0);
    const int rowHeight = h / rowCount_;
    for (int i = 0; i < colCount_; ++i) {
        const TMeiColumn& c = columns_[static_cast<std::size_t>(i)];
        if (c.Text.empty()) {
            continue;
        }
        // Font and spacing must be set before the text is measured below, since both change its
        // extent.
        canvas.setFont(c.Font);
        canvas.setCharacterExtra(c.Space);
        std::string picture;
        if (c.Kanma) {
            picture = ",#.###";
        }
        if (c.Yen) {
            // Yen alone gives \# and together with Kanma \,#.####, which has one more decimal
            // place than Kanma alone.
            picture = "\\" + picture + "#";
        }
        const std::string text = FormatColumnText(c.Text, picture);
        const print::Extent extent = canvas.textExtent(text);
        const double before = widthBefore(static_cast<std::size_t>(i));
        const int xl = mm(before);
        // The last column ends at the client edge, whatever its width in millimetres rounds to.
        const int xr = i == colCount_ - 1 ? w : mm(before + c.Width);
        int x = xl;
        switch (c.Align) {
            case 0:
                x = xl + offLeft;
                break;
            case 1:
                x = xr - extent.width - offRight;
                break;
            case 2:
                // A 20 mm column with the default margins leaves 18.5 mm or 70 pixels; a text 30
                // wide starts at (70 - 30) / 2 + 2 = 22 pixels from the column's left.
                x = xl + (mm(c.Width - ColOffLeft / 10.0 - ColOffRight / 10.0) - extent.width) / 2 + offLeft;
                break;
            default:
                break;
        }
        int y = 2;
        switch (c.Layout) {
            case 0:
                y = offTop;
                break;
            case 1:
                // Centres between the top and bottom margins: in a row of 13 with margins of 2, a
                // text 5 high starts at 4.
                y = (offTop + rowHeight - extent.height - offBottom) / 2;
                break;
            case 2:
                y = rowHeight - extent.height - offBottom;
                break;
            default:
                break;
        }
        // The rectangle has the measured size of the text, not of the column, and sits 2 pixels
        // further right for each alignment.
        canvas.textRect(print::Rect{x + 2, y, x + 2 + extent.width, y + extent.height}, x + 2, y, text);
    }
    ResetPen(canvas);
}

}  // namespace printables
