/*
 * Imports item records from fixed-length, tab or comma files into an item table, and handles the
 * import's settings and file detection. DetectHinLdFile reads a file's start and DetectHinLdKind
 * judges it; the range checks turn typed boxes into the limits that HinLdOptions carries.
 * HinLoad::run then pulls raw CP932 bytes from RecordReader, cuts out values by position, converts
 * them to UTF-8 and checks them all before it touches the table. Posting goes through the table's
 * events, which fill empty numbers and count posts in counters_. One transaction spans the run, so
 * an exception keeps none of it.
 */
#include "masters/itemtextimport.h"

#include "core/linecode.h"
#include "masters/digittext.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <stdexcept>

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace masters {
namespace {

constexpr std::size_t kMaxListedSkips = 10;
constexpr std::string_view kFullWidthBlank = "\x81\x40";

// The cast matters: where char is signed, a CP932 lead byte such as 0x81 is negative and would
// pass as a blank. CP932 trail bytes start at 0x40, so trimming byte by byte cannot cut a
// double-byte character in half.
bool isBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isBlankByte(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isBlankByte(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

// Text keeps its leading blanks, which may be meant; a number loses them on both sides so that it
// can be parsed.
std::string trimValue(std::string_view s, bool number) {
    s = trimRight(s);
    return std::string(number ? trimLeft(s) : s);
}

// Full-width blanks at the end of a name; only a value of even length can end in whole ones.
std::string withoutFullWidthBlanks(std::string s) {
    if (s.size() % 2 == 0) {
        while (s.size() >= 2 && std::string_view(s).substr(s.size() - 2) == kFullWidthBlank) {
            s.resize(s.size() - 2);
        }
    }
    return s;
}

// Separators of a line. Commas inside double quotes are part of a CSV value (the export quotes a
// value holding one), so they do not count.
int separatorCount(std::string_view line, char separator) {
    int n = 0;
    bool quoted = false;
    for (const char c : line) {
        if (separator == ',' && c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            ++n;
        }
    }
    return n;
}

bool isNameField(std::string_view field) {
    return field == "fMei" || field == "fMei2" || field == "fMei3";
}

// Gives the label the user sees in the grid, for the skip messages; a field that is not offered is
// shown by its own name.
std::string hinLdLabel(std::string_view field) {
    for (const HinLdField& f : HinLdFields()) {
        if (f.field == field) {
            return std::string(f.label);
        }
    }
    return std::string(field);
}

// One record of the input as the readers hand it on.
struct InputRecord {
    std::string bytes;
    bool shortBlock = false;  // a fixed last block shorter than a record
};

// Reads forward only, one record per call, and keeps both "end of file" and "read error" apart:
// the first is a normal result, the second an exception. It holds references to the stream and the
// options, so both must outlive it.
class RecordReader {
public:
    RecordReader(std::istream& in, const HinLdOptions& options) : in_(in), options_(options) {}

    bool atEnd() {
        // peek looks ahead without consuming. Asking before each read also means that a file
        // ending in a line feed does not yield one more, empty record.
        const bool end = in_.peek() == std::char_traits<char>::eof();
        check();
        return end;
    }

    // nullopt at the end of the file.
    std::optional<InputRecord> read() {
        if (atEnd()) {
            return std::nullopt;
        }
        InputRecord record;
        if (options_.kind == HinLdKind::Fixed) {
            const auto length = static_cast<std::size_t>(options_.recordLength);
            // The buffer is sized first because read writes straight into it; it is then cut to
            // the bytes that really arrived.
            record.bytes.resize(length);
            in_.read(record.bytes.data(), static_cast<std::streamsize>(length));
            check();
            const auto got = static_cast<std::size_t>(in_.gcount());
            record.bytes.resize(got);
            // A last record may lack its line end; anything shorter is no record.
            record.shortBlock = got < length && got + static_cast<std::size_t>(options_.lineEnd) != length;
            if (!record.shortBlock && got < length) {
                // The blanks stand in for the absent line end, so the record has its full length
                // like the others.
                record.bytes.append(length - got, ' ');
            }
        } else {
            std::getline(in_, record.bytes, '\n');
            check();
            // getline removes only the LF; the CR of a CR LF file would otherwise stick to the
            // last value.
            if (!record.bytes.empty() && record.bytes.back() == '\r') {
                record.bytes.pop_back();
            }
        }
        return record;
    }

private:
    void check() {
        // Only badbit counts as a failure. A short last read sets eofbit and failbit, which is how
        // a file normally ends.
        if (in_.bad()) {
            throw std::runtime_error("\r\n入力ファイルの読込みに失敗しました");
        }
    }

    std::istream& in_;
    const HinLdOptions& options_;
};

}  // namespace

const std::vector<HinLdField>& HinLdFields() {
    static const std::vector<HinLdField> fields = {
        {"fCD", "コード"},        {"fHinban", "品番"},      {"fMei", "品名"},     {"fMei2", "品名２"},
        {"fMei3", "品名３"},      {"fTani", "単位"},        {"fTanka", "単価"},   {"fGenka", "原価"},
        {"fKake1", "歩掛１"},     {"fKake2", "歩掛２"},     {"fKake3", "歩掛３"}, {"fKake4", "歩掛４"},
        {"fKake5", "歩掛５"},     {"fHinsyu", "品種"},      {"fURL", "URL"},      {"fTiiki", "地域名"},
        {"fExpCD1", "外部ｺｰﾄﾞ1"}, {"fExpCD2", "外部ｺｰﾄﾞ2"}, {"fHokyu", "補給率"}, {"fRi1", "率１"},
        {"fRi2", "率２"},         {"fTeika", "定価"},
    };
    return fields;
}

// Tries tab, then comma, then falls back to fixed length. The order matters: a tab file whose
// values hold commas is still taken as tab. A file with a single line cannot prove a separator and
// is therefore fixed.
HinLdDetection DetectHinLdKind(std::string_view head, const std::vector<std::string>& lines,
                               std::uintmax_t fileSize) {
    HinLdDetection d;
    if (head.empty()) {
        return d;
    }
    const std::size_t lf = head.find('\n');
    // Without a line feed in the head, no record length can be derived. recordLength stays 0, and
    // run refuses that value until a length is given.
    if (lf == std::string_view::npos) {
        d.empty = false;
        d.kind = HinLdKind::Fixed;
        return d;
    }
    if (lines.empty()) {
        return d;
    }
    d.empty = false;
    d.firstLines.assign(lines.begin(),
                        lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(lines.size(), 5)));
    // Two lines or more with the same count of separators decide; a later differing line does not
    // undo that.
    const auto sameCount = [&](char separator) -> int {
        int first = -1;
        for (const std::string& line : d.firstLines) {
            const int n = separatorCount(line, separator);
            if (n == 0) {
                return 0;
            }
            if (first < 0) {
                first = n;
            } else if (n != first) {
                return 0;
            } else {
                return n + 1;
            }
        }
        return 0;
    };
    if (const int items = sameCount('\t'); items > 0) {
        d.kind = HinLdKind::Tab;
        d.items = items;
        return d;
    }
    if (const int items = sameCount(','); items > 0) {
        d.kind = HinLdKind::Csv;
        d.items = items;
        return d;
    }
    d.kind = HinLdKind::Fixed;
    // The lf > 0 test guards the look at the byte before the line feed when the file starts with
    // one.
    d.lineEnd = lf > 0 && head[lf - 1] == '\r' ? 2 : 1;
    // The last listed line stands for all: 98 bytes plus CR LF give 100, and a file of 1000 bytes
    // then has 10 records. As lineEnd is at least 1 here, the division below cannot be by zero,
    // even when that line is empty.
    d.recordLength = static_cast<int>(d.firstLines.back().size()) + d.lineEnd;
    d.recordCount = fileSize / static_cast<std::uintmax_t>(d.recordLength);
    return d;
}

HinLdDetection DetectHinLdFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("\r\n" + path.string() + " を開けません");
    }
    std::string head(1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad()) {
        throw std::runtime_error("\r\n" + path.string() + " を読めません");
    }
    head.resize(static_cast<std::size_t>(in.gcount()));
    // A file shorter than 1024 bytes leaves eofbit and failbit set by the read above; without the
    // clear, seekg would fail and no line would be read.
    in.clear();
    in.seekg(0);
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 5 && std::getline(in, line, '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    if (in.bad()) {
        throw std::runtime_error("\r\n" + path.string() + " を読めません");
    }
    // The size serves only the record count, so failing to get it is no error; the bytes already
    // read take its place.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return DetectHinLdKind(head, lines, ec ? head.size() : size);
}

