/*
 * Reads and writes an object's Size in tenths of a millimetre whatever its class, and converts
 * between that Size and the pixel bounds. Five classes share one Size type, reached through
 * sizeOf; TZEHiroiGrid has its own type and takes a second branch in each function. SetObjectSize
 * sets no pixel bounds itself, so a caller that needs both in step follows it with BoundsFromSize.
 */
#include "layouteditor/objectsize.h"

#include <algorithm>
#include <cstdint>

#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"

namespace layouteditor {

namespace {

using printables::TZEPrintableSize;

// Null means the object has no Size of the shared type; callers then try TZEHiroiGrid.
const TZEPrintableSize* sizeOf(const printables::DesignObject& o) {
    if (const auto* l = dynamic_cast<const printables::TZELabelEx*>(&o)) {
        return &l->Size();
    }
    if (const auto* s = dynamic_cast<const printables::TZEShapeEx*>(&o)) {
        return &s->Size();
    }
    if (const auto* i = dynamic_cast<const printables::TZEImageEx*>(&o)) {
        return &i->Size();
    }
    if (const auto* g = dynamic_cast<const printables::TZELineGridEx*>(&o)) {
        return &g->Size();
    }
    if (const auto* m = dynamic_cast<const printables::TZEMeisaiGridEx*>(&o)) {
        return &m->Size();
    }
    return nullptr;
}
TZEPrintableSize* sizeOf(printables::DesignObject& o) {
    // The cast to const picks the other overload; without it this function would call itself
    // forever. Dropping const again is allowed because the caller passed a non-const object.
    return const_cast<TZEPrintableSize*>(sizeOf(static_cast<const printables::DesignObject&>(o)));
}

// Stops at the 16-bit limits instead of wrapping: 40000 becomes 32767.
std::int16_t clamp16(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

int tenthsOfPixels(int pixels, int ppi) {
    // Multiplying before rounding keeps the tenths: 2.54 mm gives 25, not 30.
    return printables::RoundHalfAway(static_cast<long double>(printables::PixelToMM(pixels, ppi)) * 10);
}

int pixelsOfTenths(long double tenths, int ppi) {
    return printables::MMToPixel(ppi, static_cast<float>(tenths / 10));
}

}  // namespace

Box GetObjectSize(const printables::DesignObject& Control) {
    if (const TZEPrintableSize* s = sizeOf(Control)) {
        return {s->Left(), s->Top(), s->Width(), s->Height()};
    }
    if (const auto* h = dynamic_cast<const printables::TZEHiroiGrid*>(&Control)) {
        const auto& s = h->Size();
        // Rounding to whole tenths comes first, then the clamp to 16 bits.
        return {clamp16(printables::RoundHalfAway(s.Left())), clamp16(printables::RoundHalfAway(s.Top())),
                clamp16(printables::RoundHalfAway(s.Width())),
                clamp16(printables::RoundHalfAway(s.Height()))};
    }
    return {};
}

void SetObjectSize(printables::DesignObject& Control, int Left, int Top, int Width, int Height) {
    if (TZEPrintableSize* s = sizeOf(Control)) {
        s->SetDimension(TZEPrintableSize::kLeft, clamp16(Left));
        s->SetDimension(TZEPrintableSize::kTop, clamp16(Top));
        s->SetDimension(TZEPrintableSize::kWidth, clamp16(Width));
        s->SetDimension(TZEPrintableSize::kHeight, clamp16(Height));
    } else if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(&Control)) {
        using HS = printables::hiroigrid::TZEPrintableSize;
        // No clamp on this branch, but GetObjectSize clamps on reading, so 40000 passed here reads
        // back as at most 32767.
        h->Size().SetDimension(HS::kLeft, Left);
        h->Size().SetDimension(HS::kTop, Top);
        h->Size().SetDimension(HS::kWidth, Width);
        h->Size().SetDimension(HS::kHeight, Height);
    }
}

void SizeFromBounds(printables::DesignObject& Control, SizeFlags flags, int ppi) {
    const auto set = [&](int index, int pixels) {
        const int tenths = tenthsOfPixels(pixels, ppi);
        if (TZEPrintableSize* s = sizeOf(Control)) {
            s->SetDimension(index, clamp16(tenths));
        } else if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(&Control)) {
            // The index comes from the shared type's constants, so both Size types must number
            // their four dimensions alike.
            h->Size().SetDimension(index, tenths);
        }
    };
    if (flags.Left) {
        set(TZEPrintableSize::kLeft, Control.Left());
    }
    if (flags.Top) {
        set(TZEPrintableSize::kTop, Control.Top());
    }
    if (flags.Width) {
        set(TZEPrintableSize::kWidth, Control.Width());
    }
    if (flags.Height) {
        set(TZEPrintableSize::kHeight, Control.Height());
    }
}

void BoundsFromSize(printables::DesignObject& Control, SizeFlags flags, int ppi) {
    long double left = 0;
    long double top = 0;
    long double width = 0;
    long double height = 0;
    if (const TZEPrintableSize* s = sizeOf(Control)) {
        left = s->Left();
        top = s->Top();
        width = s->Width();
        height = s->Height();
    } else if (auto* h = dynamic_cast<printables::TZEHiroiGrid*>(&Control)) {
        left = h->Size().Left();
        top = h->Size().Top();
        width = h->Size().Width();
        height = h->Size().Height();
    } else {
        // An object with neither Size type keeps its bounds; going on would collapse the flagged
        // ones to zero.
        return;
    }
    // One call sets all four bounds, with unflagged ones passed back at their current pixels.
    Control.SetBounds(flags.Left ? pixelsOfTenths(left, ppi) : Control.Left(),
                      flags.Top ? pixelsOfTenths(top, ppi) : Control.Top(),
                      flags.Width ? pixelsOfTenths(width, ppi) : Control.Width(),
                      flags.Height ? pixelsOfTenths(height, ppi) : Control.Height());
}

// The em height goes through whole pixels, so it depends on ppi. Size 10 at 96 ppi is 13 pixels,
// or 34 tenths, while the line height is 2611 / 72 = 36. A row of 50 therefore gives 36, and a row
// of 30 gives 34.
int ColumnTextTenths(const print::Font& font, int ppi, int rowTenths) {
    const int pixels = printables::RoundHalfAway(static_cast<long double>(font.size) * ppi / 72);
    const int em =
        printables::RoundHalfAway(static_cast<long double>(printables::PixelToMM(pixels, ppi)) * 10);
    // Points × 254 / 72 tenths, rounded up in whole numbers.
    const int line = (std::max(font.size, 0) * 254 + 71) / 72;
    // Only the line height is capped by the row; the em height is the floor, so the result can
    // exceed rowTenths.
    return std::max(em, std::min(line, rowTenths));
}

}  // namespace layouteditor
