/*
 * Checks the OldTable reader against table and blob images assembled in memory, so a test can
 * decide which byte lies at which offset. A Table describes fields, records and block layout,
 * build() turns it into bytes, and readTable hands those to the reader. From there allRows drains
 * the rows, while refusal does the same and keeps the cause of an OldTableError. Blobs have to be
 * added to a BlobFile before the records are put together, because the records carry the offsets
 * that the add calls return. The tests share no state; each one builds its own fixture.
 */
#include "tools/oldtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/text/datetime.h"
#include "tests/support/mutation.h"
#include "tests/support/oldtablebytes.h"
#include "tests/support/tempdir.h"

namespace {

using namespace oldtablebytes;
using tools::OldTable;
using tools::OldTableError;

// Both names turn up again in errors: refusal compares e.file() with the first, and the
// missing-blob check looks for the second in a cause. A null mb stands for a table without its
// blob file.
std::unique_ptr<OldTable> readTable(const std::string& db, const std::string* mb = nullptr) {
    return std::make_unique<OldTable>("M6TEST.DB", tools::memoryBytes(db), "M6TEST.MB",
                                      mb != nullptr ? tools::memoryBytes(*mb) : nullptr);
}

// next refills the same values vector on every call, so each row is copied into rows before the
// following one is read. An OldTableError passes through, and the rows gathered so far are lost
// with it.
std::vector<std::vector<db::Value>> allRows(OldTable& table) {
    std::vector<std::vector<db::Value>> rows;
    std::vector<db::Value> values;
    while (table.next(values)) {
        rows.push_back(values);
    }
    return rows;
}

// The message of the refusal of a table, or "" when it read through.
std::string refusal(const std::string& db, const std::string* mb = nullptr) {
    // Construction and reading both sit inside the try, so a cause counts whether it is raised on
    // opening or only when a row is reached. An exception of another type escapes and fails the
    // test.
    try {
        auto table = readTable(db, mb);
        allRows(*table);
    } catch (const OldTableError& e) {
        // The error names the table even when the trouble lies in the blob file; the blob file's
        // name then has to stand in the cause.
        EXPECT_EQ(e.file(), "M6TEST.DB");
        return e.cause();
    }
    return {};
}

// The result is dereferenced unchecked, so pass only dates that exist.
double day(int y, int m, int d) {
    return *text::encodeDate(y, m, d);
}

// One field of each fixed-width type, 46 bytes per record. Tests append the encoded values in
// exactly this order; a piece left out or swapped shifts every field after it.
Table numbersTable() {
    Table t;
    t.fields = {{"fCD", kShort, 2},        {"fLong", kLong, 4},  {"fNum", kNumber, 8}, {"fMoney", kMoney, 8},
                {"fAuto", kAutoInc, 4},    {"fOk", kLogical, 1}, {"fDay", kDate, 4},   {"fTime", kTime, 4},
                {"fStamp", kTimestamp, 8}, {"fRaw", kBytes, 3}};
    return t;
}

TEST(OldTable, HeaderAndFieldsAreRead) {
    Table t = numbersTable();
    t.keyFields = 1;
    // Two kilobytes, which the header must report as 2048 bytes. The header is 2048 bytes long as
    // well, but independently: the damage test below has 1024-byte blocks behind the same header
    // length.
    t.blockKb = 2;
    t.records = {int16(1) + int32(2) + real(3) + real(4) + int32(5) + logical(true) + date(2000, 1, 1) +
                 time(1, 2, 3) + timestamp(2000, 1, 1, 0, 0, 0) + "abc"};
    auto table = readTable(t.build());
    const tools::OldTableHeader& h = table->header();
    EXPECT_EQ(h.recordSize, 2 + 4 + 8 + 8 + 4 + 1 + 4 + 4 + 8 + 3);
    EXPECT_EQ(h.headerSize, 2048);
    EXPECT_EQ(h.fileType, 0);
    EXPECT_EQ(h.blockSize, 2048);
    EXPECT_EQ(h.recordCount, 1u);
    EXPECT_EQ(h.fileBlocks, 1);
    EXPECT_EQ(h.firstBlock, 1);
    EXPECT_EQ(h.fieldCount, 10);
    EXPECT_EQ(h.keyFieldCount, 1);
    EXPECT_FALSE(h.encrypted);
    EXPECT_EQ(h.version, 12);
    EXPECT_EQ(h.codePage, 932);
    ASSERT_EQ(table->fields().size(), 10u);
    EXPECT_EQ(table->fields()[0].name, "fCD");
    EXPECT_EQ(table->fields()[0].type, db::FieldType::Int16);
    EXPECT_EQ(table->fields()[3].type, db::FieldType::Money);
    EXPECT_EQ(table->fields()[4].type, db::FieldType::AutoInc);
    EXPECT_EQ(table->fields()[8].type, db::FieldType::Timestamp);
    EXPECT_EQ(table->fields()[9].type, db::FieldType::Binary);
    // Offsets are counted within the record: fNum follows a 2-byte and a 4-byte field, so it
    // starts at 6.
    EXPECT_EQ(table->oldFields()[2].offset, 6);
}

TEST(OldTable, NumbersDatesAndLogicalsDecode) {
    Table t = numbersTable();
    // The rows are ordinary values, negative values, zeros, and blanks. Zeros and blanks are kept
    // apart because a stored 0 must read as 0 and only a blank field as null. Byte strings holding
    // a NUL are built with an explicit length, since a plain literal would end at the NUL.
    t.records = {
        int16(1234) + int32(123456789) + real(2.5) + real(1500.25) + int32(7) + logical(true) +
            date(1900, 3, 1) + time(13, 45, 30) + timestamp(2024, 2, 29, 6, 0, 0) +
            std::string("\x01\x00\xFF", 3),
        int16(-2) + int32(-100000) + real(-2.5) + real(-0.01) + int32(-1) + logical(false) +
            date(1899, 12, 30) + time(0, 0, 1) + timestamp(1899, 12, 31, 12, 0, 0) + "xyz",
        int16(0) + int32(0) + real(0.0) + real(0.0) + int32(0) + logical(false) + date(1899, 12, 29) +
            time(23, 59, 59) + timestamp(1900, 1, 1, 0, 0, 0) + std::string("a\0b", 3),
        blank(2) + blank(4) + blank(8) + blank(8) + blank(4) + blank(1) + blank(4) + blank(4) + blank(8) +
            blank(3),
    };
    auto table = readTable(t.build());
    const auto rows = allRows(*table);
    ASSERT_EQ(rows.size(), 4u);

    EXPECT_EQ(rows[0][0], db::Value(1234));
    EXPECT_EQ(rows[0][1], db::Value(123456789));
    EXPECT_EQ(rows[0][2], db::Value(2.5));
    EXPECT_EQ(rows[0][3], db::Value(1500.25));
    EXPECT_EQ(rows[0][4], db::Value(7));
    EXPECT_EQ(rows[0][5], db::Value(1));
    EXPECT_EQ(rows[0][6], db::Value(day(1900, 3, 1)));
    // A time reads as the fraction of a day: 13:45:30 is 49530 seconds, and 49530 / 86400 is about
    // 0.573.
    EXPECT_DOUBLE_EQ(rows[0][7].real(), (13 * 3600 + 45 * 60 + 30) / 86400.0);
    // Date and time add up in one number, so 06:00 contributes a quarter of a day.
    EXPECT_DOUBLE_EQ(rows[0][8].real(), day(2024, 2, 29) + 0.25);
    EXPECT_EQ(rows[0][9], db::Value(std::string("\x01\x00\xFF", 3)));

    EXPECT_EQ(rows[1][0], db::Value(-2));
    EXPECT_EQ(rows[1][1], db::Value(-100000));
    EXPECT_EQ(rows[1][2], db::Value(-2.5));
    EXPECT_EQ(rows[1][3], db::Value(-0.01));
    EXPECT_EQ(rows[1][4], db::Value(-1));
    EXPECT_EQ(rows[1][5], db::Value(0));
    // Day zero is 30 December 1899. It is a real date and must not be mistaken for a blank field.
    EXPECT_EQ(rows[1][6], db::Value(0.0));
    // Noon on 31 December 1899: one whole day after day zero plus half a day.
    EXPECT_DOUBLE_EQ(rows[1][8].real(), 1.5);

    EXPECT_EQ(rows[2][0], db::Value(0));
    EXPECT_EQ(rows[2][1], db::Value(0));
    EXPECT_EQ(rows[2][2], db::Value(0.0));
    // Dates before day zero go negative rather than being refused; 29 December 1899 is -1.
    EXPECT_EQ(rows[2][6], db::Value(-1.0));
    EXPECT_EQ(rows[2][8], db::Value(day(1900, 1, 1)));
    EXPECT_EQ(rows[2][9], db::Value(std::string("a\0b", 3)));

    for (const db::Value& v : rows[3]) {
        EXPECT_TRUE(v.isNull());
    }
}

TEST(OldTable, AlphaTextsDecodeAsCp932) {
    Table t;
    t.fields = {{"fMei", kAlpha, 12}};
    t.records = {alpha("\xB6\xC0\xB6\xC5", 12),  // ｶﾀｶﾅ
                 alpha("\x95\x5C\x8E\xA6", 12),  // 表示: the trail byte of 表 is "\"
                 alpha("ab  ", 12),              // blanks kept, NUL padding dropped
                 alpha("123456789012", 12),      // the full width without NUL
                 blank(12)};
    auto table = readTable(t.build());
    const auto rows = allRows(*table);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], db::Value("ｶﾀｶﾅ"));
    EXPECT_EQ(rows[1][0], db::Value("表示"));
    EXPECT_EQ(rows[2][0], db::Value("ab  "));
    EXPECT_EQ(rows[3][0], db::Value("123456789012"));
    EXPECT_TRUE(rows[4][0].isNull());
}

