// The set-count question asked when the code of a set item is typed into the detail grid.
#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace estimate {

// "ｾｯﾄ数入力": asks how many sets of a set item to enter when its code is typed into the detail
// grid. Created, shown modally and destroyed by the code entry; it closes with OK only on a number,
// which SetCount() then gives.
class TFrmSetSu : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSetSu(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "この品番はｾｯﾄ品番です。"
    QLabel* Label2 = nullptr;  // "ｾｯﾄ数を入力してください。"
    QLabel* Label3 = nullptr;  // "ｾｯﾄ数"
    QLineEdit* eSu = nullptr;
    QPushButton* Button2 = nullptr;  // "OK"
    QPushButton* Button1 = nullptr;  // "ｷｬﾝｾﾙ"

    // The key filter of eSu: true when the key passes; a refused key beeps.
    bool eSuKeyPress(const QKeyEvent& event);
    // OK: closes with OK when eSu holds a number, else shows the conversion error and stays open.
    void Button2Click();

    // The count typed, valid after OK.
    double SetCount() const { return setCount_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double setCount_ = 0;
};

}  // namespace estimate
