/*
 * Builds estimate files in memory from record helpers, reads them into the work tables under keys
 * such as "FrmMis1", and checks the rows, the warnings and the damage findings. The writer tests
 * go the other way: they read the small estimate first, change rows through table objects, write a
 * file and look at its records by type byte and offset. Offsets and record indexes are literals
 * here, so a change to the small estimate or to a record layout moves many expectations at once. A
 * key that has been read keeps its rows until the test ends, which is why tests that read several
 * files take a new key for each good read. Reads that must fail are followed by a count of the
 * key's rows, which has to be zero.
 */
#include "docfiles/zeio6.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <string>

#include "docfiles/mi6rows.h"
#include "docfiles/valuecaptions.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/recordbytes.h"
#include "tests/support/worktables.h"

// Estimate files laid out byte by byte from the record tables, read into the work tables and
// written back.
namespace {

using docfiles::kMi6RecordSize;

// Adds nothing to the base; it gives these tests their suite name and serves as the base of the
// writer fixture further down.
class Mi6FileTest : public WorkFolderTest {};

// A full round trip: the rows are checked field by field after the read, then the same rows are
// written out and compared with the bytes the test started from. The first half shows that values
// land in the right fields, the second that none is lost on the way back.
TEST_F(Mi6FileTest, ReadsTheSmallEstimateAndWritesTheSameBytes) {
    const std::string path = file("small.mi6");
    const std::string bytes = join(smallEstimate());
    writeBytes(path, bytes);

    // The tree state and the display pattern come back through this struct and not through a row
    // checked here. The write below is handed the same two values, true and 11; other values there
    // would have to show up as a difference in the bytes.
    docfiles::Mi6WindowState window;
    int warnings = 0;
    const int version = docfiles::ReadMi6File(
        path, tables(), "FrmMis1", {.warn = [&](std::string_view) { ++warnings; }, .window = &window});
    EXPECT_EQ(version, 600);
    EXPECT_EQ(warnings, 0);
    EXPECT_TRUE(window.treeHidden);
    EXPECT_EQ(window.displayPattern, 11);

    auto headers = rowsOf("M8KENMEI.DB", "FrmMis1");
    ASSERT_EQ(headers.size(), 1u);
    const Row& h = headers[0];
    EXPECT_EQ(textOf(h, "fMisNo2"), "M-001");
    EXPECT_EQ(textOf(h, "fNengo1"), "令和");
    EXPECT_EQ(textOf(h, "fTeiCD"), "12");
    EXPECT_EQ(textOf(h, "fTei1"), "株式会社テスト");
    EXPECT_EQ(textOf(h, "fKMei"), "本社改修工事");
    EXPECT_EQ(textOf(h, "fTanCD"), "3");
    EXPECT_EQ(textOf(h, "fHyodai"), "御見積書");
    EXPECT_EQ(textOf(h, "fJyuKu"), "2");
    EXPECT_EQ(textOf(h, "fRoumu1"), "18000");
    EXPECT_EQ(textOf(h, "fRoumu2"), "0");
    EXPECT_EQ(textOf(h, "fPPat1"), "hyou");
    EXPECT_EQ(realOf(h, "fKin"), 1500);
    EXPECT_EQ(realOf(h, "fZei"), 150);
    EXPECT_EQ(realOf(h, "fCrDate"), 45000.5);
    EXPECT_EQ(textOf(h, "fID"), "ID1");
    EXPECT_EQ(textOf(h, "fPPatNo"), "1");
    // This is the path the file was read from, so it depends on where the test folder lies and not
    // on the file's content.
    EXPECT_EQ(textOf(h, "fPass"), path);

    auto lines = rowsOf("M8MEISAI.DB", "FrmMis1");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(textOf(lines[0], "fHinCD"), "1001");
    EXPECT_EQ(lines[0].at("fSHin"), db::Value(1001));
    EXPECT_EQ(textOf(lines[0], "fMSu"), "1.5");
    EXPECT_EQ(textOf(lines[0], "fKin"), "1500");
    EXPECT_EQ(lines[0].at("fHatCD"), db::Value(7));
    EXPECT_EQ(textOf(lines[0], "fURL"), "http://a.example/1");
    // 452 bytes are one more than the 451 a chunk holds, so the picture takes two chunks and the
    // second contributes a single byte. Getting 452 back shows that the chunks are joined and the
    // rest of the second one is dropped.
    EXPECT_EQ(textOf(lines[0], "fImage"), pictureBytes(452));
    EXPECT_EQ(textOf(lines[1], "fKin"), "150");
    EXPECT_EQ(realOf(lines[1], "fMasTan"), 1500);
    EXPECT_EQ(textOf(lines[2], "fHinCD"), "1");
    EXPECT_EQ(lines[2].at("fSHin"), db::Value(1));
    EXPECT_EQ(textOf(lines[2], "fURL"), "http://b.example/3");
    // A line without picture chunks keeps NULL here, not an empty text.
    EXPECT_TRUE(lines[2].at("fImage").isNull());

    auto items = rowsOf("M8KBN.DB", "FrmMis1");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].at("fKouNo"), db::Value(3));
    EXPECT_EQ(items[3].at("fOKouNo"), db::Value(1000));
    EXPECT_EQ(realOf(items[3], "fTTeiKin"), 33);
    EXPECT_EQ(realOf(items[2], "fTKin"), 200);

    auto grid = rowsOf("M7Grid.DB", "FrmMis1");
    // A grid record has room for 17 columns, so 18 need a second record. The loop below therefore
    // also checks that numbering goes on across the two: column 18 is the first of the second
    // record.
    ASSERT_EQ(grid.size(), 18u);
    for (int c = 0; c < 18; ++c) {
        EXPECT_EQ(grid[c].at("fPHyo"), db::Value(11));
        EXPECT_EQ(grid[c].at("fNo"), db::Value(c + 1));
        EXPECT_EQ(textOf(grid[c], "fFldName"), kGridNames[c]);
        EXPECT_EQ(grid[c].at("fWidth"), db::Value(40 + c));
    }

    auto memo = rowsOf("M6memo.db", "FrmMis1");
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(textOf(memo[0], "fMemo"), text::fromSjis(memoSjis()));

    // Written back: the same bytes, record for record.
    const fs::path repDir = root_ / "rep";
    // The last two records of the small estimate embed the report layout hyou.rp5. The writer
    // takes a layout from the report folder, so the file has to lie there before the write;
    // without it the output would come out two records short.
    fs::create_directories(repDir);
    writeBytes((repDir / "hyou.rp5").string(), reportBytes());
    const std::string out = file("back.mi6");
    docfiles::WriteMi6File(out, tables(), "FrmMis1", {{true, 11}, repDir.string() + "/"});
    const std::string written = readBytes(out);
    // Fatal on purpose: substr throws when it starts past the end, so the loop may run only once
    // the sizes agree.
    ASSERT_EQ(written.size(), bytes.size());
    // Comparing one record at a time makes a failure name the record that differs instead of
    // printing two whole files.
    for (std::size_t k = 0; k < bytes.size() / kMi6RecordSize; ++k) {
        EXPECT_EQ(written.substr(k * kMi6RecordSize, kMi6RecordSize),
                  bytes.substr(k * kMi6RecordSize, kMi6RecordSize))
            << "record " << k;
    }
}

