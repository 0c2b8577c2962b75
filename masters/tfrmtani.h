// The master dialog of the units.
#pragma once

#include <string_view>

#include "masters/codemaster.h"
#include "platform/db/tabledef.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "単位設定": the units "M6TANI.DB" (codes 1 to 40).
class TFrmTani : public CodeMasterForm {
public:
    explicit TFrmTani(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblTani;

    void FormCreate();
    void TblTaniAfterPost();
    void TblTaniAfterDelete();
};

}  // namespace masters
