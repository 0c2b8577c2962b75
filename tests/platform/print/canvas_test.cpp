#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/fonts.h"
#include "platform/print/paintercanvas.h"
#include "platform/print/pdfsink.h"
#include "platform/print/recordingcanvas.h"
#include "tests/support/tempdir.h"

namespace {

// `steps` drawn with `draw` on one canvas, and on a fresh canvas per step: what a canvas keeps of
// the painter's state from one step to the next must not show.
template <class Step, class Draw>
std::pair<QImage, QImage> DrawnOnceAndFresh(QSize size, const std::vector<Step>& steps, Draw draw) {
    QImage once(size, QImage::Format_RGB32);
    once.fill(Qt::white);
    QImage fresh = once.copy();
    {
        QPainter painter(&once);
        print::PainterCanvas canvas(painter, 96, 96);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            draw(canvas, steps[i], static_cast<int>(i));
        }
    }
    {
        QPainter painter(&fresh);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            print::PainterCanvas canvas(painter, 96, 96);
            draw(canvas, steps[i], static_cast<int>(i));
        }
    }
    return {once, fresh};
}

TEST(Fonts, WindowsNamesFindTheirMetricTwins) {
    struct Case {
        const char* stored;
        std::string_view family;
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", print::kGothicFamily}, {"ＭＳ Ｐゴシック", print::kPGothicFamily},
        {"ＭＳ 明朝", print::kMinchoFamily},     {"ＭＳ Ｐ明朝", print::kPMinchoFamily},
        {"MS Gothic", print::kGothicFamily},     {"MS PGothic", print::kPGothicFamily},
        {"MS Mincho", print::kMinchoFamily},     {"ms pmincho", print::kPMinchoFamily},
        {"MS UI GOTHIC", print::kPGothicFamily}, {"ＭＳ　Ｐｺﾞｼｯｸ", print::kPGothicFamily},
        {"ＭＳ ﾐﾝﾁｮｳ", print::kMinchoFamily},    {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print::fontFamily(c.stored), c.family) << c.stored;
    }
    using Families = std::vector<std::string>;
    EXPECT_EQ(print::fontFamilies("ＭＳ Ｐ明朝"),
              (Families{std::string(print::kPMinchoFamily), std::string(print::kSerifCjkFamily)}));
    EXPECT_EQ(print::fontFamilies("ＭＳ ゴシック"),
              (Families{std::string(print::kGothicFamily), std::string(print::kSansCjkFamily)}));
    EXPECT_EQ(print::fontFamilies("DejaVu Sans"), Families{"DejaVu Sans"});
}

// The layouts are sized for a line of 1.0 em and full-width characters 1 em wide (half-width ones
// half that in the fixed-pitch faces): the installed families must keep to it. (The broader CJK
// families have a line of 1.45 em: a box for one line clips their glyphs.)
TEST(Fonts, TheDrawingFamiliesHaveTheDesignMetrics) {
    struct Case {
        const char* stored;
        std::string_view family;
        bool fixedPitch;
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", print::kGothicFamily, true},
        {"ＭＳ Ｐゴシック", print::kPGothicFamily, false},
        {"ＭＳ 明朝", print::kMinchoFamily, true},
        {"ＭＳ Ｐ明朝", print::kPMinchoFamily, false},
    };
    for (const Case& c : cases) {
        print::Font font;
        font.name = c.stored;
        font.size = 11;
        const QFont q = print::toQFont(font, 600, 0);
        ASSERT_EQ(q.pixelSize(), 92);
        EXPECT_EQ(QFontInfo(q).family().toStdString(), c.family)
            << "fonts-ipafont-gothic/-mincho are installed";
        const QFontMetricsF metrics(q);
        const double em = q.pixelSize();
        // The baseline 0.88 em below the line's top, and the ink of Japanese text within the em
        // from there: the line is 1.0 em.
        EXPECT_NEAR(metrics.ascent(), 0.88 * em, 0.02 * em) << c.stored;
        const QRectF ink = metrics.tightBoundingRect(QStringLiteral("漢字あア（）「」。、１"));
        EXPECT_GE(ink.top(), -metrics.ascent()) << c.stored;
        EXPECT_LE(ink.bottom(), 0.12 * em + 0.01 * em) << c.stored;
        EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("漢")), em, 0.01 * em) << c.stored;
        const double digit = metrics.horizontalAdvance(QStringLiteral("1"));
        const double wide = metrics.horizontalAdvance(QStringLiteral("W"));
        if (c.fixedPitch) {
            EXPECT_NEAR(digit, em / 2, 0.01 * em) << c.stored;
            EXPECT_NEAR(wide, em / 2, 0.01 * em) << c.stored;
            EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("ｱ")), em / 2, 0.01 * em) << c.stored;
        } else {
            EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("i")), wide) << c.stored;
        }
    }
}

