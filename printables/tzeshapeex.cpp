#include "printables/tzeshapeex.h"

namespace printables {

TZEShapeEx::TZEShapeEx() {
    SetBounds(0, 0, 65, 65);
}

void TZEShapeEx::SetShape(TZEShapeType value) {
    if (value != shape_) {
        shape_ = value;
        Invalidate();
    }
}

void TZEShapeEx::SetPen(const print::Pen& pen) {
    pen_ = pen;
    StyleChanged();
}

void TZEShapeEx::SetBrush(const print::Brush& brush) {
    brush_ = brush;
    StyleChanged();
}

void TZEShapeEx::Paint(print::Canvas& canvas) {
    const int w = Width();
    const int h = Height();
    canvas.setPen(pen_);
    canvas.setBrush(brush_);
    if (shape_ == zesCircle) {
        canvas.ellipse(print::Rect{0, 0, w, h});
        return;
    }
    // A wide pen is doubled and drawn on the outer bounds, so that the half inside the shape has
    // the pen's width; a 1-pixel pen draws the right and bottom edges on the last pixels inside.
    int r = -1;
    if (pen_.width >= 2) {
        print::Pen wide = pen_;
        wide.width = pen_.width * 2;
        canvas.setPen(wide);
        r = 0;
    }
    canvas.fillRect(print::Rect{0, 0, w, h});
    const bool left = shape_ == zesRectangle || shape_ == zesVerLine || shape_ == zesRightAndLeft;
    const bool top = shape_ == zesRectangle || shape_ == zesHorLine || shape_ == zesTopAndBottom;
    const bool bottom = shape_ == zesRectangle || shape_ == zesTopAndBottom;
    const bool right = shape_ == zesRectangle || shape_ == zesRightAndLeft;
    if (left) {
        canvas.line({0, 0}, {0, h});
    }
    if (top) {
        canvas.line({0, 0}, {w, 0});
    }
    if (bottom) {
        canvas.line({0, h + r}, {w, h + r});
    }
    if (right) {
        canvas.line({w + r, 0}, {w + r, h});
    }
}

}  // namespace printables