TEST(OldTable, BytesThatAreNoCp932AreRefusedNamingRowAndField) {
    Table t;
    t.fields = {{"fCD", kShort, 2}, {"fMei", kAlpha, 4}};
    // 0x81 opens a two-byte character, but 0x7F is not a valid second byte. The sound first row
    // shows that the message counts rows from 1 and names the one that failed.
    t.records = {int16(1) + alpha("ok", 4), int16(2) + alpha("\x81\x7F", 4)};
    const std::string cause = refusal(t.build());
    EXPECT_NE(cause.find("行 2"), std::string::npos) << cause;
    EXPECT_NE(cause.find("fMei"), std::string::npos) << cause;
}

TEST(OldTable, BlobsComeFromTheRecordAndBothKindsOfBlobBlock) {
    BlobFile mb;
    const std::string longMemo(5000, 'm');  // a single-blob block of two units
    const std::string picture = std::string("\x89PNG", 4) + std::string(100, '\x01');
    const std::uint32_t single = mb.addSingle(longMemo);
    // Two blobs go into one shared block, and small holds their pointers in the order given.
    const auto small = mb.addSubAllocated({"\x8A\xBF\x8E\x9A memo text", picture});

    Table t;
    // Ten bytes of each blob field are taken by its pointer part, and the rest holds the start of
    // the data. That leaves 5, 1 and 4 bytes here, so "abc", "Z" and the four-byte blob fit in the
    // record and need no block, which the pointer 0 expresses.
    t.fields = {{"fCD", kShort, 2}, {"fMemo", kMemo, 15}, {"fImage", kGraphic, 11}, {"fBlob", kBlob, 14}};
    t.records = {
        int16(1) + blobField("abc", 15, 0) + blobField("Z", 11, 0) + blank(14),
        int16(2) + blobField(longMemo, 15, single) + blank(11) + blobField("\x01\x02\x03\x04", 14, 0),
        int16(3) + blobField("\x8A\xBF\x8E\x9A memo text", 15, small[0]) + blobField(picture, 11, small[1]) +
            blank(14),
    };
    auto table = readTable(t.build(), &mb.bytes());
    EXPECT_EQ(table->fields()[1].type, db::FieldType::Memo);
    // The reported size leaves out the pointer part: 15 - 10 = 5.
    EXPECT_EQ(table->fields()[1].size, 5);
    EXPECT_EQ(table->fields()[2].type, db::FieldType::Binary);
    const auto rows = allRows(*table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], db::Value("abc"));
    EXPECT_EQ(rows[0][2], db::Value("Z"));
    EXPECT_TRUE(rows[0][3].isNull());
    EXPECT_EQ(rows[1][1], db::Value(longMemo));
    EXPECT_TRUE(rows[1][2].isNull());
    EXPECT_EQ(rows[1][3], db::Value(std::string("\x01\x02\x03\x04")));
    // Memo text is decoded from CP932 after being fetched from its block, whereas the picture
    // below must come back byte for byte.
    EXPECT_EQ(rows[2][1], db::Value("漢字 memo text"));
    EXPECT_EQ(rows[2][2], db::Value(picture));
}

