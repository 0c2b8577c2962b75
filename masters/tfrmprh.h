// The master dialog of the printed detail's column headings, also used to give an item its heading.
#pragma once

#include <string>
#include <string_view>

#include "masters/codemaster.h"

class QObject;

namespace core {
class TFrmDbm;
}

namespace masters {

// What the header choice needs of the estimate window: its document's construction-item table,
// positioned by the opener on the current construction item. The choice edits and posts that row;
// the opener refreshes the window's item labels afterwards.
class PrintHeaderTarget {
public:
    virtual ~PrintHeaderTarget() = default;
    virtual db::Table& ItemTable() = 0;
};

// The guidance of a field of "M8PRH.db", by field name; empty for a name that is no such field.
std::string PrintHeaderGuidance(std::string_view field);

// "明細印刷ﾍｯﾀﾞ設定": the detail print headers "M8PRH.db" (codes 1 to 99; 98 and 99 belong to
// the system and cannot be deleted). In selection mode ("明細印刷ﾍｯﾀﾞ選択") "OK" gives the current
// construction item the chosen header and "自動" the default header (0).
class TFrmPrh : public CodeMasterForm {
public:
    explicit TFrmPrh(core::TFrmDbm& dbm, QWidget* parent = nullptr);

    db::Table& TblPrh;
    QPushButton* BtnAuto = nullptr;  // "自動", selection mode only

    void SetSelectionMode(PrintHeaderTarget& target);

    void FormCreate();
    // The handler of "OK" and of "自動" (the sender tells which).
    void BtnOkClick(QObject* Sender);
    void TblPrhAfterPost();
    void TblPrhAfterDelete();
    // Throws ui::Abort, after its message, for the rows 98 and 99.
    void TblPrhBeforeDelete();

protected:
    std::string guidanceFor(int column) const override;

private:
    PrintHeaderTarget* target_ = nullptr;
};

}  // namespace masters
