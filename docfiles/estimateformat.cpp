#include "docfiles/estimateformat.h"

#include <algorithm>

#include "core/rounding.h"
#include "docfiles/dosestimatefile.h"
#include "docfiles/olderfiles.h"
#include "platform/os/filenames.h"

namespace docfiles {
EstimateFormat FormatOfPath(std::string_view path) {
    const std::string ext = os::lowerExtension(path);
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
                // A date the reader had to empty is told as the warnings are.
                return ReadDosEstimateFile(path, tables, key, core::AmountRounding, core::CostQtyMode, warn,
                                           [&warn](const std::string& note) {
                                               if (warn) {
                                                   warn(note);
                                               }
                                           });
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
