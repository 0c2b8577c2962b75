// The item text export: the fixed, tab and CSV files against bytes laid out field by field, the
// code range and the settings file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masters/itemtextexport.h"
#include "platform/text/cp932.h"
#include "tests/support/itemtext_fixture.h"
#include "tests/support/stoppingprogress.h"

namespace {

using masters::HinOutColumn;
using masters::HinOutKind;

// A field of a fixed record: its bytes padded with blanks to the width.
std::string slot(const std::string& sjis, std::size_t width) {
    // The width counts bytes, so 品名Ａ takes 6 of its 80 and gets 74 blanks. The subtraction is
    // unsigned: a text longer than its width would wrap to a huge count and make the string
    // constructor throw, so each value passed here must fit its slot.
    return sjis + std::string(width - sjis.size(), ' ');
}

class ItemTextExportTest : public ::testing::Test, public ItemTextFixture {
protected:
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_masters"); }

    db::Table& items() {
        // Opened on first use, so a test can add its rows before the table is opened. Later calls
        // hand back the same open table, with whatever range and position it has.
        if (!items_.active()) {
            items_.open();
        }
        return items_;
    }

    // Base classes are constructed before members, so dbm_ already exists when this initializer
    // reads its session.
    db::Table items_{dbm_->Session2, "ZOLTHIN6", "M8HINMEI.DB"};
};

TEST_F(ItemTextExportTest, DefaultFixedRecordsFollowTheOfferedLayout) {
    addItem({{"fCD", 1001},
             {"fMei", "品名Ａ"},
             {"fTani", "個"},
             {"fTanka", 1234.5},
             {"fGenka", 1000.0},
             {"fKake1", 0.25},
             {"fHinsyu", 12},
             {"fHinban", "X-1"},
             {"fRi2", 7},
             {"fTeika", 2000.0}});
    // With nothing but a code, this row shows what empty fields turn into and where the second
    // record starts.
    addItem({{"fCD", 1002}});
    const masters::HinOutSettings defaults = masters::DefaultHinOutSettings();
    ASSERT_EQ(defaults.recLn, "471");
    // The last argument, 3, comes from no table field set here: it fills the fHikCD column of both
    // records, which is why a 3 stands at offset 227 of each. The argument before it asks for CR
    // LF, whose two bytes count within the 471.
    const std::string file = masters::BuildFixedFile(items(), masters::FixedColumns(defaults.rows),
                                                     masters::FixedRecordLength(defaults.recLn), true, 3);

    // Offsets: fCD 0 (5), fMei 5 (80), fTani 85 (4), fTanka 89 (10), fGenka 99, fKake1-5 109-149,
    // fHinsyu 159 (4), fHinban 163 (64), fHikCD 227 (4), fURL 231 (128), fTiiki 359 (20), fExpCD1 379
    // (32), fExpCD2 411 (18), fHokyu 429 (10), fRi1 439, fRi2 449, fTeika 459 (10), CR LF 469.
    std::string first = slot("1001", 5) + slot("\x95\x69\x96\xBC\x82\x60", 80) + slot("\x8C\xC2", 4) +
                        slot("1234.5", 10) + slot("1000", 10) + slot("0.25", 10) + std::string(40, ' ') +
                        slot("12", 4) + slot("X-1", 64) + slot("3", 4) +
                        std::string(128 + 20 + 32 + 18, ' ') + std::string(10 + 10, ' ') + slot("7", 10) +
                        slot("2000", 10) + "\r\n";
    ASSERT_EQ(first.size(), 471u);
    EXPECT_EQ(file.substr(0, 471), first);
    ASSERT_EQ(file.size(), 942u);
    EXPECT_EQ(file.substr(471, 5), "1002 ");
    EXPECT_EQ(file.substr(471 + 227, 4), "3   ");
    EXPECT_EQ(file.substr(940), "\r\n");
}

TEST_F(ItemTextExportTest, FixedValuesAreCutAtACharacterBoundaryAndRecordsPadded) {
    addItem({{"fCD", 1001}, {"fMei", "品名"}, {"fTanka", 123456.75}});
    struct Case {
        std::vector<HinOutColumn> columns;
        int recordLength;
        bool crlf;
        std::string bytes;
    };
    // The record length includes the line end. The first case is 3 + 2 + 2 = 7 bytes, with code
    // 1001 cut to 10. In the second, one blank fills the width of 5 and three more bring the
    // record to 8. The fourth writes 8 bytes plus CR LF against a length of 4; its literal is
    // split because the digits 1001 directly after the hex escape BC would be read as part of that
    // escape.
    const Case cases[] = {
        // Three bytes hold one double-byte character and a blank, never half of the second.
        {{{"fMei", 3}, {"fCD", 2}}, 7, true, "\x95\x69 10\r\n"},
        {{{"fMei", 5}}, 8, false, "\x95\x69\x96\xBC    "},
        {{{"fTanka", 4}}, 6, true, "1234\r\n"},
        // A record longer than the record length is written whole.
        {{{"fMei", 4}, {"fCD", 4}},
         4,
         true,
         "\x95\x69\x96\xBC"
         "1001\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(masters::BuildFixedFile(items(), c.columns, c.recordLength, c.crlf, std::nullopt), c.bytes);
    }
}

TEST_F(ItemTextExportTest, DelimitedFilesQuoteCsvValuesAndRefuseTabsInTabFiles) {
    addItem({{"fCD", 1001}, {"fMei", "鉄筋,D10"}, {"fTanka", 10.0}});
    addItem({{"fCD", 1002}, {"fMei", "3\"板"}, {"fHinban", "P"}});
    addItem({{"fCD", 1003}, {"fMei", "普通"}, {"fTani", "m"}});
    const std::vector<HinOutColumn> columns = {{"fCD", 0}, {"fMei", 0}, {"fTanka", 0}, {"fHikCD", 0}};
    // Quotes appear where a value holds a comma or a quote, and an inner quote is doubled; 普通
    // stays bare. A missing price still leaves its empty item, so each line keeps four.
    EXPECT_EQ(text::fromSjis(masters::BuildDelimitedFile(items(), columns, HinOutKind::Csv, 2)),
              "1001,\"鉄筋,D10\",10,2\r\n1002,\"3\"\"板\",,2\r\n1003,普通,,2\r\n");
    // Without a number for fHikCD its item is empty, but the tab before it is still written.
    // Commas and quotes go out unchanged, so a tab inside a value could not be told from a
    // separator.
    EXPECT_EQ(text::fromSjis(masters::BuildDelimitedFile(items(), columns, HinOutKind::Tab, std::nullopt)),
              "1001\t鉄筋,D10\t10\t\r\n1002\t3\"板\t\t\r\n1003\t普通\t\t\r\n");

    db::Table& t = items();
    ASSERT_TRUE(t.findKey({1002}));
    t.edit();
    t.field("fMei").setString("a\tb");
    t.post();
    // Caught by hand instead of with EXPECT_THROW because the message matters: it has to name the
    // code of the row and the heading of the column, so that the user can find the value.
    try {
        masters::BuildDelimitedFile(items(), columns, HinOutKind::Tab, std::nullopt);
        FAIL() << "a tab inside a value was written";
    } catch (const masters::HinOutError& e) {
        EXPECT_NE(std::string(e.what()).find("1002"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("品名"), std::string::npos);
    }
}

// The export counts the rows of the range; a stop ends it before a byte is handed back.
TEST_F(ItemTextExportTest, TheProgressCountsTheRowsAndAStopEndsTheBuild) {
    for (const int code : {1001, 1002, 1003, 2001}) {
        addItem({{"fCD", code}, {"fMei", "品"}});
    }
    const std::vector<HinOutColumn> columns = {{"fCD", 5}, {"fMei", 4}};
    db::Table& t = items();
    // The range leaves out 2001, so three of the four rows count. It stays set on the table for
    // the stopped builds further down.
    t.setRange({1001}, {1999});
    {
        testsupport::StoppingProgress counting;
        // Each record is 5 + 4 bytes of columns and 2 of CR LF, hence 11.
        EXPECT_EQ(masters::BuildFixedFile(t, columns, 11, true, std::nullopt, &counting).size(), 3u * 11);
        EXPECT_EQ(counting.begun, "品名ﾏｽﾀを出力しています 3 行");
        EXPECT_EQ(counting.counts, (std::vector<std::size_t>{1, 2, 3}));
        EXPECT_TRUE(counting.ended);
    }
    for (const HinOutKind kind : {HinOutKind::Fixed, HinOutKind::Csv}) {
        testsupport::StoppingProgress stopping(2);
        if (kind == HinOutKind::Fixed) {
            EXPECT_THROW(masters::BuildFixedFile(t, columns, 11, true, std::nullopt, &stopping),
                         ui::RunStopped);
        } else {
            EXPECT_THROW(masters::BuildDelimitedFile(t, columns, kind, std::nullopt, &stopping),
                         ui::RunStopped);
        }
        // The second count is recorded before the stop is thrown, and the third row is not
        // reached. The progress is ended even though the build leaves by an exception.
        EXPECT_EQ(stopping.counts, (std::vector<std::size_t>{1, 2}));
        EXPECT_TRUE(stopping.ended);
    }
}

TEST(ItemTextExport, CodeRangeOfTheTwoBoxes) {
    struct Case {
        const char* first;
        const char* last;
        std::optional<std::pair<int, int>> range;
    };
    // An empty last box means 99999 only when the first box is empty too. Otherwise it counts as
    // 0, so 2001 with no end is a reversed range, refused just like 3000 to 2001.
    const Case cases[] = {
        {"", "", std::make_pair(0, 99999)},
        {"2001", "", std::nullopt},  // only the first: the end counts 0
        {"", "3000", std::make_pair(0, 3000)},
        {"2001", "3000", std::make_pair(2001, 3000)},
        {"3000", "2001", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "~" + c.last);
        EXPECT_EQ(masters::HinOutCodeRange(c.first, c.last), c.range);
    }
}

TEST(ItemTextExport, SettingsFileKeepsRowsOrderWidthsAndKind) {
    const masters::HinOutSettings defaults = masters::DefaultHinOutSettings();
    masters::HinOutSettings s;
    s.strCD = "1001";
    s.endCD = "";
    s.kind = 2;
    s.recLn = "120";
    s.gyoKu = 1;
    // The name stands before the code here, the reverse of the default layout, so a parser that
    // put the rows back into layout order would fail the comparison.
    s.rows = {{"品名", "40", "fMei"}, {"ｺｰﾄﾞ", "6", "fCD"}, {"ﾏｽﾀ管理No.", "4", "fHikCD"}};
    const std::string bytes = masters::FormatHinOutSettings(s);
    // CP932 with CR LF, one comma-text line per column, headings first.
    EXPECT_EQ(bytes,
              text::toSjis(
                  "1001,,2,120,1\r\n項目名,品名,ｺｰﾄﾞ,ﾏｽﾀ管理No.\r\nﾊﾞｲﾄ数,40,6,4\r\n,fMei,fCD,fHikCD\r\n"));
    EXPECT_EQ(masters::ParseHinOutSettings(bytes, defaults, defaults.rows.size()), s);

    // A damaged file: a row naming no item field is dropped, the others stay.
    const std::string damaged = "1001,,0,471,0\r\n項目名,品名,謎\r\nﾊﾞｲﾄ数,80,3\r\n,fMei,fNone\r\n";
    // The three column lines belong together by position: dropping fNone has to take its heading 謎
    // and its width 3 along.
    const masters::HinOutSettings read =
        masters::ParseHinOutSettings(text::toSjis(damaged), defaults, defaults.rows.size());
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].field, "fMei");
}

TEST(ItemTextExport, FixedKindRefusesWidthsAndRecordLengthsThatAreNoNumbers) {
    EXPECT_THROW(masters::FixedColumns({{"品名", "", "fMei"}}), masters::HinOutError);
    EXPECT_THROW(masters::FixedColumns({{"品名", "8a", "fMei"}}), masters::HinOutError);
    EXPECT_THROW(masters::FixedRecordLength(""), masters::HinOutError);
    EXPECT_EQ(masters::FixedRecordLength("471"), 471);
    // Zero is a number and passes; the refusal concerns text that is not wholly digits, and 8a is
    // not read as 8.
    EXPECT_EQ(masters::FixedColumns({{"品名", "0", "fMei"}}).front().width, 0);
}

}  // namespace
