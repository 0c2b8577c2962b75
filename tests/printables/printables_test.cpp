/*
 * Checks the printable labels, shapes and pictures by driving them through their setters and then
 * asking for bounds, tenths of a millimetre, texts or paint calls. Drawing mostly goes to a
 * RecordingCanvas, whose log is compared with a golden file, so the order of the paint calls
 * inside a test is part of its expected result. One shape test paints through a real QPainter
 * instead and compares pixels, and the picture tests write image files to a temporary folder and
 * load them back. The main function at the end starts a QGuiApplication before any test runs.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "golden.h"
#include "platform/print/paintercanvas.h"
#include "platform/print/recordingcanvas.h"
#include "printables/hiroiprintablesize.h"
#include "printables/picturefiles.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeqrlabel.h"
#include "printables/tzeshapeex.h"

namespace {

using namespace printables;

TEST(Geometry, ConversionsRoundingAndSizeRecord) {
    struct Mm {
        int pixels;
        int dpi;
        float mm;
    };
    // Millimetres come back rounded to one decimal. The two ties here go to the even tenth: 24 px
    // is 6.35 mm and gives 6.4, while 72 px is 19.05 mm and gives 19.0. A dpi of zero gives 0
    // instead of a division.
    for (const Mm& c :
         {Mm{1, 96, 0.3f}, Mm{2, 96, 0.5f}, Mm{24, 96, 6.4f}, Mm{72, 96, 19.0f}, Mm{96, 96, 25.4f},
          Mm{321, 96, 84.9f}, Mm{378, 96, 100.0f}, Mm{0, 96, 0}, Mm{0, 600, 0}, Mm{50, 0, 0}}) {
        EXPECT_EQ(PixelToMM(c.pixels, c.dpi), c.mm) << c.pixels << " px at " << c.dpi;
    }
    struct Px {
        float mm;
        int pixels;
    };
    // MMToPixel takes the dpi first, whereas PixelToMM takes it last. At 96 dpi, 20 mm is 75.59
    // pixels and gives 76, and 80 mm is 302.36 and gives 302.
    for (const Px& c : {Px{20, 76}, Px{80, 302}, Px{100, 378}, Px{0, 0}}) {
        EXPECT_EQ(MMToPixel(96, c.mm), c.pixels) << c.mm << " mm";
    }
    EXPECT_EQ(MMToPixel(0, 50), 0);
    struct Round {
        long double x;
        int expected;
    };
    // Halves move away from zero on both sides, so -0.5 gives -1. Note 190.5, which gives 191 here
    // but 190 in PixelToTenths(72) below: the two roundings are not interchangeable.
    for (const Round& c :
         {Round{2.5L, 3}, Round{-2.5L, -3}, Round{0.49L, 0}, Round{190.5L, 191}, Round{-0.5L, -1}}) {
        EXPECT_EQ(RoundHalfAway(c.x), c.expected) << static_cast<double>(c.x);
    }
    // A pixel position stored as tenths: 24 px is 64 tenths, 72 px is 190.
    EXPECT_EQ(PixelToTenths(24), 64);
    EXPECT_EQ(PixelToTenths(72), 190);

    TZEPrintableSize size;
    size.SetDimension(TZEPrintableSize::kHeight, 10);
    size.SetDimension(TZEPrintableSize::kLeft, -20);
    size.SetDimension(TZEPrintableSize::kTop, 30);
    size.SetDimension(TZEPrintableSize::kWidth, 32767);
    // Indexes outside the four dimensions are ignored without an exception; the checks below find
    // the four stored values unchanged.
    size.SetDimension(4, 99);
    size.SetDimension(-1, 99);
    EXPECT_EQ(size.Height(), 10);
    EXPECT_EQ(size.Left(), -20);
    EXPECT_EQ(size.Top(), 30);
    EXPECT_EQ(size.Width(), 32767);

    TZEPrintableSize copy;
    copy.Assign(size);
    EXPECT_EQ(copy, size);

    // A second type of the same name in another namespace, which holds long double values: 12.345
    // comes back unrounded.
    hiroigrid::TZEPrintableSize extended;
    extended.SetDimension(hiroigrid::TZEPrintableSize::kWidth, 12.345L);
    extended.SetDimension(4, 1);
    extended.SetDimension(-1, 1);
    EXPECT_EQ(extended.Width(), 12.345L);
    EXPECT_EQ(extended.Height(), 0);
    // The two size types refuse each other in both directions, although their dimensions match by
    // name. The failed call must also leave its target as it was, which the next line checks.
    EXPECT_THROW(copy.Assign(extended), AssignError);
    EXPECT_EQ(copy, size);
    EXPECT_THROW(extended.Assign(size), AssignError);
}

TEST(TextPrintables, NumberTexts) {
    struct Case {
        const char* text;
        bool kanma;
        bool yen;
        const char* labelEx;  // what the design surface shows
        const char* qrLabel;  // what prints
    };
    // Both labels run over the same inputs because their rules differ. The design label writes a
    // number anew, so 1234.50 loses its last zero and 0123 its first, while the printed label
    // groups the digits as they stand and gives 1,234.50 and 0,123. With the yen flag, 1.2.3 stays
    // bare on the design label but gets the sign in print. The sign is a backslash, the byte that
    // Japanese CP932 fonts draw as a yen sign.
    const Case cases[] = {
        {"999", true, false, "999", "999"},
        {"1000", true, false, "1,000", "1,000"},
        {"1000", true, true, "\\1,000", "\\1,000"},
        {"1000", false, false, "1000", "1000"},
        {"1234.50", true, false, "1,234.5", "1,234.50"},
        {"0123", true, false, "123", "0,123"},
        {"1234567", true, false, "1,234,567", "1,234,567"},
        {"-123456", true, false, "-123,456", "-123,456"},
        {"-123", true, false, "-123", "-123"},
        {"-1234.5678", true, false, "-1,234.5678", "-1,234.5678"},
        {"見積", true, true, "見積", "見積"},
        {"12 345", true, false, "12 345", "12 345"},
        {"", true, true, "", ""},
        {"", false, true, "", ""},
        {"1.2.3", true, false, "1.2.3", "1.2.3"},
        {"1.2.3", true, true, "1.2.3", "\\1.2.3"},
        {"--55", true, false, "--55", "--55"},
        {"12", false, true, "\\12", "\\12"},
    };
    for (const Case& c : cases) {
        // Fresh labels for each case, so no flag carries over from the case before.
        TZELabelEx label;
        label.SetKanma(c.kanma);
        label.SetYen(c.yen);
        std::string shown = c.text;
        label.FormatNumberText(shown);
        EXPECT_EQ(shown, c.labelEx) << c.text << " kanma " << c.kanma << " yen " << c.yen;

        TZEQRLabel printed;
        printed.SetKanmaFlag(c.kanma);
        printed.SetYenFlag(c.yen);
        std::string text = c.text;
        printed.FormatNumberText(text);
        EXPECT_EQ(text, c.qrLabel) << c.text << " kanma " << c.kanma << " yen " << c.yen;
    }
}

struct Bounds {
    int left, top, width, height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// A template because TZELabelEx and TZEQRLabel are both measured with it; it needs no more than
// the four getters.
template <class Label>
Bounds boundsOf(const Label& label) {
    return {label.Left(), label.Top(), label.Width(), label.Height()};
}

// Fixed metrics of the recording canvas at 96 dpi: a 9-point font is 12 pixels high and 6 pixels wide
// per CP932 byte.
TEST(TextPrintables, FittingToText) {
    // The labels below keep the address of this canvas to measure their text, so it is declared
    // before them and is destroyed after them.
    print::RecordingCanvas canvas(96, 96);

    TZELabelEx left;
    left.SetCanvas(&canvas);
    left.SetBounds(10, 5, 100, 40);
    left.SetCaption("1000");
    EXPECT_EQ(boundsOf(left), (Bounds{10, 5, 100, 40})) << "no fitting without MAuto";
    // Switching MAuto on fits at once to the caption already set: four bytes of 6 pixels make 24,
    // and the 9-point font makes the height 12.
    left.SetMAuto(true);
    EXPECT_EQ(boundsOf(left), (Bounds{10, 5, 24, 12}));
    // The text shown is now 1,000, which would need 30 pixels; the width stays at 24 until the
    // next caption.
    left.SetKanma(true);
    EXPECT_EQ(boundsOf(left), (Bounds{10, 5, 24, 12})) << "Kanma repaints but does not refit";
    left.SetCaption("10000");
    EXPECT_EQ(boundsOf(left), (Bounds{10, 5, 36, 12})) << "refits to 10,000";
    left.SetSpace(2);
    EXPECT_EQ(boundsOf(left), (Bounds{10, 5, 48, 12})) << "two more pixels after each of six characters";
    left.SetCaption("見積書");
    EXPECT_EQ(boundsOf(left), (Bounds{10, 5, 42, 12})) << "six bytes, three characters";

    TZELabelEx right;
    right.SetCanvas(&canvas);
    right.SetAlignment(TAlignment::taRightJustify);
    right.SetBounds(100, 5, 50, 20);
    right.SetCaption("AB");
    // The right edge is at 100 + 50 = 150, so a 12-pixel text starts at 138, and the 36-pixel text
    // below at 114.
    right.SetMAuto(true);
    EXPECT_EQ(boundsOf(right), (Bounds{138, 5, 12, 12})) << "keeps its right edge";
    right.SetCaption("ABCDEF");
    EXPECT_EQ(boundsOf(right), (Bounds{114, 5, 36, 12}));

    TZELabelEx centred;
    centred.SetCanvas(&canvas);
    centred.SetAlignment(TAlignment::taCenter);
    centred.SetBounds(100, 5, 50, 20);
    centred.SetCaption("AB");
    centred.SetMAuto(true);
    EXPECT_EQ(boundsOf(centred), (Bounds{100, 5, 12, 12})) << "a centred design label keeps its left edge";

    TZEQRLabel centredQr;
    centredQr.SetCanvas(&canvas);
    centredQr.SetAlignment(TAlignment::taCenter);
    centredQr.SetBounds(100, 5, 50, 20);
    centredQr.SetCaption("AB");
    centredQr.SetMAuto(true);
    EXPECT_EQ(boundsOf(centredQr), (Bounds{100, 5, 50, 20})) << "a centred printable never refits";

    TZEQRLabel rightQr;
    rightQr.SetCanvas(&canvas);
    rightQr.SetAlignment(TAlignment::taRightJustify);
    rightQr.SetBounds(100, 5, 50, 20);
    rightQr.SetKanmaFlag(true);
    rightQr.SetCaption("1234");
    rightQr.SetMAuto(true);
    EXPECT_EQ(boundsOf(rightQr), (Bounds{120, 5, 30, 12})) << "fits to 1,234 keeping its right edge";
    // Fitting moves the left edge and the width, so the record in tenths has to follow the new
    // pixels, or the label would print at its old place.
    EXPECT_EQ(rightQr.Size().Left(), PixelToTenths(120));
    EXPECT_EQ(rightQr.Size().Width(), PixelToTenths(30));

    TZEQRLabel empty;
    empty.SetCanvas(&canvas);
    empty.SetBounds(10, 5, 50, 20);
    empty.SetMAuto(true);
    EXPECT_EQ(boundsOf(empty), (Bounds{10, 5, 0, 20})) << "an empty caption keeps the height";
}

TEST(TextPrintables, SizeOfThePrintableFollowsItsBoundsWithoutDrift) {
    TZEQRLabel label;
    TZEPrintableSize size;
    size.SetDimension(TZEPrintableSize::kLeft, 123);
    size.SetDimension(TZEPrintableSize::kTop, 457);
    size.SetDimension(TZEPrintableSize::kWidth, 300);
    size.SetDimension(TZEPrintableSize::kHeight, 51);
    label.SetSize(size);
    EXPECT_EQ(boundsOf(label),
              (Bounds{TenthsToPixel(123), TenthsToPixel(457), TenthsToPixel(300), TenthsToPixel(51)}));
    // Why unmoved edges must not be recomputed: 123 tenths is 46.49 pixels, held as 46, and 46
    // pixels turned back into tenths is 121.7, so 122. Each change of width would then shift the
    // label a little. The width did change, and is taken from its 40 pixels.
    label.SetBounds(label.Left(), label.Top(), 40, label.Height());
    EXPECT_EQ(label.Size().Left(), 123) << "an unmoved edge keeps its tenths";
    EXPECT_EQ(label.Size().Top(), 457);
    EXPECT_EQ(label.Size().Height(), 51);
    EXPECT_EQ(label.Size().Width(), PixelToTenths(40));
}

// Sets the face and the size in points; everything else stays as print::Font has it by default.
// The face name is spelled with full-width letters, and ASCII ones would be a different name.
print::Font gothic(int size) {
    print::Font font;
    font.name = "ＭＳ ゴシック";
    font.size = size;
    return font;
}

TEST(TextPrintables, PaintRecordings) {
    // One canvas records all three labels, so the golden file holds them one after another in this
    // order.
    print::RecordingCanvas canvas(96, 96);
    {
        TZELabelEx label;
        label.SetCornerColor(print::kRed);
        label.SetAlignment(TAlignment::taRightJustify);
        label.SetKanma(true);
        label.SetYen(true);
        label.SetSpace(1);
        label.SetFont(gothic(10));
        label.SetBounds(0, 0, 120, 16);
        label.SetCaption("1234567");
        label.Paint(canvas);
    }
    {
        TZELabelEx label;
        label.SetTransparent(false);
        label.SetColor(print::kWhite);
        label.SetAlignment(TAlignment::taCenter);
        // Three characters of two bytes take 36 of the 61 pixels. The 25 left over cannot be
        // halved evenly, so the recording pins down which way centring rounds.
        label.SetBounds(0, 0, 61, 20);
        label.SetCaption("見積書");
        label.Paint(canvas);
    }
    {
        TZEQRLabel label;
        label.SetKanmaFlag(true);
        label.SetSpace(2);
        label.SetBounds(0, 0, 80, 14);
        // The caption is C:\1000, which is not a number as a whole, although it ends in digits
        // that grouping could change.
        label.SetCaption("C:\\1000");
        label.Paint(canvas);
    }
    expectGolden("label_paint.txt", canvas.log());
}

TEST(TextPrintables, PrintAt600Dpi) {
    print::RecordingCanvas canvas(600, 600, 50, 40);
    // In tenths of a millimetre: 10 mm from the left, 20 mm from the top, 30 mm wide and 5 mm
    // high.
    TZEPrintableSize size;
    size.SetDimension(TZEPrintableSize::kLeft, 100);
    size.SetDimension(TZEPrintableSize::kTop, 200);
    size.SetDimension(TZEPrintableSize::kWidth, 300);
    size.SetDimension(TZEPrintableSize::kHeight, 50);
    {
        TZEQRLabel label;
        label.SetSize(size);
        label.SetAlignment(TAlignment::taRightJustify);
        label.SetKanmaFlag(true);
        label.SetYenFlag(true);
        label.SetSpace(3);
        label.SetFont(gothic(10));
        label.SetCaption("1234567");
        label.Print(canvas, 150, 1000);
    }
    {
        TZEQRLabel label;
        label.SetSize(size);
        label.SetCaption("ABC");
        // No SetCanvas call comes before this, so the fit has to be made while printing, with the
        // metrics of the canvas passed to Print.
        label.SetMAuto(true);
        label.SetTransparent(false);
        label.SetColor(print::kWhite);
        label.Print(canvas, 150, 1000);
        // Fitted on the printer: 112 printer pixels wide, 17.92 design pixels.
        EXPECT_EQ(label.Width(), 18);
        // The fit changes the width of this left-aligned label but not its left edge, so the
        // stored 100 tenths survive the trip through printer pixels.
        EXPECT_EQ(label.Size().Left(), 100);
    }
    expectGolden("qrlabel_print.txt", canvas.log());
}

TEST(Shapes, NewShapeAndRepaints) {
    TZEShapeEx shape;
    EXPECT_EQ(shape.Width(), 65);
    EXPECT_EQ(shape.Height(), 65);
    EXPECT_EQ(shape.Page, 1);
    EXPECT_EQ(shape.Shape(), zesRectangle);
    int repaints = 0;
    shape.OnInvalidate = [&repaints] { ++repaints; };
    // Setting the value it already has must not cause a repaint; a real change causes one.
    shape.SetShape(zesRectangle);
    EXPECT_EQ(repaints, 0);
    shape.SetShape(zesCircle);
    EXPECT_EQ(repaints, 1);
    shape.SetPen(print::Pen{print::kRed, 3});
    shape.SetBrush(print::Brush{print::kBlack, print::BrushStyle::Cross});
    // One repaint for the shape, one for the pen and one for the brush.
    EXPECT_EQ(repaints, 3);
}

TEST(Shapes, PaintRecordings) {
    std::string log;
    for (const int width : {1, 2}) {
        for (const bool clear : {false, true}) {
            // Walks the enumerators as integers, so they must stay consecutive. A kind added after
            // zesRightAndLeft would not be reached, and reordering them changes the numbers in the
            // golden file's headings.
            for (int kind = zesRectangle; kind <= zesRightAndLeft; ++kind) {
                TZEShapeEx shape;
                shape.SetBounds(0, 0, 40, 30);
                shape.SetShape(static_cast<TZEShapeType>(kind));
                shape.SetPen(print::Pen{print::kBlack, width});
                shape.SetBrush(
                    print::Brush{print::kWhite, clear ? print::BrushStyle::Clear : print::BrushStyle::Solid});
                // A new canvas for each shape, so its log holds that shape alone below its
                // heading.
                print::RecordingCanvas canvas(96, 96);
                shape.Paint(canvas);
                log += "# shape " + std::to_string(kind) + " pen " + std::to_string(width) +
                       (clear ? " clear brush\n" : " solid brush\n") + canvas.log();
            }
        }
    }
    expectGolden("shapes.txt", log);
}

// Pixels of the image that are not white, as a picture of '#' and '.'.
std::string inkOf(const QImage& image) {
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QImage::pixel returns opaque values for an RGB32 image, so comparing with the opaque
            // white of qRgb works. Any shade but pure white counts as ink, so smoothed edges would
            // show up too.
            out += image.pixel(x, y) == qRgb(255, 255, 255) ? '.' : '#';
        }
        out += '\n';
    }
    return out;
}

TEST(Shapes, FramesLandOnTheirPixelsOfA254DpiImage) {
    for (const int width : {1, 2}) {
        QImage image(12, 9, QImage::Format_RGB32);
        // 10000 dots per metre is 254 dots per inch, which the canvas must read back from the
        // image. The shape's bounds still count as image pixels: 12 by 9 covers the whole image.
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        // A new QImage has undefined contents, so without this the background could count as ink.
        image.fill(Qt::white);
        TZEShapeEx shape;
        shape.SetBounds(0, 0, 12, 9);
        shape.SetPen(print::Pen{print::kBlack, width});
        shape.SetBrush(print::Brush{print::kWhite, print::BrushStyle::Clear});
        {
            // The block ends the painter before the pixels are read, and the canvas, declared
            // after it, goes first.
            QPainter painter(&image);
            print::PainterCanvas canvas(painter);
            EXPECT_EQ(canvas.dpiX(), 254);
            shape.Paint(canvas);
        }
        // A 1-pixel frame on the last column and row inside; a 2-pixel frame is a 4-pixel pen on
        // the outer bounds, of which two pixels fall inside.
        const std::string expected = width == 1 ? "############\n"
                                                  "#..........#\n"
                                                  "#..........#\n"
                                                  "#..........#\n"
                                                  "#..........#\n"
                                                  "#..........#\n"
                                                  "#..........#\n"
                                                  "#..........#\n"
                                                  "############\n"
                                                : "############\n"
                                                  "############\n"
                                                  "##........##\n"
                                                  "##........##\n"
                                                  "##........##\n"
                                                  "##........##\n"
                                                  "##........##\n"
                                                  "############\n"
                                                  "############\n";
        EXPECT_EQ(inkOf(image), expected) << "pen " << width;
    }
}

// No two of the 12 pixels share a colour: red grows by 60 per column and green by 100 per row. A
// flipped or shifted picture therefore compares unequal.
QImage testPicture() {
    QImage image(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            image.setPixel(x, y, qRgb(x * 60, y * 100, 200));
        }
    }
    return image;
}

TEST(Pictures, LoadingFromFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    ASSERT_TRUE(testPicture().save(QString::fromStdString(folder + "Logo.BMP"), "BMP"));
    ASSERT_TRUE(testPicture().save(QString::fromStdString(folder + "Photo.JPG"), "JPEG"));
    { std::ofstream(folder + "broken.jpg") << "not a picture"; }

    TZEImageEx image;
    image.SetAutoSize(true);
    // The name differs in case from the file on disk. It must still be found, and FileName then
    // gives the spelling on disk.
    image.LoadFromFile(folder + "logo.bmp");
    EXPECT_EQ(image.FileName(), folder + "Logo.BMP");
    // The reader may choose another pixel format than RGB32, so the expected picture is converted
    // to it before comparing.
    EXPECT_EQ(image.Picture(), testPicture().convertToFormat(image.Picture().format()));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);

    image.LoadFromFile(folder + "photo.jpg");
    EXPECT_EQ(image.FileName(), folder + "Photo.JPG");
    // JPEG changes colours slightly, so just the size is compared.
    EXPECT_EQ(image.Picture().size(), QSize(4, 3));

    for (const std::string name : {"missing.bmp", "broken.jpg", ""}) {
        // The empty name leaves the folder itself as the path. After each failure the image must
        // still hold the photo loaded before, with its name.
        EXPECT_THROW(image.LoadFromFile(folder + name), std::runtime_error) << name;
        EXPECT_EQ(image.FileName(), folder + "Photo.JPG") << name;
        EXPECT_FALSE(image.Picture().isNull()) << name;
    }
}

// A photograph is held at the pixels its place shows, decoded again from the file's bytes when the
// place grows or the picture changes between scaled and cut; its own size stays known for 元の大きさ
// と同じ. Bitmaps are marked lossless for the PDF file, JPEGs are not.
TEST(Pictures, HeldAtThePixelsTheirPlaceShows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            // The colours tell a position: red repeats every 256 columns and blue rises by 40 per
            // repeat, up to 240 at the right edge.
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 40));
        }
    }
    ASSERT_TRUE(photo.save(QString::fromStdString(folder + "photo.jpg"), "JPEG", 95));
    ASSERT_TRUE(testPicture().save(QString::fromStdString(folder + "logo.bmp"), "BMP"));

    TZEImageEx image;
    // Bounds and stretch are set before loading, so the first decoding is already made for 160 x
    // 120.
    image.SetBounds(0, 0, 160, 120);
    image.SetStretch(true);
    image.LoadFromFile(folder + "photo.jpg");
    EXPECT_EQ(image.PictureSize(), QSize(1600, 1200));
    EXPECT_EQ(image.Picture().size(), QSize(160, 120));
    // The file's bytes are held unchanged beside the small picture; a larger decoding can be made
    // from them.
    EXPECT_EQ(image.HeldPicture().bytes.bytes.size(),
              static_cast<qsizetype>(std::filesystem::file_size(folder + "photo.jpg")));
    EXPECT_FALSE(print::isLossless(image.Picture()));

    print::RecordingCanvas canvas(96, 96);
    image.SetBounds(0, 0, 400, 300);
    // The checks on the held picture follow a Paint, which by then must have decoded again for the
    // larger place.
    image.Paint(canvas);
    EXPECT_EQ(image.Picture().size(), QSize(400, 300));
    // Made smaller, it keeps what it holds.
    image.SetBounds(0, 0, 200, 150);
    image.Paint(canvas);
    EXPECT_EQ(image.Picture().size(), QSize(400, 300));
    // Cut at its own pixels: the top-left part as large as its place.
    image.SetStretch(false);
    image.Paint(canvas);
    EXPECT_EQ(image.Picture().size(), QSize(200, 150));
    // Uncut pixels have red equal to x, so about 100 here, with 12 allowed for JPEG loss. Had the
    // whole photo been scaled to 200 pixels, column 100 would show source column 800, whose red is
    // 800 % 256 = 32.
    EXPECT_NEAR(qRed(image.Picture().pixel(100, 10)), 100, 12);
    image.SetAutoSize(true);
    // The size comes from the file's own 1600 x 1200, not from the 200 x 150 held at this point.
    EXPECT_EQ(image.Width(), 1600);
    EXPECT_EQ(image.Height(), 1200);

    image.SetAutoSize(false);
    image.LoadFromFile(folder + "logo.bmp");
    // The mark must be there both on a picture held by the image and on one read directly, as the
    // next line checks.
    EXPECT_TRUE(print::isLossless(image.Picture()));
    EXPECT_TRUE(print::isLossless(printables::ReadPictureFile(folder + "logo.bmp")));
    EXPECT_FALSE(print::isLossless(printables::ReadPictureFile(folder + "photo.jpg")));
}

TEST(Pictures, PaintRecordings) {
    print::RecordingCanvas canvas(96, 96);
    TZEImageEx image;
    image.SetBounds(0, 0, 20, 10);
    // Unlike LoadFromFile, this sets a name without throwing when there is no picture behind it.
    image.SetFileName("/layouts/gone.bmp");
    image.Paint(canvas);  // no picture (a missing file): a crossed, dashed frame with the file's name
    image.SetPicture(testPicture());
    image.Paint(canvas);
    image.SetStretch(true);
    image.Paint(canvas);
    image.SetAutoSize(true);
    // AutoSize also works on a picture handed over by SetPicture, and takes effect without a
    // Paint.
    EXPECT_EQ(image.Width(), 4);
    expectGolden("pictures.txt", canvas.log());
}

}  // namespace

int main(int argc, char** argv) {
    // Lets the tests run without a display, but leaves a platform chosen by the caller alone. It
    // has to come before the QGuiApplication, which picks its platform plugin while being
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Fonts and painting need this object, so it is made before the tests and lives until they
    // end. It keeps a reference to argc, which stays valid as a parameter of main.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
