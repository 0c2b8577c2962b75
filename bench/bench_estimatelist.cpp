// A preview of the estimate list over 500 estimate files through the shipped list layout into the
// preview store, against its floor in the same run: the same files read and their rows added and
// removed with bare SQLite, and the same pages recorded with a bare QPainter (bench/barepages.h).
//
// The files: one estimate of a header and 20 lines, saved 500 times under different names.
// - Preview: RunEstimateList in preview mode over the 500 files, every page recorded.
// - BareList: each file read in one read, the rows the list's read adds (taken once from a read of
//   one file) inserted under the list's key, the header, memo and company rows its labels read
//   selected, and the rows deleted again, in one transaction per file; then the
//   texts, rules and fills of the list's pages (tapped once from a run outside the timing) recorded
//   into a QPicture per page, each written to a file.
// - Read: the product's own reader over the same files, for where the list's time goes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/barepages.h"
#include "bench/baresql.h"
#include "bench/ratioreporter.h"
#include "core/itemtree.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/tablesetup.h"
#include "docfiles/zeio6.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "printing/tfrmqr7.h"
#include "shell/openestimate.h"

namespace {

namespace fs = std::filesystem;

const int kFiles = bench::Count(500, 5);
const int kLines = bench::Count(20, 5);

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
        const docfiles::WorkTables work{*session, "ZOLTINI6"};
        {
            db::Transaction tx(*database);
            db::Table drv(*session, "ZOLTINI6", "M8drv.DB");
            drv.open();
            drv.append();
            drv.post();
            tx.commit();
            // The rows a new estimate starts with (its header and root item), as the program
            // makes them, then what a user fills in.
            shell::AppendNewEstimate(work, "E1", core::SettingsRecord(drv), {}, 46000);
        }
        {
            db::Transaction tx(*database);
            db::Table ken(*session, "ZOLTINI6", "M8KENMEI.DB");
            ken.open();
            if (!ken.findKey({db::Value("E1")})) {
                throw std::runtime_error("the new estimate has no header");
            }
            ken.edit();
            ken.field("fMisNo2").setString("No-1");
            ken.field("fKMei").setString("倉庫新築工事");
            ken.field("fTei1").setString("山田建設");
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

    // Runs the list over every file with `prepare` on its form.
    template <class Prepare>
    int runList(bool preview, Prepare prepare) {
        const printing::EstimateListTables tables{
            docfiles::WorkTables{*session, "ZOLTINI6"},
            core::CalcTables{*session, "ZOLTINI6", *session, "ZOLTINI6"},
            {session.get(), "ZOLTINI6", "M8TIS.DB"},
            {session.get(), "ZOLTINI6", "M6TNT.DB"},
            {session.get(), "ZOLTINI6", "M8SYA.db"},
            {session.get(), "ZOLTINI6", "M8drv.DB"}};
        printing::EstimateListRequest request;
        request.LayoutFile = layout;
        request.PreviewMode = preview;
        return printing::RunEstimateList(request, *this, tables, prepare);
    }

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
    int pages = 0;
    std::size_t damaged = 0;
    const auto prepare = [&f, &pages, &damaged](printing::TFrmQr7& form) {
        bench::PreviewInto(form, f.previewRoot(), pages);
        form.ShowDamagedFiles = [&damaged](const std::vector<std::string>& names) {
            damaged += names.size();
        };
    };
    bench::stamp(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.runList(true, prepare));
    }
    // A file the list could not read leaves its row blank and the run goes on: timed, that would
    // be a list of less work.
    if (damaged > 0) {
        state.SkipWithError("the list could not read some of its files");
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
    bench::stamp(state);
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

// The header columns the list's labels read, as its header table reads them.
constexpr const char* kHeaderColumns =
    "\"fZSyori\", \"fZRitsu\", \"fZHasu\", \"fKin\", \"fZei\", \"fSouKin\", \"fZenSei\", \"fNyukin\", "
    "\"fHyodai\", \"fYY2\", \"fWa2\", \"fMM2\", \"fDD2\", \"fSyaCD\", \"fMisNo2\", \"fNengo2\", \"fTeiCD\", "
    "\"fTei1\", \"fTei2\", \"fTAdd1\", \"fTAdd2\", \"fTTel1\", \"fTTel2\", \"fTYubin\", \"fGrpMei\", "
    "\"fKeisyo\", \"fTanCD\", \"fTMei\", \"fTeiKin\", \"fKMei\", \"fKBasyo\", \"fKigen\", \"fBikou\", "
    "\"fGaiyo\", \"fHarai\", \"fJyo1\", \"fJyo2\", \"fJyo3\", \"fJyo4\", \"fJyo5\", \"fJyo6\", \"fMemo\", "
    "\"fTRitsu\", \"fPHyo\", \"fJyuKu\", \"fGenka\", \"fZai\", \"fZGen\", \"fRKin\", \"fRGen\", \"fKKin\", "
    "\"fKGen\", \"fTa0Kin\", \"fTa0Gen\", \"fTa1Kin\", \"fTa1Gen\", \"fTa2Kin\", \"fTa2Gen\"";
constexpr int kHeaderCompanyColumn = 13;  // fSyaCD

constexpr const char* kListTables[] = {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M6memo.db", "M7Grid.DB"};

void BM_BareList(benchmark::State& state) {
    EstimateFiles& f = files();
    const docfiles::WorkTables work{*f.session, "ZOLTINI6"};
    const core::CalcTables calc{*f.session, "ZOLTINI6", *f.session, "ZOLTINI6"};
    auto database = f.session->database("ZOLTINI6");
    sqlite3* db = database->handle();
    const std::vector<printing::EstimateListRow> rows = f.ListRows();
    const std::string key(printing::kEstimateListKey);
    // The rows one file's read adds (every file holds the same estimate).
    docfiles::ReadMi6File(rows.front().Folder + rows.front().FileName, work, key, {});
    std::vector<bench::BareRows> added;
    std::vector<std::unique_ptr<bench::BareStatement>> inserts, deletes;
    for (const char* table : kListTables) {
        added.push_back(bench::bareRowsOf(db, table, key));
        inserts.push_back(std::make_unique<bench::BareStatement>(
            db, bench::bareInsertSql(table, core::tableDef(table).fields.size())));
        deletes.push_back(std::make_unique<bench::BareStatement>(
            db, std::string("DELETE FROM \"") + table + "\" WHERE \"fMisNo\" = ?1"));
    }
    core::DeleteEstimateRows(calc, key);
    // What a row's labels read of the file's rows: its header's printed columns, its memo and
    // its company.
    bench::BareStatement header(
        db, std::string("SELECT ") + kHeaderColumns + " FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" = ?1");
    bench::BareStatement memo(db, "SELECT \"fMemo\" FROM \"M6memo.db\" WHERE \"fMisNo\" = ?1");
    bench::BareStatement company(db, "SELECT * FROM \"M8SYA.db\" WHERE \"fCD\" = ?1");
    std::size_t labelBytes = 0;
    // The list's pages, tapped from one printed run.
    bench::BarePages pages;
    {
        print::PreviewStore store(f.previewRoot());
        f.runList(false, [&store, &pages](printing::TFrmQr7& form) {
            bench::TapPreviewInto(form, store, printing::kPreviewDpi, pages);
        });
    }
    fs::create_directories(f.previewRoot() + "-floor");
    const QString folder = QString::fromStdString(f.previewRoot() + "-floor");
    std::string bytes;
    bench::stamp(state);
    for (auto _ : state) {
        for (const printing::EstimateListRow& row : rows) {
            const std::string path = row.Folder + row.FileName;
            bytes.resize(fs::file_size(path));
            const int in = ::open(path.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(::read(in, bytes.data(), bytes.size()));
            ::close(in);
            bench::bareExec(db, "BEGIN");
            for (std::size_t t = 0; t < added.size(); ++t) {
                bench::bareInsertRows(*inserts[t], added[t]);
            }
            header.bind(1, std::string_view(key));
            if (!header.step()) {
                state.SkipWithError("the floor found no header row");
                return;
            }
            for (int c = 0; c < sqlite3_column_count(header.handle()); ++c) {
                labelBytes += header.text(c).size();
            }
            const std::int64_t companyCode = header.integer(kHeaderCompanyColumn);
            header.reset();
            memo.bind(1, std::string_view(key));
            while (memo.step()) {
                labelBytes += memo.text(0).size();
            }
            company.bind(1, companyCode);
            while (company.step()) {
                labelBytes += company.text(1).size();
            }
            for (auto& del : deletes) {
                del->bind(1, std::string_view(key)).run();
            }
            bench::bareExec(db, "COMMIT");
        }
        bench::DrawBarePictures(pages, folder);
    }
    benchmark::DoNotOptimize(labelBytes);
    state.counters["pages"] = static_cast<double>(pages.pages.size());
}

BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    std::printf("estimate files: %d of %d lines\n", kFiles, kLines);
    std::printf(
        "floor: each file read in one read and the rows its read adds inserted, the header, memo and company "
        "rows "
        "its labels read selected, and the rows deleted with bare SQLite in one transaction per file; the "
        "same pages recorded with a bare QPainter into a QPicture per page, "
        "each written to a file\n");
    {
        // What one run of the list asks of the work database, for comparing with the floor's.
        EstimateFiles& f = files();
        auto database = f.session->database("ZOLTINI6");
        bench::BareTrace trace(database->handle());
        int pages = 0;
        f.runList(true, [&f, &pages](printing::TFrmQr7& form) {
            bench::PreviewInto(form, f.previewRoot(), pages);
        });
        std::printf("the list's run: %lld statements, %lld rows read\n",
                    static_cast<long long>(trace.statements), static_cast<long long>(trace.rows));
        trace.printBySql();
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("estimate list", "BM_Preview", "BM_BareList");
    reporter.printRatio("estimate list over the product's reading of the same files", "BM_Preview",
                        "BM_Read");
    benchmark::Shutdown();
    return reporter.exitCode();
}
