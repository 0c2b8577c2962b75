// A preview of a 5,000-line estimate through the shipped estimate layout into the preview store,
// against walking the same lines through the table layer (the floor of any report of them), both
// measured in the same run.
//
// The estimate: item 0 with 50 link lines, and 50 construction items of 100 lines each.
// - Preview: RunEstimateReport in preview mode, every page recorded into the preview store.
// - Walk: every item's lines ranged and read field by field as the report reads them.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/ratioreporter.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "layouteditor/layoutdescription.h"
#include "layouteditor/layoutrecords.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "printing/reportrun.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 50;
constexpr int kLinesPerItem = 100;
constexpr const char* kMisNo = "FrmMis";

class Estimate {
public:
    Estimate() {
        folder_ = fs::temp_directory_path() / ("zolt-bench-preview-" + std::to_string(getpid()));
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
        for (int k = 0; k <= kItems; ++k) {
            items.append();
            items.field("fMisNo").setString(kMisNo);
            items.field("fKouNo").setInteger(k);
            items.field("fFLG").setInteger(1);
            items.field("fOKouNo").setInteger(0);
            items.post();
            const int count = k == 0 ? kItems : kLinesPerItem;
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

    std::string previewRoot() const { return (folder_ / "preview").string(); }

    std::unique_ptr<db::Session> session;
    std::string layout;

private:
    fs::path folder_;
};

Estimate& estimate() {
    static Estimate e;
    return e;
}

void BM_Preview(benchmark::State& state) {
    Estimate& e = estimate();
    db::Table ken(*e.session, "ZOLTINI6", "M8KENMEI.DB");
    db::Table kbn(*e.session, "ZOLTINI6", "M8KBN.DB");
    db::Table mei(*e.session, "ZOLTINI6", "M8MEISAI.DB");
    db::Table prh(*e.session, "ZOLTINI6", "M8PRH.db");
    db::Table mem(*e.session, "ZOLTINI6", "M6memo.db");
    db::Table hat(*e.session, "ZOLTINI6", "M6HAT.db");
    db::Table sya(*e.session, "ZOLTINI6", "M8SYA.db");
    db::Table drv(*e.session, "ZOLTINI6", "M8drv.DB");
    drv.open();
    const core::SettingsRecord settings(drv);
    printing::ReportRunTables tables{
        {core::TablePlace::Of(ken), core::TablePlace::Of(kbn), core::TablePlace::Of(mei),
         core::TablePlace::Of(prh), core::TablePlace::Of(mem), core::TablePlace::Of(hat)},
        core::TablePlace::Of(sya),
        settings,
        core::CalcTables{*e.session, "ZOLTINI6", *e.session, "ZOLTINI6"},
        kMisNo};
    printing::ReportRunRequest request;
    request.LayoutFile = e.layout;
    request.PrinterTitle = "bench：見積書";
    request.Settings.PreviewMode = true;
    int pages = 0;
    printing::ReportRunOutput output;
    output.PreviewRoot = e.previewRoot();
    output.ShowPreview = [&pages](const print::PreviewStore& store) {
        pages = store.pageCount();
        return 0;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(printing::RunEstimateReport(request, tables, output));
    }
    state.counters["pages"] = pages;
}

void BM_Walk(benchmark::State& state) {
    Estimate& e = estimate();
    db::Table mei(*e.session, "ZOLTINI6", "M8MEISAI.DB");
    mei.open();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (int k = 0; k <= kItems; ++k) {
            mei.setRange({kMisNo, k}, {kMisNo, k});
            for (mei.first(); !mei.eof(); mei.next()) {
                for (const char* f :
                     {"fGyoKu", "fMei", "fMSu", "fTani", "fMTan", "fKin", "fTeiKin", "fBikou"}) {
                    bytes += mei.field(f).asString().size();
                }
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The report measures its texts with the platform's fonts and takes its sheet from the printer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("estimate: %d items x %d lines and %d link lines\n", kItems, kLinesPerItem, kItems);
    estimate();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double r = reporter.ratio("BM_Preview", "BM_Walk");
    if (r > 0) {
        std::printf("preview: BM_Preview / BM_Walk = %.1f (time over walking the same lines)\n", r);
    }
    benchmark::Shutdown();
    return 0;
}
