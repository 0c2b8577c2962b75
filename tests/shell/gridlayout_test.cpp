/*
 * Checks how grid column layouts are stored as rows in the M7Grid.DB table and how pattern files
 * are imported into them. Most tests write rows through the shell functions and then read the
 * table back as text, so one comparison covers position, field, width, read-only flag, alignment
 * and both colours. The tests after those need no database: they cover the rules that decide from
 * a field name or mode which columns are shown, which are read-only and which input method they
 * get.
 */
#include "shell/gridlayout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "shell/gridpattern.h"
#include "tests/support/worktables.h"

namespace {

using shell::LayoutRow;

// Fixture for the tests that need the work folder's tables. It offers one way to fill a layout
// with predictable values and one way to read it back, so that a test can tell which values an
// import replaced and which it left.
class GridLayout : public WorkFolderTest {
protected:
    // The rows of (key, pattern) as "fNo:field:width:read:align:font:cell", one text each.
    std::vector<std::string> stored(const std::string& key, int pattern) {
        std::vector<std::string> out;
        // The lookup is by key alone, so rows of the other patterns under the same key are skipped
        // here by fPHyo.
        for (const Row& row : rowsOf("M7Grid.DB", key)) {
            if (row.at("fPHyo").integer() != pattern) {
                continue;
            }
            const auto colour = [&](const char* name) {
                // A null colour becomes "-", which keeps "no colour stored" distinct from a stored
                // colour of 0.
                const db::Value& v = row.at(name);
                return v.isNull() ? std::string("-") : std::to_string(v.integer());
            };
            out.push_back(std::to_string(row.at("fNo").integer()) + ":" + textOf(row, "fFldName") + ":" +
                          std::to_string(row.at("fWidth").integer()) + ":" +
                          std::to_string(row.at("fRead").integer()) + ":" +
                          std::to_string(row.at("fTAlign").integer()) + ":" + colour("fFColor") + ":" +
                          colour("fCColor"));
        }
        return out;
    }
    // Each value derives from the index, so a row that was kept or moved can be recognised. The
    // fifth row (i = 4) is fC5, width 50, editable, colours 104 and 204, alignment 1.
    void storeColumns(const std::string& key, int pattern, int count) {
        std::vector<LayoutRow> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back({"fC" + std::to_string(i + 1), 10 * (i + 1), i % 2 == 1, 100 + i, 200 + i, 1});
        }
        shell::StoreGridLayoutRows(tables(), key, pattern, rows);
    }
    std::string patternFile(const std::vector<shell::PatternColumn>& columns) {
        const std::string path = file("M8DRV2B.DAT");
        writeBytes(path, shell::EncodePatternRecords(columns));
        return path;
    }
};

// Eight rows are stored and the file holds five columns, so positions 1 to 5 are rewritten and 6
// to 8 must go. Alignment 1 from storeColumns appears in none of the results, which shows that it
// is replaced as well.
TEST_F(GridLayout, ImportWritesTheFileColumnsAndDeletesThePositionsBeyond) {
    storeColumns("FrmMis", 1, 8);
    // Pattern 2 and the key FrmMis_1 are controls: the deletion must stay within one exact key and
    // one pattern, even where another key begins with the same text.
    storeColumns("FrmMis", 2, 3);
    storeColumns("FrmMis_1", 1, 8);
    const std::string path =
        patternFile({{"fGyoNo", 28}, {"fMei", 244}, {"fKin", 70}, {"fBikou2", 184}, {"fFSiki2", 90}});
    ASSERT_TRUE(shell::ImportGridPattern(tables(), "FrmMis", path, 1));

    // Edited rows keep their colours; names, widths, read-only and alignment come from the file.
    EXPECT_EQ(stored("FrmMis", 1), (std::vector<std::string>{
                                       "1:fGyoNo:28:0:2:100:200",
                                       "2:fMei:244:0:0:101:201",
                                       "3:fKin:70:0:2:102:202",
                                       "4:fBikou2:184:0:0:103:203",
                                       "5:fFSiki2:90:1:2:104:204",
                                   }));
    EXPECT_EQ(stored("FrmMis", 2).size(), 3u);
    EXPECT_EQ(stored("FrmMis_1", 1).size(), 8u);

    // Into a pattern without rows: appended rows have no colours.
    ASSERT_TRUE(shell::ImportGridPattern(tables(), "FrmMis", path, 12));
    EXPECT_EQ(stored("FrmMis", 12).front(), "1:fGyoNo:28:0:2:-:-");
}

