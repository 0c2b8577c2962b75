#pragma once

#include <optional>
#include <string>

class QPrinter;

namespace printing {

// The file a run on the PDF-file printer writes: the one chosen in the printer set-up, else the one
// the user names now in a save dialog that starts with the run's title as the file name, in the
// folder last chosen here, at first in the estimate folder ("DatDir" of the settings file; the
// current folder without one). nullopt: the question was cancelled.
std::optional<std::string> PdfPrinterFile(const QPrinter& printer, const std::string& title);

}  // namespace printing