// An empty file is no estimate file; one cut inside its cover record is a damaged one without a
// header, refused naming the file.
TEST_F(Mi6FileTest, EmptyAndShortFilesAreRefused) {
    // 0 is the empty file, 100 a short piece of the cover record, and 787 a cover record that is
    // still incomplete. The empty file gives return value 1 and a warning; the other two throw,
    // although the caller asked for the findings.
    for (std::size_t size : {0u, 100u, 787u}) {
        const std::string path = file("short.mi6");
        writeBytes(path, join(headerRecords()).substr(0, size));
        std::vector<std::string> warnings;
        docfiles::FileDamage damage;
        const docfiles::ReadOptions options{.warn = [&](std::string_view t) { warnings.emplace_back(t); },
                                            .damage = &damage};
        if (size == 0) {
            EXPECT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", options), 1);
            EXPECT_EQ(warnings, std::vector<std::string>{"見積ｿﾞﾙﾃのﾌｧｲﾙではありません"});
        } else {
            try {
                docfiles::ReadMi6File(path, tables(), "FrmMis1", options);
                ADD_FAILURE() << size << " bytes read";
            } catch (const docfiles::DamagedFileError& e) {
                // Only the start of the message is compared: prefix, path, line break, then the
                // finding that the file is cut short. Further findings may follow it.
                EXPECT_TRUE(std::string(e.what()).starts_with("見積ファイルが壊れています: " + path + "\r\n" +
                                                              std::string(docfiles::kCutShortMessage)))
                    << e.what();
            }
            // A file refused by exception is not reported a second time through the warning
            // callback.
            EXPECT_TRUE(warnings.empty());
        }
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);
    }
    // A path that does not exist is an error of its own type, kept apart from the return value 1
    // for a file that is no estimate.
    EXPECT_THROW(docfiles::ReadMi6File(file("missing.mi6"), tables(), "FrmMis1", {}), docfiles::FileError);
}

TEST_F(Mi6FileTest, ATrailingPartialRecordIsReportedAndReadOnlyFilesOpen) {
    const std::string path = file("tail.mi6");
    // Four whole records, then 100 bytes that begin with type byte 3, the type of a line record. A
    // reader that took the partial record for a line would put a row into M8MEISAI.DB, which the
    // last check of this test rules out.
    writeBytes(path, join(headerRecords()) + join({rootItemRecord()}) + std::string(100, '\x03'));
    // With the write permission gone, the read succeeds only if the reader opens the file for
    // reading alone.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    docfiles::FileDamage damage;
    EXPECT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", {.damage = &damage}), 600);
    EXPECT_EQ(damage.findings, std::vector<std::string>{std::string(docfiles::kCutShortMessage)});
    EXPECT_EQ(rowsOf("M8KENMEI.DB", "FrmMis1").size(), 1u);
    EXPECT_TRUE(rowsOf("M8MEISAI.DB", "FrmMis1").empty());
}

