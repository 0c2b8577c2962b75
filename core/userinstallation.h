#pragma once

#include <filesystem>

// The installation a user's first start makes for itself when no settings file is found: the
// programs may lie in a folder the user cannot write, so the folders and the settings file are the
// user's own.
namespace core {

// The sub-folders of `dataFolder` an installation of one user holds, in the order of the settings
// keys that name them: work (AliasIni), master (AliasTbl), item master (AliasHin), estimates
// (DatDir), report layouts (RepDir) and item-master backups (HbkDir).
inline constexpr const char* kUserDataFolders[] = {"work",      "master",  "item",
                                                   "estimates", "reports", "itembackup"};

// Makes the installation when `settingsFile` does not exist: creates the folders above in
// `dataFolder`, fills new tables with the starter rows, copies the layouts of `defaultLayouts` (when
// that folder exists) into the report folder, and writes `settingsFile` naming the folders last, so
// that a start that fails half-way makes it again in full next time; folders and tables that exist
// are kept as they are. Returns false, doing nothing, when `settingsFile` exists. Throws
// std::exception when a folder, a table or the file cannot be made.
bool MakeUserInstallation(const std::filesystem::path& settingsFile, const std::filesystem::path& dataFolder,
                          const std::filesystem::path& defaultLayouts);

// The folder of the layouts the programs ship: "layouts" beside the programs (a build folder), else
// "share/zolt6/layouts" of the installation prefix the program folder lies in ("<prefix>/bin/").
std::filesystem::path DefaultLayoutsFolder(const std::filesystem::path& programFolder);

}  // namespace core
