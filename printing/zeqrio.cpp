#include "printing/zeqrio.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/fonts.h"
#include "printables/tzeprintablesize.h"

namespace printing {

namespace {

using printables::RoundHalfAway;

// The rectangle of a place given in tenths of a millimetre: left and top from the paper's edge,
// then width and height, each converted on its own.
print::Rect placeRect(const print::Canvas& canvas, long double left, long double top, long double width,
                      long double height) {
    const int x = TenthMmToPixelX(canvas.dpiX(), left) - canvas.offsetX();
    const int y = TenthMmToPixelY(canvas.dpiY(), top) - canvas.offsetY();
    return {x, y, x + TenthMmToPixelX(canvas.dpiX(), width), y + TenthMmToPixelY(canvas.dpiY(), height)};
}

void scalePen(print::Canvas& canvas, bool useX) {
    printables::TQRLineGrid::ScalePen(canvas, useX);
}

void ruleLine(print::Canvas& canvas, const print::Pen& pen, bool useX, print::Point from, print::Point to) {
    canvas.setPen(pen);
    scalePen(canvas, useX);
    canvas.line(from, to);
}

// Top, left, right and bottom edges, each pen scaled across its line, then the pen left solid,
// 1 pixel wide, in copy mode.
void drawFrame(print::Canvas& canvas, const printables::RuledGrid& grid, const print::Rect& r) {
    ruleLine(canvas, grid.TopPen(), false, {r.left, r.top}, {r.right, r.top});
    ruleLine(canvas, grid.LeftPen(), true, {r.left, r.top}, {r.left, r.bottom});
    ruleLine(canvas, grid.RightPen(), true, {r.right, r.top}, {r.right, r.bottom});
    ruleLine(canvas, grid.BottomPen(), false, {r.left, r.bottom}, {r.right, r.bottom});
    print::Pen pen = canvas.pen();
    pen.style = print::PenStyle::Solid;
    pen.width = 1;
    pen.mode = print::PenMode::Copy;
    canvas.setPen(pen);
}

void fillIf(print::Canvas& canvas, const printables::RuledGrid& grid, const print::Rect& r, bool fill) {
    canvas.setBrush(grid.Brush());
    if (fill && grid.Brush().style != print::BrushStyle::Clear) {
        canvas.fillRect(r);
    }
}

// Row rules where rows of the grid's row height, placed from the same top in tenths of a
// millimetre, have their tops: a report's detail rows are placed so, one band height below the
// other, and each draws its band's grid again. Rules rounded any other way land a pixel beside the
// next row's top edge and show as a rule twice as thick, or as two, on a coarse device (the
// preview). `top` and `height` are the grid's in tenths of a millimetre, from the paper's edge.
void rowRules(print::Canvas& canvas, const printables::RuledGrid& grid, const print::Rect& r, long double top,
              long double height) {
    canvas.setPen(grid.HorPen());
    scalePen(canvas, false);
    for (int i = 1; i <= grid.RowCount() - 1; ++i) {
        const int y = TenthMmToPixelY(canvas.dpiY(), top + height * i / grid.RowCount()) - canvas.offsetY();
        if (y > r.bottom) {
            break;
        }
        if (y > r.top) {
            canvas.line({r.left, y}, {r.right, y});
        }
    }
}

// Row rules of a grid cut by its band's limits: all its rows share the pixels left, every step the
// rest divided by the rows still to come.
void spreadRows(print::Canvas& canvas, const printables::RuledGrid& grid, const print::Rect& r) {
    canvas.setPen(grid.HorPen());
    scalePen(canvas, false);
    int y = r.top;
    for (int i = 1; i <= grid.RowCount() - 1; ++i) {
        y += printables::RoundHalfEven(static_cast<long double>(r.bottom - y) / (grid.RowCount() - i + 1));
        if (y > r.bottom) {
            break;
        }
        canvas.line({r.left, y}, {r.right, y});
    }
}

// Column rules of a detail grid at the running sums of its column widths, none past the right edge.
void detailColumns(print::Canvas& canvas, const printables::TZEMeisaiGridEx& grid, const print::Rect& r) {
    canvas.setPen(grid.VerPen());
    scalePen(canvas, true);
    long double sum = 0;
    for (int j = 0; j <= grid.ColCount() - 2; ++j) {
        sum += grid.GetColWidth(j);
        const int x = r.left + TenthMmToPixelX(canvas.dpiX(), sum);
        if (x > r.right) {
            break;
        }
        canvas.line({x, r.top}, {x, r.bottom});
    }
}

unsigned alignFlag(printables::TAlignment alignment) {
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

void paintLabel(print::Canvas& canvas, const printables::TZEQRLabel& label, long double ofsX,
                long double ofsY, int mode, bool detail, std::optional<print::Color> color) {
    // The label's own font unless it is drawn in another colour; a copy is made only for that, or
    // for a figure condensed to fit.
    std::optional<print::Font> recoloured;
    if (color) {
        recoloured = label.Font();
        recoloured->color = *color;
    }
    const print::Font& font = recoloured ? *recoloured : label.Font();
    canvas.setFont(font);

    const printables::TZEPrintableSize& s = label.Size();
    print::Rect r;
    if (mode == 1) {
        r = placeRect(canvas, s.Left(), s.Top(), s.Width(), s.Height());
        const int dx = RoundHalfAway(ofsX);
        const int dy = RoundHalfAway(ofsY);
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    } else {
        r = placeRect(canvas, ofsX + s.Left(), ofsY + s.Top(), s.Width(), s.Height());
    }

    // Spacing is chosen in screen pixels; it keeps its length on paper.
    canvas.setCharacterExtra(RoundHalfAway(static_cast<long double>(canvas.dpiX()) * label.Space() /
                                           printables::kScreenPixelsPerInch));
    canvas.setBrush(
        {label.Color(), label.Transparent() ? print::BrushStyle::Clear : print::BrushStyle::Solid});

    std::string text = label.Caption();
    label.FormatNumberText(text);

    const printables::TAlignment alignment = label.Alignment();
    const bool lineBreaks = label.Caption().find("\r\n") != std::string::npos;
    const bool oneLine = !lineBreaks && !label.WordWrap();
    // A figure in a box of its own is never cut: it is condensed until it fits. Any other line
    // longer than its box is cut after the same character on every device, and drawn whole up to
    // there: a device whose widths run a pixel or two past the face's own still shows (and puts
    // into a PDF's text) just the characters kept.
    const bool figure = !label.MAuto() && oneLine && print::isNumberText(text);
    const bool kept = !label.MAuto() && oneLine && !figure;
    // A text that keeps its end is broken here, once for every device.
    const bool broken = !label.MAuto() && !lineBreaks && label.WordWrap() && label.KeepEnd();
    if (figure) {
        print::Font condensed = font;
        CondenseFigureToFit(canvas, condensed, text, s.Width(), label.Space(), r.right - r.left);
    } else if (kept) {
        text = CutTextToFit(canvas, font, text, s.Width(), label.Space());
    } else if (broken) {
        text = BreakTextToFit(canvas, font, text, s.Width(), s.Height(), label.Space(), true);
    }
    if (label.MAuto()) {
        const print::Extent extent = canvas.textExtent(text);
        const int oldRight = r.right;
        r.right = r.left + extent.width;
        r.bottom = r.top + extent.height;
        int shift = 0;
        if (alignment == printables::TAlignment::taRightJustify) {
            shift = r.right - oldRight;
        } else if (alignment == printables::TAlignment::taCenter) {
            shift = (r.right - oldRight) / 2;
        }
        r.left -= shift;
        r.right -= shift;
    }
    if (font.underline) {
        r.bottom += 4;
    }

    unsigned flags = alignFlag(alignment);
    if (broken) {
        // Its lines are whole and within the box: a device whose line is a pixel taller still
        // draws the last one whole.
        flags |= print::kNoClip;
    } else if (label.WordWrap()) {
        flags |= print::kWordBreak;
    }
    if (detail) {
        if (oneLine) {
            flags |= print::kSingleLine;
            if (alignment != printables::TAlignment::taLeftJustify || figure) {
                flags |= print::kNoClip;
            } else if (kept) {
                r.right = std::max(r.right, r.left + canvas.textExtent(text).width);
            }
        }
        canvas.drawText(r, text, flags);
    } else if (!oneLine) {
        canvas.drawText(r, text, flags);
    } else {
        int x = r.left;
        if (alignment != printables::TAlignment::taLeftJustify || figure || kept) {
            const int width = canvas.textExtent(text).width;
            if (alignment != printables::TAlignment::taLeftJustify) {
                x = alignment == printables::TAlignment::taRightJustify ? r.right - width
                                                                        : (r.left + r.right - width) / 2;
            }
            if (figure || kept) {
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x + width);
            }
        }
        canvas.textRect(r, x, r.top, text);
    }
}

}  // namespace

int TenthMmToPixelX(int Dpi, long double Length) {
    return RoundHalfAway(Length * Dpi / 254);
}

int TenthMmToPixelY(int Dpi, long double Length) {
    return RoundHalfAway(Length * Dpi / 254);
}

int RuleOverhang(int Dpi) {
    // The widest pen of a layout (3) as ScalePen draws it at this resolution.
    const int widest = Dpi < 180 ? 3 : Dpi / 40;
    return (widest + 1) / 2;
}

void CondenseFigureToFit(print::Canvas& canvas, print::Font& font, const std::string& text,
                         long double widthTenths, int space, int devicePixels) {
    // A text this device measures well inside the box fits on every device: not measured again.
    const int measured = canvas.textExtent(text).width;
    if (static_cast<long long>(measured) * 10 <= static_cast<long long>(devicePixels) * 9) {
        return;
    }
    constexpr double kPointsPerTenth = 72.0 / 254.0;
    const double extraPoints = 72.0 * space / printables::kScreenPixelsPerInch;
    const int stretch = canvas.designWidths().fittingStretch(
        font, text, extraPoints, static_cast<double>(widthTenths) * kPointsPerTenth);
    if (stretch != font.stretch) {
        font.stretch = stretch;
        canvas.setFont(font);
    }
}

std::string CutTextToFit(print::Canvas& canvas, const print::Font& font, const std::string& text,
                         long double widthTenths, int space) {
    constexpr double kPointsPerTenth = 72.0 / 254.0;
    const double extraPoints = 72.0 * space / printables::kScreenPixelsPerInch;
    const std::size_t length = canvas.designWidths().fittingLength(
        font, text, extraPoints, static_cast<double>(widthTenths) * kPointsPerTenth);
    return text.substr(0, length);
}

std::string BreakTextToFit(print::Canvas& canvas, const print::Font& font, const std::string& text,
                           long double widthTenths, long double heightTenths, int space, bool keepEnd) {
    constexpr double kPointsPerTenth = 72.0 / 254.0;
    const double extraPoints = 72.0 * space / printables::kScreenPixelsPerInch;
    const double room = static_cast<double>(widthTenths) * kPointsPerTenth;
    const double em = std::max(font.size, 1);
    const auto lineCount = std::max<std::size_t>(
        1, static_cast<std::size_t>(static_cast<double>(heightTenths) * kPointsPerTenth / em + 1e-6));
    print::DesignWidths& widths = canvas.designWidths();
    const auto continuation = [&text](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    // A half-width voicing mark (U+FF9E, U+FF9F) stays with the kana before it.
    const auto voicingMarkAt = [&text](std::size_t at) {
        return text.compare(at, 3, "\xEF\xBE\x9E") == 0 || text.compare(at, 3, "\xEF\xBE\x9F") == 0;
    };
    // Where a line may begin: at a character that is no voicing mark.
    const auto lineMayBeginAt = [&](std::size_t at) { return !continuation(at) && !voicingMarkAt(at); };

    // Lines taken from the front, every one at least one character (with its mark).
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && lines.size() < lineCount) {
        const std::string_view rest = std::string_view(text).substr(at);
        std::size_t end = at + widths.fittingLength(font, rest, extraPoints, room);
        while (end < text.size() && end > at && !lineMayBeginAt(end)) {
            --end;
        }
        if (end == at) {
            end = at + 1;
            while (end < text.size() && !lineMayBeginAt(end)) {
                ++end;
            }
        }
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    if (at < text.size() && keepEnd) {
        // The last line gives way to the mark and as much of the end as fits after it.
        at -= lines.back().size();
        lines.pop_back();
        static const std::string kMark = "…";
        std::size_t from = text.size();
        std::size_t characters = 1;
        for (std::size_t start = text.size(); start > at;) {
            --start;
            if (continuation(start)) {
                continue;
            }
            ++characters;
            if (voicingMarkAt(start)) {
                continue;
            }
            const std::string candidate = kMark + text.substr(start);
            if (widths.textWidth(font, candidate) + extraPoints * static_cast<double>(characters) > room) {
                break;
            }
            from = start;
        }
        lines.push_back(kMark + text.substr(from));
    }
    std::string joined;
    for (const std::string& line : lines) {
        joined += (joined.empty() ? "" : "\n") + line;
    }
    return joined;
}

void ScalePrinterPen(const TFrmQr0& Owner, print::Canvas& Canvas, bool UseX) {
    if (Owner.Tag == 0) {
        scalePen(Canvas, UseX);
    }
}

void DrawLabel(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEQRLabel& Label,
               long double OfsX, long double OfsY, int Mode) {
    if (Owner.Tag == 0) {
        paintLabel(Canvas, Label, OfsX, OfsY, Mode, false, std::nullopt);
    }
}

void DrawDetailLabel(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEQRLabel& Label,
                     long double OfsX, long double OfsY, int Mode, bool UseColor, print::Color Color) {
    if (Owner.Tag == 0) {
        paintLabel(Canvas, Label, OfsX, OfsY, Mode, true, UseColor ? std::optional(Color) : std::nullopt);
    }
}

void DrawShape(const TFrmQr0& Owner, print::Canvas& Canvas, const TQRShape& Shape, long double OfsX,
               long double OfsY) {
    if (Owner.Tag != 0) {
        return;
    }
    const TQRPrintableSize& s = Shape.Size();
    const print::Rect r = placeRect(Canvas, OfsX + s.Left, OfsY + s.Top, s.Width, s.Height);
    Canvas.setPen(Shape.Pen);
    Canvas.setBrush(Shape.Brush);
    scalePen(Canvas, true);
    if (Shape.Shape == printables::zesCircle) {
        Canvas.ellipse(r);
        return;
    }
    if (Shape.Shape == printables::zesRectangle) {
        Canvas.fillRect(r);
    }
    const printables::TZEShapeType k = Shape.Shape;
    const bool rectangle = k == printables::zesRectangle;
    if (rectangle || k == printables::zesVerLine || k == printables::zesRightAndLeft) {
        Canvas.line({r.left, r.top}, {r.left, r.bottom});
    }
    if (rectangle || k == printables::zesHorLine || k == printables::zesTopAndBottom) {
        Canvas.line({r.left, r.top}, {r.right, r.top});
    }
    if (rectangle || k == printables::zesTopAndBottom) {
        Canvas.line({r.left, r.bottom}, {r.right, r.bottom});
    }
    if (rectangle || k == printables::zesRightAndLeft) {
        Canvas.line({r.right, r.top}, {r.right, r.bottom});
    }
}

void DrawImage(const TFrmQr0& Owner, print::Canvas& Canvas, const TQRImage& Image, long double OfsX,
               long double OfsY) {
    if (Owner.Tag != 0 || !Image.HasGraphic()) {
        return;
    }
    const TQRPrintableSize& s = Image.Size();
    Canvas.stretchDraw(placeRect(Canvas, OfsX + s.Left, OfsY + s.Top, s.Width, s.Height), Image.Picture);
}

void DrawLineGrid(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TQRLineGrid& Grid,
                  long double OfsX, long double OfsY, bool Fill) {
    if (Owner.Tag != 0) {
        return;
    }
    const auto& s = Grid.Size;
    const int dpiX = Canvas.dpiX();
    const int dpiY = Canvas.dpiY();
    print::Rect r;
    r.left = TenthMmToPixelX(dpiX, OfsX + std::max<long double>(s.Left, 0)) - Canvas.offsetX();
    r.top = TenthMmToPixelY(dpiY, OfsY + std::max(s.Top, Grid.ClipTop)) - Canvas.offsetY();
    r.right = r.left + TenthMmToPixelX(dpiX, s.Width) - 1;
    bool clipped = Grid.ClipTop > std::max<long double>(s.Top, 0);
    if (Grid.ClipBottom != 0 && Grid.ClipBottom < s.Top + s.Height) {
        // The limit is a place on the page: no band offset.
        r.bottom = TenthMmToPixelY(dpiY, Grid.ClipBottom) - Canvas.offsetY();
        clipped = true;
    } else {
        r.bottom = r.top + TenthMmToPixelY(dpiY, s.Height);
    }

    fillIf(Canvas, Grid, r, Fill);
    const long double top = OfsY + std::max<long double>(s.Top, 0);
    if (clipped) {
        spreadRows(Canvas, Grid, r);
    } else {
        rowRules(Canvas, Grid, r, top, s.Height);
    }
    Canvas.setPen(Grid.VerPen());
    scalePen(Canvas, true);
    for (int i = 0; i <= Grid.ColCount() - 2; ++i) {
        const int x = r.left + TenthMmToPixelX(dpiX, Grid.GetColPosTenths(i));
        if (x > r.right) {
            break;
        }
        Canvas.line({x, r.top}, {x, r.bottom});
    }
    drawFrame(Canvas, Grid, r);
}

void DrawDetailGrid(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEMeisaiGridEx& Grid,
                    long double OfsX, long double OfsY, bool Fill) {
    if (Owner.Tag != 0) {
        return;
    }
    const printables::TZEPrintableSize& s = Grid.Size();
    const print::Rect r = placeRect(Canvas, OfsX + s.Left(), OfsY + s.Top(), s.Width(), s.Height());

    fillIf(Canvas, Grid, r, Fill);
    rowRules(Canvas, Grid, r, OfsY + s.Top(), s.Height());
    detailColumns(Canvas, Grid, r);
    drawFrame(Canvas, Grid, r);
}

void DrawPageDetailGrid(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TZEMeisaiGridEx& Grid,
                        long double OfsX, long double OfsY, bool Fill) {
    if (Owner.Tag != 0) {
        return;
    }
    const printables::TZEPrintableSize& s = Grid.Size();
    print::Rect r = placeRect(Canvas, OfsX + s.Left(), OfsY + s.Top(), s.Width(), s.Height());
    r.right -= 1;

    fillIf(Canvas, Grid, r, Fill);
    rowRules(Canvas, Grid, r, OfsY + s.Top(), s.Height());
    detailColumns(Canvas, Grid, r);
    drawFrame(Canvas, Grid, r);
}

namespace {

// The background rectangle of a grid: never above the limit, the bottom moving with the top.
void fillBackground(print::Canvas& canvas, const print::Brush& brush, long double left, long double top,
                    long double width, long double height, long double topLimit) {
    const int x = TenthMmToPixelX(canvas.dpiX(), left) - canvas.offsetX();
    const int y = std::max(TenthMmToPixelY(canvas.dpiY(), top) - canvas.offsetY(),
                           TenthMmToPixelY(canvas.dpiY(), topLimit) - canvas.offsetY());
    canvas.setBrush(brush);
    canvas.fillRect(
        {x, y, x + TenthMmToPixelX(canvas.dpiX(), width) - 1, y + TenthMmToPixelY(canvas.dpiY(), height)});
}

}  // namespace

void FillLineGridBackground(const TFrmQr0& Owner, print::Canvas& Canvas, const printables::TQRLineGrid& Grid,
                            long double OfsX, long double OfsY, long double TopLimit) {
    if (Owner.Tag == 0) {
        const auto& s = Grid.Size;
        fillBackground(Canvas, Grid.Brush(), OfsX + s.Left, OfsY + s.Top, s.Width, s.Height, TopLimit);
    }
}

void FillDetailGridBackground(const TFrmQr0& Owner, print::Canvas& Canvas,
                              const printables::TZEMeisaiGridEx& Grid, long double OfsX, long double OfsY,
                              long double TopLimit) {
    if (Owner.Tag == 0) {
        const printables::TZEPrintableSize& s = Grid.Size();
        fillBackground(Canvas, Grid.Brush(), OfsX + s.Left(), OfsY + s.Top(), s.Width(), s.Height(),
                       TopLimit);
    }
}

}  // namespace printing
