#pragma once

#include <functional>
#include <optional>

namespace print {
class Canvas;
}

namespace printables {

enum class MouseButton { Left, Right, Middle };

// Keys and buttons held with a mouse event. A release no longer holds the button it releases.
enum ShiftState : unsigned { kShiftNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kLeftHeld = 8 };

// The mouse cursor an object asks its host to show over it.
enum class TCursor { crDefault, crHSplit };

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

    // An object that handles input itself does so first, then calls these to pass it on.
    virtual void MouseDown(MouseButton button, unsigned shift, int x, int y);
    virtual void MouseMove(unsigned shift, int x, int y);
    virtual void MouseUp(MouseButton button, unsigned shift, int x, int y);

    TCursor Cursor() const { return cursor_; }
    // Tells the host only when the cursor changes.
    void SetCursor(TCursor cursor);
    // Where the host draws the dotted line of a border being dragged, over what the object paints
    // (object pixels, from top to bottom); nullopt when nothing is dragged.
    virtual std::optional<int> DragLineX() const { return std::nullopt; }

    // Filled in by the host.
    std::function<void()> OnInvalidate;
    std::function<void()> OnBoundsChanged;
    std::function<void()> OnCursorChanged;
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
    TCursor cursor_ = TCursor::crDefault;
};

}  // namespace printables
