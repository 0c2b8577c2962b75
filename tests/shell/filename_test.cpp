#include "shell/filename.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(FileName, RefusedCharacters) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"見積書001", true},
        {"ソフト", true},          // ソ is 0x83 0x5C in CP932
        {"表示", true},            // 表 is 0x95 0x5C
        {"ﾃｽﾄ ｿﾞﾙﾃ.mi6", true},    // half-width katakana, blank and dot
        {"全角＼／：＊？", true},  // full-width forms are other characters
        {"", true},
        {"a,b", false},
        {"a\\b", false},
        {"a/b", false},
        {"c:", false},
        {"a;b", false},
        {"*", false},
        {"what?", false},
        {"<x>", false},
        {"a|b", false},
        {"\"q\"", false},
        {"見積,", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::isValidFileName(c.name), c.valid) << c.name;
    }
}

}  // namespace

namespace {

// The save dialog's file-type change: older estimate types put their extension on the name; a
// dialog that saves exports or the current format is left alone, whatever type is picked.
TEST(FileName, SaveDialogTypeChange) {
    const std::vector<std::string> older = {"見積ゾルテV5 (*.mi5)", "見積ゾルテV4 (*.mi4)",
                                            "見積ゾルテV3 (*.mi3)", "全てのﾌｧｲﾙ (*.*)"};
    const std::vector<std::string> current = {"見積ｿﾞﾙﾃ 6 (*.mi6)"};
    const std::vector<std::string> exports = {"ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)", "CSV (ｶﾝﾏ区切り) (*.csv)",
                                              "webﾍﾟｰｼﾞ (*.htm)", "全てのﾌｧｲﾙ (*.*)"};
    const std::vector<std::string> spreadsheet = {"ｴｸｾﾙﾌｧｲﾙ (*.xls)"};
    const std::vector<std::string> mixed = {"見積ゾルテV5 (*.mi5)", "CSV (*.csv)"};
    struct Case {
        const std::vector<std::string>* filters;
        int index;
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {&older, 1, "/home/u/工事.mi6", "工事.mi5"},
        {&older, 2, "工事.mi5", "工事.mi4"},
        {&older, 3, "工事", "工事.mi3"},
        {&older, 4, "工事.mi3", "工事"},
        {&older, 0, "a.b.mi6", "a.b"},
        {&current, 1, "見積.mi6", std::nullopt},
        {&exports, 2, "x", std::nullopt},
        {&exports, 1, "x.csv", std::nullopt},
        {&spreadsheet, 1, "工事", std::nullopt},
        {&mixed, 1, "x", std::nullopt},
        {nullptr, 1, "x", std::nullopt},
    };
    const std::vector<std::string> none;
    for (const Case& c : cases) {
        EXPECT_EQ(shell::SaveDialogTypeName(c.name, c.filters != nullptr ? *c.filters : none, c.index),
                  c.expected)
            << c.name << " " << c.index;
    }
}

}  // namespace
