#include "core/estimatereader.h"

#include <utility>

#include "core/itemtree.h"
#include "core/linecode.h"
#include "core/tfrmdbm.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace core {

namespace {

// A number field, or a text field holding a number; blank and a word (a price word, a word an
// import left there) count 0, as in every sum of the outputs.
Money readerAmount(db::Table& table, const char* field) {
    const db::Field f = table.field(field);
    if (f.isNull()) {
        return {};
    }
    if (f.category() == db::FieldCategory::Text) {
        const std::string stored = f.asString();
        const std::string_view trimmed = text::trimBlanks(stored);
        const std::optional<double> number = text::parseFloat(trimmed);
        return number ? Money::fromReal(*number) : Money{};
    }
    return Money::fromReal(f.asFloat());
}

}  // namespace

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
    if (rules.NumberedPrintOrder) {
        int counter = 0;
        NumberPrintOrder(calc, misNo_, 0, counter);
    }
    kbn_ = std::make_unique<db::Table>(*places_.Kbn.Session, places_.Kbn.Database, places_.Kbn.Table,
                                       rules.NumberedPrintOrder ? "KbnIX3" : "KbnIX2");
    const bool printedOnly = rules.PrintedItemsOnly;
    kbn_->setFilter([printedOnly](db::Table& t) {
        return t.field("fFLG").asInteger() == 1 && (!printedOnly || t.field("fPrtFlg").asInteger() == 0);
    });
    kbn_->setFiltered(true);
    kbn_->open();
    kbn_->setRange({db::Value(misNo_)}, {db::Value(misNo_)});
    kbn_->first();
    opened(mei_, places_.Mei);
    RangeLines(kbn_->eof() ? 0 : kbn_->field("fKouNo").asInteger());
}

EstimateReader::~EstimateReader() = default;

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
    mei_->setRange({db::Value(misNo_)}, {db::Value(misNo_)});
}

std::vector<int> EstimateReader::ItemNumbers() {
    std::vector<int> numbers;
    for (kbn_->first(); !kbn_->eof(); kbn_->next()) {
        numbers.push_back(kbn_->field("fKouNo").asInteger());
    }
    kbn_->first();
    return numbers;
}

EstimateLine EstimateReader::CurrentLine() {
    db::Table& m = *mei_;
    EstimateLine line;
    line.KouNo = m.field("fKouNo").asInteger();
    line.GyoNo = m.field("fGyoNo").asInteger();
    line.Kind = m.field("fGyoKu").asInteger();
    line.Code = m.field("fHinCD").asString();
    line.LinkedItem = LinkedItemNo(line.Code);
    line.Hinban = m.field("fHinban").asString();
    line.Mei = m.field("fMei").asString();
    const std::size_t split = line.Mei.find('_');
    line.Name = line.Mei.substr(0, split);
    line.Spec = split == std::string::npos ? std::string() : line.Mei.substr(split + 1);
    line.Quantity = m.field("fMSu").asString();
    line.Unit = m.field("fTani").asString();
    line.Price = readerAmount(m, "fMTan");
    line.PriceWithTax = readerAmount(m, "fSouTan");
    line.Amount = readerAmount(m, "fKin");
    line.AmountWithTax = readerAmount(m, "fSouKin");
    line.ListAmount = readerAmount(m, "fTeiKin");
    if (IsTaxLine(line.Kind)) {
        line.Tax = line.Amount;
    }
    line.PriceWord = m.field("fTanStr").asString();
    line.AmountWord = m.field("fKinStr").asString();
    line.Remarks = m.field("fBikou").asString();
    if (const db::Field supplier = m.field("fHatCD"); !supplier.isNull()) {
        line.Supplier = supplier.asInteger();
    }
    line.Picture = m.field("fImage").asBlob();
    return line;
}

std::vector<EstimateItem> EstimateReader::Read() {
    std::vector<EstimateItem> items;
    for (kbn_->first(); !kbn_->eof(); kbn_->next()) {
        EstimateItem item;
        item.KouNo = kbn_->field("fKouNo").asInteger();
        item.PNo = kbn_->field("fPNo").asInteger();
        item.Layout = kbn_->field("fLayout").asInteger();
        RangeLines(item.KouNo);
        for (mei_->first(); !mei_->eof(); mei_->next()) {
            item.Lines.push_back(CurrentLine());
        }
        items.push_back(std::move(item));
    }
    kbn_->first();
    RangeLines(kbn_->eof() ? 0 : kbn_->field("fKouNo").asInteger());
    return items;
}

}  // namespace core