TEST(OldTable, RowsFollowTheBlockChainNotThePhysicalOrder) {
    Table t;
    t.fields = {{"fCD", kShort, 2}, {"fMei", kAlpha, 10}};
    for (int i = 1; i <= 7; ++i) {
        t.records.push_back(int16(static_cast<std::int16_t>(i)) + alpha("row" + std::to_string(i), 10));
    }
    // Seven records at three per block fill three blocks with 3, 3 and 1 rows, so chainPlaces
    // needs three entries. They are out of order on purpose: a reader going through the file front
    // to back would return the rows in the wrong sequence.
    t.recordsPerBlock = 3;
    t.chainPlaces = {2, 0, 1};
    auto table = readTable(t.build());
    const auto rows = allRows(*table);
    ASSERT_EQ(rows.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][0], db::Value(i + 1));
    }
    // The table has been read to its end here, so rewind must lead back to the start of the chain
    // for all seven rows to come again.
    table->rewind();
    EXPECT_EQ(allRows(*table).size(), 7u);
}

TEST(OldTable, UnkeyedShortHeaderAndEmptyTablesRead) {
    Table unkeyed;
    unkeyed.fields = {{"fMei", kAlpha, 6}};
    unkeyed.keyFields = 0;
    unkeyed.version = 4;
    // Stored as "b" before "a" to show that rows keep their stored order and are not sorted.
    unkeyed.records = {alpha("b", 6), alpha("a", 6)};
    auto table = readTable(unkeyed.build());
    EXPECT_EQ(table->header().fileType, 2);
    const auto rows = allRows(*table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], db::Value("b"));

    // With no records, the first call of next must report the end instead of an error.
    Table empty;
    empty.fields = {{"fCD", kShort, 2}};
    auto none = readTable(empty.build());
    EXPECT_TRUE(allRows(*none).empty());
}

