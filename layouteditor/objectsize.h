#pragma once

#include "layoutfile/layoutrecords.h"
#include "platform/print/canvas.h"
#include "printables/designobject.h"
#include "printables/tzeprintablesize.h"

// An object's place kept twice: in design-surface pixels (its bounds, which the user drags) and in
// tenths of a millimetre (its Size, which the layout files store). These convert between the two for
// every object class; the take-off grid keeps its Size in extended precision.
namespace layouteditor {

// Which of the four values a conversion touches.
struct SizeFlags {
    bool Left = false;
    bool Top = false;
    bool Width = false;
    bool Height = false;
    static constexpr SizeFlags All() { return {true, true, true, true}; }
};

// Left, Top, Width, Height in 0.1 mm from the object's Size (a take-off grid's rounded half away
// from zero); zeros for an object without one.
Box GetObjectSize(const printables::DesignObject& Control);
// Writes the Size, each value kept inside 16 bits (a take-off grid's as it is); the pixel bounds
// stay.
void SetObjectSize(printables::DesignObject& Control, int Left, int Top, int Width, int Height);
// Each chosen Size value := RoundHalfAway(PixelToMM(pixels, ppi) × 10) of the pixel bound.
void SizeFromBounds(printables::DesignObject& Control, SizeFlags flags,
                    int ppi = printables::kScreenPixelsPerInch);
// Each chosen pixel bound := MMToPixel(ppi, Size value / 10).
void BoundsFromSize(printables::DesignObject& Control, SizeFlags flags,
                    int ppi = printables::kScreenPixelsPerInch);

// The height in 0.1 mm of the text box a grid column of `font` is flattened into: the font's pixel
// height at `ppi` in millimetres, but at least one line of the font, so that its printed text is not
// cut at the box's bottom, unless the row (`rowTenths`) is lower than a line. The faces the layouts'
// fonts print with have a line of 1.0 em, here taken exactly from the points and rounded up; the
// pixel height at a screen's resolution can be smaller (10 pt is 13 px at 96 dpi, 3.4 mm for a line
// of 3.53 mm).
int ColumnTextTenths(const print::Font& font, int ppi, int rowTenths);

}  // namespace layouteditor
