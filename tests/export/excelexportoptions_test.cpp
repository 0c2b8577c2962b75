/*
 * Holds the saved text form of the Excel export options to fixed results, and the layout table to
 * its entries. Loading changes an options object that already holds values, so whatever a line
 * fails to give stays as it was. Writing is compared as exact CP932 bytes, and a round trip
 * through a temporary directory joins both directions. The last test fixes writer, paper and
 * orientation for each position in the layout table.
 */
#include "export/excelexportoptions.h"

#include <gtest/gtest.h>

#include "export/excellayouts.h"
#include "platform/text/cp932.h"
#include "tests/support/tempdir.h"

using exports::ExcelExportOptions;

namespace {

std::string sjisLines(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& l : lines) {
        bytes += text::toSjis(l) + "\r\n";
    }
    return bytes;
}

struct LoadCase {
    const char* name;
    std::string file;
    ExcelExportOptions expected;
};

// Starts from the defaults, so a case lists just the fields that its file alters.
ExcelExportOptions with(void (*change)(ExcelExportOptions&)) {
    ExcelExportOptions o;
    change(o);
    return o;
}

TEST(ExcelSettings, LoadsLineByLine) {
    const LoadCase cases[] = {
        {"empty file", "", ExcelExportOptions{}},
        {"three lines", sjisLines({"310101", "拝啓", "敬具"}), with([](ExcelExportOptions& o) {
             // The digits of "310101" in order: layout 3, rules 1, page break 0, sheet per item 1,
             // siki 0, speed1 1. Lines that the file does not have leave their fields at the
             // defaults.
             o.paper = 3;
             o.keisen = true;
             o.pageBreak = false;
             o.sheetPerItem = true;
             o.siki = false;
             o.speed1 = true;
             o.mMoji1 = "拝啓";
             o.mMoji2 = "敬具";
         })},
        {"five characters", sjisLines({"21100"}), with([](ExcelExportOptions& o) {
             o.paper = 2;
             o.sheetPerItem = o.siki = o.speed1 = false;
         })},
        {"six characters", sjisLines({"211000"}), with([](ExcelExportOptions& o) { o.paper = 2; })},
        {"four characters are too short", sjisLines({"7000"}), ExcelExportOptions{}},
        {"layout 9 keeps the layout, takes the flags", sjisLines({"900111"}), with([](ExcelExportOptions& o) {
             // 9 is outside the eight layouts, so paper stays 0, yet the digits after it count: 0,
             // 0, 1, 1, 1. A first character that is no digit, as in "x00111", drops the flags as
             // well.
             o.keisen = o.pageBreak = false;
             o.sheetPerItem = o.siki = o.speed1 = true;
         })},
        {"no digit first: line ignored", sjisLines({"x00111", "挨拶"}),
         with([](ExcelExportOptions& o) { o.mMoji1 = "挨拶"; })},
        {"all eight lines, mode 0 with a title",
         sjisLines({"511111", "一", "二", "三", "次", "計", "前", "0御見積書"}),
         ExcelExportOptions{5, true, true, true, true, true, 0, "御見積書", "一", "二", "三", "次", "計",
                            "前"}},
        {"empty lines empty the edits", sjisLines({"011000", "", "", "", "", "", "", "2"}),
         with([](ExcelExportOptions& o) {
             // An empty line is a value and replaces the default. These three are the texts whose
             // defaults are not empty already.
             o.mMoji1.clear();
             o.jiyo.clear();
             o.kei.clear();
         })},
        {"line 8 with no digit first", sjisLines({"011000", "a", "b", "c", "d", "e", "f", "abc"}),
         with([](ExcelExportOptions& o) {
             o.mMoji1 = "a";
             o.mMoji2 = "b";
             o.mMoji3 = "c";
             o.jiyo = "d";
             o.kei = "e";
             o.zenyo = "f";
         })},
        {"mode digit beyond the list", sjisLines({"011000", "a", "b", "c", "d", "e", "f", "7x"}),
         with([](ExcelExportOptions& o) {
             o.mMoji1 = "a";
             o.mMoji2 = "b";
             o.mMoji3 = "c";
             o.jiyo = "d";
             o.kei = "e";
             o.zenyo = "f";
             // 7 is a digit but no known mode: it becomes -1, and the rest of the line is still
             // taken as the title text.
             o.hyodai = -1;
             o.hyodaiText = "x";
         })},
        {"LF lines and no final break", "111000\n\x8f\xe3", with([](ExcelExportOptions& o) {
             o.paper = 1;
             o.mMoji1 = "上";
         })},
    };
    for (const LoadCase& c : cases) {
        ExcelExportOptions o;
        exports::applyExcelSettings(c.file, o);
        EXPECT_EQ(o, c.expected) << c.name;
    }
}

