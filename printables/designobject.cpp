/*
 * Passes an object's state changes and mouse input on to optional hooks. An empty hook is skipped,
 * so an object works with no host attached. Setters compare first, so an unchanged value triggers
 * nothing.
 */
#include "printables/designobject.h"

namespace printables {

void DesignObject::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) {
        return;
    }
    // All four fields are stored before anything is told, so a BoundsChanged override or the host
    // reads the new bounds.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged();
    if (OnBoundsChanged) {
        OnBoundsChanged();
    }
    Invalidate();
}

void DesignObject::Invalidate() const {
    if (OnInvalidate) {
        OnInvalidate();
    }
}

void DesignObject::SetCursor(TCursor cursor) {
    if (cursor != cursor_) {
        cursor_ = cursor;
        if (OnCursorChanged) {
            OnCursorChanged();
        }
    }
}

void DesignObject::MouseDown(MouseButton button, unsigned shift, int x, int y) {
    if (OnMouseDown) {
        OnMouseDown(button, shift, x, y);
    }
}

void DesignObject::MouseMove(unsigned shift, int x, int y) {
    if (OnMouseMove) {
        OnMouseMove(shift, x, y);
    }
}

void DesignObject::MouseUp(MouseButton button, unsigned shift, int x, int y) {
    if (OnMouseUp) {
        OnMouseUp(button, shift, x, y);
    }
}

}  // namespace printables
