// The master dialog of the suppliers.
#pragma once

#include <string_view>

#include "masters/codemaster.h"
#include "platform/db/tabledef.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "発注先設定": the suppliers "M6HAT.db"; the code is not required (the primary key decides about a row
// without one).
class TFrmHat : public CodeMasterForm {
public:
    explicit TFrmHat(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblHat;

    void FormCreate();
    // After post and after delete.
    void TblHatAfterDelete();
};

}  // namespace masters
