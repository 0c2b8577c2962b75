#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Session;
}

// 見積明細テキスト入力 without its window: which line fields a comma-separated file can fill, how a
// record splits into fields, the remembered mapping ("meiload.dat") and the import itself, which
// appends the records as lines of one construction item exactly as read (no item lookup, no
// amounts).
namespace estimate {

inline constexpr std::string_view kLineImportSettingsFile = "meiload.dat";
inline constexpr int kLastImportLine = 999;

// One line field the import can fill: the field name and the label the field table shows.
struct ImportField {
    const char* name;
    const char* label;
};
// The importable fields in the order of the line table.
const std::vector<ImportField>& ImportFields();
// Whether the import normalises the value of `field` as a number before storing it: the number
// fields of the line table and the number texts fMSu, fGSu, fMTan, fMGen, fKin, fHinCD.
bool IsNumericField(std::string_view field);

// The fields of one record. Kind 0: a field that begins with a double quote runs to the next
// double quote (commas inside belong to it) and what follows up to the next comma is appended;
// kind 1: every field runs to the next comma. A comma at the very end adds no field.
std::vector<std::string> SplitCsvRecord(std::string_view record, int kind);

// The number text the import stores for a numeric column: full-width digits, point and minus made
// half-width, commas dropped, reading stopping at the first other character, decimals beyond 3
// cut, leading zeros removed. nullopt when the integer part has more than 9 digits, which the
// numeric box would cut or empty.
std::optional<std::string> NormalizeImportNumber(std::string_view text);

// The mapping and options of the dialog as "meiload.dat" keeps them (texts as typed).
struct LineImportSettings {
    std::vector<std::string> positions = std::vector<std::string>(ImportFields().size());
    std::string start;
    std::string end;
    int kind = 0;
    std::string hinCD;
    std::string hsyCD;
    bool operator==(const LineImportSettings&) const = default;
};
// The file's two comma-text lines (CP932, CR LF): the position column with its title "位置", then
// start, end, kind, default code and default category.
std::string FormatLineImportSettings(const LineImportSettings& settings);
// The settings a file holds over the defaults; bytes that do not read as such a file give what
// they hold of it (nothing for an unreadable file).
LineImportSettings ParseLineImportSettings(std::string_view bytes);

// The first lines of a chosen file, for the preview.
struct CsvPreview {
    std::vector<std::string> lines;  // at most ten, UTF-8
    int fieldCount = 0;              // commas in the first line + 1
    bool empty = true;               // no record at all
};
CsvPreview PreviewCsv(std::string_view bytes);

// A refused record: the import is left out whole.
class LineImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LineImportRequest {
    std::string key;             // fMisNo
    int item = 0;                // fKouNo
    std::vector<int> positions;  // per ImportFields() entry, 1-based, 0 none
    int start = 1;
    int end = kLastImportLine;
    int kind = 0;
    int defaultCode = 0;
    int defaultCategory = 0;
    int kakeKu = 0;  // the remembered labour-factor kind; 0 none
};

struct LineImportResult {
    int appended = 0;
    bool lineLimit = false;  // stopped because the item reached line 999
};

// The checks of 入力 before anything is written; the message (with its leading CR LF) of the first
// that fails, empty when the request may run. `start`/`end` empty count 1 and 999.
std::string CheckLineImport(const LineImportSettings& settings);
// The settings as a request (after CheckLineImport passed).
LineImportRequest LineImportRequestOf(const LineImportSettings& settings, std::string key, int item,
                                      int kakeKu);

// Appends the records of `fileBytes` (CP932, CR LF or LF) to item `request.item` of estimate
// `request.key` in the work tables of `work` (alias "ZOLTINI6"), after the item's last line, in one
// transaction. A record that cannot be stored (a byte that is not CP932, a number of more than 9
// integer digits, a text that its field does not take) throws LineImportError naming the record
// and column, and nothing is imported. The range end and line 999 keep what was read.
LineImportResult ImportLines(db::Session& work, const LineImportRequest& request, std::string_view fileBytes);

}  // namespace estimate
