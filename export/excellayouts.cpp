#include "export/excellayouts.h"

#include "export/excelb5landscapecover.h"

namespace exports {

ExcelWriterFn excelWriter(ExcelWriter writer) {
    // The layouts' writers join here as they are built.
    switch (writer) {
        case ExcelWriter::A4Landscape:
        case ExcelWriter::A4PortraitRemarks:
        case ExcelWriter::A4Portrait:
        case ExcelWriter::B5Portrait:
        case ExcelWriter::B5Landscape:
            break;
        case ExcelWriter::B5LandscapeCover:
            return WriteB5LandscapeCover;
    }
    return {};
}

}  // namespace exports
