// Work that grows with pages, pixels or objects and must grow linearly, each at 1x, 2x and 4x its
// size against a floor that does the same work with the bare libraries in the same run:
// - BM_PreviewPhoto/N: N preview pages, each with a title and a 12-megapixel photograph in a
//   60 x 40 mm place, recorded into the preview store. Floor (BM_PreviewPhotoFloor): the photograph
//   scaled once to its place with QImage::scaled, then each page's title and scaled picture recorded
//   into a QPicture with a bare QPainter and written to a file of its own.
// - BM_ReadPhoto/M: a photograph of M million pixels (12, 24, 48) read whole by the suite's picture
//   reader. Floor (BM_ReadPhotoFloor): the same file read by a bare QImageReader without Qt's
//   allocation limit.
// - BM_EngineShapes/N: a layout of N shapes (50,000, 100,000, 200,000) read by the report engine
//   into its form, put in z-order and freed. Floor (BM_EngineShapesFloor): the file read in one
//   read, its shape slots decoded by the format's codec, a shape printable made for each, the
//   printables stably sorted by band and z, and freed.
// - BM_EditorSave/N: a layout of N free texts (2,500, 5,000, 10,000) written by the editor's
//   writer. Floor (BM_EditorSaveFloor): the same number of records encoded by the format's codec
//   with their z, and written to the file in one write.
// Also, once before the benchmarks: the peak resident memory of a preview of 30 pages with a
// 12-megapixel photograph on each, every page read back and drawn at 100 % as the preview window does.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/benchfiles.h"
#include "bench/ratioreporter.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/previewstore.h"
#include "printables/picturefiles.h"
#include "printables/tzelabelex.h"
#include "printing/tfrmqr0.h"
#include "printing/tqrshape.h"

namespace {

namespace fs = std::filesystem;
namespace le = layouteditor;

const int kPages[] = {bench::Count(8, 1), bench::Count(16, 2), bench::Count(32, 3)};
const int kMegapixels[] = {bench::Count(12, 1), bench::Count(24, 2), bench::Count(48, 3)};
const int kShapes[] = {bench::Count(50000, 50), bench::Count(100000, 100), bench::Count(200000, 200)};
const int kMemoryPages = bench::Count(30, 2);
const int kTexts[] = {bench::Count(2500, 25), bench::Count(5000, 50), bench::Count(10000, 100)};

fs::path folder() {
    static const fs::path path = bench::RunFolder("growth");
    return path;
}

// A photograph of `size` that compresses as a photograph does: a gradient under fine noise.
QImage photograph(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    std::minstd_rand noise(11);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = static_cast<int>(noise() & 0x1F);
            line[x] = qRgb((x * 200 / size.width() + n) & 0xFF, (y * 200 / size.height() + n) & 0xFF, 96 + n);
        }
    }
    return image;
}

const QImage& twelveMegapixels() {
    static const QImage photo = photograph({4000, 3000});
    return photo;
}

// ---- preview pages with a photograph ----

constexpr print::Rect kPhotoPlace{76, 151, 76 + 227, 151 + 151};  // 60 x 40 mm at 96 dpi

void previewPhotoPages(print::PreviewStore& store, int pages) {
    print::PreviewSink sink(store, 96);
    sink.begin({.widthTenthMm = 2100, .heightTenthMm = 2970, .title = "photo"});
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) {
            sink.newPage();
        }
        print::Canvas& canvas = sink.canvas();
        canvas.drawText({76, 76, 718, 113}, "御見積書 " + std::to_string(p), print::kAlignCenter);
        canvas.stretchDraw(kPhotoPlace, twelveMegapixels());
    }
    sink.finish();
}

void BM_PreviewPhoto(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    bench::stamp(state);
    for (auto _ : state) {
        print::PreviewStore store(folder() / "preview");
        previewPhotoPages(store, pages);
        benchmark::DoNotOptimize(store.pageCount());
    }
}

