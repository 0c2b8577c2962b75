#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/print/paintercanvas.h"
#include "platform/print/pdfsink.h"
#include "platform/print/recordingcanvas.h"
#include "printing/zeqrio.h"
#include "tests/printing/textfit.h"
#include "tests/support/application.h"
#include "tests/support/golden.h"
#include "tests/support/pdftools.h"
#include "tests/support/tempdir.h"

namespace {

using namespace printing;
using printables::TAlignment;
using printables::TZEPrintableSize;

TZEPrintableSize tenths(int left, int top, int width, int height) {
    TZEPrintableSize s;
    s.SetDimension(TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
    s.SetDimension(TZEPrintableSize::kTop, static_cast<std::int16_t>(top));
    s.SetDimension(TZEPrintableSize::kWidth, static_cast<std::int16_t>(width));
    s.SetDimension(TZEPrintableSize::kHeight, static_cast<std::int16_t>(height));
    return s;
}

void place(printables::TZEQRLabel& label, int left, int top, int width, int height) {
    label.SetSize(tenths(left, top, width, height));
}

// The lines of a recording that draw something (not the state lines before them).
std::vector<std::string> drawn(const std::string& log) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        for (const char* verb : {"fillRect", "polyline", "ellipse", "textRect", "drawText", "stretchDraw"}) {
            if (line.rfind(verb, 0) == 0) {
                out.push_back(line);
            }
        }
        start = end + 1;
    }
    return out;
}

// Labels are cut and condensed by the widths of the faces that draw them, on every canvas.
class DrawingRoutines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_printing"); }
};

void expectGolden(const std::string& name, const std::string& actual) {
    testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/printing/" + name, actual);
}

TEST_F(DrawingRoutines, TenthsOfAMillimetreToDevicePixels) {
    EXPECT_EQ(4961, TenthMmToPixelX(600, 2100));
    EXPECT_EQ(9, TenthMmToPixelX(96, 25));  // 9.45
    EXPECT_EQ(5, TenthMmToPixelY(254, 5));
    EXPECT_EQ(-5, TenthMmToPixelY(254, -5));
    EXPECT_EQ(0, TenthMmToPixelX(0, 2100));
}

TEST_F(DrawingRoutines, PrinterPenWidensOnFineDevices) {
    struct Case {
        int dpiX;
        int dpiY;
        bool useX;
        int width;
        int expected;
    };
    for (const Case& c : {Case{600, 600, true, 1, 6}, Case{600, 600, true, 2, 10},
                          Case{600, 600, true, 3, 15}, Case{300, 300, true, 1, 3}, Case{300, 300, true, 2, 5},
                          Case{300, 300, true, 3, 7}, Case{600, 600, true, 4, 4}, Case{150, 150, true, 1, 1},
                          Case{720, 720, true, 1, 8}, Case{180, 180, true, 1, 2}, Case{179, 179, true, 1, 1},
                          // The other direction reads the other resolution.
                          Case{600, 150, false, 1, 1}, Case{150, 600, false, 1, 6}}) {
        print::RecordingCanvas canvas(c.dpiX, c.dpiY);
        canvas.setPen({.width = c.width});
        TFrmQr0 owner;
        ScalePrinterPen(owner, canvas, c.useX);
        EXPECT_EQ(c.expected, canvas.pen().width) << c.dpiX << "x" << c.dpiY << " width " << c.width;
        owner.Tag = 1;
        canvas.setPen({.width = c.width});
        ScalePrinterPen(owner, canvas, c.useX);
        EXPECT_EQ(c.width, canvas.pen().width) << "cancelled run";
    }
}

TEST_F(DrawingRoutines, ThousandsSeparatorsAndYenMark) {
    struct Case {
        const char* caption;
        bool kanma;
        bool yen;
        const char* text;
    };
    for (const Case& c : {Case{"1234", true, false, "1,234"}, Case{"123", true, false, "123"},
                          Case{"12a4", true, true, "12a4"}, Case{"-1234567.5", true, false, "-1,234,567.5"},
                          Case{"-123", true, false, "-123"}, Case{"1000000", true, true, "\u00A51,000,000"},
                          Case{"1234", false, true, "\u00A51234"}, Case{"", true, true, ""}}) {
        TFrmQr0 owner;
        printables::TZEQRLabel label;
        place(label, 0, 0, 500, 50);
        label.SetCaption(c.caption);
        label.SetKanmaFlag(c.kanma);
        label.SetYenFlag(c.yen);
        print::RecordingCanvas canvas(254, 254);
        DrawLabel(owner, canvas, label, 0, 0, 0);
        EXPECT_EQ(std::vector<std::string>{"textRect 0,0,500,50 at 0,0 \"" + std::string(c.text) + "\""},
                  drawn(canvas.log()))
            << c.caption;
    }
}

