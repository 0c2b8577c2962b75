// The estimate report of estimates of 1,000, 5,000, 10,000 and 50,000 lines through the shipped
// estimate layout, written as a PDF file and recorded into the preview store, each against its floor
// in the same run: the same pages drawn with a bare QPainter on a QPdfWriter for the PDF, and recorded
// into a QPicture per page, written one after another to a page file made for the run, for the preview
// (bench/barepages.h).
//
// An estimate of N lines: item 0 with N/100 link lines, and N/100 construction items of 100 lines.
// - Pdf: RunEstimateReport writing the PDF file (the "image file" output of the print dialog).
// - Preview: RunEstimateReport in preview mode, every page recorded into the preview store.
// - BarePdf, BarePreview: the texts, rules and fills of the report's pages, tapped once from a run
//   of the report outside the timing, drawn on as many pages with a bare QPainter.
//
// Also, once before the benchmarks, the peak resident memory of 29-page previews of an estimate
// (the preview read back page by page and drawn at 100 %, as the preview window does) whose layout
// adds pictures: 4, 6 and 8 different 12-megapixel photographs each in a page-sized place; one
// 12-megapixel photograph in a 60 x 40 mm place; and in that place an icon saved as ".bmp" whose
// directory says 256 x 256 and whose picture is 9000 x 9000. Beside each, a floor: the same
// photographs read by a bare QImageReader at their places' pixels, each page's title and pictures
// recorded into a QPicture written to a file, read back and drawn.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/barepages.h"
#include "bench/benchfiles.h"
#include "bench/ratioreporter.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/print/pdfsink.h"
#include "platform/print/previewstore.h"
#include "printing/reportrun.h"
#include "printing/tfrmqr0.h"

namespace {

namespace fs = std::filesystem;

const int kLinesPerItem = bench::Count(100, 10);
const int kSizes[] = {bench::Count(1000, 20), bench::Count(5000, 30), bench::Count(10000, 40),
                      bench::Count(50000, 50)};
constexpr const char* kMisNo = "FrmMis";

class Estimate {
public:
    explicit Estimate(int lineTotal) : items_(lineTotal / kLinesPerItem) {
        folder_ = fs::temp_directory_path() /
                  ("zolt-bench-preview-" + std::to_string(getpid()) + "-" + std::to_string(lineTotal));
        fs::create_directories(folder_ / "preview");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder_.string() + "/");
        auto database = db::Database::open(db::Location::folderAt(folder_));
        for (const char* name : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8drv.DB", "M8PRH.db", "M6HAT.db",
                                 "M6memo.db", "M8SYA.db"}) {
            database->createTable(core::tableDef(name));
        }
        db::Transaction tx(*database);
        append("M8drv.DB", [](db::Table& t) { t.field("fJyun").setInteger(1); });
        append("M8KENMEI.DB", [](db::Table& t) {
            t.field("fMisNo").setString(kMisNo);
            t.field("fHyodai").setString("御見積書");
            t.field("fZSyori").setString("1");
        });
        db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
        db::Table lines(*session, "ZOLTINI6", "M8MEISAI.DB");
        items.open();
        lines.open();
        for (int k = 0; k <= items_; ++k) {
            items.append();
            items.field("fMisNo").setString(kMisNo);
            items.field("fKouNo").setInteger(k);
            items.field("fFLG").setInteger(1);
            items.field("fOKouNo").setInteger(0);
            items.post();
            const int count = k == 0 ? items_ : kLinesPerItem;
            for (int g = 1; g <= count; ++g) {
                lines.append();
                lines.field("fMisNo").setString(kMisNo);
                lines.field("fKouNo").setInteger(k);
                lines.field("fGyoNo").setInteger(g);
                lines.field("fHinCD").setString(k == 0 ? std::to_string(g) : "1001");
                lines.field("fMei").setString(k == 0 ? "工事項目" + std::to_string(g)
                                                     : "材料_規格" + std::to_string(g));
                lines.field("fMSu").setString("12.5");
                lines.field("fTani").setString("m");
                lines.field("fMTan").setString("1200");
                lines.field("fKin").setString("15000");
                lines.field("fBikou").setString("備考");
                lines.post();
            }
        }
        tx.commit();

