#include "printing/tfrmpmsg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/print/printers.h"
#include "platform/ui/runprogress.h"
#include "printing/tfrmqr0.h"

namespace printing {

namespace {

constexpr int kPMsgWidth = 328;
constexpr int kPMsgHeight = 89;
constexpr int kPMsgLabelHeight = 16;

QLabel* centredLabel(QWidget* parent, int top) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setGeometry(0, top, kPMsgWidth, kPMsgLabelHeight);
    return label;
}

}  // namespace

TFrmPMsg::TFrmPMsg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("印刷中..."));
    setFixedSize(kPMsgWidth, kPMsgHeight);
    LMsg1 = centredLabel(this, 6);
    LName = centredLabel(this, 22);
    LPrt = centredLabel(this, 38);
    Button1 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button1->setGeometry((kPMsgWidth - 75) / 2, 58, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kPMsgWidth / 2, kPMsgHeight / 2));
    }
    FormCreate();
}

void TFrmPMsg::FormCreate() {
    LPrt->setText(QString::fromStdString(print::printerName(print::currentPrinter())));
    ShowPage(1);
}

void TFrmPMsg::ShowPage(int n) {
    LMsg1->setText(QStringLiteral("現在 ") + QString::number(n) + QStringLiteral(" ﾍﾟｰｼﾞを処理中です。"));
}

TFrmPMsg2::TFrmPMsg2(QWidget* parent) : TFrmPMsg(parent) {
    setWindowTitle(QStringLiteral("FrmPMsg2"));
    // During a run only this dialog takes input: the other windows wait until the run is over.
    setWindowModality(Qt::ApplicationModal);
    disconnect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TFrmPMsg2::Button1Click);
    installEventFilter(this);
    Button1->installEventFilter(this);
}

void TFrmPMsg2::Button1Click() {
    if (Report != nullptr) {
        if (Report->Running() && !Report->PreviewMode) {
            Report->AbortPrinterJob();
        }
        Report->Tag = kRunCancelled;
    }
    QCoreApplication::processEvents();
}

void TFrmPMsg2::FormClose() {}

void TFrmPMsg2::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

bool TFrmPMsg2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            cancelKey_ = true;
            return true;
        }
        // Escape would hide the dialog and leave the run without its cancel button.
        if (key == Qt::Key_Escape) {
            return true;
        }
    }
    return TFrmPMsg::eventFilter(watched, event);
}

void TFrmPMsg2::ShowPage(int PageNo) {
    TFrmPMsg::ShowPage(PageNo);
    LMsg1->repaint();
}

void TFrmPMsg2::ShowCount(std::size_t done, std::size_t total, std::string_view unit) {
    if (!counting_ || count_.total() != total) {
        if (!counting_) {
            runName_ = LName->text();
        }
        counting_ = true;
        count_.begin({}, std::string(unit), total);
    }
    count_.advance(done);
    // A run of many short rows would spend its time drawing the count: it is redrawn at intervals,
    // and at the last row.
    if (count_.redrawDue(std::chrono::steady_clock::now()) || done == total) {
        LName->setText(runName_ + QStringLiteral("　") + QString::fromStdString(count_.countText()));
    }
}

bool TFrmPMsg2::CancelKeyPressed() {
    // While the dialog is shown it alone takes input. Closed, it can no longer keep the other
    // windows from acting in the middle of the run: only their painting goes on then.
    QCoreApplication::processEvents(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    const bool pressed = cancelKey_;
    cancelKey_ = false;
    return pressed;
}

void TFrmPMsg2::Dismiss() {
    hide();
}

}  // namespace printing
