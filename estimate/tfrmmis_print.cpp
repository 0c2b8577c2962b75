#include <QAction>
#include <QGroupBox>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <system_error>

#include "estimate/tfrmmis.h"
#include "printing/reportrun.h"
#include "printing/tfrmpg1.h"

// The estimate window's print command: the print dialog on the window's estimate.
namespace estimate {

void TFrmMis::UpdatePrintCommand() {
    const char kind = PgcMis->currentWidget() == Tbs4 ? '2' : '1';
    const bool available = printing::ReportFormFor(kind) != nullptr;
    action("PrintSetup1")->setEnabled(available);
    if (QAction* button = main_.mainAction("SpPrt")) {
        button->setEnabled(available);
    }
}

void TFrmMis::PrintSetup1Click() {
    if (!action("PrintSetup1")->isEnabled()) {
        return;
    }
    // What is being typed belongs in the print.
    PostPendingEdits();
    if (CheckTotals()) {
        return;
    }
    OpenPrintDialog(std::nullopt);
}

void TFrmMis::OpenPrintDialog(std::optional<char> kind) {
    // The dialogs of a run may change the current folder; it is put back in every case.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    struct RestoreFolder {
        const std::filesystem::path& folder;
        ~RestoreFolder() {
            std::error_code ignored;
            if (!folder.empty()) {
                std::filesystem::current_path(folder, ignored);
            }
        }
    } restore{folder};
    const std::unique_ptr<printing::PrintDialogHost> host = MakePrintDialogHost(*this);
    printing::TFrmPg1 dialog(*host, this);
    if (kind) {
        dialog.ReportKind = *kind;
        dialog.RbBukake1->setVisible(*kind == '3');
    }
    runDialog(dialog);
}

}  // namespace estimate
