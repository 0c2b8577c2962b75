#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/totals.h"
#include "core/ui/formulahost.h"

class QWidget;

namespace estimate {

// What the recalculation and the line routines ask of the estimate window: formula warnings and
// the labour-factor choice in the window's dialogs. The header is the window's own table object,
// so a posted header needs no re-reading.
class WindowTotalsHost : public core::TotalsHost {
public:
    explicit WindowTotalsHost(QWidget* owner) : dialogs_(owner) {}
    void warn(const std::string& message) override { dialogs_.warn(message); }
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows& rows, const std::string& message1,
                                          const std::string& message2) override {
        return dialogs_.chooseLabourFactor(rows, message1, message2);
    }
    void headerTotalsPosted(std::string_view /*misNo*/) override {}

private:
    DialogFormulaHost dialogs_;
};

}  // namespace estimate
