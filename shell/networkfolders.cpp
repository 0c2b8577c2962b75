#include "shell/networkfolders.h"

#include <algorithm>

#include "core/location.h"
#include "platform/db/location.h"

namespace shell {

std::optional<std::string> NetworkFolderWarning(const std::vector<std::string>& folders,
                                                const NetworkFolderTest& onNetwork) {
    std::vector<std::string> shared;
    for (const std::string& folder : folders) {
        // A server address is what a shared master is meant to be: nothing to warn about.
        if (folder.empty() || db::Location::parse(folder).isServer() ||
            std::find(shared.begin(), shared.end(), folder) != shared.end()) {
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
        "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで同時に使用すると、ﾃﾞｰﾀが壊れることがあります。"
        "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで共有するﾏｽﾀと品名ﾏｽﾀは、ﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰに置いてください"
        "（初期設定のﾏｽﾀ、品名ﾏｽﾀ管理の「ｻｰﾊﾞｰ...」）。";
    return text;
}

}  // namespace shell
