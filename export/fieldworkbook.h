#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/estimateexport.h"

namespace db {
class Table;
}  // namespace db
namespace sheet {
class Workbook;
}  // namespace sheet

// The estimate export's workbook kind: the chosen fields as an .xlsx workbook, a cover sheet of
// header fields and a sheet per construction item with a caption row and a row per line.
namespace exports {

// The number mask of a line field (",#.##" quantities, ",#.#" prices, ",#" amounts) as decimals;
// nothing for a field without one.
std::optional<int> ExcelMaskDecimals(std::string_view id);

// The spreadsheet format showing a mask's decimals: "#,##0", "#,##0.0", "#,##0.00".
std::string ExcelMaskFormat(int decimals);

// The width of a line field's column: fixed for some fields, a text field its size in bytes, the
// date-time 18, any other 10.
double ExcelColumnWidth(db::Table& lines, std::string_view id);

// Writes the workbook of `job` to `path` (TFrmExp.WriteExcelFile): the estimate read as the text
// writers read it (ExportRead); texts go in as texts, numbers as numbers (masked ones rounded half away
// from zero to the mask's decimals, zero as an empty cell), fDate as a date. Nothing is written
// when a step fails or the job's progress is stopped; an existing file stays whole.
void WriteFieldWorkbook(const EstimateExportJob& job, const std::string& path);
// The workbook that WriteFieldWorkbook saves, made in `book` (empty).
void FillFieldWorkbook(const EstimateExportJob& job, sheet::Workbook& book);

}  // namespace exports
