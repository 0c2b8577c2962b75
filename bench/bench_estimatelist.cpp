// A preview of the estimate list over 500 estimate files through the shipped list layout into the
// preview store, against reading and removing the same files with the file reader alone (the floor
// of any report that reads them), both measured in the same run.
//
// The files: one estimate of a header and 20 lines, saved 500 times under different names.
// - Preview: RunEstimateList in preview mode over the 500 files, every page recorded.
// - Read: every file read into the work tables under the list's key and its rows removed again.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "core/itemtree.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "docfiles/zeio6.h"
#include "layouteditor/layoutdescription.h"
#include "layouteditor/layoutrecords.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "printing/tfrmqr7.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 500;
constexpr int kLines = 20;

class EstimateFiles final : public printing::EstimateListView {
public:
    EstimateFiles() {
        folder_ = fs::temp_directory_path() / ("zolt-bench-estimatelist-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "work");
        fs::create_directories(folder_ / "files");
        fs::create_directories(folder_ / "preview");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", (folder_ / "work").string() + "/");
        auto database = session->database("ZOLTINI6");
        core::CreateWorkTables(*database);
        core::CreateMissingTables(
            *database,
            {core::findTableDef(core::tablefile::M8TIS), core::findTableDef(core::tablefile::M6TNT),
             core::findTableDef(core::tablefile::M8SYA), core::findTableDef(core::tablefile::M8drv)});
        {
            db::Transaction tx(*database);
            db::Table drv(*session, "ZOLTINI6", "M8drv.DB");
            drv.open();
            drv.append();
            drv.post();
            db::Table ken(*session, "ZOLTINI6", "M8KENMEI.DB");
            ken.open();
            ken.append();
            ken.field("fMisNo").setString("E1");
            ken.field("fMisNo2").setString("No-1");
            ken.field("fKMei").setString("倉庫新築工事");
            ken.field("fTei1").setString("山田建設");
            ken.field("fZSyori").setString("1");
            ken.field("fZRitsu").setInteger(10);
            ken.field("fKin").setString("1234500");
            ken.field("fGenka").setString("987000");
            ken.post();
            db::Table mei(*session, "ZOLTINI6", "M8MEISAI.DB");
            mei.open();
            for (int n = 1; n <= kLines; ++n) {
                mei.append();
                mei.field("fMisNo").setString("E1");
                mei.field("fKouNo").setInteger(0);
                mei.field("fGyoNo").setInteger(n);
                mei.field("fHinCD").setString("1001");
                mei.field("fMei").setString("部材" + std::to_string(n));
                mei.field("fKin").setString("61725");
                mei.post();
            }
            tx.commit();
        }
        const docfiles::WorkTables work{*session, "ZOLTINI6"};
        for (int f = 0; f < kFiles; ++f) {
            const std::string name = "est" + std::to_string(1000 + f) + ".mi6";
            docfiles::WriteMi6File((folder_ / "files" / name).string(), work, "E1", {});
            rows_.push_back({name, (folder_ / "files").string() + "/"});
        }

        std::ifstream in(fs::path(ZOLT_SOURCE_DIR) / "printing" / "defaultlayouts" / "estimate-list.txt");
        std::ostringstream text;
        text << in.rdbuf();
        layout = (folder_ / "list.rp5").string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), layout);
    }
    ~EstimateFiles() override {
        session.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    std::vector<printing::EstimateListRow> ListRows() const override { return rows_; }
    std::string FolderBoxText() const override { return (folder_ / "files").string(); }
    std::string ListFolder() const override { return (folder_ / "files").string() + "/"; }
    printing::EstimateListSelection ListSelection() const override { return {}; }

    std::string previewRoot() const { return (folder_ / "preview").string(); }

    std::unique_ptr<db::Session> session;
    std::string layout;

private:
    fs::path folder_;
    std::vector<printing::EstimateListRow> rows_;
};

EstimateFiles& files() {
    static EstimateFiles f;
    return f;
}

void BM_Preview(benchmark::State& state) {
    EstimateFiles& f = files();
    db::Table tis(*f.session, "ZOLTINI6", "M8TIS.DB");
    db::Table tnt(*f.session, "ZOLTINI6", "M6TNT.DB");
    db::Table sya(*f.session, "ZOLTINI6", "M8SYA.db");
    db::Table drv(*f.session, "ZOLTINI6", "M8drv.DB");
    const printing::EstimateListTables tables{
        docfiles::WorkTables{*f.session, "ZOLTINI6"},
        core::CalcTables{*f.session, "ZOLTINI6", *f.session, "ZOLTINI6"},
        tis,
        tnt,
        sya,
        drv};
    printing::EstimateListRequest request;
    request.LayoutFile = f.layout;
    request.PreviewMode = true;
    int pages = 0;
    const auto prepare = [&f, &pages](printing::TFrmQr7& form) {
        form.PreviewRoot = f.previewRoot();
        form.ShowPreview = [&pages](const print::PreviewStore& store) {
            pages = store.pageCount();
            return 0;
        };
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(printing::RunEstimateList(request, f, tables, prepare));
    }
    state.counters["pages"] = pages;
}

void BM_Read(benchmark::State& state) {
    EstimateFiles& f = files();
    const docfiles::WorkTables work{*f.session, "ZOLTINI6"};
    const core::CalcTables calc{*f.session, "ZOLTINI6", *f.session, "ZOLTINI6"};
    // An open table keeps the work folder's database open across the files, as the report's
    // settings table does; without one every read would open the database anew.
    db::Table settings(*f.session, "ZOLTINI6", "M8drv.DB");
    settings.open();
    for (auto _ : state) {
        int versions = 0;
        for (const printing::EstimateListRow& row : f.ListRows()) {
            versions +=
                docfiles::ReadMi6File(row.Folder + row.FileName, work, printing::kEstimateListKey, {});
            core::DeleteEstimateRows(calc, printing::kEstimateListKey);
        }
        benchmark::DoNotOptimize(versions);
    }
}

BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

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
    std::printf("estimate files: %d of %d lines\n", kFiles, kLines);
    std::printf(
        "floor: every file read into the work tables by the product's file reader and its rows removed "
        "(the list's own reading, without its pages)\n");
    files();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double r = reporter.ratio("BM_Preview", "BM_Read");
    if (r > 0) {
        std::printf(
            "estimate list: BM_Preview / BM_Read = %.1f (time over reading and removing the same files)\n",
            r);
    }
    benchmark::Shutdown();
    return 0;
}
