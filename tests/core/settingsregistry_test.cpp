// The option values of the registry subkey "6.0": defaults of a missing key, the stored forms
// (decimal texts, 4-byte colours, 16-byte rectangles and tool-bar layout) and the readers'
// handling of values of the wrong type or length.

#include "core/settingsregistry.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text/cp932.h"
#include "tests/support/tempdir.h"

namespace {

using core::Colour;
using core::SettingsRegistry;
using Bytes = std::vector<std::uint8_t>;

// The registry is kept in a file inside the temporary folder, so each test begins without any
// stored value and leaves nothing behind for the next.
class SettingsRegistryTest : public ::testing::Test {
protected:
    // Each call makes a new object on the same file and key. The tests count on one object seeing
    // what another has written, even when both already exist, and so compare the stored form with
    // what the typed readers return.
    settings::Registry raw() const { return settings::Registry(dir_ / "registry.ini", core::kRegistryKey); }
    SettingsRegistry reg() const { return SettingsRegistry(raw()); }

    TempDir dir_;
};

TEST_F(SettingsRegistryTest, MissingKeyGivesEveryDefault) {
    // Nothing has been written yet, so each reader has to fall back: some on a fixed default,
    // which is true for `HinUBFlg` and `StBar`, the others on no value at all.
    const auto r = reg();
    EXPECT_EQ(r.IniFName(), 0);
    EXPECT_FALSE(r.DEdit());
    EXPECT_EQ(r.KakeKu(), 0);
    EXPECT_EQ(r.SumStr(), "小      計");
    EXPECT_TRUE(r.HinUBFlg());
    EXPECT_FALSE(r.HinRTFlg());
    EXPECT_FALSE(r.HinPic());
    EXPECT_EQ(r.GyoFColor(), core::colour::White);
    EXPECT_EQ(r.GyoBColor(), core::colour::Maroon);
    EXPECT_FALSE(r.GyoBold());
    EXPECT_EQ(r.Gide2Col(), 0);
    EXPECT_FALSE(r.AutoG());
    EXPECT_TRUE(r.StBar());
    EXPECT_FALSE(r.GrpFlg());
    // From here on a missing value is reported as such, which leaves the choice of a substitute to
    // the caller.
    EXPECT_EQ(r.HinFont(), std::nullopt);
    EXPECT_EQ(r.HinFSize(), std::nullopt);
    EXPECT_EQ(r.KenFont(), std::nullopt);
    EXPECT_EQ(r.KenFSize(), std::nullopt);
    EXPECT_EQ(r.CodeFont(), std::nullopt);
    EXPECT_EQ(r.CodeFSize(), std::nullopt);
    EXPECT_EQ(r.CodeFColor(), std::nullopt);
    EXPECT_EQ(r.CodeBColor(), std::nullopt);
    EXPECT_EQ(r.CodeFSColor(), std::nullopt);
    EXPECT_EQ(r.ZaiFont(), std::nullopt);
    EXPECT_EQ(r.ZaiFSize(), std::nullopt);
    EXPECT_EQ(r.ZaiFColor(), std::nullopt);
    EXPECT_EQ(r.ZaiBColor(), std::nullopt);
    EXPECT_EQ(r.ZaiFSColor(), std::nullopt);
    EXPECT_EQ(r.Gide1Rect(), std::nullopt);
    EXPECT_EQ(r.Gide2Rect(), std::nullopt);
    EXPECT_EQ(r.BarInfo(), std::nullopt);
}

TEST_F(SettingsRegistryTest, IntegersAndFlagsAreDecimalTexts) {
    auto r = reg();
    r.setIniFName(2);
    r.setDEdit(true);
    r.setHinUBFlg(false);
    r.setStBar(false);
    r.setGide2Col(7);
    r.setKenFSize(12);
    const auto store = raw();
    struct Case {
        const char* name;
        const char* text;
    };
    for (const auto& c : {Case{"IniFName", "2"}, Case{"DEdit", "1"}, Case{"HinUBFlg", "0"},
                          Case{"StBar", "0"}, Case{"Gide2Col", "7"}, Case{"KenFSize", "12"}}) {
        // The type is checked as well as the text, because the readers also accept a value stored
        // as an integer and would not show the difference.
        EXPECT_EQ(store.valueType(core::kRegistrySection, c.name), settings::ValueType::String) << c.name;
        EXPECT_EQ(store.readString(core::kRegistrySection, c.name), c.text) << c.name;
    }
    EXPECT_EQ(r.IniFName(), 2);
    EXPECT_TRUE(r.DEdit());
    EXPECT_FALSE(r.HinUBFlg());
    EXPECT_FALSE(r.StBar());
    EXPECT_EQ(r.Gide2Col(), 7);
    EXPECT_EQ(r.KenFSize(), 12);
}

TEST_F(SettingsRegistryTest, ValuesWrittenByOtherProgramsAsIntegersOrTextsAreRead) {
    auto store = raw();
    store.writeInteger(core::kRegistrySection, "AutoG", 1);
    // Blanks around the number are ignored.
    store.writeString(core::kRegistrySection, "HinFSize", " 10 ");
    store.writeString(core::kRegistrySection, "IniFName", "abc");  // not a number: the default
    const auto r = reg();
    EXPECT_TRUE(r.AutoG());
    EXPECT_EQ(r.HinFSize(), 10);
    EXPECT_EQ(r.IniFName(), 0);
}

TEST_F(SettingsRegistryTest, KakeKuAndKakekuAreOneValue) {
    auto store = raw();
    // Value names match without regard to case, so the reader of `KakeKu` finds this spelling.
    store.writeString(core::kRegistrySection, "Kakeku", "4");
    auto r = reg();
    EXPECT_EQ(r.KakeKu(), 4);
    r.setKakeKu(2);
    EXPECT_EQ(store.readString(core::kRegistrySection, "Kakeku"), "2");
    // The setter has to overwrite the value under its existing spelling; a second entry would
    // leave two competing numbers.
    EXPECT_EQ(store.valueNames(core::kRegistrySection).size(), 1u);
}

TEST_F(SettingsRegistryTest, ColourCountsOnlyWhenExactlyFourBytes) {
    auto store = raw();
    // The lowest byte comes first, so 11 22 33 00 reads as 0x332211.
    store.writeBinary(core::kRegistrySection, "GyoFColor", Bytes{0x11, 0x22, 0x33, 0x00});
    // Three bytes are too few and five too many. Neither is padded or cut: a colour with a default
    // reads that default, one without reads no value.
    store.writeBinary(core::kRegistrySection, "GyoBColor", Bytes{0x11, 0x22, 0x33});
    store.writeBinary(core::kRegistrySection, "CodeFColor", Bytes{0x11, 0x22, 0x33, 0x00, 0x00});
    // These bytes make 0x80000008. The high bit marks a system colour number, here the window
    // text, and must survive the reading.
    store.writeBinary(core::kRegistrySection, "CodeBColor", Bytes{0x08, 0x00, 0x00, 0x80});
    store.writeString(core::kRegistrySection, "ZaiFColor", "255");  // a text is no colour
    const auto r = reg();
    EXPECT_EQ(r.GyoFColor(), 0x332211);
    EXPECT_EQ(r.GyoBColor(), core::colour::Maroon);
    EXPECT_EQ(r.CodeFColor(), std::nullopt);
    EXPECT_EQ(r.CodeBColor(), core::colour::WindowText);
    EXPECT_EQ(r.ZaiFColor(), std::nullopt);
}

TEST_F(SettingsRegistryTest, ColourIsWrittenAsFourLittleEndianBytes) {
    auto r = reg();
    r.setZaiFSColor(0x00C0FFEE);
    // A system colour is stored as its number, 0x80000005, and not as the shade it stands for on
    // the screen.
    r.setGyoBColor(core::colour::Window);
    EXPECT_EQ(raw().readBinary(core::kRegistrySection, "ZaiFSColor"), (Bytes{0xEE, 0xFF, 0xC0, 0x00}));
    EXPECT_EQ(raw().readBinary(core::kRegistrySection, "GyoBColor"), (Bytes{0x05, 0x00, 0x00, 0x80}));
    EXPECT_EQ(r.ZaiFSColor(), 0x00C0FFEE);
}

TEST_F(SettingsRegistryTest, RectangleIsSixteenBytesLeftTopRightBottom) {
    auto store = raw();
    // left -8, top 100, right 300, bottom 0x01020304
    const Bytes bytes{0xF8, 0xFF, 0xFF, 0xFF, 0x64, 0x00, 0x00, 0x00,
                      0x2C, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
    store.writeBinary(core::kRegistrySection, "Gide1Rect", bytes);
    // One byte short: the rectangle is dropped as a whole, not read with three good sides.
    store.writeBinary(core::kRegistrySection, "Gide2Rect", Bytes(bytes.begin(), bytes.end() - 1));
    auto r = reg();
    // The four numbers are signed: F8 FF FF FF is -8, as for a window partly beyond the left edge,
    // and 2C 01 00 00 is 300.
    EXPECT_EQ(r.Gide1Rect(), (core::WindowRect{-8, 100, 300, 0x01020304}));
    EXPECT_EQ(r.Gide2Rect(), std::nullopt);
    r.setGide2Rect({-8, 100, 300, 0x01020304});
    EXPECT_EQ(store.readBinary(core::kRegistrySection, "Gide2Rect"), bytes);
}

TEST_F(SettingsRegistryTest, ToolBarLayoutWords) {
    // captions 1; bands 0 and 3 start rows (1001); bands 0, 1, 2, 4 visible (10111); band words
    // tool bar × 10000 + width: 10120, 30200, 20080, 50300, 40013.
    const Bytes bytes{0x01, 0x00, 0xE9, 0x03, 0x7F, 0x27, 0x88, 0x27,
                      0xF8, 0x75, 0x70, 0x4E, 0x7C, 0xC4, 0x4D, 0x9C};
    auto store = raw();
    // Eight words of two bytes, low byte first: captions, row starts, visibility, then the five
    // bands. The flags are decimal digits with band 0 in the units, so E9 03 is 1001 and marks
    // bands 0 and 3.
    store.writeBinary(core::kRegistrySection, "BarInfo", bytes);
    auto r = reg();
    const auto layout = r.BarInfo();
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->captions, 1);
    EXPECT_EQ(layout->breaks, 1001);
    EXPECT_EQ(layout->visible, 10111);
    // The words have to be unsigned, since 50300 and 40013 do not fit a signed 16-bit number.
    EXPECT_EQ(layout->bands, (std::array<std::uint16_t, 5>{10120, 30200, 20080, 50300, 40013}));

    // The old value is removed first, so the comparison below can only succeed on bytes that
    // `setBarInfo` wrote itself.
    store.deleteValue(core::kRegistrySection, "BarInfo");
    r.setBarInfo(*layout);
    EXPECT_EQ(store.readBinary(core::kRegistrySection, "BarInfo"), bytes);

    // A shorter value reads with zeros after it; an empty one is no layout.
    store.writeBinary(core::kRegistrySection, "BarInfo", Bytes{0x01, 0x00, 0x01});
    // Unlike colours and rectangles, a short layout is accepted. The third byte is the low half of
    // the row starts and its missing high half counts as 0, giving 1.
    EXPECT_EQ(r.BarInfo(), (core::ToolBarLayout{1, 1, 0, {}}));
    store.writeBinary(core::kRegistrySection, "BarInfo", Bytes{});
    EXPECT_EQ(r.BarInfo(), std::nullopt);
}

TEST_F(SettingsRegistryTest, SumStrKeepsAtMostSixtyFourBytes) {
    auto r = reg();
    // Each of these characters takes two bytes in code page 932, so forty make 80 bytes and the
    // limit of 64 leaves 32 whole characters.
    std::string long40;
    for (int i = 0; i < 40; ++i) {
        long40 += "計";
    }
    r.setSumStr(long40);
    EXPECT_EQ(text::sjisWidth(r.SumStr()), 64u);
    // `substr` counts bytes of the program's own text encoding, hence 32 times the size of one
    // character.
    EXPECT_EQ(r.SumStr(), long40.substr(0, 32 * std::string("計").size()));
    r.setSumStr("");
    EXPECT_EQ(r.SumStr(), "");  // set but empty is not missing
}

TEST_F(SettingsRegistryTest, DeletingGuideValuesKeepsTheOthers) {
    auto r = reg();
    r.setGide1Rect({1, 2, 3, 4});
    r.setGide2Rect({1, 2, 3, 4});
    r.setGide2Col(3);
    r.setCodeFont("IPAGothic");
    r.setCodeFSize(9);
    r.setCodeFColor(1);
    r.setCodeBColor(2);
    r.setCodeFSColor(3);
    r.setZaiFont("IPAGothic");
    r.setZaiFSize(9);
    r.setZaiFColor(1);
    r.setZaiBColor(2);
    r.setZaiFSColor(3);
    r.setKakeKu(5);
    r.setGyoFColor(4);
    // Takes away the guide rectangles and column together with the fonts, sizes and colours of the
    // `Code` and `Zai` groups, thirteen values in all. The two set last belong to neither and have
    // to remain.
    r.deleteGuideValues();
    const auto names = raw().valueNames(core::kRegistrySection);
    EXPECT_EQ(names, (std::vector<std::string>{"KakeKu", "GyoFColor"}));
}

}  // namespace
