#include "docfiles/estimateformat.h"

#include <algorithm>
#include <cctype>

#include "core/rounding.h"
#include "docfiles/dosestimatefile.h"
#include "docfiles/olderfiles.h"

namespace docfiles {
namespace {

std::string fileNameOfPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

EstimateFormat FormatOfPath(std::string_view path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".mi6") {
        return EstimateFormat::Mi6;
    }
    if (ext == ".mi5") {
        return EstimateFormat::Mi5;
    }
    if (ext == ".mi4") {
        return EstimateFormat::Mi4;
    }
    if (ext == ".mv4") {
        return EstimateFormat::Dos;
    }
    return EstimateFormat::Old;
}

std::string LowerExtension(std::string_view path) {
    const std::string name = fileNameOfPath(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

EstimateReader ReaderFor(EstimateFormat format) {
    switch (format) {
        case EstimateFormat::Mi6:
            return [](const std::string& path, const WorkTables& tables, std::string_view key,
                      const FileWarning& warn, Mi6WindowState* window,
                      std::vector<GridColumn>*) { return ReadMi6File(path, tables, key, warn, window); };
        case EstimateFormat::Mi5:
            return [](const std::string& path, const WorkTables& tables, std::string_view key,
                      const FileWarning& warn, Mi6WindowState*,
                      std::vector<GridColumn>*) { return ReadMi5File(path, tables, key, warn); };
        case EstimateFormat::Mi4:
            return [](const std::string& path, const WorkTables& tables, std::string_view key,
                      const FileWarning& warn, Mi6WindowState*, std::vector<GridColumn>* gridColumns) {
                return ReadMi4File(path, tables, key, warn, gridColumns);
            };
        case EstimateFormat::Dos:
            return [](const std::string& path, const WorkTables& tables, std::string_view key,
                      const FileWarning& warn, Mi6WindowState*, std::vector<GridColumn>*) {
                return ReadDosEstimateFile(path, tables, key, core::AmountRounding, core::CostQtyMode, warn);
            };
        case EstimateFormat::Old:
            break;
    }
    return [](const std::string& path, const WorkTables& tables, std::string_view key,
              const FileWarning& warn, Mi6WindowState*, std::vector<GridColumn>* gridColumns) {
        return ReadOldEstimateFile(path, tables, key, warn, gridColumns);
    };
}

}  // namespace docfiles
