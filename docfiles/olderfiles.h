#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/mi6record.h"
#include "docfiles/zeio6.h"

// The estimate files of the earlier program versions: version 5 (.mi5) and version 4 (.mi4) in
// 586-byte records, and versions 1 to 3 (.mi3, .zlv, .zlt) in 346-byte records. Their records are
// the current format's record kinds with fewer fields; the layouts below are the current ones cut
// at each format's byte limits where the offsets agree, and their own where they do not.
namespace docfiles {

inline constexpr std::size_t kMi5RecordSize = 586;
inline constexpr std::size_t kOldRecordSize = 346;
inline constexpr std::uint16_t kMi5Version = 500;
inline constexpr std::uint16_t kMi4Version = 400;
inline constexpr std::uint16_t kOldVersion = 300;

enum class OlderFormat { Mi5, Mi4, Old };

// The table fields of one format's records, at their offsets (items at slot 0 of two).
struct OlderLayout {
    OlderFormat format;
    std::size_t recordSize;
    std::uint16_t version;
    std::size_t versionOffset;
    std::vector<RecordField> cover, terms, totals, line, item;
    GridSlots grid;
};
const OlderLayout& olderLayout(OlderFormat format);

// The level of a write: 5 for ".mi5", 4 for ".mi4", else 0; for the 346-byte format 2 for ".zlt"
// and ".zlv", else 3. Extensions compare without regard to case. Above level 2 the memo records,
// the supplier codes `fHatCD` and (346-byte format) `fSyaCD` are written.
int olderWriteLevel(OlderFormat format, std::string_view path);

// A word kept in a price column (a NumText field of `fields`) of a kind-7 line is no number; it is
// stored as 0 rather than stopping the save.
void zeroPriceWords(FieldValues& row, std::span<const RecordField> fields);

// Writes the estimate `key` as a version-5 file: the grid layouts from the stored layout rows
// only (none when it stores none); the selected report layouts from `repDir`. Written beside
// `path` and renamed over it when complete. Throws FileError, ConversionError, db::Error.
void WriteMi5File(const std::string& path, const WorkTables& tables, std::string_view key,
                  const std::string& repDir);
// The same as a version-4 file; the grid layout records come from `gridColumns`, the columns of
// the window's detail grid in display order.
void WriteMi4File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns, const std::string& repDir);
// The same in 346-byte records, version word 300; payment lines (kind above 10) are left out.
void WriteOldEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                          std::span<const GridColumn> gridColumns);

// What the estimate `key` holds that the 346-byte format has no place for, one line per kind of
// content as the user names it ("明細行の画像 (2行)"); empty when the file keeps all of it.
std::vector<std::string> OldFormatLeftOut(const WorkTables& tables, std::string_view key);

// Read as ReadMi6File, with the same options and the same checks of a file against its format's
// record table (RecordTableCheck): every row under `key`, one transaction, the version word of the
// first totals record (the format's own, 500, 400 or 300, when the findings are asked for and it
// never came or, in versions 5 and 4, its word is one the callers would take for a refusal, 0 to 2,
// which is damage; the 346-byte files carry the words of the versions that wrote them). A file
// whose first byte is not the cover record's type (empty, a text, random bytes) gives `warn`
// kNotOurFileMessage and the result 1. A file laid out as one that is not whole is damaged
// (FileDamage, see ReadOptions.damage): bytes after its last whole record, no cover, terms or
// totals record, an item that lines lie in, that a link line or an item as parent names without its
// record (item 0 may be missing: the opening adds it), a record of a kind or a chunk of a tag the
// format has not (the 346-byte format has kinds 0 to 6), a header record, line, item, grid column,
// memo piece or link address that comes twice (the repeat is not read), a record where the writer
// never puts it (the order of the record kinds, lines and items in key order, a picture run not
// right after its line, a run of item, grid or URL records going on after its short last record,
// the grid patterns out of order, an address for a line not read), a memo record whose bytes after
// its text are not zero (it is not read), a memo whose pieces join into no text, and a picture or
// embedded report layout that ends early. A real beyond the money range refuses the file (naming
// the record and the field). Still-null numbers of new lines and items become 0. Version 5 stores
// its grid layouts as the key's layout rows; versions 4 and older hand to `gridColumns` the columns
// the file gives the window's detail grid, in order (fields as the file names them, `fKin` never
// read-only; empty: the grid stays). Only keys beginning "FrmMis" take grid layouts.
int ReadMi5File(const std::string& path, const WorkTables& tables, std::string_view key,
                const ReadOptions& options = {});
int ReadMi4File(const std::string& path, const WorkTables& tables, std::string_view key,
                const ReadOptions& options = {});
int ReadOldEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                        const ReadOptions& options = {});

}  // namespace docfiles
