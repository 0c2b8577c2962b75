// The main window's "初期設定(&I)...": the environment settings dialog over the data module.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/settingsfile.h"
#include "core/tfrmdbm.h"
#include "estimate/estimatewindow.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/os/folders.h"
#include "shell/tfrmdrv.h"
#include "shell/tfrmmain.h"

namespace shell {

namespace {

// Points the master session at `folder`. The guides' lists on the old folder are closed first and
// read again from the new one.
void moveMasterSession(core::TFrmDbm& dbm, const std::string& folder) {
    guides::TFrmGid* code = guides::FrmGid;
    guides::TFrmGid2* material = guides::FrmGid2;
    const bool codeList = code != nullptr && code->Qry1.Active();
    const bool categories = material != nullptr && material->QryHsy1.active();
    if (code != nullptr) {
        code->Qry1.Close();
    }
    dbm.CloseSessionTables(1);
    dbm.Session1.close();
    dbm.Session1.setNetFileDir(folder);
    dbm.Session1.modifyAlias(core::kAliasTbl, folder);
    dbm.TblHsy.open();
    if (categories) {
        material->QryHsy1.open();
    }
    if (codeList) {
        code->Qry1.Open();
    }
}

}  // namespace

void TFrmMain::Minit1Click() {
    core::TFrmDbm* dbm = core::FrmDbm;
    if (dbm == nullptr) {
        return;
    }
    TFrmDrv::Host host;
    host.TblDrv = &dbm->TblDrv;
    host.TblSya = &dbm->TblSya;
    host.programFolder = dbm->environment().programFolder.empty() ? std::filesystem::path(os::programFolder())
                                                                  : dbm->environment().programFolder;
    host.settingsFile = dbm->environment().settingsFile.empty()
                            ? core::SettingsFile::pathIn(host.programFolder)
                            : dbm->environment().settingsFile;
    host.workFolder = dbm->AliasToFolder(core::kAliasIni);
    host.moveMasterSession = [dbm](const std::string& folder) { moveMasterSession(*dbm, folder); };
    host.masterFolder = [dbm] { return dbm->AliasToFolder(core::kAliasTbl); };
    host.estimateWindows = [this] {
        std::vector<estimate::EstimateWindow*> windows;
        for (QMdiSubWindow* w : MdiArea->subWindowList()) {
            if (estimate::EstimateWindow* mis = estimate::EstimateWindowOf(w->widget())) {
                windows.push_back(mis);
            }
        }
        return windows;
    };
    host.currentFolder = [this] { return currentFolder_; };
    host.setCurrentFolder = [this](const std::string& folder) { setCurrentFolder(folder); };
    host.setLabourFactorKind = [this](int kind) { setLabourFactorKind(kind); };
    TFrmDrv dialog(std::move(host), this);
    dialog.exec();
}

}  // namespace shell