std::string FormatHinLdSettings(const HinLdSettings& s, bool withWidths) {
    std::string out = text::commaTextLine({s.strCD, s.endCD, std::to_string(s.codeSource), s.hinCD1, s.hinCD2,
                                           s.convertUnits ? "1" : "0", std::to_string(s.csvKind),
                                           std::to_string(s.joinKind), s.joinText});
    std::vector<std::string> positions{"位置"};
    positions.insert(positions.end(), s.positions.begin(), s.positions.end());
    out += text::commaTextLine(positions);
    if (withWidths) {
        std::vector<std::string> widths{"ﾊﾞｲﾄ数"};
        widths.insert(widths.end(), s.widths.begin(), s.widths.end());
        out += text::commaTextLine(widths);
    }
    return out;
}

HinLdSettings ParseHinLdSettings(std::string_view bytes, const HinLdSettings& current) {
    // Starting from a copy of `current` means that whatever the file lacks keeps its present
    // value.
    HinLdSettings s = current;
    const std::vector<std::vector<std::string>> lines = text::readCommaTextLines(bytes);
    if (lines.empty()) {
        return s;
    }
    const std::vector<std::string>& head = lines[0];
    if (head.size() >= 9 && lines.size() > 1) {
        s.strCD = head[0];
        s.endCD = head[1];
        // Each switch accepts only "1" as on; any other text, damaged or unknown, falls back to 0
        // or false.
        s.codeSource = head[2] == "1" ? 1 : 0;
        s.hinCD1 = head[3];
        s.hinCD2 = head[4];
        s.convertUnits = head[5] == "1";
        s.csvKind = head[6] == "1" ? 1 : 0;
        s.joinKind = head[7] == "1" ? 1 : 0;
        s.joinText = head[8];
    }
    const std::size_t rows = HinLdFields().size();
    // Item 0 is the heading, so item 1 goes to row 0. The column always ends up with one cell per
    // offered field: surplus items are dropped, and a line that is too short leaves the remaining
    // cells as they were. When the line itself is absent, the column is not touched.
    const auto fill = [&](std::size_t line, std::vector<std::string>& column) {
        if (line >= lines.size()) {
            return;
        }
        column.resize(rows);
        const std::vector<std::string>& items = lines[line];
        for (std::size_t i = 1; i < items.size() && i - 1 < rows; ++i) {
            column[i - 1] = items[i];
        }
        for (std::string& cell : column) {
            cell = std::string(text::trimControls(cell));
        }
    };
    fill(1, s.positions);
    fill(2, s.widths);
    return s;
}

