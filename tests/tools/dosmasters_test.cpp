/*
 * Lays out DOS master files byte by byte, writes them to a temporary folder, lets the matching
 * reader fill a database table and compares the rows. DosFile places fields by record number and
 * offset, so the numbers in a test are the layout the reader must agree with. The DosMasters
 * fixture creates the target tables first and hands out unopened table objects for the readers,
 * while rows() looks at the result through an object of its own. Refused input is checked through
 * what DosFileError carries.
 */
#include "tools/dosmasters.h"

#include <gtest/gtest.h>

#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/cp932.h"
#include "tests/support/dosestimatebytes.h"
#include "tests/support/tempdir.h"

namespace {

// A DOS record file laid out from its offset tables.
class DosFile {
public:
    // New records are filled with NUL, so a field the test does not set reaches the reader as
    // empty, not as blanks.
    explicit DosFile(std::size_t recordSize, std::size_t records = 0)
        : recordSize_(recordSize), bytes_(recordSize * records, '\0') {}

    DosFile& record() {
        bytes_.resize(bytes_.size() + recordSize_, '\0');
        return *this;
    }
    // Offsets count from the start of record `r` (from 1).
    DosFile& put(std::size_t r, std::size_t at, std::string_view bytes) {
        // The replaced length equals the length written, so later offsets hold. Record 2, offset
        // 210 with 256-byte records is byte 466. The span must lie inside existing records: a
        // start past the end throws, and a longer tail would lengthen the file.
        bytes_.replace((r - 1) * recordSize_ + at, bytes.size(), bytes);
        return *this;
    }
    // Widths count Shift-JIS bytes, not characters: 異形鉄筋 takes 8. No terminator is written; the
    // NULs already there end the text.
    DosFile& text(std::size_t r, std::size_t at, std::string_view utf8) {
        return put(r, at, text::toSjis(utf8));
    }
    DosFile& be16(std::size_t r, std::size_t at, int v) {
        // Masking keeps negative values in two's complement: -3 becomes FF FD. The view needs its
        // explicit length because either byte may be 0.
        const char b[2] = {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
        return put(r, at, std::string_view(b, 2));
    }
    DosFile& le16(std::size_t r, std::size_t at, int v) {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        return put(r, at, std::string_view(b, 2));
    }
    DosFile& byte(std::size_t r, std::size_t at, int v) {
        return put(r, at, std::string(1, static_cast<char>(v)));
    }
    std::string bytes() const { return bytes_; }

private:
    std::size_t recordSize_;
    std::string bytes_;
};

class DosMasters : public ::testing::Test {
protected:
    DosMasters() {
        database_ = db::Database::open(db::Location::folderAt(dir_.path()));
        for (const db::TableDef* def : core::masterTableDefs()) {
            database_->createTable(*def);
        }
        for (const db::TableDef* def : core::itemMasterTableDefs()) {
            database_->createTable(*def);
        }
    }

    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        writeBytes(path, bytes);
        return path;
    }

    db::Table table(std::string_view name) {
        return db::Table(session_, dir_.path().string() + "/", std::string(name));
    }

    std::vector<std::vector<db::Value>> rows(std::string_view name) {
        // A separate object leaves the caller's table closed. Values come in column order, so
        // tests can compare by position.
        db::Table t(session_, dir_.path().string() + "/", std::string(name));
        t.open();
        std::vector<std::vector<db::Value>> out;
        for (t.first(); !t.eof(); t.next()) {
            std::vector<db::Value> row;
            for (int i = 0; i < t.fieldCount(); ++i) {
                row.push_back(t.field(i).value());
            }
            out.push_back(row);
        }
        return out;
    }

