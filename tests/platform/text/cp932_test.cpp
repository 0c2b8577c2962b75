#include "platform/text/cp932.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CodePair {
    const char* sjis;
    const char* utf8;
};

// Byte pairs where plain Shift-JIS and code page 932 part ways, plus the one-byte katakana.
TEST(Cp932, DecodesAndEncodesTheCodePage932Forms) {
    const CodePair cases[] = {
        {"\x5C", "\\"},                // backslash, not the yen sign
        {"\x81\x7C", "\xEF\xBC\x8D"},  // U+FF0D full-width hyphen-minus
        {"\x81\x60", "\xEF\xBD\x9E"},  // U+FF5E full-width tilde
        {"\x87\x40", "\xE2\x91\xA0"},  // U+2460 circled one (NEC row 13)
        {"\xB1", "\xEF\xBD\xB1"},      // half-width katakana A, one byte
        {"\x8C\xA9\x90\xCF", "見積"},
        {"\xFA\x40", "\xE2\x85\xB0"},  // U+2170 small roman one (IBM extension)
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::fromSjis(c.sjis), c.utf8) << c.utf8;
        EXPECT_EQ(text::toSjis(c.utf8), c.sjis) << c.utf8;
    }
}

TEST(Cp932, InvalidBytesDecodeToReplacementCharacters) {
    EXPECT_EQ(text::fromSjis("a\x81"), "a\xEF\xBF\xBD");       // lead byte cut off at the end
    EXPECT_EQ(text::fromSjis("\x81\x20z"), "\xEF\xBF\xBD z");  // invalid trail byte
    EXPECT_EQ(text::fromSjis(std::string("\xFF\xFF", 2)).size(), 6u);
}

// Texts far longer than one conversion buffer, so that conversions resume where the buffer filled.
TEST(Cp932, LongTextsSurviveTheRoundTripAndEveryBadByteIsMarked) {
    std::string utf8;
    while (utf8.size() < (1u << 20))
        utf8 += "見積ｱa\\～①髙 ";
    const std::string sjis = text::toSjis(utf8);
    EXPECT_EQ(sjis.size(), text::sjisWidth(utf8));
    EXPECT_EQ(text::fromSjis(sjis), utf8);

    std::string damaged;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        damaged += "\x8C\xA9\xFF";
        expected += "見\xEF\xBF\xBD";
    }
    EXPECT_EQ(text::fromSjis(damaged), expected);
}

TEST(Cp932, UnencodableCharacterIsReportedOrSubstituted) {
    try {
        text::toSjis("a😀b");
        FAIL() << "no error for an unencodable character";
    } catch (const text::EncodingError& e) {
        EXPECT_EQ(e.character(), "😀");
    }
    EXPECT_EQ(text::toSjisLossy("a😀b"), "a?b");
    EXPECT_EQ(text::firstUnencodable("見積😀"), std::optional<std::string>("😀"));
    EXPECT_EQ(text::firstUnencodable("見積ｱ"), std::nullopt);
}

TEST(Cp932, WidthCountsBytesAndFittingNeverSplitsACharacter) {
    EXPECT_EQ(text::sjisWidth("ab"), 2u);
    EXPECT_EQ(text::sjisWidth("見積ｱ"), 5u);
    EXPECT_EQ(text::fitSjis("見積書", 5), "見積");
    EXPECT_EQ(text::fitSjis("見積書", 6), "見積書");
    EXPECT_EQ(text::fitSjis("ｱｲ見", 3), "ｱｲ");
    EXPECT_EQ(text::fitSjis("abc", 0), "");
    EXPECT_EQ(text::cutSjisBytes("\x8C\xA9\x90\xCF", 3), "\x8C\xA9");
}

// A width is remembered by the character: bytes that only look like one (an overlong form, a
// cut or bad continuation byte) are no character, whichever comes first.
TEST(Cp932, MalformedBytesAreNotTakenForTheCharacterTheyResemble) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(text::sjisWidth("§α見"), 6u) << round;
        EXPECT_EQ(text::sjisWidth("\xE0\x82\xA7"), 1u) << round;  // § in three bytes
        EXPECT_EQ(text::sjisWidth("\xC2\x27"), 1u) << round;      // § with its second byte not one
        EXPECT_EQ(text::sjisWidth("\xE8\xA6"), 1u) << round;      // 見 cut short
        EXPECT_EQ(text::sjisWidth("\xF0\x9F\x98\x80"), 1u) << round;
    }
}

TEST(Cp932, FixedSlotsArePaddedWithZerosAndReadToTheFirstZero) {
    char slot[6];
    std::memset(slot, 'x', sizeof slot);
    text::writeSlot(slot, sizeof slot, "見積");
    EXPECT_EQ(std::string(slot, 6), std::string("\x8C\xA9\x90\xCF\0\0", 6));
    EXPECT_EQ(text::readSlot(slot, sizeof slot), "見積");

    char full[4];
    text::writeSlot(full, sizeof full, "見積書");  // no terminator when the text fills the slot
    EXPECT_EQ(std::string(full, 4), "\x8C\xA9\x90\xCF");
    EXPECT_EQ(text::readSlot(full, sizeof full), "見積");

    char odd[3];
    text::writeSlot(odd, sizeof odd, "見積");  // the second character does not fit whole
    EXPECT_EQ(std::string(odd, 3), std::string("\x8C\xA9\0", 3));
}

TEST(Cp932, FullWidthNumbersBecomeHalfWidth) {
    EXPECT_EQ(text::toHalfWidthNumber("－１，２３４．５"), "-1,234.5");
    EXPECT_EQ(text::toHalfWidthNumber("＋０　円"), "+0 円");
}

TEST(Cp932, TextsCompareInCodePageByteOrder) {
    // Full-width A (0x8260) sorts before 見 (0x8CA9) in CP932, after it in Unicode and UTF-8.
    EXPECT_LT(text::compareSjis("Ａ", "見"), 0);
    EXPECT_GT(text::compareSjis("見", "Ａ"), 0);
    EXPECT_LT(text::compareSjis("あ", "ｱ"), 0);
    EXPECT_LT(text::compareSjis("A", "ｱ"), 0);
    EXPECT_EQ(text::compareSjis("見積", "見積"), 0);
    EXPECT_LT(text::compareSjis("ab", "abc"), 0);
}

}  // namespace
