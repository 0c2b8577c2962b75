#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "docfiles/zeio6.h"

// The estimate files of the DOS program (.mv4), read only: 256-byte records without a type byte.
// Records 1 to 3 are the header, with their numbers stored most significant byte first and their
// reals in Microsoft Binary Format; then come groups of a construction-item record (first byte
// 253 or more) and the detail lines of that item, in natural byte order. The file keeps neither
// the material amounts nor the item totals; the reader derives them.
namespace docfiles {

inline constexpr std::size_t kDosRecordSize = 256;

// Appends the content of the DOS file at `path` to the work tables under `key` and derives the
// item totals from each item's link line: the amounts divided by its quantity and rounded to
// units by `options.amountRounding`, the labour factors to 3 decimals half up; the cost side
// divided by the cost quantity when `options.costQtyMode` is 1, else by the quantity (each side
// skipped when its divisor is 0). Returns 0, the file's version word; 1 after `warn` with
// kNotOurFileMessage for an empty file. Fewer than three whole records hold no header: the file is
// refused with DamagedFileError, asked for the findings or not. The first record after the header
// is an item record whatever its first byte; after it, marks 253 to 255 are item records (`fFLG` 1
// for 253) and every other first byte is a line's kind. Damage (FileDamage, see
// ReadOptions.damage): bytes after the last whole record; an item that lines lie in, that a link
// line names or that an item names as its parent without its record (item 0 may be missing: the
// opening adds it; a group without lines is whole, the last one too); a line of a kind the
// estimate has not (9, 10, 12 to 252); a record of zero bytes throughout; an item record repeated
// (the repeat and lines that would take the numbers of lines read are not read). A real beyond the money
// range refuses the file (the record and the field named). The whole read is one transaction, the header row
// posted in it: when it fails (also an unreadable file or a key violation), no row of `key` is
// left behind and the error passes on.
//
// The header's dates are kept with their western year: a year of 1 to 99 is the year of the era
// that the date's era name (or the record's second number, a western year or the era's own
// number) gives, and `fWa` becomes that era's number. A date whose year no era turns into a
// western year is emptied whole (era name, year, month and day) and `options.note` is told, in the
// user's words, once the read has succeeded.
int ReadDosEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                        const ReadOptions& options = {});

}  // namespace docfiles