// A file that does not begin with header record A holds no estimate: it is refused as no estimate
// file, also when the caller asks for the findings, and no row of the key (nor of another estimate)
// is touched. One whose record A comes later lacks it at its start and is refused as damaged.
TEST_F(Mi6FileTest, LinesWithoutHeaderAreRefused) {
    // A row of another estimate as a witness: it must come through both refused reads with its
    // text unchanged and its total still NULL.
    addRow("M8KENMEI.DB", {{"fMisNo", "FrmMis2"}, {"fKMei", "other"}});
    const std::string path = file("lines.mi6");
    const auto header = headerRecords();
    docfiles::FileDamage damage;
    // The first file starts with a line record, the second with header record B. Both hold records
    // that could be stored, so the zero row count shows that the refusal comes without leaving
    // them behind.
    for (const std::string& bytes :
         {join({lineRecord(0, 1, 1001), chunk("jpg", 3, 'p'), rootItemRecord()}),
          join({header[1], header[2], lineRecord(0, 1, 1001), rootItemRecord()})}) {
        writeBytes(path, bytes);
        std::string warning;
        EXPECT_EQ(
            docfiles::ReadMi6File(path, tables(), "FrmMis1",
                                  {.warn = [&](std::string_view t) { warning = t; }, .damage = &damage}),
            1);
        EXPECT_EQ(warning, docfiles::kNotOurFileMessage);
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u);
    }
    EXPECT_TRUE(rowsOf("M8MEISAI.DB", "FrmMis2").empty());
    auto other = rowsOf("M8KENMEI.DB", "FrmMis2");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(textOf(other[0], "fKMei"), "other");
    EXPECT_TRUE(other[0].at("fKin").isNull());

    // A without B and C, asked for the findings: the cover and the line are kept, as an estimate
    // of the current format.
    writeBytes(path, join({header[0], lineRecord(0, 1, 1001)}));
    // The version word lies in header record C, which this file lacks, so 600 is what the reader
    // falls back to. The findings follow the order of the missing records: terms (B), totals (C),
    // items.
    EXPECT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis4", {.damage = &damage}), 600);
    EXPECT_EQ(damage.findings, (std::vector<std::string>{std::string(docfiles::kNoTermsMessage),
                                                         std::string(docfiles::kNoTotalsMessage),
                                                         std::string(docfiles::kNoItemsMessage)}));
    EXPECT_EQ(rowsOf("M8MEISAI.DB", "FrmMis4").size(), 1u);
    auto cover = rowsOf("M8KENMEI.DB", "FrmMis4");
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_EQ(textOf(cover[0], "fKMei"), "本社改修工事");
}

// Both cases fail after records that could already have been stored, so the zero count covers rows
// that were put in before the failure. The two rows of FrmMis2 show that the clean-up stays within
// the key being read.
TEST_F(Mi6FileTest, FailingReadLeavesNoRowOfTheKey) {
    addRow("M8KENMEI.DB", {{"fMisNo", "FrmMis2"}});
    addRow("M8MEISAI.DB", {{"fMisNo", "FrmMis2"}, {"fKouNo", 0}, {"fGyoNo", 1}, {"fHinCD", "1001"}});
    auto all = smallEstimate();
    struct Case {
        const char* what;
        std::vector<Mi6Record> records;
    };
    std::vector<Case> cases;
    {
        auto r = all;
        r.push_back(all[0]);  // a second header record A after everything else
        cases.push_back({"second header", r});
    }
    {
        auto r = headerRecords();
        // Index 13 is the first memo piece and index 11 the first grid record. With them ahead of
        // the lines, the failed read has memo and grid data to leave behind as well as lines.
        r.push_back(all[13]);  // memo and grid rows first
        r.push_back(all[11]);
        r.push_back(lineRecord(0, 1, 1001));
        r.push_back(lineRecord(0, 1, 1002));  // the same line number twice
        cases.push_back({"duplicate line", r});
    }
    for (const auto& c : cases) {
        const std::string path = file("bad.mi6");
        writeBytes(path, join(c.records));
        // The two cases need not fail with the same exception type, so any is accepted here; the
        // type for the second header record is pinned down after the loop.
        EXPECT_ANY_THROW(docfiles::ReadMi6File(path, tables(), "FrmMis1", {})) << c.what;
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u) << c.what;
        EXPECT_EQ(rowCountOfKey("FrmMis2"), 2u) << c.what;
    }
    writeBytes(file("bad.mi6"), join(cases[0].records));
    EXPECT_THROW(docfiles::ReadMi6File(file("bad.mi6"), tables(), "FrmMis1", {}), docfiles::Mi6FormatError);
}

