// Reading layouts that once cost minutes or gigabytes, each against a floor that does the same work
// with the bare libraries in the same run:
// - 48 stretched pictures naming one photograph of 4000 x 3000 pixels, read by the report engine
//   (BM_EnginePictures: one decoding scaled to the largest place at 600 dpi) and by the editor
//   (BM_EditorPictures: the file read once, each place's picture decoded once at its own pixels);
//   floors: the layout file read in one
//   read and the photograph decoded once with QImageReader, scaled (BM_ScaledDecodeFloor) or whole
//   (BM_WholeDecodeFloor).
// - N detail grids pasted at once (300, 1,000 and 3,000), each dropping the items an earlier grid
//   prints (BM_PasteGrids); floor: the same records decoded by the format's codec and their items
//   looked up in and added to a std::set (BM_GridItemsFloor). The ratio stays flat as N grows when
//   the check is linear.
// - A page of 32,767 sample rows with a text on the detail band, previewed by the editor into a
//   recording sink (BM_PreviewRows: the rows that start on the sheet); floor: the same number of
//   texts drawn at their places into a QPicture (BM_RowsFloor).
//
// Also, once before the benchmarks, the editor's picture memory: the resident memory after seven
// 12-megapixel photographs are placed with the picture tool and shown once, after a 48-megapixel
// JPEG is added, and after that picture is deleted and no undo step holds it; beside it a floor,
// the same files' bytes kept and each decoded by a bare QImageReader at its place's pixels.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPicture>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/benchfiles.h"
#include "bench/ratioreporter.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/objectcreation.h"
#include "layouteditor/tfrmqr2.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/printerpage.h"
#include "platform/print/recordingcanvas.h"
#include "platform/print/recordingsink.h"
#include "printables/tzeimageex.h"
#include "printing/tfrmqr0.h"

namespace {

namespace fs = std::filesystem;
namespace le = layouteditor;

const int kGridCounts[] = {bench::Count(300, 3), bench::Count(1000, 10), bench::Count(3000, 30)};

fs::path folder() {
    static const fs::path path = bench::RunFolder("layoutread");
    return path;
}

void put16(std::string& r, std::size_t at, int v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The photograph and a layout of 48 stretched 50 x 37.5 mm pictures naming it.
fs::path picturesLayout() {
    static const fs::path layout = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(photo.rect(), gradient);
        painter.end();
        photo.save(QString::fromStdString((folder() / "photo.jpg").string()), "JPEG", 80);
        std::string bytes(225, '\0');
        put16(bytes, 1, 500);
        bytes[3] = '2';
        put16(bytes, 4, 1);
        for (int r = 0; r < 12; ++r) {
            std::string record(225, '\0');
            record[0] = 5;
            for (int i = 0; i < 4; ++i) {
                record[1 + i] = 1;
                record[5 + i] = 1;
                put16(record, 25 + 2 * i, 500);
                put16(record, 33 + 2 * i, 375);
                record.replace(41 + 32 * i, 9, "photo.jpg");
                record[173 + i] = 1;
            }
            bytes += record;
        }
        const fs::path path = folder() / "photos.rp5";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }();
    return layout;
}

// ---- the editor's picture memory ----

// A photograph of `width` x `height` that compresses as one does, a gradient under fine noise,
// different for every `seed`, written as a JPEG file.
void writePhotograph(const fs::path& path, int width, int height, unsigned seed) {
    QImage image(width, height, QImage::Format_RGB32);
    std::minstd_rand noise(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(noise() & 0x1F);
            line[x] = qRgb((x * 200 / width + n + static_cast<int>(seed) * 40) & 0xFF,
                           (y * 200 / height + n) & 0xFF, 96 + n);
        }
    }
    image.save(QString::fromStdString(path.string()), "JPEG", 85);
}

