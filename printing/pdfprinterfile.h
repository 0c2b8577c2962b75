#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace printing {

// The file a run on the PDF-file printer writes, asked at every run: the user names it in a save
// dialog that starts with the run's title as the file name, in the folder last chosen here, at
// first in the estimate folder ("DatDir" of the settings file; the current folder without one),
// and that asks before it replaces a file. No file is ever written without that question: a name
// left on the printer is not used. nullopt: the question was cancelled.
std::optional<std::string> PdfPrinterFile(const std::string& title);

// The path a save dialog for the PDF of `title` starts with: the title as the file name in the
// folder a PDF was last saved to, at first in `estimateFolder` (the saved estimate's folder; empty
// for one never saved), else the estimate folder of the settings file, else the current folder.
std::string PdfStartPath(const std::string& title, const std::filesystem::path& estimateFolder = {});
// Notes the folder of a PDF file chosen, where the next save dialog for a PDF starts.
void RememberPdfFolder(const std::string& file);

}  // namespace printing
