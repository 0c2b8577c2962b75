#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/print/pdfsink.h"
#include "platform/print/previewstore.h"
#include "platform/print/printers.h"
#include "platform/print/printersink.h"
#include "tests/support/addresslimit.h"
#include "tests/support/pdftools.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Draws `pages` pages, each with a black square whose side grows with the page number.
void drawSquares(print::PageSink& sink, int pages) {
    sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "squares"});
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) {
            sink.newPage();
        }
        sink.canvas().setBrush({print::kBlack, print::BrushStyle::Solid});
        sink.canvas().fillRect({10, 10, 10 + 10 * p, 10 + 10 * p});
    }
}

TEST(PreviewStore, KeepsEachPageAsAVectorPageOfItsSizeUntilItGoes) {
    TempDir dir;
    fs::path folder;
    {
        print::PreviewStore store(dir.path());
        folder = store.folder();
        EXPECT_EQ(dir.path(), folder.parent_path());
        print::PreviewSink sink(store, 96);
        drawSquares(sink, 2);
        EXPECT_EQ(1, store.pageCount()) << "a page is stored when the next begins";
        sink.finish();
        ASSERT_EQ(2, store.pageCount());

        const print::RecordedPage page = store.page(1);
        EXPECT_EQ((print::Extent{794, 1123}), page.size);
        EXPECT_EQ(96, page.dpiX);
        // Replayed at half size, the second page's 20-pixel square covers 10 pixels.
        QImage image(page.size.width / 2, page.size.height / 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.scale(0.5, 0.5);
            page.play(painter);
        }
        EXPECT_EQ(qRgb(0, 0, 0), image.pixel(14, 14));
        EXPECT_EQ(qRgb(255, 255, 255), image.pixel(16, 16));

        EXPECT_THROW(store.page(2), print::PageOutputError);
        // A page file damaged on disk is refused, not shown half.
        const fs::path first = entries(folder).front();
        fs::resize_file(first, 10);
        EXPECT_THROW(store.page(0), print::PageOutputError);

        // A second run in the same place gets a folder of its own.
        print::PreviewStore other(dir.path());
        EXPECT_NE(folder, other.folder());
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(entries(dir.path()).empty()) << "no folder or lock of a run is left";
}

// A photograph that does not compress: every pixel is noise around the colour of its quarter, red
// at the top left, green at the top right, blue at the bottom left and yellow at the bottom right.
QImage noisyQuarters(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    std::minstd_rand noise(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const bool right = x >= size.width() / 2;
            const bool bottom = y >= size.height() / 2;
            const unsigned n = static_cast<unsigned>(noise());
            const auto level = [n](int shift, bool high) {
                return static_cast<int>((n >> shift) & 0x7F) + (high ? 128 : 0);
            };
            line[x] = qRgb(level(0, right == bottom), level(8, right), level(16, bottom && !right));
        }
    }
    return image;
}

// The quarter a pixel shows: "red", "green", "blue", "yellow", "black", "white" or its values.
std::string quarterColour(QRgb p) {
    const auto high = [](int v) { return v >= 150; };
    const auto low = [](int v) { return v <= 100; };
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r == 255 && g == 255 && b == 255) {
        return "white";
    }
    if (r == 0 && g == 0 && b == 0) {
        return "black";
    }
    if (high(r) && low(g) && low(b)) {
        return "red";
    }
    if (low(r) && high(g) && low(b)) {
        return "green";
    }
    if (low(r) && low(g) && high(b)) {
        return "blue";
    }
    if (high(r) && high(g) && low(b)) {
        return "yellow";
    }
    std::ostringstream values;
    values << r << "," << g << "," << b;
    return values.str();
}

std::uintmax_t folderBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const fs::path& p : entries(folder)) {
        bytes += fs::file_size(p);
    }
    return bytes;
}

