/*
 * Turns comma-separated text into lines of one estimate item, guided by a list that says which
 * column fills which field. Settings as typed go through CheckLineImport, LineImportRequestOf
 * turns them into numbers, and ImportLines splits, converts and posts the records of the chosen
 * range inside one transaction. ImportFields fixes the order that ties the settings, the saved
 * file and the request together, since a position is known only by its index. A record that cannot
 * be stored throws before the commit, while reaching the end of the range or the last line number
 * leaves the loop normally and commits.
 */
#include "estimate/lineimport.h"

#include <algorithm>

#include "core/linecode.h"
#include "core/numedittext.h"
#include "estimate/rowdefaults.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"

namespace estimate {
namespace {

constexpr std::string_view kImportWork = "ZOLTINI6";
constexpr std::size_t kImportPreviewLines = 10;
constexpr int kImportIntegerDigits = 9;

// The file's records: lines ended by LF (a CR before it dropped); a last line without its end
// counts, an empty last piece after the final LF does not.
std::vector<std::string_view> csvRecordsOf(std::string_view bytes) {
    // The records are views into the given bytes, so those bytes must outlive the result.
    std::vector<std::string_view> records;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        std::string_view record = bytes.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (!record.empty() && record.back() == '\r') {
            record.remove_suffix(1);
        }
        records.push_back(record);
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    return records;
}

std::optional<int> importWhole(std::string_view text) {
    return text::parseInt(text::trimBlanks(text));
}

// "yyyy/mm/dd" or "yyyy-mm-dd", optionally followed by " h:nn" or " h:nn:ss".
std::optional<double> importDateText(std::string_view text) {
    text = text::trimBlanks(text);
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
    char sep1 = 0, sep2 = 0;
    const std::string t(text);
    int used = 0;
    // %n is not counted in the result of sscanf, so a full date gives 5, and used then marks where
    // the date ended and a time may begin. Both separators must match: a mix such as 2024/05-01 is
    // refused.
    if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &y, &sep1, &m, &sep2, &d, &used) != 5 || sep1 != sep2 ||
        (sep1 != '/' && sep1 != '-')) {
        return std::nullopt;
    }
    std::string_view rest = text::trimBlanks(std::string_view(t).substr(static_cast<std::size_t>(used)));
    if (!rest.empty()) {
        const std::string r(rest);
        int count = std::sscanf(r.c_str(), "%d:%d:%d", &h, &n, &s);
        if (count < 2) {
            return std::nullopt;
        }
        return text::encodeDateTime(y, m, d, h, n, s, 0);
    }
    return text::encodeDate(y, m, d);
}

[[noreturn]] void refuseImport(int record, int column, std::string_view label, std::string_view why) {
    throw LineImportError("\r\n入力レコード " + std::to_string(record) + " 行目の " + std::to_string(column) +
                          " 番目の項目（" + std::string(label) + "）を取り込めません。\r\n" +
                          std::string(why) + "\r\n何も取り込まれていません。");
}

}  // namespace

// The saved positions carry no field names, only their order, so inserting or moving an entry
// shifts the meaning of existing settings files. Appending at the end keeps them readable, with
// the new field unset.
const std::vector<ImportField>& ImportFields() {
    static const std::vector<ImportField> fields = {
        {"fHinCD", "コード"},
        {"fHinsyu", "品種"},
        {"fHinban", "品番"},
        {"fMei", "名称"},
        {"fMSu", "見積数"},
        {"fGSu", "原価数"},
        {"fTani", "単位"},
        {"fKake", "歩掛"},
        {"fMTan", "単価"},
        {"fMasTan", "ﾏｽﾀ単価"},
        {"fMGen", "原価"},
        {"fMasGen", "ﾏｽﾀ原価"},
        {"fMKake1", "ﾏｽﾀ歩掛1"},
        {"fMKake2", "ﾏｽﾀ歩掛2"},
        {"fBikou", "備考"},
        {"fRitsu1", "率1"},
        {"fRitsu2", "率2"},
        {"fURL", "URL"},
        {"fSouTan", "税込単価"},
        {"fDate", "日付"},
        {"fMKake3", "ﾏｽﾀ歩掛3"},
        {"fMKake4", "ﾏｽﾀ歩掛4"},
        {"fMKake5", "ﾏｽﾀ歩掛5"},
        {"fTiiki", "単価地域名"},
        {"fHokyu", "補給率"},
        {"fBikou2", "備考２"},
        {"fKaMei0", "歩掛名称"},
        {"fKaMei1", "ﾏｽﾀ歩掛名称１"},
        {"fKaMei2", "ﾏｽﾀ歩掛名称２"},
        {"fKaMei3", "ﾏｽﾀ歩掛名称３"},
        {"fKaMei4", "ﾏｽﾀ歩掛名称４"},
        {"fKaMei5", "ﾏｽﾀ歩掛名称５"},
        {"fExpCD1", "外部ｺｰﾄﾞ1"},
        {"fExpCD2", "外部ｺｰﾄﾞ2"},
        {"fTeiTan", "定価"},
    };
    return fields;
}

