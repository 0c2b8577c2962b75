/*
 * Maps each writer kind to a callable of one signature, run with the job and the layout's
 * splitNameSpec.
 */
#include "export/excellayouts.h"

#include "export/excela4landscape.h"
#include "export/excela4portrait.h"
#include "export/excela4portraitremarks.h"
#include "export/excelb5landscape.h"
#include "export/excelb5landscapecover.h"
#include "export/excelb5portrait.h"

namespace exports {

ExcelWriterFn excelWriter(ExcelWriter writer) {
    switch (writer) {
        case ExcelWriter::A4Landscape:
            return WriteA4Landscape;
        case ExcelWriter::A4PortraitRemarks:
            return WriteA4PortraitRemarks;
        case ExcelWriter::A4Portrait:
            // WriteA4Portrait takes the job alone, so the lambda drops the split argument, -1 in
            // this layout's row.
            return [](const ExcelExportJob& job, int) { WriteA4Portrait(job); };
        case ExcelWriter::B5Portrait:
            return WriteB5Portrait;
        case ExcelWriter::B5Landscape:
            return WriteB5Landscape;
        case ExcelWriter::B5LandscapeCover:
            return WriteB5LandscapeCover;
    }
    // Reached only by a value outside the enumeration; calling the empty function throws
    // std::bad_function_call.
    return {};
}

}  // namespace exports
