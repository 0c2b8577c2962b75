#include "layouteditor/editorfolders.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/settingsfile.h"
#include "platform/os/folders.h"
#include "platform/settings/registry.h"

namespace layouteditor {

EditorWorkFolder::EditorWorkFolder() {
    std::string pattern = os::includeTrailingSeparator(os::runtimeFolder()) + "zolrep-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("作業フォルダ " + pattern + " を作成できません (" + std::strerror(errno) +
                                 ")");
    }
    folder_ = os::includeTrailingSeparator(name.data());
}

EditorWorkFolder::~EditorWorkFolder() {
    // A folder that cannot be removed is left for the user's runtime folder to be cleared with; it
    // holds nothing another editor reads.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::int16_t ReadEditorSettings() {
    settings::Registry key(kVendorKey);
    key.writeString(kEditorSection, "DataDir", "");
    std::int32_t grid = 2;
    try {
        grid = key.readInteger(kEditorSection, "Grid", 2);
    } catch (const settings::WrongValueType&) {
        // A binary value where a number belongs is a damaged setting: the default snap size.
        grid = 2;
    }
    // The snap size divides positions: anything outside the grid command's range reads as the default.
    return static_cast<std::int16_t>(grid >= 1 && grid <= 10 ? grid : 2);
}

std::string FindReportFolder() {
    const std::string program = os::programFolder();
    std::string folder;
    if (const auto ini = os::findFile(program, core::kSettingsFileName)) {
        folder = core::SettingsFile(*ini).RepDir();
    } else {
        try {
            settings::Registry key(kVendorKey);
            if (key.keyExists(kOldSection)) {
                folder = key.readString(kOldSection, "RepDir", "");
            }
        } catch (const std::runtime_error&) {
            // An old key that cannot be read, or whose value is no text, gives no folder: the
            // program folder is the report folder then, and nothing is reported.
            folder.clear();
        }
    }
    return folder.empty() ? os::excludeTrailingSeparator(program) : folder;
}

std::optional<std::string> HelpFilePath() {
    return os::findFile(os::programFolder(), kHelpFile);
}

}  // namespace layouteditor
