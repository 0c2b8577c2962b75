#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <thread>

namespace testsupport {

// Waits until `widget`'s window is the application's active window, the one the keys go to.
// QTest's own wait takes a dialog for active as soon as the window it stands over is (a window
// counts as active through its transient parent), before the dialog's own activation has been
// delivered: keys typed then go to the window below.
[[nodiscard]] inline bool WaitUntilActive(QWidget* widget, int timeoutMs = 10000) {
    QWidget* window = widget->window();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != window) {
        if (waited.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testsupport