// Twelve pages drawing one photograph sixteen times each, at two sizes: the run keeps one copy per
// size at the place's pixels, not one per draw, in memory and on disk, and the pages replay it in
// its places, in drawing order and clipped.
TEST(PreviewStore, EachPictureIsKeptOnceAtItsPlaceWhateverThePagesDrawingIt) {
    const QImage photo = noisyQuarters({1600, 1200});
    // Qt scales a large picture on worker threads: they are started before the address space is capped.
    EXPECT_FALSE(photo.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull());
    TempDir dir;
    print::PreviewStore store(dir.path());
    {
        // Kept with every draw, the photograph would take some 90 MB on each page.
        testsupport::AddressSpaceLimit limit(64);
        print::PreviewSink sink(store, 96);
        sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "photos"});
        for (int p = 1; p <= 12; ++p) {
            if (p > 1) {
                sink.newPage();
            }
            print::Canvas& canvas = sink.canvas();
            canvas.setBrush({print::kBlack, print::BrushStyle::Solid});
            canvas.fillRect({100, 60, 140, 100});  // under the first picture
            for (int i = 0; i < 15; ++i) {
                const int x = 20 + (i % 4) * 170;
                const int y = 40 + (i / 4) * 130;
                canvas.stretchDraw({x, y, x + 160, y + 120}, photo);
            }
            canvas.setClipRect(print::Rect{20, 600, 180, 840});
            canvas.stretchDraw({20, 600, 340, 840}, photo);
            canvas.setClipRect(std::nullopt);
            canvas.fillRect({20, 40, 60, 80});  // over the first picture
        }
        sink.finish();
    }
    ASSERT_EQ(12, store.pageCount());
    std::vector<fs::path> pictures;
    for (const fs::path& p : entries(store.folder())) {
        if (p.filename().string().starts_with("picture-")) {
            pictures.push_back(p);
        }
    }
    EXPECT_EQ(2u, pictures.size()) << "one per size drawn";
    // The two sizes' pixels (about 380 KB) and twelve pages of a few places each.
    EXPECT_LT(folderBytes(store.folder()), 600u * 1024);

    const print::RecordedPage page = store.page(11);
    QImage shown(page.size.width, page.size.height, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter painter(&shown);
        page.play(painter);
    }
    struct Spot {
        QPoint at;
        const char* colour;
    };
    for (const Spot& s : {Spot{{80, 90}, "red"}, Spot{{120, 80}, "green"}, Spot{{60, 140}, "blue"},
                          Spot{{150, 140}, "yellow"}, Spot{{40, 60}, "black"}, Spot{{650, 260}, "yellow"},
                          Spot{{100, 650}, "red"}, Spot{{100, 800}, "blue"}, Spot{{260, 650}, "white"}}) {
        EXPECT_EQ(s.colour, quarterColour(shown.pixel(s.at))) << s.at.x() << "," << s.at.y();
    }

    // A picture damaged on disk is refused with the page, not shown half.
    fs::resize_file(pictures.front(), 100);
    EXPECT_THROW(store.page(0), print::PageOutputError);
}

// ---- a page replayed as the PDF draws it ----

constexpr QRgb kLogoColour = qRgb(170, 200, 250);

