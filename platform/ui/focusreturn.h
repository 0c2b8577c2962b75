#pragma once

#include <QPointer>
#include <vector>

class QMdiSubWindow;
class QWidget;

namespace ui {

// Whether `window` is `modal` or a window of its own (a modeless dialog it opened), which the
// modal window does not block.
bool windowWithin(const QWidget& window, const QWidget& modal);

// Gives the keys back to where they were typed once a modal box or dialog made while this object
// lives has closed: the control that had the focus (or, when it went while the box was open, its
// nearest remaining parent), in the same child window of a multi-document area, so no other
// document window becomes the active one. Made before the box, destroyed after it.
class FocusReturn {
public:
    // When the window system's later move of the keys to another control of the window is undone:
    // always (message boxes), or only when the keys were in a cell editor, which the view may have
    // released meanwhile (a dialog whose caller may itself move the keys on afterwards).
    enum class Watch { Always, AfterCellEditor };

    explicit FocusReturn(Watch watch = Watch::Always);
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    static void restore(const std::vector<QPointer<QWidget>>& chain, const QPointer<QMdiSubWindow>& child);

    std::vector<QPointer<QWidget>> chain_;
    QPointer<QMdiSubWindow> child_;
    bool watch_ = true;
};

}  // namespace ui
