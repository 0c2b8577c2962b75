#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "layoutfile/layoutrecords.h"
#include "platform/print/canvas.h"
#include "printables/ruledgrid.h"
#include "printables/textprintable.h"
#include "printables/tzeprintablesize.h"
#include "printables/tzeshapeex.h"

// The stored forms of the objects' attributes, shared by the readers and writers of every layout
// format and by the report engine's reader: font styles, alignments, brush and pen styles, shapes,
// boxes, the six pens of a grid.
namespace layouteditor::attributes {

// Bit 0 bold, 1 italic, 2 underline, 3 strike-out.
inline std::uint8_t FontStyleOf(const print::Font& f) {
    return static_cast<std::uint8_t>((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) |
                                     (f.strikeOut ? 8 : 0));
}

// The point sizes a stored font is read at. A damaged file's size (a billion points, a negative
// one) is held to them, so no width or height worked out from it leaves an int; the editor's font
// dialog offers nothing outside them.
inline constexpr std::int32_t kMinFontPoints = 1;
inline constexpr std::int32_t kMaxFontPoints = 1638;

inline std::int32_t FontPointsFrom(std::int32_t size) {
    return std::clamp(size, kMinFontPoints, kMaxFontPoints);
}

inline print::Font FontFrom(const std::string& name, std::int32_t size, std::uint8_t style,
                            print::Color colour) {
    print::Font f;
    f.name = name;
    f.size = FontPointsFrom(size);
    f.color = colour;
    f.bold = (style & 1) != 0;
    f.italic = (style & 2) != 0;
    f.underline = (style & 4) != 0;
    f.strikeOut = (style & 8) != 0;
    return f;
}

// Stored ordinals outside their range read as the property's default.
inline printables::TAlignment AlignmentFrom(std::uint8_t v) {
    return v == 1   ? printables::TAlignment::taRightJustify
           : v == 2 ? printables::TAlignment::taCenter
                    : printables::TAlignment::taLeftJustify;
}
inline print::BrushStyle BrushFrom(std::uint8_t v) {
    return v <= 7 ? static_cast<print::BrushStyle>(v) : print::BrushStyle::Solid;
}
// Style 7, a user-defined dash, has no form here and reads as solid like every style above it.
inline print::PenStyle PenFrom(std::uint8_t v) {
    return v <= 6 ? static_cast<print::PenStyle>(v) : print::PenStyle::Solid;
}

// Kinds above the last (left and right edges) read as a rectangle.
inline printables::TZEShapeType ShapeFrom(std::uint8_t v) {
    return v <= printables::zesRightAndLeft ? static_cast<printables::TZEShapeType>(v)
                                            : printables::zesRectangle;
}

// A stored box as a printable's place, in tenths of a millimetre.
inline printables::TZEPrintableSize SizeFrom(const Box& b) {
    printables::TZEPrintableSize s;
    s.SetDimension(printables::TZEPrintableSize::kLeft, b.left);
    s.SetDimension(printables::TZEPrintableSize::kTop, b.top);
    s.SetDimension(printables::TZEPrintableSize::kWidth, b.width);
    s.SetDimension(printables::TZEPrintableSize::kHeight, b.height);
    return s;
}

inline Pens PensOf(const printables::RuledGrid& g) {
    Pens pens{};
    auto set = [&](PenSlot s, const print::Pen& p) {
        pens[s] = {static_cast<std::uint8_t>(std::clamp(p.width, 0, 255)),
                   static_cast<std::uint8_t>(p.style)};
    };
    set(kLeftPen, g.LeftPen());
    set(kTopPen, g.TopPen());
    set(kRightPen, g.RightPen());
    set(kBottomPen, g.BottomPen());
    set(kRowPen, g.HorPen());
    set(kColumnPen, g.VerPen());
    return pens;
}

// The brush and the six pens, one colour for every pen.
inline void SetGridLook(printables::RuledGrid& g, print::Color penColour, const Pens& pens,
                        std::int32_t brushColour, std::uint8_t brushStyle) {
    g.SetBrush({static_cast<print::Color>(brushColour), BrushFrom(brushStyle)});
    auto pen = [&](PenSlot s) { return print::Pen{penColour, pens[s].width, PenFrom(pens[s].style)}; };
    g.SetLeftPen(pen(kLeftPen));
    g.SetTopPen(pen(kTopPen));
    g.SetRightPen(pen(kRightPen));
    g.SetBottomPen(pen(kBottomPen));
    g.SetHorPen(pen(kRowPen));
    g.SetVerPen(pen(kColumnPen));
}

}  // namespace layouteditor::attributes
