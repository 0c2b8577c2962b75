/*
 * Connects libFuzzer to the one entry chosen when the program is built.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/entries.h"

// One fuzz program per entry: ZOLT_FUZZ_ENTRY names it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Looked up once, on the first input; an unknown name aborts instead of running without a
    // reader.
    static const fuzzentries::Entry* entry = [] {
        const fuzzentries::Entry* e = fuzzentries::findEntry(ZOLT_FUZZ_ENTRY);
        if (e == nullptr) {
            std::fprintf(stderr, "no fuzz entry %s\n", ZOLT_FUZZ_ENTRY);
            std::abort();
        }
        return e;
    }();
    entry->run({data, size});
    return 0;
}
