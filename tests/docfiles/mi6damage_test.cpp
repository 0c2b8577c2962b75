#include <gtest/gtest.h>

#include "docfiles/estimateformat.h"
#include "docfiles/zeio6.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/recordbytes.h"
#include "tests/support/worktables.h"

// Estimate files cut at and inside every record of the small estimate, and files whose items or
// lines never came: what the reader tells of each.
namespace {

using docfiles::kMi6RecordSize;

class Mi6DamageTest : public WorkFolderTest {
protected:
    // Reads `bytes` asking for the findings; the rows read stay under "FrmMis1".
    std::vector<std::string> findingsOf(const std::string& bytes) {
        const std::string path = file("cut.mi6");
        writeBytes(path, bytes);
        docfiles::FileDamage damage;
        docfiles::ReadMi6File(path, tables(), "FrmMis1", {.damage = &damage});
        return damage.findings;
    }
    void clearKey() {
        for (const char* table : {"M8KENMEI.DB", "M8MEISAI.DB", "M8KBN.DB", "M7Grid.DB", "M6memo.db"}) {
            db::Table t(*session_, "ZOLTINI6", table);
            t.open();
            for (t.first(); !t.eof();) {
                t.del();
            }
        }
    }
};

const std::string kCut(docfiles::kCutShortMessage);
const std::string kNoTerms(docfiles::kNoTermsMessage);
const std::string kNoTotals(docfiles::kNoTotalsMessage);
const std::string kNoItems(docfiles::kNoItemsMessage);

// The small estimate's 17 records: A B C, line 0/1 with a two-chunk picture, the tax line, the
// link line to item 1, a URL record, two item records (items 0-2, item 3), two grid records, two
// memo records, a two-chunk report layout.
TEST_F(Mi6DamageTest, CutsAtAndInsideEveryRecordOfTheSmallEstimate) {
    const std::string whole = join(smallEstimate());
    ASSERT_EQ(whole.size(), 17 * kMi6RecordSize);
    // What the file kept of its records -> what the reader tells. A file of the three header
    // records looks like an estimate without lines. From the first item record on, the items that
    // came are every item a line lies in or a link line or parent names; item 3 is linked from
    // nowhere, and grid and memo records carry no count, so those cuts cannot be told.
    const std::vector<std::vector<std::string>> atBoundary = {
        /* 1 A */ {kNoTerms, kNoTotals},
        /* 2 B */ {kNoTotals},
        /* 3 C: an estimate without lines and items */ {},
        /* 4 line 1 */ {kNoItems},
        /* 5 first picture chunk */ {kNoItems, "工事項目 0 の 1 行目の画像が途中で切れています"},
        /* 6 second chunk */ {kNoItems},
        /* 7 tax line */ {kNoItems},
        /* 8 link line to item 1 */ {kNoItems, "工事項目 1 の明細がありません"},
        /* 9 URL */ {kNoItems, "工事項目 1 の明細がありません"},
        /* 10 items 0-2 */ {},
        /* 11 item 3 */ {},
        /* 12 grid */ {},
        /* 13 grid */ {},
        /* 14 memo */ {},
        /* 15 memo */ {},
        /* 16 first report chunk */ {"埋め込まれたレポート hyou.rp5 が途中で切れています"},
        /* 17 whole */ {},
    };
    for (std::size_t kept = 1; kept <= 17; ++kept) {
        for (const bool inside : {false, true}) {
            if (inside && kept == 17) {
                continue;
            }
            const std::string bytes = whole.substr(0, kept * kMi6RecordSize + (inside ? 394 : 0));
            std::vector<std::string> expected = atBoundary[kept - 1];
            if (inside) {
                expected.insert(expected.begin(), kCut);
            }
            const std::string what = std::to_string(kept) + (inside ? " and a half" : "") + " records";
            EXPECT_EQ(findingsOf(bytes), expected) << what;
            // Asked for the findings, the reader keeps what it read.
            EXPECT_EQ(rowsOf("M8KENMEI.DB", "FrmMis1").size(), 1u) << what;
            clearKey();

            // Not asked, it refuses a damaged file with what is missing, and keeps nothing.
            const std::string path = file("cut.mi6");
            writeBytes(path, bytes);
            if (expected.empty()) {
                EXPECT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", {}), 600) << what;
                clearKey();
                continue;
            }
            try {
                docfiles::ReadMi6File(path, tables(), "FrmMis1", {});
                ADD_FAILURE() << what << " read as a whole file";
            } catch (const docfiles::Mi6FormatError& e) {
                for (const std::string& finding : expected) {
                    EXPECT_NE(std::string(e.what()).find(finding), std::string::npos)
                        << what << ": " << e.what();
                }
            }
            EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u) << what;
        }
    }
}

TEST_F(Mi6DamageTest, ItemsThatLinesOrParentsNameMustCome) {
    // Item 0 links items 1 and 2; item 4 hangs below item 3. Items 2 and 3 never came.
    auto records = headerRecords();
    records.push_back(lineRecord(0, 1, 1));
    records.push_back(lineRecord(0, 2, 2));
    records.push_back(lineRecord(1, 1, 1001));
    Bytes items(4);
    const int kou[3] = {0, 1, 4}, parent[3] = {0, 0, 3};
    for (int s = 0; s < 3; ++s) {
        items.i16(1 + 2 * s, kou[s]).i8(7 + s, 1).i16(10 + 2 * s, parent[s]);
    }
    records.push_back(items.r);
    EXPECT_EQ(findingsOf(join(records)), std::vector<std::string>{"工事項目 2, 3 のレコードがありません"});
    clearKey();

    // Parent 1000 means "not linked"; with items 2 and 3 there, the file is whole.
    Bytes more(4);
    more.i16(1, 2).i16(3, 3).i16(10, 1000).i16(12, 1000);
    records.push_back(more.r);
    EXPECT_TRUE(findingsOf(join(records)).empty());
}

TEST_F(Mi6DamageTest, AFileWithoutItsCoverRecordIsRefusedEvenWhenAskedForTheFindings) {
    // The cover record after the others: no estimate at the file's start.
    auto records = smallEstimate();
    std::rotate(records.begin(), records.begin() + 1, records.end());
    const std::string path = file("nocover.mi6");
    writeBytes(path, join(records));
    docfiles::FileDamage damage;
    EXPECT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", {.damage = &damage}), 1);
    EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);

    // The readers by extension, which the estimate list uses, refuse a cut file too.
    writeBytes(path, join(smallEstimate()).substr(0, 10 * kMi6RecordSize - 1));
    EXPECT_THROW(docfiles::ReaderFor(docfiles::EstimateFormat::Mi6)(path, tables(), "zzz", {}),
                 docfiles::Mi6FormatError);
    EXPECT_EQ(rowCountOfKey("zzz"), 0u);
}

}  // namespace
