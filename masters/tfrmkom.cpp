/*
 * Describes a code and name list to its base form, which does the table work. Columns, the code
 * rule and the record count handlers are handed over before FormCreate opens the table.
 */
#include "masters/tfrmkom.h"

#include <QPushButton>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"

namespace masters {

TFrmKom::TFrmKom(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M6KOM, CountPlace::Label, parent),
      TblKom(table()) {
    setWindowTitle(QStringLiteral("工事項目名設定"));
    Button1->setText(QStringLiteral("閉じる"));
    setColumns({
        {"fCD", "コード", 60, ui::ImeMode::Close, "工事項目 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"},
        {"fMei", "工事項目名", 360, ui::ImeMode::Hira, "項目名称（３２文字以内）"},
    });
    // The code must lie between 1 and 999, which matches the three digits promised in the
    // guidance.
    setFieldRules({{"fCD", "コード", 1, 999, true}});
    TblKom.afterPost = [this](db::Table&) { TblKomAfterPost(); };
    TblKom.afterDelete = [this](db::Table&) { TblKomAfterDelete(); };
    FormCreate();
}

void TFrmKom::FormCreate() {
    openTable();
}

void TFrmKom::TblKomAfterPost() {
    ShowRecordCount();
}

void TFrmKom::TblKomAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