// A box from which no number can be read opens its side of the range, to 1 or 999999. Equal
// numbers are allowed and select a single record. `first` and `last` are written even when the
// range is refused.
std::optional<HinLdRefusal> HinLdRecordRange(std::string_view strCD, std::string_view endCD, int& first,
                                             int& last) {
    first = DigitsValue(strCD).value_or(1);
    last = DigitsValue(endCD).value_or(999999);
    if (first > last) {
        return HinLdRefusal{"入力ﾚｺｰﾄﾞ範囲設定の誤り\r\n開始ﾚｺｰﾄﾞは終了ﾚｺｰﾄﾞ以下の番号を入力してください。",
                            0};
    }
    return std::nullopt;
}

std::optional<HinLdRefusal> HinLdCodeRange(std::string_view hinCD1, std::string_view hinCD2, int& first,
                                           int& last) {
    static constexpr std::string_view kAllowed = "品ｺｰﾄﾞは 1001 から 90999 の値が許されます";
    first = DigitsValue(hinCD1).value_or(core::code::kFirstItem);
    if (!core::InItemClasses(first)) {
        return HinLdRefusal{std::string(kAllowed), 2};
    }
    // Class number codes are reserved for classes, so the start moves past one. This happens
    // before the comparison below: a range whose start and end are the same class number is
    // refused as empty. run depends on this step, since it tests for class numbers only after
    // advancing.
    if (core::IsClassNumberCode(first)) {
        ++first;
    }
    // Codes above 90999 are the special lines of an estimate, never items.
    last = DigitsValue(hinCD2).value_or(core::code::kLastItem);
    if (!core::InItemClasses(last)) {
        return HinLdRefusal{std::string(kAllowed), 3};
    }
    if (last < first) {
        return HinLdRefusal{"品ｺｰﾄﾞ範囲設定の誤り\r\n開始品ｺｰﾄﾞは終了品ｺｰﾄﾞ以下の値を入力してください。", 2};
    }
    return std::nullopt;
}