TEST_F(Mi6FileTest, TaxLinesReadWithoutCostsAndBadRealsNameTheirRecord) {
    // Line 2 is a tax line (kind 4): its costs read as 0 whatever the record holds, its amount
    // and name stay; line 1, an ordinary line, keeps the same costs.
    auto records = headerRecords();
    for (int gyo : {1, 2}) {
        Bytes l(3);
        l.i16(1, 0).i16(3, gyo).i32(5, 1000 + gyo).i8(9, gyo == 2 ? 4 : 0).str(76, "TAX");
        // The amount is at offset 233; the other four offsets hold costs, such as 120 for fGen at
        // 241. None of them is zero, so a zero read from the tax line can't simply be what the
        // record held.
        l.f64(233, 1800).f64(241, 120).f64(265, 30).f64(337, 5).f64(249, 7);
        records.push_back(l.r);
    }
    const std::string path = file("tax.mi6");
    // The root item is joined on here and not pushed into the vector, so that the bad line added
    // further down directly follows the two good ones.
    writeBytes(path, join(records) + join({rootItemRecord()}));
    docfiles::ReadMi6File(path, tables(), "FrmMis1", {});
    auto lines = rowsOf("M8MEISAI.DB", "FrmMis1");
    ASSERT_EQ(lines.size(), 2u);
    for (const char* cost : {"fGen", "fRoumu", "fEGen2", "fZai"}) {
        EXPECT_NE(realOf(lines[0], cost), 0) << cost;
        EXPECT_EQ(realOf(lines[1], cost), 0) << cost;
    }
    EXPECT_EQ(textOf(lines[1], "fKin"), "1800");
    EXPECT_EQ(textOf(lines[1], "fMei"), "TAX");
    EXPECT_EQ(lines[1].at("fSHin"), db::Value(1002));
    EXPECT_EQ(lines[1].at("fGyoKu"), db::Value(4));

    // A real that is no number refuses the file at its record, and nothing of the key stays.
    Bytes bad(3);
    // A, B, C and the two good lines are records 1 to 5, so this one is number 6, the number in
    // the expected message. It is read under FrmMis2 because FrmMis1 still holds the rows of the
    // first read.
    bad.i16(1, 0).i16(3, 3).i32(5, 1003).f64(241, std::numeric_limits<double>::quiet_NaN());
    records.push_back(bad.r);
    writeBytes(path, join(records));
    try {
        docfiles::ReadMi6File(path, tables(), "FrmMis2", {});
        ADD_FAILURE() << "read a NaN";
    } catch (const docfiles::Mi6FormatError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "見積ファイルが壊れています: " + path +
                      "\r\nファイルの 6 番目のレコードが正しくありません: 原価金額 の値が数値ではありません");
    }
    EXPECT_EQ(rowCountOfKey("FrmMis2"), 0u);
}

TEST_F(Mi6FileTest, ARecordWithTwoBadRealsIsRefusedForTheFirstInTheRecord) {
    // A record's fields are stored in the order of their names; the refusal still names the bad
    // value that comes first in the record, whatever the names' order.
    struct Case {
        // Labels the case in failures. The names in it are given in record order, which is the
        // reverse of their alphabetical order: fKake at 177 lies before fGen at 241 although fGen
        // sorts first.
        const char* what;
        // Counted from 0, while the message counts from 1: the line is index 3 here and record 4
        // in the text.
        std::size_t record;  // in headerRecords(), then a line and the root item
        std::size_t first, second;
        const char* caption;
    };
    const Case cases[] = {
        {"header record B: fSouKin before fNyukin", 1, 376, 392, "税込金額"},
        {"header record C: fKin before fGenka", 2, 307, 315, "金額"},
        {"line: fKake before fGen", 3, 177, 241, "歩掛"},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : cases) {
        auto records = headerRecords();
        records.push_back(lineRecord(0, 1, 1001));
        records.push_back(rootItemRecord());
        // memcpy, because the offsets are not aligned for a double; writing through a cast pointer
        // would be undefined behaviour.
        std::memcpy(&records[c.record][c.first], &nan, sizeof nan);
        std::memcpy(&records[c.record][c.second], &nan, sizeof nan);
        const std::string path = file("twobad.mi6");
        writeBytes(path, join(records));
        try {
            docfiles::ReadMi6File(path, tables(), "FrmMis1", {});
            ADD_FAILURE() << c.what << ": read";
        } catch (const docfiles::Mi6FormatError& e) {
            EXPECT_EQ(std::string(e.what()), "見積ファイルが壊れています: " + path + "\r\nファイルの " +
                                                 std::to_string(c.record + 1) +
                                                 " 番目のレコードが正しくありません: " + c.caption +
                                                 " の値が数値ではありません")
                << c.what;
        }
        EXPECT_EQ(rowCountOfKey("FrmMis1"), 0u) << c.what;
    }
}

TEST_F(Mi6FileTest, EveryRealOfALineThatIsNoNumberIsRefusedByEitherRead) {
    // Each real of the line layout in turn, not a number or infinite, in a line read whole or read
    // only to be checked (as the estimate list reads, on table objects kept from file to file).
    docfiles::ReadTables kept;
    int reads = 0;
    int n = 0;
    for (const docfiles::RecordField& f : docfiles::lineFields()) {
        // NumText fields are stored as text in the table but are doubles in the record, so they
        // can hold a NaN or an infinity just as Real fields can.
        if (f.kind != docfiles::SlotKind::Real && f.kind != docfiles::SlotKind::NumText) {
            continue;
        }
        SCOPED_TRACE(std::string(f.name));
        // The two bad values take turns: the first field gets minus infinity, the second NaN, and
        // so on. A given field is therefore tried with one of them, not with both.
        const double bad = ++n % 2 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                        : -std::numeric_limits<double>::infinity();
        auto records = headerRecords();
        records.push_back(lineRecord(0, 1, 1001));
        std::memcpy(&records.back()[f.offset], &bad, sizeof bad);
        records.push_back(rootItemRecord());
        const std::string path = file("badreal.mi6");
        writeBytes(path, join(records));
        for (const auto rows : {docfiles::ReadRows::All, docfiles::ReadRows::HeaderAndMemo}) {
            docfiles::ReadOptions options;
            options.rows = rows;
            options.kept = rows == docfiles::ReadRows::All ? nullptr : &kept;
            // Two reads for each field, each under its own key: the first field uses FrmMis1 and
            // FrmMis2, the second FrmMis3 and FrmMis4.
            const std::string key = "FrmMis" + std::to_string(++reads);
            try {
                docfiles::ReadMi6File(path, tables(), key, options);
                ADD_FAILURE() << "read";
            } catch (const docfiles::Mi6FormatError& e) {
                EXPECT_EQ(std::string(e.what()), "見積ファイルが壊れています: " + path +
                                                     "\r\nファイルの 4 番目のレコードが正しくありません: " +
                                                     docfiles::ValueCaption(f.name) +
                                                     " の値が数値ではありません");
            }
            EXPECT_EQ(rowCountOfKey(key), 0u);
        }
    }
    // Guards against an empty pass: if the field list or the kinds changed so that the filter let
    // little through, the loop would succeed without having tested anything.
    EXPECT_GT(n, 20);
}

