/*
 * Lays out and drives the preview window of a report run. The constructor builds the widgets and
 * loads the first page; from then on the page and zoom handlers change page_, currentPage_, zoom_
 * or zoomMode_ and finish in FormShow, which turns that state into sizes, positions and the page
 * label. A resize replays the handler of the current zoom mode, so a fitted page follows the
 * window. The way the dialog closes is its result, which ShowPreviewWindow hands to its caller.
 */
#include "printing/tfrmprv2.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "printing/tfrmqr0.h"

namespace printing {

namespace {

constexpr int kToolBarHeight = 32;

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setMinimumWidth(32);
    return button;
}

QToolButton* iconButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint) {
    QToolButton* button = toolButton(parent, QString(), hint);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

}  // namespace

void PreviewImage::SetPage(const print::RecordedPage& page) {
    page_ = page;
    update();
}

void PreviewImage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // A page without a size would make the scale below divide by zero; it shows as a blank white
    // sheet instead.
    if (page_.size.width <= 0 || page_.size.height <= 0) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps the page's own units onto the widget, with a factor for each axis: a page 1600 units
    // wide in a widget of 800 pixels is drawn at 0.5. The zoom therefore takes effect through the
    // widget's size alone.
    painter.scale(static_cast<double>(width()) / page_.size.width,
                  static_cast<double>(height()) / page_.size.height);
    page_.play(painter);
}