void printEditorPictureMemory() {
    const int photos = bench::Count(7, 1);
    const QSize twelve = bench::Smoke() ? QSize(400, 300) : QSize(4000, 3000);
    const QSize fortyEight = bench::Smoke() ? QSize(800, 600) : QSize(8000, 6000);
    std::vector<fs::path> files;
    for (int n = 1; n <= photos; ++n) {
        files.push_back(folder() / ("photo" + std::to_string(n) + ".jpg"));
        writePhotograph(files.back(), twelve.width(), twelve.height(), static_cast<unsigned>(n));
    }
    const fs::path large = folder() / "large.jpg";
    writePhotograph(large, fortyEight.width(), fortyEight.height(), 99);

    std::vector<QSize> places;
    {
        le::LayoutDocument layout;
        // A page header of 250 mm: each photograph placed as large as the paper's width lets it.
        layout.Page.LayoutTable[0][le::kHeaderColumn] = "250";
        le::EditorState state;
        print::RecordingCanvas canvas(96, 96);
        const long start = bench::ResidentMb();
        for (const fs::path& file : files) {
            const std::string name =
                le::CreatePicture(layout, state, {le::kHeaderBand, {10, 10}, {}}, file.string());
            auto* picture = layout.Find<printables::TZEImageEx>(name);
            picture->Paint(canvas);
            places.push_back(picture->Picture().size());
        }
        const long seven = bench::ResidentMb();
        const std::string name =
            le::CreatePicture(layout, state, {le::kHeaderBand, {10, 10}, {}}, large.string());
        layout.Find<printables::TZEImageEx>(name)->Paint(canvas);
        const long withLarge = bench::ResidentMb();
        layout.Remove(name);
        state = le::EditorState();
        const long deleted = bench::ResidentMb();
        std::printf(
            "editor picture memory (resident): %ld MB before; %d photographs of %d x %d placed and "
            "shown: %ld MB (+%ld); a JPEG of %d x %d added: %ld MB (+%ld); it deleted, no undo "
            "step holding it: %ld MB\n",
            start, photos, twelve.width(), twelve.height(), seven, seven - start, fortyEight.width(),
            fortyEight.height(), withLarge, withLarge - seven, deleted);
    }
    {
        const long start = bench::ResidentMb();
        std::vector<QByteArray> bytes;
        std::vector<QImage> images;
        for (std::size_t i = 0; i < files.size(); ++i) {
            QFile file(QString::fromStdString(files[i].string()));
            file.open(QIODevice::ReadOnly);
            bytes.push_back(file.readAll());
            QImageReader reader(QString::fromStdString(files[i].string()));
            reader.setScaledSize(places[i]);
            images.push_back(reader.read());
        }
        std::printf(
            "  floor (the files' bytes kept, each decoded by QImageReader at its place's pixels): "
            "%ld MB (+%ld)\n",
            bench::ResidentMb(), bench::ResidentMb() - start);
    }
}

void BM_EnginePictures(benchmark::State& state) {
    const std::string path = picturesLayout().string();
    bench::stamp(state);
    for (auto _ : state) {
        printing::TFrmQr0 form;
        form.LoadLayout(path, 96);
        benchmark::DoNotOptimize(form.ComponentCount());
    }
}

void BM_EditorPictures(benchmark::State& state) {
    const std::string path = picturesLayout().string();
    bench::stamp(state);
    for (auto _ : state) {
        le::LayoutDocument layout;
        le::EditorState editor;
        le::ReadLayoutFile({layout, editor, {}}, path);
        benchmark::DoNotOptimize(layout.ComponentCount());
    }
}

void decodeFloor(benchmark::State& state, bool scaled) {
    const fs::path path = picturesLayout();
    bench::stamp(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::FileBytes(path).size());
        QImageReader reader(QString::fromStdString((folder() / "photo.jpg").string()));
        if (scaled) {
            reader.setScaledSize(QSize(1182, 886));
        }
        benchmark::DoNotOptimize(reader.read().width());
    }
}
void BM_ScaledDecodeFloor(benchmark::State& state) {
    decodeFloor(state, true);
}
void BM_WholeDecodeFloor(benchmark::State& state) {
    decodeFloor(state, false);
}

// N detail grids of three columns without header (a clipboard file): items 5, 26 and 26 or 27.
const std::vector<std::string>& gridRecords(int count) {
    static std::map<int, std::vector<std::string>> made;
    auto& records = made[count];
    if (records.empty()) {
        for (int g = 0; g < count; ++g) {
            std::string frame(225, '\0');
            frame[0] = 10;
            frame[2] = 1;
            frame[3] = 1;
            put16(frame, 8, 400);
            put16(frame, 10, 80);
            frame[33] = 3;
            frame[34] = 1;
            std::string columns(225, '\0');
            columns[0] = 10;
            columns[1] = 1;
            for (int c = 0; c < 3; ++c) {
                put16(columns, 2 + 2 * c, c);
                put16(columns, 8 + 2 * c, 100);
            }
            put16(columns, 20, 5);
            put16(columns, 22, 26);
            put16(columns, 24, g % 2 == 0 ? 26 : 27);
            records.push_back(frame);
            records.push_back(columns);
        }
    }
    return records;
}

void BM_PasteGrids(benchmark::State& state) {
    const auto& records = gridRecords(static_cast<int>(state.range(0)));
    bench::stamp(state);
    for (auto _ : state) {
        le::LayoutDocument layout;
        le::EditorState editor;
        editor.CurrentLayout = 1;
        le::ReadLayoutRecords({layout, editor, {}}, records, "temp001.dat", false, true);
        benchmark::DoNotOptimize(layout.ComponentCount());
    }
}