// A report's detail rows lie one band height below the other, each drawing its band's grid again;
// the grid's rules must fall on the rows' own top edges, on a coarse device too (a 96-dpi preview),
// or a rule shows twice as thick or doubled. Rules never run past the grid's bottom edge.
TEST_F(DrawingRoutines, RowRulesFallWhereTheRowsBelowBegin) {
    struct Case {
        int dpi;
        long double top;  // tenths of a millimetre
        int rows;
        int rowHeight;  // tenths
    };
    const Case cases[] = {{96, 250, 20, 70}, {96, 333.3L, 7, 45}, {600, 250, 20, 70}, {254, 0, 3, 33}};
    for (const Case& c : cases) {
        TFrmQr0 owner;
        const int height = c.rows * c.rowHeight;
        // Each kind of grid, drawn at the top of every row, with the rules and edges it drew.
        enum Kind { Line, Detail, PageDetail };
        for (const Kind kind : {Line, Detail, PageDetail}) {
            const auto draw = [&](long double y) {
                print::RecordingCanvas canvas(c.dpi, c.dpi);
                if (kind == Line) {
                    printables::TQRLineGrid grid;
                    grid.SetColCount(1);
                    grid.SetRowCount(c.rows);
                    grid.Size = {
                        .Height = static_cast<long double>(height), .Left = 0, .Top = 0, .Width = 200};
                    DrawLineGrid(owner, canvas, grid, 0, y, false);
                } else {
                    printables::TZEMeisaiGridEx grid;
                    grid.SetColCount(1);
                    grid.SetRowCount(c.rows);
                    grid.SetSize(tenths(0, 0, 200, height));
                    if (kind == Detail) {
                        DrawDetailGrid(owner, canvas, grid, 0, y, false);
                    } else {
                        DrawPageDetailGrid(owner, canvas, grid, 0, y, false);
                    }
                }
                std::vector<int> ys;
                for (const std::string& line : drawn(canvas.log())) {
                    const std::size_t comma = line.find(',');
                    const int from = std::stoi(line.substr(comma + 1));
                    const int to = std::stoi(line.substr(line.find(',', comma + 1) + 1));
                    if (from == to) {
                        ys.push_back(from);
                    }
                }
                return ys;  // the rules, then the top and bottom edges
            };
            const std::vector<int> whole = draw(c.top);
            ASSERT_EQ(whole.size(), static_cast<std::size_t>(c.rows + 1)) << c.dpi << " " << kind;
            const int bottom = whole.back();
            for (int row = 0; row + 1 < c.rows; ++row) {
                const std::vector<int> next = draw(c.top + static_cast<long double>(row + 1) * c.rowHeight);
                EXPECT_EQ(whole[static_cast<std::size_t>(row)], next[next.size() - 2])
                    << c.dpi << " dpi, kind " << kind << ", rule under row " << row + 1;
                EXPECT_LT(whole[static_cast<std::size_t>(row)], bottom);
            }
        }
    }
    // One row: no rules, only the edges.
    TFrmQr0 owner;
    printables::TQRLineGrid grid;
    grid.SetColCount(1);
    grid.SetRowCount(1);
    grid.Size = {.Height = 100, .Left = 0, .Top = 0, .Width = 200};
    print::RecordingCanvas canvas(254, 254);
    DrawLineGrid(owner, canvas, grid, 0, 0, false);
    EXPECT_EQ(drawn(canvas.log()).size(), 4U);
}

