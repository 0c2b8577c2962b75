/*
 * Exports the material summary grid with an optional cover block, as tab or comma text, a web page
 * or a workbook. WriteText, WriteHtml and WriteExcel each call their Build function, which goes
 * through OnHeaderRow to find the estimate's header record, and they touch the target file only
 * once the whole result exists in memory. Cover values come from that header record, line values
 * from the texts already in the grid. Line ids are numbers held as text, and MaterialGridColumnOf
 * turns them into grid columns for all the formats.
 */
#include "export/materialexport.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/db/table.h"
#include "platform/settings/safefile.h"
#include "platform/sheet/workbook.h"
#include "platform/text/format.h"
#include "printing/numberitems.h"

namespace exports {

namespace {

// `id` is what a chosen list stores, as decimal text; `column` indexes both a grid row and
// `job.widths`. The two do not run in the same order: id 45 is column 3, but id 28 is column 4.
struct MaterialLineEntry {
    const char* caption;
    int id;
    int column;
};

constexpr MaterialLineEntry kMaterialLines[] = {
    {"品ｺｰﾄﾞ", 68, 0},      {"品名", 26, 1},     {"見積数量", 27, 2},   {"原価数量", 45, 3},
    {"単位", 28, 4},        {"単価", 29, 5},     {"金額", 30, 6},       {"原価", 46, 7},
    {"原価金額", 47, 8},    {"粗利益", 48, 9},   {"利益率", 49, 10},    {"工数", 50, 11},
    {"ﾏｽﾀ単価", 51, 12},    {"ﾏｽﾀ原価", 52, 13}, {"品番", 25, 14},      {"外部ｺｰﾄﾞ1", 177, 15},
    {"外部ｺｰﾄﾞ2", 301, 16}, {"定価", 325, 17},   {"定価金額", 326, 18},
};

// Which kind of file a cover value is written into: the amounts differ.
enum class CoverForm { Plain, Html };

// The summary rows a writer walks: grid rows 1 to the last.
template <typename Body>
void ForEachSummaryRow(const MaterialExport& job, Body body) {
    // Row 0 is passed over. The body also receives the row number, because the place texts for a
    // cell name it.
    for (int r = 1; r <= job.grid.LastRow(); ++r) {
        body(r, job.grid.Rows[static_cast<std::size_t>(r)]);
    }
}

// The cell of grid row `row` that line id `id` maps to; empty for an id that names no column.
const std::string& CellOf(const printing::MaterialGridRow& row, std::string_view id) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string kNone;
    const std::optional<int> column = MaterialGridColumnOf(id);
    return column ? row[static_cast<std::size_t>(*column)] : kNone;
}

// An id without a column gives 0, which the web page writes as it is and MaterialSheetWidth turns
// into 1.
int WidthOf(const MaterialExport& job, std::string_view id) {
    const std::optional<int> column = MaterialGridColumnOf(id);
    return column ? job.widths[static_cast<std::size_t>(*column)] : 0;
}

std::string RowWhere(int gridRow, std::string_view caption) {
    return "材料集計の " + std::to_string(gridRow) + " 行目の「" + std::string(caption) + "」";
}

std::string CoverWhere(std::string_view caption) {
    return "件名の「" + std::string(caption) + "」";
}

// The cover block is written when switched on and the list's first row has a caption; it holds
// the rows that have a field name.
std::vector<ExportField> CoverEntries(const MaterialExport& job) {
    // Only the first row's caption decides: if it is blank the whole block is dropped, even when
    // later rows have ids.
    if (!job.cover || job.coverList.rows().front().caption.empty()) {
        return {};
    }
    return job.coverList.fields();
}

core::Money MoneyField(db::Table& ken, const char* field) {
    return core::Money::fromReal(ken.field(field).asFloat());
}

// 税抜金額: the estimate amount, less the tax lines' tax unless the tax is computed (fZSyori 1).
core::Money TaxExclusiveAmount(db::Table& ken) {
    const core::Money kin = MoneyField(ken, "fKin");
    // With `fKin` 1100 and `fZei` 100, a `fZSyori` of 1 gives 1100 and any other value gives 1000.
    // Text that is no number also counts as other than 1, so the tax is taken off.
    if (text::parseInt(ken.field("fZSyori").asString()) == 1) {
        return kin;
    }
    return kin - MoneyField(ken, "fZei");
}

// `amount` rounded to whole units, half away from zero.
double WholeUnits(core::Money amount) {
    const std::int64_t ticks = amount.ticks();
    // The magnitude is formed in unsigned arithmetic because negating the smallest 64-bit value
    // would overflow a signed one.
    const std::uint64_t magnitude =
        ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    // Adding half a unit before the integer division rounds the magnitude, and the sign is put
    // back afterwards: -2.5 becomes 3 and then -3. An amount of -0.4 returns negative zero, which
    // still compares equal to 0 in SetCoverAmount.
    const std::uint64_t whole = (magnitude + core::Money::kScale / 2) / core::Money::kScale;
    return ticks < 0 ? -static_cast<double>(whole) : static_cast<double>(whole);
}

// The text value of cover field `id` in tab text, CSV and the web page.
std::string CoverText(const MaterialExport& job, db::Table& ken, std::string_view id, CoverForm form) {
    // A cover word takes precedence over the stored field. `form` matters only for the two amounts
    // below, which the web page shows with grouping and without decimals.
    if (std::optional<std::string> word = CoverTextValue(job.coverTexts, id)) {
        return *word;
    }
    if (id == "fKin") {
        const core::Money amount = TaxExclusiveAmount(ken);
        return form == CoverForm::Html ? text::formatFloat(",0", amount.toReal()) : PlainNumberText(amount);
    }
    if (id == "fTeiKin" && form == CoverForm::Html) {
        return text::formatFloat(",0", ken.field("fTeiKin").asFloat());
    }
    return FieldText(ken, id);
}

// A number cell of a row as the text files write it.
std::string PlainCell(const std::string& cell, int gridRow, std::string_view caption) {
    // An empty cell stays empty instead of becoming 0. Other text is parsed and rebuilt by
    // PlainNumberText, so the file gets neither grouping commas nor trailing zeros. Text that
    // cannot be parsed ends the export with an error naming the row and the caption.
    if (cell.empty()) {
        return {};
    }
    try {
        return PlainNumberText(printing::ParseAmountText(cell));
    } catch (const printing::AmountTextError&) {
        throw ExportError("\r\n" + RowWhere(gridRow, caption) + "の「" + cell +
                          "」は数値ではないため、出力できません");
    }
}

std::string MaterialTextBytes(const MaterialExport& job, db::Table& ken) {
    // Tab is the only kind tested for; any other value of `job.kind` is written with commas.
    const bool tab = job.kind == static_cast<int>(ExportKind::Tab);
    const char separator = tab ? '\t' : ',';
    std::string out;
    // The cover block has one value to a line and no caption; the caption only goes into the place
    // text.
    for (const ExportField& f : CoverEntries(job)) {
        const std::string where = CoverWhere(f.caption);
        out += Delimited(Encode(CoverText(job, ken, f.id, CoverForm::Plain), where), tab, where) + "\r\n";
    }
    // `fields()` leaves out the rows without an id, so blank rows in the chosen list make no empty
    // columns here. The workbook treats them differently, see WriteSummaryRows.
    const std::vector<ExportField> fields = job.lineList.fields();
    ForEachSummaryRow(job, [&](int r, const printing::MaterialGridRow& row) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const ExportField& f = fields[i];
            const std::string where = RowWhere(r, f.caption);
            const std::string& cell = CellOf(row, f.id);
            const std::optional<int> column = MaterialGridColumnOf(f.id);
            const std::string value =
                column && IsMaterialNumberColumn(*column) ? PlainCell(cell, r, f.caption) : cell;
            // The separator depends on the position and not on the content, so an empty cell still
            // keeps its place in the line.
            if (i > 0) {
                line += separator;
            }
            line += Delimited(Encode(value, where), tab, where);
        }
        out += line + "\r\n";
    });
    return out;
}

