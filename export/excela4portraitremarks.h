#pragma once

#include "export/excelframe.h"
#include "export/excellayouts.h"

// The layout "Ａ4縦備考つき": A4 portrait, nine columns A-I with the remarks in I, the cover in
// rows 1-20 of the first worksheet and the detail pages below it.
namespace exports {

// Paper, margins and column widths of every worksheet, the cover and the detail pages' geometry.
ExcelLayoutSpec SetupA4PortraitRemarksPage();

// Writes the estimate of `job` as a workbook in this layout (the layout takes no split argument).
void WriteA4PortraitRemarks(const ExcelExportJob& job, int splitNameSpec = -1);

}  // namespace exports