// Layouts size detail-grid columns and their item labels to the em of the font they name: a 9 pt
// row is 3.2 mm high, a column of n full-width characters n em wide (n half-width ones n/2 em in
// the fixed-pitch faces). Drawn in the families that stand for those fonts, every such label
// prints whole in its box.
TEST_F(DrawingRoutines, DetailLabelsSizedToTheEmFitTheirBoxes) {
    constexpr long double kEmTenths = 9 * 254 / 72.0L;  // 9 pt in tenths of a millimetre
    struct Column {
        const char* text;
        double ems;
        bool fixedPitchOnly;
    };
    const Column columns[] = {
        {"数量", 2, false}, {"工事名称", 4, false}, {"（材料費）", 5, false}, {"1,234,567", 4.5, true}};
    TFrmQr0 owner;
    print::RecordingCanvas canvas(600, 600);
    long double left = 100;
    for (const char* font : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"}) {
        const bool fixedPitch = std::string(font).find("Ｐ") == std::string::npos;
        for (const Column& c : columns) {
            if (c.fixedPitchOnly && !fixedPitch) {
                continue;
            }
            printables::TZEQRLabel label;
            const auto width = static_cast<int>(printables::RoundHalfAway(kEmTenths * c.ems));
            place(label, static_cast<int>(left), 0, width, 32);
            label.SetFont({.name = font, .size = 9});
            label.SetCaption(c.text);
            DrawDetailLabel(owner, canvas, label, 0, 500, 0, false, print::kRed);
            left += width;
        }
    }
    const printing_test::RecordedPage page = printing_test::ReadRecordedPage(canvas.log());
    ASSERT_EQ(page.texts.size(), 14U);
    printing_test::PrintedMetrics metrics(600);
    for (const printing_test::RecordedText& t : page.texts) {
        EXPECT_EQ(t.box.height(), 76) << t.line;
        EXPECT_LE(metrics.width(t), t.box.width()) << t.font.name << " " << t.line;
        EXPECT_LE(metrics.bottom(t), t.box.bottom) << t.font.name << " " << t.line;
    }
}

// Every routine on a 600-dpi printer whose printable area starts 50 and 60 pixels in.
TEST_F(DrawingRoutines, LabelsAt600Dpi) {
    TFrmQr0 owner;
    print::RecordingCanvas canvas(600, 600, 50, 60);
    printables::TZEQRLabel label;
    label.SetFont({.name = "ＭＳ 明朝", .size = 10});
    place(label, 100, 200, 300, 50);

    // Single lines, left, right and centred, in a band 1000 tenths down: one that fits, one longer
    // than the label and cut at its edges.
    label.SetCaption("見積書ABCDEFGHIJ");
    for (const TAlignment a : {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter}) {
        label.SetAlignment(a);
        DrawLabel(owner, canvas, label, 0, 1000, 0);
    }
    label.SetCaption("見積書ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (const TAlignment a : {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter}) {
        label.SetAlignment(a);
        DrawLabel(owner, canvas, label, 0, 1000, 0);
    }
    // Fitted to the text: the right-aligned label keeps its right edge, the centred one moves by
    // half the change.
    label.SetCaption("12");
    label.SetMAuto(true);
    for (const TAlignment a : {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter}) {
        label.SetAlignment(a);
        DrawLabel(owner, canvas, label, 0, 0, 0);
    }
    label.SetMAuto(false);
    // Line breaks, word wrap, underline, spacing and an opaque background.
    label.SetAlignment(TAlignment::taRightJustify);
    label.SetCaption("一行目\r\n二行目");
    DrawLabel(owner, canvas, label, 0, 0, 0);
    label.SetCaption("word wrapped text");
    label.SetWordWrap(true);
    label.SetAlignment(TAlignment::taCenter);
    DrawLabel(owner, canvas, label, 0, 0, 0);
    label.SetWordWrap(false);
    label.SetAlignment(TAlignment::taLeftJustify);
    label.SetFont({.name = "ＭＳ 明朝", .size = 10, .underline = true});
    label.SetSpace(3);
    label.SetTransparent(false);
    label.SetColor(print::kWhite);
    DrawLabel(owner, canvas, label, 0, 0, 0);
    // Mode 1: the offsets are device pixels added after the conversion.
    DrawLabel(owner, canvas, label, 7, 9, 1);
    expectGolden("labels-600dpi.txt", canvas.log());
}

