#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/zeio6.h"

// Which reader an estimate file goes to, by its extension, for every program that reads estimate
// files of any version.
namespace docfiles {

// The estimate file formats by extension; every extension that is not one of the others goes to
// the reader of the oldest formats (".mi3", ".zlv", ".zlt").
enum class EstimateFormat { Mi6, Mi5, Mi4, Old, Dos };
EstimateFormat FormatOfPath(std::string_view path);

// A reader of one format: appends the file's rows under `key` and returns the version word.
// `window` receives the current format's window state; `gridColumns` the columns that a file of
// version 4 or older gives the window's detail grid (empty when it gives none).
using EstimateReader =
    std::function<int(const std::string& path, const WorkTables& tables, std::string_view key,
                      const FileWarning& warn, Mi6WindowState* window, std::vector<GridColumn>* gridColumns)>;
// The reader of a format. The DOS reader derives its item totals by the calculation settings
// AmountRounding and CostQtyMode.
EstimateReader ReaderFor(EstimateFormat format);

}  // namespace docfiles
