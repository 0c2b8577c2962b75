#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/amountrows.h"
#include "core/estimatereader.h"
#include "core/taxtotals.h"
#include "export/exportscope.h"
#include "export/fieldlists.h"
#include "platform/ui/runprogress.h"

namespace core {
class TFrmDbm;
}  // namespace core
namespace db {
class Table;
}  // namespace db

// The estimate export to tab text, CSV and a web page, without its dialog: the preparation of the
// data module's tables that every estimate export shares, the values of header and line fields,
// and the two writers. Files are CP932 with CR LF; each is built whole and then put in place of the
// target, so a failure leaves an existing file as it was.
namespace exports {

// The output kinds, numbered as the kind choice numbers them.
enum class ExportKind { Tab = 0, Csv = 1, Html = 2, Excel = 3 };

// The file extension of a kind (".txt", ".csv", ".htm", ".xlsx").
std::string_view KindExtension(int kind);
// A chosen name without an extension gets the kind's; a name with any extension keeps it.
std::string WithKindExtension(const std::string& path, int kind);

// Where an estimate export reads: the estimate's tables, on which the export opens cursors of its
// own, and the settings record, read for the print order.
struct ExportSources {
    core::EstimateTablePlaces places;
    db::Table& drv;  // "M8drv.DB"
};
ExportSources ExportSourcesOf(core::TFrmDbm& dbm);

// The cursors the writers read while an export runs: the estimate reader's own.
struct ExportTables {
    db::Table& ken;  // "M8KENMEI.DB", on the estimate's row
    db::Table& kbn;  // "M8KBN.DB", the items of the walk
    db::Table& mei;  // "M8MEISAI.DB"
    db::Table& hat;  // "M6HAT.db"
};

// An export that cannot be written as asked; the text is the message for the user. Nothing has
// been written when it is thrown.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The read of one export of estimate `misNo`: the estimate's reader on cursors of its own (the
// header on the estimate's row, the items of its tree in print order as the settings record's
// `fJyun` chooses it, the suppliers open), closed when the read goes. Throws ExportError when the
// estimate has no header row.
class ExportRead {
public:
    ExportRead(const ExportSources& sources, const core::CalcTables& calc, std::string_view misNo);

