#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/money.h"
#include "export/estimateexport.h"
#include "export/exportscope.h"
#include "export/fieldlists.h"
#include "printing/materialreport.h"

namespace db {
class Table;
}  // namespace db
namespace sheet {
class Workbook;
class Worksheet;
}  // namespace sheet

// The material-totals export without its dialog: the estimate window's material summary, as its
// grid shows it, written as tab text, CSV, a web page or a workbook, optionally after chosen fields
// of the estimate's cover. It computes no totals: every summary cell is the grid's text. Text files
// are CP932 with CR LF; every file is built whole and then put in place of the target, so a failure
// leaves an existing file as it was.
namespace exports {

// The 19 summary columns that can be exported; each id is the print-item number of the same
// quantity.
const std::vector<ExportField>& MaterialLineCatalogue();
// The 34 cover fields; ids are header field names.
const std::vector<ExportField>& MaterialCoverCatalogue();

// The grid column a line id stands for: the catalogue's mapping, else the id read as a column
// number; nothing for an id that names no column of the grid.
std::optional<int> MaterialGridColumnOf(std::string_view id);
// Columns whose cells hold numbers (quantities, prices, amounts, rate, hours).
bool IsMaterialNumberColumn(int column);
// Columns written left-aligned on the web page (name, unit, item number, external codes).
bool IsMaterialLeftColumn(int column);

// The spreadsheet width of a column of the grid `pixels` wide: pixels div 8, plus 1.
int MaterialSheetWidth(int pixels);

// A chosen name without an extension gets the kind's (".txt", ".csv", ".htm", ".xlsx"); a name
// with any extension keeps it.
std::string MaterialExportName(const std::string& chosen, int kind);

// `amount` with a leading "-" when negative, no grouping, and a point with up to four decimals only
// when it has a fraction, trailing zeros dropped: 1234.5, 2000, -0.125.
std::string PlainNumberText(core::Money amount);

// What one export writes.
struct MaterialExport {
    MaterialExport(db::Table& headers, std::string key) : ken(headers), misNo(std::move(key)) {}

    db::Table& ken;     // where the estimate headers live; the run reads them on a cursor of its own
    std::string misNo;  // the estimate whose header the cover block reads
    int kind = 0;       // 0 tab text, 1 CSV, 2 web page, 3 workbook
    bool cover = true;  // the cover switch (出力する)
    ChosenFieldList coverList;
    ChosenFieldList lineList;
    CoverTexts coverTexts;
    // The summary grid: row 0 its titles, rows 1.. the summary rows as shown.
    printing::MaterialGrid grid;
    // Pixel widths of the grid's columns.
    std::array<int, printing::kMaterialGridColumns> widths{};
    // The item shown on the window's detail page: its number label, a blank, its name label.
    std::string itemHeading;
    BusyCursorFactory busy;
};

// The file of each kind as bytes or as a workbook; nothing when the estimate has no header row
// (the caller tells the user; no file is made). Throws ExportError when a value cannot be written
// (a character without a CP932 form, a tab or line break in tab text, a number cell that is no
// number), naming the row and the column.
std::optional<std::string> BuildMaterialText(const MaterialExport& job);
std::optional<std::string> BuildMaterialHtml(const MaterialExport& job);
std::unique_ptr<sheet::Workbook> BuildMaterialWorkbook(const MaterialExport& job);

// The caption row of the summary sheet: for each line-list row that has an id, its caption in row
// 1 of the row's column and the column's width from the mapped grid column's width.
void WriteExcelHeader(sheet::Worksheet& sheet, const MaterialExport& job);

// The writers of the kinds: false, and no file, when the estimate has no header row. Errors as
// above, or when the file cannot be written; the target is then as it was.
bool WriteText(const MaterialExport& job, const std::string& path);
bool WriteHtml(const MaterialExport& job, const std::string& path);
bool WriteExcel(const MaterialExport& job, const std::string& path);

}  // namespace exports
