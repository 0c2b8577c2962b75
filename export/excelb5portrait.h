#pragma once

#include "export/excelframe.h"
#include "export/excellayouts.h"

// The spreadsheet layout "Ｂ5縦備考なし": JIS B5 portrait, eight columns A-H, the cover in rows 1-20
// of the first worksheet and the detail pages (name B:D, quantity, unit, price, amount) below it.
namespace exports {

// The whole layout: page set-up and widths, the cover and the detail pages.
ExcelLayoutSpec SetupB5Portrait();

// Writes the current estimate of `job` in this layout. The layout takes no name/specification
// split; `splitNameSpec` is the dispatcher's argument and is not read.
void WriteB5Portrait(const ExcelExportJob& job, int splitNameSpec);

}  // namespace exports
