#include "layouteditor/editorfolders.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/settingsfile.h"
#include "platform/os/folders.h"
#include "platform/settings/registry.h"
#include "platform/text/errortext.h"

namespace layouteditor {

namespace {

constexpr char kWorkPrefix[] = "zolrep-";

}  // namespace

EditorWorkFolder::EditorWorkFolder() {
    std::string pattern = os::includeTrailingSeparator(os::runtimeFolder()) + kWorkPrefix +
                          std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("作業フォルダ " + pattern + " を作成できません (" +
                                 text::systemErrorText(errno) + ")");
    }
    folder_ = os::includeTrailingSeparator(name.data());
}

EditorWorkFolder::~EditorWorkFolder() {
    // A folder that cannot be removed is left for the user's runtime folder to be cleared with; it
    // holds nothing another editor reads.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void RemoveStaleWorkFolders() {
    std::error_code ec;
    const std::filesystem::path runtime = os::runtimeFolder();
    for (std::filesystem::directory_iterator it(runtime, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kWorkPrefix)) {
            continue;
        }
        // "zolrep-" digits "-" six characters: the digits are the process that made it.
        const std::string rest = name.substr(sizeof kWorkPrefix - 1);
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 6 ||
            rest.find_first_not_of("0123456789") != dash || dash > 9) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
        // Only a process that does not exist gives the folder up; one of another user answers EPERM.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code removed;
            std::filesystem::remove_all(it->path(), removed);
        }
    }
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
    if (const auto ini = os::findFile(os::settingsFolder(), core::kSettingsFileName)) {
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
