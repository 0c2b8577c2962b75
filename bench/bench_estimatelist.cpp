// A preview of the estimate list over a folder of estimate files through the shipped list layout
// into the preview store, against its floors in the same run: the same files' records read with
// bare file reads and bare SQLite, and the same pages recorded with a bare QPainter
// (bench/barepages.h).
//
// The files: one estimate of a header, 20 lines and a memo, saved 5,000 times under different names;
// a run lists the first 500 or all 5,000 (the argument).
// - Preview: RunEstimateList in preview mode over the files, every page recorded.
// - NarrowFloor: what the list prints of a file: each file read in one read and its header and memo
//   records picked out by their kind, the header and memo rows the list's read adds (taken once from
//   a read of one file) inserted under the list's key, the header, memo and company rows its labels
//   read selected, and the rows deleted again, in one transaction per file; then the texts, rules
//   and fills of the list's pages (tapped once from a run outside the timing) recorded into a
//   QPicture per page, written one after another to a page file made for the run.
// - BareList: the same with every row a whole read of the file adds (its lines and items too):
//   the floor of reading each file whole, as the list did before it read only what it prints.
// - Read: the product's own reader over the same files, whole, for where the list's time goes.
// Then the list and its narrow floor taken in turns at each number of files (--turns=N rounds): each
// pass's wall and CPU time and faults printed in pairs with the machine's load, the ratios' medians
// and quartiles, and the growth per tenfold files of each.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/barepages.h"
#include "bench/baresql.h"
#include "bench/ratioreporter.h"
#include "core/itemtree.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/tablesetup.h"
#include "docfiles/filedamage.h"
#include "docfiles/mi6record.h"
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

// The folder's sizes: the list runs over the first of its files.
const int kFewFiles = bench::Count(500, 5);
const int kFiles = bench::Count(5000, 10);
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
            db::Table memo(*session, "ZOLTINI6", "M6memo.db");
            memo.open();
            memo.append();
            memo.field("fMisNo").setString("E1");
            memo.field("fMemo").setString("現場は二階から搬入、資材置場は北側。");
            memo.post();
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
        // The program keeps the work folder's settings table open from its start to its end (the
        // data module's drive table), so the work database is open when a user runs the list. Held
        // open here likewise, or each pass would open the database and read its schema anew.
        drive_.emplace(*session, "ZOLTINI6", "M8drv.DB");
        drive_->open();

        std::ifstream in(fs::path(ZOLT_SOURCE_DIR) / "printing" / "defaultlayouts" / "estimate-list.txt");
        std::ostringstream text;
        text << in.rdbuf();
        layout = (folder_ / "list.rp5").string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), layout);
    }
    ~EstimateFiles() override {
        drive_.reset();
        session.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    std::vector<printing::EstimateListRow> ListRows() const override {
        return {rows_.begin(), rows_.begin() + listed_};
    }
    std::string FolderBoxText() const override { return (folder_ / "files").string(); }
    std::string ListFolder() const override { return (folder_ / "files").string() + "/"; }
    printing::EstimateListSelection ListSelection() const override { return {}; }

    std::string previewRoot() const { return (folder_ / "preview").string(); }

    // The list shows the first `count` files.
    void list(int count) { listed_ = std::min<std::size_t>(static_cast<std::size_t>(count), rows_.size()); }

    // Runs the list over the files listed with `prepare` on its form.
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
    std::optional<db::Table> drive_;
    std::vector<printing::EstimateListRow> rows_;
    std::size_t listed_ = 0;
};

EstimateFiles& files() {
    static EstimateFiles f;
    return f;
}

