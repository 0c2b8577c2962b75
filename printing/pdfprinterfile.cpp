/*
 * Asks the user where a PDF goes and remembers the folder for the next question. PdfPrinterFile
 * takes its proposal from PdfStartPath and, once a file is chosen, passes it to RememberPdfFolder;
 * a cancelled dialog leaves the folder as it was. The folder lives in a function static, so it
 * lasts until the program ends.
 */
#include "printing/pdfprinterfile.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/settingsfile.h"
#include "platform/os/folders.h"
#include "platform/ui/messagebox.h"

namespace printing {
namespace {

// The folder the last PDF-file print went to; empty before the first.
std::filesystem::path& lastPdfFolder() {
    static std::filesystem::path folder;
    return folder;
}

// The title as a file name: the characters no file name may hold become "_".
std::string pdfFileNameOf(const std::string& title) {
    std::string name;
    for (const char c : title) {
        // The c >= 0 test spares the bytes of multi-byte characters, which are negative where char
        // is signed; without it a Japanese title would become underscores. "A/B:1" gives
        // "A_B_1.pdf".
        const bool refused =
            (c >= 0 && c < ' ') || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        name += refused ? '_' : c;
    }
    if (name.empty() || name == "." || name == "..") {
        name = "印刷";
    }
    return name + ".pdf";
}

}  // namespace

std::string PdfStartPath(const std::string& title, const std::filesystem::path& estimateFolder) {
    std::error_code error;
    std::filesystem::path folder = lastPdfFolder();
    // With the error_code overload a folder deleted since gives false instead of throwing, and the
    // next candidate is tried.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        folder = estimateFolder;
    }
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        folder = core::SettingsFile(core::SettingsFile::pathIn(os::settingsFolder())).DatDir();
    }
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        folder = std::filesystem::current_path(error);
    }
    return (folder / pdfFileNameOf(title)).string();
}

void RememberPdfFolder(const std::string& file) {
    if (!file.empty()) {
        lastPdfFolder() = std::filesystem::path(file).parent_path();
    }
}

std::optional<std::string> PdfPrinterFile(const std::string& title) {
    const std::optional<std::string> file =
        ui::saveFileBox({"PDFファイルに印刷", PdfStartPath(title), "PDFファイル (*.pdf)", "pdf"});
    if (!file || file->empty()) {
        return std::nullopt;
    }
    RememberPdfFolder(*file);
    return file;
}

}  // namespace printing
