// The price calculators of the estimate window: ranges, percentages, labour and composite prices.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/amountrows.h"
#include "estimate/pricecalc.h"

class QComboBox;
class QLabel;
class QShowEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace core {
class FormulaHost;
}  // namespace core
namespace db {
class Table;
}  // namespace db

// The range dialog and the price calculators of the estimate window. Each is created for one
// command, set up, shown modally and destroyed; a calculator hands back the result it shows.
namespace estimate {

// The row-range input "範囲入力": a first and a last line number up to SetMaxRow's maximum.
class TFrmHani1 : public QDialog {
    Q_OBJECT

public:
    explicit TFrmHani1(QWidget* parent = nullptr);

    void SetMaxRow(int maximum) { maxRow_ = maximum; }
    // The range accepted by OK.
    std::pair<int, int> Range() const { return range_; }

    QLabel* Label1 = nullptr;  // "計算範囲"; a caller may retitle it
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    void Button1Click();

private:
    int maxRow_ = 0;
    std::pair<int, int> range_{0, 0};
};

// The range dialog over `parent` with `maximum` lines, pre-filled with `first`..`last` when they
// are above 0 and captioned `label`; the range chosen, or nothing when cancelled. `run` shows the
// dialog modally (its owner's runner, which gives the keys back); empty: exec().
std::optional<std::pair<int, int>> AskRange(QWidget* parent, int maximum, int first, int last,
                                            const char* label = "計算範囲",
                                            const std::function<int(QDialog&)>& run = {});

// What the calculators share: the result shown, which OK hands back, and the refusal of OK
// while none is shown.
class PriceCalcDialog : public QDialog {
    Q_OBJECT

public:
    // The result shown; valid after OK.
    double FResult() const { return shown_.value_or(0); }
    bool HasResult() const { return shown_.has_value(); }

protected:
    PriceCalcDialog(int fHasu, QWidget* parent);
    // Lays out the rows of the dialog above its OK and cancel buttons.
    void finishLayout(QLayout* rows);
    // Shows `result` (rounded) in `target` with `format`, or clears it.
    void showResult(QLabel* target, const char* format, std::optional<double> result);
    // A percentage or factor entry changed: empty clears the result, "-" alone keeps it, a
    // number shows `result` of it; a text that is no number throws the conversion error and the
    // result keeps its value.
    void entryChanged(const QLineEdit* entry, QLabel* target, const char* format,
                      const std::function<double(double)>& result);
    // OK: closes when a result is shown, else refuses naming the entry at fault.
    void okClicked();
    // The boxes the user types into, in order, with the names a refusal gives them; the first
    // that takes the keys has them when the dialog opens.
    struct Entry {
        QLineEdit* edit;
        std::function<std::string()> name;
    };
    void setEntries(std::vector<Entry> entries) { entries_ = std::move(entries); }
    // The refusal of OK: "数値入力の誤り" with the name of the first entry that holds no number,
    // which then has the keys with its text selected.
    void refuseEntry();
    void showEvent(QShowEvent* event) override;
    int fHasu_;
    std::optional<double> shown_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;

private:
    std::vector<Entry> entries_;
};

// 単価・原価計算（範囲×％）: a sum over a line range × a percentage or a factor.
class TFrmKei1 : public PriceCalcDialog {
    Q_OBJECT

public:
    explicit TFrmKei1(int fHasu, QWidget* parent = nullptr);

    // The lines are those of item `kouNo` of estimate `misNo`, read afresh by every SumRange; the
    // line `typing` edits counts as typed (see ReadItemLines).
    void OpenItemLines(const core::CalcTables& tables, const std::string& misNo, int kouNo,
                       db::Table* typing = nullptr);
    // The seven sums over LStrGyo..LEndGyo, shown with the result.
    void SumRange();
    std::array<double, kRangeSumCount> Sums() const { return sums_; }

    QLabel* LStrGyo = nullptr;
    QLabel* LEndGyo = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* LSu = nullptr;
    QLabel* LSiki = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* LKin = nullptr;
    QPushButton* Button3 = nullptr;  // "範囲変更"

