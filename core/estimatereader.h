#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/amountrows.h"

namespace db {
class Session;
class Table;
}  // namespace db

// The one reader of an estimate that every output (the reports, the text and web files, the
// workbooks) walks. It opens cursors of its own on the tables' session and closes them when it
// goes, so a print or an export never moves the data module's table objects that windows and
// commands read: whatever happens during a run, those stay on their index, range, filter and row.
namespace core {

class TFrmDbm;

// Where a table object reads: its session, alias (or folder) and table name.
struct TablePlace {
    db::Session* Session = nullptr;
    std::string Database;
    std::string Table;

    static TablePlace Of(const db::Table& table);
};

// Where the tables of an estimate live.
struct EstimateTablePlaces {
    TablePlace Ken;  // "M8KENMEI.DB", the estimate headers
    TablePlace Kbn;  // "M8KBN.DB", the construction items
    TablePlace Mei;  // "M8MEISAI.DB", the detail lines
    TablePlace Prh;  // "M8PRH.db", the print headers
    TablePlace Mem;  // "M6memo.db", the memos
    TablePlace Hat;  // "M6HAT.db", the suppliers
};
// The data module's places.
EstimateTablePlaces EstimateTablePlacesOf(TFrmDbm& dbm);

// Which items a walk takes and in what order.
struct EstimateReadRules {
    // The settings record's `fJyun` 0: the print order is numbered afresh (core::NumberPrintOrder)
    // and items follow it ("KbnIX3"); otherwise they follow their parent and number ("KbnIX2").
    bool NumberedPrintOrder = true;
    // Only items whose print flag `fPrtFlg` is 0 (the estimate report unless every item prints);
    // otherwise every item of the estimate's tree (`fFLG` 1).
    bool PrintedItemsOnly = false;
};

class EstimateReader {
public:
    // Opens the header, item and line cursors of estimate `misNo` on `places` and readies the item
    // walk by `rules`: items ranged to the estimate, ordered and filtered, on the first item; the
    // lines on the primary index, ranged to that item. Numbering the print order writes the items'
    // `fPrtCD` (in one transaction) and nothing else.
    EstimateReader(const CalcTables& calc, const EstimateTablePlaces& places, std::string misNo,
                   EstimateReadRules rules);
    ~EstimateReader();
    EstimateReader(const EstimateReader&) = delete;
    EstimateReader& operator=(const EstimateReader&) = delete;

    const std::string& MisNo() const { return misNo_; }
    // Whether the estimate has its header row (the header cursor stands on it).
    bool HeaderFound() const { return headerFound_; }

    // The reader's own cursors, for outputs that read fields by name (layout print items, chosen
    // export fields). The print headers, memos and suppliers open on first use.
    db::Table& Header();  // on the estimate's row
    db::Table& Items();
    db::Table& Lines();
    db::Table& PrintHeaders();
    db::Table& Memos();
    db::Table& Suppliers();

    // Ranges the line cursor to item `kouNo`'s lines, on the first.
    void RangeLines(int kouNo);
    // Ranges the line cursor to every line of the estimate, on the first.
    void RangeAllLines();
    // The items of the walk in order (the item cursor back on the first).
    std::vector<int> ItemNumbers();

private:
    db::Table& opened(std::unique_ptr<db::Table>& table, const TablePlace& place);

    std::string misNo_;
    bool headerFound_ = false;
    EstimateTablePlaces places_;
    std::unique_ptr<db::Table> ken_, kbn_, mei_, prh_, mem_, hat_;
};

}  // namespace core
