/*
 * Works out the item grid's new column list from the entries chosen in the dialog.
 * MergeItemColumns leads from display name to catalogue position to field name to grid column,
 * then returns to the catalogue through the column's title to pick the width. Catalogue, default
 * widths and the dialog's widths share one index, the catalogue position.
 */
#include "shell/itemcolumns.h"

#include <algorithm>

namespace shell {

const std::array<ItemColumnEntry, kItemCatalogueSize>& ItemColumnCatalogue() {
    // Static, so the returned reference stays valid after the call. The order fixes the meaning of
    // each ItemWidths position; a new entry also needs kItemCatalogueSize raised.
    static constexpr std::array<ItemColumnEntry, kItemCatalogueSize> kCatalogue = {{
        {"コード", "fCD", 46},    {"品番", "fHinban", 100},      {"品名", "fMei", 364},
        {"単位", "fTani", 40},    {"単価", "fTanka", 50},        {"原価", "fGenka", 50},
        {"歩掛１", "fKake1", 50}, {"歩掛２", "fKake2", 50},      {"歩掛３", "fKake3", 50},
        {"歩掛４", "fKake4", 50}, {"歩掛５", "fKake5", 50},      {"品種", "fHinsyu", 46},
        {"ｾｯﾄ", "fSetFlg", 46},   {"URL", "fURL", 388},          {"画像", "fImage", 28},
        {"地域名", "fTiiki", 76}, {"外部ｺｰﾄﾞ1", "fExpCD1", 196}, {"外部ｺｰﾄﾞ2", "fExpCD2", 196},
        {"補給率", "fHokyu", 46}, {"率１", "fRi1", 34},          {"率２", "fRi2", 34},
        {"定価", "fTeika", 50},
    }};
    return kCatalogue;
}

ItemWidths DefaultItemWidths() {
    ItemWidths widths{};
    for (std::size_t i = 0; i < kItemCatalogueSize; ++i) {
        widths[i] = ItemColumnCatalogue()[i].width;
    }
    return widths;
}

int ItemCatalogueIndex(std::string_view displayName) {
    const auto& catalogue = ItemColumnCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].displayName == displayName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Dropping single bytes cannot split a UTF-8 character, as the bytes of a multi-byte one are all
// 0x80 or above. The full-width blank is such a character and stays.
std::string WithoutHalfWidthBlanks(std::string_view title) {
    std::string out;
    std::copy_if(title.begin(), title.end(), std::back_inserter(out), [](char c) { return c != ' '; });
    return out;
}

std::vector<ui::GridColumn> MergeItemColumns(const std::vector<std::string>& chosen,
                                             const std::vector<ui::GridColumn>& grid,
                                             const ItemWidths& widths) {
    std::vector<ui::GridColumn> scratch;
    for (const std::string& entry : chosen) {
        const int index = ItemCatalogueIndex(entry);
        if (index < 0) {
            continue;
        }
        const std::string_view field = ItemColumnCatalogue()[static_cast<std::size_t>(index)].field;
        const auto column = std::find_if(grid.begin(), grid.end(),
                                         [&](const ui::GridColumn& c) { return c.FieldName == field; });
        if (column != grid.end()) {
            scratch.push_back(*column);
        }
    }
    // Marks where the chosen columns end, before hidden ones are appended behind them. With grid
    // A, B, C and C, A chosen, scratch starts as C, A with a count of 2, and B follows hidden.
    const std::size_t chosenCount = scratch.size();
    for (const ui::GridColumn& column : grid) {
        // Computed anew in each round because push_back may reallocate and invalidate iterators.
        // For the same reason the branch that appends leaves the round without using `same` again.
        const auto end = scratch.begin() + static_cast<std::ptrdiff_t>(chosenCount);
        const auto same = std::find_if(
            scratch.begin(), end, [&](const ui::GridColumn& c) { return c.FieldName == column.FieldName; });
        if (same == end) {
            ui::GridColumn hidden = column;
            hidden.Visible = false;
            scratch.push_back(std::move(hidden));
            continue;
        }
        // The copy still has the grid's old flag, so a column that was hidden until now has to be
        // switched on.
        same->Visible = true;
        // The width is looked up by title, not by field: "品  番" becomes "品番", position 1, and
        // takes widths[1]. A title that is no catalogue name keeps the width the column had.
        if (const int index = ItemCatalogueIndex(WithoutHalfWidthBlanks(same->Title)); index >= 0) {
            same->Width = widths[static_cast<std::size_t>(index)];
        }
    }
    return scratch;
}

}  // namespace shell
