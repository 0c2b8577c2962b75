#include "platform/ui/windowactivation.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace ui {

void showWithoutActivating(QWidget& window) {
    const QPointer<QWidget> active = QApplication::activeWindow();
    const bool asked = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, asked);
    // The activation a window system gives on show arrives as an event after this call; the
    // request below is queued behind it, so the window that had the keys keeps them.
    if (active != nullptr && active != &window && active->isVisible()) {
        active->activateWindow();
    }
}

}  // namespace ui