// A number in a Japanese face has digits half an em wide, as the layouts were designed: condensed
// in the proportional faces (whose digits are wider), unchanged in the fixed-pitch ones; texts that
// are not numbers, and faces the program does not stand in for, keep their own widths.
TEST(Fonts, NumbersInTheJapaneseFacesHaveDigitsHalfAnEmWide) {
    EXPECT_TRUE(print::isNumberText("12999"));
    EXPECT_TRUE(print::isNumberText("090-1234-5678"));
    EXPECT_TRUE(print::isNumberText("\\9,876,543"));
    EXPECT_TRUE(print::isNumberText("\u00a5-1,234.50"));
    EXPECT_TRUE(print::isNumberText("2026/12/15"));
    EXPECT_FALSE(print::isNumberText("P.1"));
    EXPECT_FALSE(print::isNumberText("品目13"));
    EXPECT_FALSE(print::isNumberText("- ,"));
    EXPECT_FALSE(print::isNumberText(""));
    struct Case {
        const char* stored;
        const char* text;
        double em;  // its width
    };
    const Case cases[] = {
        {"ＭＳ Ｐゴシック", "12999", 2.5},
        {"ＭＳ Ｐ明朝", "9876543", 3.5},
        {"ＭＳ ゴシック", "12999", 2.5},
        {"ＭＳ 明朝", "100-0001", 4},
    };
    for (const Case& c : cases) {
        const print::Font font{.name = c.stored, .size = 11};
        const QFont q = print::toQFont(font, 600, 0, c.text);
        const double width = QFontMetricsF(q).horizontalAdvance(QString::fromUtf8(c.text));
        EXPECT_LE(width, c.em * q.pixelSize()) << c.stored << " " << c.text;
        EXPECT_GE(width, c.em * q.pixelSize() * 0.97) << c.stored << " " << c.text;
    }
    const print::Font pGothic{.name = "ＭＳ Ｐゴシック", .size = 11};
    for (const char* text : {"品目13", "P.1"}) {
        EXPECT_EQ(
            QFontMetricsF(print::toQFont(pGothic, 600, 0, text)).horizontalAdvance(QString::fromUtf8(text)),
            QFontMetricsF(print::toQFont(pGothic, 600, 0)).horizontalAdvance(QString::fromUtf8(text)))
            << text;
    }
    const print::Font other{.name = "DejaVu Sans", .size = 11};
    EXPECT_EQ(print::toQFont(other, 600, 0, "12999").stretch(), print::toQFont(other, 600, 0).stretch());
}

// The width shaping the whole text gives at the reference size, unhinted, as the face is drawn:
// what the face's own widths of a text must be however they are kept.
double ShapedDesignWidth(const print::Font& font, const std::string& text) {
    QFont q = print::toQFont(font, 72, 0, text);
    const int pixels = q.pixelSize();
    q.setPixelSize(1000);
    q.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    q.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(q).horizontalAdvance(QString::fromStdString(text)) * pixels / 1000;
}

// Widths kept per face and character sum to exactly the width of the text laid out whole, in
// every face a layout names (figures condensed or not, a stretch of the font's own, a face drawn
// by its fallback), so a figure is condensed and a text cut exactly as when each was shaped.
TEST(Fonts, DesignWidthsAreTheWholeTextsWidths) {
    const std::vector<print::Font> fonts = {
        {.name = "ＭＳ Ｐゴシック", .size = 9},
        {.name = "ＭＳ Ｐゴシック", .size = 11, .bold = true},
        {.name = "ＭＳ ゴシック", .size = 10},
        {.name = "ＭＳ 明朝", .size = 9, .italic = true},
        {.name = "ＭＳ Ｐ明朝", .size = 12, .stretch = 80},
        {.name = "DejaVu Sans", .size = 9},
    };
    const std::vector<std::string> texts = {
        "1,234,567", "\\9,876,543", "\u00a5-12.50",      "2026/12/15",       "090-1234-5678", "(12) 34%",
        "見積書ABC", "鋼材_規格12", "ｺﾝｸﾘｰﾄ打設 W=1000", "仮設工事　共通費", "〜～①㈱",       "ガ\u3099か",
        ""};
    print::DesignWidths widths;
    for (const print::Font& font : fonts) {
        for (const std::string& text : texts) {
            const double shaped = ShapedDesignWidth(font, text);
            EXPECT_EQ(widths.textWidth(font, text), shaped) << font.name << " " << text;
            // Measured again from what was kept.
            EXPECT_EQ(widths.textWidth(font, text), shaped) << font.name << " " << text;
            EXPECT_EQ(print::designTextWidth(font, text), shaped) << font.name << " " << text;
        }
    }
}