// A cover as a report draws one, every length in tenths of a millimetre: a title; a logo with a
// text, a text box and a rule in front of it; a text that a second picture, cut by a clip, then
// covers in part; a text in front of that picture; and the same logo cut to its top-left quarter.
void drawCover(print::PageSink& sink, const QImage& logo) {
    sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "cover"});
    print::Canvas& c = sink.canvas();
    const int dpi = sink.dpiX();
    const auto px = [dpi](int tenths) { return print::tenthMmToPixels(tenths, dpi); };
    const auto box = [px](int l, int t, int w, int h) {
        return print::Rect{px(l), px(t), px(l + w), px(t + h)};
    };
    c.setBrush({print::kWhite, print::BrushStyle::Solid});
    c.fillRect(box(0, 0, 2100, 2970));
    print::Font font;
    font.name = "ＭＳ 明朝";
    font.size = 16;
    c.setFont(font);
    c.setBrush({print::kWhite, print::BrushStyle::Clear});
    c.drawText(box(100, 100, 1800, 100), "御見積書", print::kAlignCenter);
    c.stretchDraw(box(100, 300, 1200, 800), logo);
    c.drawText(box(150, 400, 1100, 100), "下記の通り御見積申し上げます。", print::kAlignLeft);
    c.textRect(box(150, 600, 1000, 100), px(150), px(600), "御見積金額 1,234,567");
    c.setPen({print::kBlack, px(5), print::PenStyle::Solid});
    c.line({px(150), px(900)}, {px(1250), px(900)});
    c.drawText(box(150, 1300, 1100, 100), "工事名称 倉庫改修工事", print::kAlignLeft);
    c.setClipRect(box(100, 1250, 350, 400));
    c.stretchDraw(box(100, 1250, 1200, 400), logo);
    c.setClipRect(std::nullopt);
    c.drawText(box(150, 1500, 1100, 100), "有効期限 30日", print::kAlignLeft);
    c.stretchDrawPart(box(100, 1800, 600, 400), logo, {0, 0, logo.width() / 2, logo.height() / 2});
    c.drawText(box(150, 1900, 500, 100), "工期 60日", print::kAlignLeft);
    sink.finish();
}

