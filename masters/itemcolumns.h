#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/ui/tablemodel.h"

// The grid layouts of the item master window: the built-in columns of the item and category grids,
// the input modes by field and the layout files that replace the built-in columns.
namespace masters {

inline constexpr std::string_view kItemColumnsFile = "M8hincol.dat";
inline constexpr std::string_view kCategoryColumnsFile = "M7hsycol.dat";

std::vector<ui::GridColumn> DefaultItemColumns();
std::vector<ui::GridColumn> DefaultCategoryColumns();
// Input modes by field, whatever a layout file brought: the names in the hiragana mode, codes,
// numbers, units and the set column closed.
void ApplyItemColumnModes(std::vector<ui::GridColumn>& columns);
void ApplyCategoryColumnModes(std::vector<ui::GridColumn>& columns);
// The item grid's columns: `M8hincol.dat` of the item-master folder, else of the work folder, else
// the defaults (also for a file that cannot be read).
std::vector<ui::GridColumn> LoadItemColumns(const std::filesystem::path& itemFolder,
                                            const std::filesystem::path& workFolder);
std::vector<ui::GridColumn> LoadCategoryColumns(const std::filesystem::path& workFolder);

}  // namespace masters
