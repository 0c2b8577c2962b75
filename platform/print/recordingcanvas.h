#pragma once

#include <optional>
#include <string>

#include "platform/print/canvas.h"

namespace print {

// A canvas that draws nothing and logs every primitive in device units, one line each, preceded by
// the pen, brush, font or clip it uses whenever that changed. Text metrics are fixed, so a recording
// is the same on every machine whatever fonts are installed: a character is as high as the font's
// pixel height and half as wide per CP932 byte, plus the character extra.
class RecordingCanvas final : public Canvas {
public:
    RecordingCanvas(int dpiX, int dpiY, int offsetX = 0, int offsetY = 0);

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
    void stretchDraw(const Rect& rect, const QImage& image) override;

    // The log so far, every line ended by "\n".
    const std::string& log() const { return log_; }

private:
    void noteClip();
    void notePen();
    void noteBrush();
    void noteFont();
    void add(const std::string& line);

    int dpiX_;
    int dpiY_;
    int offsetX_;
    int offsetY_;
    std::string log_;
    std::optional<std::optional<Rect>> clip_;
    std::optional<Pen> pen_;
    std::optional<Brush> brush_;
    std::optional<std::pair<Font, int>> font_;
};

}  // namespace print
