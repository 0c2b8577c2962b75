#pragma once

class QWidget;

namespace printing {

struct PrintRangeSettings;

// The printer dialog of the suite on the current printer (`print::currentPrinter()`), the PDF-file
// printer among the printers. On OK the choice becomes the current printer and `range` takes the
// pages and copies; on Cancel nothing changes and the result is false.
bool PrinterSetup(QWidget* parent, PrintRangeSettings& range);

}  // namespace printing