    // Declared first so that the folder outlives the session and the database, which are destroyed
    // before it.
    TempDir dir_;
    db::Session session_{"dos"};
    std::shared_ptr<db::Database> database_;
};

TEST(DosNumbers, TheEncodersGiveTheBytesOfTheFormat) {
    // The last byte is the exponent with bias 0x80 for a mantissa from 0.5 up to 1. The mantissa's
    // leading 1 bit is not stored; its place holds the sign. 2.5 is 0.625 * 2^2, giving 0x82 and
    // 0x20, and -2.5 turns 0x20 into 0xA0.
    EXPECT_EQ(mbfDoubleBytes(1.0), std::string("\0\0\0\0\0\0\0\x81", 8));
    EXPECT_EQ(mbfDoubleBytes(2.5), std::string("\0\0\0\0\0\0\x20\x82", 8));
    EXPECT_EQ(mbfDoubleBytes(-2.5), std::string("\0\0\0\0\0\0\xA0\x82", 8));
    EXPECT_EQ(mbfSingleBytes(1.0625f), std::string("\0\0\x08\x81", 4));
    EXPECT_EQ(mbfSingleBytes(0.03125f), std::string("\0\0\0\x7C", 4));
}

TEST(RoundDecimal, RoundsTheFractionByMode) {
    struct Case {
        unsigned mode;
        int digits;
        double value;
        double want;
    };
    // Mode 1 rounds halves away from zero; for the positive values here 2 cuts and 3 rounds up
    // unless nothing is left over; 9 returns the value unchanged. A negative digit count works
    // like 0, so 7.5 at -2 gives 8.
    for (const Case& c : {Case{1, 3, 1.0625, 1.063}, Case{1, 3, 0.03125, 0.031}, Case{0, 0, 2.5, 3},
                          Case{2, 1, 2.99, 2.9}, Case{3, 1, 2.01, 2.1}, Case{3, 1, 2.0, 2.0},
                          Case{9, 1, 2.345, 2.345}, Case{1, 3, -1.0625, -1.063}, Case{1, -2, 7.5, 8}}) {
        EXPECT_DOUBLE_EQ(tools::RoundDecimal(c.mode, c.digits, c.value), c.want)
            << c.mode << " " << c.digits << " " << c.value;
    }
}

TEST_F(DosMasters, ItemFileSlotsBecomeItemsWithTheirNumbers) {
    // Records 1 to 150 hold 600 slots of 64 bytes, four to a record; records 151 to 179 hold item
    // numbers of 12 bytes, 21 to a record. Entry 600 follows 599 = 28 * 21 + 11 others, so it is
    // in record 179 at offset 132.
    DosFile hin(256, 179);
    // Slot 1: a normal item.
    hin.text(1, 0, "異形鉄筋")
        .text(1, 36, "ｔ")
        .put(1, 40, mbfDoubleBytes(2.5))
        .put(1, 48, mbfDoubleBytes(-2.5));
    hin.put(1, 56, mbfSingleBytes(1.0625f)).le16(1, 60, 1500).le16(1, 62, 3);
    // Slot 2: only unit and factors: no row.
    hin.text(1, 64 + 36, "m")
        .put(1, 64 + 56, mbfSingleBytes(1.0f))
        .le16(1, 64 + 60, 1000)
        .le16(1, 64 + 62, 0x2020);
    // Slot 3: a 36-byte name without NUL, blanks for factor 2 and category.
    hin.put(1, 128, std::string(36, 'A')).put(1, 128 + 56, mbfSingleBytes(0.03125f));
    // Read as a plain number two blanks would be 8224; the item reader must give 0.
    hin.le16(1, 128 + 60, 0x2020).le16(1, 128 + 62, 0x2020);
    // Slot 600 (record 150, slot 4): only a category.
    hin.le16(150, 192 + 62, 7);
    // Item numbers: entry 1 (slot 1 present), 2 (absent), 600, 605 (no slot).
    hin.text(151, 0, "D10-123").text(151, 12, "LOST").text(179, 12 * 11, "LAST").text(179, 12 * 16, "BEYOND");
    const auto file = write("HIN12", hin.bytes());

    db::Table t = table(core::tablefile::M8HINMEI);
    // Slots 1, 3 and 600 count. Slot 2 has no row to carry its number LOST, and entry 605 lies
    // beyond the last slot.
    EXPECT_EQ(tools::ReadDosItemFile(file, t), 3);
    EXPECT_FALSE(t.active());

    t.open();
    EXPECT_EQ(t.recordCount(), 3);
    // The code is the number in the file name times 1000 plus the slot: HIN12 and slot 1 give
    // 12001.
    ASSERT_TRUE(t.findKey({12001}));
    EXPECT_EQ(t["fMei"].asString(), "異形鉄筋");
    EXPECT_EQ(t["fTani"].asString(), "ｔ");
    EXPECT_EQ(t["fTanka"].asFloat(), 2.5);
    EXPECT_EQ(t["fGenka"].asFloat(), -2.5);
    // The stored single 1.0625 is rounded to three decimals, while factor 2 is an integer in
    // thousandths, 1500 for 1.5.
    EXPECT_DOUBLE_EQ(t["fKake1"].asFloat(), 1.063);
    EXPECT_DOUBLE_EQ(t["fKake2"].asFloat(), 1.5);
    EXPECT_EQ(t["fHinsyu"].asInteger(), 3);
    EXPECT_EQ(t["fHinban"].asString(), "D10-123");
    EXPECT_TRUE(t["fColor"].isNull());
    EXPECT_FALSE(t["fKake3"].isNull());
    EXPECT_FALSE(t["fRi1"].isNull());
    EXPECT_FALSE(t.findKey({12002}));
    ASSERT_TRUE(t.findKey({12003}));
    EXPECT_EQ(t["fMei"].asString(), std::string(36, 'A'));
    EXPECT_DOUBLE_EQ(t["fKake1"].asFloat(), 0.031);
    EXPECT_EQ(t["fKake2"].asFloat(), 0.0);
    EXPECT_EQ(t["fHinsyu"].asInteger(), 0);
    ASSERT_TRUE(t.findKey({12600}));
    EXPECT_EQ(t["fHinsyu"].asInteger(), 7);
    EXPECT_EQ(t["fHinban"].asString(), "LAST");
}

TEST_F(DosMasters, AShortItemFileIsRefusedAndAddsNothing) {
    DosFile hin(256, 178);
    hin.text(1, 0, "x");
    const auto file = write("Hin1", hin.bytes());
    db::Table t = table(core::tablefile::M8HINMEI);
    try {
        tools::ReadDosItemFile(file, t);
        ADD_FAILURE() << "a file of 178 records was read";
    } catch (const tools::DosFileError& e) {
        EXPECT_EQ(e.file(), "Hin1");
    }
    EXPECT_TRUE(rows(core::tablefile::M8HINMEI).empty());
}

TEST_F(DosMasters, ClassFileGivesSixClassesPerRecord) {
    // Six classes of 42 bytes take 252 of a record's 256 bytes. The code is the position in the
    // file, 12 for the sixth class of record 2, and empty classes get rows too.
    DosFile mst(256, 2);
    mst.text(1, 0, "鉄筋").le16(1, 38, 2);
    mst.le16(1, 42 + 38, 0x2020);
    mst.text(2, 42 * 5, "最後").le16(2, 42 * 5 + 38, 12);
    const auto file = write("Himst", mst.bytes());
    db::Table t = table(core::tablefile::M7HIMST);
    EXPECT_EQ(tools::ReadDosClassFile(file, t), 12);
    const auto out = rows(core::tablefile::M7HIMST);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], (std::vector<db::Value>{1, "鉄筋", 2}));
    // Unlike in the item file, blanks are not turned into 0 here.
    EXPECT_EQ(out[1], (std::vector<db::Value>{2, nullptr, 8224}));
    EXPECT_EQ(out[11], (std::vector<db::Value>{12, "最後", 12}));
}