// What a region of a page at 96 dpi shows: "ink" (some dark pixels), "logo" (mostly the logo's
// colour), "paper" (white) or "mixed".
std::string shownIn(const QImage& page, int l, int t, int w, int h) {
    const auto px = [](int tenths) { return print::tenthMmToPixels(tenths, 96); };
    int dark = 0, logo = 0, white = 0, all = 0;
    for (int y = px(t); y < px(t + h); ++y) {
        for (int x = px(l); x < px(l + w); ++x) {
            const QRgb p = page.pixel(x, y);
            ++all;
            dark += qGray(p) < 100 ? 1 : 0;
            logo += std::abs(qRed(p) - qRed(kLogoColour)) + std::abs(qGreen(p) - qGreen(kLogoColour)) +
                                std::abs(qBlue(p) - qBlue(kLogoColour)) <
                            30
                        ? 1
                        : 0;
            white += p == qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    if (dark >= 8) {
        return "ink";
    }
    return logo * 10 > all * 9 ? "logo" : white * 10 > all * 9 ? "paper" : "mixed";
}

// Every object of a page is replayed in the order it was drawn, as the PDF of the same drawing
// shows it, whatever the state of the painter it is replayed on: what lies in front of a picture
// shows in front of it, in its own colours, and what a picture covers stays covered.
TEST(PreviewStore, APageReplaysEveryObjectInItsDrawingOrderAsThePdfShowsIt) {
    TempDir dir;
    QImage logo(400, 300, QImage::Format_RGB32);
    logo.fill(kLogoColour);
    {
        print::PdfSink pdf((dir / "cover.pdf").string());
        drawCover(pdf, logo);
    }
    ASSERT_EQ(0,
              std::system(("pdftoppm -r 96 -png -singlefile " + testsupport::ShellQuoted(dir / "cover.pdf") +
                           " " + testsupport::ShellQuoted(dir / "pdf"))
                              .c_str()));
    const QImage printed =
        QImage(QString::fromStdString((dir / "pdf.png").string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QSize(794, 1123), printed.size());

    print::PreviewStore store(dir.path());
    {
        print::PreviewSink sink(store, 96);
        drawCover(sink, logo);
    }
    const print::RecordedPage page = store.page(0);
    QImage shown(page.size.width, page.size.height, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        // The preview window's painter starts with its palette's pen, brush and font.
        QPainter painter(&shown);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::darkGray);
        painter.setFont(QFont(QStringLiteral("IPAGothic"), 30));
        page.play(painter);
    }

    struct Region {
        const char* what;
        int l, t, w, h;
        const char* expected;
    };
    const Region regions[] = {
        {"title", 800, 100, 500, 100, "ink"},
        {"text in front of the logo", 150, 400, 700, 100, "ink"},
        {"text box in front of the logo", 150, 600, 700, 100, "ink"},
        {"rule in front of the logo", 600, 880, 400, 40, "ink"},
        {"logo", 900, 950, 300, 100, "logo"},
        {"text covered by the clipped picture", 150, 1310, 250, 80, "logo"},
        {"the same text beyond the clip", 500, 1300, 200, 100, "ink"},
        {"text in front of the clipped picture", 150, 1500, 600, 100, "ink"},
        {"text in front of the cut picture", 150, 1900, 400, 100, "ink"},
        {"cut picture", 150, 2050, 500, 100, "logo"},
        {"paper", 1400, 2400, 500, 300, "paper"},
    };
    for (const Region& r : regions) {
        EXPECT_EQ(r.expected, shownIn(printed, r.l, r.t, r.w, r.h)) << "PDF: " << r.what;
        EXPECT_EQ(r.expected, shownIn(shown, r.l, r.t, r.w, r.h)) << "preview: " << r.what;
    }
}

// A page of `rects` filled rectangles, as one vector piece.
QPicture piecePage(int rects) {
    QPicture picture;
    QPainter painter(&picture);
    for (int i = 0; i < rects; ++i) {
        painter.fillRect(QRect(i % 700, i / 700, 10 + i % 13, 10), QColor(i % 256, 0, 0));
    }
    painter.end();
    return picture;
}

QByteArray pieceBytes(const print::RecordedPage& page) {
    const auto& piece = std::get<QPicture>(page.parts.at(0));
    return QByteArray(piece.data(), piece.size());
}

// Files written past the file size limit fail (the signal ignored) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = SIG_DFL;
};

TEST(PreviewStore, APageThatCannotBeWrittenLeavesThePagesBeforeAndAfterWhole) {
    TempDir dir;
    print::PreviewStore store(dir.path());
    const QPicture first = piecePage(20), large = piecePage(5000), last = piecePage(30);
    store.addPage({first}, {794, 1123}, 96, 96);
    const fs::path pages = entries(store.folder()).front();
    {
        // Room for a part of the large page only.
        const FileSizeLimit limit(fs::file_size(pages) + large.size() / 2);
        EXPECT_THROW(store.addPage({large}, {794, 1123}, 96, 96), print::PageOutputError);
    }
    EXPECT_EQ(1, store.pageCount()) << "the page not written is not counted";
    store.addPage({last}, {794, 1123}, 96, 96);
    ASSERT_EQ(2, store.pageCount());
    EXPECT_EQ(QByteArray(first.data(), first.size()), pieceBytes(store.page(0)));
    EXPECT_EQ(QByteArray(last.data(), last.size()), pieceBytes(store.page(1)));
    EXPECT_THROW(store.page(2), print::PageOutputError);
}

TEST(PreviewStore, RunsOfEndedProgramsArePurgedLivingOnesKept) {
    TempDir dir;
    // A program that ends without removing its run.
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        auto* leaked = new print::PreviewStore(dir.path());
        (void)leaked;
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(2u, entries(dir.path()).size()) << "the ended program's folder and lock";

    print::PreviewStore living(dir.path());
    // A preview left open for hours is still a living run.
    for (const fs::path& p : entries(dir.path())) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(5));
    }
    print::PreviewStore next(dir.path());
    EXPECT_TRUE(fs::is_directory(living.folder()));
    EXPECT_EQ(4u, entries(dir.path()).size()) << "only the two living runs and their locks";
}

