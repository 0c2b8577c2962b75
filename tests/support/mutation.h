#pragma once

#include <random>
#include <string>

namespace testsupport {

// Random damage for the readers' robustness loops: one to eight bytes overwritten and, one time in
// four, the file cut short at a random length.
inline std::string MutatedBytes(std::mt19937& random, std::string bytes) {
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < flips; ++k) {
        bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    if (random() % 4 == 0) {
        bytes.resize(random() % bytes.size());
    }
    return bytes;
}

}  // namespace testsupport
