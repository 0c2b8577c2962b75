// The estimate window's small dialogs of the cover sheet and the 見積書 menu: invoice details,
// customer details, billing carry-over and the line property dialog's opening.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPointer>

#include "core/guidance.h"
#include "estimate/detailentry.h"
#include "estimate/tfrmmis.h"
#include "estimate/tfrseikyu.h"
#include "estimate/tfrtisinfo.h"
#include "platform/ui/datasource.h"
#include "platform/ui/focusreturn.h"

namespace estimate {

int TFrmMis::runDialog(QDialog& dialog) {
    if (execDialog) {
        return execDialog(dialog);
    }
    // The keys go back to this window and the control that had them once the dialog has gone,
    // not to another document window the window system activates.
    const ui::FocusReturn focusReturn(ui::FocusReturn::Watch::AfterCellEditor);
    // A dialog opened from the menu bar's keys leaves the keys with nobody when it closes: they
    // go back to the control of this window that had them.
    const QPointer<QWidget> back = focusWidget();
    const int result = dialog.exec();
    QWidget* now = QApplication::focusWidget();
    // Likewise when they are left in a dialog that is gone (the file question of an export).
    if (back != nullptr && back->isVisible() &&
        (now == nullptr || !now->isVisible() || qobject_cast<QMenuBar*>(now) != nullptr)) {
        if (QApplication::activeWindow() == nullptr || !QApplication::activeWindow()->isVisible()) {
            back->window()->activateWindow();
        }
        back->setFocus(Qt::OtherFocusReason);
    }
    return result;
}

void TFrmMis::MnMEditClick() {
    if (detail_) {
        detail_->MnMEditClick();
    }
}

void TFrmMis::MnKuriClick() {
    int option = 0;
    {
        TFrKuri1 dialog(this);
        if (runDialog(dialog) != QDialog::Accepted) {
            return;
        }
        option = dialog.Option();
    }
    CarryOver(option);
}

void TFrmMis::BtSeiClick() {
    TFrSeikyu dialog(DsrKen, workTables().session, key(), this);
    dialog.Setup();
    runDialog(dialog);
}

void TFrmMis::BtTisClick() {
    TFrTisInfo dialog(DsrKen, this);
    dialog.showGuidance = [this](const QString& text) { main_.setStatusPanel(0, text); };
    runDialog(dialog);
    core::ShowInputGuide(49);
}

}  // namespace estimate
