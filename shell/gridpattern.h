#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The detail grid's column patterns: the catalogue of the sixty columns a detail grid can show,
// and the pattern files that hold a default column layout per display pattern ("kind").
//
// A pattern file is a headerless sequence of 220-byte records. Each record holds up to 20
// columns: 20 name slots of 9 bytes (the field name, at most 8 single-byte characters, zero
// padded), then 20 widths in pixels as signed 16-bit little-endian integers, slot i of the widths
// belonging to name slot i. Record k holds columns 20k to 20k + 19; unused slots are zero. A
// record's columns end at its first empty name slot.
namespace shell {

inline constexpr std::size_t kPatternRecordSize = 220;
inline constexpr std::size_t kPatternSlots = 20;
inline constexpr std::size_t kPatternNameSize = 9;
inline constexpr std::size_t kPatternNameBytes = 8;  // the ninth byte of a slot is always zero
inline constexpr std::size_t kPatternWidthsOffset = kPatternSlots * kPatternNameSize;  // 180

// Display patterns (kinds) that have a pattern file.
inline constexpr int kPatternEstimate = 1;   // 見積書
inline constexpr int kPatternInvoice = 2;    // 請求書
inline constexpr int kPatternComposite = 4;  // 複合単価入力用
inline constexpr int kFirstUserPattern = 11;
inline constexpr int kLastUserPattern = 15;

struct CatalogueEntry {
    const char* displayName;  // the entry of the dialog's catalogue list
    const char* field;        // the detail line's field
    int width;                // built-in default width in pixels
};

// The sixty columns in catalogue order; the position indexes the dialog's width table.
std::span<const CatalogueEntry> ColumnCatalogue();
inline constexpr int kCatalogueSize = 60;
// Catalogue position of a field or of a display name; -1 when it is not in the catalogue.
int CatalogueIndexOfField(std::string_view field);
int CatalogueIndexOfName(std::string_view displayName);

// One column of a pattern file.
struct PatternColumn {
    std::string field;
    int width = 0;
    bool operator==(const PatternColumn&) const = default;
};

// Whether a kind has a pattern file (1, 2, 4, 11-15).
bool IsPatternKind(int kind);
// The kind's file name in the upper-case form the settings dialog writes: "M8DRV2B.DAT",
// "M8DRV2C.DAT", "M8DRV2E.DAT", "M8DRV2B11.DAT" ... Throws std::invalid_argument for another kind.
std::string PatternFileName(int kind);
// The kind's file in `folder` (ending in "/"): the file whose name matches without regard to
// case when there is one, else `folder` + PatternFileName(kind). A writer replaces the file a
// reader finds, so that no second file differing only in case comes into being.
std::string PatternFilePath(std::string_view folder, int kind);
// The existing file of the kind in `folder`, matched without regard to case.
std::optional<std::string> FindPatternFile(std::string_view folder, int kind);

// The columns of a file's bytes, in display order. A trailing part shorter than one record is
// not a record and is ignored.
std::vector<PatternColumn> DecodePatternRecords(std::string_view bytes);
// The bytes of a file holding `columns`: ceil(n / 20) records; no bytes for no columns. Names are
// cut to 8 bytes; widths to the 16-bit range.
std::string EncodePatternRecords(std::span<const PatternColumn> columns);

// Reads a pattern file (read-only). Throws docfiles::FileError when it cannot be read.
std::vector<PatternColumn> ReadPatternFile(const std::string& path);
// Writes a pattern file; the file in place is replaced only once the new one is complete. Throws
// docfiles::FileError.
void WritePatternFile(const std::string& path, std::span<const PatternColumn> columns);

}  // namespace shell
