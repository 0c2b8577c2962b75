#pragma once

#include "core/formulas.h"

class QWidget;

// The formula host of the estimate window: warnings in a warning box with an OK button, the
// labour-factor choice in TFrSelKake over `owner`.
class DialogFormulaHost : public core::FormulaHost {
public:
    explicit DialogFormulaHost(QWidget* owner) : owner_(owner) {}

    void warn(const std::string& message) override;
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows& rows, const std::string& message1,
                                          const std::string& message2) override;

private:
    QWidget* owner_;
};
