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
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"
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

// The letters a formula of "M6KIS.DB" may hold, and those of "M6FUK.DB". The composite formulas
// pass any letter A-V through the check but only their legend letters through the keyboard.
inline constexpr std::string_view kKisLetters = "ABCDEFGHIJKLMNOPQRSTV";
inline constexpr std::string_view kFukCheckLetters = "ABCDEFGHIJKLMNOPQRSTUV";
inline constexpr std::string_view kFukKeyLetters = "ABCDEFGHIJKLMQRSTUV";

// True when `text` breaks the formula syntax: a character outside the operators, digits and
// `letters`, unbalanced parentheses, a first character that is an operator, a closing parenthesis
// or a point, a forbidden pair of neighbours, or a division by a literal zero. `text` is upper-cased
// and not empty. Nothing is required after the last character, and the order of the parentheses
// is not examined: evaluation (core/formulas.h) reports what the check lets through.
bool FormulaHasError(std::string_view text, std::string_view letters);

// Whether a typed character may go into a formula cell: Backspace, Tab, Enter, Escape, the
// operators, digits and point, and `letters` in either case.
bool FormulaKeyAccepted(char32_t key, std::string_view letters);

// The key filter of a grid whose formula columns are fSiki1 and fSiki2: true (after a beep) when
// `key`, typed into column `field`, is refused.
bool FormulaCellKeyRefused(const std::string& field, char32_t key, std::string_view letters);

// The set-text rule of a formula field: empty clears it; otherwise the text upper-cased is stored,
// unless it breaks the syntax of `letters` or is longer than the field (cutting it would make it
// another formula): then "\r\n" + `label` + "入力の誤り" is shown and the silent abort thrown.
void SetFormulaText(db::Field field, std::string_view text, std::string_view letters,
                    const std::string& label);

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

// The pick lists of the range kind ("範 囲") and of the recalculation choice ("ｵｰﾄ").
inline constexpr std::array<std::string_view, 3> kSyuTaiPickList = {"1.ｺｰﾄﾞ", "2.材料", "3.経費"};
inline constexpr std::array<std::string_view, 3> kKeiKuPickList = {"1.再計算しない", "2.再計算する",
                                                                   "3.自動計算"};

// The value a typed text stores: 1 for an empty text, the position of a pick-list entry, else the
// text as an integer (std::runtime_error when it is none; the field's limits apply afterwards).
int PickListValue(std::string_view text, const std::array<std::string_view, 3>& list);
// The text a stored value shows: its pick-list entry for 1-3, else nothing.
std::string PickListText(const db::Field& field, const std::array<std::string_view, 3>& list);

// The first failing range test of a "M6KIS.DB" row of range kind 1 (empty numbers count as 0);
// nothing for other kinds.
struct RangeFailure {
    std::string message;
    ui::MessageKind kind = ui::MessageKind::Error;
    std::string field;  // where the focus goes
};
std::optional<RangeFailure> CheckKisRanges(db::Table& tblKis);

// The guidance text of a grid column of TFrmKis2 (status panel 0).
std::string KisGuidance(int column);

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
