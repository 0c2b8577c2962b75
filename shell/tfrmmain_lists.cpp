// TFrmMain: the master lists of the 帳票 menu.
#include <QAction>
#include <QMenu>

#include "core/tfrmdbm.h"
#include "platform/ui/qtconvert.h"
#include "printing/masterlistrun.h"
#include "printing/tfrmpg3.h"
#include "shell/tfrmmain.h"

namespace shell {

namespace {

// The main window's print settings and printer set-up, and the data module, for the dialog.
class ListDialogHost final : public printing::MasterListDialogHost {
public:
    ListDialogHost(TFrmMain& main, core::TFrmDbm& dbm) : main_(main), dbm_(dbm) {}
    printing::PrintRangeSettings& PrtDlg1() override { return main_.PrtDlg1; }
    bool PrinterSetup() override { return main_.PrinterSetup(); }
    core::TFrmDbm& Dbm() override { return dbm_; }

private:
    TFrmMain& main_;
    core::TFrmDbm& dbm_;
};

}  // namespace

void TFrmMain::createListMenu() {
    for (const printing::MasterListEntry& list : printing::MasterLists()) {
        auto* item = KR1->findChild<QAction*>(ui::qs(list.menuName));
        if (item == nullptr) {
            continue;
        }
        // The lists need no estimate window: always there.
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, item] { MnList9Click(item); });
    }
}

void TFrmMain::MnList9Click(QAction* item) {
    const int no = printing::MasterListNoFromName(ui::str(item->objectName()));
    if (no == 0 || core::FrmDbm == nullptr) {
        return;
    }
    ListDialogHost host(*this, *core::FrmDbm);
    printing::TFrmPg3 dialog(host, this);
    dialog.PrepareForList(no);
    dialog.exec();
}

}  // namespace shell
