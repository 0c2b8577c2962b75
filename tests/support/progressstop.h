#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/ui/progressbox.h"

namespace testsupport {

// Runs `run` and, as a user does, clicks 中止 on the progress box as soon as it shows a count of at
// least `done`. The boxes show at once meanwhile. Returns the box's title and count at each click
// ("what 3 / 10 行").
inline std::vector<QString> StopOnProgressBox(const std::function<void()>& run, std::size_t done = 1) {
    std::vector<QString> clicked;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&clicked, done] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<ui::ProgressBox*>(w);
            if (box != nullptr && box->isVisible() && box->BtnStop->isEnabled() &&
                box->count().done() >= done) {
                clicked.push_back(box->windowTitle() + " " + box->LCount->text());
                QTest::mouseClick(box->BtnStop, Qt::LeftButton);
            }
        }
    });
    qputenv("ZOLT6_PROGRESS_SHOW_MS", "0");
    watch.start();
    run();
    watch.stop();
    qunsetenv("ZOLT6_PROGRESS_SHOW_MS");
    return clicked;
}

}  // namespace testsupport
