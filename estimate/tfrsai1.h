// The options of the estimate's full recalculation: whether and how composite unit prices are redone.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace estimate {

// The options of the recalculation command "再計算": whether composite unit prices are
// re-evaluated, and from which values. Created, shown modally and destroyed by the command.
class TFrSai1 : public QDialog {
    Q_OBJECT

public:
    explicit TFrSai1(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "複合単価ｵﾌﾟｼｮﾝ"
    QCheckBox* CbFuku1 = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* RbFuk1 = nullptr;
    QRadioButton* RbFuk2 = nullptr;
    QRadioButton* RbFuk3 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    // Set by OK: 0 composite prices kept, 1 master values, 2 master values or, where those are 0,
    // the entered ones, 3 entered values.
    std::int16_t FCompositeOption = 0;

    void CbFuku1Click();
    void Button1Click();
};

}  // namespace estimate
