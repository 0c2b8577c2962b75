/*
 * Shows cost amounts as a pie chart with a two-part bar below it, and lets the user change the
 * look, print the pie or copy it. The pie is built once with the window; after that the handlers
 * change the chart objects in place. Those objects also hold the state, so the handlers ask them
 * whether the title, legend or labels are shown, while the shading and the legend's place have
 * fields of their own. The captions of the toggle buttons name what the next click does.
 */
#include "estimate/tfrmchr.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <stdexcept>

#include "platform/print/printers.h"
#include "platform/text/format.h"
#include "platform/ui/qtconvert.h"

namespace estimate {

// Chart2: the bar of materials (red) against expenses (green), each part labelled with its share.
class CostBar : public QWidget {
public:
    // Keeps its own copy of the chart data, so painting does not depend on the caller's object.
    // The height is fixed; the width follows the window, and paintEvent works out the split anew
    // each time.
    CostBar(const CostChart& chart, QWidget* parent) : QWidget(parent), chart_(chart) {
        setFixedHeight(34);
        setObjectName("Chart2");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QRect bar = rect().adjusted(8, 6, -8, -6);
        const double total = chart_.materials.value + chart_.expenses.value;
        // Materials take their share of the width, rounded to the nearest pixel: with a bar of
        // 200, materials 300 and expenses 100, the split is 150.5 cut to 150, and expenses get the
        // remaining 50. A total of 0 avoids the division, and the expenses colour fills the bar.
        const int split =
            total == 0 ? 0 : static_cast<int>(bar.width() * (chart_.materials.value / total) + 0.5);
        const auto part = [&p](const QRect& r, const QColor& colour) {
            if (r.width() <= 0) {
                return;
            }
            QLinearGradient shade(r.topLeft(), r.bottomLeft());
            shade.setColorAt(0, colour.lighter(150));
            shade.setColorAt(0.5, colour);
            shade.setColorAt(1, colour.darker(150));
            p.fillRect(r, shade);
        };
        const QRect materials(bar.left(), bar.top(), split, bar.height());
        const QRect expenses(bar.left() + split, bar.top(), bar.width() - split, bar.height());
        part(materials, Qt::red);
        part(expenses, Qt::green);
        p.setPen(palette().text().color());
        // With a thin pen drawRect reaches one pixel beyond the given width and height; taking 1
        // off each keeps the frame on the bar.
        p.drawRect(bar.adjusted(0, 0, -1, -1));
        // The labels sit on their parts, or at the bar's ends when a part is too narrow.
        p.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   ui::qs(chart_.materials.label));
        p.drawText(bar.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                   ui::qs(chart_.expenses.label));
    }

private:
    CostChart chart_;
};

namespace {

// The table has 12 colours and wraps round: slice 12 is red again like slice 0.
QColor sliceColour(int i) {
    static const QColor colours[] = {QColor(255, 0, 0),   QColor(0, 160, 0),     QColor(255, 255, 0),
                                     QColor(0, 0, 255),   QColor(255, 255, 255), QColor(128, 128, 128),
                                     QColor(255, 0, 255), QColor(0, 128, 128),   QColor(128, 0, 0),
                                     QColor(0, 255, 255), QColor(128, 128, 0),   QColor(192, 192, 192)};
    return colours[static_cast<std::size_t>(i) % std::size(colours)];
}

Qt::Alignment alignmentOf(LegendPlace place) {
    switch (place) {
        case LegendPlace::Left:
            return Qt::AlignLeft;
        case LegendPlace::Right:
            return Qt::AlignRight;
        case LegendPlace::Top:
            return Qt::AlignTop;
        case LegendPlace::Bottom:
            return Qt::AlignBottom;
    }
    // Reached only by a value outside the four cases; it gives the function a result on every
    // path.
    return Qt::AlignRight;
}

}  // namespace

