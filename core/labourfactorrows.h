#pragma once

#include <array>
#include <optional>
#include <string>

namespace core {

// What the labour-factor choice lists for one detail line: the line's code and name, the five
// factor names of the line's category (`fKakeMei1` to `fKakeMei5` of "M7HINCD.DB"; empty when the
// category has no row) and the line's master factors `fMKake1` to `fMKake5` (nullopt when empty).
struct LabourFactorRows {
    std::string code;  // the line's fHinCD
    std::string name;  // the line's fMei
    std::array<std::string, 5> factorNames;
    std::array<std::optional<double>, 5> factorValues;
};

}  // namespace core
