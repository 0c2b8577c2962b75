#pragma once

#include <string>

#include "tests/support/golden.h"

// References of the printables' recordings live under tests/fixtures/printables.
inline void expectGolden(const std::string& name, const std::string& actual) {
    testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/printables/" + name, actual);
}