// fDate is left out because ImportLines reads it as a date; filtered as a number it would stop at
// the first slash.
bool IsNumericField(std::string_view field) {
    static constexpr std::string_view kNumbers[] = {// number texts of the line table
                                                    "fMSu", "fGSu", "fMTan", "fMGen", "fKin", "fHinCD",
                                                    // number fields among the importable ones
                                                    "fHinsyu", "fKake", "fMasTan", "fMasGen", "fMKake1",
                                                    "fMKake2", "fMKake3", "fMKake4", "fMKake5", "fRitsu1",
                                                    "fRitsu2", "fSouTan", "fHokyu", "fTeiTan"};
    return std::find(std::begin(kNumbers), std::end(kNumbers), field) != std::end(kNumbers);
}

std::vector<std::string> SplitCsvRecord(std::string_view record, int kind) {
    // Commas and double quotes are single bytes that no CP932 trail byte equals, so the same split
    // serves CP932 bytes and UTF-8.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < record.size()) {
        // A comma at the start of a field means an empty field: a,,b gives a, an empty text and b.
        // Keeping it preserves the positions of the columns after it.
        if (record[pos] == ',') {
            fields.emplace_back();
            ++pos;
            continue;
        }
        std::string field;
        if (kind == 0 && record[pos] == '"') {
            const std::size_t close = record.find('"', pos + 1);
            // Without a closing quote the rest of the record is the field, commas included.
            if (close == std::string_view::npos) {
                field = std::string(record.substr(pos + 1));
                pos = record.size();
            } else {
                field = std::string(record.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            }
        }
        // Text between the closing quote and the next comma is joined on, so in kind 0 the record
        // "x,y"z,w yields two fields, x,yz and w.
        const std::size_t comma = record.find(',', pos);
        const std::size_t end = comma == std::string_view::npos ? record.size() : comma;
        field += record.substr(pos, end - pos);
        fields.push_back(std::move(field));
        pos = comma == std::string_view::npos ? record.size() : comma + 1;
    }
    return fields;
}

std::optional<std::string> NormalizeImportNumber(std::string_view value) {
    const std::string text(text::trimBlanks(text::toHalfWidthNumber(value)));
    core::NumEditFormat wide;
    // The digit limit is raised above the text's own length so that the filter cuts no integer
    // digits; otherwise an overlong number could be shortened before the check below refuses it.
    wide.IntegerLength = static_cast<int>(text.size()) + 1;
    if (core::SplitNumber(core::FilterInput(text, wide)).integer.size() > kImportIntegerDigits) {
        return std::nullopt;
    }
    // The default format now limits the decimals: 1,234.5678 becomes 1234.567.
    const std::string kept = core::FilterInput(text, core::NumEditFormat{});
    // A lone sign or point holds no number; the empty result makes ImportLines skip the column
    // instead of refusing the record.
    if (kept.empty() || kept == "-" || kept == "." || kept == "-.") {
        return std::string();
    }
    return core::TrimLeadingZeros(kept);
}

std::string FormatLineImportSettings(const LineImportSettings& settings) {
    std::vector<std::string> first{"位置"};
    first.insert(first.end(), settings.positions.begin(), settings.positions.end());
    const std::string second = settings.start + "," + settings.end + "," + std::to_string(settings.kind) +
                               "," + settings.hinCD + "," + settings.hsyCD;
    return text::commaTextLine(first) + text::toSjisLossy(second) + "\r\n";
}

