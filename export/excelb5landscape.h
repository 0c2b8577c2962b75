#pragma once

#include "export/excelframe.h"
#include "export/excellayouts.h"

// The spreadsheet layouts "Ｂ5横備考つき" and "Ｂ5横備考つき（品名及び仕様別）": JIS B5 landscape,
// nine columns A-I with the remarks in I, the cover in rows 1-18 of the first worksheet and the
// detail pages below it; the second layout puts the specification of a name in D.
namespace exports {

// The whole layout for `splitNameSpec` 1 (name and specification apart) or any other value (one
// wide name cell): page set-up, sheet font and widths, the cover and the detail pages.
ExcelLayoutSpec SetupB5Landscape(int splitNameSpec);

// Writes the current estimate of `job` in this layout.
void WriteB5Landscape(const ExcelExportJob& job, int splitNameSpec);

}  // namespace exports
