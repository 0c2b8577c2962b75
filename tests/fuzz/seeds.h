#pragma once

#include <string>
#include <string_view>
#include <vector>

// The first inputs of each fuzz target, made from the builders of the tests' own files (the small
// estimate, the older formats' and the DOS estimate's fixtures, the report layouts of the printing
// tests' descriptions, an old table, pictures): whole files of each reader, which the fuzzer then
// cuts and changes.
namespace fuzzseeds {

// The seeds of the entry named `entry`, as the entry takes them.
std::vector<std::string> seedsFor(std::string_view entry);

}  // namespace fuzzseeds
