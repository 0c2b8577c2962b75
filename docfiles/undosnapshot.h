#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/mi6record.h"
#include "docfiles/zeio6.h"

// Undo snapshots and recovery copies of the open estimate, in the .mi6 record format. The undo
// flag that callers set after a snapshot is the main window's `UndoAvailable`.
namespace docfiles {

// "temp00" + n + ".dat" in the work folder (the folder of `tables`). temp001.dat is the snapshot
// that Undo restores; temp002.dat the state before the last recalculation or Undo.
std::string undoSnapshotPath(const WorkTables& tables, int n);

// Writes snapshot n of the estimate `key`: header records B and C, the lines (full level) with
// their pictures and link addresses, the items. Throws FileError, ConversionError, db::Error; a
// failed write leaves the previous snapshot as it was.
void WriteUndoSnapshot(const WorkTables& tables, std::string_view key, std::int16_t n);
// The same file, for the commands that detach the window's own tables while they run. Here both
// read the posted rows of the work tables, so they write the same snapshot.
void WriteWorkTableSnapshot(const WorkTables& tables, std::string_view key, std::int16_t n);

// Replaces the lines and items of the estimate `key` and its header amounts by temp001.dat. The
// snapshot is read whole and checked first, and the rows are replaced in one transaction: a
// missing, truncated or damaged snapshot throws (FileError, Mi6FormatError) and changes nothing.
// Returns false, changing nothing, when the estimate has no header row (the caller ends its
// command silently).
bool RestoreUndoSnapshot(const WorkTables& tables, std::string_view key);

// Copies snapshot `from` over snapshot `to` (Undo: 2 over 1; recalculation: 1 over 2).
void CopyUndoSnapshot(const WorkTables& tables, int from, int to);

// What a recovery copy takes of the estimate window.
struct RecoveryWindow {
    std::string backupDir;  // core::BackupDir: the hidden folder "BACKUP/" of the work folder
    std::string workName;   // TFrmMis.FWorkName
    Mi6WindowState state;   // tree visibility and TFrmMis.GridPatternNo
    // The live grid's columns that show a field, in display order; their pattern is ignored: every
    // column is stored under state.displayPattern.
    std::vector<GridColumn> columns;
};

// BackupDir + "~=" + work name + ".mi6" (a "/" in the work name becomes "_").
std::string recoveryCopyPath(const RecoveryWindow& window);

// Writes the recovery copy of the estimate `key`: header records A, B, C, lines with pictures and
// link addresses, items, the window's grid layout and the memo; no report layouts. Nothing is
// written for a work name beginning "~=" or an estimate without a header row (an existing copy
// stays as it was). Returns whether a copy was written.
bool WriteRecoveryCopy(const WorkTables& tables, std::string_view key, const RecoveryWindow& window);

}  // namespace docfiles
