// Writing and reading a 10,000-line estimate file (.mi6) against the floor: the same number of bytes
// copied with one read and one write (and the same flush to disk the writer does), in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "core/tablesetup.h"
#include "docfiles/recordfile.h"
#include "docfiles/zeio6.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 10000;
constexpr int kItems = 50;

// A work folder holding the estimate "FrmMis1": 10,000 lines over 50 items, every tenth line with a
// 2 KB picture and every fifth with a link address.
struct Estimate {
    fs::path root;
    std::unique_ptr<db::Session> session;
    std::string file;

    Estimate() {
        root = fs::temp_directory_path() / ("bench-docfiles-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "work");
        session = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTINI6", (root / "work").string() + "/");
        auto database = session->database("ZOLTINI6");
        core::CreateWorkTables(*database);
        db::Transaction tx(*database);
        db::Table header(*session, "ZOLTINI6", "M8KENMEI.DB");
        header.open();
        header.append();
        header.field("fMisNo").setString("FrmMis1");
        header.field("fKMei").setString("本社ビル改修工事");
        header.field("fKin").setFloat(123456789);
        header.post();
        db::Table items(*session, "ZOLTINI6", "M8KBN.DB");
        items.open();
        for (int k = 0; k < kItems; ++k) {
            items.append();
            items.field("fMisNo").setString("FrmMis1");
            items.field("fKouNo").setInteger(k);
            items.field("fFLG").setInteger(1);
            items.field("fOKouNo").setInteger(k == 0 ? 0 : 1000);
            items.field("fPNo").setInteger(k);
            items.field("fPrtFlg").setInteger(0);
            items.field("fTKin").setFloat(1000.0 * k);
            items.post();
        }
        db::Table lines(*session, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        const std::string picture(2048, '\x5A');
        for (int n = 0; n < kLines; ++n) {
            lines.append();
            lines.field("fMisNo").setString("FrmMis1");
            lines.field("fKouNo").setInteger(n % kItems);
            lines.field("fGyoNo").setInteger(n / kItems + 1);
            lines.field("fHinCD").setString(std::to_string(1001 + n % 5000));
            lines.field("fMei").setString("コンクリート打設 " + std::to_string(n));
            lines.field("fMSu").setString("12.5");
            lines.field("fGSu").setString("12.5");
            lines.field("fTani").setString("m3");
            lines.field("fMTan").setString("15800");
            lines.field("fMGen").setString("12000");
            lines.field("fKin").setString("197500");
            lines.field("fGen").setFloat(150000);
            lines.field("fBikou").setString("備考");
            if (n % 10 == 0) {
                lines.field("fImage").setBlob(picture);
            }
            if (n % 5 == 0) {
                lines.field("fURL").setString("http://example.com/item/" + std::to_string(n));
            }
            lines.post();
        }
        tx.commit();
        file = (root / "estimate.mi6").string();
        docfiles::WriteMi6File(file, tables(), "FrmMis1", {});
    }
    ~Estimate() {
        session.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    docfiles::WorkTables tables() { return {*session, "ZOLTINI6"}; }

    void removeKey(const std::string& key) {
        auto database = session->database("ZOLTINI6");
        db::Transaction tx(*database);
        for (const char* name : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M6memo.db", "M7Grid.DB"}) {
            db::Table t(*session, "ZOLTINI6", name);
            t.open();
            t.setRange({db::Value(key)}, {db::Value(key)});
            while (!t.isEmpty()) {
                t.first();
                t.del();
            }
        }
        tx.commit();
    }
};

Estimate& estimate() {
    static Estimate e;
    return e;
}

void BM_WriteMi6File(benchmark::State& state) {
    Estimate& e = estimate();
    const std::string out = (e.root / "out.mi6").string();
    for (auto _ : state) {
        docfiles::WriteMi6File(out, e.tables(), "FrmMis1", {});
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(out)));
}

void BM_ReadMi6File(benchmark::State& state) {
    Estimate& e = estimate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(docfiles::ReadMi6File(e.file, e.tables(), "FrmMis2", {}));
        state.PauseTiming();
        e.removeKey("FrmMis2");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(e.file)));
}

// The floor: the file's bytes in one read and out in one write, flushed to disk as the writer does.
void BM_CopyFloor(benchmark::State& state) {
    Estimate& e = estimate();
    const std::string out = (e.root / "copy.bin").string();
    const std::size_t size = fs::file_size(e.file);
    std::string buffer(size, '\0');
    for (auto _ : state) {
        int in = ::open(e.file.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(in, buffer.data(), size));
        ::close(in);
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, buffer.data(), size));
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(BM_WriteMi6File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMi6File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

using bench::RatioReporter;

void printRatio(const RatioReporter& r, const char* what, const std::string& ours, const std::string& base) {
    auto a = r.times.find(ours);
    auto b = r.times.find(base);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) {
        return;
    }
    std::printf("%s: %s / %s = %.1f (time over one read and one write of the same bytes)\n", what,
                ours.c_str(), base.c_str(), a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("estimate: %d lines, %d items, %ju bytes\n", kLines, kItems,
                static_cast<std::uintmax_t>(fs::file_size(estimate().file)));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, ".mi6 write", "BM_WriteMi6File", "BM_CopyFloor");
    printRatio(reporter, ".mi6 read", "BM_ReadMi6File", "BM_CopyFloor");
    benchmark::Shutdown();
    return 0;
}
