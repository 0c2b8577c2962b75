#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "layouteditor/layoutdocument.h"

// The page values of a layout as the writers store them and the design surface sizes its bands:
// the page design dialog's texts read as numbers, checked, with the rules that fill in a layout's
// band heights from other layouts and compute automatic rows.
namespace layouteditor {

// Band slots in the order the files keep them.
enum BandSlot : int { kHeaderSlot = 0, kTitleSlot = 1, kDetailSlot = 2, kFooterSlot = 3 };
int BandSlotOf(int band);

struct PageValues {
    std::int16_t customWidth = 0;  // 0.1 mm, 0 = not given
    std::int16_t customHeight = 0;
    std::array<std::int16_t, 4> margins{};  // left, top, right, bottom in 0.1 mm
    std::int16_t printStart = 0;
    std::int16_t firstNumber = 0;
    char dateSeparator = 0;
    // Index 1..7 the layouts. Band heights in 0.1 mm as the layout prints: a band without objects
    // of layout 2 takes layout 1's height, of layouts 3..7 layout 2's.
    std::array<std::array<std::int16_t, 4>, 8> heights{};
    // The band heights each layout was given, as the files keep them: the band flags tell a reader
    // which of them apply.
    std::array<std::array<std::int16_t, 4>, 8> ownHeights{};
    std::array<int, 8> rows{};
    // Layout d has objects on the band slot.
    std::array<std::array<bool, 4>, 8> used{};
    // The page in millimetres.
    long double pageWidth = 0;
    long double pageLength = 0;
};

// Throws LayoutEditError naming the field when a text is no number or its value does not fit.
PageValues PageValuesOf(const LayoutDocument& layout);

// Puts the rows of every layout in use whose rows are computed (自動) to the count the page gives
// now, as the writers will store it; values that do not read as numbers leave the rows as they are.
void SetAutoRows(LayoutDocument& layout);

// Page width and length in mm of the paper list's item (custom: the typed size).
std::pair<long double, long double> PaperSize(const LayoutDocument& layout);

// A millimetre text of the dialog as tenths of a millimetre text for reading back: "12.5" for 125,
// "10" for 100; empty for 0 when `emptyZero`.
std::string MillimetreText(long double tenths, bool emptyZero);

}  // namespace layouteditor
