#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/runprogress.h"

namespace db {
class Table;
}

// The item text import without its window: the offered fields, the settings file "hinload.dat",
// the detection of a file's kind and the import of its records into an item master.
namespace masters {

struct HinLdField {
    std::string_view field;
    std::string_view label;
};

// One grid row per field in this order; the code row `fCD` first. `fMei2` and `fMei3` are no
// item fields: they collect the second and third part of the name.
const std::vector<HinLdField>& HinLdFields();

inline constexpr std::string_view kHinLdSettingsFile = "hinload.dat";

enum class HinLdKind { Fixed = 0, Tab = 1, Csv = 2 };

// What the first lines of a file tell.
struct HinLdDetection {
    bool empty = true;  // no byte, or no line: "ﾚｺｰﾄﾞが１件も存在しません"
    HinLdKind kind = HinLdKind::Fixed;
    int lineEnd = 0;       // fixed: bytes of each record's line end (0 none, 1 LF, 2 CR LF)
    int items = 0;         // tab or CSV: items per line
    int recordLength = 0;  // fixed with line ends: the last listed line plus its line end
    std::uintmax_t recordCount = 0;
    std::vector<std::string> firstLines;  // CP932 bytes, at most five
};

// `head`: the file's first 1024 bytes; `lines`: its first lines without their ends (at most five,
// CR LF or LF); `fileSize` in bytes.
HinLdDetection DetectHinLdKind(std::string_view head, const std::vector<std::string>& lines,
                               std::uintmax_t fileSize);
// Reads what DetectHinLdKind needs from the file. Throws std::runtime_error when it cannot be read.
HinLdDetection DetectHinLdFile(const std::filesystem::path& path);

// The texts of "hinload.dat": the boxes as typed and the position and width columns, one item per
// field in field order.
struct HinLdSettings {
    std::string strCD;  // first and last record number
    std::string endCD;
    int codeSource = 0;  // 0 codes from the range, 1 codes from the file
    std::string hinCD1;  // first and last new item code
    std::string hinCD2;
    bool convertUnits = false;
    int csvKind = 0;   // 0 plain split, 1 quoted items (comma text)
    int joinKind = 0;  // 0 underscore, 1 join text
    std::string joinText;
    std::vector<std::string> positions;
    std::vector<std::string> widths;  // written only for fixed-length files
    bool operator==(const HinLdSettings&) const = default;
};

// The file's bytes (CP932, CR LF); the width line only with `withWidths`.
std::string FormatHinLdSettings(const HinLdSettings& settings, bool withWidths);
// Reads a settings file over `current`: line 1 is applied only when it has nine items and more
// lines follow; the next two lines refill the positions and widths (trimmed).
HinLdSettings ParseHinLdSettings(std::string_view bytes, const HinLdSettings& current);

// One grid row as the import reads it; a position or width of 0 leaves the field out.
struct HinLdRow {
    std::string field;
    int position = 0;
    int width = 0;
};

struct HinLdOptions {
    HinLdKind kind = HinLdKind::Fixed;
    bool quotedCsv = false;  // CSV items in the comma-text form
    int recordLength = 0;    // fixed
    int lineEnd = 0;         // fixed: bytes of the line end found by the detection
    int firstRecord = 1;
    int lastRecord = 999999;
    bool codesFromFile = false;
    int firstCode = 1001;
    int lastCode = 90999;
    bool convertUnits = false;
    std::string joinText = "_";
    std::vector<HinLdRow> rows;  // every grid row, the code row first
};

// A record left out, for the closing summary.
struct HinLdSkip {
    std::uintmax_t record = 0;  // its place in the file, from 1
    std::string reason;
};

struct HinLdCounters {
    std::uintmax_t read = 0;
    std::uintmax_t posted = 0;
    std::uintmax_t skipped = 0;
    std::vector<HinLdSkip> firstSkips;  // the first ten
};

// The range checks of "入力": the record range and, with codes from the range, the code range.
// A refusal carries its message and the box to focus.
struct HinLdRefusal {
    std::string message;
    int box = 0;  // 0 none, 1 first record, 2 first code, 3 last code
};
std::optional<HinLdRefusal> HinLdRecordRange(std::string_view strCD, std::string_view endCD, int& first,
                                             int& last);
std::optional<HinLdRefusal> HinLdCodeRange(std::string_view hinCD1, std::string_view hinCD2, int& first,
                                           int& last);

// A value of a record, as bytes; see the readers. Delimited, plain split: the field after the
// (p-1)-th separator up to the next, empty when the line has fewer; trailing blanks and control
// characters removed, leading ones too for a number field.
std::string HinLdSplitValue(std::string_view line, char separator, int position, bool number);
// Quoted CSV: the p-th item of the comma-text form; nullopt when the line has fewer items.
std::optional<std::string> HinLdCommaValue(const std::vector<std::string>& items, int position, bool number);
// Fixed: the bytes from position p (from 1) for at most `width`, ending at a zero byte, without
// blanks and control characters at either end; empty beyond the record's end.
std::string HinLdFixedValue(std::string_view record, int position, int width);

// The closing box's text.
std::string HinLdSummary(const HinLdCounters& counters);

// Runs one import: every record updates the item with its code or appends one, in one
// transaction of the item master's database. A record with a value that does not convert or with
// bytes that are not CP932 is skipped whole and counted. A read error throws and leaves the item
// master as it was. `units`: "TaniTbl.db", open, for the unit conversion (may be null).
class HinLoad {
public:
    // `classes` ("M7HIMST.DB" of the same item master, open): an item left without a category
    // takes its class's, as an item typed in the master does.
    // `progress` counts the records read; a stop throws ui::RunStopped and leaves the item master
    // as it was.
    HinLdCounters run(std::istream& in, db::Table& items, db::Table* units, const HinLdOptions& options,
                      db::Table* classes = nullptr, ui::RunProgress* progress = nullptr);

    // The record rules of the item table's events: every empty number field becomes 0; each post
    // is counted.
    void TblHinBeforePost(db::Table& items);
    void TblHinAfterPost(db::Table& items);

    const HinLdCounters& counters() const { return counters_; }

private:
    static void takeClassCategory(db::Table& items, db::Table* classes, int code);

    HinLdCounters counters_;
};

}  // namespace masters
