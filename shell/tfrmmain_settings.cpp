// The main window's "初期設定(&I)...": the environment settings dialog over the data module.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "estimate/estimatewindow.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/openforscope.h"
#include "platform/os/folders.h"
#include "shell/tfrmdrv.h"
#include "shell/tfrmmain.h"

namespace shell {

namespace {

// Points the master session at `folder`. The guides' lists on the old folder are closed first and
// read again from the new one.
void moveMasterSession(core::TFrmDbm& dbm, const db::Location& folder) {
    guides::TFrmGid* code = guides::FrmGid;
    guides::TFrmGid2* material = guides::FrmGid2;
    // Both flags are read before anything closes. Afterwards, a list that was open could not be
    // told from one that was never opened.
    const bool codeList = code != nullptr && code->Qry1.Active();
    const bool categories = material != nullptr && material->QryHsy1.active();
    if (code != nullptr) {
        code->Qry1.Close();
    }
    dbm.CloseSessionTables(1);
    // The session is closed before its alias is pointed at the new folder, and tables are opened
    // only after that, so they are found in the new folder.
    dbm.Session1.close();
    dbm.Session1.point(core::kAliasTbl, folder);
    // Opened whether or not it was open before, unlike the two guide lists, which come back only
    // if their flag is set.
    dbm.TblHsy.open();
    // A true flag also means that the guide exists, so the pointer needs no second null check
    // here.
    if (categories) {
        material->QryHsy1.open();
    }
    if (codeList) {
        code->Qry1.Open();
    }
}

// The item-master locations as the location table lists them.
std::vector<ItemMasterLocation> itemMasterLocations(core::TFrmDbm& dbm) {
    std::vector<ItemMasterLocation> items;
    const db::OpenForScope open(dbm.TblHik);
    // An empty table gives an empty list.
    for (dbm.TblHik.first(); !dbm.TblHik.eof(); dbm.TblHik.next()) {
        // The location as the table keeps it, read here.
        items.push_back({static_cast<int>(dbm.TblHik.field("fCD").asInteger()),
                         dbm.TblHik.field("fMei").asString(),
                         db::Location::parse(dbm.TblHik.field("fPath").asString())});
    }
    return items;
}

// Gives the item masters their new locations (one transaction); the one in use is opened there.
void moveItemMasters(core::TFrmDbm& dbm, const std::vector<ItemMasterLocation>& items) {
    // Read before the locations change. Without a value here no location counts as in use, and the
    // function ends once the table is written.
    const auto inUse = core::SettingsRecord(dbm.TblDrv).fHikCD();
    db::Location inUseLocation;
    {
        // The block ends the table's scope and the transaction before the second session is closed
        // and moved below.
        const db::OpenForScope open(dbm.TblHik);
        db::Transaction tx(dbm.TblHik.database());
        for (const ItemMasterLocation& item : items) {
            // A code with no row in the table is passed over without a message.
            if (dbm.TblHik.locate("fCD", db::Value(item.code))) {
                dbm.TblHik.edit();
                dbm.TblHik.field("fPath").setString(item.location.kept());
                dbm.TblHik.post();
                if (inUse && *inUse == item.code) {
                    // Noted only for a row that was found and posted, so the session is never
                    // moved to a location the table did not take.
                    inUseLocation = item.location;
                }
            }
        }
        tx.commit();
    }
    if (inUseLocation.empty()) {
        return;
    }
    // The open tables are collected first because closing the session's tables loses that state.
    // Tables that were closed stay closed.
    std::vector<db::Table*> reopen;
    for (db::Table* table : dbm.Session2.tables()) {
        if (table->active()) {
            reopen.push_back(table);
        }
    }
    dbm.CloseSessionTables(2);
    dbm.Session2.close();
    dbm.Session2.point(core::kAliasHin, inUseLocation);
    for (db::Table* table : reopen) {
        table->open();
    }
}

}  // namespace

// Hands the dialog its tables as pointers and everything else as callbacks. The lambdas keep plain
// pointers to the data module and this window, which is enough because the dialog is modal and
// ends with this call.
void TFrmMain::Minit1Click() {
    core::TFrmDbm* dbm = core::FrmDbm;
    if (dbm == nullptr) {
        return;
    }
    TFrmDrv::Host host;
    host.TblDrv = &dbm->TblDrv;
    host.TblSya = &dbm->TblSya;
    host.programFolder = dbm->environment().programFolder.empty()
                             ? std::filesystem::path(os::settingsFolder())
                             : dbm->environment().programFolder;
    // The fallback path is built from host.programFolder, so that field has to be filled first.
    host.settingsFile = dbm->environment().settingsFile.empty()
                            ? core::SettingsFile::pathIn(host.programFolder)
                            : dbm->environment().settingsFile;
    host.workFolder = dbm->WorkFolder().string();
    host.moveMasterSession = [dbm](const db::Location& folder) { moveMasterSession(*dbm, folder); };
    host.masterFolder = [dbm] { return dbm->AliasToFolder(core::kAliasTbl); };
    host.itemMasterLocations = [dbm] { return itemMasterLocations(*dbm); };
    host.moveItemMasters = [dbm](const std::vector<ItemMasterLocation>& items) {
        moveItemMasters(*dbm, items);
    };
    host.estimateWindows = [this] {
        std::vector<estimate::EstimateWindow*> windows;
        for (QMdiSubWindow* w : MdiArea->subWindowList()) {
            // Subwindows that hold no estimate give null and are left out.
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
