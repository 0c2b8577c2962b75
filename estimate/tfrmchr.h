// The cost breakdown chart of the material summary: a pie of its amounts and a bar of their split.
#pragma once

#include <QDialog>
#include <functional>

#include "estimate/costchart.h"

class QChart;
class QChartView;
class QPieSeries;
class QPushButton;

namespace estimate {

class CostBar;

// "グラフ表示": the cost breakdown chart of the current estimate's material summary. It reads the
// summary and changes nothing.
class TFrmChr : public QDialog {
    Q_OBJECT

public:
    // `printerSetup` runs the main window's printer set-up for the whole page range with one copy
    // and answers whether it was confirmed; the chart then prints on print::currentPrinter().
    TFrmChr(const CostChart& chart, std::function<bool()> printerSetup, QWidget* owner);
    ~TFrmChr() override;

    void FormCreate();
    void b3DClick();
    void bTitleClick();
    void Button1Click();
    void bLegendClick();
    void bMarkClick();
    void bPrintClick();
    void bCopyClick();

    // The pie as a picture, at the chart view's size.
    QPixmap pieImage() const;
    LegendPlace legendPlace() const { return legendPlace_; }
    bool view3D() const { return view3D_; }

    QChartView* Chart1 = nullptr;
    QChart* chart1 = nullptr;
    QPieSeries* Series1 = nullptr;
    CostBar* Chart2 = nullptr;
    QPushButton *b3D = nullptr, *bTitle = nullptr, *Button1 = nullptr, *bLegend = nullptr, *bMark = nullptr,
                *bPrint = nullptr, *bCopy = nullptr, *bClose = nullptr;

private:
    void paintSlices();

    CostChart chart_;
    std::function<bool()> printerSetup_;
    bool view3D_ = true;
    LegendPlace legendPlace_ = LegendPlace::Right;
};

}  // namespace estimate
