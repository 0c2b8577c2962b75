#pragma once

#include <cstdint>

#include "core/amountrows.h"
#include "core/setitems.h"
#include "core/totals.h"

// A set item is never stored as a line: its members become lines in its place.
namespace estimate {

class DetailEntryHost;
class MisDocument;

// Counts the set rows of `setCode` whose member exists in the item master.
int ExistingSetMembers(const core::ItemMasterTables& items, std::int32_t setCode);

// TFrmMis.ExpandSetItem: turns set `setCode` into one line per member that the item master holds.
// The first member takes the place of the current line of `doc.TblMei` (in edit state: the
// existing line; in insert state: the line being inserted at FInsRow), the others follow it and the
// lines after them move down. Each member's code is assigned to the line, so the item lookup fills
// it; its quantity is its multiplier × `setCount` (a "式" member keeps quantity 1 and has its prices
// multiplied instead). Every line is posted through the line table's before-post only: its
// after-post, after-insert and after-cancel are detached for the run, and the item is recalculated
// once at the end.
//
// An undo snapshot of the state before is written first (UndoAvailable set). The line moves, the
// posts and the recalculation are one transaction: on failure the estimate is as it was and the
// exception passes on, with the line table's pending line left for the caller to cancel
// (CodeEntry::AssignCode does). Afterwards the item is shown again
// on the last member's line, FInsRow is 0, the grid is in row mode unless table-form input is on,
// and the recovery copy is rewritten.
void ExpandSetItem(MisDocument& doc, const core::CalcTables& tables, const core::ItemMasterTables& items,
                   core::ItemTotals& totals, DetailEntryHost& host, std::int32_t setCode, double setCount);

}  // namespace estimate
