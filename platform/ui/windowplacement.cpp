/*
 * Rectangle arithmetic for keeping a window inside a screen's available area and for finding it a
 * free spot next to other windows. The fitting and placing functions work on plain rectangles and
 * touch no window; keepOnScreen measures a live widget through frameHeightOf, passes the frame
 * through fittedInto and applies the result. No state is kept between calls.
 */
#include "platform/ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace ui {

QRect fittedInto(const QRect& r, const QRect& bounds) {
    // Shrinking comes first: once the size is no larger than the bounds, the left and top
    // corrections below cannot push the opposite edge out again.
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
    // Equal rectangles mean that no frame is known yet, so the height is estimated from the style
    // instead.
    if (window.frameGeometry() != window.geometry()) {
        return window.frameGeometry().height();
    }
    return window.height() + window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 4;
}

namespace {

// Rectangles that merely touch do not intersect, so a place starting at a.right() + 1 counts as
// clear.
bool clearOf(const QRect& place, const std::vector<QRect>& avoid, const QRect& screen) {
    return screen.contains(place) &&
           std::none_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return r.intersects(place); });
}

}  // namespace

std::optional<QRect> placeBeside(QSize size, const std::vector<QRect>& avoid, const QRect& screen,
                                 int narrowest) {
    for (const QRect& a : avoid) {
        const int right = a.right() + 1;
        const int left = a.left() - size.width();
        const int below = a.bottom() + 1;
        const int above = a.top() - size.height();
        // QRect's bottom() is the last row inside: with a.bottom() 799 and a height of 300, level
        // is 500 and the place covers rows 500 to 799.
        const int level = a.bottom() + 1 - size.height();  // lower edges level
        const QPoint corners[] = {{right, level},    {right, a.top()},
                                  {left, level},     {left, a.top()},
                                  {a.left(), below}, {a.right() + 1 - size.width(), below},
                                  {a.left(), above}, {a.right() + 1 - size.width(), above}};
        for (const QPoint& corner : corners) {
            if (const QRect place(corner, size); clearOf(place, avoid, screen)) {
                return place;
            }
        }
    }
    // Narrowing starts only after the full size has failed beside every window; the default of 0
    // turns it off.
    if (narrowest <= 0) {
        return std::nullopt;
    }
    for (const QRect& a : avoid) {
        const int level = a.bottom() + 1 - size.height();
        // With screen.right() 1919 and a.right() 1499, columns 1500 to 1919 are free, a room of
        // 420.
        const int rightRoom = screen.right() - a.right();
        const int leftRoom = a.left() - screen.left();
        const QRect narrowed[] = {{QPoint(a.right() + 1, level), QSize(rightRoom, size.height())},
                                  {QPoint(a.right() + 1, a.top()), QSize(rightRoom, size.height())},
                                  {QPoint(screen.left(), level), QSize(leftRoom, size.height())},
                                  {QPoint(screen.left(), a.top()), QSize(leftRoom, size.height())}};
        for (const QRect& place : narrowed) {
            if (place.width() >= narrowest && place.width() < size.width() && clearOf(place, avoid, screen)) {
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
    // Null when the frame's centre lies on no screen.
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
    // resize() takes the size without the frame, so the frame's share is subtracted: a 1030 high
    // frame around a 1000 high window, fitted to 900, leaves 870.
    const int clientHeight = fitted.height() - (frame.height() - window.height());
    if (fitted.size() != frame.size()) {
        window.resize(window.width() - (frame.width() - fitted.width()), std::max(1, clientHeight));
    }
    window.move(fitted.topLeft());
}

}  // namespace ui