TFrmChr::TFrmChr(const CostChart& chart, std::function<bool()> printerSetup, QWidget* owner)
    : QDialog(owner), chart_(chart), printerSetup_(std::move(printerSetup)) {
    setObjectName("FrmChr");
    setWindowTitle("グラフ表示");
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter
        // presses none of these.
        b->setAutoDefault(false);
        bar->addWidget(b);
    };
    button(b3D, "b3D", "2D(&D)");
    button(bTitle, "bTitle", "ﾀｲﾄﾙ無し(&T)");
    button(Button1, "Button1", "凡例位置(&I)");
    button(bLegend, "bLegend", "凡例無し(&H)");
    button(bMark, "bMark", "ﾏｰｶｰ無し(&M)");
    button(bPrint, "bPrint", "印刷(&P)...");
    button(bCopy, "bCopy", "ｺﾋﾟｰ(&B)");
    button(bClose, "bClose", "閉じる(&C)");
    bar->addStretch();
    layout->addLayout(bar);

    chart1 = new QChart;
    Chart1 = new QChartView(chart1, this);
    Chart1->setObjectName("Chart1");
    Chart1->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(Chart1, 1);
    Chart2 = new CostBar(chart_, this);
    layout->addWidget(Chart2);

    connect(b3D, &QPushButton::clicked, this, &TFrmChr::b3DClick);
    connect(bTitle, &QPushButton::clicked, this, &TFrmChr::bTitleClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmChr::Button1Click);
    connect(bLegend, &QPushButton::clicked, this, &TFrmChr::bLegendClick);
    connect(bMark, &QPushButton::clicked, this, &TFrmChr::bMarkClick);
    connect(bPrint, &QPushButton::clicked, this, &TFrmChr::bPrintClick);
    connect(bCopy, &QPushButton::clicked, this, &TFrmChr::bCopyClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TFrmChr::~TFrmChr() = default;

void TFrmChr::FormCreate() {
    chart1->setTitle("金額集計グラフ");
    QFont title("Noto Serif CJK JP");
    title.setPixelSize(16);
    chart1->setTitleFont(title);
    chart1->setTitleBrush(QBrush(Qt::blue));
    Series1 = new QPieSeries(chart1);
    // The total has to be summed before the first label is made, as each percentage is a share of
    // it.
    double total = 0;
    for (const ChartSlice& s : chart_.pie) {
        total += s.value;
    }
    QStringList legendTexts;
    for (const ChartSlice& s : chart_.pie) {
        const QString percent = ui::qs(SlicePercent(s.value, total));
        Series1->append(ui::qs(s.label) + " " + percent, s.value);
        legendTexts << ui::qs(s.label) + "  " + ui::qs(text::formatFloat("#,##0", s.value)) + "  " + percent;
    }
    Series1->setLabelsVisible(true);
    // The legend has markers for the series only once the chart holds it, so this comes before the
    // marker texts are set by index.
    chart1->addSeries(Series1);
    // The legend lists each value beside its name and percentage.
    const QList<QLegendMarker*> markers = chart1->legend()->markers(Series1);
    for (int i = 0; i < markers.size() && i < legendTexts.size(); ++i) {
        markers[i]->setLabel(legendTexts[i]);
    }
    chart1->legend()->setAlignment(alignmentOf(legendPlace_));
    chart1->legend()->setVisible(true);
    paintSlices();
}

// Colours each slice by its index, so switching the look keeps its base colour. It has to run
// again after view3D_ changes, since the brushes are set per slice.
void TFrmChr::paintSlices() {
    const QList<QPieSlice*> slices = Series1->slices();
    for (int i = 0; i < slices.size(); ++i) {
        const QColor colour = sliceColour(i);
        if (view3D_) {
            // The shaded look stands for the 3-D view: light from the upper left.
            QRadialGradient shade(QPointF(0.35, 0.35), 0.9);
            // ObjectMode scales the gradient to the slice's bounding box, so 0.35 means 35 percent
            // of its width and height, not pixels.
            shade.setCoordinateMode(QGradient::ObjectMode);
            shade.setColorAt(0, colour.lighter(160));
            shade.setColorAt(1, colour.darker(160));
            slices[i]->setBrush(shade);
            slices[i]->setBorderColor(colour.darker(200));
        } else {
            slices[i]->setBrush(colour);
            slices[i]->setBorderColor(Qt::black);
        }
    }
}

void TFrmChr::b3DClick() {
    view3D_ = !view3D_;
    b3D->setText(view3D_ ? "2D(&D)" : "3D(&D)");
    paintSlices();
}

void TFrmChr::bTitleClick() {
    // The title itself is the state: an empty one means hidden, and showing it writes the text
    // again.
    const bool shown = chart1->title().isEmpty();
    chart1->setTitle(shown ? "金額集計グラフ" : QString());
    bTitle->setText(shown ? "ﾀｲﾄﾙ無し(&T)" : "ﾀｲﾄﾙ有り(&T)");
}

void TFrmChr::Button1Click() {
    legendPlace_ = NextLegendPlace(legendPlace_);
    chart1->legend()->setAlignment(alignmentOf(legendPlace_));
}

void TFrmChr::bLegendClick() {
    const bool shown = !chart1->legend()->isVisible();
    chart1->legend()->setVisible(shown);
    bLegend->setText(shown ? "凡例無し(&H)" : "凡例有り(&H)");
}

void TFrmChr::bMarkClick() {
    // The first slice answers for all, because setLabelsVisible sets them together. Without slices
    // the result is false.
    const bool shown = !Series1->slices().isEmpty() && !Series1->slices().first()->isLabelVisible();
    Series1->setLabelsVisible(shown);
    bMark->setText(shown ? "ﾏｰｶｰ無し(&M)" : "ﾏｰｶｰ有り(&M)");
}

// Grabs the chart view alone, so the bar below it and the buttons are not in the picture.
QPixmap TFrmChr::pieImage() const {
    return Chart1->grab();
}

void TFrmChr::bCopyClick() {
    QApplication::clipboard()->setPixmap(pieImage());
}

void TFrmChr::bPrintClick() {
    hide();
    // The destructor brings the dialog back on each way out: setup refused, an exception, or the
    // finished print.
    struct ShowAgain {
        TFrmChr& w;
        ~ShowAgain() { w.show(); }
    } showAgain{*this};
    // A missing callback counts like a refused setup; it is tested first because calling an empty
    // std::function throws.
    if (!printerSetup_ || !printerSetup_()) {
        return;
    }
    QPrinter& printer = print::currentPrinter();
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error("印刷を開始できませんでした: " + print::printerName(printer));
    }
    // The printable area in device pixels at the printer's resolution; the render below stretches
    // the view over it without keeping its proportions.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    Chart1->render(&painter, QRectF(0, 0, page.width() - 1, page.height() - 1), QRect(),
                   Qt::IgnoreAspectRatio);
    painter.end();
}

}  // namespace estimate
