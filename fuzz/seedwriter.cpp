/*
 * Builds the starting corpus on disk: a subfolder per fuzz entry, holding one numbered file per
 * seed.
 */
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/entries.h"
#include "tests/fuzz/seeds.h"

// Writes each entry's seeds into <folder>/<entry>/, where its fuzz run starts.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // This constructor reads the platform variable, so it has to be set first; the 0 above keeps a
    // value the caller already chose.
    QGuiApplication app(argc, argv);
    for (const fuzzentries::Entry& entry : fuzzentries::entries()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / std::string(entry.name);
        std::filesystem::create_directories(folder);
        int n = 0;
        for (const std::string& seed : fuzzseeds::seedsFor(entry.name)) {
            std::ofstream(folder / ("seed-" + std::to_string(++n)), std::ios::binary) << seed;
        }
    }
    return 0;
}