std::string MaterialHtmlBytes(const MaterialExport& job, db::Table& ken) {
    // Escaping comes first because EscapeHtml takes the UTF-8 text, which Encode then converts for
    // the file.
    const auto encoded = [](std::string_view utf8, const std::string& where) {
        return Encode(EscapeHtml(utf8), where);
    };
    // The cover table is opened here and closed after the loop whatever CoverEntries returns;
    // without entries the page has a table with no rows.
    std::string out = std::string(kHtmlHead) + encoded(ken.field("fKMei").asString(), CoverWhere("工事名")) +
                      std::string(kHtmlBody) + "<table border=\"1\" width=\"100%\">\r\n";
    for (const ExportField& f : CoverEntries(job)) {
        const std::string where = CoverWhere(f.caption);
        out += "<tr><th>" + encoded(f.caption, where) + "</th><td>" +
               encoded(CoverText(job, ken, f.id, CoverForm::Html), where) + "</td></tr>\r\n";
    }
    out += "</table><br>\r\n";
    out += encoded(job.itemHeading, "工事項目の名称") + "<br>\r\n";
    out += "<table border=\"1\" width=\"100%\">\r\n";
    const std::vector<ExportField> fields = job.lineList.fields();
    out += "<tr>";
    for (const ExportField& f : fields) {
        out += "<th width=" + std::to_string(WidthOf(job, f.id)) + ">" + encoded(f.caption, "明細の項目名") +
               "</th>";
    }
    out += "</tr>\r\n";
    // Cells go in as the grid shows them, without parsing, so a text that is no number does not
    // stop this format as it does in PlainCell. An empty cell is written as one blank.
    ForEachSummaryRow(job, [&](int r, const printing::MaterialGridRow& row) {
        out += "<tr>";
        for (const ExportField& f : fields) {
            const std::optional<int> column = MaterialGridColumnOf(f.id);
            const bool left = column && IsMaterialLeftColumn(*column);
            const std::string& cell = CellOf(row, f.id);
            out += std::string("<td ALIGN=") + (left ? "left" : "right") +
                   " width=" + std::to_string(WidthOf(job, f.id)) + ">" +
                   (cell.empty() ? std::string(" ") : encoded(cell, RowWhere(r, f.caption))) + "</td>";
        }
        out += "</tr>\r\n";
    });
    out += "</table><br>\r\n</body></html>\r\n";
    return out;
}