// A text is cut after its last whole character that fits: the beginning kept is at most as wide
// as the room, with the spacing after each character, and one character more is wider.
TEST(Fonts, TextsAreCutAfterTheLastCharacterThatFits) {
    const print::Font gothic{.name = "ＭＳ Ｐゴシック", .size = 9};
    const print::Font mincho{.name = "ＭＳ 明朝", .size = 10};
    const std::string full = "仮設工事共通費現場管理費";
    const std::string half = "list-MT2026-10007.mi6";
    // Room for exactly the first five characters of each.
    const double fiveFull = ShapedDesignWidth(gothic, "仮設工事共");
    const double fiveHalf = ShapedDesignWidth(mincho, "list-");
    struct Case {
        const print::Font& font;
        std::string text;
        double extra;
        double room;
        std::size_t kept;  // bytes
    };
    const Case cases[] = {
        {gothic, full, 0, fiveFull, std::string("仮設工事共").size()},
        {gothic, full, 0, fiveFull - 0.01, std::string("仮設工事").size()},
        {gothic, full, 0.75, fiveFull + 5 * 0.75, std::string("仮設工事共").size()},
        {gothic, full, 0.75, fiveFull + 4 * 0.75, std::string("仮設工事").size()},
        {mincho, half, 0, fiveHalf, 5},
        {mincho, half, 0, fiveHalf + 0.01, 5},
        {mincho, half, 0, 1000, half.size()},
        {mincho, half, 0, 0, 0},
        {gothic, full, 0, -3, 0},
        {gothic, "", 0, 10, 0},
        // A character laid out with the one before it stays with it or goes with it.
        {gothic, "ガか\u3099か", 0, ShapedDesignWidth(gothic, "ガか\u3099"),
         std::string("ガか\u3099").size()},
        {gothic, "ガか\u3099か", 0, ShapedDesignWidth(gothic, "ガか\u3099") - 0.01, std::string("ガ").size()},
    };
    print::DesignWidths widths;
    for (const Case& c : cases) {
        EXPECT_EQ(widths.fittingLength(c.font, c.text, c.extra, c.room), c.kept)
            << c.text << " in " << c.room;
    }
}

// A character's extra space is as many device pixels on every device: on a fine printer's page and
// in a PDF file as in the preview (the font's own letter spacing grows with the device).
TEST(PainterCanvas, CharacterExtraIsAsWideOnEveryDevice) {
    const auto extraOf = [](print::Canvas& canvas, int extra) {
        canvas.setFont({.name = "ＭＳ ゴシック", .size = 9});
        canvas.setCharacterExtra(0);
        const int plain = canvas.textExtent("ｺﾝｸﾘｰﾄ打設").width;
        canvas.setCharacterExtra(extra);
        return canvas.textExtent("ｺﾝｸﾘｰﾄ打設").width - plain;
    };
    for (const int dpi : {96, 300, 600}) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, dpi, dpi);
        const int extra = dpi * 2 / 96;
        EXPECT_NEAR(extraOf(canvas, extra), 8 * extra, 1) << dpi;
    }
    TempDir dir;
    print::PdfSink sink((dir / "extra.pdf").string());
    sink.begin({.title = "extra"});
    EXPECT_NEAR(extraOf(sink.canvas(), 13), 8 * 13, 1);
    sink.abort();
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

TEST(PainterCanvas, PenStylesAndHatches) {
    QImage image(40, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, 96, 96);
        canvas.setPen(print::Pen{print::kBlack, 1, print::PenStyle::Dash});
        canvas.line({0, 0}, {40, 0});
        canvas.setPen(print::Pen{print::kBlack, 1, print::PenStyle::DashDot});
        canvas.line({0, 1}, {40, 1});
        canvas.setBrush(print::Brush{print::kBlack, print::BrushStyle::FDiagonal});
        canvas.fillRect({0, 4, 8, 12});
        canvas.setBrush(print::Brush{print::kBlack, print::BrushStyle::BDiagonal});
        canvas.fillRect({8, 4, 16, 12});
    }
    std::string rows[2];
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 40; ++x) {
            rows[y] += image.pixel(x, y) == qRgb(255, 255, 255) ? '.' : '#';
        }
    }
    EXPECT_EQ(rows[0], "##################......################");
    EXPECT_EQ(rows[1], "#########......###......#########......#");
    // A forward diagonal runs down from left to right, a backward one up; a hatch leaves the
    // background between its lines.
    for (const bool forward : {true, false}) {
        std::set<int> diagonals;
        int ink = 0;
        for (int y = 4; y < 12; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (image.pixel(forward ? x : x + 8, y) != qRgb(255, 255, 255)) {
                    ++ink;
                    diagonals.insert(forward ? (x - y + 16) % 8 : (x + y) % 8);
                }
            }
        }
        EXPECT_EQ(diagonals.size(), 1u) << (forward ? "forward" : "backward");
        EXPECT_EQ(ink, 8) << (forward ? "forward" : "backward");
    }
}

// Rows and columns of the image that hold ink.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

