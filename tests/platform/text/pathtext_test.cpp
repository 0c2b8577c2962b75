#include "platform/text/pathtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "見積.mi6" as a Windows program writes the name: CP932 bytes.
const std::string kSjisName = "\x8C\xA9\x90\xCF.mi6";

TEST(PathText, KeepsEveryByteOfAPathThroughItsText) {
    struct Case {
        std::string path;
        std::string text;  // what a text field stores
    };
    const Case cases[] = {
        {"/home/user/a.mi6", "/home/user/a.mi6"},
        {"/home/見積/工事.mi6", "/home/見積/工事.mi6"},
        {"/w/" + kSjisName, "/w/\uF78C\uF7A9\uF790\uF7CF.mi6"},
        {"/見積/" + kSjisName, "/見積/\uF78C\uF7A9\uF790\uF7CF.mi6"},
        // A genuine character of the escape range is escaped too, byte by byte.
        {"/w/\uF790.mi6", "/w/\uF7EF\uF79E\uF790.mi6"},
        {"/w/\uF77F\uF800", "/w/\uF77F\uF800"},  // just outside the range: kept
        // Broken sequences: a cut character, an overlong "/", an encoded surrogate.
        {"/w/\xE8\xA6", "/w/\uF7E8\uF7A6"},
        {"/w/\xC0\xAF", "/w/\uF7C0\uF7AF"},
        {"/w/\xED\xA0\x80", "/w/\uF7ED\uF7A0\uF780"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::pathToText(c.path), c.text) << c.path;
        EXPECT_EQ(text::pathFromText(c.text), c.path) << c.path;
    }
    // Bytes that are no text of pathToText (a path stored raw) come back as they are.
    EXPECT_EQ(text::pathFromText("/w/" + kSjisName), "/w/" + kSjisName);
}

TEST(PathText, ShowsNamesThatAreNotUtf8AsShiftJis) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/w/" + kSjisName, "/w/見積.mi6"},       {text::pathToText("/w/" + kSjisName), "/w/見積.mi6"},
        {"/見積/" + kSjisName, "/見積/見積.mi6"},  // each name on its own
        {"/w/a\x81.mi6", "/w/a\uFFFD.mi6"},        // a lead byte without its trail
        {"/home/user/a.mi6", "/home/user/a.mi6"}, {kSjisName, "見積.mi6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::displayPath(c.path), c.shown) << c.path;
    }
}

}  // namespace