// A run is kept while the program that made it lives, however old its files: another program's
// run, and a run whose lock names another host of a shared home folder (where a lock need not
// reach). The lock file names the process, the program and the host, as earlier versions' did.
TEST(PreviewStore, ARunIsKeptWhileAnotherProgramHoldsItOrItsLockNamesAnotherHost) {
    TempDir dir;
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    ASSERT_EQ(0, ::pipe(toParent));
    ASSERT_EQ(0, ::pipe(toChild));
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        // Another program with a preview open until it is told to end.
        print::PreviewStore store(dir.path());
        const std::string folder = store.folder().string() + "\n";
        (void)!::write(toParent[1], folder.data(), folder.size());
        char end = 0;
        (void)!::read(toChild[0], &end, 1);
        ::_exit(0);
    }
    std::string other;
    for (char c = 0; ::read(toParent[0], &c, 1) == 1 && c != '\n';) {
        other += c;
    }
    ASSERT_FALSE(other.empty());
    std::ifstream lockFile(other + ".lock");
    std::string pid, program, host;
    std::getline(lockFile, pid);
    std::getline(lockFile, program);
    std::getline(lockFile, host);
    EXPECT_EQ(std::to_string(child), pid);
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").filename().string(), program);
    char ownHost[256] = {};
    ::gethostname(ownHost, sizeof ownHost - 1);
    EXPECT_EQ(std::string(ownHost), host);

    // Runs of programs that ended, unlocked: one of this host, one of another.
    for (const auto& [name, lockHost] : {std::pair{"run-ended1", std::string(ownHost)},
                                         std::pair{"run-remote", std::string("another-host")}}) {
        fs::create_directories(dir / name);
        std::ofstream(dir / (std::string(name) + ".lock")) << "999999999\nze80\n" << lockHost << "\n";
    }
    for (const fs::path& p : entries(dir.path())) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(5));
    }
    {
        print::PreviewStore store(dir.path());
        EXPECT_TRUE(fs::is_directory(other)) << "the living program's run";
        EXPECT_TRUE(fs::is_directory(dir / "run-remote"));
        EXPECT_FALSE(fs::exists(dir / "run-ended1"));
        EXPECT_FALSE(fs::exists(dir / "run-ended1.lock"));
    }
    (void)!::write(toChild[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    print::PreviewStore after(dir.path());
    EXPECT_FALSE(fs::exists(other)) << "the run of the program that ended since";
    EXPECT_TRUE(fs::is_directory(dir / "run-remote"));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) {
        ::close(fd);
    }
}

TEST(PreviewStore, AStoreThatCannotBeMadeSaysWhere) {
    TempDir dir;
    writeBytes(dir / "file", "x");
    try {
        print::PreviewStore store(dir / "file");
        FAIL() << "made a store under a file";
    } catch (const print::PageOutputError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find((dir / "file").string())) << e.what();
    }
}

TEST(PrinterSink, PrintsOnThePrintersPaperFromItsPrintableCorner) {
    TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(print::selectPrinter(printer, print::kPdfPrinterName));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(QString::fromStdString((dir / "printed.pdf").string()));
    {
        print::PrinterSink sink(printer);
        drawSquares(sink, 2);
        EXPECT_EQ(print::kPdfResolution, sink.dpiX());
        // A4 as the printer has it (its sizes are whole points): within a pixel or two of 210 x 297 mm.
        EXPECT_NEAR(4961, sink.pageSize().width, 4);
        EXPECT_NEAR(7016, sink.pageSize().height, 4);
        EXPECT_EQ((print::Point{0, 0}), sink.physicalOffset());
        sink.finish();
    }
    EXPECT_EQ("2", testsupport::PdfInfoValue(dir / "printed.pdf", "Pages"));
    EXPECT_EQ("squares", testsupport::PdfInfoValue(dir / "printed.pdf", "Title"));
}

