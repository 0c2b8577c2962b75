/*
 * Turns an estimate export job into a workbook: an optional cover sheet of caption and value
 * pairs, then one sheet for each construction item. FillFieldWorkbook drives it all, moving the
 * line table from record to record while PutLineValue writes cells from whichever record is
 * current. The two value functions settle their special fields first and hand the rest to
 * PutMasked or PutField. WriteFieldWorkbook saves only after the fill has returned, so an
 * exception on the way leaves the target path untouched.
 */
#include "export/fieldworkbook.h"

#include <memory>

#include "core/linecode.h"
#include "core/rounding.h"
#include "platform/db/table.h"
#include "platform/sheet/workbook.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"

namespace exports {

namespace {

constexpr double kCoverCaptionWidth = 15;
constexpr double kCoverValueWidth = 30;

// A number text under a mask as a cell: empty stays empty, a text that is no number stays the
// text, a number is rounded half away from zero to the mask's decimals, and zero stays empty.
void PutMasked(sheet::Worksheet& ws, int row, int col, std::string_view stored, int decimals) {
    if (text::trimBlanks(stored).empty()) {
        return;
    }
    const std::optional<double> number = text::parseFloat(stored);
    if (!number) {
        ws.setText(row, col, stored);
        return;
    }
    const double rounded = core::RoundAmount(1, decimals, *number);
    // The test comes after the rounding, so a small value disappears too: 0.004 with two decimals
    // rounds to 0 and the cell stays empty.
    if (rounded == 0) {
        return;
    }
    ws.setNumber(row, col, rounded);
    ws.style(row, col).numberFormat = ExcelMaskFormat(decimals);
}

// A stored field as a cell of its kind: texts as texts, numbers as numbers, date-times as dates
// shown as the text export writes them; blank stays empty.
void PutField(sheet::Worksheet& ws, int row, int col, db::Table& table, std::string_view id) {
    const db::Field f = table.field(id);
    if (f.isNull()) {
        return;
    }
    switch (f.category()) {
        case db::FieldCategory::Integer:
            ws.setNumber(row, col, static_cast<double>(f.asLargeInt()));
            break;
        case db::FieldCategory::Float:
            ws.setNumber(row, col, f.asFloat());
            break;
        case db::FieldCategory::DateTime: {
            const double when = f.asFloat();
            // The fraction of the value is the time of day, so a whole number means midnight:
            // 45000.0 is shown as a date alone, 45000.5 with its time.
            const bool midnight = when == static_cast<double>(static_cast<long long>(when));
            ws.setDateTime(row, col, when, midnight ? "yyyy/mm/dd" : "yyyy/mm/dd h:mm:ss");
            break;
        }
        default:
            ws.setText(row, col, FieldText(table, id));
            break;
    }
}

// `amounts` belongs to the caller and is filled by the first amount field that needs it; later
// rows reuse it, so the totals are worked out at most once for a cover. A cover word ends the call
// before any field is read, even if the word is empty.
void PutHeaderValue(sheet::Worksheet& ws, int row, const EstimateExportJob& job, db::Table& ken,
                    std::string_view id, std::optional<core::TaxTotals>& amounts) {
    constexpr int col = 2;
    if (std::optional<std::string> word = CoverTextValue(job.coverTexts, id)) {
        ws.setText(row, col, *word);
        return;
    }
    if (id == "fKin" || id == "fGenka" || id == "fZei") {
        if (!amounts) {
            amounts = ExportHeaderAmounts(ken);
        }
        const core::Money value = id == "fKin"     ? amounts->excluding
                                  : id == "fGenka" ? amounts->including
                                                   : amounts->tax;
        PutMasked(ws, row, col, text::floatToStr(value.toReal()), 0);
        return;
    }
    // Read as text so that PutMasked decides: a price that is no number is kept as typed, and zero
    // leaves the cell empty.
    if (id == "fRoumu1") {
        PutMasked(ws, row, col, ken.field(id).asString(), 0);
        return;
    }
    PutField(ws, row, col, ken, id);
}

// The order of the tests matters. `fHatMei` is answered before the id is looked up in the line
// table, and the link-line zero comes before the masks, because PutMasked would leave a zero cell
// empty.
void PutLineValue(sheet::Worksheet& ws, int row, int col, const ExportTables& t, std::string_view id) {
    if (id == "fHatMei") {
        ws.setText(row, col, LineFieldText(t, id));
        return;
    }
    const db::Field f = t.mei.field(id);
    if (LinkLineZero(t, id)) {
        if (f.category() == db::FieldCategory::Text) {
            ws.setText(row, col, "0");
        } else {
            ws.setNumber(row, col, 0);
        }
        return;
    }
    if (const std::optional<int> decimals = ExcelMaskDecimals(id)) {
        PutMasked(ws, row, col, f.category() == db::FieldCategory::Text ? f.asString() : FieldText(t.mei, id),
                  *decimals);
        return;
    }
    PutField(ws, row, col, t.mei, id);
}

// Lines of these kinds get no row in the workbook; FillFieldWorkbook skips them without leaving a
// gap.
bool SkippedKind(int kind) {
    return core::IsTaxLine(kind) || core::IsSubtotalLine(kind) || core::IsCommentLine(kind);
}

}  // namespace

// Zero decimals and no mask are different answers: 0 sends the field through PutMasked, which
// hides zeros, while nullopt sends it to PutField, which writes a zero as a number.
std::optional<int> ExcelMaskDecimals(std::string_view id) {
    if (id == "fMSu" || id == "fGSu") {
        return 2;
    }
    if (id == "fMTan" || id == "fMGen") {
        return 1;
    }
    if (id == "fKin" || id == "fGen") {
        return 0;
    }
    return std::nullopt;
}

std::string ExcelMaskFormat(int decimals) {
    return decimals <= 0 ? "#,##0" : "#,##0." + std::string(static_cast<std::size_t>(decimals), '0');
}

// The fixed widths are tested before the field lookup, so `fHatMei` never reaches `lines.field`,
// just as in PutLineValue.
double ExcelColumnWidth(db::Table& lines, std::string_view id) {
    if (id == "fHatMei") {
        return 20;
    }
    if (id == "fGyoNo" || id == "fHinsyu") {
        return 5;
    }
    if (id == "fHinCD") {
        return 8;
    }
    if (id == "fGyoKu") {
        return 3;
    }
    if (id == "fMei") {
        return 40;
    }
    const db::Field f = lines.field(id);
    if (f.category() == db::FieldCategory::Text) {
        return f.size();
    }
    if (f.category() == db::FieldCategory::DateTime) {
        return 18;
    }
    return 10;
}

void WriteFieldWorkbook(const EstimateExportJob& job, const std::string& path) {
    sheet::Workbook book;
    FillFieldWorkbook(job, book);
    book.save(path);
}

void FillFieldWorkbook(const EstimateExportJob& job, sheet::Workbook& book) {
    {
        const std::unique_ptr<BusyCursor> busy = job.busy ? job.busy() : nullptr;
        ExportRead read(job.sources, job.calc, job.misNo);
        ui::ProgressSteps steps = ExportLineSteps(job, read);
        const ExportTables& t = read.tables();
        // The first sheet is made before any item is read, so the workbook has a sheet even for an
        // estimate without items. With the cover on but no header fields chosen, that sheet stays
        // blank.
        sheet::Worksheet* ws = &book.addSheet(job.cover ? "件名" : "明細1");
        if (job.cover && !job.headerFields.empty()) {
            ws->setColumnWidth(1, kCoverCaptionWidth);
            ws->setColumnWidth(2, kCoverValueWidth);
            std::optional<core::TaxTotals> amounts;
            int row = 1;
            for (const ExportField& f : job.headerFields) {
                ws->setText(row, 1, f.caption);
                PutHeaderValue(*ws, row, job, t.ken, f.id, amounts);
                ++row;
            }
        }
        int position = 0;
        for (t.kbn.first(); !t.kbn.eof(); t.kbn.next()) {
            ++position;
            // Without a cover, item 1 uses the sheet made above; three items then give 明細1 from
            // above and 明細2 and 明細3 from here. With a cover, every item adds its own.
            if (job.cover || position > 1) {
                ws = &book.addSheet("明細" + std::to_string(position));
            }
            // The line loop below has no item test of its own, so this call has to come before
            // `t.mei.first()`.
            read.RangeItemLines(static_cast<int>(t.kbn.field("fKouNo").asInteger()));
            for (std::size_t i = 0; i < job.lineFields.size(); ++i) {
                const int col = static_cast<int>(i) + 1;
                ws->setText(1, col, job.lineFields[i].caption);
                ws->setColumnWidth(col, ExcelColumnWidth(t.mei, job.lineFields[i].id));
            }
            int row = 2;
            for (t.mei.first(); !t.mei.eof(); t.mei.next()) {
                // Counted before the kind test, so skipped lines advance the progress as well.
                steps.step();
                if (SkippedKind(static_cast<int>(t.mei.field("fGyoKu").asInteger()))) {
                    continue;
                }
                for (std::size_t i = 0; i < job.lineFields.size(); ++i) {
                    PutLineValue(*ws, row, static_cast<int>(i) + 1, t, job.lineFields[i].id);
                }
                // Reached only for written lines, which keeps the rows contiguous.
                ++row;
            }
        }
    }
}

}  // namespace exports
