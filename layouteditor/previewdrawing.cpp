/*
 * Draws one label, picture or take-off grid of a layout onto a print canvas, at a band position
 * added to the object's own place. Each drawing routine first leaves when the owner's Tag is set,
 * then turns tenths of a millimetre into pixels at the canvas's resolution and subtracts the
 * canvas offset from positions, not from sizes. Font, brush, pen and character spacing are set on
 * the shared canvas and are not put back to their earlier values, so the next drawing has to set
 * what it needs.
 */
#include "layouteditor/previewdrawing.h"

#include <QImage>
#include <algorithm>
#include <string>

#include "platform/print/fonts.h"
#include "printables/tzeprintablesize.h"
#include "printing/zeqrio.h"

namespace layouteditor {

namespace {

using printables::RoundHalfAway;
using printing::TenthMmToPixelX;
using printing::TenthMmToPixelY;

// ScalePrinterPen is handed the canvas and not the pen, so the pen must be set on the canvas
// before it is scaled, and both must come before the line.
void previewRule(const printing::TFrmQr0& owner, print::Canvas& canvas, const print::Pen& pen, bool useX,
                 print::Point from, print::Point to) {
    canvas.setPen(pen);
    printing::ScalePrinterPen(owner, canvas, useX);
    canvas.line(from, to);
}

// Used for captions with line breaks; a single line gets its x position worked out in DrawLabel
// instead. Left justification leaves the switch and shares the final return, which also covers a
// value outside the enumeration.
unsigned previewAlignFlag(printables::TAlignment alignment) {
    switch (alignment) {
        case printables::TAlignment::taRightJustify:
            return print::kAlignRight;
        case printables::TAlignment::taCenter:
            return print::kAlignCenter;
        case printables::TAlignment::taLeftJustify:
            break;
    }
    return print::kAlignLeft;
}

}  // namespace

void DrawLabel(const printing::TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEQRLabel& Label,
               long double Y, long double X) {
    if (Owner.Tag != 0) {
        return;
    }
    print::Font font = Label.Font();
    // Set before any text is measured, because the fitting and the width further down depend on
    // the canvas's font.
    Canvas.setFont(font);
    const int dx = Canvas.dpiX();
    const int dy = Canvas.dpiY();
    const printables::TZEPrintableSize& s = Label.Size();
    print::Rect r;
    // At 254 dpi a tenth of a millimetre is one pixel: Left 100, X 50 and an offset of 20 give a
    // left edge of 130, and a Width of 300 puts the right edge at 430. The size is converted apart
    // from the position and takes no offset.
    r.left = TenthMmToPixelX(dx, s.Left() + X) - Canvas.offsetX();
    r.top = TenthMmToPixelY(dy, s.Top() + Y) - Canvas.offsetY();
    r.right = r.left + TenthMmToPixelX(dx, s.Width());
    r.bottom = r.top + TenthMmToPixelY(dy, s.Height());
    // Spacing is chosen in screen pixels; it keeps its length on paper.
    Canvas.setCharacterExtra(
        RoundHalfAway(static_cast<long double>(Label.Space()) * dx / printables::kScreenPixelsPerInch));
    Canvas.setBrush(
        {Label.Color(), Label.Transparent() ? print::BrushStyle::Clear : print::BrushStyle::Solid});

    // A copy, since FormatNumberText rewrites it in place. The test for line breaks below looks at
    // the stored caption, while the formatted copy is what gets drawn.
    std::string text = Label.Caption();
    Label.FormatNumberText(text);
    if (font.underline) {
        r.bottom += 4;  // room for the underline
    }
    const printables::TAlignment alignment = Label.Alignment();
    // A caption with line breaks goes to the canvas in one call and is neither condensed nor cut.
    // WordWrap has an effect here alone; a single-line caption ignores it.
    if (Label.Caption().find("\r\n") != std::string::npos) {
        unsigned flags = previewAlignFlag(alignment);
        if (Label.WordWrap()) {
            flags |= print::kWordBreak;
        }
        Canvas.drawText(r, text, flags);
        return;
    }
    // A sample figure prints whole, condensed as the report condenses it; any other text longer
    // than its box is cut where the report cuts it and shows whole up to there.
    if (print::isNumberText(text)) {
        printing::CondenseFigureToFit(Canvas, font, text, s.Width(), Label.Space(), r.right - r.left);
    } else {
        text = printing::CutTextToFit(Canvas, font, text, s.Width(), Label.Space());
    }
    // Measured after condensing or cutting, since either may change how wide the text comes out;
    // alignment worked out from an earlier width would be off.
    const int width = Canvas.textExtent(text).width;
    int x = r.left;
    if (alignment != printables::TAlignment::taLeftJustify) {
        x = alignment == printables::TAlignment::taRightJustify ? r.right - width
                                                                : (r.left + r.right - width) / 2;
    }
    // The rectangle is widened to hold the text wherever alignment put it. In a box from 100 to
    // 200, a centred text 130 wide starts at (300 - 130) / 2 = 85, and the rectangle becomes 85 to
    // 215; right-justified it starts at 70, and the rectangle becomes 70 to 200.
    r.left = std::min(r.left, x);
    r.right = std::max(r.right, x + width);
    Canvas.textRect(r, x, r.top, text);
}

void DrawImage(const printing::TFrmQr0& Owner, print::Canvas& Canvas, const printing::TQRImage& Image,
               long double Y, long double X) {
    if (Owner.Tag != 0 || !Image.HasGraphic()) {
        return;
    }
    const int dx = Canvas.dpiX();
    const int dy = Canvas.dpiY();
    const printing::TQRPrintableSize& s = Image.Size();
    const int left = TenthMmToPixelX(dx, s.Left + X) - Canvas.offsetX();
    const int top = TenthMmToPixelY(dy, s.Top + Y) - Canvas.offsetY();
    const QImage& picture = Image.Picture;
    // Either flag is enough to scale the whole picture into the place, whatever its proportions.
    if (Image.AutoSize || Image.Stretch) {
        Canvas.stretchDraw(
            {left, top, left + TenthMmToPixelX(dx, s.Width), top + TenthMmToPixelY(dy, s.Height)}, picture);
        return;
    }
    // Cut, not scaled: as many of the picture's pixels as the place has at the design resolution,
    // from its top-left corner. A picture smaller than its place makes the place as small, in the
    // design's own tenths of a millimetre.
    int sourceWidth = Image.Width();
    int sourceHeight = Image.Height();
    long double width = s.Width;
    long double height = s.Height;
    // Each axis is limited on its own, so a picture may be cut in width and yet shrink the place
    // in height. At 96 screen pixels per inch, a picture 48 pixels wide in a wider place would get
    // 48 * 254 / 96 = 127 tenths of a millimetre.
    if (picture.width() < sourceWidth) {
        sourceWidth = picture.width();
        width = static_cast<long double>(sourceWidth) * 254 / printables::kScreenPixelsPerInch;
    }
    if (picture.height() < sourceHeight) {
        sourceHeight = picture.height();
        height = static_cast<long double>(sourceHeight) * 254 / printables::kScreenPixelsPerInch;
    }
    // A picture or a place without any pixels in one direction leaves nothing to cut out.
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        return;
    }
    // The part, not a copy of it: every place cutting the same picture shares the one the output keeps.
    Canvas.stretchDrawPart({left, top, left + TenthMmToPixelX(dx, width), top + TenthMmToPixelY(dy, height)},
                           picture, {0, 0, sourceWidth, sourceHeight});
}