TEST_F(DrawingRoutines, DetailLabelsAt600Dpi) {
    TFrmQr0 owner;
    print::RecordingCanvas canvas(600, 600, 50, 60);
    printables::TZEQRLabel label;
    place(label, 100, 200, 300, 50);
    label.SetCaption("1234.5");
    label.SetKanmaFlag(true);
    for (const TAlignment a : {TAlignment::taLeftJustify, TAlignment::taRightJustify, TAlignment::taCenter}) {
        label.SetAlignment(a);
        DrawDetailLabel(owner, canvas, label, 0, 500, 0, false, print::kRed);
    }
    // The negative colour replaces the font's.
    DrawDetailLabel(owner, canvas, label, 0, 500, 0, true, print::kRed);
    label.SetCaption("二行の\r\n品名");
    DrawDetailLabel(owner, canvas, label, 0, 500, 0, false, print::kRed);
    label.SetCaption("折り返す品名");
    label.SetWordWrap(true);
    DrawDetailLabel(owner, canvas, label, 0, 500, 0, false, print::kRed);
    expectGolden("detail-labels-600dpi.txt", canvas.log());
}

TEST_F(DrawingRoutines, ShapesAndPicturesAt600Dpi) {
    TFrmQr0 owner;
    print::RecordingCanvas canvas(600, 600, 50, 60);
    TQRShape shape;
    shape.SetSize({.Height = 100, .Left = 100, .Top = 200, .Width = 300});
    shape.Brush = {0xC0C0C0, print::BrushStyle::Solid};
    for (int kind = 0; kind <= 5; ++kind) {
        shape.Shape = static_cast<printables::TZEShapeType>(kind);
        shape.Pen = {.color = print::kBlack, .width = kind % 2 + 1};
        DrawShape(owner, canvas, shape, 0, 100 * kind);
    }
    TQRImage image;
    image.SetSize({.Height = 200, .Left = 50, .Top = 50, .Width = 400});
    DrawImage(owner, canvas, image, 0, 0);  // no graphic: nothing
    image.Picture = QImage(4, 2, QImage::Format_RGB32);
    image.Picture.fill(Qt::red);
    DrawImage(owner, canvas, image, 10, 20);
    expectGolden("shapes-600dpi.txt", canvas.log());
}

TEST_F(DrawingRoutines, GridsAt600Dpi) {
    TFrmQr0 owner;
    print::RecordingCanvas canvas(600, 600, 50, 60);

    printables::TQRLineGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.SetColPosTenths(0, 100);
    grid.SetColPosTenths(1, 250);
    grid.Size = {.Height = 400, .Left = 100, .Top = 300, .Width = 500};
    grid.SetBrush({0xE0E0E0, print::BrushStyle::Solid});
    grid.SetTopPen({.width = 2});
    grid.SetHorPen({.style = print::PenStyle::Dot});
    DrawLineGrid(owner, canvas, grid, 0, 100, true);
    // Cut at both limits: the top moves down to the top limit, the bottom up to the bottom limit.
    grid.ClipTop = 400;
    grid.ClipBottom = 600;
    DrawLineGrid(owner, canvas, grid, 0, 0, true);
    // A bottom limit below the grid leaves its height.
    grid.ClipTop = 0;
    grid.ClipBottom = 900;
    grid.Size.Left = -20;  // a negative left counts as 0
    DrawLineGrid(owner, canvas, grid, 0, 0, false);

    printables::TZEMeisaiGridEx detail;
    detail.SetColCount(4);
    detail.SetRowCount(3);
    for (const auto& [index, width] : std::vector<std::pair<int, double>>{{0, 150}, {1, 200}, {2, 300}}) {
        detail.SetColWidth(index, width);
    }
    // The widths add up past the grid's width: no rule beyond its right edge.
    detail.SetSize(tenths(100, 100, 400, 300));
    detail.SetBrush({0xF0F0F0, print::BrushStyle::Solid});
    DrawDetailGrid(owner, canvas, detail, 10, 1000, true);
    DrawPageDetailGrid(owner, canvas, detail, 10, 1000, true);

    FillLineGridBackground(owner, canvas, grid, 0, 100, 0);
    FillLineGridBackground(owner, canvas, grid, 0, 100, 600);
    FillDetailGridBackground(owner, canvas, detail, 10, 1000, 1500);
    expectGolden("grids-600dpi.txt", canvas.log());
}

