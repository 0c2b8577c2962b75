// The master dialog of the composite unit-price formulas and the constants L and M.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "masters/formuladialog.h"
#include "masters/formularules.h"
#include "platform/db/table.h"
#include "platform/ui/tablemodel.h"

class QPushButton;

namespace core {
class TFrmDbm;
}
namespace ui {
class DataSource;
}

class QKeyEvent;

namespace masters {

// "複合単価計算式設定": maintains the composite unit-price formulas "M6FUK.DB" through the data
// module's TblFuk, and the constants L and M of the settings record (the data module's TblDrv,
// which stays open). Created, shown modally and freed by the main window; nothing goes in or out.
class TFrmFuk1 : public FormulaDialog {
    Q_OBJECT

public:
    TFrmFuk1(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmFuk1() override;

    static bool CheckFormula(std::string_view text) { return FormulaHasError(text, kFukCheckLetters); }

    enum Column { colCD, colMei, colSiki1, colSiki2, colMaru1, colMaru2, kColumnCount };
    static_assert(kColumnCount == kFukColumnCount);
    // Legend rows of the constants.
    static constexpr int kRowL = 18;
    static constexpr int kRowM = 19;

    QPushButton* fFLSu1 = nullptr;  // "定数 Ｌ": edits the settings field of its own name
    QPushButton* fFMSu1 = nullptr;  // "定数 Ｍ"
    ui::DataSource* DsrFuk = nullptr;

    void FormCreate();
    void DBGrd1ColEnter();
    void TblFukfSiki1SetText(db::Field field, std::string_view text);
    void TblFukAfterPost();
    void TblFukAfterDelete();
    void fFLSu1Click(QPushButton* sender);

private:
    std::vector<ui::GridColumn> gridColumns() const;
    // Enter in the grid or its cell editor moves on as Tab does; true when it did.
    bool enterMovesOn(const QKeyEvent* event);

    db::Table& tblFuk_;
    db::Table& tblDrv_;
};

}  // namespace masters
