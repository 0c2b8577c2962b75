#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docfiles/fieldvalue.h"

// The 788-byte record of the current estimate file (.mi6), its undo snapshots and recovery copies:
// every record type laid out field by field, as a codec between the bytes and work-table values.
// Nothing here touches a table or a file.
namespace docfiles {

inline constexpr std::size_t kMi6RecordSize = 788;
inline constexpr std::uint16_t kMi6Version = 600;

using Mi6Record = std::array<char, kMi6RecordSize>;

enum Mi6RecordType : std::uint8_t {
    kCoverRecord = 0,   // header record A
    kTermsRecord = 1,   // header record B
    kTotalsRecord = 2,  // header record C
    kLineRecord = 3,
    kItemRecord = 4,
    kGridRecord = 5,
    kMemoRecord = 6,
    kUrlRecord = 7,
    kChunkRecord = 8,
};

inline int recordType(const Mi6Record& r) {
    return static_cast<std::uint8_t>(r[0]);
}

// How a table field sits in a record slot.
enum class SlotKind : std::uint8_t {
    Int,       // signed little-endian integer of `size` bytes; sign-extended on reading
    Unsigned,  // unsigned little-endian integer
    Real,      // IEEE double (also the date-times); a null field stores 0
    Bool,      // one byte 0 or 1
    Text,      // CP932 text of `size` bytes, zero-padded, no terminator when full
    Digits,    // text field holding a decimal integer, stored as an Int of `size` bytes; empty = 0;
               // returns as its plain decimal text
    NumText,   // text field holding a decimal number, stored as a double; null = 0; returns as
               // text::floatToStr
    Char,      // first byte of a text field; returns as a text of that one character ("" for 0)
};

enum SlotFlags : std::uint8_t {
    kReadNonZero = 1,   // on reading the field is set only when the stored value is not 0
    kRequired = 2,      // a null value stops the write with a ConversionError
    kReadRounded = 4,   // a Real read as money: rounded to the nearest ten-thousandth
    kReadUnsigned = 8,  // an Int or Digits field stored without a sign (a byte of 200 reads as 200)
};

struct RecordField {
    std::string_view name;
    std::uint16_t offset;
    std::uint16_t size;
    SlotKind kind;
    std::uint8_t flags = 0;
};

// A value in a record that no field can hold: a real that is not a finite number, or one beyond
// the money range where money is read. The readers refuse the file, naming the record.
class RecordValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table fields of each record type, at their offsets (item fields at the offset of slot 0).
std::span<const RecordField> coverFields();
std::span<const RecordField> termsFields();
std::span<const RecordField> totalsFields();
std::span<const RecordField> lineFields();
std::span<const RecordField> itemFields();

// Puts one field / reads one field of a record of any size; `shift` moves the slot (item slot s:
// s * size). A text slot reads up to its first zero byte; a double-byte character cut in half at
// the end of the slot (older writers cut by bytes) is left off. decodeField throws
// RecordValueError for a real that is not finite or, with kReadRounded, beyond the money range.
void encodeField(std::span<char> record, const RecordField& field, const FieldValue& value,
                 std::size_t shift = 0);
std::optional<FieldValue> decodeField(std::span<const char> record, const RecordField& field,
                                      std::size_t shift = 0);
// The number a Real or NumText field holds, refused and rounded as decodeField refuses and rounds
// it (before a NumText becomes text, and whether or not a kReadNonZero field is 0).
double decodeReal(std::span<const char> record, const RecordField& field, std::size_t shift = 0);
// Throws the RecordValueError that decoding `fields` in their order would throw first: a reader
// that then decodes them in another order refuses a record for the same value.
void checkReals(std::span<const char> record, std::span<const RecordField> fields);
// The Real and NumText fields of a layout, the only ones checkReals looks at, sorted out once for a
// reader that checks many records of one layout.
struct RealFields {
    std::vector<RecordField> fields;  // in layout order
    // The fields as runs of reals lying side by side: offset and count.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> runs;
    bool rounded = false;  // some field is read as money
};
RealFields realFields(std::span<const RecordField> fields);
// checkReals(record, reals.fields).
void checkReals(std::span<const char> record, const RealFields& reals);
// Whether a Text field's slot is empty (it decodes to "").
inline bool isEmptyText(std::span<const char> record, const RecordField& field) {
    return record[field.offset] == 0;
}
// Every field of `fields` in item slot `slot` (0 for records of one row).
void encodeFields(std::span<char> record, std::span<const RecordField> fields, const FieldValues& row,
                  std::size_t slot = 0);
FieldValues decodeFields(std::span<const char> record, std::span<const RecordField> fields,
                         std::size_t slot = 0);

// The fields of a layout that end before byte `end` in every one of `slots` item slots: the
// older formats store the current layouts cut at a byte limit.
std::vector<RecordField> fieldsBefore(std::span<const RecordField> fields, std::size_t end,
                                      std::size_t slots = 1);

// The line row a record yields: `fSHin` from the code, and on a tax line (kind 4) `fGen` to
// `fEGen2` set to 0. The code lies at offset 5 and the kind at 9 in every format.
FieldValues decodeLineFields(std::span<const char> record, std::span<const RecordField> fields);
// The parts of that row that do not come from `fields`: the code's number (`fSHin`), whether the
// line is a tax line, and the fields a tax line reads as 0.
std::int64_t lineCodeNumber(std::span<const char> record);
bool isTaxLine(std::span<const char> record);
std::span<const std::string_view> taxLineZeroedFields();

// The item rows of a record of `slots` slots; a slot after the first whose `fKouNo` (at 1 + 2s)
// is 0 ends the record.
std::vector<FieldValues> decodeItemSlots(std::span<const char> record, std::span<const RecordField> fields,
                                         std::size_t slots);

// For a read that keeps no item: the construction and parent numbers (`fKouNo`, `fOKouNo`) of the
// items decodeItemSlots would give, each item's reals refused as it refuses them, in its order.
std::vector<std::pair<int, int>> checkedItemNumbers(std::span<const char> record,
                                                    std::span<const RecordField> fields, std::size_t slots);

// A zero-filled record of the given type.
Mi6Record blankRecord(Mi6RecordType type);

// Header record A. Beside the header row it carries the window's tree-hidden flag and display
// pattern (TFrmMis.GridPatternNo).
struct CoverRecord {
    FieldValues fields;
    bool treeHidden = false;
    std::int16_t displayPattern = 1;
};
Mi6Record encodeCover(const FieldValues& header, bool treeHidden, std::int16_t displayPattern);
CoverRecord decodeCover(const Mi6Record& record);
// What decodeCover gives beside the fields (its `fields` left empty).
CoverRecord decodeCoverWindow(const Mi6Record& record);

// Header record B; on reading an `fJyuKu` of 0 becomes "1".
Mi6Record encodeTerms(const FieldValues& header);
FieldValues decodeTerms(const Mi6Record& record);
// The values decodeTerms gives in place of the record's own.
FieldValues termsReadValues(const Mi6Record& record);

// Header record C with the version word at offset 453.
struct TotalsRecord {
    FieldValues fields;
    std::uint16_t version = 0;
};
Mi6Record encodeTotals(const FieldValues& header);
TotalsRecord decodeTotals(const Mi6Record& record);
std::uint16_t totalsVersion(const Mi6Record& record);

// Line record. `level` is 6 for a full write (.mi6, snapshots, recovery copies) and 0 otherwise;
// `fHatCD` is stored only above level 2. Reading yields the row to append: the record's fields,
// `fSHin` from the code, and on a tax line (kind 4) `fGen` to `fEGen2` set to 0.
Mi6Record encodeLine(const FieldValues& line, int level);
// The same with the line's values by their position in lineFields().
Mi6Record encodeLine(std::span<const FieldValue> line, int level);
FieldValues decodeLine(const Mi6Record& record);

// Item record: one to three item rows, in slots 0, 1, 2. Reading stops at a slot after the first
// whose `fKouNo` is 0.
inline constexpr std::size_t kItemsPerRecord = 3;
Mi6Record encodeItems(std::span<const FieldValues> items);
std::vector<FieldValues> decodeItems(const Mi6Record& record);

// Grid-layout record: up to 17 columns; an empty field name ends the record on reading.
inline constexpr std::size_t kGridColumnsPerRecord = 17;
// Where the slots of column 0 lie; column c lies c slot sizes further on. The formats before
// version 5 have no pattern byte.
struct GridSlots {
    std::optional<std::size_t> pattern;
    std::size_t name, width, readOnly, color, fontColor, align;
    std::size_t columns = kGridColumnsPerRecord;  // columns per record
};
inline constexpr GridSlots kMi6GridSlots{1, 18, 154, 188, 205, 273, 341};
inline constexpr GridSlots kOldGridSlots{std::nullopt, 1, 137, 171, 188, 256, 324};
struct GridColumn {
    int pattern = 1;        // fPHyo, stored in one signed byte
    std::string fieldName;  // fFldName, at most 8 bytes
    int width = 0;          // fWidth, pixels
    bool readOnly = false;  // fRead
    std::int32_t color = 0;
    std::int32_t fontColor = 0;
    int titleAlign = 0;  // fTAlign: 0 left, 1 right, 2 centre; stored unsigned
    bool operator==(const GridColumn&) const = default;
};
Mi6Record encodeGridColumns(std::span<const GridColumn> columns);
std::vector<GridColumn> decodeGridColumns(const Mi6Record& record);
// The same for any grid-layout record; names go in as CP932, cut at a character boundary. Without
// a pattern byte a column reads as pattern 1.
void encodeGridColumns(std::span<char> record, std::span<const GridColumn> columns, const GridSlots& slots);
std::vector<GridColumn> decodeGridColumns(std::span<const char> record, const GridSlots& slots);

// Memo records: the memo's CP932 bytes in pieces of 344 (a piece may end inside a double-byte
// character; joining the pieces restores the text). Reading takes up to 459 bytes before a zero.
inline constexpr std::size_t kMemoPieceSize = 344;
// The record size only bounds the read (346-byte records hold at most 345 bytes).
std::vector<Mi6Record> encodeMemo(std::string_view memoSjis);
std::string decodeMemoPiece(std::span<const char> record);

// URL record: the link addresses of one or two lines.
struct UrlEntry {
    std::int16_t kouNo = 0;
    std::int16_t gyoNo = 0;
    std::string fieldName = "fURL";  // the field that receives the address
    std::string address;             // UTF-8, at most 128 bytes in CP932
    bool operator==(const UrlEntry&) const = default;
};
Mi6Record encodeUrl(const UrlEntry& a, const UrlEntry* b);
// Line A, then line B, stopping at the first empty address.
std::vector<UrlEntry> decodeUrl(const Mi6Record& record);

// Chunk records: an embedded picture ("jpg") or report layout file ("rep").
inline constexpr std::size_t kChunkDataSize = 451;
struct Chunk {
    std::string tag;        // up to 4 bytes before a zero
    std::int32_t size = 0;  // the whole embedded file's size, as stored
    std::string_view data;  // the 451 data bytes, a view into the record
};
Chunk decodeChunk(const Mi6Record& record);

// The "jpg" run of a picture: ceil(size / 451) chunks, the last zero-padded.
std::vector<Mi6Record> encodePictureChunks(std::string_view picture);

// The "rep" run of a report layout file: the first chunk begins with the name's length byte and the
// name (CP932, base name only), then as many file bytes as fit; the size counts the file bytes.
// Throws std::invalid_argument for a name with a folder part, "..", or longer than 255 bytes.
std::vector<Mi6Record> encodeReportChunks(std::string_view fileNameSjis, std::string_view content);

// True when a report layout name may be embedded or extracted: a plain base name, no separator
// ("/" or "\"), no "..", not empty, at most 255 bytes.
bool isPlainReportName(std::string_view fileNameSjis);

}  // namespace docfiles
