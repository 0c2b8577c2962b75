/*
 * Work left behind by a focus change is queued here and drained by runNow(), reached by whichever
 * comes first: the queued call that later() posts, or the application-wide event filter seeing an
 * input event. The filter is installed while exits are pending and taken off once the queue is
 * empty. running_ keeps a modal box's own event loop, opened by an exit, from starting a second
 * drain.
 */
#include "core/ui/deferredexit.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/ui/focusreturn.h"

namespace core {

DeferredExit::DeferredExit(QObject* parent) : QObject(parent) {}

DeferredExit::~DeferredExit() {
    watchInput(false);
}

// A control already in the queue keeps its first exit; the second one is discarded, so leaving it
// twice before the drain runs its check once.
void DeferredExit::later(QWidget* control, std::function<bool()> exit) {
    if (control == nullptr || !exit || pendingFor(control)) {
        return;
    }
    pending_.push_back({control, std::move(exit)});
    watchInput(true);
    QMetaObject::invokeMethod(
        this, [this] { runNow(); }, Qt::QueuedConnection);
}

bool DeferredExit::pendingFor(const QWidget* control) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [control](const Exit& e) { return e.control == control; });
}

void DeferredExit::drop() {
    pending_.clear();
    watchInput(false);
}

void DeferredExit::leaveWithout(QWidget* widget) {
    cancels_.emplace_back(widget);
}

// A nested call returns true at once, because the outer loop is still working through the same
// queue.
bool DeferredExit::runNow() {
    if (running_) {
        return true;
    }
    running_ = true;
    bool accepted = true;
    while (!pending_.empty()) {
        // The entry leaves the queue before it runs, so the exit may call later() or drop()
        // without disturbing the one in progress. An exit added meanwhile is picked up by this
        // same loop.
        Exit exit = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (!exit.control || exit.control->hasFocus() || !exit.control->isVisible()) {
            continue;
        }
        const QPointer<DeferredExit> self(this);
        accepted = exit.run();
        // The exit may have destroyed this object, for instance along with its dialog; no member
        // may be touched after that.
        if (!self) {
            return accepted;
        }
        if (!accepted) {
            // The keys are back in the refused control: what was left after it is left again later.
            pending_.clear();
            break;
        }
    }
    running_ = false;
    watchInput(!pending_.empty());
    return accepted;
}

void DeferredExit::watchInput(bool on) {
    if (on == watching_ || QCoreApplication::instance() == nullptr) {
        return;
    }
    watching_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool DeferredExit::eventFilter(QObject* watched, QEvent* event) {
    // While an exit runs, input passes freely, otherwise the box it opened could not be answered.
    if (pending_.empty() || running_ || !watched->isWidgetType()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            // Back in the control before it was left for good: it is still being typed into.
            std::erase_if(pending_, [](const Exit& e) { return !e.control || e.control->hasFocus(); });
            watchInput(!pending_.empty());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            break;
        default:
            return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press && std::any_of(cancels_.begin(), cancels_.end(), [target](const QPointer<QWidget>& w) {
            return w != nullptr && (w == target || w->isAncestorOf(target));
        })) {
        drop();
        return false;
    }
    const QPointer<QWidget> alive(target);
    const QPointer<DeferredExit> self(this);
    // Has to exist before runNow(), so that it covers the boxes the exits open.
    const ui::ModalNotice asked(target->window());
    const bool accepted = runNow();
    // The widget the event was meant for, or this object, is gone: true stops Qt from delivering
    // the event any further.
    if (!alive || !self) {
        return true;
    }
    if (!accepted) {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // no shortcut acts on a refused entry
        }
        return true;
    }
    return press && asked.seen();
}

}  // namespace core
