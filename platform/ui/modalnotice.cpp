/*
 * Watches one window through an event filter and remembers for its lifetime that a WindowBlocked
 * event arrived; the filter only looks, and events still reach the window.
 */
#include "platform/ui/modalnotice.h"

#include <QEvent>
#include <QWidget>

namespace ui {

ModalNotice::ModalNotice(QWidget* window) : window_(window) {
    if (window_) {
        window_->installEventFilter(this);
    }
}

ModalNotice::~ModalNotice() {
    if (window_) {
        window_->removeEventFilter(this);
    }
}

bool ModalNotice::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowBlocked) {
        seen_ = true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
