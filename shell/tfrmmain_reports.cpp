// TFrmMain: the estimate reports of the 帳票 menu that print from the current estimate window's
// material page.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <optional>

#include "estimate/tfrmmis.h"
#include "shell/tfrmmain.h"

namespace shell {

namespace {

// The current estimate window when it is the active MDI child; null otherwise.
estimate::TFrmMis* activeCurrentDocument(QMdiArea* area) {
    const QMdiSubWindow* child = area->activeSubWindow();
    estimate::TFrmMis* w = estimate::FrmMis;
    return child != nullptr && w != nullptr && child->widget() == w ? w : nullptr;
}

}  // namespace

void TFrmMain::createReportMenu() {
    connect(KR1, &QMenu::aboutToShow, this, &TFrmMain::KR1Click);
    connect(MnLstZai, &QAction::triggered, this, [this] { MnLstZaiClick(); });
    connect(MnLstHat, &QAction::triggered, this, [this] { MnLstHatClick(); });
}

void TFrmMain::KR1Click() {
    const estimate::TFrmMis* w = activeCurrentDocument(MdiArea);
    MnLstZai->setEnabled(w != nullptr);
    MnLstHat->setEnabled(w != nullptr && w->PgcMis->currentWidget() == w->Tbs4 && w->BtPrtHat->isEnabled());
}

void TFrmMain::MnLstZaiClick() {
    estimate::TFrmMis* w = estimate::FrmMis;
    if (w == nullptr) {
        return;
    }
    if (w->PgcMis->currentWidget() != w->Tbs4) {
        // The window's own 材料集計 command: the page is left and entered as a user would.
        w->K2Click(w->action("K5"));
        if (w->materialSummary().empty()) {
            return;
        }
    }
    if (w->materialSummary().empty()) {
        w->BtnSyukeiClick();
        if (w->materialSummary().empty()) {
            return;
        }
    }
    w->BtnPrt1Click();
}

void TFrmMain::MnLstHatClick() {
    ShowPrintDialog('5');
}

void TFrmMain::ShowPrintDialog(std::optional<char> kind) {
    if (PrintDialog) {
        PrintDialog(kind);
    }
}

}  // namespace shell
