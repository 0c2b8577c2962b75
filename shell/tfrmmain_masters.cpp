// The main window's ﾏｽﾀ登録 menu: each master dialog modal over the main window; a code guide
// showing the master just edited reads it again.
#include <QDir>

#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "guides/tfrmgid.h"
#include "masters/tfrloadkb.h"
#include "masters/tfrloadsk.h"
#include "masters/tfrmbco.h"
#include "masters/tfrmfuk1.h"
#include "masters/tfrmhat.h"
#include "masters/tfrmhld.h"
#include "masters/tfrmhout.h"
#include "masters/tfrmjmei.h"
#include "masters/tfrmkis2.h"
#include "masters/tfrmkom.h"
#include "masters/tfrmprh.h"
#include "masters/tfrmsya.h"
#include "masters/tfrmtani.h"
#include "masters/tfrmtis.h"
#include "masters/tfrmtnt.h"
#include "masters/tfrtanikb.h"
#include "shell/tfrmmain.h"

namespace shell {
namespace {

// Shows dialog `Dialog` modally and frees it; afterwards a code guide showing list `guideKind`
// (-1: none) reopens its query.
template <class Dialog>
void runMasterDialog(QWidget* owner, int guideKind) {
    // N15Click and L1Click rely on this check, as they call in without testing the data module for
    // the dialog themselves.
    if (core::FrmDbm == nullptr) {
        return;
    }
    {
        // The inner block destroys the dialog before the guide's query is reopened.
        Dialog dialog(*core::FrmDbm, owner);
        dialog.exec();
    }
    guides::TFrmGid* guide = guides::FrmGid;
    // After the TFrmKom dialog, which passes 3, a guide on list 3 is read again and one on list 4
    // is left alone. The test for 0 or more keeps -1 from matching a guide whose Kind is itself
    // -1.
    if (guideKind >= 0 && guide != nullptr && guide->Kind == guideKind) {
        guide->Qry1.Close();
        guide->Qry1.Open();
    }
}

}  // namespace

void TFrmMain::createMasterMenu() {
    const auto on = [this](QAction* item, auto handler) {
        item->setEnabled(true);
        // With the main window as context, the connection ends when the window is destroyed, so no
        // handler runs on a dead one.
        connect(item, &QAction::triggered, this, handler);
    };
    on(K15, [this] { runMasterDialog<masters::TFrmKis2>(this, -1); });
    on(K13, [this] { runMasterDialog<masters::TFrmFuk1>(this, -1); });
    on(K10, [this] { runMasterDialog<masters::TFrmKom>(this, 3); });
    on(K11, [this] { runMasterDialog<masters::TFrmTani>(this, 4); });
    on(K12, [this] { runMasterDialog<masters::TFrmTnt>(this, 1); });
    on(K8, [this] { runMasterDialog<masters::TFrmTis>(this, 0); });
    on(K2, [this] { runMasterDialog<masters::TFrmJMei>(this, -1); });
    on(KM1, [this] { runMasterDialog<masters::TFrmPrh>(this, -1); });
    on(MnHat, [this] { runMasterDialog<masters::TFrmHat>(this, 7); });
    on(MnSya, [this] { runMasterDialog<masters::TFrmSya>(this, 6); });
    on(MnTaniKB, [this] { runMasterDialog<masters::TFrTaniKB>(this, -1); });
    // K9 and N18 share a handler and pass themselves along, which is how K9Click tells them apart.
    on(K9, [this] { K9Click(K9); });
    on(N18, [this] { K9Click(N18); });
    on(K14, [this] { K14Click(); });
    on(KI1, [this] { KI1Click(); });
    on(N15, [this] { N15Click(); });
    on(L1, [this] { L1Click(); });
    on(Minit1, [this] { Minit1Click(); });
}

namespace {

// Restores the process's current folder, which a file dialog may change.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : folder_(QDir::currentPath()) {}
    ~KeepCurrentFolder() { QDir::setCurrent(folder_); }
    // A copy would set the folder back a second time, at the end of its own life.
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    QString folder_;
};

}  // namespace

void TFrmMain::K14Click() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    // Declared before the dialog and so destroyed after it: the folder is put back once the dialog
    // has gone, also when an exception leaves the method.
    KeepCurrentFolder keep;
    masters::TFrmHOut dialog(*core::FrmDbm, this);
    dialog.exec();
}

void TFrmMain::KI1Click() {
    if (core::FrmDbm == nullptr) {
        return;
    }
    KeepCurrentFolder keep;
    // Has to be read before the dialog runs, since the dialog may change fHikCD; read afterwards,
    // the two values would always agree and ItemMasterChanged would miss a switch.
    const int before = core::SettingsRecord(core::FrmDbm->TblDrv).fHikCD().value_or(0);
    {
        masters::TFrmHLd dialog(*core::FrmDbm, this);
        // Runs the button's action before exec, so it happens without a click and ahead of the
        // dialog's own event loop.
        dialog.Button3Click();
        dialog.exec();
    }
    ItemMasterChanged(before);
}

void TFrmMain::N15Click() {
    // Without a data module the value is 0 and goes unused, as both calls below then return at
    // once.
    const int before =
        core::FrmDbm != nullptr ? core::SettingsRecord(core::FrmDbm->TblDrv).fHikCD().value_or(0) : 0;
    runMasterDialog<masters::TFrLoadKB>(this, -1);
    ItemMasterChanged(before);
}

void TFrmMain::L1Click() {
    const int before =
        core::FrmDbm != nullptr ? core::SettingsRecord(core::FrmDbm->TblDrv).fHikCD().value_or(0) : 0;
    runMasterDialog<masters::TFrLoadSK>(this, -1);
    ItemMasterChanged(before);
}

void TFrmMain::K9Click(QAction* sender) {
    if (core::FrmDbm == nullptr) {
        return;
    }
    {
        masters::TFrmBco dialog(*core::FrmDbm, this);
        // N18 gives remark kind 1, K9 gives 0; the kind is set before exec so that the dialog
        // starts with it.
        dialog.SetRemarkKind(sender == N18 ? 1 : 0);
        dialog.exec();
    }
    guides::TFrmGid* guide = guides::FrmGid;
    // Only the K9 remarks lead to a fresh read of list 2; after N18 the guide keeps the rows it
    // has.
    if (sender == K9 && guide != nullptr && guide->Kind == 2) {
        guide->Qry1.Close();
        guide->Qry1.Open();
    }
}

}  // namespace shell