// The process's CPU seconds so far (user and system).
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each repetition's CPU seconds per iteration, by benchmark and size: a machine busy with other
// work disturbs them less than the wall time.
std::map<std::string, std::vector<double>>& cpuCosts() {
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// Times the timed loop of a repetition of `name` at the size state.range(0) in CPU seconds: from
// just before the loop until it goes out of scope after it.
class CostScope {
public:
    CostScope(benchmark::State& state, const char* name)
        : state_(state),
          name_(std::string(name) + "/" + std::to_string(state.range(0))),
          cpu_(cpuSeconds()) {}
    ~CostScope() {
        const double cpu = cpuSeconds() - cpu_;
        const auto iterations = static_cast<double>(state_.iterations());
        if (iterations > 0 && !state_.error_occurred()) {
            cpuCosts()[name_].push_back(cpu / iterations);
        }
    }
    CostScope(const CostScope&) = delete;
    CostScope& operator=(const CostScope&) = delete;

private:
    benchmark::State& state_;
    std::string name_;
    double cpu_ = 0;
};

// "what: ours / base = r in CPU time" over the medians of the repetitions.
void printCpuRatio(const std::string& what, const std::string& ours, const std::string& base) {
    const auto a = cpuCosts().find(ours);
    const auto b = cpuCosts().find(base);
    if (a != cpuCosts().end() && b != cpuCosts().end()) {
        std::printf("%s: %s / %s = %.2f in CPU time\n", what.c_str(), ours.c_str(), base.c_str(),
                    bench::median(a->second) / bench::median(b->second));
    }
}

// The list's preview over the first `count` files, every page recorded.
class ListPass {
public:
    explicit ListPass(int count) : count_(count) {}

    void run() {
        EstimateFiles& f = files();
        f.list(count_);
        benchmark::DoNotOptimize(f.runList(true, [this, &f](printing::TFrmQr7& form) {
            bench::PreviewInto(form, f.previewRoot(), pages_);
            form.ShowDamagedFiles = [this](const std::vector<std::string>& names) {
                damaged_ += names.size();
            };
        }));
    }
    int pages() const { return pages_; }
    // A file the list could not read leaves its row blank and the run goes on: timed, that would
    // be a list of less work.
    bool readEveryFile() const { return damaged_ == 0; }

private:
    int count_;
    int pages_ = 0;
    std::size_t damaged_ = 0;
};

void BM_Preview(benchmark::State& state) {
    ListPass list(static_cast<int>(state.range(0)));
    bench::stamp(state);
    {
        const CostScope cost(state, "BM_Preview");
        for (auto _ : state) {
            list.run();
        }
    }
    if (!list.readEveryFile()) {
        state.SkipWithError("the list could not read some of its files");
    }
    state.counters["pages"] = list.pages();
}

void BM_Read(benchmark::State& state) {
    EstimateFiles& f = files();
    f.list(static_cast<int>(state.range(0)));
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

// The list's pages, tapped from one printed run over the files listed.
bench::BarePages listPages(EstimateFiles& f) {
    bench::BarePages pages;
    print::PreviewStore store(f.previewRoot());
    f.runList(false, [&store, &pages](printing::TFrmQr7& form) {
        bench::TapPreviewInto(form, store, printing::kPreviewDpi, pages);
    });
    return pages;
}

// What a file's row reads of its rows: the header's printed columns, the memo and the company,
// each as bare statements.
class BareLabelReads {
public:
    explicit BareLabelReads(sqlite3* db)
        : header_(db,
                  std::string("SELECT ") + kHeaderColumns + " FROM \"M8KENMEI.DB\" WHERE \"fMisNo\" = ?1"),
          memo_(db, "SELECT \"fMemo\" FROM \"M6memo.db\" WHERE \"fMisNo\" = ?1"),
          company_(db, "SELECT * FROM \"M8SYA.db\" WHERE \"fCD\" = ?1") {}

    // False when the key has no header row.
    bool read(std::string_view key) {
        header_.bind(1, key);
        if (!header_.step()) {
            return false;
        }
        for (int c = 0; c < sqlite3_column_count(header_.handle()); ++c) {
            bytes += header_.text(c).size();
        }
        const std::int64_t companyCode = header_.integer(kHeaderCompanyColumn);
        header_.reset();
        memo_.bind(1, key);
        while (memo_.step()) {
            bytes += memo_.text(0).size();
        }
        company_.bind(1, companyCode);
        while (company_.step()) {
            bytes += company_.text(1).size();
        }
        return true;
    }
    std::size_t bytes = 0;

private:
    bench::BareStatement header_, memo_, company_;
};

// The rows of some of the work tables, inserted under one key (each file's transaction is rolled
// back, as the list's is, so nothing deletes them).
class BareKeyRows {
public:
    BareKeyRows(sqlite3* db, std::span<const char* const> tables, std::string_view key) {
        for (const char* table : tables) {
            added_.push_back(bench::bareRowsOf(db, table, key));
            inserts_.push_back(std::make_unique<bench::BareStatement>(
                db, bench::bareInsertSql(table, core::tableDef(table).fields.size())));
        }
    }
    void insert() {
        for (std::size_t t = 0; t < added_.size(); ++t) {
            bench::bareInsertRows(*inserts_[t], added_[t]);
        }
    }

private:
    std::vector<bench::BareRows> added_;
    std::vector<std::unique_ptr<bench::BareStatement>> inserts_;
};

// Reads the file at `path` whole in one read into `bytes`.
void readWhole(const std::string& path, std::string& bytes) {
    bytes.resize(fs::file_size(path));
    const int in = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(in, bytes.data(), bytes.size()));
    ::close(in);
}

// One pass of a floor over the files listed (a function of its own, so that a profiler or an
// instruction count can take the timed work apart from the set-up).
struct FloorPass {
    sqlite3* db;
    bool narrow;
    const std::string& key;
    BareKeyRows& added;
    BareLabelReads& labels;
    const bench::BarePages& pages;
    const QString& folder;

    // False when a file's header row was not found.
    [[gnu::noinline]] bool run(const std::vector<printing::EstimateListRow>& listed) const {
        std::string bytes;
        std::string picked;
        for (const printing::EstimateListRow& row : listed) {
            readWhole(row.Folder + row.FileName, bytes);
            if (narrow) {
                picked.clear();
                for (std::size_t at = 0; at + docfiles::kMi6RecordSize <= bytes.size();
                     at += docfiles::kMi6RecordSize) {
                    const int kind = static_cast<unsigned char>(bytes[at]);
                    if (kind <= docfiles::kTotalsRecord || kind == docfiles::kMemoRecord) {
                        picked.append(bytes, at, docfiles::kMi6RecordSize);
                    }
                }
                benchmark::DoNotOptimize(picked.data());
            }
            bench::bareExec(db, "BEGIN");
            added.insert();
            if (!labels.read(key)) {
                return false;
            }
            bench::bareExec(db, "ROLLBACK");
        }
        bench::DrawBarePictures(pages, folder);
        return true;
    }
};

// A floor over the first `count` files, made outside the timing: each file read in one read (with
// `narrow`, its header and memo records picked out by their kind), the rows of `addedTables` inserted
// under the list's key, the label rows read, one transaction a file rolled back; then the list's
// pages drawn bare into `pagesFolder`. `rows` says which rows the product's read of one file adds,
// for taking them once.
class Floor {
public:
    Floor(EstimateFiles& f, int count, docfiles::ReadRows rows, std::span<const char* const> addedTables,
          const std::string& pagesFolder)
        : listed_(listedOf(f, count)),
          db_(f.session->database("ZOLTINI6")),
          added_(addedRowsOf(f, rows, addedTables)),
          labels_(db_->handle()),
          pages_(listPages(f)),
          folder_(QString::fromStdString(pagesFolder)),
          pass_{db_->handle(), rows == docfiles::ReadRows::HeaderAndMemo, key_, *added_, labels_, pages_,
                folder_} {
        fs::create_directories(pagesFolder);
    }

    // One pass; false when a file's header row was not found.
    bool run() { return pass_.run(listed_); }
    std::size_t pageCount() const { return pages_.pages.size(); }
    std::size_t labelBytes() const { return labels_.bytes; }

private:
    static std::vector<printing::EstimateListRow> listedOf(EstimateFiles& f, int count) {
        f.list(count);
        return f.ListRows();
    }
    // The rows the product's read of one file adds (every file holds the same estimate).
    std::unique_ptr<BareKeyRows> addedRowsOf(EstimateFiles& f, docfiles::ReadRows rows,
                                             std::span<const char* const> tables) const {
        const docfiles::WorkTables work{*f.session, "ZOLTINI6"};
        const core::CalcTables calc{*f.session, "ZOLTINI6", *f.session, "ZOLTINI6"};
        docfiles::ReadOptions options;
        options.rows = rows;
        docfiles::ReadMi6File(listed_.front().Folder + listed_.front().FileName, work, key_, options);
        auto added = std::make_unique<BareKeyRows>(db_->handle(), tables, key_);
        core::DeleteEstimateRows(calc, key_);
        return added;
    }

    const std::string key_{printing::kEstimateListKey};
    std::vector<printing::EstimateListRow> listed_;
    std::shared_ptr<db::Database> db_;
    std::unique_ptr<BareKeyRows> added_;
    BareLabelReads labels_;
    bench::BarePages pages_;
    QString folder_;
    FloorPass pass_;
};

constexpr const char* kNarrowTables[] = {"M8KENMEI.DB", "M6memo.db"};

Floor narrowFloor(int count) {
    return Floor(files(), count, docfiles::ReadRows::HeaderAndMemo, kNarrowTables,
                 files().previewRoot() + "-narrow");
}

void floorRun(benchmark::State& state, const char* name, Floor floor) {
    bench::stamp(state);
    const CostScope cost(state, name);
    for (auto _ : state) {
        if (!floor.run()) {
            state.SkipWithError("the floor found no header row");
            return;
        }
    }
    benchmark::DoNotOptimize(floor.labelBytes());
    state.counters["pages"] = static_cast<double>(floor.pageCount());
}

void BM_NarrowFloor(benchmark::State& state) {
    floorRun(state, "BM_NarrowFloor", narrowFloor(static_cast<int>(state.range(0))));
}

void BM_BareList(benchmark::State& state) {
    floorRun(state, "BM_BareList",
             Floor(files(), static_cast<int>(state.range(0)), docfiles::ReadRows::All, kListTables,
                   files().previewRoot() + "-floor"));
}

BENCHMARK(BM_Preview)->Arg(kFewFiles)->Arg(kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NarrowFloor)->Arg(kFewFiles)->Arg(kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareList)->Arg(kFewFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(kFewFiles)->Unit(benchmark::kMillisecond);

// What a pass cost the process: wall and CPU seconds, and the page faults it took.
struct PassCost {
    double wall = 0, user = 0, system = 0;
    long minorFaults = 0, majorFaults = 0;
    double cpu() const { return user + system; }
};

template <class Run>
PassCost measured(Run run) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    run();
    PassCost cost;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cost.user = seconds(after.ru_utime) - seconds(before.ru_utime);
    cost.system = seconds(after.ru_stime) - seconds(before.ru_stime);
    cost.minorFaults = after.ru_minflt - before.ru_minflt;
    cost.majorFaults = after.ru_majflt - before.ru_majflt;
    return cost;
}

// The median with the lower and upper quartiles.
struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spreadOf(const std::vector<double>& values) {
    return {bench::median(values), bench::quantile(values, 0.25), bench::quantile(values, 0.75)};
}

// The list's and the narrow floor's passes over one number of files taken in turns.
struct TurnsAt {
    int files = 0;
    std::vector<PassCost> list, floor;
};

// `rounds` rounds over the first `count` files, each the list's pass and the narrow floor's one right
// after the other (which goes first alternating), after a first pass of each left out of the figures; prints
// each round's pair. False when a pass did its work wrong.
bool takeTurns(int count, int rounds, TurnsAt& turns) {
    turns.files = count;
    ListPass list(count);
    Floor floor = narrowFloor(count);
    const auto line = [](const PassCost& c) {
        char text[128];
        std::snprintf(text, sizeof text, "%.1f ms wall, %.1f user, %.1f system, %ld+%ld faults",
                      c.wall * 1000, c.user * 1000, c.system * 1000, c.minorFaults, c.majorFaults);
        return std::string(text);
    };
    bool ok = true;
    const PassCost firstList = measured([&list] { list.run(); });
    const PassCost firstFloor = measured([&floor, &ok] { ok = floor.run(); });
    std::printf("  %d files, first passes (untimed): list %s; floor %s\n", count, line(firstList).c_str(),
                line(firstFloor).c_str());
    for (int r = 0; r < rounds; ++r) {
        PassCost ours, base;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (r % 2 == 0)) {
                ours = measured([&list] { list.run(); });
            } else {
                base = measured([&floor, &ok] { ok = floor.run() && ok; });
            }
        }
        turns.list.push_back(ours);
        turns.floor.push_back(base);
        std::printf("  %d files, round %d (%s first): list %s; floor %s; %.2f wall, %.2f CPU\n", count, r + 1,
                    r % 2 == 0 ? "list" : "floor", line(ours).c_str(), line(base).c_str(),
                    ours.wall / base.wall, ours.cpu() / base.cpu());
    }
    return ok && list.readEveryFile();
}

