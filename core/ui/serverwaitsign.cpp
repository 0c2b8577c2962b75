/*
 * Tells the user that the program is held up by a database wait and drops their input meanwhile.
 * The constructor registers the object as the wait watcher. The first waiting() call of a wait
 * starts the sign, later calls refresh it, and each call ends by processing events so that the
 * windows repaint. ended() takes it all down again; waiting_ marks the span in which the hourglass
 * and the event filter are in place.
 */
#include "core/ui/serverwaitsign.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <chrono>

#include <string>

namespace core {

namespace {

// What a user does with the mouse, the keyboard or the window's close button.
bool isUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // A spontaneous close comes from the window system, that is, from the user; a close()
            // made by the program itself still goes through.
            return event->spontaneous();
        default:
            return false;
    }
}

std::string boxText(const db::ServerWait& wait) {
    using std::chrono::seconds;
    // The limit is rounded up and the elapsed time down: 1999 ms waited of 2500 ms reads as 1
    // second of at most 3.
    const long long limit = std::chrono::ceil<seconds>(wait.limit).count();
    const long long waited = std::chrono::duration_cast<seconds>(wait.waited).count();
    const std::string what = wait.connecting ? "ｻｰﾊﾞｰに接続しています。" : "ｻｰﾊﾞｰの応答を待っています。";
    return what + "\n" + wait.location + "\n(" + std::to_string(waited) +
           " 秒経過。他のﾜｰｸｽﾃｰｼｮﾝの使用中などで、最長 約" + std::to_string(limit) + " 秒待ちます)";
}

}  // namespace

ServerWaitSign::ServerWaitSign() : before_(db::setServerWaitWatcher(this)) {}

ServerWaitSign::~ServerWaitSign() {
    // Puts back the watcher found at construction, so watchers must be destroyed in the reverse
    // order of their creation. ended() then removes the filter and the hourglass if a wait is
    // still open.
    db::setServerWaitWatcher(before_);
    ended();
}

QLabel* ServerWaitSign::box() const {
    return box_ && box_->isVisible() ? box_.get() : nullptr;
}

void ServerWaitSign::waiting(const db::ServerWait& wait) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;  // no windows to show it in
    }
    if (!waiting_) {
        waiting_ = true;
        hourGlass_.emplace();
        QCoreApplication::instance()->installEventFilter(this);
    }
    if (wait.waited.count() >= kBoxAfterMs) {
        // The box is built once and reused by later waits. Its text changes with each call, its
        // size and place just when it appears.
        if (!box_) {
            box_ = std::make_unique<QLabel>();
            box_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
            box_->setFrameStyle(QFrame::Panel | QFrame::Raised);
            box_->setLineWidth(2);
            box_->setMargin(16);
            box_->setAlignment(Qt::AlignCenter);
            box_->setObjectName("ServerWaitSign");
        }
        box_->setText(QString::fromStdString(boxText(wait)));
        if (!box_->isVisible()) {
            box_->adjustSize();
            if (QWidget* window = QApplication::activeWindow()) {
                // Both centres are needed because move() takes the top left corner; adjustSize()
                // has to run first, as rect() depends on it.
                box_->move(window->geometry().center() - box_->rect().center());
            }
            box_->show();
        }
    }
    // Paints the windows and the sign. Timers wait for the end of the wait: what they start may
    // need the server the program is waiting on.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

void ServerWaitSign::ended() {
    if (!waiting_) {
        return;
    }
    waiting_ = false;
    if (box_) {
        box_->hide();
    }
    QCoreApplication::instance()->removeEventFilter(this);
    hourGlass_.reset();
}

bool ServerWaitSign::eventFilter(QObject* watched, QEvent* event) {
    if (waiting_ && isUserInput(event)) {
        return true;  // dropped: the program is busy, and a click must not act after the wait
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace core
