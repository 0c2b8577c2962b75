// TFrmMain: the estimate reports of the 帳票 menu.
#include <QAction>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <optional>

#include "core/tfrmdbm.h"
#include "estimate/estimatewindow.h"
#include "estimate/materialsummary.h"
#include "printing/tfrmpg1.h"
#include "printing/tfrmpg2.h"
#include "printing/tfrmpg7.h"
#include "shell/tfrmhyo3.h"
#include "shell/tfrmmain.h"

namespace shell {

namespace {

// The current estimate window when it is the active MDI child; null otherwise.
estimate::EstimateWindow* activeCurrentDocument(QMdiArea* area) {
    // The current estimate window can differ from the active MDI child, so the two are matched by
    // their inner widget. If another kind of child is in front, the result is null even though an
    // estimate is open.
    const QMdiSubWindow* child = area->activeSubWindow();
    estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
    return child != nullptr && w != nullptr && child->widget() == w->widget() ? w : nullptr;
}

// What the list print dialogs take from the main window.
class MainListPrintHost final : public printing::ListPrintHost {
public:
    explicit MainListPrintHost(TFrmMain& main) : main_(main) {}
    std::string LayoutFolder() override { return main_.repDir(); }
    printing::PrintRangeSettings& PrtDlg1() override { return main_.PrtDlg1; }
    bool PrinterSetup() override { return main_.PrinterSetup(); }

private:
    TFrmMain& main_;
};

}  // namespace

// Wires the menu entries to their handlers. KR1 is hooked on aboutToShow, so the enabled states
// are worked out afresh each time the menu opens, not when windows change.
void TFrmMain::createReportMenu() {
    PrintDialogHostFor = [](estimate::EstimateWindow& window) { return window.printDialogHost(); };
    connect(KR1, &QMenu::aboutToShow, this, &TFrmMain::KR1Click);
    connect(MnLstGen, &QAction::triggered, this, [this] { MnLstGenClick(); });
    connect(MnLstZai, &QAction::triggered, this, [this] { MnLstZaiClick(); });
    connect(MnLstHat, &QAction::triggered, this, [this] { MnLstHatClick(); });
    connect(K3, &QAction::triggered, this, [this] { K3Click(); });
    K3->setEnabled(true);
}

void TFrmMain::KR1Click() {
    const estimate::EstimateWindow* w = activeCurrentDocument(MdiArea);
    // PrintDialogHostFor is tested for holding a callable; it is not called here.
    MnLstGen->setEnabled(w != nullptr && PrintDialogHostFor);
    MnLstZai->setEnabled(w != nullptr);
    MnLstHat->setEnabled(w != nullptr && w->purchaseOrderPrintable());
}

void TFrmMain::MnLstGenClick() {
    estimate::EstimateWindow* window = estimate::CurrentEstimateWindow();
    // A true result from CheckTotals ends the command before any dialog is built.
    if (window == nullptr || !PrintDialogHostFor || window->CheckTotals()) {
        return;
    }
    // Declared before the dialog, which takes it by reference, so it is destroyed after the
    // dialog.
    const std::unique_ptr<printing::PrintDialogHost> host = PrintDialogHostFor(*window);
    printing::TFrmPg1 dialog(*host, this);
    dialog.ReportKind = '3';
    dialog.RbBukake1->setVisible(true);
    window->runDialog(dialog);
}

// Makes sure there is a material summary before printing. From another page, K5 switches over, and
// a summary still empty after that ends the command. With the material page already showing, an
// empty summary gets one BtnSyukei run and is then checked again.
void TFrmMain::MnLstZaiClick() {
    estimate::EstimateWindow* w = estimate::CurrentEstimateWindow();
    if (w == nullptr) {
        return;
    }
    if (w->shownPage() != estimate::EstimateWindow::Page::Material) {
        // The window's own 材料集計 command: the page is left and entered as a user would.
        w->runCommand("K5");
        if (w->materialSummary().empty()) {
            return;
        }
    }
    if (w->materialSummary().empty()) {
        w->runCommand("BtnSyukei");
        if (w->materialSummary().empty()) {
            return;
        }
    }
    // The page's 印刷... button.
    ShowPrintDialog(std::nullopt);
}

void TFrmMain::MnLstHatClick() {
    // No window check is needed here, because ShowPrintDialog does nothing when it has neither a
    // PrintDialog callable nor a current window.
    ShowPrintDialog('5');
}

void TFrmMain::K3Click() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    // The host lives on the stack; exec() blocks until the dialog closes, so the reference stays
    // valid throughout.
    MainListPrintHost host(*this);
    printing::TFrmPg2 dialog(host, *core::FrmDbm, this);
    dialog.ReportKind = 4;
    dialog.ListReportFiles();
    dialog.exec();
}

void TFrmMain::PrintEstimateList(TFrmHyo3& list) {
    if (core::FrmDbm == nullptr) {
        return;
    }
    MainListPrintHost host(*this);
    // The list is handed over twice: by reference, and as a pointer in the place where K3Click
    // passes the main window.
    printing::TFrmPg7 dialog(host, *core::FrmDbm, list, &list);
    dialog.exec();
}

void TFrmMain::ShowPrintDialog(std::optional<char> kind) {
    // A PrintDialog that is set takes over completely, even with no estimate open; the current
    // window is used only when it is unset.
    if (PrintDialog) {
        PrintDialog(kind);
    } else if (estimate::EstimateWindow* w = estimate::CurrentEstimateWindow()) {
        w->OpenPrintDialog(kind);
    }
}

}  // namespace shell
