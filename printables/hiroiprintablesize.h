#pragma once

#include "printables/tpersistent.h"

// The take-off grid keeps its size in extended precision under the same class name as every other
// printable; the namespace tells the two apart.
namespace printables::hiroigrid {

// Position and size in tenths of a millimetre, in 80-bit precision. It takes over no other object's
// values: the take-off grid copies another record through SetDimension, value by value.
class TZEPrintableSize : public TPersistent {
public:
    enum Index { kHeight = 0, kLeft = 1, kTop = 2, kWidth = 3 };

    const char* ClassName() const override { return "TZEPrintableSize"; }

    long double Height() const { return values_[kHeight]; }
    long double Left() const { return values_[kLeft]; }
    long double Top() const { return values_[kTop]; }
    long double Width() const { return values_[kWidth]; }
    // Stores the value at once; an index outside 0..3 does nothing.
    virtual void SetDimension(int index, long double value) {
        if (index >= 0 && index <= 3) {
            values_[index] = value;
        }
    }

private:
    long double values_[4] = {0, 0, 0, 0};
};

}  // namespace printables::hiroigrid
