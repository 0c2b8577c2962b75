#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Compares a recording with its reference file under tests/fixtures/printables. A missing reference
// fails. Run with ZOLT_UPDATE_GOLDENS=1 to write the references from the current output instead;
// review what it wrote before committing it.
inline void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(ZOLT_TEST_FIXTURES) + "/printables/" + name;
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
