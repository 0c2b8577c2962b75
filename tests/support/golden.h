#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

// Compares a recording with its reference file at `path` (under tests/fixtures). A missing
// reference fails. Run with ZOLT_UPDATE_GOLDENS=1 to write the references from the current output
// instead; review what it wrote before committing it.
inline void ExpectGoldenFile(const std::string& path, const std::string& actual) {
    if (const char* update = std::getenv("ZOLT_UPDATE_GOLDENS");
        update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        std::cerr << "wrote " << path << "\n";
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing reference " << path << " (ZOLT_UPDATE_GOLDENS=1 writes it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "differs from " << path;
}

}  // namespace testsupport