// The two cases differ in their result: a missing file gives false, while a file that is present
// but yields no columns gives true. In both the four stored rows must survive; treating zero
// columns as a layout would delete every position.
TEST_F(GridLayout, ImportOfAFileWithoutColumnsOrOfNoFileChangesNothing) {
    storeColumns("FrmMis", 1, 4);
    const auto before = stored("FrmMis", 1);
    EXPECT_FALSE(shell::ImportGridPattern(tables(), "FrmMis", file("none.dat"), 1));
    // First name slot empty, a name after it: the record ends at once.
    std::string record(220, '\0');
    // Offset 9 is the second name slot, since slots are nine bytes wide.
    std::memcpy(record.data() + 9, "fMei", 4);
    writeBytes(file("empty.dat"), record);
    EXPECT_TRUE(shell::ImportGridPattern(tables(), "FrmMis", file("empty.dat"), 1));
    EXPECT_EQ(stored("FrmMis", 1), before);
}

// A new estimate on a work folder without pattern files gets the designed columns, with the
// designed widths, read-only flags and title alignment; a pattern file, found without regard to
// case, wins over them.
TEST_F(GridLayout, NewEstimateLayoutIsThePatternFileOrTheDesignedColumns) {
    const std::string folder = file("");
    // With no pattern file in the folder, the designed columns are stored. The pattern had no rows
    // before, so both colours are null in each one.
    shell::ImportGridPatternOrDefault(tables(), "FrmMis", folder, 1);
    EXPECT_EQ(stored("FrmMis", 1), (std::vector<std::string>{
                                       "1:fGyoNo:28:0:2:-:-",
                                       "2:fHinCD:46:0:2:-:-",
                                       "3:fMei:244:0:0:-:-",
                                       "4:fMSu:58:0:2:-:-",
                                       "5:fGSu:58:0:2:-:-",
                                       "6:fTani:28:0:2:-:-",
                                       "7:fMTan:70:0:2:-:-",
                                       "8:fMGen:70:0:2:-:-",
                                       "9:fKin:70:0:2:-:-",
                                       "10:fGen:70:1:2:-:-",
                                       "11:fKake:46:0:2:-:-",
                                       "12:fHinban:100:0:2:-:-",
                                       "13:fHinsyu:34:0:2:-:-",
                                       "14:fGyoKu:22:1:2:-:-",
                                       "15:fBikou:184:0:0:-:-",
                                   }));
    // The same columns are what an older file written from a grid without columns of its own gets.
    std::vector<std::string> designed;
    for (const docfiles::GridColumn& c : shell::DesignedGridColumns(1)) {
        EXPECT_EQ(c.pattern, 1);
        // The position is the current size plus one, read before the push, so numbering starts at
        // 1 as fNo does. Both sides can then be compared as whole lists, which also checks the
        // order.
        designed.push_back(std::to_string(designed.size() + 1) + ":" + c.fieldName + ":" +
                           std::to_string(c.width) + ":" + (c.readOnly ? "1" : "0") + ":" +
                           std::to_string(c.titleAlign) + ":-:-");
    }
    EXPECT_EQ(designed, stored("FrmMis", 1));
    // Pattern 4 has its own designed set of 18 columns, ending in a read-only formula field,
    // against 15 for pattern 1.
    shell::ImportGridPatternOrDefault(tables(), "FrmMis", folder, 4);
    const auto composite = stored("FrmMis", 4);
    ASSERT_EQ(composite.size(), 18u);
    EXPECT_EQ(composite.back(), "18:fFSiki2:184:1:2:-:-");

    // M8DRV2C.DAT is the name for pattern 2; the lower-case spelling makes the lookup depend on
    // ignoring case. The single column in it must be the whole result, not be merged with the
    // designed ones.
    writeBytes(file("m8drv2c.dat"),
               shell::EncodePatternRecords(std::vector<shell::PatternColumn>{{"fMei", 120}}));
    shell::ImportGridPatternOrDefault(tables(), "FrmMis", folder, 2);
    EXPECT_EQ(stored("FrmMis", 2), (std::vector<std::string>{"1:fMei:120:0:0:-:-"}));
}

TEST_F(GridLayout, ImportIgnoresATrailingPartialRecord) {
    std::string bytes = shell::EncodePatternRecords(std::vector<shell::PatternColumn>{{"fMei", 100}});
    // 150 of 220 bytes hold the complete name fKin but stop before the widths, which start at 180.
    // The name alone must not produce a column.
    bytes += shell::EncodePatternRecords(std::vector<shell::PatternColumn>{{"fKin", 70}}).substr(0, 150);
    writeBytes(file("tail.dat"), bytes);
    ASSERT_TRUE(shell::ImportGridPattern(tables(), "FrmMis", file("tail.dat"), 1));
    EXPECT_EQ(stored("FrmMis", 1), (std::vector<std::string>{"1:fMei:100:0:0:-:-"}));
}

