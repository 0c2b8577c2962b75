/*
 * Edits either of two remark masters in one dialog built on CodeMasterForm. The constructor sets
 * the rule for the code and the two hooks but doesn't open a table; SetRemarkKind picks the table,
 * title and columns and then opens it. The hooks refresh the record count after a post or a
 * delete.
 */
#include "masters/tfrmbco.h"

#include "core/schema.h"
#include "core/tfrmdbm.h"

namespace masters {

TFrmBco::TFrmBco(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M6BCO, CountPlace::StatusBar, parent),
      TblBco(table()) {
    setWindowTitle(QStringLiteral("備考設定"));
    setFieldRules({{"fBikCD", "コード", 1, 999, true}});
    TblBco.afterPost = [this](db::Table&) { TblBcoAfterPost(); };
    TblBco.afterDelete = [this](db::Table&) { TblBcoAfterDelete(); };
}

void TFrmBco::SetRemarkKind(std::int16_t kind) {
    kind_ = kind;
    const bool detail = kind == kDetailRemarks;
    // The table is closed before its name changes, so a later call can switch the dialog to the
    // other master.
    TblBco.close();
    TblBco.setTableName(std::string(detail ? core::tablefile::M8MBC : core::tablefile::M6BCO));
    setWindowTitle(detail ? QStringLiteral("明細備考設定") : QStringLiteral("備考設定"));
    // The remark column's width follows the table's own (30 or 64 bytes); the layer cuts longer texts.
    setColumns({
        {"fBikCD", "コード", 60, ui::ImeMode::Close, "備考 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"},
        {"fBikou", "備考", detail ? 260 : 420, ui::ImeMode::Hira,
         detail ? "備考名称（１５文字以内）" : "備考名称（３２文字以内）"},
    });
    openTable();
}

void TFrmBco::TblBcoAfterPost() {
    ShowRecordCount();
}

void TFrmBco::TblBcoAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
