#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/ui/tablemodel.h"

// Column layout files of the tool windows' and dialogs' grids, kept in the work folder: one CP932
// line per column, tab-separated — field name, title, width in pixels, alignment letter ("L", "R",
// "C", or empty for the grid's default) and, in files that keep it, "1" or "0" for shown or hidden.
namespace core {

// The columns of `file`; nothing when it does not exist, cannot be read, holds no column or a line
// of another form (the caller keeps its built-in columns then).
std::optional<std::vector<ui::GridColumn>> ReadColumnFile(const std::filesystem::path& file,
                                                          bool withVisibility);

// Replaces `file` with `columns` (a tab or line break in a title becomes a blank). Throws
// std::runtime_error when it cannot be written; the old file is then untouched.
void WriteColumnFile(const std::filesystem::path& file, const std::vector<ui::GridColumn>& columns,
                     bool withVisibility);

}  // namespace core
