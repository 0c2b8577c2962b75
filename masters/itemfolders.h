#pragma once

#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/location.h"
#include "platform/ui/runprogress.h"

// Item-master folders: each holds the item master's three tables (items, classes, set rows) in its
// folder's database and the two conversion tables of the price imports. Creating, emptying,
// copying and backing up an item master work on exactly those tables and files.
namespace masters {

inline constexpr std::string_view kPriceLoadFiles[2] = {"hinload_KB.dat", "hinload_SK.dat"};

// Whether two locations name the same item master: folders however spelled (trailing "/", "..",
// symbolic links), addresses as kept. An empty location names none.
bool SameFolder(const db::Location& a, const db::Location& b);
// Whether the location's database holds the table; no database is created by asking.
bool FolderHasTable(const db::Location& place, std::string_view table);
// Whether the location holds an item master (its item table).
bool FolderHasItemMaster(const db::Location& place);

// Creates the three tables with their indexes in the location, replacing tables of those names, in
// one transaction. No table object of this program may have them open.
void CreateItemMaster(const db::Location& place);
// Removes every item and class of the location's item master; its set rows stay. One transaction.
void EmptyItemMaster(const db::Location& place);
// Copies the item master of `source` into `destination`: the three tables in one transaction of
// the destination's database (a table the source lacks is removed there), then the two files of a
// folder (a file the source lacks is removed there). The destination keeps its old tables until
// the copy is complete. Throws std::runtime_error when the locations are the same. `progress` counts
// the rows copied; a stop throws ui::RunStopped with the destination as it was.
void CopyItemMaster(const db::Location& source, const db::Location& destination,
                    ui::RunProgress* progress = nullptr);

// `table` in `place` as a message names it: the folder joined with the file name, or a server
// location (without its password) and the table name.
std::string TableInLocation(const db::Location& place, std::string_view table);
// The item-master location cannot be opened (a server that does not answer): the location and why.
std::string ItemMasterUnreachable(const db::Location& place, std::string_view reason);
// Why an item master could not be created in `place`; for a role without the right to create
// tables the message says that a role that may create them is needed.
std::string ItemMasterNotCreated(const db::Location& place, const std::exception& error);

// A server item master just made at `created` by a role that may create tables, listed for daily
// work: the same address with the user of the masters' address `masters` (the estimators' role),
// when that is a server address naming another user. nullopt otherwise.
std::optional<db::Location> DailyRoleAddress(const db::Location& created, const db::Location& masters);

// "h" + yyyymmdd_hhnnss.
std::string BackupFolderName(const std::tm& when);
// Copies the item master at `itemMaster` into a new folder BackupFolderName(when) under the folder
// `backupRoot`: a database of its own with the three tables, read as one consistent snapshot, and
// the two files (of an item master in a folder). Returns the new folder; on failure nothing of it
// stays and the error is thrown. `progress` counts the rows copied; a stop throws ui::RunStopped
// and, as a failure, leaves nothing of the backup.
std::filesystem::path BackupItemMaster(const db::Location& itemMaster,
                                       const std::filesystem::path& backupRoot, const std::tm& when,
                                       ui::RunProgress* progress = nullptr);

}  // namespace masters
