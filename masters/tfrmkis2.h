// The master dialog of the formulas of automatically calculated items.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/codemaster.h"
#include "masters/formularules.h"
#include "platform/db/table.h"
#include "platform/ui/tablemodel.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TZEGrid;

namespace core {
class TFrmDbm;
}
namespace ui {
class DataSource;
}

namespace masters {

class DBNavigator;

// --- what both formula dialogs share ------------------------------------------------------------

// The key filter of a grid whose formula columns are fSiki1 and fSiki2: true (after a beep) when
// `key`, typed into column `field`, is refused.
bool FormulaCellKeyRefused(const std::string& field, char32_t key, std::string_view letters);

// One row of a legend grid below its heading row: the letter (a dash for a divider) and caption.
struct LegendRow {
    std::string letter;
    std::string caption;
};

// Fills a legend grid: heading row 0 ("計算式記号" over the captions), then one row per letter;
// row heights share the client height and the caption column takes the client width.
void FillLegend(QTableWidget& grid, const std::vector<LegendRow>& rows);
// A legend grid: two columns, no headers, cells inset by two pixels, letters centred. It takes no
// focus: entering it runs `onEnter`, which hands the focus to the data grid.
QTableWidget* CreateLegend(QWidget* parent, int rows, std::function<void()> onEnter);

// --- the auto-calculated item formulas ----------------------------------------------------------

// "自動計算品番設定": maintains the auto-calculated item formulas "M6KIS.DB" through the data
// module's TblKis. Created, shown modally and freed by the main window; nothing goes in or out.
class TFrmKis2 : public QDialog {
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

    TZEGrid* DBGrd1 = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QPushButton* Button1 = nullptr;
    QStatusBar* StBar1 = nullptr;
    ui::DataSource* DsrKis = nullptr;

    QString panelText(int panel) const;
    // Whether a field must be given before the row posts (the four range fields of kind 1 only
    // while the row's kind is 1), and whether the range columns are read-only now.
    bool required(std::string_view field) const;
    bool rangeColumnsReadOnly() const { return rangeReadOnly_; }

    void FormCreate();
    void FormClose();
    void DBGrd1ColEnter();
    bool DBGrd1KeyDown(int key);
    bool DBGrd1KeyPress(char32_t key);
    void StrGrd1Enter();
    void TblKisfSiki1SetText(db::Field field, std::string_view text);
    void TblKisfSyuTaiGetText(db::Field field, std::string& text);
    void TblKisfSyuTaiSetText(db::Field field, std::string_view text);
    void TblKisfKeiKuGetText(db::Field field, std::string& text);
    void TblKisfKeiKuSetText(db::Field field, std::string_view text);
    void DsrKisDataChange();
    void TblKisBeforePost();
    void TblKisAfterPost();
    void TblKisAfterDelete();

    // Closing posts a row that was typed but not posted (a refusal keeps the dialog open), then
    // closes the table.
    void done(int result) override;

private:
    void applyRangeRule(int kind);
    void setRangeReadOnly(bool readOnly);
    std::vector<ui::GridColumn> gridColumns() const;

    db::Table& tblKis_;
    void setRequired(std::string_view field, bool required);
    void showRecordCount();

    std::vector<FieldRule> rules_;
    std::array<QLabel*, 2> panels_{};
    bool rangeReadOnly_ = false;
    bool closed_ = false;
    int lastKey_ = 0;
};

}  // namespace masters
