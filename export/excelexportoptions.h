#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The choices of the fixed-layout spreadsheet export dialog (TFrExpExl) as the sheet writers read
// them, and their settings file "M7expexl.dat" in the work folder.
namespace exports {

inline constexpr std::string_view kExcelSettingsFile = "M7expexl.dat";
inline constexpr int kExcelLayoutCount = 8;

struct ExcelExportOptions {
    int paper = 0;  // CbPaper: the layout 0-7; -1 none
    bool keisen = true;
    bool pageBreak = true;
    bool sheetPerItem = false;
    bool siki = false;
    bool speed1 = false;
    int hyodai = 2;  // CbHyodai: 0 EdHyodai, 1 the estimate's title, 2 the print header's; -1 none
    std::string hyodaiText;
    std::string mMoji1 = "下記の通りお見積り申し上げます。";
    std::string mMoji2;
    std::string mMoji3;
    std::string jiyo = "次　葉　繰　越";
    std::string kei = "合　　計";
    std::string zenyo;

    bool operator==(const ExcelExportOptions&) const = default;
};

// Byte limits of the dialog's edits (CP932).
inline constexpr std::size_t kHyodaiBytes = 12;
inline constexpr std::size_t kMMojiBytes = 64;
inline constexpr std::size_t kFootTextBytes = 30;

// The file's lines applied over `options` (CP932 bytes, CR LF or LF lines). Reading stops at the end
// of the file; what it does not hold keeps its value. A line 1 or 8 that does not start with a
// digit is ignored, as is a layout digit outside 0-7 (the layout stays).
void applyExcelSettings(std::string_view sjisFile, ExcelExportOptions& options);

// The eight lines of the file, CP932, each ended by CR LF. Throws text::EncodingError for a text
// without a CP932 form.
std::string excelSettingsBytes(const ExcelExportOptions& options);

// LoadSettings / SaveSettings on the file in `workFolder`: a missing file leaves `options` as they
// are; the file is replaced whole or not at all. Both throw std::runtime_error on a read or write
// error.
void loadExcelSettings(const std::filesystem::path& workFolder, ExcelExportOptions& options);
void saveExcelSettings(const std::filesystem::path& workFolder, const ExcelExportOptions& options);

}  // namespace exports