void BM_PreviewPhotoFloor(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const fs::path pagesFolder = folder() / "floor-pages";
    fs::create_directories(pagesFolder);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    bench::stamp(state);
    for (auto _ : state) {
        const QImage scaled = twelveMegapixels().scaled(kPhotoPlace.width(), kPhotoPlace.height(),
                                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int p = 1; p <= pages; ++p) {
            QPicture page;
            QPainter painter(&page);
            painter.setFont(font);
            painter.drawText(QRect(76, 76, 642, 37), Qt::AlignHCenter | Qt::AlignTop,
                             QStringLiteral("御見積書 %1").arg(p));
            painter.drawImage(
                QRect(kPhotoPlace.left, kPhotoPlace.top, kPhotoPlace.width(), kPhotoPlace.height()), scaled);
            painter.end();
            QFile file(QString::fromStdString((pagesFolder / ("page-" + std::to_string(p))).string()));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(page.data(), page.size()) != page.size()) {
                state.SkipWithError("the floor's page file could not be written");
                return;
            }
        }
    }
}

void printThirtyPagePreviewMemory() {
    const long before = bench::PeakResidentMb();
    print::PreviewStore store(folder() / "preview");
    previewPhotoPages(store, kMemoryPages);
    std::uintmax_t onDisk = 0;
    for (const auto& entry : fs::directory_iterator(store.folder())) {
        onDisk += entry.file_size();
    }
    bench::DrawEveryPreviewPage(store);
    std::printf(
        "preview of %d pages with a 12-megapixel photograph each, every page read back and drawn: peak "
        "resident "
        "%ld MB (%ld MB before, the photograph's 46 MB included), run folder %ju KB\n",
        kMemoryPages, bench::PeakResidentMb(), before, onDisk / 1024);
}

// ---- reading a photograph ----

fs::path photoFile(int megapixels) {
    const fs::path path = folder() / ("photo-" + std::to_string(megapixels) + ".jpg");
    if (!fs::exists(path)) {
        const int height = megapixels == 12 ? 3000 : megapixels == 24 ? 4242 : 6000;
        const int width = megapixels * 1'000'000 / height;
        photograph({width, height}).save(QString::fromStdString(path.string()), "JPEG", 85);
    }
    return path;
}

void BM_ReadPhoto(benchmark::State& state) {
    const std::string path = photoFile(static_cast<int>(state.range(0))).string();
    bench::stamp(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(printables::ReadPictureFile(path).width());
    }
}

void BM_ReadPhotoFloor(benchmark::State& state) {
    const QString path = QString::fromStdString(photoFile(static_cast<int>(state.range(0))).string());
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    bench::stamp(state);
    for (auto _ : state) {
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read().width());
    }
    QImageReader::setAllocationLimit(limit);
}

// ---- the report engine's shapes ----

