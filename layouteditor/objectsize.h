#pragma once

#include "layouteditor/layoutrecords.h"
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

}  // namespace layouteditor
