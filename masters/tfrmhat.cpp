/*
 * Edits the supplier table on the shared code master form: the constructor sets columns, rule and
 * count handlers, then opens the table.
 */
#include "masters/tfrmhat.h"

#include <QPushButton>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/db/database.h"

namespace masters {

TFrmHat::TFrmHat(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M6HAT, CountPlace::Label, parent),
      TblHat(table()) {
    setWindowTitle(QStringLiteral("発注先設定"));
    Button1->setText(QStringLiteral("閉じる(&C)"));
    setColumns({
        {"fCD", "コード", 60, ui::ImeMode::Close, "発注先 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"},
        {"fMei", "名称", 360, ui::ImeMode::Hira, "発注先名称（３２文字以内）"},
    });
    setFieldRules({{"fCD", "コード", 1, 999, false}});
    TblHat.afterPost = [this](db::Table&) { TblHatAfterDelete(); };
    TblHat.afterDelete = [this](db::Table&) { TblHatAfterDelete(); };
    // Comes last, so that the columns, the rule and the handlers are in place when the table
    // opens.
    FormCreate();
}

void TFrmHat::FormCreate() {
    openTable();
}

void TFrmHat::TblHatAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
