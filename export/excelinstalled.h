#pragma once

namespace exports {

// Whether the spreadsheet export can be offered. False until a workbook writer is part of the
// program: the export dialogs grey the workbook kind and its command refuses to start.
bool IsExcelInstalled();

}  // namespace exports
