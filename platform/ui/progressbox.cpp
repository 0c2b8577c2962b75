#include "platform/ui/progressbox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace ui {

namespace {

constexpr std::chrono::milliseconds kShowAfter{500};
// How long the box waits for the window system to show it, and to draw again what it covered.
constexpr std::chrono::milliseconds kExposeWait{500};
constexpr std::chrono::milliseconds kUncoverWait{100};

std::chrono::milliseconds defaultShowAfter() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOLT6_PROGRESS_SHOW_MS", &ok);
    return ok && ms >= 0 ? std::chrono::milliseconds(ms) : kShowAfter;
}

// Notes, while it lives, that a window of the program other than `own` was told to repaint what
// it shows.
class ExposeSeen final : public QObject {
public:
    explicit ExposeSeen(const QWindow* own) : own_(own) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ExposeSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
    ExposeSeen(const ExposeSeen&) = delete;
    ExposeSeen& operator=(const ExposeSeen&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched != own_) {
            seen = true;
        }
        return QObject::eventFilter(watched, event);
    }

    bool seen = false;

private:
    const QWindow* own_;
};

}  // namespace

ProgressBox::ProgressBox(QWidget* parent) : QDialog(parent), showAfter(defaultShowAfter()) {
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(360);
    auto* rows = new QVBoxLayout(this);
    LWhat = new QLabel(this);
    LCount = new QLabel(this);
    Bar = new QProgressBar(this);
    BtnStop = new QPushButton(QStringLiteral("中止"), this);
    BtnStop->setAutoDefault(false);
    rows->addWidget(LWhat);
    rows->addWidget(LCount);
    rows->addWidget(Bar);
    rows->addWidget(BtnStop, 0, Qt::AlignHCenter);
    connect(BtnStop, &QPushButton::clicked, this, &ProgressBox::stopClicked);
}

void ProgressBox::Begin(const std::string& what, const std::string& unit, std::size_t total) {
    count_.begin(what, unit, total);
    started_ = std::chrono::steady_clock::now();
    setWindowTitle(QString::fromStdString(what));
    LWhat->setText(QString::fromStdString(what) + QStringLiteral("..."));
    BtnStop->setEnabled(true);
    redraw();
    if (showAfter.count() <= 0) {
        appear();
    }
}

bool ProgressBox::Advance(std::size_t done) {
    count_.advance(done);
    const auto now = std::chrono::steady_clock::now();
    if (count_.redrawDue(now)) {
        redraw();
        if (!isVisible() && now - started_ >= showAfter) {
            appear();
        } else if (isVisible()) {
            // The box takes the clicks and keys meant for it; the other windows only repaint.
            QCoreApplication::processEvents();
        }
    }
    return !count_.stopped();
}

void ProgressBox::appear() {
    show();
    raise();
    BtnStop->setFocus();
    // A window system maps a new window in its own time: until it is exposed nothing painted
    // reaches the screen, and a run that ended meanwhile would leave an empty frame standing over
    // whatever the program does next. The box waits for it, within a bound, and paints at once.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() &&
           waited.elapsed() < kExposeWait.count()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);
    }
    repaint();
    QCoreApplication::processEvents();
}

void ProgressBox::End() {
    if (!isVisible()) {
        return;
    }
    // The windows it covered are drawn again before the caller goes on: a window system leaves
    // the box's last picture there until they are, and the program may have more to do (fill a
    // list of what the run found) before its next paint.
    ExposeSeen exposed(windowHandle());
    hide();
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (exposed.seen) {
            break;
        }
        QThread::msleep(2);
    } while (waited.elapsed() < kUncoverWait.count());
}

void ProgressBox::redraw() {
    LCount->setText(QString::fromStdString(count_.countText()));
    const int percent = count_.percent();
    if (percent < 0) {
        Bar->setRange(0, 0);  // busy: the total is not known
    } else {
        Bar->setRange(0, 100);
        Bar->setValue(percent);
    }
}

void ProgressBox::stopClicked() {
    count_.stop();
    BtnStop->setEnabled(false);
    LWhat->setText(QStringLiteral("中止しています..."));
}

void ProgressBox::reject() {
    // The box stays until the run has stopped: the run's End hides it.
    stopClicked();
}

void ProgressBox::closeEvent(QCloseEvent* event) {
    if (isVisible() && !count_.stopped()) {
        stopClicked();
    }
    event->ignore();
}

}  // namespace ui
