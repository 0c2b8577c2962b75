#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "export/excelexportoptions.h"
#include "export/exportscope.h"
#include "platform/sheet/workbook.h"
#include "platform/ui/runprogress.h"

namespace core {
class TFrmDbm;
}

// The eight fixed page layouts of the spreadsheet export and the writer each one runs.
namespace exports {

enum class ExcelWriter {
    A4Landscape,
    A4PortraitRemarks,
    A4Portrait,
    B5Portrait,
    B5Landscape,
    B5LandscapeCover
};

struct ExcelLayout {
    std::string_view caption;  // the item of CbPaper
    ExcelWriter writer;
    int splitNameSpec;  // the writer's argument; -1 for the writers without one
    int paper;          // the spreadsheet's paper code: 9 A4, 13 B5
    sheet::Orientation orientation;
};

inline constexpr std::array<ExcelLayout, kExcelLayoutCount> kExcelLayouts = {{
    {"Ａ4横備考つき（品名及び仕様別）", ExcelWriter::A4Landscape, 1, 9, sheet::Orientation::Landscape},
    {"Ａ4横備考つき", ExcelWriter::A4Landscape, 0, 9, sheet::Orientation::Landscape},
    {"Ａ4縦備考つき", ExcelWriter::A4PortraitRemarks, -1, 9, sheet::Orientation::Portrait},
    {"Ａ4縦備考なし", ExcelWriter::A4Portrait, -1, 9, sheet::Orientation::Portrait},
    {"Ｂ5縦備考なし", ExcelWriter::B5Portrait, -1, 13, sheet::Orientation::Portrait},
    {"Ｂ5横備考つき", ExcelWriter::B5Landscape, 0, 13, sheet::Orientation::Landscape},
    {"Ｂ5横備考つき（表紙別）", ExcelWriter::B5LandscapeCover, -1, 13, sheet::Orientation::Landscape},
    {"Ｂ5横備考つき（品名及び仕様別）", ExcelWriter::B5Landscape, 1, 13, sheet::Orientation::Landscape},
}};

// What the sheet writers read of the current estimate window.
struct ExcelEstimateWindow {
    std::string misNo;     // the key of its header row
    std::string caption;   // proposed as the workbook's name
    std::string dateText;  // era + year + "年" + month + "月" + day + "日" of its date edits
    std::string fTei1, fTei2, fKeisyo, fMisNo2;
    int fSyaCD = 0;
};

// One run of a sheet writer: the dialog's state when OK was pressed.
struct ExcelExportJob {
    int layout = 0;  // the CbPaper index
    ExcelExportOptions options;
    bool FHinUBFlg = true;
    ExcelEstimateWindow window;
    std::string fileName;  // the workbook to write
    core::TFrmDbm* dbm = nullptr;
    BusyCursorFactory busy;  // shown while the writer runs
    // Counts the lines written and takes the user's stop (null: none). A stopped run throws
    // ui::RunStopped and writes no file: an existing workbook stays as it was.
    ui::RunProgress* progress = nullptr;
};

using ExcelWriterFn = std::function<void(const ExcelExportJob& job, int splitNameSpec)>;

// The writer of a layout.
ExcelWriterFn excelWriter(ExcelWriter writer);

}  // namespace exports
