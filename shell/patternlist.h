#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gridpattern.h"

// The column dialog's chosen list without its widgets: the entries (catalogue display names) in
// display order, which of them are selected, the width table, and the moves the dialog offers.
namespace shell {

using WidthTable = std::array<int, kCatalogueSize>;

// The built-in default widths, indexed by catalogue position.
WidthTable DefaultWidths();

// The default list of a kind: the ordinary columns, and for kind 4 also the three composite-price
// columns.
std::vector<std::string> DefaultColumnList(int kind);

// Entries that the dialog never removes.
bool IsFixedEntry(std::string_view displayName);
// Catalogue entries that the dialog never adds (they come only from a live grid).
bool IsTaxIncludedEntry(std::string_view displayName);

// The columns of a pattern file as the dialog lists them: names that are not in the catalogue,
// and the tax-inclusive columns, are left out; each listed column's width goes into `widths`.
std::vector<std::string> ListOfPattern(const std::vector<PatternColumn>& columns, WidthTable& widths);
// The chosen list as pattern columns, each with the width of its catalogue position. Entries that
// are not in the catalogue are left out.
std::vector<PatternColumn> PatternOfList(const std::vector<std::string>& entries, const WidthTable& widths);

// A list with its selection: `selected` has one flag per entry.
struct ChosenList {
    std::vector<std::string> entries;
    std::vector<bool> selected;

    // "Up": nothing when the first entry is selected (or nothing is); else the selected entries,
    // in their order, go before the entry just above the first of them. Returns whether it moved.
    bool moveUp();
    // "Down": nothing when the last entry is selected (or nothing is); else the selected entries
    // go after the entry that followed the first of them once they are taken out.
    bool moveDown();
    // A drop on entry `target`: nothing when it is selected or outside the list; else the
    // selected entries go before it when the first of them lay below it (dragging upwards), after
    // it when it lay above (dragging downwards).
    bool dropOn(int target);

private:
    // Takes the selected entries out; returns them, and where the first of them stood.
    std::vector<std::string> takeSelected(int& first);
    void insertSelected(std::size_t at, std::vector<std::string> moved);
};

}  // namespace shell