// A grid text read as a spreadsheet program reads it: a number, with the format that shows it as
// the grid does (grouping where the column's pattern groups, the decimals the text shows).
struct SheetNumber {
    double value;
    std::string format;
};

// Commas are dropped, and a character other than a digit, a minus or a point makes the cell text.
// "1,234.50" is reduced to "1234.50" and gives the value 1234.5 with the format "#,##0.00".
std::optional<SheetNumber> GridNumber(std::string_view cell, int column) {
    std::string digits;
    for (const char c : cell) {
        if (c == ',') {
            continue;
        }
        if (c != '-' && c != '.' && (c < '0' || c > '9')) {
            return std::nullopt;
        }
        digits += c;
    }
    const std::optional<double> value = text::parseFloat(digits);
    if (!value) {
        return std::nullopt;
    }
    const std::size_t point = digits.find('.');
    // Counted on the text, since the value no longer knows its trailing zeros: "1234.50" has 7
    // characters with the point at index 4, so 7 - 4 - 1 = 2 decimals.
    const std::size_t decimals = point == std::string::npos ? 0 : digits.size() - point - 1;
    std::string format = column == printing::kMatRate ? "0" : "#,##0";
    if (decimals > 0) {
        format += "." + std::string(decimals, '0');
    }
    return SheetNumber{*value, format};
}

