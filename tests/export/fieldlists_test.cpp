/*
 * Checks the field catalogues offered for an export, the list of fields a user picks from them,
 * and the settings file that stores the picks. The catalogue tests pin ids and captions by
 * position. The list test walks one list through adding, moving and removing. The settings tests
 * compare the written bytes, read them back, and then feed the parser short or odd files over a
 * known set of current settings to see what each file replaces and what it leaves alone.
 */
#include "export/fieldlists.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/cp932.h"

namespace {

using exports::ChosenFieldList;
using exports::ExportField;
using exports::ExportSettings;

// The literals in these tests are UTF-8, while the settings are written and parsed as Shift_JIS
// bytes.
std::string sjis(const std::string& utf8) {
    return text::toSjis(utf8);
}

std::vector<ExportField> lineCatalogue() {
    return exports::LineFieldCatalogue("", "");
}

// The 4 is the number of export kinds, so kinds run from 0 to 3 and a file saying 9 comes back as
// 3. Whatever the file does not give is taken from current.
ExportSettings parse(const std::string& utf8File, const ExportSettings& current = {}) {
    return exports::ParseExportSettings(sjis(utf8File), current, 4, exports::HeaderFieldCatalogue(),
                                        lineCatalogue());
}

TEST(ExportCatalogues, HeaderAndLineFieldsAsTheDialogOffersThem) {
    const auto& header = exports::HeaderFieldCatalogue();
    ASSERT_EQ(header.size(), 39u);
    EXPECT_EQ(header[0], (ExportField{"見積No.", "fMisNo2"}));
    EXPECT_EQ(header[13], (ExportField{"工事名", "fKMei"}));
    EXPECT_EQ(header[38], (ExportField{"定価金額", "fTeiKin"}));

    const std::vector<ExportField> lines = lineCatalogue();
    ASSERT_EQ(lines.size(), 56u);
    const std::vector<std::string> expected = {
        "fKouNo",  "fGyoNo",  "fHinCD",  "fGyoKu",  "fHinsyu", "fHinban", "fMei",    "fMSu",
        "fGSu",    "fTani",   "fKake",   "fMTan",   "fMasTan", "fMGen",   "fMasGen", "fMKake1",
        "fMKake2", "fKin",    "fGen",    "fZai",    "fZGen",   "fRoumu",  "fRGen",   "fKeihi",
        "fKGen",   "fEKei",   "fEGen",   "fEKei1",  "fEGen1",  "fEKei2",  "fEGen2",  "fBikou",
        "fRitsu1", "fRitsu2", "fHatCD",  "fHatMei", "fURL",    "fSouTan", "fSouKin", "fDate",
        "fMKake3", "fMKake4", "fMKake5", "fTiiki",  "fHokyu",  "fBikou2", "fKaMei0", "fKaMei1",
        "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5", "fExpCD1", "fExpCD2", "fTeiTan", "fTeiKin"};
    // The order is checked along with the ids, because the captions below are looked up by the
    // same positions.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].id, expected[i]) << i;
    }
    // Captions without blanks, half- or full-width.
    EXPECT_EQ(lines[5].caption, "品番");
    EXPECT_EQ(lines[6].caption, "名称");
    EXPECT_EQ(lines[17].caption, "金額");
    EXPECT_EQ(lines[35].caption, "発注先名");
    EXPECT_EQ(lines[48].caption, "ﾏｽﾀ歩掛名称２");
    // Named cost groups take their names.
    EXPECT_EQ(exports::LineFieldCatalogue("運搬費", "")[28].caption, "運搬費原価");
}