LineImportSettings ParseLineImportSettings(std::string_view bytes) {
    LineImportSettings settings;
    const std::vector<std::vector<std::string>> lines = text::readCommaTextLines(bytes);
    if (lines.empty()) {
        return settings;
    }
    // Item 0 is the column's title; the positions follow in field order.
    for (std::size_t i = 1; i < lines[0].size() && i - 1 < settings.positions.size(); ++i) {
        settings.positions[i - 1] = lines[0][i];
    }
    if (lines.size() < 2) {
        return settings;
    }
    const std::vector<std::string>& options = lines[1];
    const auto item = [&](std::size_t i) { return i < options.size() ? options[i] : std::string(); };
    settings.start = item(0);
    settings.end = item(1);
    settings.kind = importWhole(item(2)).value_or(0) == 1 ? 1 : 0;
    settings.hinCD = item(3);
    settings.hsyCD = item(4);
    for (std::string& p : settings.positions) {
        p = std::string(text::trimBlanks(p));
    }
    return settings;
}

CsvPreview PreviewCsv(std::string_view bytes) {
    CsvPreview preview;
    // Only the first 1024 bytes are looked at, so the last record may be cut, even inside a
    // two-byte character. The conversion below must therefore not refuse bad bytes as the import's
    // strict one does.
    const std::vector<std::string_view> records = csvRecordsOf(bytes.substr(0, 1024));
    if (records.empty()) {
        return preview;
    }
    preview.empty = false;
    for (std::size_t i = 0; i < records.size() && i < kImportPreviewLines; ++i) {
        preview.lines.push_back(text::fromSjis(records[i]));
    }
    preview.fieldCount = static_cast<int>(std::count(records[0].begin(), records[0].end(), ',')) + 1;
    return preview;
}

std::string CheckLineImport(const LineImportSettings& settings) {
    const bool mapped = std::any_of(settings.positions.begin(), settings.positions.end(),
                                    [](const std::string& p) { return !text::trimBlanks(p).empty(); });
    if (!mapped) {
        return "\r\n入力ファイルの項目位置を設定してください。";
    }
    // An unreadable number counts as 0 here. For the end that means a refusal with any start of 1
    // or more.
    const int start = settings.start.empty() ? 1 : importWhole(settings.start).value_or(0);
    const int end = settings.end.empty() ? kLastImportLine : importWhole(settings.end).value_or(0);
    if (start > end) {
        return "\r\n入力レコードの開始行が終了行より大きい。";
    }
    // Both defaults are required even when the file has these columns, because ImportLines falls
    // back to them for a record whose own value is missing or out of range.
    const int code = importWhole(settings.hinCD).value_or(0);
    if (!core::IsItemCode(code)) {
        return "\r\n品ｺｰﾄﾞは1001～90999の範囲で入力して下さい。";
    }
    const int category = importWhole(settings.hsyCD).value_or(0);
    if (category < 100 || category > 9999) {
        return "\r\n品種ｺｰﾄﾞは100～9999の範囲で入力して下さい。";
    }
    return {};
}

LineImportRequest LineImportRequestOf(const LineImportSettings& settings, std::string key, int item,
                                      int kakeKu) {
    LineImportRequest request;
    request.key = std::move(key);
    request.item = item;
    for (const std::string& p : settings.positions) {
        // Blank, unreadable and negative positions become 0, the mark for a field that is not
        // imported.
        request.positions.push_back(std::max(0, importWhole(p).value_or(0)));
    }
    request.start = settings.start.empty() ? 1 : importWhole(settings.start).value_or(1);
    request.end =
        settings.end.empty() ? kLastImportLine : importWhole(settings.end).value_or(kLastImportLine);
    request.kind = settings.kind;
    request.defaultCode = importWhole(settings.hinCD).value_or(0);
    request.defaultCategory = importWhole(settings.hsyCD).value_or(0);
    request.kakeKu = kakeKu;
    return request;
}