TEST_F(Mi6FileTest, TheLargestAmountsReadAsAWholeFile) {
    // Amounts near the top of the money range, in the totals record and in a line, are no damage.
    constexpr double kLargest = 900'000'000'000'000.0;
    auto records = headerRecords();
    std::memcpy(&records[2][307], &kLargest, sizeof kLargest);  // fKin of header record C
    Bytes line(3);
    line.i16(1, 0).i16(3, 1).i32(5, 1001).f64(156, 1).f64(233, kLargest).f64(241, -kLargest);
    records.push_back(line.r);
    records.push_back(rootItemRecord());
    const std::string path = file("largest.mi6");
    writeBytes(path, join(records));
    docfiles::FileDamage damage;
    docfiles::ReadOptions options;
    options.damage = &damage;
    EXPECT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", options), 600);
    EXPECT_TRUE(damage.findings.empty());
    const auto headers = rowsOf("M8KENMEI.DB", "FrmMis1");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(realOf(headers[0], "fKin"), kLargest);
    const auto lines = rowsOf("M8MEISAI.DB", "FrmMis1");
    ASSERT_EQ(lines.size(), 1u);
    // The line's amount is kept as text, and it must be written out in full digits, without an
    // exponent.
    EXPECT_EQ(textOf(lines[0], "fKin"), "900000000000000");
    EXPECT_EQ(realOf(lines[0], "fGen"), -kLargest);
}

