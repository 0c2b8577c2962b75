#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QImage;

// The one drawing interface that printables, drawing routines and reports paint on, whatever the
// device: a widget, an image, a printer, a PDF file or a recording for tests. Every coordinate and
// length is in device pixels; the device's resolution and unprintable offsets tell the caller how
// to get there from tenths of a millimetre.
//
// The rules follow the drawing calls the stored layouts were made with, so a layout looks the same
// as it always did: a rectangle's right and bottom edges are exclusive, and a line or polyline of a
// 1-pixel pen leaves out its last point.
namespace print {

class DesignWidths;

// A colour as layouts store it: 0x00BBGGRR. Values with the top byte 0x80 name a colour of the
// desktop's scheme (kWindowText and the like) and are resolved by resolveColor().
using Color = std::uint32_t;

inline constexpr Color kBlack = 0x000000;
inline constexpr Color kWhite = 0xFFFFFF;
inline constexpr Color kNavy = 0x800000;
inline constexpr Color kRed = 0x0000FF;
inline constexpr Color kWindowText = 0x80000008;
inline constexpr Color kWindow = 0x80000005;
inline constexpr Color kBtnFace = 0x8000000F;

// A scheme colour to its fixed value (a printed page has no desktop scheme); plain colours as they are.
Color resolveColor(Color color);

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Extent {
    int width = 0;
    int height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class PenMode { Copy };
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

struct Pen {
    Color color = kBlack;
    int width = 1;  // device pixels; 0 draws as 1
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    Color color = kWhite;
    BrushStyle style = BrushStyle::Solid;
    friend bool operator==(const Brush&, const Brush&) = default;
};

struct Font {
    std::string name = "ＭＳ Ｐゴシック";  // as stored; fontFamily() finds what draws it here
    int size = 9;                          // points
    Color color = kWindowText;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // Width of the characters in percent of the face's own: below 100 a text is drawn condensed to
    // fit a place narrower than it.
    int stretch = 100;
    friend bool operator==(const Font&, const Font&) = default;
};

// Flags of drawText().
enum TextFlags : unsigned {
    kAlignLeft = 0,
    kAlignRight = 1,
    kAlignCenter = 2,
    kWordBreak =
        4,  // break lines between words to fit the rectangle's width (a longer word between characters)
    kSingleLine = 8,  // line breaks in the text are not honoured
    kNoClip = 16,     // draw beyond the rectangle
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Device resolution in dots per inch.
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    // The unprintable margin: where the device's pixel 0 lies on the paper, in device pixels.
    virtual int offsetX() const { return 0; }
    virtual int offsetY() const { return 0; }

    void setPen(const Pen& pen) { pen_ = pen; }
    const Pen& pen() const { return pen_; }
    void setBrush(const Brush& brush) { brush_ = brush; }
    const Brush& brush() const { return brush_; }
    void setFont(const Font& font) { font_ = font; }
    const Font& font() const { return font_; }
    // Extra space after every character of a text, in device pixels (may be negative).
    void setCharacterExtra(int pixels) { characterExtra_ = pixels; }
    int characterExtra() const { return characterExtra_; }
    // Nothing is drawn outside the rectangle; nullopt draws everywhere.
    void setClipRect(std::optional<Rect> clip) { clip_ = clip; }
    const std::optional<Rect>& clipRect() const { return clip_; }

    // Fills the rectangle with the brush (a clear brush fills nothing).
    virtual void fillRect(const Rect& rect) = 0;
    // Joins the points with the pen; a 1-pixel pen leaves out the last point.
    virtual void polyline(const std::vector<Point>& points) = 0;
    // A polyline of two points. A report rules its pages with thousands of them: a device may
    // draw one without the list of points.
    virtual void line(Point from, Point to) { polyline({from, to}); }
    // The ellipse inside the rectangle, filled with the brush and outlined with the pen.
    virtual void ellipse(const Rect& rect) = 0;
    // One line of text, its top-left corner at (x, y), clipped to `clip`; a brush that is not
    // clear fills `clip` first.
    virtual void textRect(const Rect& clip, int x, int y, std::string_view text) = 0;
    // Text in a rectangle, top-aligned, with the TextFlags.
    virtual void drawText(const Rect& rect, std::string_view text, unsigned flags) = 0;
    // Width and height of one line of text in the current font and character extra.
    virtual Extent textExtent(std::string_view text) = 0;
    // The whole image scaled into the rectangle.
    virtual void stretchDraw(const Rect& rect, const QImage& image) = 0;
    // The part `source` of the image (in its own pixels, within it) scaled into the rectangle. A
    // device that keeps pictures overrides it to keep the image once, however many parts are drawn;
    // the others draw a copy of the part.
    virtual void stretchDrawPart(const Rect& rect, const QImage& image, const Rect& source);

    // The faces' own widths of texts, the same on every device: what decides where a text is cut
    // or how far a figure is condensed. A canvas measures on its own unless given the ones its run
    // shares.
    DesignWidths& designWidths();
    void shareDesignWidths(std::shared_ptr<DesignWidths> widths) { designWidths_ = std::move(widths); }

private:
    Pen pen_;
    Brush brush_;
    Font font_;
    int characterExtra_ = 0;
    std::optional<Rect> clip_;
    std::shared_ptr<DesignWidths> designWidths_;
};

// The text as it is drawn: a backslash is the yen mark in the code page of the stored texts, and
// the Japanese fonts of the layouts drew it as one.
std::string glyphText(std::string_view text);

// Height of a font's characters in pixels at `dpi` (points x dpi / 72, halves away from zero).
int fontPixelHeight(int points, int dpi);

// A picture read from a file kept without loss (a bitmap, a PNG) is marked so; a device that
// compresses pictures (a PDF file) keeps such a picture without loss too, where a photograph may
// be compressed as a JPEG is. Copies and scaled copies keep the mark.
void markLossless(QImage& image);
bool isLossless(const QImage& image);

}  // namespace print
