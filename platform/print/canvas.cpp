#include "platform/print/canvas.h"

#include <QImage>
#include <cstdlib>

#include "platform/print/fonts.h"

namespace print {

Color resolveColor(Color color) {
    if ((color & 0xFF000000u) != 0x80000000u) {
        return color & 0x00FFFFFFu;
    }
    // Paper has no desktop scheme: the scheme colours take the values of the classic light scheme.
    switch (color & 0xFFu) {
        case 0x05:  // window
        case 0x0E:  // highlighted text
            return kWhite;
        case 0x0F:  // button face
        case 0x04:  // menu
            return 0xF0F0F0;
        case 0x10:  // button shadow
        case 0x11:  // grey text
            return 0xA0A0A0;
        case 0x0D:  // highlight
            return 0xD77800;
        default:  // window text, button text, window frame and the rest
            return kBlack;
    }
}

void Canvas::stretchDrawPart(const Rect& rect, const QImage& image, const Rect& source) {
    stretchDraw(rect, image.copy(source.left, source.top, source.width(), source.height()));
}

std::string glyphText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            out += "\u00A5";
        } else {
            out += c;
        }
    }
    return out;
}

int fontPixelHeight(int points, int dpi) {
    const long long product = static_cast<long long>(points) * dpi;
    const long long half = product >= 0 ? 36 : -36;
    return static_cast<int>((product + half) / 72);
}

void markLossless(QImage& image) {
    image.setText(QStringLiteral("zolt-lossless"), QStringLiteral("1"));
}

DesignWidths& Canvas::designWidths() {
    if (!designWidths_) {
        designWidths_ = std::make_shared<DesignWidths>();
    }
    return *designWidths_;
}

bool isLossless(const QImage& image) {
    return image.text(QStringLiteral("zolt-lossless")) == QStringLiteral("1");
}

}  // namespace print