void DrawTakeOffGrid(const printing::TFrmQr0& Owner, print::Canvas& Canvas,
                     const printables::TZEHiroiGrid& Grid, long double Y, long double X) {
    if (Owner.Tag != 0) {
        return;
    }
    const int dx = Canvas.dpiX();
    const int dy = Canvas.dpiY();
    const auto& s = Grid.Size();
    const int left = TenthMmToPixelX(dx, X + s.Left()) - Canvas.offsetX();
    const int top = TenthMmToPixelY(dy, Y + s.Top()) - Canvas.offsetY();
    // The right border lies on the last pixel column inside the width, while the bottom border
    // lies one full height below the top.
    const int right = left + TenthMmToPixelX(dx, s.Width()) - 1;
    const int bottom = top + TenthMmToPixelY(dy, s.Height());

    print::Brush brush = Grid.Brush();
    brush.style = print::BrushStyle::Clear;
    Canvas.setBrush(brush);

    // All row lines share this pen, so it is set and scaled once before the loop.
    Canvas.setPen(Grid.HorPen());
    printing::ScalePrinterPen(Owner, Canvas, false);
    int y = top;
    for (int a = 1; a <= Grid.RowCount() - 1; ++a) {
        // Each step takes an equal share of the height still left, so rounding errors are spread
        // and do not pile up in the last row. With top 0, bottom 10 and three rows: 10 / 3 gives
        // 3, then 7 / 2 rounds to 4, so the lines lie at 3 and 7 and the rows are 3, 4 and 3 high.
        // The divisor never falls below 2, and a grid of one row or none draws no line.
        y += RoundHalfAway(static_cast<long double>(bottom - y) / (Grid.RowCount() - a + 1));
        if (y > bottom) {
            break;
        }
        Canvas.line({left, y}, {right, y});
    }

    long double xt = 0;
    for (int i = 0; i <= Grid.ColCount() - 2; ++i) {
        // Widths are summed in tenths of a millimetre and the sum is converted, so rounding does
        // not build up from column to column. The last column is left out because the frame draws
        // its right edge.
        xt += Grid.GetColWidth(i);
        const int x = left + TenthMmToPixelX(dx, xt);
        if (x > right) {
            break;
        }
        // With four columns, the borders after the first and third take VerPen and the one after
        // the second takes LeftPen.
        previewRule(Owner, Canvas, i % 2 == 0 ? Grid.VerPen() : Grid.LeftPen(), true, {x, top}, {x, bottom});
    }

    // The frame comes after the inner rules so that it covers their ends where they meet.
    previewRule(Owner, Canvas, Grid.TopPen(), false, {left, top}, {right, top});
    previewRule(Owner, Canvas, Grid.LeftPen(), true, {left, top}, {left, bottom});
    previewRule(Owner, Canvas, Grid.RightPen(), true, {right, top}, {right, bottom});
    previewRule(Owner, Canvas, Grid.BottomPen(), false, {left, bottom}, {right, bottom});
    // Leaves a plain one-pixel pen on the canvas, so the scaled width and style of the bottom
    // border do not carry over to what is drawn next. The colour stays that of the last pen.
    print::Pen pen = Canvas.pen();
    pen.style = print::PenStyle::Solid;
    pen.width = 1;
    pen.mode = print::PenMode::Copy;
    Canvas.setPen(pen);
}

}  // namespace layouteditor
