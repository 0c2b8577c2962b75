#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <string>
#include <string_view>

namespace testsupport {

// Whether a focus change (its focus-out, focus-in and about-to-change events) or a paint is being
// delivered right now, as the watching application below counts them.
inline int& focusOrPaintDepth() {
    static int depth = 0;
    return depth;
}

inline bool insideFocusOrPaint() {
    return focusOrPaintDepth() > 0;
}

// For a message box a test answers in place of the dialog: fails the running test when the box
// was asked for while a focus change or a paint was being delivered. A modal box run there sees
// the widgets of that change go while it is open.
inline void expectOutsideFocusOrPaint(std::string_view what) {
    EXPECT_FALSE(insideFocusOrPaint()) << "asked inside a focus change or paint: " << what;
}

// The application of a test program, of the program's own application class `Base`: every event
// goes through as in the program, and a modal window shown while a focus change or a paint is
// being delivered fails the running test.
template <typename Base>
class FocusWatching : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                if (insideFocusOrPaint() && receiver->isWidgetType()) {
                    auto* w = static_cast<QWidget*>(receiver);
                    if (w->isWindow() && (w->isModal() || qobject_cast<QDialog*>(w) != nullptr)) {
                        ADD_FAILURE()
                            << "The window " << w->metaObject()->className() << " '"
                            << w->windowTitle().toStdString() << "' was shown inside a focus change or paint";
                    }
                }
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::FocusAboutToChange:
            case QEvent::Paint: {
                struct Depth {
                    Depth() { ++focusOrPaintDepth(); }
                    ~Depth() { --focusOrPaintDepth(); }
                    Depth(const Depth&) = delete;
                    Depth& operator=(const Depth&) = delete;
                } depth;
                return Base::notify(receiver, event);
            }
            default:
                break;
        }
        return Base::notify(receiver, event);
    }
};

}  // namespace testsupport
