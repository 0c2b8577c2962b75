#pragma once

#include <functional>

namespace print {
class Canvas;
}

namespace printables {

enum class MouseButton { Left, Right, Middle };

// Keys held with a mouse event.
enum ShiftState : unsigned { kShiftNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// A printable object of a layout without any widget: its bounds in design-surface pixels, painting
// on the drawing interface, and mouse input as plain calls. A host (a widget on the design surface,
// or nothing at all in the report engine) shows it and fills in the hooks.
class DesignObject {
public:
    virtual ~DesignObject() = default;
    DesignObject(const DesignObject&) = delete;
    DesignObject& operator=(const DesignObject&) = delete;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    // Paints the object with its top-left corner at the canvas's (0, 0).
    virtual void Paint(print::Canvas& canvas) = 0;
    // Asks the host to paint the object again.
    void Invalidate() const;

    void MouseDown(MouseButton button, unsigned shift, int x, int y) const;
    void MouseMove(unsigned shift, int x, int y) const;
    void MouseUp(MouseButton button, unsigned shift, int x, int y) const;

    // Filled in by the host.
    std::function<void()> OnInvalidate;
    std::function<void()> OnBoundsChanged;
    // Filled in by whoever handles the object's mouse input (the layout editor).
    std::function<void(MouseButton, unsigned shift, int x, int y)> OnMouseDown;
    std::function<void(unsigned shift, int x, int y)> OnMouseMove;
    std::function<void(MouseButton, unsigned shift, int x, int y)> OnMouseUp;

protected:
    DesignObject() = default;
    // Called after the bounds changed, before the host hears of it.
    virtual void BoundsChanged() {}

private:
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace printables
