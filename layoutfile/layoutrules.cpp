/*
 * Settles the values and paths that layout readers must agree on: valid band and page numbers,
 * lengths in tenths of a millimetre, and the file a stored picture name stands for. The functions
 * share no state and can be called in any order. Only picturePath looks at the disk; folderOf and
 * pictureFileName work on the text alone.
 */
#include "layoutfile/layoutrules.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/os/folders.h"
#include "platform/text/ascii.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

bool validBand(int band) {
    return band >= 1 && band <= 4;
}
bool validDesign(int design) {
    return design >= 1 && design <= 7;
}

std::int16_t tenthsOfMM(float mm) {
    if (!std::isfinite(mm)) {
        return 0;
    }
    // Clamping before the cast keeps the result inside 16 bits: 12.34 gives 123.4 and then 123,
    // while 5000 stops at 32767.
    const long double tenths = std::clamp<long double>(static_cast<long double>(mm) * 10, -32768, 32767);
    return static_cast<std::int16_t>(printables::RoundHalfAway(tenths));
}

std::optional<std::string> picturePath(const std::string& folder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::string at = folder;
    std::size_t start = 0;
    // The last part ends at name.size(), so start becomes size + 1 and ends the loop; a trailing
    // "/" yields one empty part, which is skipped.
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            return std::nullopt;
        }
        std::optional<std::string> found;
        try {
            found = os::findFile(at, part);
        } catch (const std::exception&) {
            return std::nullopt;  // an empty folder name: no picture, the place stays blank
        }
        if (!found) {
            return std::nullopt;
        }
        at = *found;
        if (slash < name.size()) {
            at += '/';
        }
    }
    // A name such as "." adds no part and leaves the folder itself, which is no picture.
    if (at == folder || !std::filesystem::is_regular_file(at)) {
        return std::nullopt;
    }
    return at;
}

std::string folderOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
}

std::string pictureFileName(const std::string& stored) {
    const auto slash = stored.find_last_of("/\\");
    const auto dot = stored.find_last_of('.');
    // A dot before the last separator belongs to a folder: "a.b/pic" has no extension and becomes
    // "a.b/pic.jpg".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension && text::lowerAscii(stored.substr(dot)) == ".bmp") {
        return stored;
    }
    return (hasExtension ? stored.substr(0, dot) : stored) + ".jpg";
}

}  // namespace layouteditor
