/*
 * Sets up the folders, starter tables and settings file of a new user, and finds the layouts
 * shipped with the programs. An existing settings file marks a finished installation, so it gets
 * its real name only in the closing rename, after everything it points to is in place.
 */
#include "core/userinstallation.h"

#include <iterator>
#include <string>
#include <system_error>

#include "core/settingsfile.h"
#include "core/starterset.h"

namespace core {

bool MakeUserInstallation(const std::filesystem::path& settingsFile, const std::filesystem::path& dataFolder,
                          const std::filesystem::path& defaultLayouts) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(settingsFile, ec)) {
        return false;
    }
    // Made absolute because the settings file keeps these paths: a later start may run from
    // another current folder.
    const fs::path data = fs::absolute(dataFolder).lexically_normal();
    fs::create_directories(settingsFile.parent_path());
    for (const char* name : kUserDataFolders) {
        fs::create_directories(data / name);
    }
    // Indexes follow kUserDataFolders: 0 to 2 take the starter tables, 4 the layouts.
    const auto folder = [&](int index) { return data / kUserDataFolders[index]; };
    SeedNewInstallation({folder(0), folder(1), folder(2)});
    if (fs::is_directory(defaultLayouts, ec)) {
        InstallDefaultLayouts(defaultLayouts, folder(4), folder(0));
    }

    // A leftover from a start that failed before the rename is dropped, so the new file begins
    // empty.
    const fs::path pending = settingsFile.string() + ".new";
    fs::remove(pending, ec);
    {
        SettingsFile ini(pending);
        static constexpr const char* kKeys[] = {"AliasIni", "AliasTbl", "AliasHin",
                                                "DatDir",   "RepDir",   "HbkDir"};
        static_assert(std::size(kKeys) == std::size(kUserDataFolders));
        for (int i = 0; i < static_cast<int>(std::size(kKeys)); ++i) {
            // Joining an empty name adds the closing separator, so "work" is stored as
            // ".../work/".
            ini.ini().writeString(kPathSection, kKeys[i], (folder(i) / "").string());
        }
    }
    fs::rename(pending, settingsFile);
    return true;
}

std::filesystem::path DefaultLayoutsFolder(const std::filesystem::path& programFolder) {
    std::error_code ec;
    const std::filesystem::path beside = programFolder / "layouts";
    if (std::filesystem::is_directory(beside, ec)) {
        return beside;
    }
    return (programFolder / ".." / "share" / "zolt6" / "layouts").lexically_normal();
}

}  // namespace core
