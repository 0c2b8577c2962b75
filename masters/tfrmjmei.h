// The master dialog of the condition-name sets, also used to copy a set into an estimate's header.
#pragma once

#include "masters/codemaster.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// What the condition-name choice needs of the estimate window: the header table of its document,
// positioned on the document's row. The choice puts the row into edit; the window posts it.
class ConditionNameTarget {
public:
    virtual ~ConditionNameTarget() = default;
    virtual db::Table& HeaderTable() = 0;
};

// "条件名設定": the condition-name sets "M6JYOMEI.DB" (codes 1 to 9999; rows 1 to 3 cannot be
// deleted). In selection mode ("条件名選択") "OK" copies the chosen set's six captions into the
// estimate's header.
class TFrmJMei : public CodeMasterForm {
public:
    explicit TFrmJMei(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblJMei;

    // Selection mode; the target must outlive the dialog's showing.
    void SetSelectionMode(ConditionNameTarget& target);

    void FormCreate();
    void BtnOkClick();
    // After post and after delete.
    void TblJMeiAfterPost();
    // Throws ui::Abort, after its message, for the rows 1 to 3.
    void TblJMeiBeforeDelete();

    static constexpr const char* kCannotDelete = "このﾚｺｰﾄﾞは削除できません";

private:
    ConditionNameTarget* target_ = nullptr;
};

}  // namespace masters
