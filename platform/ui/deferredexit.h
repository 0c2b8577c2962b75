#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace ui {

// Runs what leaving a control does (a check of what was typed, or a write, either of which may
// show a box, or a move it makes) once the focus change that left the control is over, never
// inside it: a modal box run there would see the widgets of that change go while it is open.
//
// Until an exit has run, any input (a key, a click, a shortcut, the wheel) runs it first. The
// input then acts, unless the exit refused the text (the keys are back in the control; the input
// is dropped) or a question was asked meanwhile (a click then belongs to before it and is
// dropped). Coming back into the control before its exit has run drops it: the text is still
// being typed there, and the exit runs when the control is left again. Escape, and a click on a
// control named by `skipFor` (a Cancel button), drop what is pending: nothing is checked of a
// dialog that is given up, nor of one closed meanwhile. A view named by `holdClicksFor` has clicks
// of its own: see there.
class DeferredExit : public QObject {
public:
    // Watches `control`: leaving it within its window runs `exit` (a popup or another window
    // taking the keys is no leave, so the focus coming back from a box is no entry either).
    // `exit` returns false when it refused the control's text and put the focus back.
    DeferredExit(QWidget* control, std::function<bool()> exit);
    // Runs the exits handed to later(), for controls that decide themselves when they are left
    // (the cell editors of a grid, boxes whose own handlers see the leave).
    explicit DeferredExit(QObject* parent = nullptr);
    ~DeferredExit() override;
    DeferredExit(const DeferredExit&) = delete;
    DeferredExit& operator=(const DeferredExit&) = delete;

    // Called as `control` is left: `exit` runs once the focus change is over.
    void later(QWidget* control, std::function<bool()> exit);
    void skipFor(QWidget* control);
    // For the cell editors of `view`, whose exits may ask a question: a click in the view's window
    // while one is pending waits for it instead of running it, so what it asks comes after the
    // click, never inside it. The click only took the keys away: they go back to the view before
    // the exit runs, and a click on a cell of the view moves there once the exit has taken the
    // text, unless it refused the text or a question was asked meanwhile. Other clicks are dropped.
    void holdClicksFor(QAbstractItemView* view);
    bool pending() const { return !pending_.empty(); }
    bool pendingFor(const QWidget* control) const;
    // Runs what is pending now, in the order the controls were left, up to the first refusal;
    // false when one refused its text.
    bool runPending();
    // Forgets what is pending.
    void drop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Exit {
        QPointer<QWidget> control;
        std::function<bool()> run;
    };

    void watchInput();
    void dropFor(const QWidget* control);
    bool skipped(QObject* target) const;
    bool filterInput(QWidget* target, QEvent* event);
    bool holdsClick(const QWidget* target) const;
    void keysBackToView();

    QWidget* control_ = nullptr;  // the control watched, when constructed for one
    std::function<bool()> exit_;
    std::vector<Exit> pending_;
    std::vector<QPointer<QWidget>> skipFor_;
    bool running_ = false;
    bool swallowKey_ = false;  // a refused entry's key, held back as a shortcut
    bool filtering_ = false;   // the application's input is watched
    QPointer<QAbstractItemView> clickView_;
    bool clickHeld_ = false;             // a click of the view's window waits for the exit
    bool releaseHeld_ = false;           // and so does the release of its button
    QPersistentModelIndex clickedCell_;  // the view's cell that click was on
};

}  // namespace ui
