#include "layouteditor/picturefiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "layoutfile/layoutrules.h"
#include "platform/os/fileops.h"
#include "platform/text/ascii.h"
#include "printables/tzeimageex.h"

namespace layouteditor {

namespace fs = std::filesystem;

namespace {

std::string baseName(const std::string& file) {
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

void CheckPictureKind(const std::string& file) {
    const std::string extension = text::lowerAscii(fs::path(file).extension().string());
    if (extension != ".bmp" && extension != ".jpg") {
        throw LayoutEditError(
            "絵 " + baseName(file) +
            " は読み込めません。\r\n絵は BMP ﾌｧｲﾙ (*.bmp) か JPEG ﾌｧｲﾙ (*.jpg) を選んでください。");
    }
}

bool PictureBesideLayout(const std::string& file, const std::string& folder) {
    std::error_code ec;
    const fs::path at = fs::path(file).parent_path();
    return !folder.empty() && fs::equivalent(at.empty() ? fs::path(".") : at, fs::path(folder), ec);
}

std::string CopyPictureBesideLayout(const std::string& file, const std::string& folder) {
    const os::FileResults results = os::copyFiles({file}, folder, os::Existing::Replace);
    if (!os::allDone(results)) {
        throw LayoutEditError("絵 " + baseName(file) + " を " + folder + " にコピーできません。");
    }
    return results.front().target;
}

std::vector<std::string> PicturesNotBesideLayout(const LayoutDocument& layout, const std::string& folder) {
    std::vector<std::string> missing;
    for (const auto& item : layout.Components()) {
        const auto* picture = dynamic_cast<const printables::TZEImageEx*>(item->Object.get());
        if (picture == nullptr || !item->Name.starts_with("IPrt") || picture->FileName().empty()) {
            continue;
        }
        const std::string stored = baseName(picture->FileName());
        if (!picturePath(folder, pictureFileName(stored)) &&
            std::find(missing.begin(), missing.end(), stored) == missing.end()) {
            missing.push_back(stored);
        }
    }
    return missing;
}

}  // namespace layouteditor
