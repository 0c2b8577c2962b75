#include "platform/text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes beyond ASCII: a Shift-JIS name ("ﾚﾎﾟｰﾄ" and "表"), UTF-8 "Ｒ" and "é", and 0xC0, which a
// Latin-1 locale would lower-case.
const std::string kNonAscii = "\xDA\xCE\xDF\xB0\xC4\x95\x5C\xEF\xBC\xB2\xC3\xA9\xC0";

TEST(Ascii, OnlyAsciiLettersChangeCase) {
    // The neighbours of the letter ranges ('@' '[' '`' '{') stay as they are.
    EXPECT_EQ(text::lowerAscii("@AZ[`az{ M8HIN.DB " + kNonAscii), "@az[`az{ m8hin.db " + kNonAscii);
    EXPECT_EQ(text::upperAscii("@AZ[`az{ m8hin.db " + kNonAscii), "@AZ[`AZ{ M8HIN.DB " + kNonAscii);
    EXPECT_EQ(text::lowerAscii('Q'), 'q');
    EXPECT_EQ(text::upperAscii('\xC0'), '\xC0');
}

TEST(Ascii, EqualsNoCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"fHinCD", "FHINCD", true},
        {"", "", true},
        {"M8HINMEI", "m8hinme", false},  // a prefix is not the name
        {"@", "`", false},               // 32 apart, but no letters
        {"[", "{", false},
        {"ｺｰﾄﾞ", "ｺｰﾄﾞ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::equalsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(Ascii, Digits) {
    EXPECT_TRUE(text::allDigits("0123456789"));
    EXPECT_TRUE(text::allDigits(""));  // callers that refuse an empty text say so themselves
    for (const char* s : {"12a", "/", ":", " 1", "1.5", "-1", "\xEF\xBC\x91"}) {
        EXPECT_FALSE(text::allDigits(s)) << s;
    }
    EXPECT_TRUE(text::isDigit('0'));
    EXPECT_TRUE(text::isDigit('9'));
    EXPECT_FALSE(text::isDigit('/'));
    EXPECT_FALSE(text::isDigit(':'));
}

}  // namespace
