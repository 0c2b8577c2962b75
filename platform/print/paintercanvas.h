#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QTextOption>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/print/canvas.h"
#include "platform/print/fonts.h"

class QPainter;

namespace print {

// The fonts a run draws and measures in, and the widths of the texts it measured. A report draws
// thousands of texts in a handful of fonts, many of them the same text (a unit, a zero, a class
// name), and a preview draws each page on a canvas of its own: canvases that share one make a font
// and measure a text once per run rather than once per call or page. Metrics belong to a device
// resolution; a canvas on a device of another resolution starts the cache afresh.
class PainterFonts {
public:
    // What a QFont is made from: the canvas font without its colour, the resolution, the
    // character extra and whether the text is a number (drawn narrower in some faces).
    struct Key {
        std::string name;
        int size = 0;
        bool bold = false, italic = false, underline = false, strikeOut = false;
        int dpi = 0;
        int characterExtra = 0;
        bool number = false;
        int stretch = 100;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Face {
        Key key;  // what it was made from
        QFont font;
        QFontMetrics measured;                // on the device, for textExtent
        std::optional<QFontMetrics> painted;  // of the painter's font once set on the device
        // Set with `painted`: where a line of plain ASCII laid out from the top of its box has its
        // baseline, when every such text draws in the font's own face at one ascent (no glyph from
        // another face); otherwise empty and such texts are laid out as any other.
        std::optional<qreal> asciiBaseline;
        // Which characters draw in the face's own glyphs, so that a text of them alone draws at
        // `asciiBaseline` too: by blocks of 256 code points, each learnt when first met.
        enum class Glyph : std::uint8_t { Unknown, Own, Other };
        std::array<std::unique_ptr<std::array<Glyph, 256>>, 256> ownGlyphs;
        QRawFont own;    // the face itself, set with `painted`: no fallback face is asked
        int height = 0;  // of `measured`
        // Looked up by the text as it comes, without a copy of it.
        struct TextHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const {
                return std::hash<std::string_view>{}(text);
            }
        };
        std::unordered_map<std::string, int, TextHash, std::equal_to<>> widths;
    };

    // The face whose key `matches`, made the first time with the key of `makeKey` and the font of
    // `make`: a face is found without a key made (and its name copied) for each look.
    template <class Matches, class MakeKey, class Make>
    Face& face(Matches matches, MakeKey makeKey, const QPaintDevice* device, Make make) {
        for (const auto& f : faces_) {
            if (matches(f->key)) {
                return *f;
            }
        }
        if (faces_.size() >= kMaxFaces) {
            clear();
        }
        QFont font = make();
        faces_.push_back(
            std::make_unique<Face>(Face{makeKey(), font, QFontMetrics(font, device), {}, {}, {}, {}, 0, {}}));
        Face& made = *faces_.back();
        made.height = made.measured.height();
        return made;
    }
    // Forgets everything made for a device of another kind or resolution than `device`'s.
    void useDevice(const QPaintDevice* device);
    // Changes whenever faces are forgotten: a face kept from before is gone.
    std::uint64_t generation() const { return generation_; }
    // The faces' own widths, which no device changes: kept for the whole run.
    DesignWidths& designWidths() { return designWidths_; }

    // Bounds what a long run keeps: past these, a cache starts again.
    static constexpr std::size_t kMaxFaces = 64;
    static constexpr std::size_t kMaxWidths = 8192;

private:
    void clear() {
        faces_.clear();
        ++generation_;
    }

    std::vector<std::unique_ptr<Face>> faces_;
    DesignWidths designWidths_;
    std::uint64_t generation_ = 0;
    int deviceDpiX_ = 0;
    int deviceDpiY_ = 0;
    int deviceType_ = 0;
};

// Pictures as a device that keeps them (a PDF file) is given them: at no more pixels than `ppi` per
// inch of the place they are drawn in, and the same image for the same picture at the same place,
// so that a device that keeps each image once (Qt's PDF engine, by the image's cache key) keeps a
// picture drawn on every line of a run once. Shared by the canvases of a run.
class HeldPictures {
public:
    explicit HeldPictures(int ppi) : ppi_(ppi) {}

    // `source` of `image` (all of it when null) as it is to be drawn into a place of `place` device
    // pixels at dpiX x dpiY: the image itself when it is no finer than the limit, else a copy
    // scaled down to it, made once.
    QImage forPlace(const QImage& image, const QRect* source, QSize place, int dpiX, int dpiY);