        std::ifstream in(fs::path(ZOLT_SOURCE_DIR) / "printing" / "defaultlayouts" / "estimate-a4.txt");
        std::ostringstream text;
        text << in.rdbuf();
        layout = (folder_ / "estimate.rp5").string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), layout);
        description_ = text.str();
    }

    // The shipped layout with `pictures` added to the page header of both designs, written beside
    // the estimate's as `name`; the pictures' files are looked up in this estimate's folder.
    std::string layoutWith(const std::string& name,
                           const std::vector<layouteditor::Picture>& pictures) const {
        std::vector<std::string> records = layouteditor::LayoutRecordsFromDescription(description_);
        for (std::size_t at = 0; at < pictures.size(); at += layouteditor::kPictureSlots) {
            std::string record(225, '\0');
            const std::size_t n = std::min(layouteditor::kPictureSlots, pictures.size() - at);
            layouteditor::encodePictures({pictures.data() + at, n},
                                         layouteditor::RecordOut(record.data(), record.size()));
            records.push_back(std::move(record));
        }
        const std::string path = (folder_ / name).string();
        layouteditor::WriteLayoutRecords(records, path);
        return path;
    }
    std::filesystem::path folder() const { return folder_; }
    ~Estimate() {
        session.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    template <class Fill>
    void append(const char* table, Fill fill) {
        db::Table t(*session, "ZOLTINI6", table);
        t.open();
        t.append();
        fill(t);
        t.post();
    }

    int lineCount() const { return items_ * (kLinesPerItem + 1); }
    std::string previewRoot() const { return (folder_ / "preview").string(); }
    std::string file(const char* name) const { return (folder_ / name).string(); }

    std::unique_ptr<db::Session> session;
    std::string layout;
    // The report's pages as the floors draw them, tapped from one PDF run and one preview run.
    std::unique_ptr<bench::BarePages> bare, barePreview;

private:
    int items_;
    fs::path folder_;
    std::string description_;
};

Estimate& estimate(int lines) {
    static std::map<int, std::unique_ptr<Estimate>> estimates;
    auto& e = estimates[lines];
    if (!e) {
        e = std::make_unique<Estimate>(lines);
    }
    return *e;
}

// The tables and request of one report run.
class Run {
public:
    explicit Run(Estimate& e)
        : ken(*e.session, "ZOLTINI6", "M8KENMEI.DB"),
          kbn(*e.session, "ZOLTINI6", "M8KBN.DB"),
          mei(*e.session, "ZOLTINI6", "M8MEISAI.DB"),
          prh(*e.session, "ZOLTINI6", "M8PRH.db"),
          mem(*e.session, "ZOLTINI6", "M6memo.db"),
          hat(*e.session, "ZOLTINI6", "M6HAT.db"),
          sya(*e.session, "ZOLTINI6", "M8SYA.db"),
          drv(*e.session, "ZOLTINI6", "M8drv.DB"),
          settings((drv.open(), drv)),
          tables{{core::TablePlace::Of(ken), core::TablePlace::Of(kbn), core::TablePlace::Of(mei),
                  core::TablePlace::Of(prh), core::TablePlace::Of(mem), core::TablePlace::Of(hat)},
                 core::TablePlace::Of(sya),
                 settings,
                 core::CalcTables{*e.session, "ZOLTINI6", *e.session, "ZOLTINI6"},
                 kMisNo} {
        request.LayoutFile = e.layout;
        request.PrinterTitle = "bench：見積書";
    }

    int run(const printing::ReportRunOutput& output) {
        return printing::RunEstimateReport(request, tables, output);
    }

    db::Table ken, kbn, mei, prh, mem, hat, sya, drv;
    const core::SettingsRecord settings;
    printing::ReportRunTables tables;
    printing::ReportRunRequest request;
};

void BM_Pdf(benchmark::State& state) {
    Estimate& e = estimate(static_cast<int>(state.range(0)));
    Run run(e);
    run.request.Settings.PreviewMode = true;
    run.request.Settings.ImageFileOutput = true;
    run.request.Settings.ImageFileName = e.file("report.pdf");
    bench::stamp(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.run({}));
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(e.file("report.pdf")));
}

void BM_Preview(benchmark::State& state) {
    Estimate& e = estimate(static_cast<int>(state.range(0)));
    Run run(e);
    run.request.Settings.PreviewMode = true;
    int pages = 0;
    printing::ReportRunOutput output;
    bench::PreviewInto(output, e.previewRoot(), pages);
    bench::stamp(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.run(output));
    }
    state.counters["pages"] = pages;
}

void BM_BarePdf(benchmark::State& state) {
    Estimate& e = estimate(static_cast<int>(state.range(0)));
    if (!e.bare) {
        e.bare = std::make_unique<bench::BarePages>();
        Run run(e);
        printing::ReportRunOutput output;
        bench::TapPdfInto(output, e.file("tapped.pdf"), *e.bare);
        run.run(output);
    }
    const QString file = QString::fromStdString(e.file("floor.pdf"));
    bench::stamp(state);
    for (auto _ : state) {
        bench::DrawBarePdf(*e.bare, file);
    }
    state.counters["pages"] = static_cast<double>(e.bare->pages.size());
    state.counters["ops"] = static_cast<double>(e.bare->opCount());
}

