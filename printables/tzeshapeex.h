#pragma once

#include <cstdint>

#include "platform/print/canvas.h"
#include "printables/designobject.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// Which lines a shape draws. The values are stored in layout files.
enum TZEShapeType : std::uint8_t {
    zesRectangle = 0,     // all four edges
    zesCircle = 1,        // an ellipse filling the bounds
    zesVerLine = 2,       // the left edge
    zesHorLine = 3,       // the top edge
    zesTopAndBottom = 4,  // top and bottom edges
    zesRightAndLeft = 5,  // left and right edges
};

// A frame, ellipse or line of the design surface.
class TZEShapeEx final : public DesignObject {
public:
    // A 65 x 65 pixel rectangle on layout 1 with a black 1-pixel pen and a white brush.
    TZEShapeEx();

    TZEShapeType Shape() const { return shape_; }
    // Repaints only when the shape changes.
    void SetShape(TZEShapeType value);
    // Page layout 1..7 the shape belongs to.
    std::int16_t Page = 1;

    const print::Pen& Pen() const { return pen_; }
    void SetPen(const print::Pen& pen);
    const print::Brush& Brush() const { return brush_; }
    void SetBrush(const print::Brush& brush);
    TZEPrintableSize& Size() { return size_; }
    const TZEPrintableSize& Size() const { return size_; }
    void SetSize(const TZEPrintableSize& size) { size_.Assign(size); }

    // Repaints after a change of pen or brush.
    void StyleChanged() const { Invalidate(); }

    void Paint(print::Canvas& canvas) override;

private:
    TZEShapeType shape_ = zesRectangle;
    print::Pen pen_;
    print::Brush brush_;
    TZEPrintableSize size_;
};

}  // namespace printables