TEST(OldTable, DamagedOrUnsupportedFilesAreRefusedWithTheirCause) {
    // Records are 2 + 10 = 12 bytes, and four of them at two per block make two blocks. With
    // 1024-byte blocks after the 2048-byte header, block 1 starts at 2048 and block 2 at 3072; the
    // offsets patched below rest on this layout.
    Table base;
    base.fields = {{"fCD", kShort, 2}, {"fMei", kAlpha, 10}};
    for (int i = 1; i <= 4; ++i) {
        base.records.push_back(int16(static_cast<std::int16_t>(i)) + alpha("x", 10));
    }
    base.recordsPerBlock = 2;

    struct Case {
        const char* what;
        // Each function works on its own copy of base or of its bytes, so damage from one case
        // can't reach the next. base is captured by reference and must outlive the loop that calls
        // them.
        std::function<std::string()> bytes;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"encrypted",
         [&] {
             Table t = base;
             t.encryption = 0x1234;
             return t.build();
         },
         "パスワード"},
        {"a BCD field",
         [&] {
             Table t = base;
             t.fields.push_back({"fBcd", kBcd, 17});
             // The records grow along with the field list, so that the refusal comes from the
             // field type and not from a mismatched record length.
             for (auto& r : t.records) {
                 r += blank(17);
             }
             return t.build();
         },
         "fBcd"},
        {"an OLE field",
         [&] {
             Table t = base;
             t.fields.push_back({"fOle", kOle, 10});
             for (auto& r : t.records) {
                 r += blank(10);
             }
             return t.build();
         },
         "OLE"},
        {"a chain loop",
         [&] {
             Table t = base;
             std::string bytes = t.build();
             putLe(bytes, 2048 + 1024, 1, 2);  // block 2 leads back to block 1
             return bytes;
         },
         "循環"},
        {"a block past the file",
         [&] {
             Table t = base;
             std::string bytes = t.build();
             // The first two bytes of a block give the next block in the chain; 9 points beyond
             // the two that exist.
             putLe(bytes, 2048, 9, 2);
             return bytes;
         },
         "範囲外"},
        {"a wrong record size",
         [&] {
             Table t = base;
             // A patch is offset, value and width: the two-byte record size at 0x00 becomes 13
             // while the fields still add up to 12.
             t.patches.push_back({0x00, 13, 2});
             return t.build();
         },
         "レコード長"},
        {"a truncated file",
         [&] {
             std::string bytes = base.build();
             bytes.resize(bytes.size() - 100);
             return bytes;
         },
         "途中で切れています"},
        {"a truncated header", [&] { return base.build().substr(0, 0x40); }, "短すぎます"},
        {"more records than the header counts",
         [&] {
             Table t = base;
             // The count says 3 while the blocks hold 4 records.
             t.patches.push_back({0x06, 3, 4});
             return t.build();
         },
         "レコード数"},
        {"a block claiming more records than it holds",
         [&] {
             Table t = base;
             std::string bytes = t.build();
             // 12 * 90 is 1080 bytes of records, more than a whole 1024-byte block.
             putLe(bytes, 2048 + 4, 12 * 90, 2);
             return bytes;
         },
         "収まりません"},
        {"an index file",
         [&] {
             Table t = base;
             t.patches.push_back({0x04, 1, 1});
             return t.build();
         },
         "ファイル種別"},
    };
    for (const Case& c : cases) {
        const std::string cause = refusal(c.bytes());
        EXPECT_NE(cause.find(c.cause), std::string::npos) << c.what << ": " << cause;
    }
}