void BM_BarePreview(benchmark::State& state) {
    Estimate& e = estimate(static_cast<int>(state.range(0)));
    if (!e.barePreview) {
        e.barePreview = std::make_unique<bench::BarePages>();
        Run run(e);
        print::PreviewStore store(e.previewRoot());
        printing::ReportRunOutput output;
        bench::TapPreviewInto(output, store, printing::kPreviewDpi, *e.barePreview);
        run.run(output);
    }
    const QString folder = QString::fromStdString(e.file("floor-preview"));
    fs::create_directories(e.file("floor-preview"));
    bench::stamp(state);
    for (auto _ : state) {
        bench::DrawBarePictures(*e.barePreview, folder);
    }
    state.counters["pages"] = static_cast<double>(e.barePreview->pages.size());
    state.counters["ops"] = static_cast<double>(e.barePreview->opCount());
}

// ---- peak memory of previews with pictures ----

// A photograph of 4000 x 3000 that compresses as one does, a gradient under fine noise, different
// for every `seed`, written as a JPEG file.
void writePhotograph(const fs::path& path, unsigned seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::minstd_rand noise(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(noise() & 0x1F);
            line[x] = qRgb((x * 200 / image.width() + n + static_cast<int>(seed) * 40) & 0xFF,
                           (y * 200 / image.height() + n) & 0xFF, 96 + n);
        }
    }
    image.save(QString::fromStdString(path.string()), "JPEG", 85);
}

