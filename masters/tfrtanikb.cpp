/*
 * Sets up a code master grid over a units table of the ini alias, reached through Session0, with a
 * required code from 1 to 99. Opening creates the table when it is absent, and posts and deletes
 * share one handler that shows the count again.
 */
#include "masters/tfrtanikb.h"

#include <QPushButton>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"

namespace masters {

TFrTaniKB::TFrTaniKB(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session0, core::kAliasIni, kTaniTbl, CountPlace::Label, parent), TblTaniKB(table()) {
    setWindowTitle(QStringLiteral("建設物価単位設定"));
    Button1->setText(QStringLiteral("閉じる"));
    setColumns({
        {"fCD", "コード", 60, ui::ImeMode::Close, "単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）"},
        {"fTan", "単位", 360, ui::ImeMode::Hira, "単位入力（２文字以内）"},
    });
    setFieldRules({{"fCD", "コード", 1, 99, true}});
    TblTaniKB.afterPost = [this](db::Table&) { TblTaniKBAfterDelete(); };
    TblTaniKB.afterDelete = [this](db::Table&) { TblTaniKBAfterDelete(); };
    FormCreate();
}

void TFrTaniKB::FormCreate() {
    // The table came with the installation; a work folder without it gets it empty.
    const auto work = TblTaniKB.session().database(TblTaniKB.databaseName());
    // Has to come before openTable, which needs the table to exist; a table already there keeps
    // its rows.
    if (!work->tableExists(kTaniTbl)) {
        work->createTable(TaniTblDef());
    }
    openTable();
}

void TFrTaniKB::TblTaniKBAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