TEST_F(DosMasters, FormulaFileReadsOddOffsetsSignedBytesAndDigits) {
    DosFile kis(128, 2);
    // Byte 18 is signed, so 0xFF gives -1, while byte 85 is unsigned and keeps 200. Bytes 57 and
    // 84 hold a digit character, where a blank means null and '0' means 0.
    kis.be16(1, 0, 1).be16(1, 2, 0x0102).text(1, 4, "コンクリート").byte(1, 18, 0xFF).be16(1, 19, 0x0102);
    kis.be16(1, 29, -3)
        .text(1, 31, "A*B")
        .byte(1, 57, ' ')
        .text(1, 58, "C")
        .byte(1, 84, '3')
        .byte(1, 85, 200);
    kis.be16(2, 0, 2).byte(2, 57, '0').byte(2, 84, ' ');
    // 306 bytes are two whole records of 128 and a rest of 50, which is dropped without an error.
    std::string bytes = kis.bytes() + std::string(50, '\x01');  // a partial last record
    const auto file = write("M4KIS.DT", bytes);
    db::Table t = table(core::tablefile::M6KIS);
    EXPECT_EQ(tools::ReadDosKisFile(file, t), 2);
    t.open();
    ASSERT_TRUE(t.findKey({1, 0x0102}));
    EXPECT_EQ(t["fMei"].asString(), "コンクリート");
    EXPECT_EQ(t["fSyuTai"].asInteger(), -1);
    EXPECT_EQ(t["fHSyuS"].asInteger(), 258);
    EXPECT_EQ(t["fHinE2"].asInteger(), -3);
    EXPECT_EQ(t["fSiki1"].asString(), "A*B");
    EXPECT_TRUE(t["fMaru1"].isNull());
    EXPECT_EQ(t["fMaru2"].asInteger(), 3);
    EXPECT_EQ(t["fKeiKu"].asInteger(), 200);
    ASSERT_TRUE(t.findKey({2, 0}));
    EXPECT_EQ(t["fMaru1"].asInteger(), 0);
    EXPECT_TRUE(t["fMaru2"].isNull());
}