TFrmPrv2::TFrmPrv2(const print::PreviewStore& pages, QWidget* parent) : QDialog(parent), pages_(pages) {
    setWindowTitle(QStringLiteral("印刷ﾌﾟﾚﾋﾟｭｰ"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedHeight(kToolBarHeight);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    BtnFit = toolButton(Panel1, QStringLiteral("Fit"), QStringLiteral("全体を収める"));
    BtnOrg = toolButton(Panel1, QStringLiteral("100"), QStringLiteral("100%に"));
    BtnHaba = toolButton(Panel1, QStringLiteral("幅"), QStringLiteral("幅を合わせる"));
    SpeedButton1 = iconButton(Panel1, QStyle::SP_MediaSkipBackward, QStringLiteral("最初のﾍﾟｰｼﾞ"));
    BtnPrev = iconButton(Panel1, QStyle::SP_MediaSeekBackward, QStringLiteral("前のﾍﾟｰｼﾞ"));
    BtnNext = iconButton(Panel1, QStyle::SP_MediaSeekForward, QStringLiteral("次のﾍﾟｰｼﾞ"));
    SpeedButton2 = iconButton(Panel1, QStyle::SP_MediaSkipForward, QStringLiteral("最後のﾍﾟｰｼﾞ"));
    Label1 = new QLabel(Panel1);
    Label1->setFrameShape(QFrame::Panel);
    Label1->setFrameShadow(QFrame::Sunken);
    Label1->setMinimumWidth(110);
    Label1->setAlignment(Qt::AlignCenter);
    BtnPrt = new QPushButton(QStringLiteral("印刷"), Panel1);
    Button1 = new QPushButton(QStringLiteral("閉じる"), Panel1);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnFit, BtnOrg, BtnHaba}) {
        bar->addWidget(w);
    }
    bar->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton1, BtnPrev, BtnNext, SpeedButton2}) {
        bar->addWidget(w);
    }
    bar->addSpacing(12);
    bar->addWidget(Label1);
    bar->addSpacing(12);
    bar->addWidget(BtnPrt);
    bar->addWidget(Button1);
    bar->addStretch(1);
    layout->addWidget(Panel1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    // The holder keeps the size FormShow gives it and the scroll bars follow from that; a
    // resizable widget would be stretched to the viewport.
    ScrollBox1->setWidgetResizable(false);
    sheetHolder_ = new QWidget;
    sheetHolder_->setAutoFillBackground(false);
    // Made before Panel2 so that it lies beneath it: of two overlapping siblings the later one is
    // drawn on top, which leaves just the shadow's edge visible.
    ShBack = new QFrame(sheetHolder_);
    ShBack->setAutoFillBackground(true);
    ShBack->setStyleSheet(QStringLiteral("background: black;"));
    Panel2 = new QFrame(sheetHolder_);
    Panel2->setFrameShape(QFrame::Box);
    Panel2->setLineWidth(1);
    Panel2->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    Image1 = new PreviewImage(Panel2);
    ScrollBox1->setWidget(sheetHolder_);
    // Wheel events reach the viewport first, so the filter sits there and not on the scroll area.
    ScrollBox1->viewport()->installEventFilter(this);
    layout->addWidget(ScrollBox1, 1);

    connect(BtnFit, &QToolButton::clicked, this, &TFrmPrv2::BtnFitClick);
    connect(BtnOrg, &QToolButton::clicked, this, &TFrmPrv2::BtnOrgClick);
    connect(BtnHaba, &QToolButton::clicked, this, &TFrmPrv2::BtnHabaClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmPrv2::SpeedButton1Click);
    connect(BtnPrev, &QToolButton::clicked, this, &TFrmPrv2::BtnPrevClick);
    connect(BtnNext, &QToolButton::clicked, this, &TFrmPrv2::BtnNextClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmPrv2::SpeedButton2Click);
    connect(BtnPrt, &QPushButton::clicked, this, &TFrmPrv2::BtnPrtClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // QDialog emits finished after reject as well as after done, so the page is released whichever
    // button ends the dialog.
    connect(this, &QDialog::finished, this, &TFrmPrv2::FormClose);
    // Has to come last: it lays out the first page and so uses the image, the panels, the scroll
    // box and the label.
    FormCreate();
}

// Image1 holds a page of its own, so it is handed the emptied one too; clearing page_ alone would
// leave the recording there.
void TFrmPrv2::FormClose() {
    page_ = {};
    Image1->SetPage(page_);
}

void TFrmPrv2::FormCreate() {
    ReadPage(0);
    currentPage_ = 1;
    // Taken from the first page and not updated again: both fitted zooms are worked out from this
    // width, whichever page is shown.
    pageWidth100_ =
        PreviewPageSize(page_.size.width, page_.size.height, page_.dpiX, page_.dpiY, kPreviewDpi, 100).Width;
    BtnHabaClick();
}

// The index counts from 0 while currentPage_ counts from 1. The caller sets currentPage_ itself
// and then calls FormShow, since neither the layout nor the label changes here.
void TFrmPrv2::ReadPage(int index) {
    page_ = pages_.page(index);
    Image1->SetPage(page_);
}

PreviewWindow TFrmPrv2::Window() const {
    return {width(), height(), Panel1->height()};
}

void TFrmPrv2::FormShow() {
    const PreviewSize panel =
        PreviewPageSize(page_.size.width, page_.size.height, page_.dpiX, page_.dpiY, kPreviewDpi, zoom_);
    Image1->setGeometry(0, 0, panel.Width, panel.Height);
    // Each layout starts again at the top left, so a page turn, a new zoom or a resize drops the
    // earlier scroll position.
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    const PreviewPoint place = PreviewPagePlace(zoomMode_, Window(), panel);
    // The scroll box scrolls as far as the page and its shadow reach.
    sheetHolder_->resize(std::max(0, place.Left + panel.Width + 2),
                         std::max(0, place.Top + panel.Height + 2));
    Panel2->setGeometry(place.Left, place.Top, panel.Width, panel.Height);
    // The shadow is the page's rectangle moved 2 pixels right and down, hence the 2 added to the
    // holder: with Left 10 and a page 800 wide, the shadow ends at 812, the holder's width.
    ShBack->setGeometry(place.Left + 2, place.Top + 2, panel.Width, panel.Height);
    Image1->update();
    Label1->setText(QStringLiteral("ﾍﾟｰｼﾞ: ") + QString::number(currentPage_) + QStringLiteral("/") +
                    QString::number(PageCount()));
}

void TFrmPrv2::FormResize() {
    switch (zoomMode_) {
        case PreviewZoomMode::Fit:
            BtnFitClick();
            break;
        case PreviewZoomMode::Actual:
            BtnOrgClick();
            break;
        case PreviewZoomMode::Width:
            BtnHabaClick();
            break;
    }
}

// Panel2's present size goes into the calculation, so a FormShow must have set it before;
// FormCreate sees to that by starting with the width fit.
void TFrmPrv2::BtnFitClick() {
    // A window too small for any page still shows it, at 1 %.
    zoom_ = std::max(1, FitZoom(Window(), {Panel2->width(), Panel2->height()}, pageWidth100_));
    zoomMode_ = PreviewZoomMode::Fit;
    FormShow();
}

void TFrmPrv2::BtnOrgClick() {
    zoom_ = 100;
    zoomMode_ = PreviewZoomMode::Actual;
    FormShow();
}

void TFrmPrv2::BtnHabaClick() {
    zoom_ = std::max(1, WidthZoom(Window(), pageWidth100_));
    zoomMode_ = PreviewZoomMode::Width;
    FormShow();
}

void TFrmPrv2::SpeedButton1Click() {
    ReadPage(0);
    currentPage_ = 1;
    FormShow();
}

void TFrmPrv2::BtnPrevClick() {
    if (currentPage_ > 1) {
        // From page 3 this reads index 1, the second page. On page 1 nothing is read and FormShow
        // just scrolls back to the top.
        ReadPage(currentPage_ - 2);
        --currentPage_;
    }
    FormShow();
}

void TFrmPrv2::BtnNextClick() {
    if (currentPage_ < PageCount()) {
        // Counted from 1, currentPage_ is already the index of the following page: on page 2,
        // index 2 is the third.
        ReadPage(currentPage_);
        ++currentPage_;
    }
    FormShow();
}

void TFrmPrv2::SpeedButton2Click() {
    ReadPage(PageCount() - 1);
    currentPage_ = PageCount();
    zoomMode_ = PreviewZoomMode::Actual;
    FormShow();
}

void TFrmPrv2::BtnPrtClick() {
    // Ends exec with 4 where reject gives 0, which is how the caller tells printing from closing.
    done(kPrintFromPreview);
}

void TFrmPrv2::MouseWheel(bool Down) {
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->setValue(WheelScrollPosition(bar->value(), Down, bar->maximum()));
}

void TFrmPrv2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmPrv2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

bool TFrmPrv2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            // Only the sign counts: a delta of -120 and one of -30 both scroll one step down.
            MouseWheel(delta < 0);
        }
        // Consumed even when delta is 0, so the scroll area does not add its own scrolling to the
        // step.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int ShowPreviewWindow(const print::PreviewStore& pages, QWidget* parent) {
    TFrmPrv2 window(pages, parent);
    // The resize that comes with maximising fits the width anew, since FormCreate left the mode at
    // Width.
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return window.exec();
}

}  // namespace printing
