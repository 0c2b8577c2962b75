#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace ui {

// Runs a control's exit handler (a check of what was typed, which may show a box, or a move it
// makes) once the focus change that left the control is over, never inside it: a modal box run
// there would see the widgets of that change go while it is open.
//
// Until the handler has run, any input (a key, a click, a shortcut, the wheel) runs it first. The
// input then acts, unless the handler refused the text (the keys are back in the control; the
// input is dropped) or a question was asked meanwhile (a click then belongs to before it and is
// dropped). Coming back into the control before the handler has run drops it: the text is still
// being typed there, and the handler runs when the control is left again. Leaving by a popup or
// another window taking the keys is no exit, so the focus coming back from a box is no entry.
// Escape, and a click on a control named by `skipFor` (a Cancel button), drop the pending exit:
// nothing is checked of a dialog that is given up.
class DeferredExit : public QObject {
public:
    // `exit` returns false when it refused the control's text and put the focus back.
    DeferredExit(QWidget* control, std::function<bool()> exit);
    ~DeferredExit() override;
    DeferredExit(const DeferredExit&) = delete;
    DeferredExit& operator=(const DeferredExit&) = delete;

    void skipFor(QWidget* control);
    bool pending() const { return pending_; }
    // Runs the exit left pending now; false when it refused the text.
    bool runPending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leaveLater();
    void watchInput();
    void drop();
    bool skipped(QObject* target) const;
    bool filterInput(QWidget* target, QEvent* event);

    QWidget* control_;
    std::function<bool()> exit_;
    std::vector<QPointer<QWidget>> skipFor_;
    bool pending_ = false;
    bool running_ = false;
    bool swallowKey_ = false;  // a refused entry's key, held back as a shortcut
    bool filtering_ = false;   // the application's input is watched
};

}  // namespace ui
