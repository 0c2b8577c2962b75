#include "core/deletespaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DeleteSpacesTest, RemovesBothBlanks) {
    struct Case {
        std::string text;
        std::string stripped;
    };
    const std::vector<Case> cases = {
        {"品名　規格 寸法", "品名規格寸法"},
        {"　 単　価 ", "単価"},
        {"", ""},
        {"　　", ""},
        {"abc", "abc"},
        // In code page 932 "求" is 8B 81 and "@" is 40: the bytes 81 40 straddle two characters
        // and are not a full-width blank.
        {"求@ 求", "求@求"},
        // The other width-less or wide spaces are not blanks here.
        {"a\tb\u00a0c", "a\tb\u00a0c"},
    };
    for (Case c : cases) {
        std::string text = c.text;
        core::DeleteSpaces(text);
        EXPECT_EQ(text, c.stripped) << c.text;
    }
}

}  // namespace