void put16(std::string& r, std::size_t at, int v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// N shapes of layout 1, two in three on the page header, stored in reverse of their z-order.
fs::path shapesLayout(int count) {
    const fs::path path = folder() / ("shapes-" + std::to_string(count) + ".rp5");
    if (!fs::exists(path)) {
        std::string bytes(225, '\0');
        put16(bytes, 1, 500);
        bytes[3] = '2';
        put16(bytes, 4, 1);
        for (int s = 0; s < count; s += static_cast<int>(le::kShapeSlots)) {
            std::string record(225, '\0');
            record[0] = static_cast<char>(le::kShapeRecord);
            for (int i = 0; i < 7 && s + i < count; ++i) {
                record[1 + i] = static_cast<char>((s + i) % 3 == 0 ? 2 : 1);
                record[8 + i] = 1;
                put16(record, 15 + 2 * i, 10);
                put16(record, 29 + 2 * i, 20);
                put16(record, 43 + 2 * i, 254);
                put16(record, 57 + 2 * i, 254);
                put16(record, 155 + 2 * i, (count - s - i) % 32000);
            }
            bytes += record;
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    return path;
}

void BM_EngineShapes(benchmark::State& state) {
    const std::string path = shapesLayout(static_cast<int>(state.range(0))).string();
    bench::stamp(state);
    for (auto _ : state) {
        printing::TFrmQr0 form;
        form.LoadLayout(path, 96);
        benchmark::DoNotOptimize(form.ComponentCount());
    }
}

void BM_EngineShapesFloor(benchmark::State& state) {
    const fs::path path = shapesLayout(static_cast<int>(state.range(0)));
    bench::stamp(state);
    for (auto _ : state) {
        const std::string bytes = bench::FileBytes(path);
        std::vector<std::unique_ptr<printing::TQRShape>> shapes;
        std::vector<std::tuple<int, int, std::size_t>> order;
        for (std::size_t at = 225; at + 225 <= bytes.size(); at += 225) {
            for (const le::Shape& s : le::decodeShapes(le::Record(bytes.data() + at, 225))) {
                auto shape = std::make_unique<printing::TQRShape>();
                shape->SetSize({static_cast<long double>(s.box.height), static_cast<long double>(s.box.left),
                                static_cast<long double>(s.box.top), static_cast<long double>(s.box.width)});
                order.emplace_back(s.band, s.z, shapes.size());
                shapes.push_back(std::move(shape));
            }
        }
        std::stable_sort(order.begin(), order.end());
        benchmark::DoNotOptimize(order.data());
    }
}

// ---- the editor's writer ----

le::LayoutDocument& textsLayout(int count) {
    static std::map<int, std::unique_ptr<le::LayoutDocument>> made;
    auto& layout = made[count];
    if (!layout) {
        layout = std::make_unique<le::LayoutDocument>();
        for (int n = 1; n <= count; ++n) {
            auto& text = layout->Add<printables::TZELabelEx>("LPrt1" + std::to_string(n),
                                                             n % 2 == 0 ? le::kHeaderBand : le::kDetailBand);
            text.SetCaption("見積条件 " + std::to_string(n));
            text.SetBounds(10, 10 + n % 500, 200, 20);
        }
    }
    return *layout;
}

void BM_EditorSave(benchmark::State& state) {
    const le::LayoutDocument& layout = textsLayout(static_cast<int>(state.range(0)));
    const std::string path = (folder() / "texts.rp5").string();
    bench::stamp(state);
    for (auto _ : state) {
        le::WriteLayoutFile(layout, path);
    }
}

void BM_EditorSaveFloor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path path = folder() / "texts-floor.rp5";
    bench::stamp(state);
    for (auto _ : state) {
        std::string bytes(225, '\0');
        bytes.reserve(225 * static_cast<std::size_t>(count + 1));
        for (int n = 1; n <= count; ++n) {
            le::FreeText t;
            t.band = static_cast<std::uint8_t>(n % 2 == 0 ? 1 : 2);
            t.layout = 1;
            t.box = {26, static_cast<std::int16_t>(26 + n % 500), 529, 53};
            t.text = "見積条件 " + std::to_string(n);
            t.fontName = "ＭＳ Ｐゴシック";
            t.fontSize = 9;
            t.z = (n - 1) / 2;
            std::string record(225, '\0');
            le::encodeFreeText(t, le::RecordOut(record.data(), record.size()));
            bytes += record;
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

template <std::size_t N>
void sizes(benchmark::internal::Benchmark* b, const int (&values)[N]) {
    for (int v : values) {
        b->Arg(v);
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_PreviewPhoto)->Apply([](auto* b) { sizes(b, kPages); });
BENCHMARK(BM_PreviewPhotoFloor)->Apply([](auto* b) { sizes(b, kPages); });
BENCHMARK(BM_ReadPhoto)->Apply([](auto* b) { sizes(b, kMegapixels); });
BENCHMARK(BM_ReadPhotoFloor)->Apply([](auto* b) { sizes(b, kMegapixels); });
BENCHMARK(BM_EngineShapes)->Apply([](auto* b) { sizes(b, kShapes); });
BENCHMARK(BM_EngineShapesFloor)->Apply([](auto* b) { sizes(b, kShapes); });
BENCHMARK(BM_EditorSave)->Apply([](auto* b) { sizes(b, kTexts); });
BENCHMARK(BM_EditorSaveFloor)->Apply([](auto* b) { sizes(b, kTexts); });

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    twelveMegapixels();
    printThirtyPagePreviewMemory();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto scaling = [&reporter](const char* what, const char* ours, const char* floor,
                                     const auto& values) {
        reporter.printScaling(what, ours, floor, {std::begin(values), std::end(values)});
    };
    std::printf("(\"lines\" below: pages, megapixels, shapes or texts)\n");
    scaling("preview pages with a photograph", "BM_PreviewPhoto", "BM_PreviewPhotoFloor", kPages);
    scaling("photograph read whole", "BM_ReadPhoto", "BM_ReadPhotoFloor", kMegapixels);
    scaling("report engine shapes", "BM_EngineShapes", "BM_EngineShapesFloor", kShapes);
    scaling("editor save of free texts", "BM_EditorSave", "BM_EditorSaveFloor", kTexts);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return reporter.exitCode();
}