// Lines longer than their boxes, full-width and half-width, in a band and in a detail row.
struct LongText {
    const char* font;
    const char* text;
    int width;  // tenths of a millimetre
    TAlignment alignment;
    bool detail;
    int space = 0;
};

const LongText kLongTexts[] = {
    {"ＭＳ Ｐゴシック", "仮設工事共通費現場管理費一般管理費", 400, TAlignment::taLeftJustify, false},
    {"ＭＳ 明朝", "鉄筋コンクリート造三階建事務所新築工事", 350, TAlignment::taLeftJustify, true},
    {"ＭＳ ゴシック", "list-MT2026-10007.mi6", 300, TAlignment::taLeftJustify, false},
    {"ＭＳ Ｐゴシック", "Concrete pump rental, spring 2026", 300, TAlignment::taLeftJustify, true},
    {"ＭＳ Ｐ明朝", "株式会社ｻﾝﾌﾟﾙ建設 東京支店 工事部", 300, TAlignment::taRightJustify, false},
    {"ＭＳ ゴシック", "ｺﾝｸﾘｰﾄ打設手間(ﾎﾟﾝﾌﾟ車含む)", 250, TAlignment::taCenter, true, 2},
};

// Draws every long text on `canvas`, each in a label of its own (`widen` times as wide) a line below
// the one before.
void DrawLongTexts(print::Canvas& canvas, const std::vector<std::string>& captions, int widen = 1) {
    TFrmQr0 owner;
    for (std::size_t i = 0; i < std::size(kLongTexts); ++i) {
        const LongText& t = kLongTexts[i];
        printables::TZEQRLabel label;
        place(label, 200, 0, t.width * widen, 40);
        label.SetFont({.name = t.font, .size = 9, .color = print::kBlack});
        label.SetAlignment(t.alignment);
        label.SetSpace(t.space);
        label.SetCaption(captions[i]);
        const long double top = 200 + 80 * static_cast<long double>(i);
        if (t.detail) {
            DrawDetailLabel(owner, canvas, label, 0, top, 0, false, print::kBlack);
        } else {
            DrawLabel(owner, canvas, label, 0, top, 0);
        }
    }
}

std::vector<std::string> LongCaptions() {
    std::vector<std::string> captions;
    for (const LongText& t : kLongTexts) {
        captions.emplace_back(t.text);
    }
    return captions;
}

// The preview draws at 96 dpi what the drawing routines give it: the texts it was given, and its
// page as a picture.
struct PreviewPage {
    std::vector<std::string> texts;
    QImage image;
};

PreviewPage DrawPreview(const std::vector<std::string>& captions, int widen = 1) {
    PreviewPage page{{}, QImage(794, 1123, QImage::Format_RGB32)};
    page.image.fill(Qt::white);
    QPainter painter(&page.image);
    print::PainterCanvas canvas(painter, 96, 96);
    canvas.setTextObserver([&page](const QString& text) { page.texts.push_back(text.toStdString()); });
    DrawLongTexts(canvas, captions, widen);
    return page;
}

// A line too long for its box ends after the same character in the preview, in a recording and in
// a PDF file, whatever the device's own widths: the cut is decided on the face's widths. The
// preview shows every character kept whole, and the PDF's text holds exactly the characters kept.
TEST_F(DrawingRoutines, LongTextsEndAtTheSameCharacterOnEveryDevice) {
    const std::vector<std::string> captions = LongCaptions();
    print::RecordingCanvas recording(600, 600);
    DrawLongTexts(recording, captions);
    const printing_test::RecordedPage recorded = printing_test::ReadRecordedPage(recording.log());
    ASSERT_EQ(recorded.texts.size(), std::size(kLongTexts));

    const PreviewPage preview = DrawPreview(captions);
    ASSERT_EQ(preview.texts.size(), std::size(kLongTexts));
    std::string kept;
    for (std::size_t i = 0; i < std::size(kLongTexts); ++i) {
        const std::string& cut = recorded.texts[i].text;
        EXPECT_EQ(cut, preview.texts[i]) << kLongTexts[i].text;
        EXPECT_FALSE(cut.empty()) << kLongTexts[i].text;
        EXPECT_LT(cut.size(), captions[i].size()) << kLongTexts[i].text;
        EXPECT_EQ(captions[i].rfind(cut, 0), 0U) << cut;
        kept += cut;
    }

    TempDir dir;
    const std::filesystem::path pdf = dir / "long.pdf";
    {
        print::PdfSink sink(pdf.string());
        sink.begin({.title = "long texts"});
        DrawLongTexts(sink.canvas(), captions);
        sink.finish();
    }
    EXPECT_EQ(testsupport::PdfPlainText(pdf), testsupport::PlainText(kept));

    // Each left-aligned text kept, in a box three times as wide, draws the same pixels: nothing of
    // a character kept is clipped.
    std::vector<std::string> leftCaptions;
    std::vector<std::string> leftKept;
    for (std::size_t i = 0; i < std::size(kLongTexts); ++i) {
        const bool left = kLongTexts[i].alignment == TAlignment::taLeftJustify;
        leftCaptions.push_back(left ? captions[i] : std::string());
        leftKept.push_back(left ? recorded.texts[i].text : std::string());
    }
    EXPECT_TRUE(DrawPreview(leftCaptions).image == DrawPreview(leftKept, 3).image);
}