TEST(PainterCanvas, TextInRectangles) {
    print::Font font;
    font.name = "ＭＳ ゴシック";
    font.size = 12;  // 16 pixels at 96 dpi
    const auto draw = [&font](const print::Rect& rect, std::string_view text, unsigned flags) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, 96, 96);
        canvas.setFont(font);
        canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        canvas.drawText(rect, text, flags);
        painter.end();
        return inkOf(image);
    };
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter scratchPainter(&scratch);
    print::PainterCanvas measure(scratchPainter, 96, 96);
    measure.setFont(font);
    const print::Extent word = measure.textExtent("WWWW ");
    const auto glyphs = [&font](std::string_view text) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, 96, 96);
        canvas.setFont(font);
        canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        canvas.textRect({0, 0, 40, 20}, 2, 2, text);
        return image;
    };
    EXPECT_EQ(glyphs("C:\\"), glyphs("C:\u00A5")) << "a backslash is drawn as the yen mark";
    EXPECT_NE(glyphs("C:\u00A5"), glyphs("C:/"));

    const print::Rect narrow{0, 0, word.width + 4, 60};
    const Ink wrapped = draw(narrow, "WWWW WWWW", print::kWordBreak);
    EXPECT_GE(wrapped.bottom, word.height) << "the second word goes to a second line";
    EXPECT_LT(wrapped.right, narrow.right);
    const Ink single = draw(narrow, "WWWW WWWW", print::kSingleLine);
    EXPECT_LT(single.bottom, word.height);
    EXPECT_EQ(single.right, narrow.right - 1) << "clipped at the rectangle";
    const Ink unclipped = draw(narrow, "WWWW WWWW", print::kSingleLine | print::kNoClip);
    EXPECT_GE(unclipped.right, narrow.right);
    const Ink right = draw(print::Rect{0, 0, 190, 20}, "WW", print::kAlignRight);
    EXPECT_GT(right.left, 150);
    EXPECT_LE(right.right, 189);
    const Ink centred = draw(print::Rect{0, 0, 190, 20}, "WW", print::kAlignCenter);
    EXPECT_NEAR((centred.left + centred.right) / 2, 95, 3);
}

// A word-wrapped name whose hyphens and points would leave it more lines than its box holds (a
// file name, a code) breaks between characters instead and shows every character; one that fits
// by its words keeps them.
TEST(PainterCanvas, AWrappedNameShowsEveryCharacterInTheLinesItsBoxHolds) {
    print::Font font;
    font.name = "ＭＳ ゴシック";
    font.size = 12;
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter scratchPainter(&scratch);
    print::PainterCanvas measure(scratchPainter, 96, 96);
    measure.setFont(font);
    const std::string name = "list-MT2026-10007-rev2-final.mi6";
    const print::Extent whole = measure.textExtent(name);
    const print::Extent half = measure.textExtent(name.substr(0, 16));
    // Pixels of ink, and the lowest row holding any.
    const auto draw = [&font](const print::Rect& rect, const std::string& text, bool wrapped) {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        print::PainterCanvas canvas(painter, 96, 96);
        canvas.setFont(font);
        canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        if (wrapped) {
            canvas.drawText(rect, text, print::kWordBreak);
        } else {
            canvas.textRect(rect, rect.left, rect.top, text);
        }
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ink += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            }
        }
        return std::pair{ink, inkOf(image).bottom};
    };
    const auto [inOneLine, oneLineBottom] = draw({0, 0, 400, whole.height}, name, false);
    ASSERT_GT(inOneLine, 0);
    // Two lines of 16 characters: the words ("list-", "MT2026-10007-", "rev2-final.mi6") would take three.
    const print::Rect twoLines{0, 0, half.width + 2, whole.height * 2 + whole.height / 2};
    const auto [inTwoLines, twoLinesBottom] = draw(twoLines, name, true);
    EXPECT_NEAR(inTwoLines, inOneLine, inOneLine / 20);
    EXPECT_GE(twoLinesBottom, whole.height);
    // Room for three lines: broken between words as ever.
    const print::Rect threeLines{0, 0, half.width + 2, whole.height * 3 + whole.height / 2};
    const auto [inThreeLines, threeLinesBottom] = draw(threeLines, name, true);
    EXPECT_NEAR(inThreeLines, inOneLine, inOneLine / 20);
    EXPECT_GE(threeLinesBottom, whole.height * 2);
}

