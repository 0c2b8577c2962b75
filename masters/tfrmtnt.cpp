/*
 * Sets up a code master grid over the table of persons in charge, where a code from 1 to 999 is
 * required, and shows the record count again after a post or a delete.
 */
#include "masters/tfrmtnt.h"

#include <QPushButton>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"

namespace masters {

TFrmTnt::TFrmTnt(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M6TNT, CountPlace::Label, parent),
      TblTnt(table()) {
    setWindowTitle(QStringLiteral("担当者設定"));
    Button1->setText(QStringLiteral("閉じる"));
    setColumns({
        {"fTanCD", "コード", 60, ui::ImeMode::Close, "担当者 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"},
        {"fTMei", "担当者名", 360, ui::ImeMode::Hira, "名前（１０文字以内）"},
    });
    setFieldRules({{"fTanCD", "コード", 1, 999, true}});
    TblTnt.afterPost = [this](db::Table&) { TblTntAfterPost(); };
    TblTnt.afterDelete = [this](db::Table&) { TblTntAfterDelete(); };
    // Opens the table only now, when the columns, the rule and the count handlers above are in
    // place.
    FormCreate();
}

void TFrmTnt::FormCreate() {
    openTable();
}

void TFrmTnt::TblTntAfterPost() {
    ShowRecordCount();
}

void TFrmTnt::TblTntAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
