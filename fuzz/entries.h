#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The entry points of the fuzz targets: one per reader of files that come from outside (estimate
// files of every format, the estimate list's headers, report layouts, the layout editor's files,
// imports, settings and comma-text files, the converters' inputs, pictures). Each hands the bytes
// to the reader the product uses, as the file it reads, and expects the reader's own refusals of
// bad input; anything else (a crash, undefined behaviour, a leak, an exception of another kind, a
// written file its own reader refuses) stops the run. The fuzz programs and the replay of the kept
// inputs in the test suite call the same entries.
namespace fuzzentries {

struct Entry {
    std::string_view name;  // also the folder of its kept inputs under fuzz/regressions/
    void (*run)(std::span<const std::uint8_t> bytes);
};

// Every entry, in a fixed order.
std::span<const Entry> entries();

// The entry named `name`; null when there is none.
const Entry* findEntry(std::string_view name);

}  // namespace fuzzentries
