/*
 * Sets up the code master form for the condition-name table and, when a target is set, copies the
 * chosen row's six names into the target's header table. The base form supplies the table, grid
 * and buttons; this class adds columns, a code rule and table events.
 */
#include "masters/tfrmjmei.h"

#include <QPushButton>
#include <string>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"

namespace masters {

TFrmJMei::TFrmJMei(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M6JYOMEI, CountPlace::StatusBar, parent),
      TblJMei(table()) {
    setWindowTitle(QStringLiteral("条件名設定"));
    const char* captions[] = {"6.工事名", "7.工事場所", "8.有効期限", "9.備考", "10.概要", "11.支払条件"};
    std::vector<MasterColumn> columns{
        {"fCD", "コード", 60, ui::ImeMode::Close, "コード番号（数字４桁以内 重複はできません。）"},
        {"fMei", "名称", 150, ui::ImeMode::Hira, "名称入力（１０文字以内）"},
    };
    // Captions count from 0 and fields from 1: i = 0 pairs "6.工事名" with fMei1, i = 5 "11.支払条件"
    // with fMei6.
    for (int i = 0; i < 6; ++i) {
        columns.push_back(
            {"fMei" + std::to_string(i + 1), captions[i], 90, ui::ImeMode::Hira, "条件名入力（５文字以内）"});
    }
    setColumns(std::move(columns));
    setFieldRules({{"fCD", "コード", 1, 9999, true}});
    // The events are attached before FormCreate opens the table.
    TblJMei.afterPost = [this](db::Table&) { TblJMeiAfterPost(); };
    TblJMei.afterDelete = [this](db::Table&) { TblJMeiAfterPost(); };
    TblJMei.beforeDelete = [this](db::Table&) { TblJMeiBeforeDelete(); };
    connect(BtnOk, &QPushButton::clicked, this, &TFrmJMei::BtnOkClick);
    resize(760, 400);
    FormCreate();
}

void TFrmJMei::FormCreate() {
    openTable();
}

void TFrmJMei::SetSelectionMode(ConditionNameTarget& target) {
    target_ = &target;
    enterSelectionMode("条件名選択");
}

void TFrmJMei::TblJMeiAfterPost() {
    ShowRecordCount();
}

void TFrmJMei::TblJMeiBeforeDelete() {
    const int code = TblJMei.field("fCD").asInteger();
    // The code decides, not the position in the grid: 3 is refused, 4 can be deleted. The
    // exception is what stops the deletion; the message alone would not.
    if (code >= 1 && code <= 3) {
        ui::Message m;
        m.text = kCannotDelete;
        m.kind = ui::MessageKind::Warning;
        m.beep = false;
        ui::messageBox(m);
        throw ui::Abort();
    }
}

void TFrmJMei::BtnOkClick() {
    // With no set to choose, the header keeps its captions.
    if (target_ != nullptr && TblJMei.active() && !TblJMei.isEmpty()) {
        db::Table& header = target_->HeaderTable();
        header.edit();
        for (int i = 1; i <= 6; ++i) {
            const std::string n = std::to_string(i);
            // Fields pair by number, fMei1 to fJyo1 up to 6, and replace the header's present
            // values.
            header.field("fJyo" + n).setValue(TblJMei.field("fMei" + n).value());
        }
    }
    accept();
}

}  // namespace masters
