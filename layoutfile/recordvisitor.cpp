#include "layoutfile/recordvisitor.h"

namespace layouteditor {

void VisitRecord(Record record, RecordVisitor& visitor) {
    const std::uint8_t kind = recordKind(std::string_view(record.data(), record.size()));
    switch (kind) {
        case kHeaderRecord:
            visitor.onHeader(record);
            break;
        case kEstimateTextRecord:
        case kInvoiceTextRecord:
        case kOtherTextRecord:
            visitor.onTextLines(static_cast<RecordKind>(kind), record);
            break;
        case kRunningTotalRecord:
            visitor.onRunningTotal(record);
            break;
        case kShapeRecord:
            visitor.onShapes(record);
            break;
        case kPictureRecord:
            visitor.onPictures(record);
            break;
        case kFreeTextRecord:
            visitor.onFreeText(record);
            break;
        case kPrintItemRecord:
            visitor.onPrintItems(record);
            break;
        case kRuleGridRecord:
            visitor.onRuleGrids(record);
            break;
        case kDetailGridRecord:
            visitor.onDetailGrid(record);
            break;
        case kTakeOffGridRecord:
            visitor.onTakeOffGrid(record);
            break;
        case kExtraDesignRecord:
            visitor.onExtraDesigns(record);
            break;
        default:
            break;
    }
}

}  // namespace layouteditor