    // Bounds what a long run keeps: past it, the copies are made again.
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;

private:
    using Key = std::tuple<qint64, int, int, int, int, int, int>;
    int ppi_;
    std::map<Key, QImage> held_;
    qint64 bytes_ = 0;
};

// The drawing interface over a QPainter: a widget, an image, a printer or a PDF file alike. The
// painter stays the caller's and gets its state back when the canvas goes.
class PainterCanvas final : public Canvas {
public:
    // Resolution and offsets of the painter's device as the caller knows them (a design surface
    // draws at its fixed design resolution, whatever the screen).
    // `fonts`, when given, is shared with other canvases of the run (otherwise the canvas has
    // its own).
    PainterCanvas(QPainter& painter, int dpiX, int dpiY, int offsetX = 0, int offsetY = 0,
                  std::shared_ptr<PainterFonts> fonts = {});
    // The device's own logical resolution, no offsets.
    explicit PainterCanvas(QPainter& painter);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

    int dpiX() const override { return dpiX_; }
    int dpiY() const override { return dpiY_; }
    int offsetX() const override { return offsetX_; }
    int offsetY() const override { return offsetY_; }

    void fillRect(const Rect& rect) override;
    void polyline(const std::vector<Point>& points) override;
    void line(Point from, Point to) override;
    void ellipse(const Rect& rect) override;
    void textRect(const Rect& clip, int x, int y, std::string_view text) override;
    void drawText(const Rect& rect, std::string_view text, unsigned flags) override;
    Extent textExtent(std::string_view text) override;

    // Called with every text drawn, after drawing it in the painter's font (the PDF file's text
    // layer is written from it).
    void setTextObserver(std::function<void(const QString&)> observer) { textDrawn_ = std::move(observer); }
    // Pictures are drawn as `pictures` holds them (see HeldPictures); without, as they come.
    void setHeldPictures(std::shared_ptr<HeldPictures> pictures) { pictures_ = std::move(pictures); }
    void stretchDraw(const Rect& rect, const QImage& image) override;
    void stretchDrawPart(const Rect& rect, const QImage& image, const Rect& source) override;

private:
    using FontKey = PainterFonts::Key;
    FontKey fontKey(std::string_view text) const;
    // Whether `key` is the one fontKey(text) would make, without making it.
    bool isFontKey(const FontKey& key, std::string_view text) const;
    PainterFonts::Face& face(std::string_view text);
    void forgetStaleFaces();
    // `own` is the font's own face, without its fallbacks.
    static std::optional<qreal> asciiBaseline(const QFont& font, const QRawFont& own, QPaintDevice* device);
    // Whether the painter draws `text` on one line at the painted face's `asciiBaseline` exactly as
    // it lays it out in a box: every character is one the face draws with a glyph of its own.
    bool drawsAtBaseline(const QString& text);
    // Whether drawText lays `s` (`text` as drawn) out on one line at the left of `rect` and its top,
    // unclipped by the layout, over no background: then it draws at the painted face's baseline as
    // a text at a point.
    bool oneLineAtBaseline(std::string_view text, const QString& s, const Rect& rect, unsigned flags);
    // Where a word-wrapped text in the painter's font may break its lines to stay within `box`;
    // `oneLineWidth` is its width in one line.
    QTextOption::WrapMode wrapModeFor(const QString& text, const QRectF& box, int oneLineWidth);

    void drawPolyline(const Point* points, std::size_t count);
    void applyClip(const std::optional<Rect>& extra);
    void applyPen();
    void applyTextPen();  // the pen of the font's colour, in which texts are drawn
    void applyBrush();
    void applyFont(std::string_view text);

    QPainter& painter_;
    int dpiX_;
    int dpiY_;
    int offsetX_;
    int offsetY_;
    std::function<void(const QString&)> textDrawn_;
    std::shared_ptr<HeldPictures> pictures_;
    // Reports draw thousands of texts in a handful of fonts, clips and pens: a font is made and a
    // clip or pen set on the painter only when it differs from the last one. Only this canvas sets them while
    // it lives, so what it set last is what the painter has.
    std::shared_ptr<PainterFonts> fonts_;
    // The face the painter has, and the one measured last (both the fonts_'s, which keeps its
    // faces while this canvas lives).
    PainterFonts::Face* paintedFace_ = nullptr;
    std::optional<std::optional<Rect>> paintedClip_;
    // The pen the painter has: the one applyPen made of a canvas pen, or a text pen of a colour.
    std::optional<Pen> paintedPen_;
    std::optional<Color> paintedTextColor_;
    PainterFonts::Face* measuredFace_ = nullptr;
    std::uint64_t facesGeneration_ = 0;  // fonts_'s when the faces above were taken
};

}  // namespace print