LineImportResult ImportLines(db::Session& work, const LineImportRequest& request,
                             std::string_view fileBytes) {
    LineImportResult result;
    const std::vector<ImportField>& fields = ImportFields();
    // Begun before the table is touched, so every line posted below depends on the one commit at
    // the end.
    db::Transaction transaction(work.database(std::string(kImportWork)));
    db::Table lines(work, std::string(kImportWork), "M8MEISAI.DB");
    lines.open();
    // Both ends are the same key, which limits the table to this item, and the last record then
    // has the highest line number. With lines up to 12, n starts at 13.
    lines.setRange({db::Value(request.key), db::Value(request.item)},
                   {db::Value(request.key), db::Value(request.item)});
    int n = 1;
    if (!lines.isEmpty()) {
        lines.last();
        n = lines.field("fGyoNo").asInteger() + 1;
    }
    int r = 1;
    for (std::string_view record : csvRecordsOf(fileBytes)) {
        if (request.end < r) {
            break;
        }
        // If the item's last line is 997, two records fill 998 and 999, and a third one within the
        // range sets lineLimit.
        if (n > kLastImportLine) {
            result.lineLimit = true;
            break;
        }
        // Skipped records are counted too, so an error names the record's place in the file, not
        // its place in the range.
        const int number = r++;
        if (number < request.start) {
            continue;
        }
        // An empty record gives no values, yet still becomes a line that holds the defaults.
        const std::vector<std::string> values = SplitCsvRecord(record, request.kind);
        lines.append();
        lines.field("fMisNo").setString(request.key);
        lines.field("fKouNo").setInteger(request.item);
        lines.field("fGyoNo").setInteger(n);
        std::string code;
        std::string category;
        for (std::size_t i = 0; i < fields.size() && i < request.positions.size(); ++i) {
            const int p = request.positions[i];
            // Position 0 is unmapped, and a short record simply lacks its later columns; both
            // leave the field to the defaults below.
            if (p <= 0 || static_cast<std::size_t>(p) > values.size()) {
                continue;
            }
            const ImportField& f = fields[i];
            std::optional<std::string> value = text::fromSjisStrict(values[static_cast<std::size_t>(p - 1)]);
            if (!value) {
                refuseImport(number, p, f.label, "Shift-JIS として読めない文字があります。");
            }
            if (IsNumericField(f.name)) {
                const std::string raw = *value;
                value = NormalizeImportNumber(raw);
                if (!value) {
                    refuseImport(number, p, f.label, "'" + raw + "' は桁数が多すぎます（整数部は9桁まで）。");
                }
            }
            // An empty value is not written, so the zero fill after the loop can supply the
            // numbers.
            if (value->empty()) {
                continue;
            }
            const std::string_view name = f.name;
            // Code and category are held back because they are checked against their ranges before
            // they go into the line.
            if (name == "fHinCD") {
                code = *value;
            } else if (name == "fHinsyu") {
                category = *value;
            } else if (name == "fDate") {
                const std::optional<double> date = importDateText(*value);
                if (!date) {
                    refuseImport(number, p, f.label, "'" + *value + "' は日付ではありません。");
                }
                lines.field(name).setFloat(*date);
            } else {
                // A field may reject its text; the error is passed on with the record and column
                // that caused it.
                try {
                    lines.field(name).setString(*value);
                } catch (const db::Error& e) {
                    refuseImport(number, p, f.label, e.what());
                }
            }
        }
        // An unusable code is replaced, not refused: with default 1001, a column value of 500 is
        // stored as 1001.
        const std::optional<int> codeNo = core::ReadCode(code);
        const int c = codeNo && core::IsItemCode(*codeNo) ? *codeNo : request.defaultCode;
        const std::optional<int> categoryNo = importWhole(category);
        const int h =
            categoryNo && *categoryNo >= 100 && *categoryNo <= 9999 ? *categoryNo : request.defaultCategory;
        // The code goes in twice, as text in fHinCD and as a number in fSHin. LinePosting derives
        // fSHin from fHinCD in the same way when a line is typed, so the two must agree.
        lines.field("fHinCD").setString(std::to_string(c));
        lines.field("fHinsyu").setInteger(h);
        lines.field("fSHin").setInteger(c);
        lines.field("fKake1").setInteger(request.kakeKu != 0 ? request.kakeKu : 1);
        ZeroNullNumbers(lines);
        // These five hold numbers as text, so an empty one is set to "0" here, apart from
        // ZeroNullNumbers.
        for (const char* name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
            if (lines.field(name).asString().empty()) {
                lines.field(name).setString("0");
            }
        }
        lines.post();
        ++n;
        ++result.appended;
    }
    transaction.commit();
    return result;
}

}  // namespace estimate
