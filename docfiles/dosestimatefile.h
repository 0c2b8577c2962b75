#pragma once

#include <cstddef>
#include <functional>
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
// units by `amountRounding`, the labour factors to 3 decimals half up; the cost side divided by
// the cost quantity when `costQtyMode` is 1, else by the quantity (each side skipped when its
// divisor is 0). Returns 0, the file's version word; 1 after `warn` with kNotOurFileMessage for an
// empty file. A damaged file throws DamagedFileError (naming the file and what is missing) and
// reads nothing: fewer than three whole records or bytes after the last whole record; no item
// record at all; an item that a link line of the tree names without its record, or whose link
// line carries an amount without a line of its own; a real beyond the money range (the record
// and the field named). The whole read is one transaction, the header row posted in it: when it
// fails (also an unreadable file or a key violation), no row of `key` is left behind and the
// error passes on.
//
// The header's dates are kept with their western year: a year of 1 to 99 is the year of the era
// that the date's era name (or the record's second number, a western year or the era's own
// number) gives, and `fWa` becomes that era's number. A date whose year no era turns into a
// western year is emptied whole (era name, year, month and day) and `note` is told, in the user's
// words, once the read has succeeded.
int ReadDosEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                        int amountRounding, int costQtyMode, const FileWarning& warn,
                        const std::function<void(std::string)>& note = {});

}  // namespace docfiles
