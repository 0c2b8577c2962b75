/*
 * Answers the formula code's requests with modal windows, so each call returns only after the user
 * has closed the box or form.
 */
#include "core/ui/formulahost.h"

#include <QLabel>

#include "core/ui/tfrselkake.h"
#include "platform/ui/focusreturn.h"
#include "platform/ui/messagebox.h"

void DialogFormulaHost::warn(const std::string& message) {
    ui::messageBox(message, ui::MessageKind::Warning, ui::Buttons::Ok);
}

// The form is filled before it is shown and its row is read while it still exists. Closing it
// without accepting gives nullopt, which is distinct from any row number.
std::optional<int> DialogFormulaHost::chooseLabourFactor(const core::LabourFactorRows& rows,
                                                         const std::string& message1,
                                                         const std::string& message2) {
    TFrSelKake form(owner_);
    form.LoadFactors(rows);
    form.LbMsg1->setText(QString::fromStdString(message1));
    form.LbMsg1->adjustSize();
    form.LbMsg2->setText(QString::fromStdString(message2));
    form.LbMsg2->adjustSize();
    // Asked while a line is typed: the keys go back to that window and cell afterwards.
    const ui::FocusReturn focusReturn;
    if (form.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return form.ChosenRow();
}
