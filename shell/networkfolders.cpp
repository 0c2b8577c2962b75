#include "shell/networkfolders.h"

#include <algorithm>

namespace shell {

std::optional<std::string> NetworkFolderWarning(const std::vector<std::string>& folders,
                                                const NetworkFolderTest& onNetwork) {
    std::vector<std::string> shared;
    for (const std::string& folder : folders) {
        if (folder.empty() || std::find(shared.begin(), shared.end(), folder) != shared.end()) {
            continue;
        }
        if (onNetwork(folder).value_or(false)) {
            shared.push_back(folder);
        }
    }
    if (shared.empty()) {
        return std::nullopt;
    }
    std::string text = "\r\n次のﾌｫﾙﾀﾞはﾈｯﾄﾜｰｸ上にあります。";
    for (const std::string& folder : shared) {
        text += "\r\n  " + folder;
    }
    text +=
        "\r\nﾈｯﾄﾜｰｸ上のﾌｫﾙﾀﾞは、同時に1台のﾜｰｸｽﾃｰｼｮﾝからだけ使用してください。"
        "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで同時に使用すると、ﾃﾞｰﾀが壊れることがあります。";
    return text;
}

}  // namespace shell
