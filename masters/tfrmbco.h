// The master dialog of the remarks: those of the cover sheet or those of the detail lines.
#pragma once

#include <cstdint>

#include "masters/codemaster.h"

namespace core {
class TFrmDbm;
}

namespace masters {

// "備考設定" / "明細備考設定": the remarks "M6BCO.DB" or the detail remarks "M8MBC.DB" (the same
// fields `fBikCD`, `fBikou`). The dialog has no creation handler: SetRemarkKind chooses the table
// and opens it, and must be called before the dialog is shown.
class TFrmBco : public CodeMasterForm {
public:
    static constexpr std::int16_t kDetailRemarks = 1;

    explicit TFrmBco(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblBco;

    // 1: detail remarks; any other kind: remarks.
    void SetRemarkKind(std::int16_t kind);
    std::int16_t RemarkKind() const { return kind_; }

    void TblBcoAfterPost();
    void TblBcoAfterDelete();

private:
    std::int16_t kind_ = 0;
};

}  // namespace masters