TEST_F(DosMasters, ADigitThatIsNoDigitIsRefusedNamingTheRecord) {
    DosFile kis(128, 2);
    // Record 1 is valid and the codes differ, so the failure can come only from the X in record 2.
    kis.be16(1, 2, 1).byte(1, 57, ' ').byte(1, 84, '1').be16(2, 2, 2).byte(2, 57, '2').byte(2, 84, 'X');
    const auto file = write("M4Kis.dt", kis.bytes());
    db::Table t = table(core::tablefile::M6KIS);
    try {
        tools::ReadDosKisFile(file, t);
        ADD_FAILURE() << "the digit X was read";
    } catch (const tools::DosFileError& e) {
        EXPECT_EQ(e.record(), 2);
        EXPECT_EQ(e.field(), "fMaru2");
        EXPECT_NE(std::string(e.what()).find("M4Kis.dt"), std::string::npos);
    }
    EXPECT_FALSE(t.active());
}

TEST_F(DosMasters, CustomerPersonRemarkItemNameAndConditionFiles) {
    DosFile tis(128, 1);
    tis.be16(1, 0, 301)
        .text(1, 2, "山田建設")
        .text(1, 44, "御中")
        .be16(1, 86, 95)
        .byte(1, 88, '2')
        .be16(1, 89, 98);
    db::Table tisTable = table(core::tablefile::M8TIS);
    EXPECT_EQ(tools::ReadDosTisFile(write("M4Tis.dt", tis.bytes()), tisTable), 1);
    const auto customers = rows(core::tablefile::M8TIS);
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(customers[0], (std::vector<db::Value>{301, "山田建設", "御中", nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, 95, 2, 98, nullptr}));

    DosFile tnt(14, 2);
    // Twelve letters fill the name to the end of the 14-byte record, so the reader must stop at
    // the width without finding a NUL.
    tnt.be16(1, 0, 1).text(1, 2, "佐藤").be16(2, 0, 2).text(2, 2, "ABCDEFGHIJKL");
    db::Table tntTable = table(core::tablefile::M6TNT);
    EXPECT_EQ(tools::ReadDosTntFile(write("M4Tnt.dt", tnt.bytes()), tntTable), 2);
    EXPECT_EQ(rows(core::tablefile::M6TNT)[1], (std::vector<db::Value>{2, "ABCDEFGHIJKL"}));

    DosFile bco(36, 3);
    // These records hold no code; the record number becomes it, and an empty record still gives a
    // row. Trailing blanks are dropped, whereas the item names below keep their leading ones.
    bco.text(2, 0, "現場渡し  ");
    db::Table bcoTable = table(core::tablefile::M6BCO);
    EXPECT_EQ(tools::ReadDosBcoFile(write("M4Bco.dt", bco.bytes()), bcoTable), 3);
    const auto remarks = rows(core::tablefile::M6BCO);
    ASSERT_EQ(remarks.size(), 3u);
    EXPECT_EQ(remarks[0], (std::vector<db::Value>{1, nullptr}));
    EXPECT_EQ(remarks[1], (std::vector<db::Value>{2, "現場渡し"}));
    EXPECT_EQ(remarks[2][0], db::Value(3));

    DosFile kom(32, 2);
    kom.text(1, 0, "仮設工事").text(2, 0, "  左の空白");
    db::Table komTable = table(core::tablefile::M6KOM);
    EXPECT_EQ(tools::ReadDosKomFile(write("M4Kom.dt", kom.bytes()), komTable), 2);
    EXPECT_EQ(rows(core::tablefile::M6KOM)[1], (std::vector<db::Value>{2, "  左の空白"}));

    DosFile jyo(64, 1);
    // This code is little-endian, unlike the customer and staff codes above: bytes 02 01 give 258.
    jyo.le16(1, 0, 0x0102).text(1, 2, "支払条件").text(1, 22, "現金").text(1, 52, "手形");
    db::Table jyoTable = table(core::tablefile::M6JYOMEI);
    EXPECT_EQ(tools::ReadDosJyokenFile(write("M4Jyoken.dt", jyo.bytes()), jyoTable), 1);
    EXPECT_EQ(rows(core::tablefile::M6JYOMEI)[0],
              (std::vector<db::Value>{258, "支払条件", "現金", nullptr, nullptr, "手形", nullptr, nullptr}));
}

