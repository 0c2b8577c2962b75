#include "export/excellayouts.h"

#include "export/excela4portraitremarks.h"

namespace exports {

ExcelWriterFn excelWriter(ExcelWriter writer) {
    // The layouts' writers join here as they are built.
    switch (writer) {
        case ExcelWriter::A4PortraitRemarks:
            return WriteA4PortraitRemarks;
        case ExcelWriter::A4Landscape:
        case ExcelWriter::A4Portrait:
        case ExcelWriter::B5Portrait:
        case ExcelWriter::B5Landscape:
        case ExcelWriter::B5LandscapeCover:
            break;
    }
    return {};
}

}  // namespace exports
