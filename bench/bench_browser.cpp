// The browser's scan of a folder of 2,000 estimate files (listing, two records read, cover data
// decoded) against the floor: the folder listed, the same two records of each file read with one
// read and its name decoded, in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratioreporter.h"
#include "platform/text/cp932.h"
#include "shell/estimatelist.h"

namespace {

namespace fs = std::filesystem;

const int kFiles = bench::Count(2000, 20);
constexpr std::size_t kRecord = 788;

struct Folder {
    fs::path root;
    std::vector<fs::path> files;
    Folder() {
        root = fs::temp_directory_path() / ("bench-browser-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        std::string records(3 * kRecord, '\0');
        const char name[] = "ABC";  // fKMei
        std::copy(name, name + 3, records.begin() + 177);
        records[327] = 1;
        for (int i = 0; i < kFiles; ++i) {
            files.push_back(root / ("estimate" + std::to_string(i) + ".mi6"));
            std::ofstream(files.back(), std::ios::binary) << records;
        }
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

const Folder& folder() {
    static const Folder f;
    return f;
}

void BM_ScanFolder(benchmark::State& state) {
    const Folder& f = folder();
    bench::stamp(state);
    for (auto _ : state) {
        auto result = shell::ScanFolder(f.root, {});
        if (result.rows.size() != kFiles) {
            state.SkipWithError("not every file listed");
        }
        benchmark::DoNotOptimize(result);
    }
}

// The floor: the folder listed, and of each file the same two records read with one read and
// the estimate name decoded from CP932.
void BM_ReadFloor(benchmark::State& state) {
    const Folder& f = folder();
    std::string buffer(2 * kRecord, '\0');
    bench::stamp(state);
    for (auto _ : state) {
        std::size_t names = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(f.root)) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY);
            if (fd < 0 || ::read(fd, buffer.data(), buffer.size()) != static_cast<ssize_t>(buffer.size())) {
                state.SkipWithError("read failed");
            }
            ::close(fd);
            std::string_view name(buffer.data() + 177, 80);
            name = name.substr(0, name.find('\0'));
            names += text::fromSjis(name).size();
        }
        benchmark::DoNotOptimize(names);
    }
}

BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ratio = reporter.ratio("BM_ScanFolder", "BM_ReadFloor"); ratio >= 0) {
        std::printf(
            "browser scan of %d files: BM_ScanFolder / BM_ReadFloor = %.2f (time over listing the folder, "
            "reading the same two records of each file and decoding its name)\n",
            kFiles, ratio);
    }
    benchmark::Shutdown();
    return reporter.exitCode();
}
