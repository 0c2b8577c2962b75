#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/gridrows.h"
#include "docfiles/zeio6.h"

// The stored column layouts of the estimates' detail grids (the rows of "M7Grid.DB", see
// docfiles/gridrows.h). The main window moves layouts between the pattern files, these rows and
// the live grid; the routines here are the table side of that, so they run without a window.
namespace shell {

// The rows themselves are written and read in docfiles, the one writer the estimate window shares.
using docfiles::DeleteGridLayoutRow;
using docfiles::kGridTable;
using docfiles::kTitleCentre;
using docfiles::kTitleLeft;
using docfiles::kTitleRight;
using docfiles::LayoutRow;
using docfiles::ReadGridLayoutRows;
using docfiles::StoreGridLayoutRows;

// What a column from a pattern file gets: left-aligned titles for the text columns, centred for
// the rest; read-only for the computed amounts, the line kind and the composite-price look-ups.
int PatternTitleAlign(std::string_view field);
bool PatternReadOnly(std::string_view field);

// TFrmMain.ImportGridPatternFile on the table side: the columns of the pattern file `file` become
// the layout rows 1..n of (`key`, `pattern`) (rows edited in place keep their colours), and the
// stored positions after n are deleted. A file without columns changes nothing. Returns false,
// changing nothing, when the file does not exist. The file is read whole before any row changes,
// so a file that cannot be read leaves the rows as they were (docfiles::FileError passes on).
bool ImportGridPattern(const docfiles::WorkTables& tables, std::string_view key, const std::string& file,
                       int pattern);

// A new estimate's layout of a display pattern: the kind's pattern file in the work folder
// `folder` (ending in "/") as ImportGridPattern imports it, or, when the folder has none, the
// designed default columns and widths that the column dialog's reset offers. So a fresh work
// folder shows the designed columns from its first estimate on.
void ImportGridPatternOrDefault(const docfiles::WorkTables& tables, std::string_view key,
                                std::string_view folder, int pattern);

// The designed default columns of display pattern `pattern`, as a pattern import of them would
// store them (default widths, read-only flags and title alignments): what an older file written
// from a detail grid without columns of its own carries.
std::vector<docfiles::GridColumn> DesignedGridColumns(int pattern);

// The layout of an estimate read from a DOS file, which keeps none: the estimate pattern's default
// columns from `fGyoNo` to `fBikou` without the tax-inclusive unit price and amount, then `fURL`
// and `fImage`, at their default widths; stored as the rows of (`key`, `pattern`).
void ImportDosGridLayout(const docfiles::WorkTables& tables, std::string_view key, int pattern);

// --- what TFrmMain.LoadGridLayout shows ---

enum class InputMethod { Closed, Hiragana };

struct ShownColumn {
    std::string fieldName;
    int width = 0;
    bool readOnly = false;
    int titleAlign = kTitleLeft;
    InputMethod ime = InputMethod::Closed;
    bool rowNumber = false;  // the line-number column, drawn in the registry's colours
    bool operator==(const ShownColumn&) const = default;
};

// The columns of stored rows as the grid shows them: the tax-inclusive unit price and amount
// ("fSouTan", "fSouKin") only when the estimate's tax mode `fZSyori` is "3" (消費税込み);
// hiragana input for the name, remark and supplier-name columns and every "fKaMei" column.
std::vector<ShownColumn> ColumnsToShow(std::span<const LayoutRow> rows, std::string_view taxMode);

// The caption of the detail page: "明細", and " [" + the name of user pattern n + "]" while user
// pattern n (1-5) is checked; `checkedUserPattern` 0 for the ordinary pattern.
std::string DetailPageCaption(int checkedUserPattern, const std::function<std::string(int)>& userPatternName);

}  // namespace shell
