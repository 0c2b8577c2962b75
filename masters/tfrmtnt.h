// The master dialog of the persons in charge.
#pragma once

#include <string_view>

#include "masters/codemaster.h"
#include "platform/db/tabledef.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "担当者設定": the persons in charge "M6TNT.DB".
class TFrmTnt : public CodeMasterForm {
public:
    explicit TFrmTnt(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblTnt;

    void FormCreate();
    void TblTntAfterPost();
    void TblTntAfterDelete();
};

}  // namespace masters
