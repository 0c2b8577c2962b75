#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The records of the report layout files, field by field: the 225-byte records of ".rp5", ".rp4",
// ".rp2" and ".rp3", the 207-byte records of the editor's own files and ".rp1", and the 193-byte
// records of ".mrp". A codec between bytes and plain values: nothing here builds an object.
//
// Every decoder takes a whole record (its size tells the format where that matters); every encoder
// fills a zeroed record, kind byte included. Multi-slot decoders return the slots up to the first
// whose band byte is 0; an encoder given more slots than its record holds throws. Texts are CP932 on disk,
// UTF-8 here, read up to the first zero byte.
namespace layouteditor {

inline constexpr std::size_t kFullRecordSize = 225;
inline constexpr std::size_t kCompactRecordSize = 207;
inline constexpr std::size_t kLegacyRecordSize = 193;

enum RecordKind : std::uint8_t {
    kHeaderRecord = 0,
    kEstimateTextRecord = 1,
    kInvoiceTextRecord = 2,
    kOtherTextRecord = 3,
    kShapeRecord = 4,
    kPictureRecord = 5,
    kFreeTextRecord = 6,
    kPrintItemRecord = 7,
    kRuleGridRecord = 8,
    kRunningTotalRecord = 9,  // ".mrp" only
    kDetailGridRecord = 10,
    kTakeOffGridRecord = 12,
    kExtraDesignRecord = 15,
    // ".mrp" only, written by this editor after the running-total record: what the oldest header
    // has no field for. Every reader of the format skips a kind it does not know.
    kLegacyExtrasRecord = 20,
};

// Sub-kinds of a detail-grid record (byte 1).
enum DetailGridPart : std::uint8_t { kGridFramePart = 0, kGridColumnsPart = 1, kGridTextPart = 2 };

inline constexpr std::size_t kShapeSlots = 7;
inline constexpr std::size_t kPictureSlots = 4;
inline constexpr std::size_t kPrintItemSlots = 3;
inline constexpr std::size_t kRuleGridSlots = 2;
inline constexpr std::size_t kGridColumnSlots = 3;
inline constexpr std::size_t kLegacyShapeSlots = 6;
inline constexpr std::size_t kLegacyPictureSlots = 3;
inline constexpr std::size_t kMaxGridColumns = 20;
inline constexpr std::size_t kMaxGridBorders = kMaxGridColumns - 1;
inline constexpr std::int16_t kEmptyColumnSlot = 1000;

// A file that cannot be read as layout records. The text names the file.
class LayoutFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Record size chosen from the file name's extension, compared in lower case: 225 for ".rp5",
// ".rp4", ".rp2" and ".rp3", 193 for ".mrp", 207 for any other name.
std::size_t recordSizeFor(std::string_view fileName);
// Version word a writer stores for the file name: 500 ".rp5", 400 ".rp4", 200 ".rp2", else 100.
std::int16_t versionFor(std::string_view fileName);

// The whole file as records of `recordSize` bytes. Throws LayoutFileError naming the file when it
// cannot be read or its length is no multiple of the record size.
std::vector<std::string> readLayoutRecords(const std::string& path, std::size_t recordSize);
// Replaces the file with the records in one step: written beside it, flushed and renamed over it, so
// that a failed write leaves the old file whole (its permissions kept). Throws LayoutFileError
// naming the file.
void WriteLayoutRecords(const std::vector<std::string>& records, const std::string& path);

// What the first record of a layout file tells without reading the rest of it.
struct LayoutFileHead {
    char reportKind = 0;
    std::int16_t paper = 0;
    double customWidth = 0;  // millimetres
    double customHeight = 0;
    std::uint16_t version = 0;
};
// The first record of `path` (193-byte records when `legacy`, else 225-byte) read as a header,
// whatever its kind byte says. Nullopt when the file cannot be opened or is shorter than a record.
std::optional<LayoutFileHead> ReadLayoutFileHead(const std::string& path, bool legacy);

inline std::uint8_t recordKind(std::string_view record) {
    return record.empty() ? 0xFF : static_cast<std::uint8_t>(record[0]);
}

template <class Length>
struct Rect {
    Length left{};
    Length top{};
    Length width{};
    Length height{};
    friend bool operator==(const Rect&, const Rect&) = default;
};
using Box = Rect<std::int16_t>;  // tenths of a millimetre
using BoxMM = Rect<float>;       // millimetres (".mrp")

struct Pen {
    std::uint8_t width = 0;
    std::uint8_t style = 0;
    friend bool operator==(const Pen&, const Pen&) = default;
};
// The six pens of a grid in their stored order.
enum PenSlot { kLeftPen, kTopPen, kRightPen, kBottomPen, kRowPen, kColumnPen, kPenCount };
using Pens = std::array<Pen, kPenCount>;

// Kind 0 of the 225- and 207-byte files.
struct PageHeader {
    std::int16_t version = 0;
    char reportKind = 0;
    std::int16_t paper = 0;
    std::int16_t customWidth = 0;
    std::int16_t customHeight = 0;
    std::int16_t leftMargin = 0;
    std::int16_t topMargin = 0;
    std::int16_t rightMargin = 0;
    std::int16_t bottomMargin = 0;
    // [0] design 1, [1] design 2
    std::array<std::int16_t, 2> headerHeight{};
    std::array<std::int16_t, 2> titleHeight{};  // column-header (detail-title) band
    std::array<std::int16_t, 2> detailHeight{};
    std::array<std::int16_t, 2> footerHeight{};
    std::uint8_t titleBandUsed = 0;
    std::array<std::int16_t, 2> rowsPerPage{};
    std::array<std::uint8_t, 2> autoRows{};
    std::int16_t printStartPage = 0;
    std::int16_t firstPageNumber = 0;
    std::int16_t pageNumberStyle = 0;
    // Bytes 48..53: unit price at quantity 1, decimal zeros, align decimal points, quantity zero,
    // unit price zero, amount zero.
    std::array<std::uint8_t, 6> options{};
    std::array<std::string, 3> headerTexts;  // carry-forward, one page, brought-forward
    std::string fontName;
    std::int32_t fontSize = 0;
    char titleMode = 0;
    std::string titleText;
    std::uint8_t lastPageTotalOnly = 0;
    // Design 2 has objects on: [0] page header, [1] column header, [2] detail, [3] page footer.
    std::array<std::uint8_t, 4> design2HasObjects{};
    std::uint8_t dateStyle = 0;
    char dateSeparator = 0;
    friend bool operator==(const PageHeader&, const PageHeader&) = default;
};

// Kinds 1, 2 and 3: three 64-byte lines; kind 1 also the repeat mark (32 bytes, 10 in the compact
// format, absent in ".mrp").
struct TextLines {
    std::array<std::string, 3> lines;
    std::string repeatText;
    friend bool operator==(const TextLines&, const TextLines&) = default;
};

// One slot of kind 15: page designs 3..7.
struct ExtraDesign {
    std::string name;
    std::int16_t headerHeight = 0;
    std::int16_t titleHeight = 0;
    std::int16_t detailHeight = 0;
    std::int16_t footerHeight = 0;
    std::int16_t rowsPerPage = 0;
    std::uint8_t autoRows = 0;
    // page header, column header, detail, page footer
    std::array<std::uint8_t, 4> hasObjects{};
    friend bool operator==(const ExtraDesign&, const ExtraDesign&) = default;
};
using ExtraDesigns = std::array<ExtraDesign, 5>;

template <class Length>
struct BasicShape {
    std::uint8_t band = 0;
    std::uint8_t layout = 0;
    Rect<Length> box;
    std::int32_t brushColour = 0;
    std::uint8_t brushStyle = 0;
    std::int32_t penColour = 0;
    std::uint8_t penStyle = 0;
    std::uint8_t penWidth = 0;
    std::uint8_t shape = 0;
    std::int32_t z = 0;
    friend bool operator==(const BasicShape&, const BasicShape&) = default;
};
using Shape = BasicShape<std::int16_t>;
using LegacyShape = BasicShape<float>;

template <class Length>
struct BasicPicture {
    std::uint8_t band = 0;
    std::uint8_t layout = 0;
    Rect<Length> box;
    std::string name;
    std::uint8_t autoSize = 0;
    std::uint8_t stretch = 0;
    std::int32_t z = 0;
    friend bool operator==(const BasicPicture&, const BasicPicture&) = default;
};
using Picture = BasicPicture<std::int16_t>;
using LegacyPicture = BasicPicture<float>;

// Kind 6. ".mrp" stores neither the colour nor the grid-text flag.
template <class Length>
struct BasicFreeText {
    std::uint8_t band = 0;
    std::uint8_t layout = 0;
    Rect<Length> box;
    std::string text;
    std::uint8_t alignment = 0;
    std::string fontName;
    std::int32_t fontSize = 0;
    std::uint8_t fontStyle = 0;
    std::int32_t z = 0;
    std::uint8_t autoSize = 0;
    std::int32_t fontColour = 0;
    std::uint8_t gridText = 0;
    friend bool operator==(const BasicFreeText&, const BasicFreeText&) = default;
};
using FreeText = BasicFreeText<std::int16_t>;
using LegacyFreeText = BasicFreeText<float>;

// Kind 7. ".mrp" stores the item in one byte and neither colour, expense code, linked column nor
// vertical alignment; its wrap byte is a plain flag.
template <class Length>
struct BasicPrintItem {
    std::uint8_t band = 0;
    std::uint8_t layout = 0;
    Rect<Length> box;
    std::int16_t item = 0;
    std::uint8_t alignment = 0;
    std::string fontName;
    std::int32_t fontSize = 0;
    std::uint8_t fontStyle = 0;
    std::int32_t z = 0;
    std::uint8_t autoSize = 0;
    std::uint8_t yen = 0;
    std::uint8_t thousands = 0;
    std::int8_t spacing = 0;
    // 0 label, 1 label with word wrap, 2 flattened grid column, 3 flattened column that wraps
    std::uint8_t wrap = 0;
    std::int32_t fontColour = 0;
    std::int16_t expenseCategory = 0;
    std::int16_t linkedColumn = 0;
    std::uint8_t verticalAlignment = 0;
    friend bool operator==(const BasicPrintItem&, const BasicPrintItem&) = default;
};
using PrintItem = BasicPrintItem<std::int16_t>;
using LegacyPrintItem = BasicPrintItem<float>;

// Kind 8. ".mrp" stores no pen colour. Borders are pixels at 96 dpi; the decoder reads at most
// column count - 1 of them, and never more than 19.
template <class Length>
struct BasicRuleGrid {
    std::uint8_t band = 0;
    std::uint8_t layout = 0;
    Rect<Length> box;
    std::int32_t brushColour = 0;
    std::uint8_t brushStyle = 0;
    std::int32_t penColour = 0;
    Pens pens{};
    std::uint8_t colCount = 0;
    std::uint8_t rowCount = 0;
    std::int32_t z = 0;
    std::vector<std::int32_t> borders;
    friend bool operator==(const BasicRuleGrid&, const BasicRuleGrid&) = default;
};
using RuleGrid = BasicRuleGrid<std::int16_t>;
using LegacyRuleGrid = BasicRuleGrid<float>;

// Bytes 2..38 of a detail grid (kind 10 sub-kind 0) and of a take-off grid (kind 12).
struct GridFrame {
    std::uint8_t band = 0;
    std::uint8_t layout = 0;
    Box box;
    std::int32_t brushColour = 0;
    std::uint8_t brushStyle = 0;
    std::int32_t penColour = 0;
    Pens pens{};
    std::uint8_t colCount = 0;
    std::uint8_t rowCount = 0;
    std::int16_t z = 0;
    std::int16_t linkNo = 0;
    friend bool operator==(const GridFrame&, const GridFrame&) = default;
};

// One column of a column record (kind 10 sub-kind 1) or of the old-grid column layout.
struct GridColumn {
    std::int16_t index = kEmptyColumnSlot;
    std::int16_t width = 0;
    std::int16_t item = 0;  // -1 text column
    std::string fontName;
    std::int32_t fontSize = 0;
    std::uint8_t fontStyle = 0;
    std::int8_t spacing = 0;
    std::int32_t fontColour = 0;
    std::uint8_t yen = 0;
    std::uint8_t thousands = 0;
    std::uint8_t alignment = 0;
    std::uint8_t verticalAlignment = 0;
    std::int16_t expenseCategory = 0;
    std::uint8_t wrap = 0;  // column records only
    friend bool operator==(const GridColumn&, const GridColumn&) = default;
};

// Kind 10 sub-kind 0. From version 200 on it holds the column margins (left, top, right, bottom);
// below, up to three columns in the old-grid layout instead.
struct DetailGrid {
    GridFrame frame;
    std::array<std::int16_t, 4> margins{};
    std::vector<GridColumn> oldColumns;
    friend bool operator==(const DetailGrid&, const DetailGrid&) = default;
};

// Kind 10 sub-kind 2.
struct GridText {
    std::int16_t column = 0;
    std::string text;
    friend bool operator==(const GridText&, const GridText&) = default;
};

// Kind 12: the frame and the two column kinds (even and odd columns).
struct TakeOffGrid {
    GridFrame frame;
    std::array<GridColumn, 2> columns;
    friend bool operator==(const TakeOffGrid&, const TakeOffGrid&) = default;
};

// Kind 0 of ".mrp".
struct LegacyHeader {
    std::int16_t paper = 0;
    float customWidth = 0;
    float customHeight = 0;
    float leftMargin = 0;
    float topMargin = 0;
    std::int16_t printStartPage = 0;
    std::int16_t firstPageNumber = 0;
    std::int16_t pageNumberStyle = 0;
    std::array<std::uint8_t, 6> options{};
    std::array<std::int16_t, 2> rowsPerPage{};
    float detailHeight = 0;
    std::array<float, 2> headerHeight{};  // page header plus column header, designs 1 and 2
    std::array<std::string, 3> headerTexts;
    char reportKind = 0;
    std::int16_t version = 0;
    std::string fontName;
    std::int32_t fontSize = 0;
    char titleMode = 0;
    std::string titleText;
    std::int16_t footerHeight = 0;  // tenths of a millimetre
    friend bool operator==(const LegacyHeader&, const LegacyHeader&) = default;
};

// The page values of layouts 1 and 2 that the ".mrp" header cannot hold (kind 20):
//   1, 3 i16 own page-footer height of layouts 1 and 2, 0.1 mm
//   5, 6 u8 rows computed from the page (自動), layouts 1 and 2
//   7 u8 the detail-title band is used
//   8, 10 i16 page-header height of layouts 1 and 2 without the detail title, 0.1 mm: a band-1
//         object at or below it was written from the detail-title band
//   12, 14 i16 detail-title height of layouts 1 and 2, 0.1 mm
//   16, 18 i16 right and bottom margin, 0.1 mm
//   20 u8 date style; 21 char date separator
struct LegacyExtras {
    std::array<std::int16_t, 2> footerHeight{};
    std::array<std::uint8_t, 2> autoRows{};
    std::uint8_t titleBandUsed = 0;
    std::array<std::int16_t, 2> headerHeight{};
    std::array<std::int16_t, 2> titleHeight{};
    std::int16_t rightMargin = 0;
    std::int16_t bottomMargin = 0;
    std::uint8_t dateStyle = 0;
    char dateSeparator = 0;
    friend bool operator==(const LegacyExtras&, const LegacyExtras&) = default;
};

using Record = std::span<const char>;
using RecordOut = std::span<char>;

PageHeader decodePageHeader(Record r);
void encodePageHeader(const PageHeader& h, RecordOut r);
TextLines decodeTextLines(Record r);  // the repeat text only for kind 1 of 225/207-byte records
void encodeTextLines(RecordKind kind, const TextLines& t, RecordOut r);  // kind 1, 2 or 3
ExtraDesigns decodeExtraDesigns(Record r);
void encodeExtraDesigns(const ExtraDesigns& d, RecordOut r);
std::vector<Shape> decodeShapes(Record r);
void encodeShapes(std::span<const Shape> slots, RecordOut r);  // at most 7
std::vector<Picture> decodePictures(Record r);
void encodePictures(std::span<const Picture> slots, RecordOut r);  // at most 4
FreeText decodeFreeText(Record r);
void encodeFreeText(const FreeText& t, RecordOut r);
std::vector<PrintItem> decodePrintItems(Record r);
void encodePrintItems(std::span<const PrintItem> slots, RecordOut r);  // at most 3
std::vector<RuleGrid> decodeRuleGrids(Record r);
void encodeRuleGrids(std::span<const RuleGrid> slots, RecordOut r);  // at most 2
// `version` is the file's: below 200 the old-grid columns, else the margins.
DetailGrid decodeDetailGrid(Record r, std::int16_t version);
void encodeDetailGrid(const DetailGrid& g, std::int16_t version, RecordOut r);
// Kind 10 sub-kind 1: the columns up to the first marker above 999.
std::vector<GridColumn> decodeGridColumns(Record r);
void encodeGridColumns(std::span<const GridColumn> columns, RecordOut r);  // at most 3
GridText decodeGridText(Record r);
void encodeGridText(const GridText& t, RecordOut r);
TakeOffGrid decodeTakeOffGrid(Record r);
void encodeTakeOffGrid(const TakeOffGrid& g, RecordOut r);

LegacyHeader decodeLegacyHeader(Record r);
void encodeLegacyHeader(const LegacyHeader& h, RecordOut r);
LegacyExtras decodeLegacyExtras(Record r);
void encodeLegacyExtras(const LegacyExtras& e, RecordOut r);
std::vector<LegacyShape> decodeLegacyShapes(Record r);
void encodeLegacyShapes(std::span<const LegacyShape> slots, RecordOut r);  // at most 6
std::vector<LegacyPicture> decodeLegacyPictures(Record r);
void encodeLegacyPictures(std::span<const LegacyPicture> slots, RecordOut r);  // at most 3
LegacyFreeText decodeLegacyFreeText(Record r);
void encodeLegacyFreeText(const LegacyFreeText& t, RecordOut r);
std::vector<LegacyPrintItem> decodeLegacyPrintItems(Record r);
void encodeLegacyPrintItems(std::span<const LegacyPrintItem> slots, RecordOut r);  // at most 3
std::vector<LegacyRuleGrid> decodeLegacyRuleGrids(Record r);
void encodeLegacyRuleGrids(std::span<const LegacyRuleGrid> slots, RecordOut r);  // at most 2

// A ".mrp" slot as the object of the newer formats, so that one reader builds the objects of every
// format: lengths in tenths (tenthsOfMM), the picture's stored name with the ".bmp" that format
// implies, a text in the default window-text colour, print items and rule grids in black, and the
// wrap byte, a plain flag there, as 0 or 1. What that format does not store stays at its default.
Shape currentOf(const LegacyShape& s);
Picture currentOf(const LegacyPicture& p);
FreeText currentOf(const LegacyFreeText& t);
PrintItem currentOf(const LegacyPrintItem& p);
RuleGrid currentOf(const LegacyRuleGrid& g);

// The objects of a record of either format: a 193-byte record is decoded by its own offsets and
// mapped by currentOf, any other by the newer formats' offsets.
std::vector<Shape> readShapes(Record r);
std::vector<Picture> readPictures(Record r);
FreeText readFreeText(Record r);
std::vector<PrintItem> readPrintItems(Record r);
std::vector<RuleGrid> readRuleGrids(Record r);

}  // namespace layouteditor
