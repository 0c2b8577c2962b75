// The master dialog of the formulas of automatically calculated items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "masters/formuladialog.h"
#include "masters/formularules.h"
#include "platform/db/table.h"
#include "platform/ui/tablemodel.h"

namespace core {
class TFrmDbm;
}
namespace ui {
class DataSource;
}

namespace masters {

// "自動計算品番設定": maintains the auto-calculated item formulas "M6KIS.DB" through the data
// module's TblKis. Created, shown modally and freed by the main window; nothing goes in or out.
class TFrmKis2 : public FormulaDialog {
    Q_OBJECT

public:
    TFrmKis2(core::TFrmDbm& dbm, QWidget* parent = nullptr);
    ~TFrmKis2() override;

    static bool CheckFormula(std::string_view text) { return FormulaHasError(text, kKisLetters); }

    // Grid columns: the fields in table order.
    enum Column {
        colCD1,
        colCD2,
        colMei,
        colSyuTai,
        colHSyuS,
        colHSyuE,
        colHinS1,
        colHinE1,
        colHinS2,
        colHinE2,
        colSiki1,
        colMaru1,
        colSiki2,
        colMaru2,
        colKeiKu,
        kColumnCount
    };
    static_assert(kColumnCount == kKisColumnCount);

    ui::DataSource* DsrKis = nullptr;

    // Whether a field must be given before the row posts (the four range fields of kind 1 only
    // while the row's kind is 1), and whether the range columns are read-only now.
    bool required(std::string_view field) const;
    bool rangeColumnsReadOnly() const { return rangeReadOnly_; }

    void FormCreate();
    void DBGrd1ColEnter();
    void TblKisfSiki1SetText(db::Field field, std::string_view text);
    void TblKisfSyuTaiGetText(db::Field field, std::string& text);
    void TblKisfSyuTaiSetText(db::Field field, std::string_view text);
    void TblKisfKeiKuGetText(db::Field field, std::string& text);
    void TblKisfKeiKuSetText(db::Field field, std::string_view text);
    void DsrKisDataChange();
    void TblKisBeforePost();
    void TblKisAfterPost();
    void TblKisAfterDelete();

private:
    void applyRangeRule(int kind);
    void setRangeReadOnly(bool readOnly);
    std::vector<ui::GridColumn> gridColumns() const;
    void setRequired(std::string_view field, bool required);

    db::Table& tblKis_;
    bool rangeReadOnly_ = false;
};

}  // namespace masters
