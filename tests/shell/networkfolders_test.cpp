/*
 * Tests the warning about folders that lie on a network. Each test turns texts into locations and
 * passes them with a callback that stands in for the real network check, so no mount is needed.
 * The callback answers yes, no or unknown, and the result is either one message or nothing.
 */
#include "shell/networkfolders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/db/location.h"

namespace {

std::vector<db::Location> places(const std::vector<std::string>& texts) {
    std::vector<db::Location> out;
    for (const std::string& text : texts) {
        out.push_back(db::Location::parse(text));
    }
    return out;
}

TEST(NetworkFolders, OneMessageNamesEachSharedFolderOnce) {
    const std::set<std::string> network = {"/mnt/office/master/", "/mnt/office/item/"};
    // Three answers: true for the two shared folders, false for other paths, nullopt where it
    // cannot be told, which must not raise a warning.
    const auto onNetwork = [&network](const std::string& folder) -> std::optional<bool> {
        if (folder == "/unknown/") {
            return std::nullopt;
        }
        return network.count(folder) > 0;
    };
    EXPECT_EQ(shell::NetworkFolderWarning(places({"/home/u/work/", "/unknown/", ""}), onNetwork),
              std::nullopt);
    // The item master may be the master folder itself: named once.
    const auto text = shell::NetworkFolderWarning(
        places({"/home/u/work/", "/mnt/office/master/", "/mnt/office/master/", "/mnt/office/item/"}),
        onNetwork);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "\r\n次のﾌｫﾙﾀﾞはﾈｯﾄﾜｰｸ上にあります。\r\n  /mnt/office/master/\r\n  /mnt/office/item/"
              "\r\nﾈｯﾄﾜｰｸ上のﾌｫﾙﾀﾞは、同時に1台のﾜｰｸｽﾃｰｼｮﾝからだけ使用してください。"
              "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで同時に使用すると、ﾃﾞｰﾀが壊れることがあります。"
              "\r\n複数のﾜｰｸｽﾃｰｼｮﾝで共有するﾏｽﾀと品名ﾏｽﾀは、ﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰに置いてください"
              "（初期設定のﾏｽﾀ、品名ﾏｽﾀ管理の「ｻｰﾊﾞｰ...」）。");
}

TEST(NetworkFolders, AServerLocationIsNeverAskedAbout) {
    std::vector<std::string> asked;
    // Says yes to whatever it is asked and records it, so an empty list proves that the server
    // address was skipped before the check, not cleared by it.
    const auto onNetwork = [&asked](const std::string& folder) -> std::optional<bool> {
        asked.push_back(folder);
        return true;
    };
    EXPECT_EQ(shell::NetworkFolderWarning(places({"postgresql://office/ze?schema=master"}), onNetwork),
              std::nullopt);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