// A run laid out on another paper than the printer's prints on that paper; the printer keeps its
// own paper for the runs after, also after a job that was abandoned.
TEST(PrinterSink, PrintsARunOnItsOwnPaperAndLeavesThePrintersAlone) {
    TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(print::selectPrinter(printer, print::kPdfPrinterName));
    printer.setPageSize(QPageSize(QPageSize::A3));
    printer.setOutputFileName(QString::fromStdString((dir / "a4.pdf").string()));
    {
        print::PrinterSink sink(printer);
        drawSquares(sink, 1);
        EXPECT_NEAR(4961, sink.pageSize().width, 4);
        EXPECT_NEAR(7016, sink.pageSize().height, 4);
        sink.finish();
    }
    EXPECT_EQ("595 x 842 pts (A4)", testsupport::PdfInfoValue(dir / "a4.pdf", "Page size"));
    EXPECT_EQ(QPageSize::A3, printer.pageLayout().pageSize().id());

    printer.setOutputFileName(QString::fromStdString((dir / "abandoned.pdf").string()));
    {
        print::PrinterSink sink(printer);
        drawSquares(sink, 1);
        sink.abort();
    }
    EXPECT_EQ(QPageSize::A3, printer.pageLayout().pageSize().id());
}

// The PDF holds a number as drawn and measured: condensed to digits of half an em in the
// proportional gothic, a separate word from the number beside it, its text unchanged.
TEST(PdfSink, NumbersPrintAsNarrowAsTheyMeasure) {
    TempDir dir;
    const fs::path file = dir / "numbers.pdf";
    {
        print::PdfSink sink(file.string());
        sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "numbers"});
        print::Canvas& canvas = sink.canvas();
        canvas.setFont({.name = "ＭＳ Ｐゴシック", .size = 11, .color = print::kBlack});
        canvas.setBrush({print::kWhite, print::BrushStyle::Clear});
        // Two codes side by side in the boxes of 40 design pixels they were designed for.
        const int box = 250;
        for (const auto& [x, text] : {std::pair{500, "2001"}, std::pair{500 + box + 40, "12999"}}) {
            const print::Extent e = canvas.textExtent(text);
            EXPECT_LE(e.width, box) << text;
            canvas.textRect({x + box - e.width, 500, x + box, 500 + e.height}, x + box - e.width, 500, text);
        }
        sink.finish();
    }
    const std::string words =
        testsupport::CommandOutput("pdftotext -bbox " + testsupport::ShellQuoted(file) + " -");
    const std::size_t at = words.find(">12999</word>");
    ASSERT_NE(std::string::npos, at) << words;
    EXPECT_NE(std::string::npos, words.find(">2001</word>")) << words;
    const std::size_t open = words.rfind("<word", at);
    const auto attribute = [&](const char* name) {
        const std::size_t p = words.find(name, open) + std::string_view(name).size() + 2;
        return std::stod(words.substr(p, words.find('"', p) - p));
    };
    // 11 points a character: five digits of half an em are 27.5 points.
    EXPECT_NEAR(attribute("xMax") - attribute("xMin"), 27.5, 0.6) << words;
}

TEST(PdfSink, AnAbandonedOrImpossibleFileLeavesTheTargetAlone) {
    TempDir dir;
    writeBytes(dir / "out.pdf", "old");
    {
        print::PdfSink sink((dir / "out.pdf").string());
        drawSquares(sink, 2);
        sink.abort();
    }
    EXPECT_EQ("old", readBytes(dir / "out.pdf"));
    {
        print::PdfSink sink((dir / "out.pdf").string());
        drawSquares(sink, 1);
    }  // gone without finish()
    EXPECT_EQ("old", readBytes(dir / "out.pdf"));
    EXPECT_EQ(1u, entries(dir.path()).size());

    print::PdfSink nowhere((dir / "missing" / "out.pdf").string());
    EXPECT_THROW(nowhere.begin({}), print::PageOutputError);

    // A landscape sheet is a landscape page.
    print::PdfSink wide((dir / "wide.pdf").string());
    wide.begin({.widthTenthMm = 2970, .heightTenthMm = 2100, .orientation = print::Orientation::Landscape});
    EXPECT_EQ((print::Extent{7016, 4961}), wide.pageSize());
    wide.finish();
    EXPECT_NE(std::string::npos, testsupport::PdfInfoValue(dir / "wide.pdf", "Page size").find("842 x 595"))
        << testsupport::PdfInfoValue(dir / "wide.pdf", "Page size");
}

