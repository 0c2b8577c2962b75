#pragma once

#include "platform/print/canvas.h"
#include "printables/tzeshapeex.h"
#include "printing/tqrprintable.h"

namespace printing {

// A frame, ellipse or line of a report layout, as the report engine prints it.
class TQRShape final : public TQRPrintable {
public:
    TQRShape() = default;

    printables::TZEShapeType Shape = printables::zesRectangle;
    print::Pen Pen;
    print::Brush Brush;
};

}  // namespace printing