TEST(OldTable, BlobPointersOutsideTheBlobFileAreRefused) {
    BlobFile mb;
    const std::uint32_t single = mb.addSingle(std::string(300, 'q'));
    Table t;
    t.fields = {{"fCD", kShort, 2}, {"fMemo", kMemo, 12}};
    t.records = {int16(1) + blobField(std::string(300, 'q'), 12, single)};
    // The undamaged table has to read through first; otherwise the refusals below could have some
    // other reason.
    EXPECT_EQ(refusal(t.build(), &mb.bytes()), "");

    Table past = t;
    // The pointer leads about a megabyte into a blob file that holds a single 300-byte blob.
    past.records = {int16(1) + blobField(std::string(300, 'q'), 12, (1u << 20) | 0xFF)};
    const std::string cause = refusal(past.build(), &mb.bytes());
    EXPECT_NE(cause.find("範囲外"), std::string::npos) << cause;
    EXPECT_NE(cause.find("fMemo"), std::string::npos) << cause;

    Table tooLong = t;
    // The field announces 5000 bytes, but its pointer leads to the blob of 300.
    tooLong.records = {int16(1) + blobField(std::string(5000, 'q'), 12, single)};
    EXPECT_NE(refusal(tooLong.build(), &mb.bytes()), "");

    // Without a blob file the table opens; the row that needs it is refused, naming the blob file.
    const std::string missing = refusal(t.build(), nullptr);
    EXPECT_NE(missing.find("M6TEST.MB"), std::string::npos) << missing;
}

