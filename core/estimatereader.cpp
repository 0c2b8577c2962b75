/*
 * Opens private cursors on one estimate's tables and readies them for a walk through its items and
 * lines. The constructor finds the header, numbers the print order if asked, then opens the
 * filtered items and ranges the lines to the first one. From there the caller moves the item
 * cursor and calls RangeLines for each item, since the line cursor does not follow by itself.
 * Tables that not every output needs are opened when first asked for.
 */
#include "core/estimatereader.h"

#include <utility>

#include "core/itemtree.h"
#include "core/tfrmdbm.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace core {

TablePlace TablePlace::Of(const db::Table& table) {
    return {&table.session(), table.databaseName(), table.tableName()};
}

EstimateTablePlaces EstimateTablePlacesOf(TFrmDbm& dbm) {
    return {TablePlace::Of(dbm.TblKen), TablePlace::Of(dbm.TblKbn), TablePlace::Of(dbm.TblMei),
            TablePlace::Of(dbm.TblPrh), TablePlace::Of(dbm.TblMem), TablePlace::Of(dbm.TblHat)};
}

EstimateReader::EstimateReader(const CalcTables& calc, const EstimateTablePlaces& places, std::string misNo,
                               EstimateReadRules rules)
    : misNo_(std::move(misNo)), places_(places) {
    headerFound_ = opened(ken_, places_.Ken).findKey({db::Value(misNo_)});
    // Numbering comes before the item cursor opens, so that the cursor reads the finished order.
    if (rules.NumberedPrintOrder) {
        int counter = 0;
        NumberPrintOrder(calc, misNo_, 0, counter);
    }
    kbn_ = std::make_unique<db::Table>(*places_.Kbn.Session, places_.Kbn.Database, places_.Kbn.Table,
                                       rules.NumberedPrintOrder ? "KbnIX3" : "KbnIX2");
    const bool printedOnly = rules.PrintedItemsOnly;
    // The flag is captured by value because the filter lives on in the table after the
    // constructor's arguments are gone.
    kbn_->setFilter([printedOnly](db::Table& t) {
        return t.field("fFLG").asInteger() == 1 && (!printedOnly || t.field("fPrtFlg").asInteger() == 0);
    });
    kbn_->setFiltered(true);
    kbn_->open();
    kbn_->setRange({db::Value(misNo_)}, {db::Value(misNo_)});
    kbn_->first();
    opened(mei_, places_.Mei);
    // An estimate without matching items still leaves the lines ranged, to item 0.
    RangeLines(kbn_->eof() ? 0 : kbn_->field("fKouNo").asInteger());
}

EstimateReader::~EstimateReader() = default;

// Creates and opens the table only while the pointer is empty; later calls return the same cursor
// wherever it stands.
db::Table& EstimateReader::opened(std::unique_ptr<db::Table>& table, const TablePlace& place) {
    if (!table) {
        table = std::make_unique<db::Table>(*place.Session, place.Database, place.Table);
        table->open();
    }
    return *table;
}

db::Table& EstimateReader::Header() {
    return *ken_;
}
db::Table& EstimateReader::Items() {
    return *kbn_;
}
db::Table& EstimateReader::Lines() {
    return *mei_;
}
db::Table& EstimateReader::PrintHeaders() {
    return opened(prh_, places_.Prh);
}
db::Table& EstimateReader::Memos() {
    return opened(mem_, places_.Mem);
}
db::Table& EstimateReader::Suppliers() {
    return opened(hat_, places_.Hat);
}

void EstimateReader::RangeLines(int kouNo) {
    mei_->setRange({db::Value(misNo_), db::Value(kouNo)}, {db::Value(misNo_), db::Value(kouNo)});
}

void EstimateReader::RangeAllLines() {
    // Only the first key column is given, so the range spans the lines of all items.
    mei_->setRange({db::Value(misNo_)}, {db::Value(misNo_)});
}

// Moves the item cursor and ends on the first item, so calling it in the middle of a walk restarts
// that walk.
std::vector<int> EstimateReader::ItemNumbers() {
    std::vector<int> numbers;
    for (kbn_->first(); !kbn_->eof(); kbn_->next()) {
        numbers.push_back(kbn_->field("fKouNo").asInteger());
    }
    kbn_->first();
    return numbers;
}

}  // namespace core
