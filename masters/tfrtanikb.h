// The master dialog of the unit codes used by the price publication files.
#pragma once

#include <string_view>

#include "masters/codemaster.h"
#include "platform/db/tabledef.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// The work-folder table of the price publications' unit codes.
inline constexpr std::string_view kTaniTbl = "TaniTbl.db";
// Its layout: `fCD` smallint (the key), `fTan` text 4. The dialog creates the table, empty, when the
// work folder lacks it.
const db::TableDef& TaniTblDef();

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
