/*
 * Routes a layout record to the visitor member for its kind and, in the decoding visitor, turns
 * the raw record into typed objects. VisitRecord picks the member; the overrides of
 * DecodingRecordVisitor decode the record and call the protected members that a reader overrides.
 * Nothing is kept between records, so objects reach a reader in the order in which its caller
 * visits the records.
 */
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
            // Three kinds share this member, so the kind goes along to tell them apart; the case
            // labels guarantee that the cast yields a named RecordKind.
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
        case kLegacyExtrasRecord:
            visitor.onLegacyExtras(record);
            break;
        default:
            break;
    }
}

void DecodingRecordVisitor::onHeader(Record r) {
    // Both header formats arrive under the same kind, so the size decides: any size other than
    // kLegacyRecordSize is decoded as a page header.
    if (r.size() == kLegacyRecordSize) {
        legacyHeader(decodeLegacyHeader(r));
    } else {
        header(decodePageHeader(r));
    }
}

void DecodingRecordVisitor::onTextLines(RecordKind kind, Record r) {
    textLines(kind, decodeTextLines(r));
}

void DecodingRecordVisitor::onShapes(Record r) {
    // The reader's override runs inside this loop, once per shape; a record that yields no shapes
    // makes no call.
    for (const Shape& s : readShapes(r)) {
        shape(s);
    }
}

void DecodingRecordVisitor::onPictures(Record r) {
    for (const Picture& p : readPictures(r)) {
        picture(p);
    }
}

void DecodingRecordVisitor::onFreeText(Record r) {
    freeText(readFreeText(r));
}

void DecodingRecordVisitor::onPrintItems(Record r) {
    for (const PrintItem& p : readPrintItems(r)) {
        printItem(p);
    }
}

void DecodingRecordVisitor::onRuleGrids(Record r) {
    for (const RuleGrid& g : readRuleGrids(r)) {
        ruleGrid(g);
    }
}

void DecodingRecordVisitor::onTakeOffGrid(Record r) {
    takeOffGrid(decodeTakeOffGrid(r));
}

void DecodingRecordVisitor::onExtraDesigns(Record r) {
    extraDesigns(decodeExtraDesigns(r));
}

}  // namespace layouteditor