// A cover amount in the workbook: whole units with grouping; zero stays empty.
void SetCoverAmount(sheet::Worksheet& ws, int row, core::Money amount) {
    // Zero is tested after rounding, so an amount of 0.4 leaves the cell empty as well.
    const double whole = WholeUnits(amount);
    if (whole == 0) {
        return;
    }
    ws.setNumber(row, 2, whole);
    ws.style(row, 2).numberFormat = "#,##0";
}

// Leaves the cell unwritten for an empty value instead of storing an empty text in it.
void SetText(sheet::Worksheet& ws, int row, int col, const std::string& value) {
    if (!value.empty()) {
        ws.setText(row, col, value);
    }
}

// The amounts and the labour price are picked out before CoverText is asked, because that returns
// text and these should be number cells. The row advances even when a value is empty, so each
// caption stays beside its own value.
void WriteCoverSheet(sheet::Worksheet& ws, const MaterialExport& job, db::Table& ken,
                     const std::vector<ExportField>& entries) {
    ws.setColumnWidth(1, 15);
    ws.setColumnWidth(2, 30);
    int row = 1;
    for (const ExportField& f : entries) {
        SetText(ws, row, 1, f.caption);
        if (f.id == "fKin") {
            SetCoverAmount(ws, row, TaxExclusiveAmount(ken));
        } else if (f.id == "fTeiKin") {
            SetCoverAmount(ws, row, MoneyField(ken, "fTeiKin"));
        } else if (f.id == "fRoumu1") {
            const std::string stored = ken.field("fRoumu1").asString();
            if (const std::optional<double> number = text::parseFloat(stored)) {
                SetCoverAmount(ws, row, core::Money::fromReal(*number));
            } else {
                // A labour price that is no number is shown as typed.
                SetText(ws, row, 2, stored);
            }
        } else {
            SetText(ws, row, 2, CoverText(job, ken, f.id, CoverForm::Plain));
        }
        ++row;
    }
}

void WriteSummaryRows(sheet::Worksheet& ws, const MaterialExport& job) {
    // Walks `rows()` and not `fields()`: a row without an id keeps its position and leaves a blank
    // column. WriteExcelHeader numbers its columns in the same way, and the two must agree or
    // captions and values drift apart.
    const std::vector<ExportField>& rows = job.lineList.rows();
    // Row 1 belongs to the captions written by WriteExcelHeader.
    int sheetRow = 2;
    ForEachSummaryRow(job, [&](int, const printing::MaterialGridRow& row) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int col = static_cast<int>(i) + 1;
            const std::optional<int> column =
                rows[i].id.empty() ? std::nullopt : MaterialGridColumnOf(rows[i].id);
            if (!column) {
                continue;
            }
            const std::string& cell = row[static_cast<std::size_t>(*column)];
            if (cell.empty()) {
                continue;
            }
            if (IsMaterialNumberColumn(*column)) {
                // Text in a number column that GridNumber cannot read falls through to the text
                // cell below; the workbook export goes on where the text export would fail.
                if (const std::optional<SheetNumber> number = GridNumber(cell, *column)) {
                    ws.setNumber(sheetRow, col, number->value);
                    ws.style(sheetRow, col).numberFormat = number->format;
                    continue;
                }
            }
            ws.setText(sheetRow, col, cell);
        }
        ++sheetRow;
    });
}

// The busy cursor also over the writing of the file, which follows the build.
std::unique_ptr<BusyCursor> BusyWhileWriting(const MaterialExport& job) {
    return job.busy ? job.busy() : nullptr;
}

// Runs `build` on the estimate's header row, read on a cursor of the export's own; nothing when
// there is no header row.
template <typename Build>
auto OnHeaderRow(const MaterialExport& job, Build build) -> decltype(build(std::declval<db::Table&>())) {
    // When called through a Write function, a cursor from BusyWhileWriting is still alive here, so
    // `job.busy` has to allow nested use.
    const std::unique_ptr<BusyCursor> busy = job.busy ? job.busy() : nullptr;
    // `job.ken` only supplies the session and the names. The locate below moves this table's
    // position and leaves the caller's where it was.
    db::Table ken(job.ken.session(), job.ken.databaseName(), job.ken.tableName());
    ken.open();
    if (!ken.locate("fMisNo", db::Value(job.misNo))) {
        // Yields an empty optional or a null pointer depending on what `build` returns; the Write
        // functions report it as false.
        return {};
    }
    return build(ken);
}

}  // namespace