// Skips position - 1 separators, then takes the text up to the next one. For a,b,c and position 2,
// start is 2 and end is 3, which gives b. Quotes are not interpreted here; a comma inside them
// splits the value.
std::string HinLdSplitValue(std::string_view line, char separator, int position, bool number) {
    std::size_t start = 0;
    for (int n = 1; n < position; ++n) {
        const std::size_t sep = line.find(separator, start);
        if (sep == std::string_view::npos) {
            return {};
        }
        start = sep + 1;
    }
    // The last value has no separator after it; find then returns npos and min turns that into the
    // line's length.
    const std::size_t end = std::min(line.find(separator, start), line.size());
    return trimValue(line.substr(start, end - start), number);
}

// Unlike the plain split, an absent item gives nullopt and not an empty text. run leaves the field
// alone in the first case and clears it in the second.
std::optional<std::string> HinLdCommaValue(const std::vector<std::string>& items, int position, bool number) {
    if (position < 1 || static_cast<std::size_t>(position) > items.size()) {
        return std::nullopt;
    }
    return trimValue(items[static_cast<std::size_t>(position) - 1], number);
}

std::string HinLdFixedValue(std::string_view record, int position, int width) {
    if (position < 1 || width < 1 || static_cast<std::size_t>(position) > record.size()) {
        return {};
    }
    std::string_view value =
        record.substr(static_cast<std::size_t>(position) - 1, static_cast<std::size_t>(width));
    // When there is no zero byte, find returns npos and the substr keeps the whole value.
    value = value.substr(0, value.find('\0'));
    return std::string(trimLeft(trimRight(value)));
}

std::string HinLdSummary(const HinLdCounters& c) {
    std::string s = "処理終了\r\n読込み件数＝" + std::to_string(c.read) + "件" + "\r\n" + "更新件数＝" +
                    std::to_string(c.posted) + "件" + "\r\n" + "読み飛ばし数＝" + std::to_string(c.skipped) +
                    "件";
    if (!c.firstSkips.empty()) {
        s += "\r\n";
        for (const HinLdSkip& skip : c.firstSkips) {
            s += "\r\nﾚｺｰﾄﾞ " + std::to_string(skip.record) + "：" + skip.reason;
        }
        // firstSkips is capped while skipped is not: with 12 skips, ten are listed and the
        // ellipsis shows that there were more.
        if (c.skipped > c.firstSkips.size()) {
            s += "\r\n…";
        }
    }
    return s;
}

// Runs as the table's beforePost event, so it sees the record after all assignments. It also turns
// number fields that the import cleared for an empty value into 0. Text fields stay empty.
void HinLoad::TblHinBeforePost(db::Table& items) {
    for (int i = 0; i < items.fieldCount(); ++i) {
        const db::Field f = items.field(i);
        if (!f.isNull()) {
            continue;
        }
        if (f.category() == db::FieldCategory::Integer) {
            f.setInteger(0);
        } else if (f.category() == db::FieldCategory::Float) {
            f.setFloat(0);
        }
    }
}

// Fills the category only where it is empty or 0, so a value from the file or one already stored
// in the item wins. It must run before the post, while the record is still being edited. Without a
// class table, a matching class or a category there, nothing changes.
void HinLoad::takeClassCategory(db::Table& items, db::Table* classes, int code) {
    const db::Field category = items.field("fHinsyu");
    if (classes == nullptr || (!category.isNull() && category.asInteger() != 0)) {
        return;
    }
    if (classes->findKey({core::ClassOfCode(code)}) && !classes->field("fHinsyu").isNull()) {
        category.setInteger(classes->field("fHinsyu").asInteger());
    }
}

void HinLoad::TblHinAfterPost(db::Table& /*items*/) {
    ++counters_.posted;
}

