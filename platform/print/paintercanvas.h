#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/print/canvas.h"

class QPainter;

namespace print {

// The drawing interface over a QPainter: a widget, an image, a printer or a PDF file alike. The
// painter stays the caller's and gets its state back when the canvas goes.
class PainterCanvas final : public Canvas {
public:
    // Resolution and offsets of the painter's device as the caller knows them (a design surface
    // draws at its fixed design resolution, whatever the screen).
    PainterCanvas(QPainter& painter, int dpiX, int dpiY, int offsetX = 0, int offsetY = 0);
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
    void ellipse(const Rect& rect) override;
    void textRect(const Rect& clip, int x, int y, std::string_view text) override;
    void drawText(const Rect& rect, std::string_view text, unsigned flags) override;
    Extent textExtent(std::string_view text) override;

    // Called with every text drawn, after drawing it in the painter's font (the PDF file's text
    // layer is written from it).
    void setTextObserver(std::function<void(const QString&)> observer) { textDrawn_ = std::move(observer); }
    void stretchDraw(const Rect& rect, const QImage& image) override;
    void stretchDrawPart(const Rect& rect, const QImage& image, const Rect& source) override;

private:
    // What a QFont is made from: the canvas font without its colour, the resolution, the
    // character extra and whether the text is a number (drawn narrower in some faces).
    struct FontKey {
        std::string name;
        int size = 0;
        bool bold = false, italic = false, underline = false, strikeOut = false;
        int dpi = 0;
        int characterExtra = 0;
        bool number = false;
        int stretch = 100;
        friend bool operator==(const FontKey&, const FontKey&) = default;
    };
    FontKey fontKey(std::string_view text) const;

    void applyClip(const std::optional<Rect>& extra);
    void applyPen();
    void applyBrush();
    void applyFont(std::string_view text);

    QPainter& painter_;
    int dpiX_;
    int dpiY_;
    int offsetX_;
    int offsetY_;
    std::function<void(const QString&)> textDrawn_;
    // Reports draw thousands of texts in a handful of fonts and clips: a font is made and a clip set
    // on the painter only when it differs from the last one. Only this canvas sets them while it
    // lives, so what it set last is what the painter has.
    std::optional<FontKey> paintedFont_;
    std::optional<QFontMetrics> paintedMetrics_;  // of the painter's font on its device
    std::optional<std::optional<Rect>> paintedClip_;
    std::optional<FontKey> measuredFont_;
    std::optional<QFontMetrics> measuredMetrics_;  // textExtent's
};

}  // namespace print
