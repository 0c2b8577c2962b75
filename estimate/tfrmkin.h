// The amount setting dialog: brings an item's or the estimate's amount or cost to a target.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>

#include "estimate/amountsetting.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace estimate {

class TFrmMis;

// "金額設定": the target of the estimate amount or the cost amount of the item the window shows,
// the rounding of the new unit prices by band and the categories and items left alone. OK scales
// the material prices of the item and its sub-items (with an undo snapshot first) and closes.
class TFrmKin : public QDialog {
    Q_OBJECT

public:
    explicit TFrmKin(TFrmMis& window);

    // The document key and the item (0: the whole estimate) to work on; shows the current amount.
    void Init(const std::string& key, int kouNo);

    QComboBox* Combo1 = nullptr;          // "見積計", "原価計"
    QLineEdit* Edit1 = nullptr;           // the current amount
    QLineEdit* Edit2 = nullptr;           // the target
    std::array<QComboBox*, 6> ComboT{};   // ComboT1 to ComboT6
    std::array<QLineEdit*, 5> EdHsyCD{};  // EdHsyCD1 to EdHsyCD5
    std::array<QLineEdit*, 5> EdHinCD{};  // EdHinCD1 to EdHinCD5
    QPushButton* Button1 = nullptr;       // "OK"
    QPushButton* Button2 = nullptr;       // "ｷｬﾝｾﾙ"
    QPushButton* BtCalc = nullptr;        // "試算"
    QPushButton* BtNew = nullptr;         // "新規見積書"
    QPushButton* Button3 = nullptr;       // "初期設定に戻す"

    void Button1Click();
    // "試算": the amount setting on a scratch copy of the estimate, shown before and after in the
    // preview; its "確定" applies it as OK does. The copy's rows are removed in every case.
    void BtCalcClick();
    // "新規見積書": the amount setting on the scratch copy, which then becomes a new estimate window;
    // the estimate itself stays as it is.
    void BtNewClick();
    void Button3Click();
    void Combo1Change();

private:
    std::array<std::string, 10> boxes() const;
    // The checked entries as a request, or nothing after the refusal was shown.
    std::optional<AmountSettingRequest> checkedRequest();
    // 試算 (the preview) or 新規見積書 on the scratch copy.
    void scratchRun(bool newDocument);
    // OK's work; `tellMiss`: the user is told when the amount reached differs from the target.
    void apply(bool tellMiss);
    void tellMissedTarget(const std::string& key, const AmountSettingRequest& request, bool remainderLine);
    std::string settingsPath() const;
    void loadSettings();
    void SaveSettings();

    TFrmMis& window_;
    std::string key_;
    int kouNo_ = 0;
    std::array<double, 2> currentAmounts_{};
};

}  // namespace estimate
