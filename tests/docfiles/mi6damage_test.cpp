#include <gtest/gtest.h>

#include <algorithm>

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
    // nowhere, and grid and memo records carry no count, so cuts after a full record of items, grid
    // columns or memo cannot be told.
    const std::vector<std::vector<std::string>> atBoundary = {
        /* 1 A */ {kNoTerms, kNoTotals, kNoItems},
        /* 2 B */ {kNoTotals, kNoItems},
        /* 3 C: the root item's record, always written, never came */ {kNoItems},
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
        /* 14 memo: its last character lacks the byte the next piece holds */
        {docfiles::SplitMemoFinding(14)},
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

    // Parent 1000 means "not linked"; with items 2 and 3 there, in the writer's ascending order,
    // the file is whole.
    records.pop_back();
    Bytes ascending(4), more(4);
    for (int s = 0; s < 3; ++s) {
        ascending.i16(1 + 2 * s, s).i8(7 + s, 1).i16(10 + 2 * s, s == 2 ? 1000 : 0);
    }
    more.i16(1, 3).i16(3, 4).i16(10, 1000).i16(12, 3);
    records.push_back(ascending.r);
    records.push_back(more.r);
    EXPECT_TRUE(findingsOf(join(records)).empty());
}

// The writer's own file of the small estimate with the damage a copy or a disk does to records:
// each is found, asked or not. The records: 1 A, 2 B, 3 C, 4 line 0/1, 5-6 its picture, 7 the tax
// line, 8 the link line, 9 the URL record, 10 items 0-2, 11 item 3, 12-13 grid, 14-15 memo, 16-17
// the embedded report layout.
TEST_F(Mi6DamageTest, WhatTheWritersFileShowsOfDamageIsFound) {
    writeBytes(file("small.mi6"), join(smallEstimate()));
    docfiles::ReadMi6File(file("small.mi6"), tables(), "FrmMis1", {});
    docfiles::WriteMi6File(file("written.mi6"), tables(), "FrmMis1", {{true, 11}, {}});
    clearKey();
    const std::string written = readBytes(file("written.mi6"));
    std::vector<std::string> r;
    for (std::size_t at = 0; at < written.size(); at += kMi6RecordSize) {
        r.push_back(written.substr(at, kMi6RecordSize));
    }
    ASSERT_EQ(r.size(), 15u);  // without a report folder, no layout is embedded
    const auto joined = [](const std::vector<std::string>& records) {
        std::string all;
        for (const std::string& one : records) {
            all += one;
        }
        return all;
    };
    const auto typed = [&](std::size_t index, int type) {
        auto copy = r;
        copy[index][0] = static_cast<char>(type);
        return joined(copy);
    };
    const auto repeated = [&](std::size_t index, std::size_t at) {
        auto copy = r;
        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), r[index]);
        return joined(copy);
    };
    auto retagged = r;
    retagged[4].replace(1, 3, "gif");
    // A line of a new number after the items; an item of a new number after the grid.
    auto lateLine = r;
    lateLine.insert(lateLine.begin() + 11, r[6]);
    lateLine[11][3] = 9;
    auto lateItem = r;
    lateItem.insert(lateItem.begin() + 13, r[10]);
    lateItem[13][1] = 5;
    auto version = r;
    version[2][453] = 1;
    version[2][454] = 0;
    struct Case {
        const char* what;
        std::string bytes;
        std::string finding;
    };
    const Case cases[] = {
        {"cut after the header", joined({r[0], r[1], r[2]}), kNoItems},
        {"tax line turned grid", typed(6, 5),
         docfiles::RecordFormatError(7, "明細の列の設定がありません").what()},
        {"tax line turned URL", typed(6, 7),
         docfiles::RecordFormatError(7, "リンク先のレコードの形ではありません").what()},
        {"tax line turned chunk", typed(6, 8), docfiles::UnknownChunkFinding(7)},
        {"a chunk of no kind", joined(retagged), docfiles::UnknownChunkFinding(5)},
        {"grid record turned item", typed(11, 4),
         docfiles::MisplacedRecordFinding(12, "工事項目の最後のレコードの後の工事項目")},
        {"grid record repeated in place", repeated(11, 12),
         docfiles::RepeatedRecordFinding(13, "明細の列の設定 11 の列 fHinCD")},
        {"grid record repeated at the end", repeated(11, 15),
         docfiles::MisplacedRecordFinding(16, "明細の列の設定")},
        {"picture chunk repeated in place", repeated(4, 5), docfiles::MisplacedRecordFinding(7, "画像")},
        {"picture chunk after a line without one", repeated(4, 7),
         "工事項目 0 の 2 行目の画像が途中で切れています"},
        {"URL record repeated", repeated(8, 9),
         docfiles::RepeatedRecordFinding(10, docfiles::LineWhat(0, 1) + " のリンク先")},
        {"URL record before its lines", repeated(8, 3),
         docfiles::MisplacedRecordFinding(4, docfiles::LineWhat(0, 1) + " のリンク先")},
        {"a line after the items", joined(lateLine), docfiles::MisplacedRecordFinding(12, "明細行")},
        {"an item after the grid", joined(lateItem), docfiles::MisplacedRecordFinding(14, "工事項目")},
        {"version word 1", joined(version), docfiles::UnreadVersionFinding(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> findings;
        try {
            findings = findingsOf(c.bytes);
        } catch (const docfiles::DamagedFileError& e) {
            findings = e.damage().findings;  // a value no field takes refuses the file even asked
        }
        EXPECT_NE(std::find(findings.begin(), findings.end(), c.finding), findings.end())
            << testing::PrintToString(findings);
        clearKey();
        const std::string path = file("damaged.mi6");
        writeBytes(path, c.bytes);
        try {
            docfiles::ReadMi6File(path, tables(), "FrmMis1", {});
            ADD_FAILURE() << "read as whole";
        } catch (const docfiles::DamagedFileError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(std::string(docfiles::kDamagedFilePrefix) + path))
                << e.what();
        }
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);
    }
}