// A picture's size comes from its chunks and is not bounded by what the file holds. The reader has
// to stop at whichever comes first, the stated size or the end of the run of chunks, and it
// reports the picture as cut when the run ends first.
TEST_F(Mi6FileTest, PictureRunsNeverReadPastTheFile) {
    struct Case {
        const char* what;
        std::vector<Mi6Record> run;
        bool lineFollows;
        std::string picture;
        bool cut;  // the run ends before its size
    };
    // Size 1000 would take three chunks, since two hold 902 bytes; with one chunk there, 451 bytes
    // are kept and the picture counts as cut. Size 452 with two chunks keeps 451 bytes and 1 more,
    // which is complete. A negative size gives an empty picture and no finding.
    const std::vector<Case> cases = {
        {"huge size, two chunks, then a line",
         {chunk("jpg", 0x7FFFFFFF, 'a'), chunk("jpg", 0x7FFFFFFF, 'b')},
         true,
         std::string(451, 'a') + std::string(451, 'b'),
         true},
        {"negative size", {chunk("jpg", -5, 'n')}, true, "", false},
        {"cut short by the end of the lines", {chunk("jpg", 1000, 'c')}, false, std::string(451, 'c'), true},
        {"exact size",
         {chunk("jpg", 452, 'e'), chunk("jpg", 452, 'f')},
         true,
         std::string(451, 'e') + "f",
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string key = "FrmMis" + std::to_string(++n);
        auto records = headerRecords();
        records.push_back(lineRecord(0, 1, 1001));
        records.insert(records.end(), c.run.begin(), c.run.end());
        if (c.lineFollows) {
            // This line must still be read after the run, even when the stated size reaches far
            // beyond it; the row count of 2 below checks that.
            records.push_back(lineRecord(0, 2, 1002));
        }
        records.push_back(rootItemRecord());
        writeBytes(file("pic.mi6"), join(records));
        docfiles::FileDamage damage;
        EXPECT_EQ(docfiles::ReadMi6File(file("pic.mi6"), tables(), key, {.damage = &damage}), 600) << c.what;
        // A run shorter than its picture's size is a damaged file.
        EXPECT_EQ(damage.findings,
                  c.cut ? std::vector<std::string>{"工事項目 0 の 1 行目の画像が途中で切れています"}
                        : std::vector<std::string>{})
            << c.what;
        auto lines = rowsOf("M8MEISAI.DB", key);
        ASSERT_EQ(lines.size(), c.lineFollows ? 2u : 1u) << c.what;
        EXPECT_EQ(textOf(lines[0], "fImage"), c.picture) << c.what;
    }
}

TEST_F(Mi6FileTest, UrlRecordsSetOnlyTheAddressOfExistingLines) {
    auto records = headerRecords();
    records.push_back(lineRecord(0, 1, 1001));
    records.push_back(lineRecord(0, 2, 1002));
    Bytes u(7);
    u.i16(1, 0).i16(3, 0).i16(5, 1).i16(7, 2).str(9, "fMisNo").str(22, "fURL");
    u.str(35, "FrmMis2").str(164, "http://x.example/");
    records.push_back(u.r);
    Bytes missing(7);
    missing.i16(1, 5).i16(5, 9).str(9, "fURL").str(35, "http://nowhere/");
    records.push_back(missing.r);
    records.push_back(rootItemRecord());
    writeBytes(file("url.mi6"), join(records));
    // No writer names another field nor a line it has not written: the file is damaged, and what
    // is read of it, asked, still sets nothing but the addresses of its own lines.
    docfiles::FileDamage damage;
    EXPECT_EQ(docfiles::ReadMi6File(file("url.mi6"), tables(), "FrmMis1", {.damage = &damage}), 600);
    // Three header records and two lines come first, so the two URL records are numbers 6 and 7.
    EXPECT_EQ(damage.findings,
              (std::vector<std::string>{
                  docfiles::RecordFormatError(6, "リンク先のレコードの形ではありません").what(),
                  docfiles::MisplacedRecordFinding(7, docfiles::LineWhat(5, 9) + " のリンク先")}));
    auto lines = rowsOf("M8MEISAI.DB", "FrmMis1");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(textOf(lines[0], "fURL"), "");
    EXPECT_EQ(textOf(lines[1], "fURL"), "http://x.example/");
    EXPECT_TRUE(rowsOf("M8MEISAI.DB", "FrmMis2").empty());
}

// Rows of three patterns are there before the read, and the file brings 18 columns of pattern 11.
// Pattern 11 is replaced, pattern 1 goes as well with nothing put in its place, and pattern 12
// stays.
TEST_F(Mi6FileTest, GridLayoutsReplaceThePatternsOfTheFileUnderWindowKeysOnly) {
    for (int n = 1; n <= 3; ++n) {
        addRow("M7Grid.DB", {{"fMisNo", "FrmMis1"}, {"fPHyo", 1}, {"fNo", n}, {"fFldName", "old"}});
    }
    // 20 old columns against 18 in the file: if the reader only overwrote matching numbers,
    // columns 19 and 20 would survive as "old".
    for (int n = 1; n <= 20; ++n) {
        addRow("M7Grid.DB", {{"fMisNo", "FrmMis1"}, {"fPHyo", 11}, {"fNo", n}, {"fFldName", "old"}});
        addRow("M7Grid.DB", {{"fMisNo", "FrmMis1"}, {"fPHyo", 12}, {"fNo", n}, {"fFldName", "keep"}});
    }
    auto records = smallEstimate();
    // The read-only flags of a grid record start at offset 188, one byte a column, so column 11 is
    // at 188 + 10 = 198. Index 11 is the first grid record.
    records[11][188 + 10] = 1;  // the amount column, column 11, read-only in the file
    writeBytes(file("grid.mi6"), join(records));
    ASSERT_EQ(docfiles::ReadMi6File(file("grid.mi6"), tables(), "FrmMis1", {}), 600);
    auto grid = rowsOf("M7Grid.DB", "FrmMis1");
    int p1 = 0, p11 = 0, p12 = 0;
    for (const Row& row : grid) {
        int p = static_cast<int>(row.at("fPHyo").integer());
        (p == 1 ? p1 : p == 11 ? p11 : p12) += 1;
        if (p == 11) {
            EXPECT_NE(textOf(row, "fFldName"), "old");
        }
    }
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(p11, 18);
    EXPECT_EQ(p12, 20);
    EXPECT_EQ(textOf(grid.back(), "fFldName"), "keep");
    // Index 10 is column 11 of pattern 11 only because the rows of pattern 1 are gone; were they
    // left, they would come first and shift it.
    const Row& amount = grid[10];
    EXPECT_EQ(textOf(amount, "fFldName"), "fKin");
    EXPECT_EQ(amount.at("fRead").toDouble(), 0);  // the amount column is never read-only

    // The key "zzz" is not one of the window keys: its lines are stored, but the grid layout in
    // the file is passed over.
    writeBytes(file("zzz.mi6"), join(smallEstimate()));
    ASSERT_EQ(docfiles::ReadMi6File(file("zzz.mi6"), tables(), "zzz", {}), 600);
    EXPECT_TRUE(rowsOf("M7Grid.DB", "zzz").empty());
    EXPECT_EQ(rowsOf("M8MEISAI.DB", "zzz").size(), 3u);
}

// Reads the small estimate under FrmMis1 for the writer tests.
class Mi6WriterTest : public Mi6FileTest {
protected:
    // The base is set up first, since the work folder and tables used here are its own. A fatal
    // failure in SetUp keeps the test body from running, so no writer test starts without the rows
    // of the small estimate.
    void SetUp() override {
        Mi6FileTest::SetUp();
        writeBytes(file("small.mi6"), join(smallEstimate()));
        ASSERT_EQ(docfiles::ReadMi6File(file("small.mi6"), tables(), "FrmMis1", {}), 600);
    }
    // Cuts a written file into records for access by index. The division would drop an incomplete
    // last record without a sign, hence the check that the size is a multiple of the record size.
    std::vector<Mi6Record> recordsOf(const std::string& path) {
        const std::string bytes = readBytes(path);
        EXPECT_EQ(bytes.size() % kMi6RecordSize, 0u);
        std::vector<Mi6Record> out(bytes.size() / kMi6RecordSize);
        for (std::size_t k = 0; k < out.size(); ++k) {
            std::memcpy(out[k].data(), bytes.data() + k * kMi6RecordSize, kMi6RecordSize);
        }
        return out;
    }
    static int countType(const std::vector<Mi6Record>& records, int type) {
        return static_cast<int>(std::count_if(records.begin(), records.end(),
                                              [type](const Mi6Record& r) { return r[0] == type; }));
    }
    // Changes one field of a line of item 0 under FrmMis1. The ASSERT leaves this helper alone,
    // not the calling test, so after a failure here the test goes on with the row unchanged.
    void setLine(int gyoNo, const char* field, db::Value value) {
        db::Table t(*session_, "ZOLTINI6", "M8MEISAI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value("FrmMis1"), db::Value(0), db::Value(gyoNo)}));
        t.edit();
        t.field(field).setValue(value);
        t.post();
    }
};

TEST_F(Mi6WriterTest, LevelFollowsTheExtensionInAnyCase) {
    // Same rows, two extensions: .MI6 in capitals gives the full format with memo records and the
    // fHatCD value 7 at offset 406, while .mi5 leaves the memo out and writes 0 at that offset.
    docfiles::WriteMi6File(file("caps.MI6"), tables(), "FrmMis1", {});
    auto full = recordsOf(file("caps.MI6"));
    EXPECT_EQ(countType(full, 6), 2);
    EXPECT_EQ(i16At(full[3], 406), 7);  // fHatCD of the first line
    EXPECT_EQ(countType(full, 8), 2);   // no report folder: only the picture's chunks

    docfiles::WriteMi6File(file("other.mi5"), tables(), "FrmMis1", {});
    auto plain = recordsOf(file("other.mi5"));
    EXPECT_EQ(countType(plain, 6), 0);
    EXPECT_EQ(i16At(plain[3], 406), 0);
}

TEST_F(Mi6WriterTest, ThreeLinkedLinesMakeAPairAndASingle) {
    setLine(2, "fURL", db::Value("http://tax.example/"));
    setLine(1, "fHinCD", db::Value(""));  // a line without a code is not written
    docfiles::WriteMi6File(file("urls.mi6"), tables(), "FrmMis1", {});
    auto r = recordsOf(file("urls.mi6"));
    // A B C, line 2, line 3, URL (2, 3), items ...
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[3][0], 3);
    EXPECT_EQ(i16At(r[3], 3), 2);
    EXPECT_EQ(r[4][0], 3);
    EXPECT_EQ(r[5][0], 7);
    EXPECT_EQ(i16At(r[5], 5), 2);
    EXPECT_EQ(i16At(r[5], 7), 3);
    EXPECT_EQ(countType(r, 7), 1);
    EXPECT_EQ(countType(r, 3), 2);

    setLine(1, "fHinCD", db::Value("1001"));
    docfiles::WriteMi6File(file("urls3.mi6"), tables(), "FrmMis1", {});
    auto r3 = recordsOf(file("urls3.mi6"));
    ASSERT_EQ(countType(r3, 7), 2);
    auto url = std::find_if(r3.begin(), r3.end(), [](const Mi6Record& x) { return x[0] == 7; });
    EXPECT_EQ(i16At(*url, 5), 1);
    EXPECT_EQ(i16At(*url, 7), 2);
    auto single = std::find_if(url + 1, r3.end(), [](const Mi6Record& x) { return x[0] == 7; });
    EXPECT_EQ(i16At(*single, 5), 3);
    // The second address slot starts at 164, after the 129 bytes of the first at 35. In the record
    // with one entry it has to be zeros throughout, not left over from the record before.
    EXPECT_TRUE(zeroFrom(*single, 164, 129));
}

TEST_F(Mi6WriterTest, ReportLayoutsAreEmbeddedOnlyByPlainName) {
    const fs::path repDir = root_ / "rep";
    fs::create_directories(repDir / "sub");
    // Both files exist where the names set below would lead, one outside the report folder and one
    // in a folder inside it. If they are not embedded, it is because of the path in the name and
    // not because the file is absent.
    writeBytes((root_ / "secret.rp5").string(), "secret");
    writeBytes((repDir / "sub" / "x.rp4").string(), "inner");
    writeBytes((repDir / "HYOU.MRP").string(), "found without regard to case");
    {
        db::Table t(*session_, "ZOLTINI6", "M8KENMEI.DB");
        t.open();
        ASSERT_TRUE(t.findKey({db::Value("FrmMis1")}));
        t.edit();
        t.field("fPPat1").setString("hyou");
        t.field("fPPat2").setString("../secret");
        t.field("fPPat3").setString("sub/x");
        // The flags are the same for all three layouts, so the names are what sets them apart.
        for (const char* f : {"fPPatS1", "fPPatS2", "fPPatS3"}) {
            t.field(f).setBool(true);
        }
        t.post();
    }
    // The folder is passed without a closing slash here, and with one in the round-trip test; the
    // writer has to find the file in both forms.
    docfiles::WriteMi6File(file("rep.mi6"), tables(), "FrmMis1", {{}, repDir.string()});
    auto r = recordsOf(file("rep.mi6"));
    std::vector<std::string> names;
    for (const auto& rec : r) {
        // Keeps embedded report chunks and leaves out picture chunks, which share type 8 but have
        // another kind. The explicit length 4 makes the closing zero byte part of the comparison.
        // The name's length is at offset 9, read as unsigned so that a value above 127 does not
        // turn negative.
        if (rec[0] == 8 && bytesAt(rec, 1, 4) == std::string_view("rep\0", 4)) {
            names.emplace_back(bytesAt(rec, 10, static_cast<unsigned char>(rec[9])));
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"HYOU.MRP"});
}

TEST_F(Mi6WriterTest, AFailedWriteKeepsTheOldFile) {
    const std::string path = file("keep.mi6");
    writeBytes(path, "the good file");
    // fMSu is text in the table but a number in the file, so "abc" makes the conversion fail while
    // the line is being written.
    setLine(1, "fMSu", db::Value("abc"));
    EXPECT_THROW(docfiles::WriteMi6File(path, tables(), "FrmMis1", {}), docfiles::ConversionError);
    EXPECT_EQ(readBytes(path), "the good file");
    std::size_t files = 0;
    // Counting the files in the folder shows whether the failed write left one of its own behind.
    for (const auto& e : fs::directory_iterator(root_ / "files")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2u);  // small.mi6 and keep.mi6, no temporary file
    // A key without an estimate is an error too, and does not give an empty file.
    EXPECT_THROW(docfiles::WriteMi6File(path, tables(), "FrmMis9", {}), std::runtime_error);
}

}  // namespace

