#pragma once

namespace exports {

// Whether the spreadsheet export can be offered: the workbooks are written by the program itself
// (.xlsx), so always. The export dialogs grey the workbook kind when it is false.
bool IsExcelInstalled();

}  // namespace exports
