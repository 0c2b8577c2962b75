#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/print/pdfsink.h"
#include "platform/print/previewstore.h"
#include "platform/print/printers.h"
#include "platform/print/printersink.h"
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
            painter.drawPicture(0, 0, page.picture);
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

}  // namespace
