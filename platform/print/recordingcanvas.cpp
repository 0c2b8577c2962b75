/*
 * Turns drawing calls into lines of text. A primitive first calls the note methods for the state
 * it uses, and these add a line only when that state differs from the one last logged, so a pen or
 * font that is set but never drawn with leaves no trace. Nothing is remembered at the start, so a
 * canvas logs each kind of state on its first use. Pictures are logged as size and pixel hash, and
 * text is measured by counting bytes and characters.
 */
#include "platform/print/recordingcanvas.h"

#include <QImage>
#include <algorithm>
#include <cstdio>

#include "platform/text/cp932.h"

namespace print {
namespace {

// Red lies in the lowest byte, so a resolved colour of 0x0000FF gives "#FF0000". The buffer just
// holds the "#", six digits and the closing zero.
std::string hexColor(Color color) {
    char buf[8];
    const Color c = resolveColor(color);
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

std::string rectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The switch has no default label, so a compiler can warn about a style added to the enumeration
// but not named here. A value outside the enumeration gives "?".
const char* penStyleName(PenStyle style) {
    switch (style) {
        case PenStyle::Solid:
            return "solid";
        case PenStyle::Dash:
            return "dash";
        case PenStyle::Dot:
            return "dot";
        case PenStyle::DashDot:
            return "dashdot";
        case PenStyle::DashDotDot:
            return "dashdotdot";
        case PenStyle::Clear:
            return "clear";
        case PenStyle::InsideFrame:
            return "insideframe";
    }
    return "?";
}

const char* brushStyleName(BrushStyle style) {
    switch (style) {
        case BrushStyle::Solid:
            return "solid";
        case BrushStyle::Clear:
            return "clear";
        case BrushStyle::Horizontal:
            return "horizontal";
        case BrushStyle::Vertical:
            return "vertical";
        case BrushStyle::FDiagonal:
            return "fdiagonal";
        case BrushStyle::BDiagonal:
            return "bdiagonal";
        case BrushStyle::Cross:
            return "cross";
        case BrushStyle::DiagCross:
            return "diagcross";
    }
    return "?";
}

// Escapes quotes, backslashes and line breaks, so a text stays on one log line and a quote inside
// it can't be taken for the closing one.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : glyphText(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Counts the bytes that are not of the form 10xxxxxx, of which a UTF-8 character has exactly one:
// "あ" is E3 81 82 and counts once.
std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

}  // namespace

RecordingCanvas::RecordingCanvas(int dpiX, int dpiY, int offsetX, int offsetY)
    : dpiX_(dpiX), dpiY_(dpiY), offsetX_(offsetX), offsetY_(offsetY) {
    add("device " + std::to_string(dpiX) + "x" + std::to_string(dpiY) + " dpi offset " +
        std::to_string(offsetX) + "," + std::to_string(offsetY));
}

void RecordingCanvas::add(const std::string& line) {
    log_ += line;
    log_ += '\n';
}

// The outer optional is empty until a clip has been logged, the inner one when there is no
// clipping. So the first primitive logs "clip none" on an unclipped canvas, which a single
// optional could not tell from "nothing logged yet".
void RecordingCanvas::noteClip() {
    if (!clip_ || *clip_ != clipRect()) {
        clip_ = clipRect();
        add(clipRect() ? "clip " + rectText(*clipRect()) : std::string("clip none"));
    }
}

void RecordingCanvas::notePen() {
    if (!pen_ || *pen_ != pen()) {
        pen_ = pen();
        add("pen " + hexColor(pen().color) + " width " + std::to_string(pen().width) + " " +
            penStyleName(pen().style) + " copy");
    }
}

void RecordingCanvas::noteBrush() {
    if (!brush_ || *brush_ != brush()) {
        brush_ = brush();
        add("brush " + hexColor(brush().color) + " " + brushStyleName(brush().style));
    }
}

// The character extra is compared together with the font, so a change of either logs the whole
// line again.
void RecordingCanvas::noteFont() {
    const std::pair<Font, int> now{font(), characterExtra()};
    if (!font_ || *font_ != now) {
        font_ = now;
        const Font& f = font();
        std::string line = "font " + quote(f.name) + " " + std::to_string(f.size) + "pt " +
                           std::to_string(fontPixelHeight(f.size, dpiY_)) + "px " + hexColor(f.color);
        if (f.bold) {
            line += " bold";
        }
        if (f.italic) {
            line += " italic";
        }
        if (f.underline) {
            line += " underline";
        }
        if (f.strikeOut) {
            line += " strikeout";
        }
        // 100 is the normal width and is left out; the extra below is written even when it is 0.
        if (f.stretch != 100) {
            line += " stretch " + std::to_string(f.stretch);
        }
        add(line + " extra " + std::to_string(characterExtra()));
    }
}

// Notes no pen, so a pen changed before a fill shows up only ahead of the next polyline or
// ellipse.
void RecordingCanvas::fillRect(const Rect& rect) {
    noteClip();
    noteBrush();
    add("fillRect " + rectText(rect));
}

void RecordingCanvas::polyline(const std::vector<Point>& points) {
    noteClip();
    notePen();
    std::string line = "polyline";
    for (const Point& p : points) {
        line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    add(line);
}

void RecordingCanvas::ellipse(const Rect& rect) {
    noteClip();
    notePen();
    noteBrush();
    add("ellipse " + rectText(rect));
}

void RecordingCanvas::textRect(const Rect& clip, int x, int y, std::string_view text) {
    noteClip();
    noteBrush();
    noteFont();
    add("textRect " + rectText(clip) + " at " + std::to_string(x) + "," + std::to_string(y) + " " +
        quote(text));
}

void RecordingCanvas::drawText(const Rect& rect, std::string_view text, unsigned flags) {
    noteClip();
    noteBrush();
    noteFont();
    std::string line = "drawText " + rectText(rect);
    // Right is tested before centre: flags holding both are logged as right, flags holding neither
    // as left.
    line += (flags & kAlignRight) != 0 ? " right" : (flags & kAlignCenter) != 0 ? " center" : " left";
    if ((flags & kWordBreak) != 0) {
        line += " wordbreak";
    }
    if ((flags & kSingleLine) != 0) {
        line += " singleline";
    }
    if ((flags & kNoClip) != 0) {
        line += " noclip";
    }
    add(line + " " + quote(text));
}

// With a height of 15 pixels, 3 bytes in 2 characters, stretch 50 and extra 1, the width is 3 * 15
// / 2 = 22, then 22 * 50 / 100 = 11, plus 2 * 1, so 13. Each division rounds down, so changing
// their order changes recorded numbers. The extra is added after the stretch and is not narrowed
// by it. A stretch outside 1 to 100 is measured as the nearer limit.
Extent RecordingCanvas::textExtent(std::string_view text) {
    const int height = fontPixelHeight(font().size, dpiY_);
    const auto bytes = static_cast<long long>(text::sjisWidth(text));
    const auto chars = static_cast<long long>(characterCount(text));
    const long long stretch = std::clamp(font().stretch, 1, 100);
    return Extent{static_cast<int>(bytes * height / 2 * stretch / 100 + chars * characterExtra()), height};
}

void RecordingCanvas::stretchDraw(const Rect& rect, const QImage& image) {
    noteClip();
    // FNV-1a over the pixels in one fixed format, so the line tells pictures apart.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::uint32_t hash = 2166136261u;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = argb.constScanLine(y);
        // Four bytes per pixel in ARGB32. The shape of the picture does not enter the hash, which
        // is why the size is logged beside it.
        for (int x = 0; x < argb.width() * 4; ++x) {
            hash = (hash ^ row[x]) * 16777619u;
        }
    }
    char buf[16];
    // A picture without pixels leaves the start value, logged as 811C9DC5.
    std::snprintf(buf, sizeof buf, "%08X", hash);
    add("stretchDraw " + rectText(rect) + " image " + std::to_string(image.width()) + "x" +
        std::to_string(image.height()) + " " + buf);
}

}  // namespace print
