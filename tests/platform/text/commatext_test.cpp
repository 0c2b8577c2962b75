#include "platform/text/commatext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cp932.h"

namespace {

using Items = std::vector<std::string>;

// "表" in CP932: its trail byte is 0x5C, the backslash.
const std::string kHyo = "\x95\x5C";

TEST(CommaText, SplitsLinesAsTheSettingsFilesHoldThem) {
    struct Case {
        std::string line;
        Items items;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"a,b\"", {"a,b"}},
        {"  a b", {"a", "b"}},  // leading blanks skipped, an unquoted blank separates
        {"a\tb\x01"
         "c",
         {"a", "b", "c"}},  // control characters separate too
        {"a , b", {"a", "b"}},
        {"a,", {"a", ""}},  // a comma at the very end adds an empty item
        {"a, ", {"a"}},     // not at the very end: nothing
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"\"\"", {""}},
        {"", {}},
        {"   ", {}},
        {"\"open", {"open"}},  // a missing closing quote ends at the line's end
        {"\"ab\"cd", {"ab", "cd"}},
        {"a\0b", {"a"}},
        {kHyo + "," + kHyo + "x", {kHyo, kHyo + "x"}},
        {"\"" + kHyo + "\"\"\"", {kHyo + "\""}},
        {"1001,\"\x95\x69\x96\xBC A\",80", {"1001", "\x95\x69\x96\xBC A", "80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(text::splitCommaText(c.line), c.items);
    }
}

TEST(CommaText, JoinsItemsAndReadsThemBack) {
    struct Case {
        Items items;
        std::string line;
    };
    const Case cases[] = {
        {{"a", "b"}, "a,b"},
        {{"a b"}, "\"a b\""},
        {{"x\ty"}, "\"x\ty\""},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{""}, "\"\""},   // a lone empty item
        {{"", ""}, ","},  // empty items otherwise are nothing
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        {{}, ""},
        {{kHyo, "項目名"}, kHyo + ",項目名"},
        {{kHyo + "\""}, "\"" + kHyo + "\"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(text::joinCommaText(c.items), c.line);
        if (!c.items.empty()) {
            EXPECT_EQ(text::splitCommaText(c.line), c.items);
        }
    }
}

TEST(Cp932, StrictDecodingRefusesBytesThatAreNotCp932) {
    EXPECT_EQ(text::fromSjisStrict("\x95\x69\x96\xBC"), "品名");
    EXPECT_EQ(text::fromSjisStrict("abc"), "abc");
    EXPECT_EQ(text::fromSjisStrict("\xB1\xB2"), "ｱｲ");
    EXPECT_FALSE(text::fromSjisStrict("a\x95"));  // a lead byte cut off
    EXPECT_FALSE(
        text::fromSjisStrict("\x80"
                             "abc"));  // no character
    EXPECT_FALSE(text::fromSjisStrict("\xFF"));
}

}  // namespace
