#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/exportscope.h"
#include "export/fieldlists.h"

namespace db {
class Table;
}  // namespace db
namespace printing {
struct MaterialGrid;
}  // namespace printing

// The purchase-order export without its dialog: the rows of the material summary page that go out,
// the values of the fields (ids are print-item numbers as decimal text) and the writers of tab
// text, CSV and the web page. Files are CP932 with CR LF, built whole and put in place of the
// target, so a failure leaves an existing file as it was.
namespace exports {

// The 20 line fields and the 37 header fields, in catalogue order: the 35 of the estimate's header,
// own company and totals, then the supplier's number and name.
const std::vector<ExportField>& PurchaseOrderLineCatalogue();
const std::vector<ExportField>& PurchaseOrderHeaderCatalogue();

// The line list a dialog without saved settings starts with: code, name, item number, and the
// order's quantity, unit, price and amount at cost (what the supplier is paid).
std::vector<ExportField> PurchaseOrderDefaultLineList();
// The header list it starts with: whom the order goes to (the supplier's number and name) and its
// total at cost, the sum of the lines' cost amounts.
std::vector<ExportField> PurchaseOrderDefaultHeaderList();

// The grid rows (1-based, row 0 holds the titles) that are written: a code and an estimate
// quantity, unit price or amount, in grid order.
std::vector<int> PurchaseOrderRows(const printing::MaterialGrid& grid);

// The tables a purchase order reads. A run opens cursors of its own on them; the objects named
// here are not moved.
struct PurchaseOrderTables {
    db::Table& ken;  // "M8KENMEI.DB", the estimate headers
    db::Table& hat;  // "M6HAT.db"
    db::Table& sya;  // "M8SYA.db", the own companies
    db::Table& hsy;  // "M7HINCD.DB", the item categories
};

// What one purchase-order export writes.
struct PurchaseOrderJob {
    PurchaseOrderTables tables;
    const printing::MaterialGrid& grid;
    std::string misNo;
    int kind = 0;                           // 0 tab text, 1 CSV, 2 web page
    std::vector<ExportField> headerFields;  // the chosen header rows that have an id
    std::vector<ExportField> lineFields;    // the chosen line rows that have an id
    std::string submissionDate;             // era + year + "年" + month + "月" + day + "日"
    BusyCursorFactory busy;
};

// The value of header id `id` with the header on the estimate's row and the company table on its
// own company (`companyFound` false: every company field is empty); `csv` converts the amounts.
std::string PurchaseOrderHeaderValue(const PurchaseOrderJob& job, std::string_view id, bool companyFound,
                                     bool csv);
// The value of line id `id` of grid row `row`, the `number`th row written; `csv` converts the
// numbers. Id 128 looks the category up in `job.tables.hsy`.
std::string PurchaseOrderLineValue(const PurchaseOrderJob& job, int row, int number, std::string_view id,
                                   bool csv);

// The tab text (kind 0) or CSV (kind 1) as bytes: the header values one per line whenever header
// fields are chosen, then one line per written row. CSV takes the amounts as numbers and quotes a
// value holding a comma, a quote or a line break; in tab text a value with a tab or a line break
// stops the export with an ExportError.
std::string BuildPurchaseOrderText(const PurchaseOrderJob& job);
// The web page as bytes: the header table, then the line table; texts are escaped.
std::string BuildPurchaseOrderHtml(const PurchaseOrderJob& job);

inline constexpr std::string_view kNoOrderFieldMessage = "\r\n出力する項目が選択されていません。";
// Throws ExportError (kNoOrderFieldMessage) when neither list holds a field: the file would be
// blank lines.
void CheckPurchaseOrderFields(const PurchaseOrderJob& job);

// Build the file of their kind and put it in place of `path`; nothing is written when no field is
// chosen (CheckPurchaseOrderFields).
void WritePurchaseOrderText(const PurchaseOrderJob& job, const std::string& path);
void WritePurchaseOrderHtml(const PurchaseOrderJob& job, const std::string& path);

}  // namespace exports
