// The master dialog of the own-company names and addresses.
#pragma once

#include "masters/codemaster.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "自社名設定": the own-company rows "M8SYA.db" (the code is not required; the primary key decides
// about a row without one).
class TFrmSya : public CodeMasterForm {
public:
    explicit TFrmSya(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblSya;

    void FormCreate();
    // After post and after delete.
    void TblSyaAfterDelete();
};

}  // namespace masters
