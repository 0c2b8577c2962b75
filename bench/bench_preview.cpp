// The estimate report of estimates of 1,000, 5,000, 10,000 and 50,000 lines through the shipped
// estimate layout, written as a PDF file and recorded into the preview store, each against its floor
// in the same run: the same pages drawn with a bare QPainter on a QPdfWriter for the PDF, and recorded
// into a QPicture per page, each written to a file, for the preview (bench/barepages.h).
//
// An estimate of N lines: item 0 with N/100 link lines, and N/100 construction items of 100 lines.
// - Pdf: RunEstimateReport writing the PDF file (the "image file" output of the print dialog).
// - Preview: RunEstimateReport in preview mode, every page recorded into the preview store.
// - BarePdf, BarePreview: the texts, rules and fills of the report's pages, tapped once from a run
//   of the report outside the timing, drawn on as many pages with a bare QPainter.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/barepages.h"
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

constexpr int kLinesPerItem = 100;
constexpr int kSizes[] = {1000, 5000, 10000, 50000};
constexpr const char* kMisNo = "FrmMis";

class Estimate {
public:
    explicit Estimate(int lineTotal) : items_(lineTotal / kLinesPerItem) {
        folder_ = fs::temp_directory_path() /
                  ("zolt-bench-preview-" + std::to_string(getpid()) + "-" + std::to_string(lineTotal));
        fs::create_directories(folder_ / "preview");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", folder_.string() + "/");
        auto database = db::Database::open(folder_);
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
    }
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
    for (auto _ : state) {
        bench::DrawBarePictures(*e.barePreview, folder);
    }
    state.counters["pages"] = static_cast<double>(e.barePreview->pages.size());
    state.counters["ops"] = static_cast<double>(e.barePreview->opCount());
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
    bench::PrintBareFloorLine("the preview", "a QPicture per page, each written to a file");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printScaling("PDF", "BM_Pdf", "BM_BarePdf", {std::begin(kSizes), std::end(kSizes)});
    reporter.printScaling("preview", "BM_Preview", "BM_BarePreview", {std::begin(kSizes), std::end(kSizes)});
    benchmark::Shutdown();
    return 0;
}
