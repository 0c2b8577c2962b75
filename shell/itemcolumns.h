#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/tablemodel.h"

// The item master grid's column set as the item column dialog edits it, without its widgets.
namespace shell {

struct ItemColumnEntry {
    std::string_view displayName;
    std::string_view field;
    int width;  // pixels
};

inline constexpr std::size_t kItemCatalogueSize = 22;
using ItemWidths = std::array<int, kItemCatalogueSize>;

// The twenty-two columns the dialog offers, in catalogue order.
const std::array<ItemColumnEntry, kItemCatalogueSize>& ItemColumnCatalogue();
// The built-in widths, by catalogue position.
ItemWidths DefaultItemWidths();
// The catalogue position of a display name; -1 when it is none.
int ItemCatalogueIndex(std::string_view displayName);
// A column title as the catalogue names it: every half-width blank removed ("品  番" is "品番").
std::string WithoutHalfWidthBlanks(std::string_view title);

// The grid's columns after OK: the chosen entries' columns visible, in the chosen order and with
// the dialog's widths, followed by every other column of the grid hidden, in its former order.
// Entries that are not in the catalogue, and catalogue fields the grid has no column on, are left
// out. Empty when the grid has no column.
std::vector<ui::GridColumn> MergeItemColumns(const std::vector<std::string>& chosen,
                                             const std::vector<ui::GridColumn>& grid,
                                             const ItemWidths& widths);

}  // namespace shell
