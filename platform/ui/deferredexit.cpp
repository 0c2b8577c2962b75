#include "platform/ui/deferredexit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/ui/modalnotice.h"

namespace ui {

DeferredExit::DeferredExit(QWidget* control, std::function<bool()> exit)
    : QObject(control), control_(control), exit_(std::move(exit)) {
    control_->installEventFilter(this);
}

DeferredExit::DeferredExit(QObject* parent) : QObject(parent) {}

DeferredExit::~DeferredExit() {
    if (filtering_) {
        qApp->removeEventFilter(this);
    }
}

void DeferredExit::watchInput() {
    const bool wanted = !pending_.empty() || swallowKey_ || releaseHeld_;
    if (wanted != filtering_ && QCoreApplication::instance() != nullptr) {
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

void DeferredExit::holdClicksFor(QAbstractItemView* view) {
    clickView_ = view;
}

void DeferredExit::later(QWidget* control, std::function<bool()> exit) {
    if (control == nullptr || !exit || running_ || pendingFor(control)) {
        return;
    }
    pending_.push_back({control, std::move(exit)});
    swallowKey_ = false;
    watchInput();
    QMetaObject::invokeMethod(
        this, [this] { runPending(); }, Qt::QueuedConnection);
}

bool DeferredExit::pendingFor(const QWidget* control) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [control](const Exit& e) { return e.control == control; });
}

void DeferredExit::drop() {
    pending_.clear();
    clickHeld_ = false;
    clickedCell_ = QPersistentModelIndex();
    watchInput();
}

void DeferredExit::dropFor(const QWidget* control) {
    std::erase_if(pending_, [control](const Exit& e) { return !e.control || e.control == control; });
    if (pending_.empty()) {
        // A click held for an exit that will not run is no click for a later one.
        clickHeld_ = false;
        clickedCell_ = QPersistentModelIndex();
    }
    watchInput();
}

bool DeferredExit::runPending() {
    if (running_) {
        return true;
    }
    running_ = true;
    const bool clicked = std::exchange(clickHeld_, false);
    const QPersistentModelIndex cell = std::exchange(clickedCell_, QPersistentModelIndex());
    if (clicked) {
        keysBackToView();
    }
    const ModalNotice asked(clicked && clickView_ ? clickView_->window() : nullptr);
    bool accepted = true;
    while (!pending_.empty()) {
        Exit exit = std::move(pending_.front());
        pending_.erase(pending_.begin());
        // Gone, typed into again, or its dialog closed meanwhile: nothing to check.
        if (!exit.control || exit.control->hasFocus() || !exit.control->window()->isVisible()) {
            continue;
        }
        const QPointer<DeferredExit> self(this);
        accepted = exit.run();
        if (!self) {
            return accepted;  // the exit took this object away with its control
        }
        if (!accepted) {
            // The keys are back in the refused control: what was left after it is left again later.
            pending_.clear();
            break;
        }
    }
    running_ = false;
    watchInput();
    // The click on a cell waited for the text to be on its line; a question asked meanwhile came
    // after it, and the answer stands.
    if (accepted && cell.isValid() && clickView_ && !asked.seen()) {
        clickView_->setCurrentIndex(cell);
    }
    return accepted;
}

bool DeferredExit::holdsClick(const QWidget* target) const {
    if (!clickView_ || target->window() != clickView_->window()) {
        return false;
    }
    return std::any_of(pending_.begin(), pending_.end(),
                       [this](const Exit& e) { return e.control && clickView_->isAncestorOf(e.control); });
}

// The click held back took the keys from the text being typed; they are the view's again, where
// they come back to from whatever the exit asks.
void DeferredExit::keysBackToView() {
    QWidget* now = QApplication::focusWidget();
    if (clickView_ && clickView_->isVisible() && clickView_->isEnabled() && now != nullptr &&
        now->window() == clickView_->window() && now != clickView_ && !clickView_->isAncestorOf(now)) {
        clickView_->setFocus(Qt::OtherFocusReason);
    }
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
    if (control_ != nullptr && watched == control_) {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                later(control_, exit_);
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Back before the exit ran: the text is still being typed.
            dropFor(control_);
        }
    }
    if (releaseHeld_ && watched->isWidgetType() &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
        // The button of a click held back is let go: that goes nowhere either. (A press first: the
        // release went to a box meanwhile.)
        releaseHeld_ = false;
        watchInput();
        if (event->type() == QEvent::MouseButtonRelease) {
            return true;
        }
    }
    if (swallowKey_ && event->type() == QEvent::KeyPress) {
        // The key whose shortcut was held back for a refused entry goes nowhere either.
        swallowKey_ = false;
        watchInput();
        return true;
    }
    if (!pending_.empty() && !running_ && watched->isWidgetType()) {
        return filterInput(static_cast<QWidget*>(watched), event);
    }
    return QObject::eventFilter(watched, event);
}

bool DeferredExit::filterInput(QWidget* target, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
            // Back in a control left before its exit ran: it is still being typed into.
            if (pendingFor(target)) {
                dropFor(target);
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (skipped(target)) {
                drop();
                return false;
            }
            if (holdsClick(target)) {
                if (event->type() == QEvent::MouseButtonPress && target == clickView_->viewport()) {
                    clickedCell_ =
                        clickView_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                }
                clickHeld_ = true;
                releaseHeld_ = true;
                watchInput();
                return true;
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
