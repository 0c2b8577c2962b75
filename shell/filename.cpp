#include "shell/filename.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/text/ascii.h"

namespace shell {
namespace {

// The patterns of a name filter entry: the blank-separated list in its last parentheses.
std::vector<std::string> filterPatterns(std::string_view entry) {
    const auto open = entry.rfind('(');
    const auto close = entry.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return {};
    }
    std::istringstream words(std::string(entry.substr(open + 1, close - open - 1)));
    std::vector<std::string> patterns;
    for (std::string word; words >> word;) {
        patterns.push_back(text::lowerAscii(word));
    }
    return patterns;
}

bool offersOlderEstimateFiles(const std::vector<std::string>& nameFilters) {
    bool estimate = false;
    for (const std::string& entry : nameFilters) {
        const std::vector<std::string> patterns = filterPatterns(entry);
        if (patterns.empty()) {
            return false;
        }
        for (const std::string& p : patterns) {
            if (p == "*.mi5" || p == "*.mi4" || p == "*.mi3") {
                estimate = true;
            } else if (p != "*.*" && p != "*") {
                return false;
            }
        }
    }
    return estimate;
}

}  // namespace

bool isValidFileName(std::string_view utf8Name) {
    // In UTF-8 every byte of a multi-byte character is 0x80 or above, so an ASCII byte is always a
    // whole character; the CP932 trail-byte case cannot arise.
    constexpr std::string_view kRefused = "\\/:,;*?<>|\"";
    return utf8Name.find_first_of(kRefused) == std::string_view::npos;
}

std::optional<std::string> SaveDialogTypeName(std::string_view fileName,
                                              const std::vector<std::string>& nameFilters, int index) {
    if (!offersOlderEstimateFiles(nameFilters)) {
        return std::nullopt;
    }
    std::string name = std::filesystem::path(std::string(fileName)).stem().string();
    switch (index) {
        case 1:
            return name + ".mi5";
        case 2:
            return name + ".mi4";
        case 3:
            return name + ".mi3";
        default:
            return name;
    }
}

}  // namespace shell
