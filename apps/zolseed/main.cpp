// The installer's part of a first start: fills the new folders named by a fresh ze80.ini with the
// starter rows (units, item categories and classes, the settings record). Folders that already
// hold tables keep them as they are.
//
//   zolseed <ze80.ini> [<default layouts folder>]
//
// With the folder of the layouts the program ships, those the layout folder ("RepDir") lacks are
// copied into it, and each report kind without a layout in the settings record's slots takes the
// first empty one.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <tuple>

#include "core/settingsfile.h"
#include "core/starterset.h"
#include "platform/db/location.h"

namespace {

namespace fs = std::filesystem;

// A folder of the settings file; relative folders count from the file's own folder, as the
// programs take them from the program folder where the file lies.
fs::path folderOf(const fs::path& ini, const fs::path& folder) {
    return folder.is_relative() ? ini.parent_path() / folder : folder;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zolseed <ze80.ini> [<default layouts folder>]\n");
        return 2;
    }
    try {
        const fs::path iniPath = fs::absolute(argv[1]);
        const core::SettingsFile ini(iniPath);
        const std::string work = ini.AliasIni();
        // Only masters in a folder are seeded here: a server address names no folder.
        const db::Location master = ini.AliasTblLocation();
        const fs::path masterFolder =
            master.filesFolder() ? folderOf(iniPath, *master.filesFolder()) : fs::path();
        const std::string items = ini.AliasHin();
        core::InstallationFolders folders{folderOf(iniPath, work), masterFolder,
                                          items.empty() ? masterFolder : folderOf(iniPath, items)};
        for (const auto& [key, value, folder] :
             {std::tuple{"AliasIni", work, folders.work},
              std::tuple{"AliasTbl", master.shown(), folders.master},
              std::tuple{"AliasHin", items.empty() ? master.shown() : items, folders.items}}) {
            std::error_code ec;
            if (value.empty() || !fs::is_directory(folder, ec)) {
                std::fprintf(stderr, "zolseed: %s: [Path] %s names no folder: %s\n", iniPath.c_str(), key,
                             value.c_str());
                return 1;
            }
        }
        const int filled = core::SeedNewInstallation(folders);
        std::printf("zolseed: %d starter tables filled\n", filled);
        if (argc == 3) {
            const std::string layouts = ini.RepDir();
            std::error_code ec;
            if (layouts.empty() || !fs::is_directory(folderOf(iniPath, layouts), ec)) {
                std::fprintf(stderr, "zolseed: %s: [Path] RepDir names no folder: %s\n", iniPath.c_str(),
                             layouts.c_str());
                return 1;
            }
            const int copied = core::InstallDefaultLayouts(argv[2], folderOf(iniPath, layouts), folders.work);
            std::printf("zolseed: %d report layouts installed\n", copied);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolseed: %s\n", e.what());
        return 1;
    }
}
