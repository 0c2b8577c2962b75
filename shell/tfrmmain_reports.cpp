#include <QAction>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <memory>

#include "estimate/tfrmmis.h"
#include "printing/tfrmpg1.h"
#include "shell/tfrmmain.h"

// The 帳票 menu's reports of the current estimate.
namespace shell {

void TFrmMain::createReportMenu() {
    connect(KR1, &QMenu::aboutToShow, this, &TFrmMain::KR1Click);
    connect(MnLstGen, &QAction::triggered, this, [this] { MnLstGenClick(); });
}

void TFrmMain::KR1Click() {
    const bool current = MdiArea->activeSubWindow() != nullptr && estimate::FrmMis != nullptr &&
                         MdiArea->activeSubWindow()->widget() == estimate::FrmMis;
    MnLstGen->setEnabled(current && PrintDialogHostFor);
}

void TFrmMain::MnLstGenClick() {
    estimate::TFrmMis* window = estimate::FrmMis;
    if (window == nullptr || !PrintDialogHostFor || window->CheckTotals()) {
        return;
    }
    const std::unique_ptr<printing::PrintDialogHost> host = PrintDialogHostFor(*window);
    printing::TFrmPg1 dialog(*host, this);
    dialog.ReportKind = '3';
    dialog.RbBukake1->setVisible(true);
    window->runDialog(dialog);
}

}  // namespace shell
