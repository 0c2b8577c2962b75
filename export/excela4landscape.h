#pragma once

#include "export/excelframe.h"
#include "export/excellayouts.h"

// The A4 landscape layouts with a remarks column: item name and specification in columns of their
// own (splitNameSpec 1) or together in one wide name cell (splitNameSpec 0).
namespace exports {

// Page set-up, column widths, cover block and detail pages of the layout.
ExcelLayoutSpec SetupA4Landscape(int splitNameSpec);

// Writes the job's estimate in this layout.
void WriteA4Landscape(const ExcelExportJob& job, int splitNameSpec);

}  // namespace exports
