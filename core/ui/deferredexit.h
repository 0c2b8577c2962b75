#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace core {

// Runs what leaving a control does (a check, a write, either of which may show a box) once the
// focus change that left the control is over: a modal box opened inside that change lets the
// widgets of the change go while it is open. Until it has run, any input (a key, a click, a
// shortcut, the wheel) runs it first and then acts, unless it refused what was left (the keys are
// back in the control; the input is dropped) or a question was answered meanwhile (a click belongs
// to before it and is dropped). Should the keys come back to the control first, or the control
// be hidden, it does not run: the control is still being typed into, or is gone.
class DeferredExit : public QObject {
public:
    explicit DeferredExit(QObject* parent = nullptr);
    ~DeferredExit() override;
    DeferredExit(const DeferredExit&) = delete;
    DeferredExit& operator=(const DeferredExit&) = delete;

    // Called from the control's focus-out: `exit` runs later; it returns false when it refused what
    // was left behind (having said why and put the keys back).
    void later(QWidget* control, std::function<bool()> exit);
    // Runs the pending exits now, in the order their controls were left, up to the first refusal;
    // true when none refused.
    bool runNow();
    bool pending() const { return !pending_.empty(); }
    bool pendingFor(const QWidget* control) const;
    // Forgets what is pending.
    void drop();
    // A press on this widget (a cancel button) forgets what is pending instead of running it.
    void leaveWithout(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Exit {
        QPointer<QWidget> control;
        std::function<bool()> run;
    };

    void watchInput(bool on);

    std::vector<Exit> pending_;
    std::vector<QPointer<QWidget>> cancels_;
    bool running_ = false;
    bool watching_ = false;
};

}  // namespace core
