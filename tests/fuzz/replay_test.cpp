#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries.h"
#include "tests/fuzz/seeds.h"
#include "tests/support/application.h"

// The fuzz targets' entries run in the test suite: every input a fuzz run ever failed on, kept under
// fuzz/regressions/<entry>/, and every entry's seeds. A fault that comes back fails here, under
// the suite's sanitizers, without a fuzz run.
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void run(const fuzzentries::Entry& entry, const std::string& bytes) {
    entry.run({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(FuzzRegressions, EveryKeptInputRunsThroughItsEntryAgain) {
    // The application lives to the program's end, as in every other test program: one the entries
    // made for themselves would be taken down among the static objects, leaking its fonts.
    testsupport::EnsureApplication("test_fuzz");
    const fs::path kept(ZOLT_FUZZ_REGRESSIONS);
    std::vector<fs::path> files;
    for (const auto& folder : fs::directory_iterator(kept)) {
        if (!folder.is_directory()) {
            continue;
        }
        const std::string name = folder.path().filename().string();
        const fuzzentries::Entry* entry = fuzzentries::findEntry(name);
        ASSERT_NE(entry, nullptr) << "no fuzz entry is named " << name;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            SCOPED_TRACE(file.path().string());
            run(*entry, bytesOf(file.path()));
            files.push_back(file.path());
        }
    }
    std::cout << files.size() << " kept inputs replayed\n";
}

TEST(FuzzRegressions, EveryEntryReadsItsSeeds) {
    testsupport::EnsureApplication("test_fuzz");
    for (const fuzzentries::Entry& entry : fuzzentries::entries()) {
        SCOPED_TRACE(std::string(entry.name));
        const std::vector<std::string> seeds = fuzzseeds::seedsFor(entry.name);
        EXPECT_FALSE(seeds.empty());
        for (const std::string& seed : seeds) {
            run(entry, seed);
            // Cut short, as a file copied in part.
            run(entry, seed.substr(0, seed.size() / 2));
        }
    }
}

}  // namespace