// Settings are checked first, then the records before firstRecord are passed over, and each
// further record is extracted, checked and only then written. The settings errors are thrown
// before the transaction starts.
HinLdCounters HinLoad::run(std::istream& in, db::Table& items, db::Table* units, const HinLdOptions& options,
                           db::Table* classes, ui::RunProgress* progress) {
    counters_ = {};
    if (options.kind == HinLdKind::Fixed && options.recordLength <= 0) {
        throw std::invalid_argument("\r\nﾚｺｰﾄﾞ長を入力してください");
    }
    const bool fixed = options.kind == HinLdKind::Fixed;
    // quotedCsv has a meaning for CSV only; for the other kinds the flag is ignored.
    const bool quoted = options.kind == HinLdKind::Csv && options.quotedCsv;
    const char separator = options.kind == HinLdKind::Tab ? '\t' : ',';

    // The rows that carry a value: a position (and for fixed records a width) other than 0.
    std::vector<const HinLdRow*> mapped;
    const HinLdRow* codeRow = nullptr;
    for (const HinLdRow& row : options.rows) {
        // The code row never becomes a normal assignment: the code is the key and is set only when
        // an item is appended.
        if (row.field == "fCD") {
            codeRow = &row;
            continue;
        }
        if (row.position > 0 && (!fixed || row.width > 0)) {
            mapped.push_back(&row);
        }
    }
    if (options.codesFromFile && (codeRow == nullptr || codeRow->position <= 0)) {
        throw std::invalid_argument("入力ファイルの品ｺｰﾄﾞ位置が設定されていません");
    }
    const bool writesName = std::any_of(mapped.begin(), mapped.end(),
                                        [](const HinLdRow* row) { return isNameField(row->field); });

    // The order of these locals matters: they are destroyed in reverse, so the transaction goes
    // last, after the event and control guards. The two handlers capture `this`.
    db::Transaction transaction(items.database());
    db::ControlsDisabled quiet(items);
    db::DetachEvent keepBeforePost(items.beforePost);
    db::DetachEvent keepAfterPost(items.afterPost);
    items.beforePost = [this](db::Table& t) { TblHinBeforePost(t); };
    items.afterPost = [this](db::Table& t) { TblHinAfterPost(t); };

    RecordReader reader(in, options);
    std::uintmax_t recordNo = 0;  // the record's place in the file
    // Records before the range are read and dropped, because delimited lines have no fixed size to
    // seek by. They advance recordNo, so messages name the true place in the file, but they do not
    // count as read.
    for (int skip = 1; skip < options.firstRecord; ++skip) {
        if (!reader.read()) {
            break;
        }
        ++recordNo;
    }
    const auto skipRecord = [this, &recordNo](std::string reason) {
        ++counters_.skipped;
        if (counters_.firstSkips.size() < kMaxListedSkips) {
            counters_.firstSkips.push_back({recordNo, std::move(reason)});
        }
    };

    // `i` is held against the last record and also moves on for a skipped record; `c` is the next
    // code to assign and moves only after a post. A refused record therefore uses up no code.
    int i = options.firstRecord;
    int c = options.firstCode;
    // A stop unwinds through the transaction: the item master stays as it was.
    ui::ProgressSteps steps(progress, "品名ﾏｽﾀに取り込んでいます", "行", 0);
    try {
        while (c <= options.lastCode && !reader.atEnd() && i <= options.lastRecord) {
            const std::optional<InputRecord> record = reader.read();
            if (!record) {
                break;
            }
            ++recordNo;
            ++counters_.read;
            steps.step();
            // Only the last block of a file can be short, as it means that the stream ended within
            // it.
            if (record->shortBlock) {
                skipRecord("ﾚｺｰﾄﾞ長に足りません");
                ++i;
                continue;
            }
            const std::vector<std::string> commaItems =
                quoted ? text::splitCommaText(record->bytes) : std::vector<std::string>();
            // nullopt: a quoted line without that item.
            const auto extract = [&](const HinLdRow& row, bool number) -> std::optional<std::string> {
                if (fixed) {
                    return HinLdFixedValue(record->bytes, row.position, row.width);
                }
                if (quoted) {
                    return HinLdCommaValue(commaItems, row.position, number);
                }
                return HinLdSplitValue(record->bytes, separator, row.position, number);
            };

            int code = c;
            if (options.codesFromFile) {
                const std::optional<std::string> value = extract(*codeRow, true);
                if (!value) {
                    continue;
                }
                // A value without a usable number becomes 0 and goes through the same code check
                // as the others.
                code = DigitsValue(*value).value_or(0);
                if (!core::IsItemCode(code) || core::IsClassNumberCode(code)) {
                    skipRecord("品ｺｰﾄﾞ「" + text::fromSjis(*value) + "」は使えません");
                    ++i;
                    continue;
                }
            }

            struct Assignment {
                std::string field;
                std::string value;  // UTF-8
                db::FieldCategory category;
            };
            // Values are collected here first, so that a record refused at its last field has not
            // yet opened an edit or changed its item.
            std::vector<Assignment> assignments;
            std::string nameParts[3];
            std::optional<std::string> refusal;
            for (const HinLdRow* row : mapped) {
                const bool nameField = isNameField(row->field);
                // Name parts are treated as text without asking the table, which has no field
                // called fMei2 or fMei3.
                const db::FieldCategory category =
                    nameField ? db::FieldCategory::Text : items.field(row->field).category();
                const bool number =
                    category == db::FieldCategory::Integer || category == db::FieldCategory::Float;
                std::optional<std::string> raw = extract(*row, number);
                if (!raw) {
                    continue;
                }
                if (nameField || row->field == "fTiiki") {
                    *raw = withoutFullWidthBlanks(std::move(*raw));
                }
                // Trimming is done on the CP932 bytes before this conversion. The strict form
                // reports bad bytes, so that they are refused and not stored in altered form.
                std::optional<std::string> value = text::fromSjisStrict(*raw);
                if (!value) {
                    refusal = "「" + hinLdLabel(row->field) + "」にシフトJISでない文字があります";
                    break;
                }
                // An empty number is no error; it clears the field, which beforePost then sets to
                // 0.
                if (number && !value->empty()) {
                    bool ok = false;
                    if (category == db::FieldCategory::Float) {
                        ok = text::parseFloat(*value).has_value();
                    } else if (const std::optional<int> n = text::parseInt(*value)) {
                        // parseInt yields an int, so a 16-bit field needs its own range check:
                        // 32767 passes and 40000 refuses the record.
                        ok = items.field(row->field).type() != db::FieldType::Int16 ||
                             (*n >= -32768 && *n <= 32767);
                    }
                    if (!ok) {
                        refusal =
                            "「" + hinLdLabel(row->field) + "」の値「" + *value + "」は数値になりません";
                        break;
                    }
                }
                if (nameField) {
                    nameParts[row->field == "fMei" ? 0 : row->field == "fMei2" ? 1 : 2] = std::move(*value);
                    continue;
                }
                if (row->field == "fTani" && options.convertUnits && !value->empty()) {
                    // The unit stays empty when the value is no number, no unit table was passed
                    // or the code is not in it. The field is then cleared and does not keep the
                    // bare code.
                    std::string unit;
                    if (const std::optional<int> unitCode = text::parseInt(*value);
                        unitCode && units != nullptr && units->findKey({*unitCode})) {
                        unit = units->field("fTan").asString();
                    }
                    *value = std::move(unit);
                }
                assignments.push_back({row->field, std::move(*value), category});
            }
            if (refusal) {
                skipRecord(*refusal);
                ++i;
                continue;
            }

            // findKey positions the table on the item it finds, and edit changes that one. Fields
            // without a mapped row keep their stored values.
            if (items.findKey({code})) {
                items.edit();
            } else {
                items.append();
                items.field("fCD").setInteger(code);
            }
            for (const Assignment& a : assignments) {
                const db::Field f = items.field(a.field);
                if (a.value.empty()) {
                    f.clear();
                } else if (a.category == db::FieldCategory::Integer) {
                    // Dereferencing without a test relies on the check above, where this same text
                    // was already parsed successfully.
                    f.setInteger(*text::parseInt(a.value));
                } else if (a.category == db::FieldCategory::Float) {
                    f.setFloat(*text::parseFloat(a.value));
                } else {
                    f.setString(a.value);
                }
            }
            if (writesName) {
                const std::string join = options.joinText;
                std::string name = nameParts[0];
                if (!nameParts[1].empty()) {
                    name += join + nameParts[1];
                }
                if (!nameParts[2].empty()) {
                    // An empty second part still gets its separator, so the third part keeps its
                    // place: with "_" the parts A, empty, C give A__C, while A, B and an empty
                    // third give A_B.
                    name += join + (nameParts[1].empty() ? join : std::string()) + nameParts[2];
                }
                items.field("fMei").setString(name);
            }
            takeClassCategory(items, classes, code);
            items.post();
            ++i;
            ++c;
            // Steps over a class number code so that it is not given to an item.
            if (core::IsClassNumberCode(c)) {
                ++c;
            }
        }
    } catch (...) {
        // An edit left open by the exception is cancelled here, before the event guards and the
        // transaction unwind; the exception itself goes on to the caller.
        if (items.editing()) {
            items.cancel();
        }
        throw;
    }
    // Reached only when the loop ended normally, be it by the end of the file, the last record or
    // the last code.
    transaction.commit();
    return counters_;
}

}  // namespace masters
