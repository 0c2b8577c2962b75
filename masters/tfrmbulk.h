// The dialogs of the item master window's bulk commands: code change, data delete, price and
// labour-factor change, and text replacement.
#pragma once

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/itembulk.h"
#include "masters/tfrmhani2.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace masters {

// The question before an empty percentage sets the selected rows to 0.
inline constexpr std::string_view kEmptyPercentageQuestion =
    "\r\n％が入力されていません。\r\n選択した行を 0 にしますか?";

// Runs a command on item rows under a progress box over `owner`; false (after telling the user
// that `what` was stopped) when the user stopped it and no row was changed.
bool RunStoppable(QWidget* owner, const std::function<void(ui::RunProgress&)>& change,
                  const std::string& what = "一括変更");

// "品名ｺｰﾄﾞ変更": moves a code range of one class to a new code, optionally renumbered.
class TFrmHani3 : public TFrmHani2 {
    Q_OBJECT

public:
    TFrmHani3(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder);

    DigitEdit* eNewHin = nullptr;  // "新ｺｰﾄﾞ"
    QCheckBox* cReNum = nullptr;   // "ｺｰﾄﾞを振り直す"
    std::int32_t LastCode = 0;     // the last row written

    void Button1Click() override;

private:
    ItemMasterTables tables_;
    std::filesystem::path workFolder_;
};

// "ﾃﾞｰﾀ削除": empties the checked fields of a code range.
class TFrmHani4 : public TFrmHani2 {
    Q_OBJECT

public:
    TFrmHani4(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder);

    // CMei … CTeika in the order of ClearField; all unchecked at the start.
    std::array<QCheckBox*, kClearFieldCount> Boxes{};
    QCheckBox* CheckBox(ClearField field) const { return Boxes[static_cast<std::size_t>(field)]; }
    ClearFields Fields() const;

    void Button1Click() override;

private:
    ItemMasterTables tables_;
    std::filesystem::path workFolder_;
};

// "単価一括変更" (also "原価一括変更", "定価一括変更"): target := source × percent, rounded.
class TFrmTan5 : public QDialog {
    Q_OBJECT

public:
    TFrmTan5(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder,
             std::vector<std::int32_t> codes);

    QLabel* Label2 = nullptr;              // "単価＝", "原価＝" or "定価＝"
    QComboBox* cTan = nullptr;             // the source
    DigitEdit* Edit1 = nullptr;            // the percentage
    QComboBox* cKeta = nullptr;            // "有効桁"
    std::array<QRadioButton*, 3> rGrp1{};  // "端数処理": 四捨五入, 切り捨て, 切り上げ
    QPushButton* Button1 = nullptr;        // "OK"
    QPushButton* Button2 = nullptr;        // "ｷｬﾝｾﾙ"

    void FormCreate();
    // The rounding mode: 1 half up, 2 truncate, 3 round up.
    int Mode() const;
    // The percentage, checked once before any row is touched; nothing (after the message) when
    // it is no integer.
    std::optional<Percentage> CheckedPercentage();
    virtual void Button1Click();
    double RoundResult(double v) const;

protected:
    ItemMasterTables tables_;
    std::filesystem::path workFolder_;
    std::vector<std::int32_t> codes_;
    QWidget* formula_ = nullptr;  // the row "Label2 cTan × Edit1 ％"
};

// "歩掛１一括変更": factor := factor × percent, to the decimals of "有効桁".
class TFrmKake1 : public TFrmTan5 {
    Q_OBJECT

public:
    TFrmKake1(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder,
              std::vector<std::int32_t> codes);

    QComboBox* CKake0 = nullptr;  // the target factor

    void Button1Click() override;
};

// "置換": replaces a text in the names, part numbers or units of the selected rows.
class TFrmRpl : public QDialog {
    Q_OBJECT

public:
    TFrmRpl(QWidget* parent, ItemMasterTables tables, std::filesystem::path workFolder,
            std::vector<std::int32_t> codes);

    QCheckBox* cHinmei = nullptr;
    QCheckBox* cHinban = nullptr;
    QCheckBox* cTani = nullptr;
    QLineEdit* eOldMoji = nullptr;
    QLineEdit* eNewMoji = nullptr;
    QCheckBox* cMoji = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();

private:
    ItemMasterTables tables_;
    std::filesystem::path workFolder_;
    std::vector<std::int32_t> codes_;
};

}  // namespace masters
