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
    virtual void onLegacyExtras(Record) {}
};

// A visitor that decodes each record of either format (by its size, as readShapes and its kin do)
// and hands every object it holds, in slot order, to a member per object. A reader overrides the
// objects it builds; the detail grid's parts and the running total stay raw records, as the
// readers take them differently.
class DecodingRecordVisitor : public RecordVisitor {
public:
    void onHeader(Record r) override;
    void onTextLines(RecordKind kind, Record r) override;
    void onShapes(Record r) override;
    void onPictures(Record r) override;
    void onFreeText(Record r) override;
    void onPrintItems(Record r) override;
    void onRuleGrids(Record r) override;
    void onTakeOffGrid(Record r) override;
    void onExtraDesigns(Record r) override;

protected:
    virtual void header(const PageHeader&) {}
    // The header of a 193-byte record.
    virtual void legacyHeader(const LegacyHeader&) {}
    virtual void textLines(RecordKind, const TextLines&) {}
    virtual void shape(const Shape&) {}
    virtual void picture(const Picture&) {}
    virtual void freeText(const FreeText&) {}
    virtual void printItem(const PrintItem&) {}
    virtual void ruleGrid(const RuleGrid&) {}
    virtual void takeOffGrid(const TakeOffGrid&) {}
    virtual void extraDesigns(const ExtraDesigns&) {}
};

// Hands the record to the visitor's member of its kind; an empty record or one of an unknown kind
// is passed over.
void VisitRecord(Record record, RecordVisitor& visitor);

}  // namespace layouteditor