// Built on the first call and then shared. The ids are decimal texts such as "68", which
// MaterialGridColumnOf parses back.
const std::vector<ExportField>& MaterialLineCatalogue() {
    static const std::vector<ExportField> catalogue = [] {
        std::vector<ExportField> fields;
        for (const MaterialLineEntry& e : kMaterialLines) {
            fields.push_back({e.caption, std::to_string(e.id)});
        }
        return fields;
    }();
    return catalogue;
}

const std::vector<ExportField>& MaterialCoverCatalogue() {
    // The ids are field names of the header table. CoverText and WriteCoverSheet compare some of
    // them literally, so a changed id has to be changed there too.
    static const std::vector<ExportField> catalogue = {
        {"見積No.", "fMisNo2"},
        {"提出日付", "fNengo2"},
        {"提出先ｸﾞﾙｰﾌﾟNo.", "fGrpCD"},
        {"提出先ｸﾞﾙｰﾌﾟ名", "fGrpMei"},
        {"提出先No.", "fTeiCD"},
        {"提出先上", "fTei1"},
        {"提出先下", "fTei2"},
        {"敬称", "fKeisyo"},
        {"単価率", "fTRitsu"},
        {"端数", "fHasu"},
        {"担当者No.", "fTanCD"},
        {"担当者", "fTMei"},
        {"工事名", "fKMei"},
        {"工事場所", "fKBasyo"},
        {"有効期限", "fKigen"},
        {"備考", "fBikou"},
        {"概要", "fGaiyo"},
        {"支払条件", "fHarai"},
        {"条件名1", "fJyo1"},
        {"条件名2", "fJyo2"},
        {"条件名3", "fJyo3"},
        {"条件名4", "fJyo4"},
        {"条件名5", "fJyo5"},
        {"条件名6", "fJyo6"},
        {"印刷表題", "fHyodai"},
        {"受注区分", "fJyuKu"},
        {"労務単価", "fRoumu1"},
        {"消費税処理", "fZSyori"},
        {"消費税率", "fZRitsu"},
        {"消費税端数", "fZHasu"},
        {"メモ", "fMemo"},
        {"自社名", "fSyaCD"},
        {"税抜金額", "fKin"},
        {"定価金額", "fTeiKin"},
    };
    return catalogue;
}

std::optional<int> MaterialGridColumnOf(std::string_view id) {
    const std::optional<int> number = text::parseInt(id);
    if (!number) {
        return std::nullopt;
    }
    // The table is searched first and the number is taken as a column only if no entry has it:
    // "26" gives column 1 through the table, while "5" matches no entry and means column 5 itself.
    // A number that is neither an id nor a valid column gives nothing.
    for (const MaterialLineEntry& e : kMaterialLines) {
        if (e.id == *number) {
            return e.column;
        }
    }
    if (*number < 0 || *number >= printing::kMaterialGridColumns) {
        return std::nullopt;
    }
    return number;
}

// True for columns 2, 3, 5 to 13, 17 and 18. The others hold codes, names and the unit, which are
// exported as text even if they look like numbers. The numbers must follow the column values in
// kMaterialLines.
bool IsMaterialNumberColumn(int column) {
    return (column >= 2 && column <= 13 && column != 4) || column == 17 || column == 18;
}

// Used for the web page's alignment only. It is not the opposite of IsMaterialNumberColumn: column
// 0, the item code, is in neither set and so is aligned right.
bool IsMaterialLeftColumn(int column) {
    return column == 1 || column == 4 || (column >= 14 && column <= 16);
}