// A canvas keeps the font and clip it set on its painter; a change of font, character extra or
// clip between texts still reaches the painter, and measuring never disturbs the drawing.
TEST(PainterCanvas, TextsInChangingFontsAndClipsDrawAsOnFreshCanvases) {
    print::Font gothic;
    gothic.name = "ＭＳ ゴシック";
    gothic.size = 12;
    print::Font mincho = gothic;
    mincho.name = "ＭＳ 明朝";
    mincho.size = 9;
    print::Font boldRed = gothic;
    boldRed.bold = true;
    boldRed.color = print::kRed;
    struct Step {
        print::Font font;
        int extra;
        std::optional<print::Rect> clip;
        bool measureFirst;
        bool inRect;
    };
    const std::vector<Step> steps = {
        {gothic, 0, std::nullopt, false, false},
        {mincho, 0, std::nullopt, true, true},
        {gothic, 0, print::Rect{0, 0, 90, 200}, false, false},
        {gothic, 2, print::Rect{0, 0, 90, 200}, true, true},
        {gothic, 2, std::nullopt, false, false},
        {boldRed, 2, print::Rect{10, 0, 150, 200}, false, true},
        {gothic, 0, print::Rect{10, 0, 150, 200}, true, false},
    };
    const auto drawStep = [&mincho](print::PainterCanvas& canvas, const Step& step, int index) {
        canvas.setFont(step.font);
        canvas.setCharacterExtra(step.extra);
        canvas.setClipRect(step.clip);
        canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        if (step.measureFirst) {
            canvas.setFont(mincho);
            (void)canvas.textExtent("WWW");
            canvas.setFont(step.font);
        }
        const int y = 4 + index * 24;
        if (step.inRect) {
            canvas.drawText({4, y, 196, y + 22}, "WWWW 工事 WWWW", print::kSingleLine);
        } else {
            canvas.textRect({0, y, 200, y + 22}, 4, y, "WWWW 工事 WWWW");
        }
    };
    const auto [once, fresh] = DrawnOnceAndFresh(QSize(200, 180), steps, drawStep);
    EXPECT_EQ(once, fresh);
    // A canvas per step sharing the fonts of the run, as the pages of a preview do.
    QImage shared(200, 180, QImage::Format_RGB32);
    shared.fill(Qt::white);
    {
        QPainter painter(&shared);
        const auto fonts = std::make_shared<print::PainterFonts>();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            print::PainterCanvas canvas(painter, 96, 96, 0, 0, fonts);
            drawStep(canvas, steps[i], static_cast<int>(i));
        }
    }
    EXPECT_EQ(shared, fresh);
    QImage blank(200, 180, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_NE(once, blank);
}

// Lines and texts in turn draw in their own pens: a line after a text, in the pen of the line
// before it, is drawn in that pen again, not in the text's colour.
TEST(PainterCanvas, LinesAndTextsInTurnDrawAsOnFreshCanvases) {
    print::Font navy;
    navy.name = "ＭＳ ゴシック";
    navy.size = 12;
    navy.color = print::kNavy;
    const print::Pen red{print::kRed, 1, print::PenStyle::Solid};
    const print::Pen dashed{0x008000, 1, print::PenStyle::Dash};
    const print::Pen wide{print::kRed, 3, print::PenStyle::Solid};
    struct Step {
        std::optional<print::Pen> line;  // or a text
        bool ellipse = false;
    };
    const std::vector<Step> steps = {{red},       {},     {red},  {dashed}, {},
                                     {red, true}, {wide}, {wide}, {},       {dashed}};
    const auto drawStep = [&navy](print::PainterCanvas& canvas, const Step& step, int index) {
        const int y = 4 + index * 16;
        canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        if (!step.line) {
            canvas.setFont(navy);
            canvas.textRect({0, y, 200, y + 14}, 4, y, "WWWW 工事");
        } else if (step.ellipse) {
            canvas.setPen(*step.line);
            canvas.ellipse({4, y, 60, y + 12});
        } else {
            canvas.setPen(*step.line);
            canvas.polyline({{4, y + 6}, {190, y + 6}});
        }
    };
    const auto [once, fresh] = DrawnOnceAndFresh(QSize(200, 170), steps, drawStep);
    EXPECT_EQ(once, fresh);
    // The third line is red, as the first.
    EXPECT_EQ(once.pixel(100, 4 + 2 * 16 + 6), qRgb(255, 0, 0));
}

