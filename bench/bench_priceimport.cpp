// The 積算資料 price import: a 50,000-line file into a 50,000-item master, half of the lines
// matching an item and half added, against a floor that splits the same file and makes the same
// reads and writes with bare SQLite, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/baresql.h"
#include "bench/ratioreporter.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "masters/priceimport.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"

namespace {

namespace fs = std::filesystem;

// Both values offered for each constant are even, so kLines / 2 is exact in the check of the
// counters. The items must number at least half the lines, or some even lines would find no item
// to update.
const int kItems = bench::Count(50000, 200);
const int kLines = bench::Count(50000, 200);

// The random name is drawn once, on the first call, and later calls return the same folder. main
// deletes it with its contents at the end.
fs::path benchFolder() {
    static const fs::path folder = [] {
        fs::path p =
            fs::temp_directory_path() / ("zolt-bench-price-" + std::to_string(std::random_device{}()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// Even lines update an item, odd lines are new and take codes of classes 52 to 90.
const fs::path& priceFile() {
    // Written on the first call only. The stream is closed when the lambda returns, so a caller
    // that asks for the file's size gets the full length.
    static const fs::path file = [] {
        const fs::path p = benchFolder() / "sekisan.csv";
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < kLines; ++i) {
            const std::string key = (i % 2 == 0 ? "SK" : "NEW") + std::to_string(i);
            out << text::toSjis("x,y," + key + ",異形棒鋼" + std::to_string(i) + ",ＳＤ２９５Ａ　Ｄ１３,ｔ," +
                                std::to_string(1000 + i % 977) + ",h,i,東京,k,l,m,n,o,p,q,0001,A" +
                                std::to_string(i % 10) + "000\r\n");
        }
        return p;
    }();
    return file;
}

// A fresh item master of 50,000 items (classes 1 to 50 full, 50 items in class 51) and 90 classes.
void buildMaster(const fs::path& folder) {
    // Deletes what an earlier import left, so each run starts from the same rows. Connections to
    // the old master must be closed before this call.
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto database = db::Database::open(db::Location::folderAt(folder));
    core::CreateMissingTables(*database, core::itemMasterTableDefs());
    db::Session session("bench-build");
    session.addAlias("BENCHHIN", folder.string() + "/");
    db::Table classes(session, "BENCHHIN", "M7HIMST.DB");
    db::Table items(session, "BENCHHIN", "M8HINMEI.DB");
    classes.open();
    items.open();
    db::Transaction transaction(classes.database());
    // Classes 52 to 90 get a row here but no items. That leaves 39 x 999 = 38,961 free codes,
    // enough for the 25,000 new lines of a full run.
    for (int c = 1; c <= 90; ++c) {
        classes.append();
        classes.field("fCD").setInteger(c);
        classes.field("fMei").setString("分類");
        classes.post();
    }
    for (int i = 0; i < kItems; ++i) {
        items.append();
        // A code is the class times 1000 plus a number from 1 to 999, so no code ends in 000. Item
        // 0 gets 1001, item 998 gets 1999, item 999 gets 2001 and item 49,999 gets 51050.
        items.field("fCD").setInteger((i / 999 + 1) * 1000 + i % 999 + 1);
        items.field("fMei").setString("品名");
        items.field("fExpCD2").setString("SK" + std::to_string(i * 2));
        items.field("fTanka").setFloat(1.0);
        items.post();
    }
    transaction.commit();
}

masters::PriceImportOptions importOptions() {
    // Kept apart from the "items" folder, which buildMaster deletes on each call.
    const fs::path work = benchFolder() / "work";
    fs::create_directories(work);
    masters::PriceImportOptions options;
    options.publication = masters::PricePublication::Sekisan;
    options.halfWidth = masters::HalfWidthMode::WhenTooLong;
    options.rows = {masters::SKRowFromBoxes(1, {"0001", "A", "0001", "Z", "52", "90"})};
    options.rejectPath = (work / std::string(masters::kSKRejectFile)).string();
    options.overflowPath = (work / std::string(masters::kSKOverflowFile)).string();
    return options;
}

// Statements and rows of one import.
void countImport() {
    // Builds its own master and runs the import once outside the benchmarks, so the cost of
    // tracing does not enter the timings.
    const fs::path master = benchFolder() / "items";
    buildMaster(master);
    db::Session session("bench-count");
    session.addAlias("BENCHHIN", master.string() + "/");
    db::Table items(session, "BENCHHIN", "M8HINMEI.DB");
    db::Table classes(session, "BENCHHIN", "M7HIMST.DB");
    items.open();
    classes.open();
    std::ifstream in(priceFile(), std::ios::binary);
    masters::PriceImport import;
    // Created after both tables are open, so the statements that open them are not counted.
    bench::BareTrace trace(items.database().handle());
    import.run(in, fs::file_size(priceFile()), items, classes, nullptr, importOptions());
    std::printf("import: %lld statements, %lld rows read\n", static_cast<long long>(trace.statements),
                static_cast<long long>(trace.rows));
    trace.printBySql();
}

// Times import.run alone. The master is rebuilt, opened and closed with the clock paused, because
// an import changes it: on a second run the NEW keys would already be there and the counters would
// differ.
void BM_SekisanImport(benchmark::State& state) {
    const fs::path master = benchFolder() / "items";
    const masters::PriceImportOptions options = importOptions();
    const std::uintmax_t size = fs::file_size(priceFile());
    bench::stamp(state);
    for (auto _ : state) {
        state.PauseTiming();
        buildMaster(master);
        auto session = std::make_unique<db::Session>("bench-run");
        session->addAlias("BENCHHIN", master.string() + "/");
        db::Table items(*session, "BENCHHIN", "M8HINMEI.DB");
        db::Table classes(*session, "BENCHHIN", "M7HIMST.DB");
        items.open();
        classes.open();
        std::ifstream in(priceFile(), std::ios::binary);
        masters::PriceImport import;
        state.ResumeTiming();
        const masters::PriceImportCounters c = import.run(in, size, items, classes, nullptr, options);
        state.PauseTiming();
        // A time counts only if the import did the expected work, 25,000 updates and 25,000
        // additions in a full run. Otherwise the benchmark is marked as failed and the loop is
        // left.
        if (c.updated != kLines / 2 || c.added != kLines / 2) {
            std::fprintf(stderr, "updated %ju, added %ju, rejected %ju\n", c.updated, c.added, c.rejected);
            state.SkipWithError("unexpected counts");
            break;
        }
        // The tables are closed before the session they were opened on, and all of it before the
        // next pass deletes the folder.
        items.close();
        classes.close();
        session.reset();
        // The clock must be running again here, since the next pass begins by pausing it.
        state.ResumeTiming();
    }
}
// The fixed count becomes part of the benchmark's name as "/iterations:3". main looks up the ratio
// by that name, so the two must change together.
BENCHMARK(BM_SekisanImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the file read, converted and split with the comma-text reader, then with bare SQLite in one
// transaction the master's codes walked once, each matched item read by code and its name and
// price written, each new item inserted under the next free code of classes 52 to 90.
void BM_ImportFloor(benchmark::State& state) {
    const fs::path master = benchFolder() / "items";
    bench::stamp(state);
    for (auto _ : state) {
        state.PauseTiming();
        buildMaster(master);
        auto database = db::Database::open(db::Location::folderAt(master));
        sqlite3* db = database->handle();
        // The four statements are set up before the clock resumes. They are declared after the
        // database, so they are destroyed before it.
        bench::BareStatement walk(db, "SELECT \"fCD\", \"fExpCD2\" FROM \"M8HINMEI.DB\" ORDER BY \"fCD\"");
        bench::BareStatement read(db, "SELECT \"fTanka\", \"fMei\" FROM \"M8HINMEI.DB\" WHERE \"fCD\" = ?1");
        bench::BareStatement update(
            db, "UPDATE \"M8HINMEI.DB\" SET \"fMei\" = ?2, \"fTanka\" = ?3 WHERE \"fCD\" = ?1");
        bench::BareStatement insert(db,
                                    "INSERT INTO \"M8HINMEI.DB\" (\"fCD\", \"fMei\", \"fTani\", \"fTanka\", "
                                    "\"fExpCD2\") VALUES (?1, ?2, ?3, ?4, ?5)");
        state.ResumeTiming();
        // The whole file converted at once, then split line by line.
        std::ifstream in(priceFile(), std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string sjis((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string utf8 = text::fromSjis(sjis);
        std::vector<std::vector<std::string>> lines;
        // A last line without a newline runs to the end of the text, and a newline at the very end
        // adds no empty line. The carriage return is cut off so that it does not stay in the last
        // field.
        for (std::size_t at = 0; at < utf8.size();) {
            std::size_t end = utf8.find('\n', at);
            end = end == std::string::npos ? utf8.size() : end;
            std::string_view line(utf8.data() + at, end - at);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines.push_back(text::splitCommaText(std::string(line)));
            at = end + 1;
        }
        bench::bareExec(db, "BEGIN IMMEDIATE");
        std::map<std::string, std::int64_t> byKey;
        // The walk runs to its end before the first write. emplace keeps the first entry of a
        // repeated key, which is the lowest code because the rows come ordered by code.
        while (walk.step()) {
            byKey.emplace(std::string(walk.text(1)), walk.integer(0));
        }
        std::int64_t next = 52001;
        for (const auto& fields : lines) {
            const std::string& name = fields[3];
            const double price = std::strtod(fields[6].c_str(), nullptr);
            if (const auto it = byKey.find(fields[2]); it != byKey.end()) {
                // The row is fetched but its values are not used; the read is there to match the
                // import's work. The reset ends it before the update and lets the statement be
                // bound again.
                read.bind(1, it->second).step();
                read.reset();
                update.bind(1, it->second).bind(2, std::string_view(name)).bind(3, price).run();
            } else {
                insert.bind(1, next).bind(2, std::string_view(name)).bind(3, std::string_view(fields[5]));
                insert.bind(4, price).bind(5, std::string_view(fields[2])).run();
                // Skips the code ending in 000: 52998 is followed by 52999, and 52999 by 53001.
                next = next % 1000 == 999 ? next + 2 : next + 1;
            }
        }
        bench::bareExec(db, "COMMIT");
    }
}
BENCHMARK(BM_ImportFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    // The first call of priceFile is here, so the file is written before any timing starts.
    std::printf("price file: %d lines, %ju bytes; item master: %d items\n", kLines,
                static_cast<std::uintmax_t>(fs::file_size(priceFile())), kItems);
    std::printf(
        "floor: the file split with the comma-text reader; with bare SQLite in one transaction the "
        "master's codes walked once, each matched item read by code and its name and price written, each "
        "new item inserted\n");
    countImport();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.ratio("BM_SekisanImport/iterations:3", "BM_ImportFloor/iterations:3");
    if (ratio > 0) {
        std::printf("積算資料 import / bare import of the same file = %.2f\n", ratio);
    }
    benchmark::Shutdown();
    std::error_code ec;
    // With the error code, a failed deletion does not throw, and the exit code still comes from
    // the reporter.
    fs::remove_all(benchFolder(), ec);
    return reporter.exitCode();
}
