/*
 * Turns a material summary grid into a purchase order, as delimited text or a web page in CP932.
 * Each build starts with an OrderRun, which opens its own cursors, finds the estimate's header and
 * company, and holds a copy of the job bound to those cursors. A chosen field carries its id as
 * decimal text, which two value functions resolve to a grid cell, a table field or a computed
 * value. They expect the cursors to stand on the right rows, so the builders pass them the run's
 * job. The write functions build everything before replacing the target.
 */
#include "export/purchaseorder.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>

#include "core/money.h"
#include "estimate/materialsummary.h"
#include "export/estimateexport.h"
#include "platform/db/table.h"
#include "platform/settings/safefile.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "printing/materialreport.h"
#include "printing/numberitems.h"

namespace exports {

namespace {

// Where a line value of the purchase order comes from: a grid column, or one of the computed ids.
constexpr int kRunningNumberId = 24;
constexpr int kCategoryNameId = 128;

// PurchaseOrderLineValue scans these entries for an id. It passes over an entry with column -1,
// because that value is worked out before the scan.
struct OrderLineSource {
    int id;
    int column;  // -1: computed
};

// Ids do not follow the column order: 46 reads column 7 while 30 reads column 6. A new id
// therefore needs an entry of its own.
constexpr OrderLineSource kOrderLineSources[] = {
    {24, -1},
    {67, estimate::kSumCategory},
    {128, -1},
    {68, 0},
    {25, estimate::kSumItemNumber},
    {26, estimate::kSumName},
    {27, 2},
    {45, 3},
    {28, 4},
    {29, 5},
    {46, 7},
    {30, 6},
    {47, 8},
    {48, 9},
    {49, 10},
    {50, 11},
    {51, 12},
    {52, 13},
    {177, 15},
    {301, 16},
};

// The header's own fields and the company's, by id.
struct OrderHeaderSource {
    int id;
    const char* field;
    // True reads the field from the own-company table, false from the estimate header.
    bool company;
};

// The catalogue ids missing here (3, 14, 44, 142, 143) are answered by PurchaseOrderHeaderValue
// before it scans this table. An id found in neither place yields an empty value.
constexpr OrderHeaderSource kOrderHeaderSources[] = {
    {145, "fMei1", true},   {146, "fMei2", true},    {147, "fMei3", true},   {148, "fAdd1", true},
    {149, "fAdd2", true},   {151, "fYubin", true},   {152, "fTel1", true},   {153, "fTel2", true},
    {320, "fMail", true},   {321, "fURL", true},     {0, "fHyodai", false},  {1, "fMisNo2", false},
    {322, "fGrpCD", false}, {319, "fGrpMei", false}, {100, "fTeiCD", false}, {4, "fTei1", false},
    {5, "fTei2", false},    {6, "fKeisyo", false},   {43, "fTRitsu", false}, {66, "fTanCD", false},
    {10, "fTMei", false},   {15, "fKMei", false},    {16, "fKBasyo", false}, {17, "fKigen", false},
    {18, "fBikou", false},  {19, "fJyo1", false},    {20, "fJyo2", false},   {21, "fJyo3", false},
    {22, "fJyo4", false},   {182, "fJyo5", false},   {183, "fJyo6", false},  {23, "fMemo", false},
};

constexpr int kSubmissionDateId = 3;
constexpr int kSupplierCodeId = 142;
constexpr int kSupplierNameId = 143;
constexpr int kTotalAmountId = 14;
constexpr int kTotalCostId = 44;

bool IdIn(int id, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Line ids whose CSV value is the grid text read as a number.
bool CsvNumberLineId(int id) {
    // The rate (49) and the hours (50) are left out, so the CSV writes them just as the grid shows
    // them.
    return IdIn(id, {27, 29, 30, 45, 46, 47, 48, 51, 52});
}

// Nothing for a text that is no integer; callers turn that into an empty value or the default
// column format.
std::optional<int> IdNumber(std::string_view id) {
    return text::parseInt(id);
}

// `number` counts the rows written, not the grid rows, so it matches the running number the order
// itself can show.
std::string OrderRowWhere(int number, std::string_view caption) {
    return "発注書の " + std::to_string(number) + " 行目の「" + std::string(caption) + "」";
}

std::string OrderHeaderWhere(std::string_view caption) {
    return "発注書の件名の「" + std::string(caption) + "」";
}

// A grid text as the CSV writes an amount: the number without separators, a word as 0.
std::string CsvNumber(std::string_view cell) {
    // Dropping the grouping commas also spares the value its CSV quotes: a cell "12,500" goes out
    // as 12500.
    return text::floatToStr(printing::ParseAmountText(cell).toReal());
}

// The order's totals are read from the grid's last row, not summed here. A grid with only its
// title row gives an empty text; without the check the title itself would come back.
std::string LastRowCell(const printing::MaterialGrid& grid, int column) {
    if (grid.LastRow() < 1) {
        return {};
    }
    return grid.Rows.back()[static_cast<std::size_t>(column)];
}

// The supplier of the order from the supplier box's text: its number and its name in the supplier
// master, or as the box shows them when the master does not hold it; empty without a supplier.
std::string SupplierValue(const PurchaseOrderJob& job, bool code) {
    const std::string& shown = job.grid.SupplierText;
    // The number is the part before the first blank: "12 ABC" gives 12. Without a blank, find
    // returns npos and substr takes the whole text.
    const std::optional<int> number = text::parseInt(std::string_view(shown).substr(0, shown.find(' ')));
    if (!number) {
        return {};
    }
    db::Table& hat = job.tables.hat;
    // A closed supplier table counts like a missing entry, and the box's own text is used. locate
    // moves the cursor, which during a build is the run's own.
    if (hat.active() && hat.locate("fCD", db::Value(*number))) {
        return FieldText(hat, code ? "fCD" : "fMei");
    }
    return code ? std::to_string(*number) : printing::SupplierNameOfText(shown);
}

// One run on cursors of its own (never the table objects the job names, which windows read): the
// header on the estimate, the company table on its own company, and the job as the builders read it.
class OrderRun {
public:
    // Members are initialised in declaration order, so job_, which refers to the four cursors,
    // must stay declared after them. The grid is still the caller's, so the input must outlive the
    // run. hsy_ is created but not opened; the category lookup does that when a value needs it.
    explicit OrderRun(const PurchaseOrderJob& job)
        : busy_(job.busy ? job.busy() : nullptr),
          ken_(ownCursor(job.tables.ken)),
          hat_(ownCursor(job.tables.hat)),
          sya_(ownCursor(job.tables.sya)),
          hsy_(ownCursor(job.tables.hsy)),
          job_{{*ken_, *hat_, *sya_, *hsy_}, job.grid, job.misNo, job.kind, job.headerFields, job.lineFields,
               job.submissionDate,           job.busy} {
        // A missing header ends the run here, before any output is built. After this, reads of ken
        // can rely on the cursor standing on the estimate's row.
        ken_->open();
        if (!ken_->locate("fMisNo", db::Value(job.misNo))) {
            throw ExportError("\r\n見積書 " + job.misNo + " の件名が見つかりません");
        }
        hat_->open();
        sya_->open();
        const db::Field code = ken_->field("fSyaCD");
        // A null company number skips the lookup and counts as not found, the same as a number the
        // company table lacks.
        companyFound_ = !code.isNull() && sya_->locate("fCD", db::Value(code.asLargeInt()));
    }
    bool companyFound() const { return companyFound_; }
    const PurchaseOrderJob& job() const { return job_; }

private:
    // Takes only the session, database and table name from `place`, so the position of the
    // caller's object is neither used nor changed.
    static std::unique_ptr<db::Table> ownCursor(const db::Table& place) {
        return std::make_unique<db::Table>(place.session(), place.databaseName(), place.tableName());
    }

    // Declared first and so destroyed last: the busy cursor stays until the tables are released.
    // It is null when the job has no factory.
    std::unique_ptr<BusyCursor> busy_;
    std::unique_ptr<db::Table> ken_, hat_, sya_, hsy_;
    PurchaseOrderJob job_;
    bool companyFound_ = false;
};

}  // namespace

// Each id needs an entry in kOrderLineSources, or its value comes out empty. It also needs a case
// in OrderHtmlColumnOf unless a width of 80 suits it.
const std::vector<ExportField>& PurchaseOrderLineCatalogue() {
    static const std::vector<ExportField> fields{
        {"行番号", "24"}, {"品種ｺｰﾄﾞ", "67"}, {"品種名", "128"},  {"品ｺｰﾄﾞ", "68"},     {"品番", "25"},
        {"品名", "26"},   {"見積数量", "27"}, {"原価数量", "45"}, {"単位", "28"},       {"単価", "29"},
        {"原価", "46"},   {"金額", "30"},     {"原価金額", "47"}, {"粗利益", "48"},     {"利益率", "49"},
        {"工数", "50"},   {"ﾏｽﾀ単価", "51"},  {"ﾏｽﾀ原価", "52"},  {"外部ｺｰﾄﾞ1", "177"}, {"外部ｺｰﾄﾞ2", "301"},
    };
    return fields;
}

std::vector<ExportField> PurchaseOrderDefaultLineList() {
    std::vector<ExportField> list;
    // The ids stand in the order of the resulting columns, not in catalogue order. The find_if
    // result is dereferenced directly, so each id listed must exist in the catalogue.
    for (const char* id : {"68", "26", "25", "45", "28", "46", "47"}) {
        const auto& catalogue = PurchaseOrderLineCatalogue();
        list.push_back(*std::find_if(catalogue.begin(), catalogue.end(),
                                     [id](const ExportField& f) { return f.id == id; }));
    }
    return list;
}

std::vector<ExportField> PurchaseOrderDefaultHeaderList() {
    std::vector<ExportField> list;
    // As in the line list, each id must exist in its catalogue, here the header one.
    for (const char* id : {"142", "143", "44"}) {
        const auto& catalogue = PurchaseOrderHeaderCatalogue();
        list.push_back(*std::find_if(catalogue.begin(), catalogue.end(),
                                     [id](const ExportField& f) { return f.id == id; }));
    }
    return list;
}

void CheckPurchaseOrderFields(const PurchaseOrderJob& job) {
    // One field in either list is enough. The builders do not make this check themselves; the
    // write functions call it first.
    if (job.headerFields.empty() && job.lineFields.empty()) {
        throw ExportError(std::string(kNoOrderFieldMessage));
    }
}

const std::vector<ExportField>& PurchaseOrderHeaderCatalogue() {
    // The last two: the supplier the order goes to, as the printed order names it in its header.
    static const std::vector<ExportField> fields{
        {"自社名１", "145"},        {"自社名２", "146"},       {"自社名３", "147"},   {"自社住所１", "148"},
        {"自社住所２", "149"},      {"自社郵便番号", "151"},   {"自社電話１", "152"}, {"自社電話２", "153"},
        {"自社ﾒｰﾙｱﾄﾞﾚｽ", "320"},    {"自社URL", "321"},        {"印刷表題", "0"},     {"見積No.", "1"},
        {"提出先ｸﾞﾙｰﾌﾟNo.", "322"}, {"提出先ｸﾞﾙｰﾌﾟ名", "319"}, {"提出先No.", "100"},  {"提出日付", "3"},
        {"提出先上", "4"},          {"提出先下", "5"},         {"敬称", "6"},         {"単価率", "43"},
        {"担当者No.", "66"},        {"担当者", "10"},          {"見積金額", "14"},    {"見積原価", "44"},
        {"工事名", "15"},           {"工事場所", "16"},        {"有効期限", "17"},    {"備考", "18"},
        {"条件名1", "19"},          {"条件名2", "20"},         {"条件名3", "21"},     {"条件名4", "22"},
        {"条件名5", "182"},         {"条件名6", "183"},        {"メモ", "23"},        {"発注先No.", "142"},
        {"発注先名", "143"},
    };
    return fields;
}

std::vector<int> PurchaseOrderRows(const printing::MaterialGrid& grid) {
    std::vector<int> rows;
    for (int r = 1; r <= grid.LastRow(); ++r) {
        const printing::MaterialGridRow& row = grid.Rows[static_cast<std::size_t>(r)];
        const auto filled = [&row](int column) {
            return !text::trimBlanks(row[static_cast<std::size_t>(column)]).empty();
        };
        // A row with a code and only a price goes out; a row without a code is skipped whatever
        // amounts it shows. Cells holding just blanks count as empty.
        if (filled(estimate::kSumCode) &&
            (filled(estimate::kSumQty) || filled(estimate::kSumPrice) || filled(estimate::kSumAmount))) {
            rows.push_back(r);
        }
    }
    return rows;
}

std::string PurchaseOrderHeaderValue(const PurchaseOrderJob& job, std::string_view id, bool companyFound,
                                     bool csv) {
    const std::optional<int> number = IdNumber(id);
    if (!number) {
        return {};
    }
    if (*number == kSubmissionDateId) {
        return job.submissionDate;
    }
    if (*number == kSupplierCodeId || *number == kSupplierNameId) {
        return SupplierValue(job, *number == kSupplierCodeId);
    }
    if (*number == kTotalAmountId || *number == kTotalCostId) {
        // Both totals come from the same last row: the amount column for id 14, the cost amount
        // column for id 44.
        const std::string cell = LastRowCell(
            job.grid, *number == kTotalAmountId ? estimate::kSumAmount : estimate::kSumCostAmount);
        return csv ? CsvNumber(cell) : cell;
    }
    for (const OrderHeaderSource& s : kOrderHeaderSources) {
        if (s.id != *number) {
            continue;
        }
        if (s.company) {
            // Without a match the company cursor stands on no row that belongs to this estimate,
            // so its fields must not be read.
            return companyFound ? FieldText(job.tables.sya, s.field) : std::string();
        }
        return FieldText(job.tables.ken, s.field);
    }
    return {};
}

std::string PurchaseOrderLineValue(const PurchaseOrderJob& job, int row, int number, std::string_view id,
                                   bool csv) {
    const std::optional<int> idNumber = IdNumber(id);
    // Row 0 would yield the column titles, so written rows start at 1. An id that is no number or
    // a row outside the grid gives an empty value.
    if (!idNumber || row < 1 || row > job.grid.LastRow()) {
        return {};
    }
    const printing::MaterialGridRow& cells = job.grid.Rows[static_cast<std::size_t>(row)];
    if (*idNumber == kRunningNumberId) {
        return std::to_string(number);
    }
    if (*idNumber == kCategoryNameId) {
        const std::string& code = cells[estimate::kSumCategory];
        // A blank code gives an empty name, a code that is no integer stops the export, and an
        // integer the category table does not hold gives an empty name again.
        if (text::trimBlanks(code).empty()) {
            return {};
        }
        const std::optional<int> category = text::parseInt(text::trimBlanks(code));
        if (!category) {
            throw ExportError("\r\n発注書の " + std::to_string(number) + " 行目の品種ｺｰﾄﾞ「" + code +
                              "」は整数ではありません");
        }
        // OrderRun leaves this table closed, so it is opened here. An order without the category
        // name column never opens it.
        db::Table& hsy = job.tables.hsy;
        hsy.open();
        return hsy.locate("fCD", db::Value(*category)) ? FieldText(hsy, "fMei") : std::string();
    }
    for (const OrderLineSource& s : kOrderLineSources) {
        if (s.id == *idNumber && s.column >= 0) {
            const std::string& cell = cells[static_cast<std::size_t>(s.column)];
            return csv && CsvNumberLineId(s.id) ? CsvNumber(cell) : cell;
        }
    }
    return {};
}

std::string BuildPurchaseOrderText(const PurchaseOrderJob& input) {
    const OrderRun run(input);
    const PurchaseOrderJob& job = run.job();
    // Any kind other than 0 is written as CSV here; the web page has its own builder.
    const bool tab = job.kind == 0;
    const bool csv = !tab;
    const char separator = tab ? '\t' : ',';
    std::string out;
    for (const ExportField& f : job.headerFields) {
        const std::string where = OrderHeaderWhere(f.caption);
        // Delimited works on the encoded bytes. Tab, comma, quote and line breaks all lie below
        // 0x40, where no second byte of a CP932 character falls, so a kanji cannot be taken for
        // one of them.
        out += Delimited(Encode(PurchaseOrderHeaderValue(job, f.id, run.companyFound(), csv), where), tab,
                         where) +
               "\r\n";
    }
    int number = 0;
    for (int row : PurchaseOrderRows(job.grid)) {
        // Counts written rows only: if grid rows 2 and 5 go out, they are numbered 1 and 2.
        ++number;
        std::string line;
        for (const ExportField& f : job.lineFields) {
            const std::string where = OrderRowWhere(number, f.caption);
            line += Delimited(Encode(PurchaseOrderLineValue(job, row, number, f.id, csv), where), tab, where);
            line += separator;
        }
        // Each field appends a separator, so the last one is removed: "A,B," becomes "A,B".
        // Without line fields the string is empty, and pop_back on an empty string is undefined.
        if (!line.empty()) {
            line.pop_back();
        }
        out += line + "\r\n";
    }
    return out;
}

namespace {

struct OrderHtmlColumn {
    int width;
    bool left;
};

// Alignment is decided apart from the width because left-aligned ids fall into several width
// groups: 28 is 30 wide, 26 is 300. No id stands in two width groups, so the order of the tests
// does not matter. An id that is no number becomes -1 and takes the final default.
OrderHtmlColumn OrderHtmlColumnOf(std::string_view id) {
    const int n = IdNumber(id).value_or(-1);
    const bool left = IdIn(n, {25, 26, 28, 128, 177, 301});
    if (IdIn(n, {24, 28, 67})) {
        return {30, left};
    }
    if (n == 68) {
        return {50, left};
    }
    if (IdIn(n, {27, 45})) {
        return {60, left};
    }
    if (IdIn(n, {29, 30, 46, 47, 48, 49, 50, 51, 52, 128})) {
        return {80, left};
    }
    if (IdIn(n, {25, 177, 301})) {
        return {120, left};
    }
    if (n == 26) {
        return {300, left};
    }
    // Ids outside the catalogue never reach a chosen list; a width is needed all the same.
    return {80, left};
}

}  // namespace

std::string BuildPurchaseOrderHtml(const PurchaseOrderJob& input) {
    const OrderRun run(input);
    const PurchaseOrderJob& job = run.job();
    // `html` is for fixed markup only. Texts from fields and captions go through `value`, which
    // escapes them before encoding, so a "<" in a name cannot turn into a tag, and which passes on
    // the place an error should name.
    const auto html = [](std::string_view markup) { return text::toSjis(markup); };
    const auto value = [](std::string_view utf8, const std::string& where) {
        return Encode(EscapeHtml(utf8), where);
    };
    std::string out;
    // The page is Shift_JIS, as the estimate's and the material summary's: a browser must not guess.
    out += html(kHtmlHead) + value(FieldText(job.tables.ken, "fKMei"), OrderHeaderWhere("工事名")) +
           html(kHtmlBody);
    out += html("<table border=\"1\" width=\"100%\">\r\n");
    for (const ExportField& f : job.headerFields) {
        const std::string where = OrderHeaderWhere(f.caption);
        // csv is false on the page, so amounts keep the form the grid shows, separators included.
        out += html("<tr><th>") + value(f.caption, where) + html("</th><td>") +
               value(PurchaseOrderHeaderValue(job, f.id, run.companyFound(), false), where) +
               html("</td></tr>\r\n");
    }
    out += html("</table><br>\r\n");
    out += html("<table border=\"1\" width=\"100%\">\r\n");
    std::string captions = "<tr>";
    for (const ExportField& f : job.lineFields) {
        // Headings and cells take their width from the same function, so the two stay in step.
        captions += "<th width=" + std::to_string(OrderHtmlColumnOf(f.id).width) + ">" +
                    EscapeHtml(f.caption) + "</th>";
    }
    // The caption row is joined in UTF-8 and encoded in one piece, so an error here names the
    // captions as a whole and not a single one.
    out += Encode(captions + "</tr>\r\n", "発注書の項目名");
    int number = 0;
    for (int row : PurchaseOrderRows(job.grid)) {
        ++number;
        std::string line = html("<tr>");
        for (const ExportField& f : job.lineFields) {
            const OrderHtmlColumn c = OrderHtmlColumnOf(f.id);
            line += html("<td ALIGN=" + std::string(c.left ? "left" : "right") +
                         " width=" + std::to_string(c.width) + ">") +
                    value(PurchaseOrderLineValue(job, row, number, f.id, false),
                          OrderRowWhere(number, f.caption)) +
                    html("</td>");
        }
        out += line + html("</tr>\r\n");
    }
    out += html("</table></body></html>\r\n");
    return out;
}

void WritePurchaseOrderText(const PurchaseOrderJob& job, const std::string& path) {
    CheckPurchaseOrderFields(job);
    // The content is complete before replaceFile is entered, so an exception while building leaves
    // the target untouched. The web page writer below relies on the same order.
    settings::replaceFile(path, BuildPurchaseOrderText(job));
}

void WritePurchaseOrderHtml(const PurchaseOrderJob& job, const std::string& path) {
    CheckPurchaseOrderFields(job);
    settings::replaceFile(path, BuildPurchaseOrderHtml(job));
}

}  // namespace exports
