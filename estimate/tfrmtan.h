// The bulk conversion dialogs: unit prices or costs, quantities and labour factors of a line range.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace estimate {

class RangeConversion;
class TFrmMis;

// The common part of the bulk conversions: the line range, the rate in per cent and the rounding
// digit, checked by the base OK. Each dialog converts the lines of the item shown in the window
// itself, with an undo snapshot first, and closes on success.
class TFrmTan : public QDialog {
    Q_OBJECT

public:
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr;
    QLineEdit* Edit1 = nullptr;  // first line
    QLineEdit* Edit2 = nullptr;  // last line
    QLineEdit* Edit3 = nullptr;  // rate in per cent
    QLineEdit* Edit4 = nullptr;  // rounding digit
    QComboBox* Combo1 = nullptr;
    QPushButton* Button2 = nullptr;  // "OK"
    QPushButton* Button1 = nullptr;  // "ｷｬﾝｾﾙ"

    int FStartRow = 0;
    int FEndRow = 0;
    int FRate = 100;
    std::optional<int> FDigits;
    bool FFailed = false;

    // The base OK: checks and fills in the range, the rate and the digit; sets FFailed after its
    // message when they are wrong.
    void Button2Click();

protected:
    TFrmTan(TFrmMis& window, const QString& caption, bool rateTakesMinus);
    // Lays out the rows added by a member below the common ones, above the buttons.
    void finishLayout(QWidget* extra);
    // The member's OK: the base OK, the member's checks, then the conversion.
    virtual void okClicked() = 0;
    // Runs `convert` on the window's document in the frame of the range commands and closes with
    // OK; an error is shown and the dialog stays open with the estimate as it was.
    void convertLines(const std::function<void(RangeConversion&, int item)>& convert);

    TFrmMis& window_;

private:
    void FormCreate();
};

// 単価一括変換 / 原価一括変換.
class TFrmTan1 : public TFrmTan {
    Q_OBJECT

public:
    // `unitPrice`: 単価一括変換; else 原価一括変換.
    TFrmTan1(TFrmMis& window, bool unitPrice);

    QWidget* RgFuku = nullptr;  // "複合値計算で使用する単価、原価、歩掛"
    QRadioButton* RgFukuItem[3] = {};

    void Combo1Change();
    void Button2Click();

protected:
    void okClicked() override { Button2Click(); }

private:
    bool unitPrice_;
};

// 数量一括変換: both quantities.
class TFrmTan2 : public TFrmTan {
    Q_OBJECT

public:
    explicit TFrmTan2(TFrmMis& window);
    void Button2Click();

protected:
    void okClicked() override { Button2Click(); }
};

// 見積数量一括変換 / 原価数量一括変換: one quantity from the source chosen in Combo1.
class TFrmTan3 : public TFrmTan {
    Q_OBJECT

public:
    // `toCost`: 原価数量一括変換 (the cost quantity is written, the source starts on "原価数");
    // else 見積数量一括変換.
    TFrmTan3(TFrmMis& window, bool toCost);
    void Button2Click();

protected:
    void okClicked() override { Button2Click(); }

private:
    bool toCost_;
};

// 歩掛一括変更: the labour factor, rounded to three decimals as Combo2 says.
class TFrmTan4 : public TFrmTan {
    Q_OBJECT

public:
    explicit TFrmTan4(TFrmMis& window);

    QComboBox* Combo2 = nullptr;  // "四捨五入", "切り捨て", "切り上げ"

    void Button2Click();

protected:
    void okClicked() override { Button2Click(); }
};

}  // namespace estimate
