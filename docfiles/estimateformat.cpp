/*
 * Chooses the reader of an estimate file by its lower-cased extension and runs it.
 * ReadEstimateFile also keeps the caller's `kept` object from holding a header row that does not
 * belong to this read.
 */
#include "docfiles/estimateformat.h"

#include <algorithm>

#include "docfiles/dosestimatefile.h"
#include "docfiles/mi6rows.h"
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

EstimateFileReader ReaderFor(EstimateFormat format) {
    switch (format) {
        case EstimateFormat::Mi6:
            return ReadMi6File;
        case EstimateFormat::Mi5:
            return ReadMi5File;
        case EstimateFormat::Mi4:
            return ReadMi4File;
        case EstimateFormat::Dos:
            return ReadDosEstimateFile;
        case EstimateFormat::Old:
            // The oldest format shares the return below the switch, which also gives a value
            // outside the enumerators a reader.
            break;
    }
    return ReadOldEstimateFile;
}

int ReadEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                     const ReadOptions& options) {
    // Without a `kept` object there is no header row to forget, so a reader's exception passes
    // straight through.
    if (options.kept == nullptr) {
        return ReaderFor(FormatOfPath(path))(path, tables, key, options);
    }
    // A reader that keeps no table there sets no header row; a refused read leaves none.
    options.kept->forgetHeaderRow();
    try {
        return ReaderFor(FormatOfPath(path))(path, tables, key, options);
    } catch (...) {
        // A reader may have set the row before it failed; it is forgotten again and the same
        // exception goes on to the caller.
        options.kept->forgetHeaderRow();
        throw;
    }
}

}  // namespace docfiles
