#pragma once

#include "core/rounding.h"

namespace testsupport {

// Restores the calculation settings a test changes.
class CalcSettingsGuard {
public:
    CalcSettingsGuard() = default;
    CalcSettingsGuard(const CalcSettingsGuard&) = delete;
    CalcSettingsGuard& operator=(const CalcSettingsGuard&) = delete;
    ~CalcSettingsGuard() { core::ApplyCalcSettings({}); }
};

}  // namespace testsupport