    core::EstimateReader& reader() { return reader_; }
    const ExportTables& tables() const { return tables_; }
    // Ranges the line cursor to item `kouNo`'s lines, in line order.
    void RangeItemLines(int kouNo) { reader_.RangeLines(kouNo); }

private:
    core::EstimateReader reader_;
    ExportTables tables_;
};

// What the cover page shows for the header fields that hold codes, as the export writes them.
struct CoverTexts {
    std::string submissionDate;  // era + year + "年" + month + "月" + day + "日"
    std::string hasu;            // the unit-price rounding word
    std::string jyuKu;           // the order status word
    std::string zSyori;          // the tax processing word
    std::string zHasu;           // the tax rounding word
    std::string ownCompany;      // the own-company name
    std::string tanKu;           // the unit-price kind word
};
// From the header row `ken` stands on; `ownCompanyName` looks the company code up.
CoverTexts CoverTextsOf(db::Table& ken, const std::function<std::string(int)>& ownCompanyName);

// The three amounts of the header block: tax mode 1 computes the tax, 3 derives it from the total
// with tax, 2 and every other mode take the tax lines' `fZei` out of `fKin`.
core::TaxTotals ExportHeaderAmounts(db::Table& ken);

// `s` with "&", "<", ">" and the double quote written as entities.
std::string EscapeHtml(std::string_view s);
// `utf8` as CP932; a character without a CP932 form throws ExportError naming `where`.
std::string Encode(std::string_view utf8, const std::string& where);
// A CP932 value of a delimited line as written: quoted for CSV where needed; in tab text (`tab`) a
// tab or a line break throws ExportError naming `where`.
std::string Delimited(std::string sjis, bool tab, const std::string& where);

// The text of a field as the export writes it: blank as empty, integers in decimal, reals in the
// shortest form of up to 15 digits, date-times as "yyyy/mm/dd" with " h:nn:ss" unless midnight.
std::string FieldText(db::Table& table, std::string_view field);

// The header value of `id` that the cover shows as a word or a date rather than as stored
// (fNengo2, fHasu, fJyuKu, fZSyori, fZHasu, fSyaCD, fTanKu); nothing for any other id.
std::optional<std::string> CoverTextValue(const CoverTexts& cover, std::string_view id);

// The text of line field `id` on the line `tables.mei` stands on, as the text writer writes it:
// fHatMei the supplier's name, the bookkeeping fields of a link line "0", any other field
// FieldText.
std::string LineFieldText(const ExportTables& tables, std::string_view id);

// Whether `id` is a bookkeeping field of a link line that the exports write as "0" there (the
// line `tables.mei` stands on links a sub-item).
bool LinkLineZero(const ExportTables& tables, std::string_view id);

// What one export writes.
struct EstimateExportJob {
    ExportSources sources;
    core::CalcTables calc;
    std::string misNo;
    int kind = 0;
    bool cover = true;
    std::vector<ExportField> headerFields;  // the chosen header rows that have an id
    std::vector<ExportField> lineFields;    // the chosen line rows that have an id
    CoverTexts coverTexts;
    BusyCursorFactory busy;
    // Counts the lines read while the file is made; a stop throws ui::RunStopped before anything
    // is written.
    ui::RunProgress* progress = nullptr;
};

// What the export of `kind` makes, as the progress box and the messages name it ("ﾃｷｽﾄﾌｧｲﾙ").
std::string KindFileWord(int kind);
// The count of the lines of `read`'s walk on `job`'s progress (begun with that many, when there is
// a progress), ended when it goes.
ui::ProgressSteps ExportLineSteps(const EstimateExportJob& job, ExportRead& read);
// The message after the user stopped the making of `file` ("ｴｸｾﾙﾌｧｲﾙ") for `path`: the file there
// is as it was, or none was made.
std::string ExportStoppedText(std::string_view file, const std::string& path);

// The tab text (kind 0) or CSV (any other kind) as bytes: the header values one per line when
// `cover` and there are header fields, then one line per detail line of the items in order,
// subtotal, tax and comment lines left out. CSV quotes a value holding a comma, a double quote or
// a line break; in tab text such a value (a tab or a line break) stops the export with an
// ExportError naming the item, the line and the field.
std::string BuildTextFile(const EstimateExportJob& job);
// The web page as bytes: the header table, then per item its heading (when a line links to it), a
// caption row and a row for every line. Values, captions, title and headings are escaped.
std::string BuildHtmlFile(const EstimateExportJob& job);

// The pieces of every text writer of the exports.
// A web page up to its title, and from its title to the body; the page names its code page, so a
// browser need not guess it.
inline constexpr std::string_view kHtmlHead = "<html><head><meta charset=\"Shift_JIS\"><title>";
inline constexpr std::string_view kHtmlBody = "</title></head><body>\r\n";
// `s` with "&", "<", ">" and '"' written as their web-page entities.
std::string EscapeHtml(std::string_view s);
// `utf8` as CP932; a character without a CP932 form stops the export (ExportError naming `where`).
std::string Encode(std::string_view utf8, const std::string& where);
// A CP932 value of a delimited line as written: for CSV (`tab` false) quoted where needed, in tab
// text refused with an ExportError naming `where` when it holds a tab or a line break.
std::string Delimited(std::string sjis, bool tab, const std::string& where);

// Builds the file of the job's kind (tab text and CSV by BuildTextFile, the web page by
// BuildHtmlFile) and puts it in place of `path`. Throws ExportError, std::runtime_error when the
// file cannot be written, or ui::RunStopped when the job's progress was stopped; the target is then
// as it was.
void WriteTextFile(const EstimateExportJob& job, const std::string& path);
void WriteHtmlFile(const EstimateExportJob& job, const std::string& path);

}  // namespace exports
