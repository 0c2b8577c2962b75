// The main window's 品名管理 menu and ﾏｽﾀ登録's 品種: the item master window on the page of the
// item chosen; afterwards the guides read the item master again.
#include <QAction>
#include <optional>
#include <utility>
#include <vector>

#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "core/ui/tzegrid.h"
#include "guides/tfrmgid.h"
#include "guides/tfrmgid2.h"
#include "masters/tfrmhin.h"
#include "shell/tfrmhini.h"
#include "shell/tfrmmain.h"

namespace shell {

// Connects the item master's menu actions to MnHinClick, which runs the item master window on the
// page belonging to the action. Before the window opens it notes fHikCD, and afterwards
// ItemMasterChanged compares that with the current value to decide how the guides are brought up
// to date. While the window runs, two hooks let it close and reopen the material guide's tables.
// The loading dialogs of the ﾏｽﾀ登録 menu also end in ItemMasterChanged.
void TFrmMain::createItemMasterMenu() {
    for (QAction* item : {MnHin, MnHme, MnHik, MnHsy}) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, item] { MnHinClick(item); });
    }
    MnHsy2->setEnabled(true);
    // Passes MnHsy as the sender, since MnHinClick picks the page by comparing actions; MnHsy2
    // itself would fall through to the Items page.
    connect(MnHsy2, &QAction::triggered, this, [this] { MnHinClick(MnHsy); });
}

void TFrmMain::MnHinClick(QAction* sender) {
    if (core::FrmDbm == nullptr) {
        return;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    const int before = core::SettingsRecord(dbm.TblDrv).fHikCD().value_or(0);
    masters::ItemMasterPage page = masters::ItemMasterPage::Items;
    if (sender == MnHme) {
        page = masters::ItemMasterPage::Classes;
    } else if (sender == MnHsy) {
        page = masters::ItemMasterPage::Categories;
    } else if (sender == MnHik) {
        page = masters::ItemMasterPage::Folders;
    }
    // A switch of the item master in the window closes the material guide's tables and reopens
    // them on the new master.
    masters::GuideHooks.closeTables = [] {
        // The guide is looked up when the hook runs, not captured, because it may have been freed
        // or created since the hook was set.
        if (guides::TFrmGid2* guide = guides::FrmGid2) {
            for (db::Table* table : {&guide->TblHme5, &guide->TblGHin, &guide->QryHin2}) {
                table->close();
            }
        }
    };
    masters::GuideHooks.reopenTables = [](const std::string& name) {
        if (guides::TFrmGid2* guide = guides::FrmGid2) {
            guide->TblHme5.open();
            guide->setItemMasterName(name);
            guide->ShowCode(0);
        }
    };
    masters::RunItemMasterWindow(dbm, masters::StartPageFor(dbm, page), this, [](masters::TFrmHin& window) {
        TFrmHIni dialog(&window);
        // The functions hold the window by reference, which is sound because exec returns before
        // this callback does.
        dialog.ShowCurrentColumns({[&window] { return window.DBGrd5->Columns(); },
                                   [&window](std::vector<ui::GridColumn> columns) {
                                       window.DBGrd5->setColumns(std::move(columns));
                                   },
                                   window.itemFolder()});
        dialog.exec();
    });
    dbm.TblHme.close();
    ItemMasterChanged(before);
}

void TFrmMain::ItemMasterChanged(int itemMasterBefore) {
    if (core::FrmDbm == nullptr) {
        return;
    }
    core::TFrmDbm& dbm = *core::FrmDbm;
    guides::TFrmGid* codeGuide = guides::FrmGid;
    // Closing and opening the query again makes a code guide on list 5 read the changed rows.
    if (codeGuide != nullptr && codeGuide->Kind == 5) {
        codeGuide->Qry1.Close();
        codeGuide->Qry1.Open();
    }
    guides::TFrmGid2* guide = guides::FrmGid2;
    if (guide == nullptr || !guide->isVisible()) {
        dbm.TblHin.close();
        return;
    }
    // Noted 2 and now 3: another item master is in use, so the guide starts again from code 0.
    // Still 2: the rows may have changed but the master has not, and refreshing the open tables
    // below is enough.
    if (core::SettingsRecord(dbm.TblDrv).fHikCD().value_or(0) != itemMasterBefore) {
        dbm.TblHin.close();
        dbm.TblHme.open();
        guide->ShowCode(0);
        return;
    }
    for (db::Table* table : {&guide->TblHme5, &guide->TblGHin, &guide->QryHin2}) {
        // Tables the guide has closed stay closed.
        if (table->active()) {
            table->refresh();
        }
    }
}

}  // namespace shell
