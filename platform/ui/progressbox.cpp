#include "platform/ui/progressbox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr std::chrono::milliseconds kShowAfter{500};

std::chrono::milliseconds defaultShowAfter() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOLT6_PROGRESS_SHOW_MS", &ok);
    return ok && ms >= 0 ? std::chrono::milliseconds(ms) : kShowAfter;
}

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
    QCoreApplication::processEvents();
}

void ProgressBox::End() {
    hide();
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