// Each number of files' ratios over the rounds, and the growth per tenfold files from the first
// number to the last, the list's and the floor's, in wall and CPU time, and the list's over the
// floor's.
void printTurns(const std::vector<TurnsAt>& all) {
    const auto of = [](const std::vector<PassCost>& costs, double (*pick)(const PassCost&)) {
        std::vector<double> v;
        for (const PassCost& c : costs) {
            v.push_back(pick(c));
        }
        return v;
    };
    const auto wall = [](const PassCost& c) { return c.wall; };
    const auto cpu = [](const PassCost& c) { return c.cpu(); };
    std::vector<Spread> wallRatio, cpuRatio;
    for (const TurnsAt& t : all) {
        std::vector<double> wallRatios, cpuRatios;
        for (std::size_t r = 0; r < t.list.size(); ++r) {
            wallRatios.push_back(t.list[r].wall / t.floor[r].wall);
            cpuRatios.push_back(t.list[r].cpu() / t.floor[r].cpu());
        }
        const Spread w = spreadOf(wallRatios), c = spreadOf(cpuRatios);
        wallRatio.push_back(w);
        cpuRatio.push_back(c);
        std::printf(
            "estimate list over the narrow floor in turns, %d files: %.2f wall [%.2f - %.2f], %.2f CPU [%.2f "
            "- "
            "%.2f]; medians %.1f ms (floor %.1f) wall, %.1f ms (floor %.1f) CPU (aim: 1.5 or less)\n",
            t.files, w.median, w.low, w.high, c.median, c.low, c.high, bench::median(of(t.list, wall)) * 1000,
            bench::median(of(t.floor, wall)) * 1000, bench::median(of(t.list, cpu)) * 1000,
            bench::median(of(t.floor, cpu)) * 1000);
    }
    if (all.size() < 2) {
        return;
    }
    const TurnsAt& from = all.front();
    const TurnsAt& to = all.back();
    const double tenfolds = std::log10(static_cast<double>(to.files) / from.files);
    const auto growth = [tenfolds](const std::vector<double>& a, const std::vector<double>& b) {
        return std::pow(bench::median(b) / bench::median(a), 1.0 / tenfolds);
    };
    std::printf(
        "estimate list growth per tenfold files in turns, %d to %d: %.1f wall (the narrow floor's %.1f), "
        "%.1f "
        "CPU (the floor's %.1f); linear: 10\n",
        from.files, to.files, growth(of(from.list, wall), of(to.list, wall)),
        growth(of(from.floor, wall), of(to.floor, wall)), growth(of(from.list, cpu), of(to.list, cpu)),
        growth(of(from.floor, cpu), of(to.floor, cpu)));
    // A machine that changes speed between the numbers of files moves both growths alike; the
    // paired ratios' own growth leaves it out.
    std::printf(
        "estimate list growth per tenfold files over the narrow floor's, from the ratios in turns: %.2f "
        "wall, "
        "%.2f CPU (the same growth: 1)\n",
        std::pow(wallRatio.back().median / wallRatio.front().median, 1.0 / tenfolds),
        std::pow(cpuRatio.back().median / cpuRatio.front().median, 1.0 / tenfolds));
}

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    // --turns=N: the rounds of the list and its narrow floor taken in turns at each number of files,
    // after the benchmarks (0: none).
    std::vector<char*> args(argv, argv + argc);
    const int rounds = bench::takeTurnsOption(args, bench::Count(7, 1));
    int count = static_cast<int>(args.size());
    if (!bench::initialize(&count, args.data())) {
        return 1;
    }
    std::printf("estimate files: %d and %d of %d lines and a memo\n", kFewFiles, kFiles, kLines);
    std::printf(
        "narrow floor: each file read in one read and its header and memo records picked out, the header "
        "and memo rows the list's read adds inserted, the header, memo and company rows its labels read "
        "selected with bare SQLite in one transaction per file, rolled back; the same pages "
        "recorded with a bare QPainter into a QPicture per page, written one after another to a page file "
        "made for the run\n"
        "whole floor: the same with every row a whole read of each file adds\n");
    {
        // What one run of the list asks of the work database, for comparing with the floor's.
        EstimateFiles& f = files();
        f.list(kFewFiles);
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
    const auto named = [](const char* bench, int files) {
        return std::string(bench) + "/" + std::to_string(files);
    };
    for (const int n : {kFewFiles, kFiles}) {
        reporter.printRatio("estimate list over the narrow floor, " + std::to_string(n) + " files",
                            named("BM_Preview", n), named("BM_NarrowFloor", n), " (aim: 1.5 or less)");
    }
    for (const int n : {kFewFiles, kFiles}) {
        printCpuRatio("estimate list over the narrow floor, " + std::to_string(n) + " files",
                      named("BM_Preview", n), named("BM_NarrowFloor", n));
    }
    const double growth =
        reporter.growth(named("BM_Preview", kFewFiles), named("BM_Preview", kFiles), kFewFiles, kFiles);
    const double floorGrowth = reporter.growth(named("BM_NarrowFloor", kFewFiles),
                                               named("BM_NarrowFloor", kFiles), kFewFiles, kFiles);
    if (growth > 0 && floorGrowth > 0) {
        std::printf(
            "estimate list growth per tenfold files, %d to %d: %.1f (the narrow floor's %.1f; linear: 10; "
            "the benchmarks' own timings, each a single pass at %d files unless repeated: the turns below "
            "pair them)\n",
            kFewFiles, kFiles, growth, floorGrowth, kFiles);
    }
    reporter.printRatio("estimate list over the whole floor, " + std::to_string(kFewFiles) + " files",
                        named("BM_Preview", kFewFiles), named("BM_BareList", kFewFiles));
    reporter.printRatio("whole floor over the narrow floor, " + std::to_string(kFewFiles) + " files",
                        named("BM_BareList", kFewFiles), named("BM_NarrowFloor", kFewFiles));
    reporter.printRatio("the product's whole reading of the same files over the narrow floor",
                        named("BM_Read", kFewFiles), named("BM_NarrowFloor", kFewFiles));
    bool wrong = false;
    if (rounds > 0) {
        bench::printLoad("before the turns");
        std::printf(
            "in turns: %d rounds at each number of files, the list's preview and the narrow floor's pass one "
            "right after the other (which first alternating), after a first pass of each left out of the "
            "figures\n",
            rounds);
        std::vector<TurnsAt> all(2);
        wrong = !takeTurns(kFewFiles, rounds, all[0]) || !takeTurns(kFiles, rounds, all[1]);
        bench::printLoad("after the turns");
        printTurns(all);
    }
    benchmark::Shutdown();
    if (wrong) {
        std::fprintf(stderr, "a pass taken in turns did its work wrong\n");
        return 1;
    }
    return reporter.exitCode();
}