TEST(OldTable, OpensAFileAndItsBlobFileWhateverTheirCase) {
    TempDir dir;
    BlobFile mb;
    const std::uint32_t single = mb.addSingle(std::string(200, 'w'));
    Table t;
    t.fields = {{"fCD", kShort, 2}, {"fMemo", kMemo, 12}};
    t.records = {int16(5) + blobField(std::string(200, 'w'), 12, single)};
    writeBytes(dir / "M6BCO.db", t.build());
    // Base name and extension both differ in case from what the table's path suggests. open gets
    // only that path, so on a case-sensitive file system a lookup by exact name would miss the
    // blob file.
    writeBytes(dir / "m6bco.MB", mb.bytes());
    auto table = OldTable::open(dir / "M6BCO.db");
    EXPECT_EQ(table->name(), "M6BCO.db");
    const auto rows = allRows(*table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], db::Value(std::string(200, 'w')));

    EXPECT_THROW(OldTable::open(dir / "NONE.db"), OldTableError);
}

// Damaged copies of every fixture end in rows or a refusal, never in a crash or a read out of
// bounds (the sanitizer builds check the latter).
TEST(OldTable, MutatedFilesEndInRowsOrARefusal) {
    BlobFile mb;
    const std::uint32_t single = mb.addSingle(std::string(600, 's'));
    const auto small = mb.addSubAllocated({"short blob one", "short blob two"});
    Table blobs;
    blobs.fields = {{"fCD", kShort, 2}, {"fMemo", kMemo, 14}, {"fPic", kGraphic, 12}};
    blobs.records = {
        int16(1) + blobField(std::string(600, 's'), 14, single) + blobField("short blob one", 12, small[0]),
        int16(2) + blobField("tiny", 14, 0) + blobField("short blob two", 12, small[1])};
    Table numbers = numbersTable();
    for (int i = 0; i < 30; ++i) {
        // The remainders keep the values valid for all 30 records: hours stay within 0 to 23 and
        // days of January within 1 to 28.
        numbers.records.push_back(int16(static_cast<std::int16_t>(i)) + int32(i * 1000) + real(i / 3.0) +
                                  real(-i) + int32(i) + logical(i % 2 == 0) + date(1990 + i, 1, 1) +
                                  time(i % 24, 0, 0) + timestamp(2000, 1, 1 + i % 28, 0, 0, 0) + "abc");
    }
    numbers.recordsPerBlock = 7;
    // Thirty records at seven per block need five blocks, the last one with two records, hence
    // five places.
    numbers.chainPlaces = {3, 1, 4, 0, 2};

    // A fixed seed gives the same random sequence in every run, so a failing round can be
    // reproduced.
    std::mt19937 random(80);
    int refused = 0;
    int read = 0;
    for (const Table* fixture : {&blobs, &numbers}) {
        const std::string db = fixture->build();
        for (int round = 0; round < 3000; ++round) {
            // Damage is applied to the intact bytes each round and does not pile up. Odd rounds
            // leave the blob file whole, so that errors in the table alone are also exercised.
            const std::string damagedDb = testsupport::MutatedBytes(random, db);
            const std::string damagedMb =
                round % 2 == 0 ? testsupport::MutatedBytes(random, mb.bytes()) : mb.bytes();
            try {
                auto table = readTable(damagedDb, &damagedMb);
                allRows(*table);
                ++read;
            } catch (const OldTableError&) {
                ++refused;
            }
        }
    }
    // Header fields at their extremes.
    const std::string db = numbers.build();
    // One field at a time is overwritten in a fresh copy. The record count at 0x06 is four bytes
    // wide, the others are written as two. The values are spelled as uint64_t because a braced
    // list in a range-for needs a single type.
    for (const std::size_t at : {0x00, 0x02, 0x06, 0x0C, 0x0E, 0x21, 0x23}) {
        for (const std::uint64_t value : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x7FFF},
                                          std::uint64_t{0xFFFF}, std::uint64_t{0xFFFFFFFF}}) {
            std::string damaged = db;
            putLe(damaged, at, value, at == 0x06 ? 4 : 2);
            try {
                auto table = readTable(damaged, &mb.bytes());
                allRows(*table);
                ++read;
            } catch (const OldTableError&) {
                ++refused;
            }
        }
    }
    // Both outcomes must occur, or the loops would also pass with a reader that refuses everything
    // or accepts everything.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

}  // namespace
