#pragma once

#include "layoutfile/layoutrecords.h"

// The one dispatch over a layout file's record kinds. Every reader of layout records is a visitor:
// it takes the kinds it reads and leaves the others to the members that pass them over, so a new
// record kind is added here, in one place, and each reader that reads it overrides one member.
namespace layouteditor {

class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;

    virtual void onHeader(Record) {}
    // The estimate's, the invoice's and the other reports' header texts (kinds 1-3).
    virtual void onTextLines(RecordKind, Record) {}
    virtual void onRunningTotal(Record) {}
    virtual void onShapes(Record) {}
    virtual void onPictures(Record) {}
    virtual void onFreeText(Record) {}
    virtual void onPrintItems(Record) {}
    virtual void onRuleGrids(Record) {}
    // A detail grid's frame, columns or texts: the part is the record's second byte.
    virtual void onDetailGrid(Record) {}
    virtual void onTakeOffGrid(Record) {}
    virtual void onExtraDesigns(Record) {}
};

// Hands the record to the visitor's member of its kind; an empty record or one of an unknown kind
// is passed over.
void VisitRecord(Record record, RecordVisitor& visitor);

}  // namespace layouteditor
