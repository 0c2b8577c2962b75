#pragma once

#include <string_view>

#include "core/amountrows.h"
#include "core/totals.h"

// The range sort of the estimate window: the lines of a line range of one construction item put in
// order of item category and code number, and optionally lines that describe the same item at the
// same prices merged into one.
namespace estimate {

// Sorts lines `first` to `last` of item `kouNo` of estimate `misNo` by category (`fHinsyu`), then
// code number (`fSHin`), lines equal in both keeping their line order; every kind of line takes
// part in the order.
//
// With `merge`, lines of kind 0-3 with an item code (1000 and above) are merged first, walking the
// range in that order: a line equal to the line kept before it in category, code number and the
// texts of `fMTan` and `fMGen` adds its fourteen amounts and `fSouKin` to the kept line and is
// removed. A lump sum (quantity "1", unit "式") takes the summed amounts as its prices and keeps
// its quantity; any other kept line takes the summed quantities. An equal line that is no lump sum
// after a kept lump sum becomes the kept line and nothing is merged. The lines after the range then
// move up to close the gap, and subtotal and tax ranges that refer to lines after the range move
// with them.
//
// The item is recomputed afterwards (automatic formula lines, subtotal and tax lines, totals up to
// the header). One transaction: on any failure the estimate is as it was and the exception passes
// on.
void SortLineRange(const core::CalcTables& tables, core::TotalsHost& host, std::string_view misNo, int kouNo,
                   int first, int last, bool merge);

}  // namespace estimate
