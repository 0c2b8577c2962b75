#pragma once

#include <QString>
#include <functional>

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

private:
    void applyClip(const std::optional<Rect>& extra);
    void applyPen();
    void applyBrush();
    void applyFont();

    QPainter& painter_;
    int dpiX_;
    int dpiY_;
    int offsetX_;
    int offsetY_;
    std::function<void(const QString&)> textDrawn_;
};

}  // namespace print