TEST(ExcelSettings, DefaultsAreTheDialogs) {
    const ExcelExportOptions o;
    EXPECT_EQ(o.paper, 0);
    EXPECT_TRUE(o.keisen && o.pageBreak);
    EXPECT_FALSE(o.sheetPerItem || o.siki || o.speed1);
    EXPECT_EQ(o.hyodai, 2);
    EXPECT_EQ(o.mMoji1, "下記の通りお見積り申し上げます。");
    EXPECT_EQ(o.jiyo, "次\u3000葉\u3000繰\u3000越");
    EXPECT_EQ(o.kei, "合\u3000\u3000計");
    EXPECT_EQ(o.zenyo, "");
}

TEST(ExcelSettings, WritesEightCp932Lines) {
    ExcelExportOptions o;
    o.paper = 2;
    o.hyodai = 0;
    o.hyodaiText = "内訳";
    // Empty texts still take a line each: mMoji2 and mMoji3 after the greeting, zenyo before the
    // last line. That last line joins the mode digit 0 to the title.
    const std::string expected = "211000\r\n" + text::toSjis("下記の通りお見積り申し上げます。") +
                                 "\r\n\r\n\r\n" + text::toSjis("次　葉　繰　越") + "\r\n" +
                                 text::toSjis("合　　計") + "\r\n\r\n0" + "\x93\xe0\x96\xf3" + "\r\n";
    EXPECT_EQ(exports::excelSettingsBytes(o), expected);
}

TEST(ExcelSettings, RoundTripAtTheByteLimits) {
    TempDir dir;
    ExcelExportOptions o;
    o.paper = 7;
    o.keisen = false;
    o.speed1 = true;
    o.hyodai = 0;
    o.hyodaiText = "御見積明細書";                                               // 12 bytes
    // 31 ASCII characters and the half-width ｱ take one byte each, the 16 full-width ones two: 32
    // + 32. In UTF-8 the text is longer, so a limit counted there would cut it.
    o.mMoji1 = std::string(31, 'x') + "ｱ" + "見積り見積り見積り見積り見積り見";  // 64 bytes
    o.mMoji2 = "ﾃｽﾄ";
    o.jiyo = "次葉へ繰り越します次葉へ繰り越";  // 30 bytes
    o.kei = "合計";
    o.zenyo = "前葉より";
    // Stops the test when a sample no longer fills its field exactly, because the round trip would
    // then say nothing about the limits.
    ASSERT_EQ(text::sjisWidth(o.hyodaiText), exports::kHyodaiBytes);
    ASSERT_EQ(text::sjisWidth(o.mMoji1), exports::kMMojiBytes);
    ASSERT_EQ(text::sjisWidth(o.jiyo), exports::kFootTextBytes);
    exports::saveExcelSettings(dir.path(), o);
    ExcelExportOptions read;
    exports::loadExcelSettings(dir.path(), read);
    EXPECT_EQ(read, o);

    ExcelExportOptions untouched;
    exports::loadExcelSettings(dir / "missing", untouched);
    EXPECT_EQ(untouched, ExcelExportOptions{});
}

TEST(ExcelLayouts, TheEightLayouts) {
    using exports::ExcelWriter;
    const struct {
        ExcelWriter writer;
        // Tells two layouts of one writer apart: A4Landscape has 1 at index 0 and 0 at index 1,
        // B5Landscape has 0 at index 5 and 1 at index 7.
        int argument;
        int paper;
        sheet::Orientation orientation;
    } expected[] = {
        {ExcelWriter::A4Landscape, 1, 9, sheet::Orientation::Landscape},
        {ExcelWriter::A4Landscape, 0, 9, sheet::Orientation::Landscape},
        {ExcelWriter::A4PortraitRemarks, -1, 9, sheet::Orientation::Portrait},
        {ExcelWriter::A4Portrait, -1, 9, sheet::Orientation::Portrait},
        {ExcelWriter::B5Portrait, -1, 13, sheet::Orientation::Portrait},
        {ExcelWriter::B5Landscape, 0, 13, sheet::Orientation::Landscape},
        {ExcelWriter::B5LandscapeCover, -1, 13, sheet::Orientation::Landscape},
        {ExcelWriter::B5Landscape, 1, 13, sheet::Orientation::Landscape},
    };
    // The bound comes from the layout table, so `expected` needs a row for each entry, in the same
    // order.
    for (int i = 0; i < exports::kExcelLayoutCount; ++i) {
        const auto& layout = exports::kExcelLayouts[i];
        EXPECT_EQ(layout.writer, expected[i].writer) << i;
        EXPECT_EQ(layout.splitNameSpec, expected[i].argument) << i;
        EXPECT_EQ(layout.paper, expected[i].paper) << i;
        EXPECT_EQ(layout.orientation, expected[i].orientation) << i;
    }
    EXPECT_EQ(exports::kExcelLayouts[6].caption, "Ｂ5横備考つき（表紙別）");
}

}  // namespace
