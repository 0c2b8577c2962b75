#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

// Compares a recording with its reference file tests/fixtures/<folder>/<name>. A missing reference
// fails. Run with ZOLT_UPDATE_GOLDENS=1 to write the references from the current output instead;
// review what it wrote before committing it.
inline void ExpectGoldenFile(const std::string& folder, const std::string& name, const std::string& actual) {
    const std::string path = std::string(ZOLT_TEST_FIXTURES) + "/" + folder + "/" + name;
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
