#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/totals.h"

namespace testsupport {

// A totals host that keeps the warnings, chooses no labour factor and ignores posted headers.
class WarningTotalsHost : public core::TotalsHost {
public:
    void warn(const std::string& message) override { warnings.push_back(message); }
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
    void headerTotalsPosted(std::string_view) override {}

    std::vector<std::string> warnings;
};

}  // namespace testsupport
