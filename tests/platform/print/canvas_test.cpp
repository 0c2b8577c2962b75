#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "platform/print/fonts.h"
#include "platform/print/paintercanvas.h"
#include "platform/print/recordingcanvas.h"

namespace {

TEST(Fonts, WindowsNamesFindCjkFamilies) {
    struct Case {
        const char* stored;
        std::string_view family;
    };
    const Case cases[] = {
        {"ＭＳ 明朝", print::kSerifCjkFamily},      {"ＭＳ Ｐ明朝", print::kSerifCjkFamily},
        {"MS Mincho", print::kSerifCjkFamily},      {"ＭＳ ゴシック", print::kSansCjkFamily},
        {"ＭＳ Ｐゴシック", print::kSansCjkFamily}, {"MS Gothic", print::kSansCjkFamily},
        {"MS UI GOTHIC", print::kSansCjkFamily},    {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::fontFamily(c.stored), c.family) << c.stored;
    }
    print::Font font;
    font.name = "ＭＳ 明朝";
    font.size = 12;
    const QFont q = print::toQFont(font, 600, 0);
    EXPECT_EQ(q.pixelSize(), 100);
    EXPECT_EQ(QFontInfo(q).family().toStdString(), print::kSerifCjkFamily) << "fonts-noto-cjk is installed";
}

TEST(PainterCanvas, OnePixelLinesLeaveOutTheirLastPoint) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, 96, 96);
        canvas.polyline({{0, 3}, {0, 0}, {5, 0}});
        canvas.line({2, 5}, {7, 5});
        canvas.line({3, 3}, {3, 3});  // no length: nothing
        canvas.setPen(print::Pen{print::kBlack, 1, print::PenStyle::Clear});
        canvas.line({2, 2}, {7, 2});
    }
    std::string ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += image.pixel(x, y) == qRgb(255, 255, 255) ? '.' : '#';
        }
        ink += '\n';
    }
    EXPECT_EQ(ink,
              "#####...\n"
              "#.......\n"
              "#.......\n"
              "#.......\n"
              "........\n"
              "..#####.\n");
}

TEST(PainterCanvas, FillsKeepTheirRightAndBottomEdgesOut) {
    QImage image(6, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, 96, 96);
        canvas.setBrush(print::Brush{print::kRed, print::BrushStyle::Solid});
        canvas.fillRect({1, 1, 4, 3});
        canvas.setBrush(print::Brush{print::kBlack, print::BrushStyle::Clear});
        canvas.fillRect({0, 0, 6, 5});
    }
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(image.pixel(x, y), inside ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
        }
    }
}

TEST(RecordingCanvas, FixedTextMetrics) {
    print::RecordingCanvas canvas(600, 300);
    print::Font font;
    font.size = 12;  // 50 pixels high at 300 dpi
    canvas.setFont(font);
    EXPECT_EQ(canvas.textExtent("ABC"), (print::Extent{75, 50}));
    EXPECT_EQ(canvas.textExtent("見積"), (print::Extent{100, 50}));
    EXPECT_EQ(canvas.textExtent("ｱｲ"), (print::Extent{50, 50})) << "half-width katakana are one byte";
    canvas.setCharacterExtra(-3);
    EXPECT_EQ(canvas.textExtent("見積"), (print::Extent{94, 50}));
    EXPECT_EQ(canvas.textExtent(""), (print::Extent{0, 50}));
}

}  // namespace
