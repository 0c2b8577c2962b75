#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/runprogress.h"

namespace db {
class Table;
}

// The item text export without its window: the offered fields, the settings file "hinstrV6.dat"
// and the three file kinds. Every file here is CP932 with CR LF.
namespace masters {

// An item field as the export offers it: its label and default byte width.
struct HinOutField {
    std::string_view field;
    std::string_view label;
    int width = 0;
};

// The offered fields in their offered order (not the table's). `fHikCD` is no item field: every
// item carries the number of the current item master.
const std::vector<HinOutField>& HinOutFields();
const HinOutField* FindHinOutField(std::string_view field);

inline constexpr std::string_view kHinOutSettingsFile = "hinstrV6.dat";

// File kinds as the kind choice numbers them.
enum class HinOutKind { Fixed = 0, Tab = 1, Csv = 2 };

// One row of the output grid, as typed.
struct HinOutRow {
    std::string label;
    std::string width;
    std::string field;
    bool operator==(const HinOutRow&) const = default;
};

// What "hinstrV6.dat" holds: the dialog's boxes as typed and the output rows.
struct HinOutSettings {
    std::string strCD;
    std::string endCD;
    int kind = 0;
    std::string recLn;
    int gyoKu = 0;  // line break: 0 CR LF, 1 none
    std::vector<HinOutRow> rows;
    bool operator==(const HinOutSettings&) const = default;
};

// Every offered field with its default width, and the default record length (their sum + 2).
HinOutSettings DefaultHinOutSettings();

// The file's bytes (CP932, CR LF).
std::string FormatHinOutSettings(const HinOutSettings& settings);
// Reads a settings file over `current` (the dialog as created): line 1 sets the boxes, lines 2-4
// give the label, width and field-name columns from their heading down (rows beyond `maxRows` are
// dropped); the rows end at the first one without a label. Rows naming no offered field are
// dropped, so a damaged file cannot make an export fail later.
HinOutSettings ParseHinOutSettings(std::string_view bytes, const HinOutSettings& current,
                                   std::size_t maxRows);

// The code range of the two boxes: both empty → 0 to 99999, else an empty box is 0; nullopt when
// the end lies below the start.
std::optional<std::pair<int, int>> HinOutCodeRange(std::string_view strCD, std::string_view endCD);

// An output column: a field and, for fixed-length records, its width in bytes.
struct HinOutColumn {
    std::string field;
    int width = 0;
};

// A setting or an item that cannot be written; the text is the message for the user.
class HinOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fixed-kind columns from the grid rows: refuses (HinOutError) a width that is empty or not
// a number, and a record length likewise.
std::vector<HinOutColumn> FixedColumns(const std::vector<HinOutRow>& rows);
int FixedRecordLength(std::string_view recLn);
std::vector<HinOutColumn> DelimitedColumns(const std::vector<HinOutRow>& rows);

// The text of an output field of `items`' current row: integers in decimal, reals in the general
// 15-digit form, empty for an empty field; `fHikCD` is `hikCD` (empty when unset).
std::string HinOutFieldText(db::Table& items, std::string_view field, std::optional<int> hikCD);

// The whole file for every row of `items` (ranged by the caller) in its order, as CP932 bytes.
// Fixed: each field cut at a character boundary to its width and padded with blanks, the record
// padded to the record length less the line break, then CR LF when `crlf`.
// `progress` counts the rows; a stop throws ui::RunStopped before anything is written.
std::string BuildFixedFile(db::Table& items, const std::vector<HinOutColumn>& columns, int recordLength,
                           bool crlf, std::optional<int> hikCD, ui::RunProgress* progress = nullptr);
// Tab or CSV lines with CR LF. CSV: a value holding a comma, a double quote or a line break is
// written in double quotes, inner quotes doubled. Tab: a value holding a tab or a line break is
// refused with HinOutError naming the item and the field, before anything is written.
std::string BuildDelimitedFile(db::Table& items, const std::vector<HinOutColumn>& columns, HinOutKind kind,
                               std::optional<int> hikCD, ui::RunProgress* progress = nullptr);

}  // namespace masters