TEST_F(GridLayout, StoreReplacesPositionsAndDeletesTheRest) {
    storeColumns("FrmMis", 11, 12);
    // Storing ten rows over twelve must remove positions 11 and 12, otherwise the old tail would
    // still be read as part of the layout.
    storeColumns("FrmMis", 11, 10);
    const auto rows = shell::ReadGridLayoutRows(tables(), "FrmMis", 11);
    ASSERT_EQ(rows.size(), 10u);
    // Index 9 is odd, hence read-only, with width 10 * 10 and colours 100 + 9 and 200 + 9.
    EXPECT_EQ(rows[9], (LayoutRow{"fC10", 100, true, 109, 209, 1}));
    EXPECT_TRUE(shell::DeleteGridLayoutRow(tables(), "FrmMis", 11, 1));
    // The second call finds nothing at position 1, so deleting does not renumber the rows: fC2
    // stays at position 2 although it is now the first one read.
    EXPECT_FALSE(shell::DeleteGridLayoutRow(tables(), "FrmMis", 11, 1));
    EXPECT_EQ(shell::ReadGridLayoutRows(tables(), "FrmMis", 11).front().fieldName, "fC2");
}

// Mode "1" leaves out fSouTan and fSouKin and mode "3" shows them, with the order of the others
// unchanged. The hiragana input method follows the field and not the flags: fHatMei gets it
// although read-only, fKaMei3 although its title is not left-aligned, and fBikou2 does not get it.
TEST(GridColumns, TaxIncludedColumnsOnlyInTaxIncludedModeAndInputMethods) {
    const std::vector<LayoutRow> rows = {
        {"fGyoNo", 28, false, {}, {}, 2},  {"fMei", 200, false, {}, {}, 0},
        {"fMTan", 70, false, {}, {}, 2},   {"fSouTan", 70, false, {}, {}, 2},
        {"fSouKin", 70, true, {}, {}, 2},  {"fKaMei3", 92, false, {}, {}, 2},
        {"fHatMei", 184, true, {}, {}, 0}, {"fBikou2", 184, false, {}, {}, 0},
    };
    const auto names = [](const std::vector<shell::ShownColumn>& shown) {
        std::string s;
        for (const auto& c : shown) {
            s += c.fieldName + (c.ime == shell::InputMethod::Hiragana ? "(h)" : "") +
                 (c.rowNumber ? "(#)" : "") + " ";
        }
        return s;
    };
    EXPECT_EQ(names(shell::ColumnsToShow(rows, "1")),
              "fGyoNo(#) fMei(h) fMTan fKaMei3(h) fHatMei(h) fBikou2 ");
    const auto taxIncluded = shell::ColumnsToShow(rows, "3");
    EXPECT_EQ(names(taxIncluded), "fGyoNo(#) fMei(h) fMTan fSouTan fSouKin fKaMei3(h) fHatMei(h) fBikou2 ");
    // Index 4 is fSouKin only because fSouTan before it is shown too. Comparing the whole struct
    // also covers the closed input method, which the text form leaves unmarked.
    EXPECT_EQ(taxIncluded[4],
              (shell::ShownColumn{"fSouKin", 70, true, 2, shell::InputMethod::Closed, false}));
}

// Pattern files carry just names and widths, so alignment and the read-only flag have to come from
// the field name. Names that look alike can differ: fKake1 is read-only and fKake is not, fTeiKin
// is and fTeiTan is not. A prefix test would therefore give wrong flags.
TEST(GridColumns, PatternFileColumnRules) {
    for (const char* left : {"fMei", "fBikou", "fBikou2", "fHatMei"}) {
        EXPECT_EQ(shell::PatternTitleAlign(left), shell::kTitleLeft) << left;
    }
    EXPECT_EQ(shell::PatternTitleAlign("fKin"), shell::kTitleCentre);
    for (const char* readOnly : {"fGen", "fGyoKu", "fEGen2", "fKake1", "fTeiKin", "fFTanCD", "fFSiki1"}) {
        EXPECT_TRUE(shell::PatternReadOnly(readOnly)) << readOnly;
    }
    for (const char* editable : {"fKin", "fMTan", "fSouKin", "fKake", "fTeiTan", "fHatMei"}) {
        EXPECT_FALSE(shell::PatternReadOnly(editable)) << editable;
    }
}

TEST(GridColumns, DetailPageCaption) {
    // This would return a name for 0 as well, so the first check shows that pattern 0 gets the
    // plain caption whatever the callback offers.
    const auto name = [](int n) { return "パターン" + std::to_string(n); };
    EXPECT_EQ(shell::DetailPageCaption(0, name), "明細");
    EXPECT_EQ(shell::DetailPageCaption(3, name), "明細 [パターン3]");
}

}  // namespace
