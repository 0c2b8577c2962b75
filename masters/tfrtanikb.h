// The master dialog of the unit codes used by the price publication files.
#pragma once

#include "masters/codemaster.h"
#include "masters/unittable.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "建設物価単位設定": the unit codes of the price publication files, "TaniTbl.db" in the work folder (codes 1
// to 99).
class TFrTaniKB : public CodeMasterForm {
public:
    explicit TFrTaniKB(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblTaniKB;

    void FormCreate();
    // After post and after delete.
    void TblTaniKBAfterDelete();
};

}  // namespace masters