// Whole-number division plus one, so 80 pixels give 11 and a width of 0 still gives 1.
int MaterialSheetWidth(int pixels) {
    return pixels / 8 + 1;
}

std::string MaterialExportName(const std::string& chosen, int kind) {
    return WithKindExtension(chosen, kind);
}

std::string PlainNumberText(core::Money amount) {
    const std::int64_t ticks = amount.ticks();
    const std::uint64_t magnitude =
        ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    std::string out = ticks < 0 ? "-" : "";
    out += std::to_string(magnitude / core::Money::kScale);
    std::uint64_t fraction = magnitude % core::Money::kScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // The padding restores the leading zeros lost by to_string: -12.05 has the fraction 500,
        // padded to "0500" and trimmed to "05", giving "-12.05"; unpadded it would read -12.5. The
        // four places assume that `kScale` is 10000, and a fraction with more digits would make
        // the count wrap around.
        digits.insert(0, 4 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        out += "." + digits;
    }
    return out;
}

std::optional<std::string> BuildMaterialText(const MaterialExport& job) {
    return OnHeaderRow(
        job, [&](db::Table& ken) -> std::optional<std::string> { return MaterialTextBytes(job, ken); });
}

std::optional<std::string> BuildMaterialHtml(const MaterialExport& job) {
    return OnHeaderRow(
        job, [&](db::Table& ken) -> std::optional<std::string> { return MaterialHtmlBytes(job, ken); });
}

void WriteExcelHeader(sheet::Worksheet& sheet, const MaterialExport& job) {
    const std::vector<ExportField>& rows = job.lineList.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row without an id gets neither caption nor width, but its column number is still used
        // up.
        if (rows[i].id.empty()) {
            continue;
        }
        const int col = static_cast<int>(i) + 1;
        SetText(sheet, 1, col, rows[i].caption);
        sheet.setColumnWidth(col, MaterialSheetWidth(WidthOf(job, rows[i].id)));
    }
}

std::unique_ptr<sheet::Workbook> BuildMaterialWorkbook(const MaterialExport& job) {
    return OnHeaderRow(job, [&](db::Table& ken) {
        auto book = std::make_unique<sheet::Workbook>();
        // The cover switch alone decides the sheets: on, the cover comes first and the summary
        // goes to a second sheet, even if CoverEntries is empty and the cover stays blank; off,
        // everything is on 明細1.
        sheet::Worksheet* ws = &book->addSheet(job.cover ? "件名" : "明細1");
        if (const std::vector<ExportField> entries = CoverEntries(job); !entries.empty()) {
            WriteCoverSheet(*ws, job, ken, entries);
        }
        if (job.cover) {
            ws = &book->addSheet("材料集計");
        }
        WriteExcelHeader(*ws, job);
        WriteSummaryRows(*ws, job);
        return book;
    });
}

bool WriteText(const MaterialExport& job, const std::string& path) {
    const std::unique_ptr<BusyCursor> busy = BusyWhileWriting(job);
    const std::optional<std::string> bytes = BuildMaterialText(job);
    // The file is replaced only when the bytes are complete. A false result means that the
    // estimate has no header row, and a file already at `path` is left as it was.
    if (bytes) {
        settings::replaceFile(path, *bytes);
    }
    return bytes.has_value();
}

bool WriteHtml(const MaterialExport& job, const std::string& path) {
    const std::unique_ptr<BusyCursor> busy = BusyWhileWriting(job);
    const std::optional<std::string> bytes = BuildMaterialHtml(job);
    if (bytes) {
        settings::replaceFile(path, *bytes);
    }
    return bytes.has_value();
}

bool WriteExcel(const MaterialExport& job, const std::string& path) {
    const std::unique_ptr<BusyCursor> busy = BusyWhileWriting(job);
    const std::unique_ptr<sheet::Workbook> book = BuildMaterialWorkbook(job);
    // A null book means there was no header row, and then nothing is saved. True is returned only
    // after `save` has come back without an exception.
    if (book) {
        book->save(path);
    }
    return book != nullptr;
}

}  // namespace exports
