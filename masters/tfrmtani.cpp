/*
 * Sets up a code master grid over the units table, where a code from 1 to 40 is required, and
 * shows the record count again after a post or a delete.
 */
#include "masters/tfrmtani.h"

#include <QPushButton>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"

namespace masters {

TFrmTani::TFrmTani(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M6TANI, CountPlace::Label, parent),
      TblTani(table()) {
    setWindowTitle(QStringLiteral("単位設定"));
    Button1->setText(QStringLiteral("閉じる"));
    setColumns({
        {"fCode", "コード", 60, ui::ImeMode::Close, "単位 ｺｰﾄﾞ番号（１～４０ 重複はできません。）"},
        {"fMei", "単位", 360, ui::ImeMode::Hira, "単位入力（２文字以内）"},
    });
    setFieldRules({{"fCode", "コード", 1, 40, true}});
    TblTani.afterPost = [this](db::Table&) { TblTaniAfterPost(); };
    TblTani.afterDelete = [this](db::Table&) { TblTaniAfterDelete(); };
    // Opens the table only now, when the columns, the rule and the count handlers above are in
    // place.
    FormCreate();
}

void TFrmTani::FormCreate() {
    openTable();
}

void TFrmTani::TblTaniAfterPost() {
    ShowRecordCount();
}

void TFrmTani::TblTaniAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