TEST_F(DosMasters, UnitFileSkipsEmptyUnitsAndAShortOneIsRefused) {
    DosFile tani(160, 1);
    // Codes count the units found, not their places: offsets 0, 8 and 156 become 1, 2 and 3. Bytes
    // after the first 160 are ignored.
    tani.text(1, 0, "m").text(1, 8, "kg").text(1, 156, "ｾｯﾄ");
    db::Table t = table(core::tablefile::M6TANI);
    EXPECT_EQ(tools::ReadDosTaniFile(write("ﾀﾝｲ.dt", tani.bytes() + "rest"), t), 3);
    const auto units = rows(core::tablefile::M6TANI);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], (std::vector<db::Value>{1, "m"}));
    EXPECT_EQ(units[1], (std::vector<db::Value>{2, "kg"}));
    EXPECT_EQ(units[2], (std::vector<db::Value>{3, "ｾｯﾄ"}));

    database_->emptyTable(core::tablefile::M6TANI);
    EXPECT_THROW(tools::ReadDosTaniFile(write("short.dt", std::string(100, ' ')), t), tools::DosFileError);
    EXPECT_TRUE(rows(core::tablefile::M6TANI).empty());
}

TEST_F(DosMasters, TwoBlankRecordsOfOneCodeAreAKeyViolationNamingTheRecord) {
    // Records 2 and 3 stay blank, so both have code 0 and the third one clashes.
    DosFile tnt(14, 3);
    tnt.be16(1, 0, 5).text(1, 2, "a");
    db::Table t = table(core::tablefile::M6TNT);
    try {
        // The failure comes after earlier records were posted; leaving the block without commit()
        // takes them back, hence the empty table at the end.
        db::Transaction tx(*database_);
        tools::ReadDosTntFile(write("M4Tnt.dt", tnt.bytes()), t);
        tx.commit();
        ADD_FAILURE() << "the duplicate code was posted";
    } catch (const tools::DosFileError& e) {
        EXPECT_EQ(e.record(), 3);
    }
    EXPECT_TRUE(rows(core::tablefile::M6TNT).empty());
}

}  // namespace