void BM_GridItemsFloor(benchmark::State& state) {
    const auto& records = gridRecords(static_cast<int>(state.range(0)));
    bench::stamp(state);
    for (auto _ : state) {
        std::set<int> seen;
        int dropped = 0;
        for (const std::string& r : records) {
            const le::Record record(r.data(), r.size());
            if (r[1] == le::kGridFramePart) {
                benchmark::DoNotOptimize(le::decodeDetailGrid(record, 500).frame.colCount);
                continue;
            }
            for (const le::GridColumn& column : le::decodeGridColumns(record)) {
                dropped += seen.contains(column.item) ? 1 : 0;
                seen.insert(column.item);
            }
        }
        benchmark::DoNotOptimize(dropped);
    }
}

class A4 final : public print::PrinterPage {
public:
    bool isLandscape() const override { return false; }
    double pageWidth() const override { return 210; }
    double pageHeight() const override { return 297; }
    void setLandscape() override {}
    void setPortrait() override {}
    print::SheetSize sheet() const override { return {2100, 2970}; }
};

// A4, 10 mm top margin, 30 mm header, 10 mm title, rows of 5 mm, 32,767 of them; a text on each.
fs::path rowsLayout() {
    static const fs::path path = [] {
        le::PageHeader h;
        h.version = 400;
        h.reportKind = '1';
        h.paper = 1;
        h.leftMargin = h.topMargin = h.rightMargin = h.bottomMargin = 100;
        h.headerHeight = {300, 200};
        h.titleHeight = {100, 100};
        h.detailHeight = {50, 50};
        h.footerHeight = {200, 200};
        h.titleBandUsed = 1;
        h.rowsPerPage = {32767, 32767};
        std::string header(le::kCompactRecordSize, '\0');
        le::encodePageHeader(h, {header.data(), header.size()});
        le::FreeText t;
        t.band = 2;
        t.layout = 1;
        t.box = {100, 0, 200, 40};
        t.text = "行";
        t.fontName = "ＭＳ 明朝";
        t.fontSize = 10;
        std::string text(le::kCompactRecordSize, '\0');
        le::encodeFreeText(t, {text.data(), text.size()});
        const fs::path p = folder() / "rows.rp4";
        le::WriteLayoutRecords({header, text}, p.string());
        return p;
    }();
    return path;
}

void BM_PreviewRows(benchmark::State& state) {
    A4 printer;
    int rows = 0;
    bench::stamp(state);
    for (auto _ : state) {
        le::TFrmQr2 form;
        form.Printer = &printer;
        print::RecordingSink* sink = nullptr;
        form.MakePrinterSink = [&sink] {
            auto made = std::make_unique<print::RecordingSink>(300, print::Extent{2480, 3508});
            sink = made.get();
            return made;
        };
        form.QR0.PrinterSettings.FirstPage = 1;
        form.QR0.PrinterSettings.LastPage = 9999;
        form.LoadPreviewLayout(rowsLayout().string(), 96);
        form.RunPages();
        rows = le::RowsOnPaper(32767, 500, 50, 2970);
        benchmark::DoNotOptimize(sink);
    }
    state.counters["rows"] = rows;
}

void BM_RowsFloor(benchmark::State& state) {
    const int rows = le::RowsOnPaper(32767, 500, 50, 2970);
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(42);
    bench::stamp(state);
    for (auto _ : state) {
        QPicture page;
        QPainter painter(&page);
        painter.setFont(font);
        for (int r = 0; r < rows; ++r) {
            painter.drawText(QPoint(236, 591 + r * 59), QStringLiteral("行"));
        }
        painter.end();
        benchmark::DoNotOptimize(page.size());
    }
}

}  // namespace

BENCHMARK(BM_EnginePictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledDecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteGrids)
    ->Arg(kGridCounts[0])
    ->Arg(kGridCounts[1])
    ->Arg(kGridCounts[2])
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridItemsFloor)
    ->Arg(kGridCounts[0])
    ->Arg(kGridCounts[1])
    ->Arg(kGridCounts[2])
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    printEditorPictureMemory();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("48 pictures, report engine", "BM_EnginePictures", "BM_ScaledDecodeFloor");
    reporter.printRatio("48 pictures, editor", "BM_EditorPictures", "BM_WholeDecodeFloor");
    reporter.printRatio("page of 32767 rows, editor preview", "BM_PreviewRows", "BM_RowsFloor");
    for (int n : kGridCounts) {
        const std::string arg = "/" + std::to_string(n);
        reporter.printRatio(std::to_string(n) + " pasted grids", "BM_PasteGrids" + arg,
                            "BM_GridItemsFloor" + arg);
    }
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return reporter.exitCode();
}
