// Changes the unit price and cost price of one item of the material summary in the estimate's lines.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TSaNumEdit;

namespace estimate {

struct SummaryPriceRow;

// "材料集計 単価変更": the item's code and name, its old unit price and cost price and the new ones.
// OK (Button1Click) closes with OK; the estimate window then changes the lines.
class TFrZaiTan1 : public QDialog {
    Q_OBJECT

public:
    // Filled from the summary row: old and new values both start at the row's prices.
    TFrZaiTan1(const SummaryPriceRow& row, QWidget* owner);

    void Button1Click();

    // The new values as typed (0 when empty).
    double NewPrice() const;
    double NewCost() const;

    QLineEdit *EdCD1 = nullptr, *EdName1 = nullptr, *EdOldTan = nullptr, *EdOldGen = nullptr;
    TSaNumEdit *EdNewTan = nullptr, *EdNewGen = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
};

}  // namespace estimate
