#pragma once

#include "export/excelframe.h"
#include "export/excellayouts.h"

// The spreadsheet layout "Ｂ5横備考つき（表紙別）": B5 landscape with a remarks column, the
// estimate's cover on a page of its own, then the detail pages of every construction item.
namespace exports {

// The page set-up, column grid, cover cells and detail-page geometry of the layout.
ExcelLayoutSpec SetupB5LandscapeCover();

// Writes the workbook of `job` in this layout. The layout takes no argument: `splitNameSpec` is
// ignored and names are never split into name and specification.
void WriteB5LandscapeCover(const ExcelExportJob& job, int splitNameSpec);

}  // namespace exports