// Canvases sharing fonts measure as a canvas of their own does: across fonts and spacings, on
// devices of another resolution, and past the number of faces the fonts keep.
TEST(PainterCanvas, SharedFontsMeasureAsOwnFonts) {
    const auto fonts = std::make_shared<print::PainterFonts>();
    QImage screen(40, 40, QImage::Format_RGB32);
    QImage fine(40, 40, QImage::Format_RGB32);
    fine.setDotsPerMeterX(fine.dotsPerMeterX() * 3);
    fine.setDotsPerMeterY(fine.dotsPerMeterY() * 3);
    ASSERT_NE(screen.logicalDpiY(), fine.logicalDpiY());
    const char* const texts[] = {"WWWW", "1,234", "工事", "WWWW"};
    std::set<int> widths;
    for (int round = 0; round < 2; ++round) {
        for (QImage* image : {&screen, &fine, &screen}) {
            for (int size = 6; size < 6 + static_cast<int>(print::PainterFonts::kMaxFaces) + 4; ++size) {
                print::Font font;
                font.name = size % 2 == 0 ? "ＭＳ ゴシック" : "ＭＳ 明朝";
                font.size = size;
                const int extra = size % 3;
                QPainter sharedPainter(image);
                print::PainterCanvas withShared(sharedPainter, image->logicalDpiX(), image->logicalDpiY(), 0,
                                                0, fonts);
                withShared.setFont(font);
                withShared.setCharacterExtra(extra);
                for (const char* text : texts) {
                    const print::Extent got = withShared.textExtent(text);
                    QImage probe(image->size(), image->format());
                    probe.setDotsPerMeterX(image->dotsPerMeterX());
                    probe.setDotsPerMeterY(image->dotsPerMeterY());
                    QPainter probePainter(&probe);
                    print::PainterCanvas own(probePainter, image->logicalDpiX(), image->logicalDpiY());
                    own.setFont(font);
                    own.setCharacterExtra(extra);
                    EXPECT_EQ(got, own.textExtent(text)) << text << " size " << size << " round " << round;
                    widths.insert(got.width);
                }
            }
        }
    }
    EXPECT_GT(widths.size(), 20U) << "the sizes measure differently";
}

// A text put at a point draws exactly as Qt draws it left-aligned in a box of its own measured
// width, whatever the font, the spacing, the script (plain ASCII among them, which is drawn
// without the box's layout) and where the point lies against the clip.
TEST(PainterCanvas, TextAtAPointDrawsAsInItsMeasuredBox) {
    struct Case {
        const char* name;
        int size;
        bool bold, italic, underline, strikeOut;
        int extra;
        const char* text;
        int x;
    };
    const Case cases[] = {
        {"ＭＳ 明朝", 10, false, false, false, false, 0, "御見積書 No-1", 10},
        {"ＭＳ ゴシック", 18, true, false, true, false, 2, "1,234,500", 40},
        {"ＭＳ Ｐ明朝", 24, false, true, false, true, 0, "倉庫新築工事（Ａ棟）ｶﾅ", -30},
        {"ＭＳ Ｐゴシック", 9, true, true, true, true, 1, "C:\\ data\tend", 200},
        {"DejaVu Sans", 14, false, false, false, false, 0, "שלום abc 12", 5},
        {"ＭＳ ゴシック", 12, false, false, false, false, 0, "past the clip", 390},
        {"ＭＳ 明朝", 10, false, false, false, false, 0, "No-1 (A) 2026/12/17", 10},
        {"ＭＳ Ｐゴシック", 9, false, false, false, false, 0, "  Item 7 ", 3},
        {"ＭＳ Ｐ明朝", 24, false, true, false, true, 3, "W.W. {m2}", -30},
        {"DejaVu Sans", 14, true, false, true, false, 0, "Agjy 0.5% ~|", 5},
        {"ＭＳ ゴシック", 7, false, false, false, false, -1, "0", 100},
    };
    const print::Rect clip{0, 10, 380, 110};
    for (const Case& c : cases) {
        print::Font font;
        font.name = c.name;
        font.size = c.size;
        font.bold = c.bold;
        font.italic = c.italic;
        font.underline = c.underline;
        font.strikeOut = c.strikeOut;
        font.color = print::kRed;
        QImage drawn(400, 120, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QImage expected = drawn.copy();
        {
            QPainter painter(&drawn);
            print::PainterCanvas canvas(painter, 300, 300);
            canvas.setFont(font);
            canvas.setCharacterExtra(c.extra);
            canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
            canvas.textRect(clip, c.x, 20, c.text);
        }
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, false);
            const QFont qfont = print::toQFont(font, 300, c.extra);
            painter.setFont(qfont);
            painter.setPen(QColor(255, 0, 0));
            painter.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
            const QString s = QString::fromStdString(print::glyphText(c.text));
            const QFontMetrics metrics(qfont, &expected);
            painter.drawText(QRect(c.x, 20, metrics.horizontalAdvance(s) + 1, metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, s);
        }
        EXPECT_EQ(drawn, expected) << c.text;
    }
}