TEST(ExportCatalogues, DefaultLineListFollowsTheGridColumns) {
    // Fifteen columns go in and seven come out, in grid order. fImage is dropped because the
    // catalogue has no such id, the second fMei because the first is already listed, and fKouNo
    // and fGSu are dropped although the catalogue has them.
    const auto list =
        exports::DefaultLineList({"fGyoNo", "fKouNo", "fHinCD", "fMei", "fImage", "fMSu", "fGSu", "fMTan",
                                  "fMGen", "fMasGen", "fKin", "fGen", "fZai", "fZGen", "fMei"},
                                 lineCatalogue());
    // The costs are left out: a first mail to a customer carries no internal prices.
    const std::vector<std::string> expected = {"fGyoNo", "fHinCD", "fMei", "fMSu", "fMTan", "fKin", "fZai"};
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i].id, expected[i]) << i;
    }
    EXPECT_EQ(list[0], (ExportField{"行", "fGyoNo"}));
    EXPECT_EQ(list[2], (ExportField{"名称", "fMei"}));
    EXPECT_EQ(list[5], (ExportField{"金額", "fKin"}));
}

TEST(ChosenFieldListTest, AddDeleteAndMove) {
    ChosenFieldList list;
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.add({"工事名", "fKMei"}));
    EXPECT_EQ(list.rowCount(), 1);              // the blank row took it
    EXPECT_FALSE(list.add({"別名", "fKMei"}));  // the same id under another caption
    EXPECT_TRUE(list.add({"見積No.", "fMisNo2"}));
    EXPECT_TRUE(list.add({"備考", "fBikou"}));
    // The rows are fKMei, fMisNo2, fBikou before the move and fBikou, fKMei, fMisNo2 after it. The
    // last row is inserted at the front and the others shift down; a swap would have put fMisNo2
    // in the middle.
    list.move(2, 0);
    EXPECT_EQ(list.rows()[0].id, "fBikou");
    EXPECT_EQ(list.rows()[1].id, "fKMei");
    list.remove(1);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rows()[1].id, "fMisNo2");
    list.remove(0);
    list.remove(0);
    EXPECT_EQ(list.rowCount(), 1);  // the only row is blanked, not removed
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.add({"工事名", "fKMei"}));
    EXPECT_EQ(list.rows(), (std::vector<ExportField>{{"工事名", "fKMei"}}));
}

TEST(ExportSettingsFile, WritesTheFileByteForByte) {
    ExportSettings s;
    s.kind = 1;
    s.cover = true;
    s.header = ChosenFieldList({{"見積No.", "fMisNo2"}, {"工事名", "fKMei"}});
    s.lines = ChosenFieldList({{"名 称", "fMei"}, {"金額,円", "fKin"}});
    // The first line holds the kind and the cover switch. In a block's first line the leading
    // digit tells the list, 1 for header and 2 for lines, and the rest counts the columns
    // including the label column: two fields give 1003. Captions with a blank or a comma are
    // quoted.
    EXPECT_EQ(exports::FormatExportSettings(s), sjis("1,1\r\n"
                                                     "1003\r\n"
                                                     "項目名,見積No.,工事名\r\n"
                                                     ",fMisNo2,fKMei\r\n"
                                                     "2003\r\n"
                                                     "項目名,\"名 称\",\"金額,円\"\r\n"
                                                     ",fMei,fKin\r\n"));
    // An empty header list leaves its block out; an empty line list writes its blank row.
    s.kind = 0;
    s.cover = false;
    s.header = ChosenFieldList();
    s.lines = ChosenFieldList();
    // One blank row plus the label column gives 2002.
    EXPECT_EQ(exports::FormatExportSettings(s), sjis("0,0\r\n2002\r\n項目名,\r\n,\r\n"));
}

TEST(ExportSettingsFile, ReadsBackWhatItWrote) {
    ExportSettings s;
    s.kind = 2;
    s.cover = false;
    s.header = ChosenFieldList(std::vector<ExportField>{{"工事名", "fKMei"}});
    // The quote mark and the blank inside these captions have to survive both directions.
    s.lines = ChosenFieldList({{"備\"考", "fBikou"}, {"名 称", "fMei"}});
    const ExportSettings back = parse(text::fromSjis(exports::FormatExportSettings(s)));
    EXPECT_EQ(back.kind, 2);
    EXPECT_FALSE(back.cover);
    EXPECT_EQ(back.header.rows(), s.header.rows());
    EXPECT_EQ(back.lines.rows(), s.lines.rows());
}