// What pdfimages lists of a PDF's images: one row each as the file keeps it.
struct ListedImage {
    int width = 0;
    int height = 0;
    std::string encoding;
    int object = 0;
    int xPpi = 0;
    int yPpi = 0;
};

std::vector<ListedImage> listedImages(const std::filesystem::path& pdf) {
    const std::string list = testsupport::CommandOutput("pdfimages -list " + testsupport::ShellQuoted(pdf));
    std::vector<ListedImage> images;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, num, type, color, comp, bpc, interp, id;
        ListedImage i;
        if (fields >> page >> num >> type >> i.width >> i.height >> color >> comp >> bpc >> i.encoding >>
                interp >> i.object >> id >> i.xPpi >> i.yPpi &&
            type == "image") {
            images.push_back(i);
        }
    }
    return images;
}

// A picture drawn again at the same place (a photograph on every line) goes into the file once, at
// no more than the file's picture resolution of its place; one drawn at another place is held to
// that place's; one no finer than that keeps its own pixels.
TEST(PdfSink, APictureIsKeptOnceAtThePrintResolutionOfItsPlace) {
    TempDir dir;
    const QImage photo = noisyQuarters({1600, 1200});
    const QImage small = noisyQuarters({40, 30});
    {
        print::PdfSink sink((dir / "photo.pdf").string());
        sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "photo"});
        // 600 x 450 pixels of the 600-dpi page: one inch by three quarters.
        for (int row = 0; row < 3; ++row) {
            sink.canvas().stretchDraw({100, 100 + 500 * row, 700, 550 + 500 * row}, photo);
        }
        sink.newPage();
        sink.canvas().stretchDraw({100, 100, 700, 550}, photo);
        sink.canvas().stretchDraw({100, 1000, 400, 1225}, photo);
        sink.canvas().stretchDraw({100, 2000, 700, 2450}, small);
        sink.finish();
    }
    const std::vector<ListedImage> images = listedImages(dir / "photo.pdf");
    ASSERT_FALSE(images.empty());
    std::map<int, std::pair<int, int>> objects;  // the file's image objects and their pixels
    for (const ListedImage& i : images) {
        objects[i.object] = {i.width, i.height};
        EXPECT_LE(i.xPpi, print::kPdfPictureResolution);
        EXPECT_LE(i.yPpi, print::kPdfPictureResolution);
    }
    std::multiset<std::pair<int, int>> sizes;
    for (const auto& [object, size] : objects) {
        sizes.insert(size);
    }
    EXPECT_EQ(sizes, (std::multiset<std::pair<int, int>>{{300, 225}, {150, 112}, {40, 30}}));
}

}  // namespace

namespace {

// A picture read from a lossless file goes into the PDF without loss, a photograph as a JPEG.
TEST(PdfSink, ALosslessPictureIsStoredWithoutLoss) {
    TempDir dir;
    QImage logo = noisyQuarters({200, 100});
    print::markLossless(logo);
    const QImage photo = noisyQuarters({200, 100});
    {
        print::PdfSink sink((dir / "pictures.pdf").string());
        sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "pictures"});
        sink.canvas().stretchDraw({100, 100, 300, 200}, logo);
        sink.canvas().stretchDraw({100, 400, 300, 500}, photo);
        sink.finish();
    }
    const std::string list =
        testsupport::CommandOutput("pdfimages -list " + testsupport::ShellQuoted(dir / "pictures.pdf"));
    std::vector<std::string> encodings;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        if (fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc &&
            type == "image") {
            encodings.push_back(enc);
        }
    }
    EXPECT_EQ(encodings, (std::vector<std::string>{"image", "jpeg"})) << list;
}

}  // namespace
