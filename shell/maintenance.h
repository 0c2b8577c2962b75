#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/location.h"
#include "platform/ui/runprogress.h"

namespace db {
class Database;
}

// The maintenance work of the main window's ﾂｰﾙ menu, without its questions and boxes: the other
// programs it starts, rebuilding the work tables and the masters' indexes, and copying the masters.
namespace shell {

// --- the other programs ---

struct ToolProgram {
    std::string_view item;  // the menu item
    std::string_view file;  // the program's file in the program folder
    bool closesFirst;       // a converter: this program closes before it starts
};

inline constexpr std::array<ToolProgram, 4> kToolPrograms{{
    {"N2", "zolrep", false},
    {"K1", "zolmconv", true},
    {"A1", "zolmigr", true},
    {"F1", "zoldconv", true},
}};

// The program of a menu item; null for any other item.
const ToolProgram* toolProgram(std::string_view item);

// The path of `file` in the program folder, as a message names it when the program is missing.
std::string programPath(std::string_view file);
// "\r\n<path> が見つかりません。" and "\r\n<path> を起動できませんでした。"
std::string MissingProgramMessage(std::string_view file);
std::string FailedProgramMessage(std::string_view file);

// --- the work folder ---

// The integrity problems left after the work tables of `workFolder` were created afresh (empty);
// the settings record and the item-master locations keep their rows. Throws db::Error naming the
// table when a table cannot be created; then every table keeps its old form.
std::vector<std::string> RebuildWorkTables(db::Database& workFolder);

// --- the masters' indexes ---

// The master tables whose indexes the index repair rebuilds, in its order.
inline constexpr std::array<std::string_view, 14> kIndexedMasterTables{
    "M6BCO.DB", "M6FUK.DB",  "M6HAT.db", "M6JYOMEI.DB", "M6KIS.DB",   "M6KOM.DB", "M8PRH.db",
    "M8SYA.db", "M6TANI.DB", "M8TIS.DB", "M6TNT.DB",    "M7HINCD.DB", "M8GRP.DB", "M8MBC.DB"};

// Rebuilds every index (the primary key and named ones such as the customers' "ix2") of each table
// of kIndexedMasterTables, then checks the whole database. Returns one line per failure: the table
// and its reason, then the problems the check found. Empty when all went well. `progress` counts
// the tables; a stop throws ui::RunStopped whose count is how many of them, in order, were
// rebuilt (a rebuild changes no row; the others keep their indexes as they were).
std::vector<std::string> RebuildMasterIndexes(db::Database& masterFolder,
                                              ui::RunProgress* progress = nullptr);

// The box after the user stopped the index repair when `done` tables were rebuilt, with the
// `failures` met on the way: the tables rebuilt are named, and the program ends.
std::string IndexRepairStoppedMessage(std::size_t done, const std::vector<std::string>& failures);

// --- the copy of all masters ---

// What the copy of all masters writes: each folder's tables by the database's online backup, the
// other files of the folder that its patterns name by a file copy, all into target + "/" + the
// folder's own name.
struct MasterCopy {
    struct Folder {
        db::Location source;           // the master or item-master location
        std::filesystem::path target;  // target + "/" + its name
        std::vector<std::string> patterns;
    };
    std::vector<Folder> folders;  // item master first, as the menu copies them
};

// The copy of `itemFolder` ("m*h*.*", "h*.*") and `masterFolder` ("*6*.*", "*7*.*", "*8*.*") into
// the folder `target`. One folder when both are the same, the masters alone when `itemFolder` is
// empty. Throws
// std::runtime_error with the message to show when the copy would overwrite its own source or when the two
// folders share a name (the second database would replace the first).
MasterCopy PlanMasterCopy(const db::Location& itemFolder, const db::Location& masterFolder,
                          const db::Location& target);

// The files of the copy that exist already at the target (databases and files), in copy order.
std::vector<std::string> ExistingCopyTargets(const MasterCopy& copy);

// The files (not the database) that the copy of `folder` takes: the matches of its patterns, each
// file once, in pattern order.
std::vector<std::string> MasterCopySources(const MasterCopy::Folder& folder);

// Writes the copy: each folder's database and the files MasterCopySources names, every one first
// beside its target under a temporary name and all put in place only once every one is written.
// A database that cannot be copied throws db::Error or std::runtime_error naming it, with every
// target as it was; a file that cannot be copied is returned (one line: the file and the reason)
// and the others go in place. `progress` counts the files, a database as one; a stop throws
// ui::RunStopped with every target as it was, the temporaries and the folders the copy made gone.
std::vector<std::string> CopyAllMasters(const MasterCopy& copy, ui::RunProgress* progress = nullptr);

}  // namespace shell
