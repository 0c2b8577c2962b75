/*
 * Builds an estimate as tab text, CSV or a web page in Shift-JIS, and offers the value rules
 * behind it as functions of their own. A job goes through Built, which opens the tables, counts
 * the lines for the progress display and runs TextBytes or HtmlBytes. Both take the header values
 * first and then walk the items, with the shared line table ranged to one item at a time.
 * LineValue reads whichever line that table stands on, so the cursor position is state shared by
 * nearly all of this code. Text that cannot be written ends the export with an ExportError naming
 * the place.
 */
#include "export/estimateexport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "core/linecode.h"
#include "core/money.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "estimate/coverrules.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "platform/settings/safefile.h"
#include "platform/text/ascii.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"

namespace exports {

namespace {

// Fields a link line carries the sub-item's bookkeeping in; they export as "0" there.
bool IsLinkBookkeeping(std::string_view id) {
    static constexpr std::string_view kFields[] = {"fKake",   "fMasTan", "fMasGen", "fMKake1",
                                                   "fMKake2", "fKinStr", "fMKake4", "fMKake5"};
    return std::find(std::begin(kFields), std::end(kFields), id) != std::end(kFields);
}

// Width and alignment of a line field's cells on the web page, and whether its value is written
// as a whole number with thousands separators.
struct HtmlColumn {
    int width;
    bool right;
    // LineValue reads this too, so changing it alters the exported values and not just the layout.
    bool grouped;
};

// Ids are compared exactly, and one that is not listed becomes a left-aligned text column 200
// wide. For example, fMTan gives 80, right-aligned and grouped, while fKake gives 50,
// right-aligned but ungrouped.
HtmlColumn HtmlColumnOf(std::string_view id) {
    const auto in = [&](std::initializer_list<std::string_view> ids) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    if (in({"fGyoNo", "fRitsu1", "fRitsu2", "fHatCD", "fHinsyu"})) {
        return {30, true, false};
    }
    if (id == "fTani") {
        return {30, false, false};
    }
    if (id == "fGyoKu") {
        return {10, false, false};
    }
    if (id == "fHinCD") {
        return {50, false, false};
    }
    if (in({"fKake", "fMKake1", "fMKake2"})) {
        return {50, true, false};
    }
    if (id == "fHinban") {
        return {120, false, false};
    }
    if (id == "fMei") {
        return {300, false, false};
    }
    if (in({"fMSu", "fGSu"})) {
        return {60, true, true};
    }
    if (in({"fMTan", "fMasTan", "fMGen", "fMasGen", "fKin", "fGen", "fZai", "fZGen", "fRoumu", "fRGen",
            "fKeihi", "fKGen", "fEKei", "fEGen", "fEKei1", "fEGen1", "fEKei2", "fEGen2"})) {
        return {80, true, true};
    }
    return {200, false, false};
}

}  // namespace

// Works in one pass over the source, so the ampersand of an entity just written is not escaped
// again: a<b becomes a&lt;b. Bytes of multi-byte UTF-8 characters are all 0x80 or above and cannot
// match a case.
std::string EscapeHtml(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A character without a Shift-JIS form stops the export instead of being replaced. The message
// names that character and the place in `where`, so the user can find and change it.
std::string Encode(std::string_view utf8, const std::string& where) {
    try {
        return text::toSjis(utf8);
    } catch (const text::EncodingError& e) {
        throw ExportError("\r\n" + where + "にｼﾌﾄJISで表せない文字「" + e.character() +
                          "」があるため、出力できません");
    }
}

namespace {

// Names item, line and column for the error messages. It is built before each value is converted,
// because the conversion itself does not know where its text comes from.
std::string LineWhere(int kouNo, int gyoNo, std::string_view caption) {
    return "工事項目 " + std::to_string(kouNo) + " の " + std::to_string(gyoNo) + " 行目の「" +
           std::string(caption) + "」";
}

std::string HeaderWhere(std::string_view caption) {
    return "件名の「" + std::string(caption) + "」";
}

}  // namespace

// A value of a delimited line as written: quoted for CSV where needed, refused in tab text where it
// would break the line.
std::string Delimited(std::string sjis, bool tab, const std::string& where) {
    // CSV can quote a value that holds separators or line breaks, but tab text has no quoting, so
    // the same value is an error there. Searching the converted bytes is sound: the second byte of
    // a Shift-JIS character is 0x40 or higher and cannot look like a tab or line break.
    if (!tab) {
        return text::csvValue(sjis);
    }
    if (sjis.find_first_of("\t\r\n") != std::string::npos) {
        throw ExportError("\r\n" + where + "にﾀﾌﾞか改行が含まれているため、ﾀﾌﾞ区切りでは出力できません");
    }
    return sjis;
}

namespace {

// The web page gets 1234567 as 1,234,567; the text formats get the bare digits so that other
// programs can read the number.
std::string AmountText(core::Money m, bool html) {
    return html ? text::formatFloat(",0", m.toReal()) : text::floatToStr(m.toReal());
}

// The header values of one export; the amounts are computed on first use.
class HeaderValues {
public:
    // Keeps references, so the job and the tables must outlive this object.
    HeaderValues(const EstimateExportJob& job, const ExportTables& tables) : job_(job), tables_(tables) {}

    std::string value(std::string_view id, bool html) {
        // Cover words go before the table, so an id such as fHasu exports its word and not the
        // code stored under the same name.
        if (std::optional<std::string> word = CoverTextValue(job_.coverTexts, id)) {
            return *word;
        }
        // These ids do not export the stored fields: fKin gives the amount without tax, fGenka the
        // amount with tax and fZei the tax, all from one calculation.
        if (id == "fKin" || id == "fGenka" || id == "fZei") {
            if (!amounts_) {
                amounts_ = ExportHeaderAmounts(tables_.ken);
            }
            return AmountText(id == "fKin"     ? amounts_->excluding
                              : id == "fGenka" ? amounts_->including
                                               : amounts_->tax,
                              html);
        }
        return FieldText(tables_.ken, id);
    }

private:
    const EstimateExportJob& job_;
    const ExportTables& tables_;
    // Empty until one of the three amount ids is asked for, so a header without them skips the
    // calculation.
    std::optional<core::TaxTotals> amounts_;
};

// ".##" for a number text with two decimals; "" for a whole number.
std::string decimalsPattern(std::string_view stored) {
    const std::size_t dot = stored.find('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    // Counting stops at the first character that is not a digit, and a dot with nothing after it
    // counts as a whole number: 12.50 has two decimals, "12." none.
    std::size_t digits = 0;
    while (dot + 1 + digits < stored.size() && text::isDigit(stored[dot + 1 + digits])) {
        ++digits;
    }
    return digits == 0 ? std::string() : "." + std::string(digits, '#');
}

// Quantities and unit prices: the web page groups them and keeps their decimals; amounts are whole.
bool keepsDecimals(std::string_view id) {
    return id == "fMSu" || id == "fGSu" || id == "fMTan" || id == "fMasTan" || id == "fMGen" ||
           id == "fMasGen";
}

// The value of a line field on the line `tables.mei` stands on.
std::string LineValue(const ExportTables& t, std::string_view id, bool html) {
    // The supplier's name is not stored on the line; it is looked up by the line's fHatCD. A null
    // or unknown code exports as blank. The lookup moves the supplier table's cursor.
    if (id == "fHatMei") {
        const db::Field code = t.mei.field("fHatCD");
        if (code.isNull() || !t.hat.locate("fCD", db::Value(code.asInteger()))) {
            return {};
        }
        return t.hat.field("fMei").asString();
    }
    // Tested before any number formatting, so the web page shows the same 0 as the text files.
    if (LinkLineZero(t, id)) {
        return "0";
    }
    if (html && HtmlColumnOf(id).grouped) {
        const db::Field f = t.mei.field(id);
        if (f.category() == db::FieldCategory::Text) {
            // A price word (単価文字) or a blank stands where a number would: written as it is.
            const std::string stored = f.asString();
            const std::optional<double> number = text::parseFloat(stored);
            if (number && keepsDecimals(id)) {
                // Quantities and unit prices keep the decimals they were typed with, as the text
                // exports, the workbook and the print show them.
                return text::formatFloat("#,##0" + decimalsPattern(stored), *number);
            }
            // Other grouped fields are written as whole numbers, so a stored 1234 becomes 1,234;
            // text that is not a number passes through unchanged.
            return number ? text::formatFloat(",0", *number) : stored;
        }
        // A numeric field has no typed text to copy the decimals from, so they are counted in its
        // shortest plain form: 1234.5 gives one decimal and becomes 1,234.5.
        if (keepsDecimals(id) && !f.isNull()) {
            return text::formatFloat("#,##0" + decimalsPattern(text::floatToStr(f.asFloat())), f.asFloat());
        }
        return text::formatFloat(",0", f.asFloat());
    }
    return FieldText(t.mei, id);
}

// The name of the line of the estimate that links item `kouNo`, if any.
class LinkLines {
public:
    // Opens a second table object on the same lines. Its searches move its own cursor and leave
    // alone the range and position of the shared line table that the walk is using.
    explicit LinkLines(const db::Table& lines)
        : table_(lines.session(), lines.databaseName(), lines.tableName()) {
        // findKey searches by the columns of the active index, so the estimate number and item
        // number in nameOf must keep this index's order.
        table_.setIndexName("MeiIX2");
        table_.open();
    }
    std::optional<std::string> nameOf(std::string_view misNo, int kouNo) {
        if (!table_.findKey({db::Value(std::string(misNo)), db::Value(std::to_string(kouNo))})) {
            return std::nullopt;
        }
        return table_.field("fMei").asString();
    }

private:
    db::Table table_;
};

// Calls `body` for every item of the read's walk, with the item's lines ranged.
template <typename Body>
void ForEachItem(ExportRead& read, Body body) {
    // The walk starts from the first item each time, so it can be run again, as counting and then
    // writing do. The body may move freely among the ranged lines but must not move the item
    // table. Afterwards that table is at its end and the lines are still ranged to the last item.
    db::Table& kbn = read.tables().kbn;
    for (kbn.first(); !kbn.eof(); kbn.next()) {
        const int kouNo = kbn.field("fKouNo").asInteger();
        read.RangeItemLines(kouNo);
        body(kouNo);
    }
}

}  // namespace

// An empty optional means that the id is not a cover word and the caller should read the table
// field. A cover word that happens to be blank comes back as an empty string and is exported as
// such.
std::optional<std::string> CoverTextValue(const CoverTexts& c, std::string_view id) {
    if (id == "fNengo2") {
        return c.submissionDate;
    }
    if (id == "fHasu") {
        return c.hasu;
    }
    if (id == "fJyuKu") {
        return c.jyuKu;
    }
    if (id == "fZSyori") {
        return c.zSyori;
    }
    if (id == "fZHasu") {
        return c.zHasu;
    }
    if (id == "fSyaCD") {
        return c.ownCompany;
    }
    if (id == "fTanKu") {
        return c.tanKu;
    }
    return std::nullopt;
}

// Both conditions count: fKake reads as 0 on a line that links a sub-item, while fMei on that line
// and fKake on an ordinary line keep their values. The line table must stand on the line in
// question.
bool LinkLineZero(const ExportTables& t, std::string_view id) {
    return IsLinkBookkeeping(id) && core::LinkedItemNo(t.mei.field("fHinCD"));
}

// Gives callers outside the text builders the plain form of a value, with the same supplier lookup
// and link-line rule as the text files.
std::string LineFieldText(const ExportTables& tables, std::string_view id) {
    return LineValue(tables, id, false);
}

// Any number other than 0, 1 and 2 counts as the workbook; KindFileWord makes the same choice, so
// a new kind must be added to both.
std::string_view KindExtension(int kind) {
    switch (kind) {
        case 0:
            return ".txt";
        case 1:
            return ".csv";
        case 2:
            return ".htm";
        default:
            return ".xlsx";
    }
}

std::string WithKindExtension(const std::string& path, int kind) {
    // Only a dot in the file name counts as an extension, not one in a folder name. With kind 1,
    // /a.b/list becomes /a.b/list.csv, while /a/list.v2 stays as it is.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', name) != std::string::npos) {
        return path;
    }
    return path + std::string(KindExtension(kind));
}

ExportSources ExportSourcesOf(core::TFrmDbm& dbm) {
    return {core::EstimateTablePlacesOf(dbm), dbm.TblDrv};
}

namespace {

bool numberedPrintOrder(db::Table& drv) {
    db::OpenForScope open(drv);
    // The emptiness test comes first because there is no record to read the setting from
    // otherwise; without settings the answer is false.
    return !drv.isEmpty() && core::SettingsRecord(drv).fJyun() == 0;
}

}  // namespace

// tables_ is filled from reader_, so reader_ must be declared first in the class: members are
// initialised in the order of their declaration.
ExportRead::ExportRead(const ExportSources& sources, const core::CalcTables& calc, std::string_view misNo)
    : reader_(calc, sources.places, std::string(misNo),
              {.NumberedPrintOrder = numberedPrintOrder(sources.drv)}),
      tables_{reader_.Header(), reader_.Items(), reader_.Lines(), reader_.Suppliers()} {
    // Without a header there is no estimate to export, so construction fails and no caller goes on
    // with a read that lacks one.
    if (!reader_.HeaderFound()) {
        throw ExportError("\r\n見積書 " + std::string(misNo) + " の件名がありません");
    }
}

CoverTexts CoverTextsOf(db::Table& ken, const std::function<std::string(int)>& ownCompanyName) {
    CoverTexts c;
    // A null year, month or day leaves just its 年, 月 or 日, because FieldText gives blank for null.
    c.submissionDate = ken.field("fNengo2").asString() + FieldText(ken, "fYY2") + "年" +
                       FieldText(ken, "fMM2") + "月" + FieldText(ken, "fDD2") + "日";
    c.hasu = std::string(estimate::RoundingWord(ken.field("fHasu").asString()));
    c.jyuKu = std::string(estimate::OrderStatusWord(ken.field("fJyuKu").asString()));
    c.zSyori = std::string(estimate::TaxModeWord(ken.field("fZSyori").asString()));
    c.zHasu = std::string(estimate::RoundingWord(ken.field("fZHasu").asString()));
    // The name stays blank if the header has no company code or the caller gave no lookup
    // function; calling an empty std::function would throw.
    if (const db::Field code = ken.field("fSyaCD"); !code.isNull() && ownCompanyName) {
        c.ownCompany = ownCompanyName(code.asInteger());
    }
    c.tanKu = std::string(estimate::PriceKindWord(ken.field("fTanKu").asString()));
    return c;
}

core::TaxTotals ExportHeaderAmounts(db::Table& ken) {
    // A blank or unreadable code counts as 0.
    const auto code = [&](const char* f) { return text::parseInt(ken.field(f).asString()).value_or(0); };
    const auto money = [&](const char* f) { return core::Money::fromReal(ken.field(f).asFloat()); };
    const core::Money kin = money("fKin");
    const core::Money zei = money("fZei");
    if (auto t = core::HeaderTaxTotals(code("fZSyori"), ken.field("fZRitsu").asInteger(), code("fZHasu"), kin,
                                       zei, money("fSouKin"))) {
        return *t;
    }
    // When no totals come back, fKin is taken as the amount with tax included: 110000 with a tax
    // of 10000 gives 100000 without tax, 10000 tax and 110000 in all.
    return {kin - zei, zei, kin};
}

// Null becomes blank and so stays distinct from a stored 0. Numbers are written plainly, without
// thousands separators.
std::string FieldText(db::Table& table, std::string_view field) {
    const db::Field f = table.field(field);
    if (f.isNull()) {
        return {};
    }
    switch (f.category()) {
        case db::FieldCategory::Integer:
            // Read as a 64-bit value so that a large integer is not cut short.
            return std::to_string(f.asLargeInt());
        case db::FieldCategory::Float:
            return text::floatToStr(f.asFloat());
        case db::FieldCategory::DateTime:
            return text::formatDateTime("", f.asFloat());
        case db::FieldCategory::Logical:
            return f.asBool() ? "True" : "False";
        default:
            return f.asString();
    }
}

namespace {

// Writes each header value on a line of its own and then the estimate lines of all items one after
// another, with nothing between the items.
std::string TextBytes(const EstimateExportJob& job, ExportRead& read, ui::ProgressSteps& steps) {
    const bool tab = job.kind == static_cast<int>(ExportKind::Tab);
    const char separator = tab ? '\t' : ',';
    std::string out;
    if (job.cover) {
        HeaderValues header(job, read.tables());
        for (const ExportField& f : job.headerFields) {
            const std::string where = HeaderWhere(f.caption);
            out += Delimited(Encode(header.value(f.id, false), where), tab, where) + "\r\n";
        }
    }
    const ExportTables& t = read.tables();
    ForEachItem(read, [&](int kouNo) {
        for (t.mei.first(); !t.mei.eof(); t.mei.next()) {
            // Steps before the skip below, because the total from ExportLineSteps includes the
            // skipped lines; stepping after it would leave the display short of its end.
            steps.step();
            // Tax, subtotal and comment lines are left out of the text formats, whereas the web
            // page keeps them.
            const int kind = t.mei.field("fGyoKu").asInteger();
            if (kind == core::linekind::kTax || kind == core::linekind::kSubtotal ||
                kind == core::linekind::kComment) {
                continue;
            }
            const int gyoNo = t.mei.field("fGyoNo").asInteger();
            std::string line;
            for (std::size_t i = 0; i < job.lineFields.size(); ++i) {
                const ExportField& f = job.lineFields[i];
                const std::string where = LineWhere(kouNo, gyoNo, f.caption);
                if (i > 0) {
                    line += separator;
                }
                // The order matters: Encode needs the UTF-8 value, and Delimited works on the
                // Shift-JIS bytes that come out of it.
                line += Delimited(Encode(LineValue(t, f.id, false), where), tab, where);
            }
            out += line + "\r\n";
        }
    });
    return out;
}

// Text from the estimate passes through `encoded`, which escapes it and then converts it. The tags
// around it are plain ASCII, which has the same bytes in Shift-JIS, and are appended directly.
std::string HtmlBytes(const EstimateExportJob& job, ExportRead& read, ui::ProgressSteps& steps) {
    const ExportTables& t = read.tables();
    const auto encoded = [](const std::string& utf8, const std::string& where) {
        return Encode(EscapeHtml(utf8), where);
    };
    std::string out = std::string(kHtmlHead) +
                      encoded(t.ken.field("fKMei").asString(), HeaderWhere("工事名")) +
                      std::string(kHtmlBody) + "<table border=\"1\" width=\"100%\">\r\n";
    if (job.cover) {
        HeaderValues header(job, read.tables());
        for (const ExportField& f : job.headerFields) {
            const std::string where = HeaderWhere(f.caption);
            out += "<tr><th>" + encoded(f.caption, where) + "</th><td>" +
                   encoded(header.value(f.id, true), where) + "</td></tr>\r\n";
        }
    }
    out += "</table><br>\r\n";
    // The caption row is the same for every item, so it is built once and repeated at the top of
    // each item's table.
    std::string captions = "<tr>";
    for (const ExportField& f : job.lineFields) {
        captions += "<th width=" + std::to_string(HtmlColumnOf(f.id).width) + ">" +
                    encoded(f.caption, "明細の項目名") + "</th>";
    }
    captions += "</tr>\r\n";
    LinkLines links(t.mei);
    ForEachItem(read, [&](int kouNo) {
        // Item 0 gets no heading. Another item is headed by its number and the name on the line
        // that links it; if no line does, the heading is dropped but the table is still written.
        if (kouNo != 0) {
            if (const std::optional<std::string> name = links.nameOf(job.misNo, kouNo)) {
                out += std::to_string(kouNo) + " " +
                       encoded(*name, "工事項目 " + std::to_string(kouNo) + " の名称") + "<br>\r\n";
            }
        }
        out += "<table border=\"1\" width=\"100%\">\r\n" + captions;
        for (t.mei.first(); !t.mei.eof(); t.mei.next()) {
            steps.step();
            const int gyoNo = t.mei.field("fGyoNo").asInteger();
            out += "<tr>";
            for (const ExportField& f : job.lineFields) {
                const HtmlColumn c = HtmlColumnOf(f.id);
                out += std::string("<td ALIGN=") + (c.right ? "right" : "left") +
                       " width=" + std::to_string(c.width) + ">" +
                       encoded(LineValue(t, f.id, true), LineWhere(kouNo, gyoNo, f.caption)) + "</td>";
            }
            out += "</tr>\r\n";
        }
        out += "</table><br>\r\n";
    });
    out += "</body></html>\r\n";
    return out;
}

}  // namespace

namespace {

std::string Built(const EstimateExportJob& job,
                  std::string (*build)(const EstimateExportJob&, ExportRead&, ui::ProgressSteps&)) {
    // Declared first and so destroyed last: the busy cursor covers opening, counting and building,
    // and it also goes away when one of them throws. A job without a busy function runs without
    // it.
    const std::unique_ptr<BusyCursor> busy = job.busy ? job.busy() : nullptr;
    ExportRead read(job.sources, job.calc, job.misNo);
    // Counting moves the same tables the builder reads, so it must be finished before build
    // starts; the builder's own walk then begins again at the first item.
    ui::ProgressSteps steps = ExportLineSteps(job, read);
    return build(job, read, steps);
}

}  // namespace

std::string KindFileWord(int kind) {
    switch (kind) {
        case 0:
            return "ﾃｷｽﾄﾌｧｲﾙ";
        case 1:
            return "CSVﾌｧｲﾙ";
        case 2:
            return "Webﾍﾟｰｼﾞ";
        default:
            return "ｴｸｾﾙﾌｧｲﾙ";
    }
}

// Adds up the lines of the items, so three items of 12, 5 and 3 lines give a total of 20. Without
// a progress display the extra walk is saved and the total stays 0.
ui::ProgressSteps ExportLineSteps(const EstimateExportJob& job, ExportRead& read) {
    std::size_t lines = 0;
    if (job.progress != nullptr) {
        ForEachItem(read, [&read, &lines](int) {
            lines += static_cast<std::size_t>(read.tables().mei.recordCount());
        });
    }
    return ui::ProgressSteps(job.progress, KindFileWord(job.kind) + "を作成しています", "行", lines);
}

std::string ExportStoppedText(std::string_view file, const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined is reported as not
    // created. The wording relies on a stopped export having left the target alone.
    const bool kept = std::filesystem::exists(std::filesystem::path(path), ec);
    return "\r\n" + std::string(file) + "の作成を中止しました。\r\n" + path +
           (kept ? " は元のままです。" : " は作成していません。");
}

std::string BuildTextFile(const EstimateExportJob& job) {
    return Built(job, &TextBytes);
}

std::string BuildHtmlFile(const EstimateExportJob& job) {
    return Built(job, &HtmlBytes);
}

// The whole text is built before replaceFile is called, so an export that fails or is stopped
// while building leaves an existing file as it was.
void WriteTextFile(const EstimateExportJob& job, const std::string& path) {
    settings::replaceFile(path, BuildTextFile(job));
}

void WriteHtmlFile(const EstimateExportJob& job, const std::string& path) {
    settings::replaceFile(path, BuildHtmlFile(job));
}

}  // namespace exports
