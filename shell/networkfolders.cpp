/*
 * Builds one warning naming the folders that the given test reports as being on a network, or
 * nullopt when there are none.
 */
#include "shell/networkfolders.h"

#include <algorithm>

namespace shell {

std::optional<std::string> NetworkFolderWarning(const std::vector<db::Location>& folders,
                                                const NetworkFolderTest& onNetwork) {
    std::vector<db::Location> shared;
    for (const db::Location& place : folders) {
        // A server address is what a shared master is meant to be: nothing to warn about.
        const auto folder = place.filesFolder();
        // Looking in the list before testing spares a listed folder a second test and a second
        // line in the text.
        if (!folder || std::find(shared.begin(), shared.end(), place) != shared.end()) {
            continue;
        }
        // When the test cannot tell, its empty result counts as not on a network, so no warning is
        // raised on a guess.
        if (onNetwork(folder->string()).value_or(false)) {
            shared.push_back(place);
        }
    }
    if (shared.empty()) {
        return std::nullopt;
    }
    std::string text = "\r\n次のﾌｫﾙﾀﾞはﾈｯﾄﾜｰｸ上にあります。";
    for (const db::Location& place : shared) {
        text += "\r\n  " + place.shown();
    }
    text +=
        "\r\nﾈｯﾄﾜｰｸ上のﾌｫﾙﾀﾞは、同時に1台のﾜｰｸｽﾃｰｼｮﾝからだけ使用してください。"
        "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで同時に使用すると、ﾃﾞｰﾀが壊れることがあります。"
        "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで共有するﾏｽﾀと品名ﾏｽﾀは、ﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰに置いてください"
        "（初期設定のﾏｽﾀ、品名ﾏｽﾀ管理の「ｻｰﾊﾞｰ...」）。";
    return text;
}

}  // namespace shell
