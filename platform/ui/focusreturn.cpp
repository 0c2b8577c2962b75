#include "platform/ui/focusreturn.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

namespace ui {
namespace {

bool isCellEditor(const QWidget& w) {
    const QWidget* viewport = w.parentWidget();
    const auto* view =
        viewport != nullptr ? qobject_cast<const QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    return view != nullptr && view->viewport() == viewport && !w.isWindow();
}

}  // namespace

bool windowWithin(const QWidget& window, const QWidget& modal) {
    for (const QWidget* w = &window; w != nullptr; w = w->parentWidget()) {
        if (w == &modal) {
            return true;
        }
    }
    return false;
}

FocusReturn::FocusReturn(Watch watch) : watch_(watch == Watch::Always) {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        // A cell editor is closed by the view once the box has gone (a refused value sends the
        // cursor back): the keys go back to its view, which opens an editor again for the
        // next key. Focused while the window is still inactive, the editor would take the
        // window's focus with it when it goes, and the activation that follows would hand
        // the keys to the first control of the window (a page's tab bar).
        if (isCellEditor(*w)) {
            watch_ = true;
            continue;
        }
        chain_.emplace_back(w);
        if (auto* child = qobject_cast<QMdiSubWindow*>(w); child != nullptr && child_ == nullptr) {
            child_ = child;
        }
        if (w->isWindow()) {
            break;
        }
    }
}

FocusReturn::~FocusReturn() {
    restore(chain_, child_);
    if (child_ == nullptr || !watch_) {
        return;
    }
    // The window system hands the activation back once the box has gone, after this returns,
    // and the window then focuses its first control when the one that had the focus went
    // meanwhile (a cell editor): in a multi-document area that may be another document's.
    // The first such move within a moment is undone.
    auto* watch = new QObject(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, watch,
                     [watch, chain = chain_, child = child_](QWidget*, QWidget* now) {
                         if (now == nullptr || child == nullptr || child->isAncestorOf(now) ||
                             QApplication::activeModalWidget() != nullptr) {
                             return;
                         }
                         if (now->window() == child->window()) {
                             // Once only: the move back changes the focus itself, and a window
                             // being opened meanwhile would otherwise take it back again and again.
                             QObject::disconnect(qApp, &QApplication::focusChanged, watch, nullptr);
                             watch->deleteLater();
                             restore(chain, child);
                             // The child window's activation focuses its first control
                             // after this handler: once more when it has.
                             QTimer::singleShot(0, [chain, child] { restore(chain, child); });
                         }
                     });
    QTimer::singleShot(500, watch, [watch] { watch->deleteLater(); });
}

void FocusReturn::restore(const std::vector<QPointer<QWidget>>& chain, const QPointer<QMdiSubWindow>& child) {
    // Another box still open keeps the keys; a modal window they were typed in (a dialog run
    // on its own, as the item master is), or a window of its own, is where they go back to.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr &&
        (chain.empty() || chain.back() == nullptr || !windowWithin(*chain.back()->window(), *modal))) {
        return;
    }
    if (child != nullptr) {
        // A child window closed meanwhile (the program ending) is no place for the keys.
        QMdiArea* area = child->mdiArea();
        if (area == nullptr || child->isHidden() || !area->subWindowList().contains(child.data())) {
            return;
        }
        if (area->activeSubWindow() != child) {
            area->setActiveSubWindow(child);
        }
    }
    for (const QPointer<QWidget>& w : chain) {
        if (w != nullptr && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() != Qt::NoFocus || w->isWindow())) {
            w->window()->activateWindow();
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace ui