TEST(ExportSettingsFile, ReadingCases) {
    // These are the settings in force before each file is read. The header list has 39 rows and
    // the line list one, so an expected 39 or builtLines means that the file left that list as it
    // was.
    ExportSettings built;
    built.kind = 0;
    built.cover = true;
    built.header = ChosenFieldList(exports::HeaderFieldCatalogue());
    built.lines = ChosenFieldList(std::vector<ExportField>{{"行", "fGyoNo"}});
    struct Case {
        const char* name;
        std::string file;
        int kind;
        bool cover;
        std::size_t headerRows;
        std::vector<ExportField> lines;
    };
    const std::vector<ExportField> builtLines = built.lines.rows();
    // One row with neither caption nor id, which is how an emptied list is held.
    const std::vector<ExportField> blank{{}};
    // Ids decide how many rows result, captions only label them: in the trimming case 2004
    // announces three fields, but only fMei has a caption, so fKin and fGen come back with blank
    // ones. An emptied header list falls back to the current one, whereas an emptied line list is
    // taken as empty.
    const Case cases[] = {
        {"kind past the last", "9,1\r\n", 3, true, 39, builtLines},
        {"remainder 0", "1,0\r\n", 1, false, 39, builtLines},
        {"empty remainder keeps the box", "2,\r\n", 2, true, 39, builtLines},
        {"no comma: the whole line is the box", "0\r\n", 0, false, 39, builtLines},
        {"header list emptied: the catalogue stays", "0,1\r\n2002\r\n項目名,\r\n,\r\n", 0, true, 39, blank},
        {"header read, line list emptied",
         "1,1\r\n1002\r\n項目名,工事名\r\n,fKMei\r\n2002\r\n項目名,\r\n,\r\n", 1, true, 1, blank},
        {"a count without a data row", "0,1\r\n2001\r\n項目名\r\n\r\n", 0, true, 39, blank},
        {"an unknown id is dropped with its row",
         "0,1\r\n2004\r\n項目名,名称,謎,金額\r\n,fMei,fNothing,fKin\r\n",
         0,
         true,
         39,
         {{"名称", "fMei"}, {"金額", "fKin"}}},
        {"ids trimmed, items beyond the count dropped, rows beyond the items blank",
         "0,1\r\n2004\r\n項目名,名称\r\n, fMei ,fKin,fGen\r\n",
         0,
         true,
         39,
         {{"名称", "fMei"}, {"", "fKin"}, {"", "fGen"}}},
        {"LF only", "1,1\nX\n", 1, true, 39, builtLines},
        {"LF only with a list", "1,1\n2002\n項目名,名称\n,fMei\n", 1, true, 39, {{"名称", "fMei"}}},
        {"empty file", "", 0, true, 39, builtLines},
    };
    for (const Case& c : cases) {
        // The parser returns a new object and built stays unchanged, so the cases do not depend on
        // their order.
        const ExportSettings s = parse(c.file, built);
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_EQ(s.cover, c.cover) << c.name;
        EXPECT_EQ(s.header.rows().size(), c.headerRows) << c.name;
        EXPECT_EQ(s.lines.rows(), c.lines) << c.name;
    }
    // "2001": the list keeps one blank row and counts as empty.
    EXPECT_TRUE(parse("0,1\r\n2001\r\n項目名\r\n\r\n", built).lines.empty());
}

TEST(ExportSettingsFile, AKindOrCountThatIsNoNumberIsRefused) {
    // A kind that is too large is cut to the last one, but a negative one is refused. In the last
    // two files the line opening a list has no usable count after its leading digit.
    for (const char* file : {"x,1\r\n", "-1,1\r\n", "0,1\r\n1abc\r\n", "0,1\r\n2\r\n"}) {
        EXPECT_THROW(parse(file), exports::ExportSettingsError) << file;
    }
}

}  // namespace
