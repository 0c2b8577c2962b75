#include "shell/filename.h"

#include <gtest/gtest.h>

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
