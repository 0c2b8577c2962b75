#pragma once

#include "export/excelframe.h"
#include "export/excellayouts.h"

// The A4 portrait layout without a remarks column: the item name over columns B to D.
namespace exports {

// Page set-up, column widths, cover block and detail pages of the layout.
ExcelLayoutSpec SetupA4Portrait();

// Writes the job's estimate in this layout.
void WriteA4Portrait(const ExcelExportJob& job);

}  // namespace exports