// A text drawn at a point is recorded (into a picture, as a preview keeps its pages) with the very
// bytes Qt records for it laid out on one line in its box, whatever its script: a text in the
// face's own glyphs draws at the box's baseline, and a text with a character the face lacks, whose
// fallback face may move the baseline, is laid out in its box. The texts are placed as a report
// places them: left, right-aligned and centred in their box, past it on either side, and condensed.
TEST(PainterCanvas, TextsRecordTheBytesOfTheirOneLineBox) {
    enum class Place { Left, Right, Centre, PastLeft, PastRight };
    struct Case {
        const char* name;
        int size;
        int stretch;
        bool bold;
        int extra;
        const char* text;
        Place place;
        bool fallback;  // a character the face lacks, drawn in another face
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", 8, 100, false, 0, "倉庫新築工事", Place::Left, false},
        {"ＭＳ ゴシック", 8, 100, false, 0, "山田建設（株）ｶﾅ・ー〜", Place::Right, false},
        {"ＭＳ Ｐ明朝", 18, 100, true, 0, "件 名 一 覧 表", Place::Centre, false},
        {"ＭＳ Ｐゴシック", 9, 100, false, 0, "１，２３４円 No-1 αβ Ωμ", Place::PastLeft, false},
        {"ＭＳ Ｐゴシック", 9, 100, false, 0, "\\1,234,500", Place::PastRight, false},
        {"ＭＳ ゴシック", 8, 80, false, 2, "見積金額 ¥9,876,543", Place::Right, false},
        {"ＭＳ Ｐ明朝", 11, 60, false, 0, "2026年12月18日", Place::PastRight, false},
        {"ＭＳ ゴシック", 8, 100, false, 0, "工事 한국 Ａ", Place::Left, true},
        {"ＭＳ Ｐゴシック", 12, 100, true, 0, "𠮷野家の仕入", Place::Right, true},
        {"ＭＳ Ｐ明朝", 10, 70, false, 0, "仕上げ 한", Place::Centre, true},
        {"ＭＳ ゴシック", 8, 100, false, 0, "資材\xC2\xAD置場", Place::Left, false},
    };
    constexpr int kDpi = 600;
    const print::Rect clip{300, 40, 1400, 200};
    for (const Case& c : cases) {
        print::Font font;
        font.name = c.name;
        font.size = c.size;
        font.stretch = c.stretch;
        font.bold = c.bold;
        font.color = print::kNavy;
        QPicture drawn;
        int x = clip.left;
        {
            QPainter painter(&drawn);
            print::PainterCanvas canvas(painter, kDpi, kDpi);
            canvas.setFont(font);
            canvas.setCharacterExtra(c.extra);
            canvas.setBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
            const int width = canvas.textExtent(c.text).width;
            switch (c.place) {
                case Place::Left:
                    break;
                case Place::Right:
                    x = clip.right - width;
                    break;
                case Place::Centre:
                    x = (clip.left + clip.right - width) / 2;
                    break;
                case Place::PastLeft:
                    x = clip.left - width / 2;
                    break;
                case Place::PastRight:
                    x = clip.right - width / 3;
                    break;
            }
            canvas.textRect(clip, x, clip.top + 20, c.text);
        }
        // The same with a bare painter, the text laid out in its box.
        const QString s = QString::fromStdString(print::glyphText(c.text));
        QFont q = print::toQFont(font, kDpi, c.extra, c.text);
        QPicture expected;
        QPainter painter(&expected);
        const int steps = expected.logicalDpiY() / 96;
        if (c.extra != 0 && steps > 1) {
            q.setLetterSpacing(QFont::AbsoluteSpacing, static_cast<qreal>(c.extra) / steps);
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
        painter.setFont(q);
        painter.setPen(QColor(0, 0, 128));
        painter.setBackgroundMode(Qt::TransparentMode);
        const QFont painted = painter.font();
        const QRect box(x, clip.top + 20, std::max(1, clip.right - x),
                        QFontMetrics(painted, &expected).height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, s);
        painter.restore();
        painter.end();
        EXPECT_EQ(QByteArray(drawn.data(), drawn.size()), QByteArray(expected.data(), expected.size()))
            << c.text;

        // A fallback character's face moves the line's baseline: drawn at the face's own, the text
        // would be recorded otherwise.
        const QRawFont face = QRawFont::fromFont(painted);
        bool lacking = false;
        for (const char32_t u : s.toUcs4()) {
            lacking = lacking || !face.supportsCharacter(u);
        }
        EXPECT_EQ(lacking, c.fallback) << c.text;
        if (c.fallback) {
            QTextLayout own(QStringLiteral("0"), painted, &expected);
            QTextLayout laid(s, painted, &expected);
            for (QTextLayout* layout : {&own, &laid}) {
                layout->beginLayout();
                layout->createLine().setLineWidth(1e6);
                layout->endLayout();
            }
            EXPECT_NE(own.lineAt(0).ascent(), laid.lineAt(0).ascent()) << c.text;
        }
    }
}

// A text in a box is recorded with the very bytes Qt records for it laid out in its box, however
// it is aligned, wrapped and clipped: one that the box's layout puts on one line at its left,
// unclipped, may be drawn at the face's baseline, any other is laid out.
TEST(PainterCanvas, TextsInBoxesRecordTheBytesOfTheirLayout) {
    print::Font gothic;
    gothic.name = "ＭＳ ゴシック";
    gothic.size = 8;
    gothic.color = print::kNavy;
    print::Font pMincho = gothic;
    pMincho.name = "ＭＳ Ｐ明朝";
    pMincho.size = 11;
    constexpr int kDpi = 300;
    // The widths of the texts and the height of a line, as the canvas measures them.
    QPicture scratch;
    QPainter scratchPainter(&scratch);
    print::PainterCanvas measure(scratchPainter, kDpi, kDpi);
    measure.setFont(gothic);
    const int works = measure.textExtent("倉庫新築工事").width;
    const int line = measure.textExtent("倉庫新築工事").height;
    const int file = measure.textExtent("est1000.mi6").width;
    enum Fit { Roomy, Narrow, JustNarrower, Short };
    struct Case {
        const print::Font* font;
        const char* text;
        Fit fit;
        unsigned flags;
        bool filled = false;
    };
    const Case cases[] = {
        {&gothic, "倉庫新築工事", Roomy, print::kWordBreak},
        {&gothic, "倉庫新築工事", Roomy, print::kWordBreak | print::kNoClip, true},
        {&gothic, "倉庫新築工事", JustNarrower, print::kWordBreak},
        {&gothic, "倉庫新築工事", JustNarrower, print::kWordBreak | print::kNoClip},
        {&gothic, "倉庫新築工事", Short, print::kWordBreak},
        {&gothic, "倉庫新築工事", Short, print::kWordBreak | print::kNoClip},
        {&gothic, "倉庫 新築 工事 第二期", Narrow, print::kWordBreak},
        {&gothic, "est1000.mi6", Roomy, print::kWordBreak | print::kNoClip},
        {&gothic, "倉庫新築工事", Narrow, print::kSingleLine},
        {&gothic, "倉庫新築工事", Roomy, print::kSingleLine | print::kAlignRight},
        {&gothic, "倉庫新築工事", Roomy, print::kSingleLine | print::kAlignCenter | print::kNoClip},
        {&gothic, "倉庫新築工事", Roomy, print::kWordBreak | print::kAlignRight},
        {&gothic, "倉庫新築工事", Roomy, 0, true},
        {&gothic, "한국 工事", Roomy, print::kWordBreak},
        {&pMincho, "山田建設（株）", Roomy, print::kWordBreak},
    };
    for (const Case& c : cases) {
        const int wide = std::string_view(c.text).starts_with("est") ? file : works;
        print::Rect rect{40, 30, 40 + 4 * wide, 30 + 3 * line};
        switch (c.fit) {
            case Roomy:
                break;
            case Narrow:
                rect.right = rect.left + wide / 2;
                break;
            case JustNarrower:
                rect.right = rect.left + wide - 1;
                break;
            case Short:
                rect.bottom = rect.top + line - 2;
                break;
        }
        const print::Brush brush{print::kWhite,
                                 c.filled ? print::BrushStyle::Solid : print::BrushStyle::Clear};
        QPicture drawn;
        {
            QPainter painter(&drawn);
            print::PainterCanvas canvas(painter, kDpi, kDpi);
            canvas.setFont(*c.font);
            canvas.setBrush(brush);
            canvas.drawText(rect, c.text, c.flags);
        }
        // The same with a bare painter, the text laid out in its box (every wrapped text here
        // breaks between words).
        const QString s = QString::fromUtf8(c.text);
        QPicture expected;
        QPainter painter(&expected);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRect box(rect.left, rect.top, rect.width(), rect.height());
        if ((c.flags & print::kNoClip) != 0) {
            painter.setClipping(false);
        } else {
            painter.setClipRect(box);
        }
        painter.setFont(print::toQFont(*c.font, kDpi, 0, c.text));
        painter.setPen(QColor(0, 0, 128));
        if (c.filled) {
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(QColor(255, 255, 255));
        } else {
            painter.setBackgroundMode(Qt::TransparentMode);
        }
        const Qt::Alignment align = (c.flags & print::kAlignRight) != 0    ? Qt::AlignRight
                                    : (c.flags & print::kAlignCenter) != 0 ? Qt::AlignHCenter
                                                                           : Qt::AlignLeft;
        const int flags = Qt::AlignTop | Qt::TextDontClip | align |
                          ((c.flags & print::kSingleLine) != 0 ? Qt::TextSingleLine : 0);
        if ((c.flags & print::kWordBreak) == 0) {
            painter.drawText(box, flags, s);
        } else if ((c.flags & print::kNoClip) != 0) {
            painter.drawText(box, flags | Qt::TextWordWrap, s);
        } else {
            QTextOption option(align | Qt::AlignTop);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            painter.drawText(QRectF(box), s, option);
        }
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.restore();
        painter.end();
        EXPECT_EQ(QByteArray(drawn.data(), drawn.size()), QByteArray(expected.data(), expected.size()))
            << c.text << " fit " << c.fit << " flags " << c.flags;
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