    void Combo1Change();
    void Edit3Change();
    void Button3Click();

private:
    std::optional<core::CalcTables> tables_;
    std::string misNo_;
    int kouNo_ = 0;
    db::Table* typing_ = nullptr;
    std::array<double, kRangeSumCount> sums_{};
};

// 単価・原価計算（合計×％）: a total over the item's other lines × a percentage.
class TFrmKei2 : public PriceCalcDialog {
    Q_OBJECT

public:
    // `bunMei1`, `bunMei2`: the names of the two extra cost groups of the settings record.
    TFrmKei2(int fHasu, const std::string& bunMei1, const std::string& bunMei2, QWidget* parent = nullptr);

    // The thirteen totals of item `kouNo` without line `currentLine`.
    void SumItem(const core::CalcTables& tables, const std::string& misNo, int kouNo, int currentLine);
    std::array<double, kItemSumCount> Sums() const { return sums_; }

    QComboBox* Combo1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the total chosen
    QLineEdit* Edit3 = nullptr;  // the percentage
    QLabel* LKin = nullptr;

    void Combo1Change();
    void Edit3Change();

private:
    std::array<double, kItemSumCount> sums_{};
};

// 労務費 計算: a labour-factor total × a labour unit price.
class TFrmRoum1 : public PriceCalcDialog {
    Q_OBJECT

public:
    explicit TFrmRoum1(int fHasu, QWidget* parent = nullptr);

    // The five labour unit prices of the header row and the four factor totals of item `kouNo`,
    // the line `typing` edits as typed (see ReadItemLines).
    void LoadItem(const std::array<double, 5>& labourPrices, const core::CalcTables& tables,
                  const std::string& misNo, int kouNo, db::Table* typing = nullptr);
    std::array<double, kLabourSumCount> Sums() const { return sums_; }
    // The labour unit price entered (Edit2) in the money form; valid after OK.
    double LabourPrice() const;

    QComboBox* Combo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* LKin = nullptr;

    void Combo1Change();
    void Combo2Change();
    void EditChange();

private:
    std::array<double, kLabourSumCount> sums_{};
    std::array<double, 5> prices_{};
};

// 単価・原価計算（金額×％）and its siblings: one value × a percentage or a factor.
class TFrmKei3 : public PriceCalcDialog {
    Q_OBJECT

public:
    explicit TFrmKei3(int fHasu, QWidget* parent = nullptr);

    // Sets the dialog up for the menu item `sender` (MnKinP, MnTanP, MnGenP, MnTeiP, MnKakeP) on
    // the current line of `line`.
    void Prepare(const QObject* sender, db::Table& line);

    QLabel* LTitle = nullptr;
    QComboBox* Combo1 = nullptr;  // the factor, for MnKakeP
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;  // "％＝" or "＝"
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;

    void Combo1Change();
    void EditChange();
    // OK: both entries must hold numbers.
    void BtnOkClick();

private:
    std::optional<double> compute(bool beepOnError);
    std::array<std::optional<double>, 5> factors_{};
};

// 複合単価に変更: the composite price of the current line from master or entered values.
class TFrChgFuku : public QDialog {
    Q_OBJECT

public:
    // The tables: the window's line and header rows, and the data module's categories,
    // composite formulas and settings record. `unitPrice`: the unit-price column is selected.
    struct Tables {
        db::Table& line;
        db::Table& header;
        db::Table& categories;
        db::Table& formulas;
        db::Table& settings;
    };
    TFrChgFuku(Tables tables, bool unitPrice, core::FormulaHost& host, QWidget* parent = nullptr);

    // The price; valid when the dialog closed with OK.
    double FResult() const { return result_; }

    QRadioButton* RgTanMaster = nullptr;   // "マスタ単価で複合値を計算"
    QRadioButton* RgTanEntered = nullptr;  // "入力単価で複合値を計算"
    QPushButton* Button1 = nullptr;        // "OK"
    QPushButton* Button2 = nullptr;        // "ｷｬﾝｾﾙ"

    // OK: a missing category or formula is named in a message and the dialog closes without a
    // result, so the cell keeps its value.
    void Button1Click();

private:
    Tables tables_;
    bool unitPrice_;
    core::FormulaHost& host_;
    double result_ = 0;
};

}  // namespace estimate
