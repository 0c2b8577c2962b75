#pragma once

#include <string>
#include <string_view>

#include "layouteditor/layoutdocument.h"

// Names of the design objects and the print-item filters of the layout readers and writers.
//
// A design object is named prefix + layout digit + number: "LPrt" text, "KPrt" print item, "SPrt"
// shape, "IPrt" picture, "GPrt" rule grid, "MPrt" detail grid, "HPrt" take-off grid. The number of
// a print item is its item number, so a layout holds each item once; every other number is unique
// across the seven layouts.
namespace layouteditor {

inline constexpr int kMaxObjectNumber = 10000;

// The smallest n from 1 to 10000 such that no object is named prefix + d + n for any layout digit d
// from 1 to 7; 10001 when every number is taken.
int NextObjectNumber(std::string_view prefix, const LayoutDocument& layout);
// prefix + layout digit + NextObjectNumber. Throws LayoutEditError with a message for the user when
// every number is taken, so that no two objects share a name.
std::string NewObjectName(std::string_view prefix, int layoutNo, const LayoutDocument& layout);

// Characters 2-4 "Prt": a design object's name.
bool IsDesignObjectName(std::string_view name);
// The layout digit (5th character) as a number; 0 when it is no digit.
int LayoutDigitOf(std::string_view name);

// Print items the 225- and 207-byte readers rebuild as labels: all but 170-173, 178-180, 186-271
// and 288-290.
bool ReadableItemNo(int ItemNo);
// Print items the writers keep in a file below version 200: all but 113-120 and 293-299.
bool OldFormatItemNo(int ItemNo);

}  // namespace layouteditor
