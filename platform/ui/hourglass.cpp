#include "platform/ui/hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

HourGlass::HourGlass() {
    // Without an application (a test of logic code) there is no cursor to change.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        active_ = true;
    }
}

HourGlass::~HourGlass() {
    if (active_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace ui
