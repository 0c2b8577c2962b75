// The master dialog of the construction item names.
#pragma once

#include <string_view>

#include "masters/codemaster.h"
#include "platform/db/tabledef.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "工事項目名設定": the construction item names "M6KOM.DB".
class TFrmKom : public CodeMasterForm {
public:
    explicit TFrmKom(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblKom;

    void FormCreate();
    void TblKomAfterPost();
    void TblKomAfterDelete();
};

}  // namespace masters