namespace {

// A grid column named in half-width kana is three bytes in CP932 and nine in UTF-8: the slot holds
// the CP932 form, and reading and writing again keeps it.
TEST_F(Mi6FileTest, KanaGridNamesStayCp932AcrossSaves) {
    std::string bytes = join(headerRecords()) + join({rootItemRecord()});
    Bytes g(5);
    // Two columns, with name slots of 8 bytes at 18 and 26 and widths at 154 and 156. The kana
    // name fits as 3 bytes of CP932; its 9 bytes of UTF-8 would be longer than the slot.
    g.i8(1, 1).str(18, sjis("ﾃｽﾄ")).i16(154, 50).i8(2, 1).str(26, "fKin").i16(156, 60);
    bytes.append(g.r.data(), g.r.size());
    const std::string path = file("kana.mi6");
    writeBytes(path, bytes);
    ASSERT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", {}), 600);
    ASSERT_EQ(textOf(rowsOf("M7Grid.DB", "FrmMis1").at(0), "fFldName"), "ﾃｽﾄ");

    // Each save is read back under the next key and saved again from there.
    for (int save = 1; save <= 2; ++save) {
        // The first save goes from FrmMis1 to FrmMis2, the second from FrmMis2 to FrmMis3. A name
        // that changed a little on each pass would show up in the second at the latest.
        const std::string from = "FrmMis" + std::to_string(save);
        const std::string to = "FrmMis" + std::to_string(save + 1);
        const std::string out = file(to + ".mi6");
        docfiles::WriteMi6File(out, tables(), from, {});
        const std::string written = readBytes(out);
        ASSERT_EQ(written.size(), 5 * kMi6RecordSize);  // A B C, the root item, the grid
        // Both slots at once: 3 kana bytes and 5 zeros, then "fKin" and 4 zeros. The length 16 is
        // given because the text contains zero bytes, at which a plain literal would end.
        EXPECT_EQ(written.substr(4 * kMi6RecordSize + 18, 16),
                  std::string("\xC3\xBD\xC4\0\0\0\0\0fKin\0\0\0\0", 16));
        ASSERT_EQ(docfiles::ReadMi6File(out, tables(), to, {}), 600);
        EXPECT_EQ(textOf(rowsOf("M7Grid.DB", to).at(0), "fFldName"), "ﾃｽﾄ") << save;
    }
}

// Memo records join into one text; many pieces (about 100 KB here) read into one row whose
// double-byte characters straddle the pieces.
TEST_F(Mi6FileTest, LongMemoOfManyPiecesReadsWhole) {
    std::string memo;
    // The repeated text is 6 bytes in CP932, two double-byte characters and two letters, so the
    // loop ends after 16667 rounds at 100002 bytes.
    while (memo.size() < 100000) {
        memo += sjis("見積ab");
    }
    std::string bytes = join(headerRecords()) + join({rootItemRecord()});
    for (const auto& r : docfiles::encodeMemo(memo)) {
        bytes.append(r.data(), r.size());
    }
    // A memo row is already there under the key. The read appends to its text, so the expected
    // result starts with this prefix and there is still one row, not two.
    addRow("M6memo.db", {{"fMisNo", "FrmMis1"}, {"fMemo", "前:"}});
    const std::string path = file("memo.mi6");
    writeBytes(path, bytes);
    ASSERT_EQ(docfiles::ReadMi6File(path, tables(), "FrmMis1", {}), 600);
    auto rows = rowsOf("M6memo.db", "FrmMis1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(textOf(rows[0], "fMemo"), "前:" + text::fromSjis(memo));
}

}  // namespace
