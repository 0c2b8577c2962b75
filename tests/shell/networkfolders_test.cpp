#include "shell/networkfolders.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(NetworkFolders, OneMessageNamesEachSharedFolderOnce) {
    const std::set<std::string> network = {"/mnt/office/master/", "/mnt/office/item/"};
    const auto onNetwork = [&network](const std::string& folder) -> std::optional<bool> {
        if (folder == "/unknown/") {
            return std::nullopt;
        }
        return network.count(folder) > 0;
    };
    EXPECT_EQ(shell::NetworkFolderWarning({"/home/u/work/", "/unknown/", ""}, onNetwork), std::nullopt);
    // The item master may be the master folder itself: named once.
    const auto text = shell::NetworkFolderWarning(
        {"/home/u/work/", "/mnt/office/master/", "/mnt/office/master/", "/mnt/office/item/"}, onNetwork);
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
    const auto onNetwork = [&asked](const std::string& folder) -> std::optional<bool> {
        asked.push_back(folder);
        return true;
    };
    EXPECT_EQ(shell::NetworkFolderWarning({"postgresql://office/ze?schema=master"}, onNetwork), std::nullopt);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
