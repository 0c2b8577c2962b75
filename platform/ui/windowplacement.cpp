#include "platform/ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace ui {

QRect fittedInto(const QRect& r, const QRect& bounds) {
    QRect fitted(r.topLeft(),
                 QSize(std::min(r.width(), bounds.width()), std::min(r.height(), bounds.height())));
    if (fitted.right() > bounds.right()) {
        fitted.moveRight(bounds.right());
    }
    if (fitted.bottom() > bounds.bottom()) {
        fitted.moveBottom(bounds.bottom());
    }
    if (fitted.left() < bounds.left()) {
        fitted.moveLeft(bounds.left());
    }
    if (fitted.top() < bounds.top()) {
        fitted.moveTop(bounds.top());
    }
    return fitted;
}

int frameHeightOf(const QWidget& window) {
    if (window.frameGeometry() != window.geometry()) {
        return window.frameGeometry().height();
    }
    return window.height() + window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 4;
}

std::optional<QRect> placeBeside(QSize size, const std::vector<QRect>& avoid, const QRect& screen) {
    for (const QRect& a : avoid) {
        const int right = a.right() + 1;
        const int left = a.left() - size.width();
        const int below = a.bottom() + 1;
        const int above = a.top() - size.height();
        const int level = a.bottom() + 1 - size.height();  // lower edges level
        const QPoint corners[] = {{right, level},    {right, a.top()},
                                  {left, level},     {left, a.top()},
                                  {a.left(), below}, {a.right() + 1 - size.width(), below},
                                  {a.left(), above}, {a.right() + 1 - size.width(), above}};
        for (const QPoint& corner : corners) {
            const QRect place(corner, size);
            if (screen.contains(place) && std::none_of(avoid.begin(), avoid.end(),
                                                       [&](const QRect& r) { return r.intersects(place); })) {
                return place;
            }
        }
    }
    return std::nullopt;
}

void keepOnScreen(QWidget& window) {
    // A window's position is that of its frame, also before the window system has framed it: the
    // title bar then still has to be added below that corner.
    QRect frame = window.frameGeometry();
    frame.setHeight(frameHeightOf(window));
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) {
        screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect fitted = fittedInto(frame, screen->availableGeometry());
    if (fitted == frame) {
        return;
    }
    const int clientHeight = fitted.height() - (frame.height() - window.height());
    if (fitted.size() != frame.size()) {
        window.resize(window.width() - (frame.width() - fitted.width()), std::max(1, clientHeight));
    }
    window.move(fitted.topLeft());
}

}  // namespace ui