// The memo records of the writer's own file, mutated. A memo is text: its pieces are cut at 344
// bytes, inside a character if need be, and joined hold whole characters; the writer zero-fills a
// memo record after its text. The estimate here has one grid record (17 columns) and a memo of a
// digit and 200 kanji, whose first piece ends in a kanji's first byte: 1 A, 2 B, 3 C, 4 line 0/1,
// 5-6 its picture, 7 the tax line, 8 the link line, 9 URL, 10-11 items, 12 grid, 13-14 memo.
TEST_F(Mi6DamageTest, MemoRecordsJoinIntoTextAndHoldZerosAfterIt) {
    writeBytes(file("small.mi6"), join(smallEstimate()));
    docfiles::ReadMi6File(file("small.mi6"), tables(), "FrmMis1", {});
    const auto edit = [this](const char* table, std::vector<db::Value> key, const auto& change) {
        db::Table t(*session_, "ZOLTINI6", table);
        t.open();
        ASSERT_TRUE(t.findKey(key)) << table;
        change(t);
    };
    edit("M7Grid.DB", {db::Value("FrmMis1"), db::Value(11), db::Value(18)}, [](db::Table& t) { t.del(); });
    std::string memo = "1";
    for (int i = 0; i < 200; ++i) {
        memo += "漢";
    }
    edit("M6memo.db", {db::Value("FrmMis1")}, [&memo](db::Table& t) {
        t.edit();
        t.field("fMemo").setString(memo);
        t.post();
    });
    const auto recordsOf = [this](const std::string& path) {
        docfiles::WriteMi6File(path, tables(), "FrmMis1", {{true, 11}, {}});
        const std::string bytes = readBytes(path);
        std::vector<std::string> r;
        for (std::size_t at = 0; at < bytes.size(); at += kMi6RecordSize) {
            r.push_back(bytes.substr(at, kMi6RecordSize));
        }
        return r;
    };
    const std::vector<std::string> r = recordsOf(file("written.mi6"));
    edit("M6memo.db", {db::Value("FrmMis1")}, [](db::Table& t) { t.del(); });
    const std::vector<std::string> noMemo = recordsOf(file("nomemo.mi6"));
    clearKey();
    ASSERT_EQ(r.size(), 14u);
    ASSERT_EQ(r[12][0], 6);
    ASSERT_EQ(static_cast<unsigned char>(r[12][344]), 0x8A);  // the first byte of 漢
    ASSERT_EQ(noMemo.size(), 12u);
    ASSERT_EQ(noMemo[11][0], 5);

    const auto joined = [](std::vector<std::string> records) {
        std::string all;
        for (const std::string& one : records) {
            all += one;
        }
        return all;
    };
    const auto upTo = [](const std::vector<std::string>& records, std::size_t count) {
        return std::vector<std::string>(records.begin(),
                                        records.begin() + static_cast<std::ptrdiff_t>(count));
    };
    auto repeated = r;
    repeated.insert(repeated.begin() + 13, r[12]);
    auto gridAsMemo = noMemo;
    gridAsMemo[11][0] = 6;
    auto tail = r;
    tail[13][kMi6RecordSize - 1] = 'x';
    // The small estimate's memo, 343 "a" and 漢, with its first piece repeated in place, is the
    // writer's file of another memo: "a" x 343, 蛎 (0x8A 0x61), "a" x 342, 漢.
    std::vector<std::string> aRepeated;
    for (const Mi6Record& one : smallEstimate()) {
        aRepeated.emplace_back(one.data(), one.size());
    }
    aRepeated.insert(aRepeated.begin() + 14, aRepeated[13]);

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> findings;  // empty: whole
    };
    const Case cases[] = {
        {"whole", joined(r), {}},
        {"whole without a memo", joined(noMemo), {}},
        {"a memo piece repeated that continues its character", joined(aRepeated), {}},
        {"cut after the first memo piece", joined(upTo(r, 13)), {docfiles::SplitMemoFinding(13)}},
        {"cut after the first memo piece repeated",
         joined(upTo(repeated, 14)),
         {docfiles::SplitMemoFinding(13)}},
        {"the first memo piece repeated in place", joined(repeated), {docfiles::SplitMemoFinding(13)}},
        {"the only grid record turned memo", joined(gridAsMemo), {docfiles::MemoTailFinding(12)}},
        // Not read, the record leaves the memo cut inside its last character.
        {"a memo record with a byte after its text",
         joined(tail),
         {docfiles::MemoTailFinding(14), docfiles::SplitMemoFinding(13)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findingsOf(c.bytes), c.findings);
        clearKey();
        if (c.findings.empty()) {
            continue;
        }
        const std::string path = file("damaged.mi6");
        writeBytes(path, c.bytes);
        EXPECT_THROW(docfiles::ReadMi6File(path, tables(), "FrmMis1", {}), docfiles::DamagedFileError);
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);
    }

    // Whole, the memo reads as it was written; the grid record turned memo is not read as one.
    writeBytes(file("whole.mi6"), joined(r));
    docfiles::ReadMi6File(file("whole.mi6"), tables(), "FrmMis1", {});
    db::Table memoTable(*session_, "ZOLTINI6", "M6memo.db");
    memoTable.open();
    ASSERT_TRUE(memoTable.findKey({db::Value("FrmMis1")}));
    EXPECT_EQ(memoTable.field("fMemo").asString(), memo);
    memoTable.close();
    clearKey();
    findingsOf(joined(gridAsMemo));
    EXPECT_TRUE(rowsOf("M6memo.db", "FrmMis1").empty());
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