TEST_F(DrawingRoutines, CancelledRunDrawsNothing) {
    TFrmQr0 owner;
    owner.Tag = 1;
    print::RecordingCanvas canvas(600, 600, 50, 60);
    const std::string before = canvas.log();
    printables::TZEQRLabel label;
    place(label, 100, 200, 300, 50);
    label.SetCaption("1234");
    label.SetMAuto(true);
    TQRShape shape;
    shape.SetSize({.Height = 100, .Left = 100, .Top = 200, .Width = 300});
    TQRImage image;
    image.SetSize({.Height = 100, .Left = 100, .Top = 200, .Width = 300});
    image.Picture = QImage(2, 2, QImage::Format_RGB32);
    printables::TQRLineGrid grid;
    printables::TZEMeisaiGridEx detail;
    canvas.setPen({.width = 1});

    DrawLabel(owner, canvas, label, 0, 0, 0);
    DrawDetailLabel(owner, canvas, label, 0, 0, 1, true, print::kRed);
    DrawShape(owner, canvas, shape, 0, 0);
    DrawImage(owner, canvas, image, 0, 0);
    DrawLineGrid(owner, canvas, grid, 0, 0, true);
    DrawDetailGrid(owner, canvas, detail, 0, 0, true);
    DrawPageDetailGrid(owner, canvas, detail, 0, 0, true);
    FillLineGridBackground(owner, canvas, grid, 0, 0, 0);
    FillDetailGridBackground(owner, canvas, detail, 0, 0, 0);
    ScalePrinterPen(owner, canvas, true);

    EXPECT_EQ(before, canvas.log());
    EXPECT_EQ(1, canvas.pen().width);
    EXPECT_EQ(print::Font(), canvas.font());
}

// The same routines on a real image: the rules of a grid land on the pixels the recording names.
TEST_F(DrawingRoutines, RuleGridOnAnImage) {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // 127 dpi: half a pixel a tenth, and too coarse for the pens to be widened.
        print::PainterCanvas canvas(painter, 127, 127);
        TFrmQr0 owner;
        printables::TQRLineGrid grid;
        grid.SetColCount(2);
        grid.SetColPosTenths(0, 80);
        grid.SetRowCount(3);
        grid.Size = {.Height = 200, .Left = 20, .Top = 20, .Width = 200};
        grid.SetBrush({print::kWhite, print::BrushStyle::Clear});
        DrawLineGrid(owner, canvas, grid, 0, 0, false);
    }
    const auto black = [&image](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); };
    // Rows at 10 + 33 and 10 + 67, the column at 10 + 40, the frame from 10 to 109 across and 10 to
    // 110 down.
    for (const int y : {10, 43, 77, 110}) {
        EXPECT_TRUE(black(60, y)) << "row rule at " << y;
    }
    for (const int y : {42, 44, 76, 78}) {
        EXPECT_FALSE(black(60, y)) << "no rule at " << y;
    }
    for (const int x : {10, 50, 109}) {
        EXPECT_TRUE(black(x, 30)) << "column rule at " << x;
    }
    EXPECT_FALSE(black(51, 30));
    EXPECT_FALSE(black(111, 30));
}

}  // namespace
