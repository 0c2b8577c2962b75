#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace testsupport {

// Fails the running test, instead of hanging the test program, when one dialog or box stays the
// modal window longer than a typed scenario can take (a closer that never found it, keys that went
// elsewhere): the dialog is rejected, which ends the modal loop waiting for it.
class ModalWatch {
public:
    explicit ModalWatch(std::chrono::milliseconds limit = std::chrono::seconds(20)) : limit_(limit) {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        timer_.start();
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

private:
    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != watched_) {
            watched_ = modal;
            since_.start();
            return;
        }
        if (modal == nullptr || since_.elapsed() < limit_.count()) {
            return;
        }
        ADD_FAILURE() << "The modal " << modal->metaObject()->className() << " '"
                      << modal->windowTitle().toStdString() << "' was still open after " << limit_.count()
                      << " ms; it is closed so the test ends";
        watched_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }

    std::chrono::milliseconds limit_;
    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
};

}  // namespace testsupport
