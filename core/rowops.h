#pragma once

#include <string_view>
#include <vector>

#include "core/amountrows.h"
#include "core/totals.h"

// Deleting, copying, cutting and pasting the detail lines of a construction item, with the items
// that their link lines stand for. A link line (code 1 to 999) stands for a whole item with its
// lines and sub-items, so these operations work on subtrees: deleting a link line deletes the item
// below it; copying it copies the item's breakdown at every depth into the copy tables
// "M8WMEI.DB" and "M8WKBN.DB" (the internal clipboard of lines, kept across estimates and
// restarts); pasting gives the copied items free numbers in the target estimate. Subtotal and tax
// lines refer to lines of their item by number (`fMSu` first, `fGSu` last), so every insert or
// removal moves those references in the same step.
//
// The window's commands are DeleteLines, CopyLines, CutLines and PasteWorkLines. Each runs in one
// transaction of the work folder's database: a command refused or failing midway leaves the
// estimate and the clipboard exactly as they were. The single steps below them are offered as
// well; each is a transaction of its own, or part of the caller's.
//
// Every routine opens table objects of its own on the work folder of `tables`.
namespace core {

// The warning of a paste that would take an estimate beyond 999 construction items.
inline constexpr std::string_view kTooManyItemsMessage = "工事項目が９９９を超えています。";

// --- the window's commands -------------------------------------------------------------------

// Deletes the lines `lines` (numbers as they are before the first deletion, in any order) of
// item `kouNo`, with the subtrees of their link lines; moves the ranges of the item's subtotal and
// tax lines, numbers the lines 1, 2, 3 ... again and recalculates the item. An item met twice
// below the deleted link lines (a damaged estimate) is deleted once and reported through
// `host.warn` after the deletion.
void DeleteLines(const CalcTables& tables, TotalsHost& host, std::string_view misNo, int kouNo,
                 const std::vector<int>& lines);

// Empties the copy tables and copies the lines `lines` of item `kouNo` with the subtrees of their
// link lines into them, the ranges of the copied subtotal and tax lines made relative to the
// copied block. A subtree that links an item twice or in a circle throws ItemTreeError, and the
// copy tables keep what they held.
void CopyLines(const CalcTables& tables, std::string_view misNo, int kouNo, const std::vector<int>& lines);

// CopyLines, then DeleteLines, as one change.
void CutLines(const CalcTables& tables, TotalsHost& host, std::string_view misNo, int kouNo,
              const std::vector<int>& lines);

// `PasteWorkLines`: inserts the copied lines before line `at` of item `kouNo` (at = number of
// lines + 1 appends), creates the copied items under free numbers and recalculates the item.
// Every new item number is settled before anything changes: when the estimate would have more
// than 999 items, `host.warn` shows kTooManyItemsMessage, nothing changes and the result is
// false. False as well, silently, when the copy tables are empty or the estimate has no header.
// A copy that links an item twice or in a circle throws ItemTreeError; a failing recalculation
// throws; in both cases nothing has changed.
bool PasteWorkLines(const CalcTables& tables, TotalsHost& host, std::string_view misNo, int kouNo, int at);

// `DeleteZeroLines`: deletes the lines of item `kouNo`, and of the items its link lines stand for
// at every depth, whose quantity (`zeroQuantity`) or price (`zeroPrice`) reads as the number 0; a
// quantity or price that is no number keeps its line. Only the priced kinds go (ordinary, composite,
// formula, price-word and payment lines). Subtotal and tax ranges follow the removed lines; a
// range left without a line goes with its subtotal or tax line, which may empty another range.
// Each item that lost a line is numbered 1, 2, 3 ... again. One transaction: a failure leaves
// every item as it was. Totals are the caller's (the window recalculates the whole estimate).
void DeleteZeroLines(const CalcTables& tables, std::string_view misNo, int kouNo, bool zeroQuantity,
                     bool zeroPrice);

// --- single steps ---------------------------------------------------------------------------

// `DeleteDetailLine`: deletes line `gyoNo` of item `kouNo`; for a link line also the linked
// item's lines, its sub-items at every depth and their item rows; records the pending shifts
// (`fMKake1`, `fMKake2`) of the item's subtotal and tax lines. Nothing when the header or the line
// is missing. Returns the items met twice below the line (each deleted once).
std::vector<int> DeleteDetailLine(const CalcTables& tables, std::string_view misNo, int kouNo, int gyoNo);

// `ApplyLineRefShifts`: applies and clears the pending shifts of the item's subtotal and tax
// lines (no end below 0).
void ApplyLineRefShifts(const CalcTables& tables, std::string_view misNo, int kouNo);

// `RenumberLines`: numbers the item's lines 1, 2, 3 ... in line order.
void RenumberLines(const CalcTables& tables, std::string_view misNo, int kouNo);

// `CopyLineToWork`: appends line `gyoNo` of item `kouNo`, and for a link line the linked item's
// subtree (its lines and the item rows of every item below), to the copy tables. Nothing when the
// header or the line is missing. A subtree that links an item twice or in a circle throws
// ItemTreeError, with the copy tables unchanged.
void CopyLineToWork(const CalcTables& tables, std::string_view misNo, int kouNo, int gyoNo);

// `RebaseWorkLineRefs`: makes the ranges of the copied subtotal and tax lines of item `kouNo`
// relative to the copied block (its first copied line is 1); a range reaching before the block
// starts at its first line. The copied lines keep their source numbers.
void RebaseWorkLineRefs(const CalcTables& tables, std::string_view misNo, int kouNo);

// `ShiftLineRefs`: moves the ranges of the item's subtotal and tax lines for `count` lines
// inserted before line `at`. A line inserted directly above a subtotal or tax line that follows
// its range joins the range, and a line inserted at the first line of a range joins it at its
// start. The window calls it with 1 before it inserts one empty line.
void ShiftLineRefs(const CalcTables& tables, std::string_view misNo, int kouNo, int count, int at);

// `NextFreeItemNo`: `proposed` when the estimate has no item row with that number, else the lowest
// number from 1 upward without one. May exceed 999; the caller checks.
int NextFreeItemNo(const CalcTables& tables, std::string_view misNo, int proposed);

}  // namespace core
