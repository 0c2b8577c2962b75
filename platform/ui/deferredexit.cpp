#include "platform/ui/deferredexit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/focusreturn.h"

namespace ui {

DeferredExit::DeferredExit(QWidget* control, std::function<bool()> exit)
    : QObject(control), control_(control), exit_(std::move(exit)) {
    control_->installEventFilter(this);
}

DeferredExit::~DeferredExit() {
    if (filtering_) {
        qApp->removeEventFilter(this);
    }
}

void DeferredExit::watchInput() {
    const bool wanted = pending_ || swallowKey_;
    if (wanted != filtering_) {
        filtering_ = wanted;
        if (wanted) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }
}

void DeferredExit::skipFor(QWidget* control) {
    skipFor_.emplace_back(control);
}

void DeferredExit::leaveLater() {
    if (pending_ || running_) {
        return;
    }
    pending_ = true;
    swallowKey_ = false;
    watchInput();
    QMetaObject::invokeMethod(
        this, [this] { runPending(); }, Qt::QueuedConnection);
}

void DeferredExit::drop() {
    pending_ = false;
    watchInput();
}

bool DeferredExit::runPending() {
    if (!pending_) {
        return true;
    }
    drop();
    // A dialog closed meanwhile keeps nothing to check.
    if (!control_->window()->isVisible()) {
        return true;
    }
    running_ = true;
    const QPointer<DeferredExit> self(this);
    const bool accepted = exit_();
    if (self) {
        running_ = false;
    }
    return accepted;
}

bool DeferredExit::skipped(QObject* target) const {
    for (const QPointer<QWidget>& skip : skipFor_) {
        if (skip && target->isWidgetType() &&
            (target == skip.data() || skip->isAncestorOf(static_cast<QWidget*>(target)))) {
            return true;
        }
    }
    return false;
}

bool DeferredExit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                leaveLater();
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Back before the exit ran: the text is still being typed.
            drop();
        }
    }
    if (swallowKey_ && event->type() == QEvent::KeyPress) {
        // The key whose shortcut was held back for a refused entry goes nowhere either.
        swallowKey_ = false;
        watchInput();
        return true;
    }
    if (pending_ && watched->isWidgetType()) {
        return filterInput(static_cast<QWidget*>(watched), event);
    }
    return QObject::eventFilter(watched, event);
}

bool DeferredExit::filterInput(QWidget* target, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (skipped(target)) {
                drop();
                return false;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                drop();
                return false;
            }
            break;
        case QEvent::Shortcut:
        case QEvent::Wheel:
            break;
        default:
            return false;
    }
    // The input comes after the exit: it acts once that is done, unless the text was refused (the
    // keys are back in the control) or a question was answered meanwhile (a click belongs to
    // before it).
    const QPointer<QWidget> alive(target);
    const QPointer<DeferredExit> self(this);
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const ModalNotice asked(target->window());
    const bool accepted = runPending();
    if (!alive) {
        return true;
    }
    if (!accepted) {
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut acts on a refused entry, and the key it was is dropped too.
            event->accept();
            if (self) {
                swallowKey_ = true;
                watchInput();
                // The key follows its shortcut check at once; nothing later is taken for it.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        swallowKey_ = false;
                        watchInput();
                    },
                    Qt::QueuedConnection);
            }
        }
        return true;
    }
    return press && asked.seen();
}

}  // namespace ui
