// The 積算資料 price import: a 50,000-line file into a 50,000-item master, half of the lines
// matching an item and half added, against reading and splitting the same file with the
// comma-text reader alone (the floor).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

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

constexpr int kItems = 50000;
constexpr int kLines = 50000;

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
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto database = db::Database::open(folder);
    core::CreateMissingTables(*database, core::itemMasterTableDefs());
    db::Session session("bench-build");
    session.addAlias("BENCHHIN", folder.string() + "/");
    db::Table classes(session, "BENCHHIN", "M7HIMST.DB");
    db::Table items(session, "BENCHHIN", "M8HINMEI.DB");
    classes.open();
    items.open();
    db::Transaction transaction(classes.database());
    for (int c = 1; c <= 90; ++c) {
        classes.append();
        classes.field("fCD").setInteger(c);
        classes.field("fMei").setString("分類");
        classes.post();
    }
    for (int i = 0; i < kItems; ++i) {
        items.append();
        items.field("fCD").setInteger((i / 999 + 1) * 1000 + i % 999 + 1);
        items.field("fMei").setString("品名");
        items.field("fExpCD2").setString("SK" + std::to_string(i * 2));
        items.field("fTanka").setFloat(1.0);
        items.post();
    }
    transaction.commit();
}

void BM_SekisanImport(benchmark::State& state) {
    const fs::path master = benchFolder() / "items";
    const fs::path work = benchFolder() / "work";
    fs::create_directories(work);
    masters::PriceImportOptions options;
    options.publication = masters::PricePublication::Sekisan;
    options.halfWidth = masters::HalfWidthMode::WhenTooLong;
    options.rows = {masters::SKRowFromBoxes(1, {"0001", "A", "0001", "Z", "52", "90"})};
    options.rejectPath = (work / std::string(masters::kSKRejectFile)).string();
    options.overflowPath = (work / std::string(masters::kSKOverflowFile)).string();
    const std::uintmax_t size = fs::file_size(priceFile());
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
        if (c.updated != kLines / 2 || c.added != kLines / 2) {
            std::fprintf(stderr, "updated %ju, added %ju, rejected %ju\n", c.updated, c.added, c.rejected);
            state.SkipWithError("unexpected counts");
            break;
        }
        items.close();
        classes.close();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SekisanImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SplitFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(priceFile(), std::ios::binary);
        std::size_t items = 0;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            items += text::splitCommaText(line).size();
        }
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_SplitFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("price file: %d lines, %ju bytes; item master: %d items\n", kLines,
                static_cast<std::uintmax_t>(fs::file_size(priceFile())), kItems);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.ratio("BM_SekisanImport/iterations:3", "BM_SplitFloor");
    if (ratio > 0) {
        std::printf("積算資料 import / comma-text split of the same file = %.1f\n", ratio);
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return 0;
}