// An icon file whose directory says 256 x 256 and whose picture is a 9000 x 9000 RGB picture.
void writeLargeIcon(const fs::path& path) {
    QByteArray png;
    {
        QImage picture(9000, 9000, QImage::Format_RGB888);
        picture.fill(QColor(40, 90, 160));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    std::string b(22, '\0');
    auto put = [&b](std::size_t at, std::uint32_t v, std::size_t n) { std::memcpy(&b[at], &v, n); };
    put(2, 1, 2);
    put(4, 1, 2);
    put(10, 1, 2);
    put(12, 32, 2);
    put(14, static_cast<std::uint32_t>(png.size()), 4);
    put(18, 22, 4);
    std::ofstream(path, std::ios::binary) << b << png.toStdString();
}

// A picture of the layout on the page header of `design`, in the box (tenths of a millimetre).
layouteditor::Picture pictureOn(int design, const std::string& file, std::int16_t left, std::int16_t top,
                                std::int16_t width, std::int16_t height) {
    layouteditor::Picture p;
    p.band = 1;
    p.layout = static_cast<std::uint8_t>(design);
    p.box = {left, top, width, height};
    p.name = file;
    p.stretch = 1;
    return p;
}

struct PictureCase {
    std::string what;
    std::vector<std::string> files;  // in the estimate's folder
    QSize placeTenths;               // each picture's place
};

constexpr QSize kPagePlace{1850, 2700};
constexpr QSize kSmallPlace{600, 400};

// One preview run of the case, every page read back and drawn at 100 %; returns the page count.
int previewWithPictures(Estimate& e, const PictureCase& c) {
    std::vector<layouteditor::Picture> pictures;
    for (int design = 1; design <= 2; ++design) {
        for (const std::string& file : c.files) {
            pictures.push_back(pictureOn(design, file, 0, 0, static_cast<std::int16_t>(c.placeTenths.width()),
                                         static_cast<std::int16_t>(c.placeTenths.height())));
        }
    }
    Run run(e);
    run.request.LayoutFile = e.layoutWith("pictures.rp5", pictures);
    run.request.Settings.PreviewMode = true;
    printing::ReportRunOutput output;
    output.PreviewRoot = e.previewRoot();
    int pages = 0;
    output.ShowPreview = [&pages](const print::PreviewStore& store) {
        bench::DrawEveryPreviewPage(store);
        pages = store.pageCount();
        return 0;
    };
    run.run(output);
    return pages;
}

// The floor: the pictures read by a bare QImageReader at their places' pixels at 96 dpi, each of
// `pages` pages recorded into a QPicture with its title and the pictures and written to a file,
// then each file read back and drawn.
void floorWithPictures(Estimate& e, const PictureCase& c, int pages) {
    const QSize place(static_cast<int>(std::ceil(c.placeTenths.width() * 96 / 254.0)),
                      static_cast<int>(std::ceil(c.placeTenths.height() * 96 / 254.0)));
    std::vector<QImage> images;
    for (const std::string& file : c.files) {
        QImageReader reader(QString::fromStdString((e.folder() / file).string()));
        if (reader.size().isValid()) {
            reader.setScaledSize(reader.size().boundedTo(place));
        }
        images.push_back(reader.read());
    }
    const fs::path folder = e.folder() / "floor-pictures";
    fs::create_directories(folder);
    QFont font(QStringLiteral("IPAMincho"));
    font.setPixelSize(37);
    for (int p = 1; p <= pages; ++p) {
        QPicture page;
        QPainter painter(&page);
        for (const QImage& image : images) {
            if (!image.isNull()) {
                painter.drawImage(QRect(QPoint(57, 38), place), image);
            }
        }
        painter.setFont(font);
        painter.drawText(QRect(57, 98, 700, 60), Qt::AlignHCenter, QStringLiteral("御見積書"));
        painter.end();
        QFile out(QString::fromStdString((folder / ("page-" + std::to_string(p))).string()));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(page.data(), page.size());
    }
    QImage screen(794, 1123, QImage::Format_RGB32);
    for (int p = 1; p <= pages; ++p) {
        QPicture page;
        page.load(QString::fromStdString((folder / ("page-" + std::to_string(p))).string()));
        screen.fill(Qt::white);
        QPainter painter(&screen);
        painter.drawPicture(0, 0, page);
    }
}

void printPictureMemory() {
    // Seven items of 100 lines: 29 pages.
    Estimate& e = estimate(bench::Count(700, kSizes[0]));
    std::vector<std::string> photos;
    for (unsigned n = 1; n <= bench::Count(8U, 1U); ++n) {
        photos.push_back("photo" + std::to_string(n) + ".jpg");
        writePhotograph(e.folder() / photos.back(), n);
    }
    // A smoke run takes the one small photograph.
    const std::vector<PictureCase> cases =
        bench::Smoke() ? std::vector<PictureCase>{{"1 photograph of 12 megapixels in 60 x 40 mm",
                                                   {photos.front()},
                                                   kSmallPlace}}
                       : std::vector<PictureCase>{
                             {"4 photographs of 12 megapixels, page-sized",
                              {photos.begin(), photos.begin() + 4},
                              kPagePlace},
                             {"6 photographs of 12 megapixels, page-sized",
                              {photos.begin(), photos.begin() + 6},
                              kPagePlace},
                             {"8 photographs of 12 megapixels, page-sized", photos, kPagePlace},
                             {"1 photograph of 12 megapixels in 60 x 40 mm", {photos.front()}, kSmallPlace},
                             {"icon of 9000 x 9000 named .bmp in 60 x 40 mm", {"logo.bmp"}, kSmallPlace},
                         };
    if (!bench::Smoke()) {
        writeLargeIcon(e.folder() / "logo.bmp");
    }
    std::printf(
        "peak resident memory of an estimate preview, read back and drawn (floor: bare "
        "QImageReader at the places' pixels, a QPicture per page written, read back and drawn):\n");
    for (const PictureCase& c : cases) {
        bench::ResetPeakResident();
        const long before = bench::PeakResidentMb();
        const int pages = previewWithPictures(e, c);
        const long ours = bench::PeakResidentMb();
        bench::ResetPeakResident();
        const long floorBefore = bench::PeakResidentMb();
        floorWithPictures(e, c, pages);
        const long floor = bench::PeakResidentMb();
        std::printf("  %-48s %2d pages: peak %4ld MB (%ld MB before); floor %4ld MB (%ld MB before)\n",
                    c.what.c_str(), pages, ours, before, floor, floorBefore);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Pdf)->Apply(sizes);
BENCHMARK(BM_Preview)->Apply(sizes);
BENCHMARK(BM_BarePdf)->Apply(sizes);
BENCHMARK(BM_BarePreview)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    std::printf("estimates of N lines: N/%d items of %d lines and N/%d link lines\n", kLinesPerItem,
                kLinesPerItem, kLinesPerItem);
    bench::PrintBareFloorLine("the PDF file", "a QPdfWriter");
    bench::PrintBareFloorLine(
        "the preview", "a QPicture per page, written one after another to a page file made for the run");
    printPictureMemory();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printScaling("PDF", "BM_Pdf", "BM_BarePdf", {std::begin(kSizes), std::end(kSizes)});
    reporter.printScaling("preview", "BM_Preview", "BM_BarePreview", {std::begin(kSizes), std::end(kSizes)});
    benchmark::Shutdown();
    return reporter.exitCode();
}
