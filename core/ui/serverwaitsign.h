#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "platform/db/serverwait.h"
#include "platform/ui/hourglass.h"

class QLabel;

namespace core {

// The sign that the program waits on a database server (a lock another workstation holds, a
// server or network slow to answer): from a moment on, the busy cursor; past a second, a small
// box that says what it waits for and how long it waits at most. The windows are painted
// meanwhile, and what the user clicks or types while the program waits is dropped, so that it
// does not act later by surprise. One per program, made after the application: it is the table
// layer's watcher while it lives.
class ServerWaitSign : public QObject, public db::ServerWaitWatcher {
public:
    ServerWaitSign();
    ~ServerWaitSign() override;
    ServerWaitSign(const ServerWaitSign&) = delete;
    ServerWaitSign& operator=(const ServerWaitSign&) = delete;

    void waiting(const db::ServerWait& wait) override;
    void ended() override;

    // The box, while it is shown (for tests).
    QLabel* box() const;

    // The box appears once a wait has lasted this long.
    static constexpr int kBoxAfterMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::ServerWaitWatcher* before_ = nullptr;
    std::optional<ui::HourGlass> hourGlass_;
    std::unique_ptr<QLabel> box_;
    bool waiting_ = false;
};

}  // namespace core
