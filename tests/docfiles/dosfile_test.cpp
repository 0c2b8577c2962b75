/*
 * Checks how DOS estimate files become rows of the work tables. The first tests compare converted
 * numbers bit by bit; the rest lay 256-byte records end to end, write them to a file in the work
 * folder, run ReadDosEstimateFile under a key and look at the header, item and line rows stored
 * for that key. Damage either lands in a FileDamage the caller passes or is thrown as
 * DamagedFileError with no row left. Tests that read repeatedly into the same tables use a new key
 * per read, or delete the rows after a read that succeeded.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/itemtree.h"
#include "docfiles/dosestimatefile.h"
#include "docfiles/dosnumbers.h"
#include "docfiles/estimateformat.h"
#include "docfiles/filedamage.h"
#include "tests/support/dosestimatebytes.h"
#include "tests/support/mutation.h"
#include "tests/support/worktables.h"

// The DOS estimate files: the number conversions bit for bit, and the reader on a file laid out
// from the offset tables.
namespace {

// Takes int so that values above 127, such as 0x81, can be listed without a narrowing error.
// Appending byte by byte also keeps zero bytes, which a C string would end at.
std::string bytesOf(std::initializer_list<int> values) {
    std::string b;
    for (int v : values) {
        b.push_back(static_cast<char>(v));
    }
    return b;
}

// The IEEE exponent field is the MBF exponent byte plus 894: 0x81 gives 0x3FF. For 10.0 the byte
// 0x84 means 2^3, and 0x20 among the seven fraction bits below the sign is 32/128, so 1.25 * 8;
// the result has field 0x402 and fraction 0x4. MBF has 55 fraction bits against 52, and the lowest
// three are cut off without rounding: 0x07 vanishes, 0x0F leaves 1. An exponent byte of 0 gives
// +0.0 whatever the other bytes hold.
TEST(DosNumbers, MbfDoublesConvertBitForBit) {
    struct Case {
        const char* what;
        std::string mbf;  // storage order, exponent byte last
        std::uint64_t ieee;
    };
    const Case cases[] = {
        {"1.0", bytesOf({0, 0, 0, 0, 0, 0, 0, 0x81}), 0x3FF0000000000000},
        {"exponent 0 is +0.0", bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}), 0},
        {"sign", bytesOf({0, 0, 0, 0, 0, 0, 0x80, 0x81}), 0xBFF0000000000000},
        {"0.5", bytesOf({0, 0, 0, 0, 0, 0, 0, 0x80}), 0x3FE0000000000000},
        {"10.0", bytesOf({0, 0, 0, 0, 0, 0, 0x20, 0x84}), 0x4024000000000000},
        {"three lowest fraction bits dropped", bytesOf({0x07, 0, 0, 0, 0, 0, 0, 0x81}), 0x3FF0000000000000},
        {"the fourth is kept", bytesOf({0x0F, 0, 0, 0, 0, 0, 0, 0x81}), 0x3FF0000000000001},
        {"fraction across the words", bytesOf({0, 0, 0, 0, 0x01, 0, 0, 0x81}), 0x3FF0000020000000},
        {"largest exponent", bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}), 0x47DFFFFFFFFFFFFF},
    };
    for (const Case& c : cases) {
        const double v = docfiles::MbfDoubleToIeee(std::span<const char, 8>(c.mbf.data(), 8));
        // Comparing bit patterns tells -0.0 from +0.0 and shows a difference in the last fraction
        // bit, which a comparison with a tolerance would hide.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), c.ieee) << c.what;
    }
}

// Singles have 23 fraction bits on both sides, so nothing is cut and the exponent field is the
// byte minus 2: 0x84 becomes 0x82, giving 0x41200000 for 10.0. Bytes 0 and 1 have no field left
// and give +0.0; byte 2 gives field 0 with sign and fraction copied, hence 0x80000001.
TEST(DosNumbers, MbfSinglesConvertBitForBit) {
    struct Case {
        const char* what;
        std::string mbf;
        std::uint32_t ieee;
    };
    const Case cases[] = {
        {"1.0", bytesOf({0, 0, 0, 0x81}), 0x3F800000},
        {"exponent byte 1 is +0.0", bytesOf({0xFF, 0xFF, 0xFF, 0x01}), 0},
        {"exponent byte 0 is +0.0", bytesOf({0xFF, 0xFF, 0xFF, 0x00}), 0},
        {"exponent byte 2: exponent field 0", bytesOf({0x01, 0, 0x80, 0x02}), 0x80000001},
        {"sign", bytesOf({0, 0, 0x80, 0x81}), 0xBF800000},
        {"10.0", bytesOf({0, 0, 0x20, 0x84}), 0x41200000},
        {"largest exponent", bytesOf({0xFF, 0xFF, 0x7F, 0xFF}), 0x7EFFFFFF},
    };
    for (const Case& c : cases) {
        const float v = docfiles::MbfSingleToIeee(std::span<const char, 4>(c.mbf.data(), 4));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), c.ieee) << c.what;
    }
}

// Number fields are stored exponent first, so 0x81, 0, 0, 0 is turned round to 0, 0, 0, 0x81 and
// then converted as an MBF single, leaving the machine's own bytes of 1.0f. Two bytes are just
// reversed. Lengths 3 and 5 have no conversion: the result is 1, yet the bytes are reversed all
// the same.
TEST(DosNumbers, ConvertDosFieldReversesThenConverts) {
    struct Case {
        std::string field;
        int result;
        std::string after;  // the bytes afterwards
    };
    const double one = 1.0;
    const float oneF = 1.0f;
    const Case cases[] = {
        {bytesOf({0x01, 0x02}), 0, bytesOf({0x02, 0x01})},
        {bytesOf({1, 2, 3}), 1, bytesOf({3, 2, 1})},
        {bytesOf({0x81, 0, 0, 0}), 0, std::string(reinterpret_cast<const char*>(&oneF), 4)},
        {bytesOf({0x81, 0, 0, 0, 0, 0, 0, 0}), 0, std::string(reinterpret_cast<const char*>(&one), 8)},
        {bytesOf({1, 2, 3, 4, 5}), 1, bytesOf({5, 4, 3, 2, 1})},
    };
    for (Case c : cases) {
        const std::size_t size = c.field.size();
        EXPECT_EQ(docfiles::ConvertDosField(c.field), c.result) << size;
        EXPECT_EQ(c.field, c.after) << size;
    }
}

class DosFile : public WorkFolderTest {
protected:
    // Writes the bytes over the same estimate.mv4 and reads it under the key. 0 means read, 1
    // means not an estimate file, told by a warning text. No FileDamage is passed, so damage comes
    // out as DamagedFileError. The designated initialisers have to follow the order in which the
    // options are declared.
    int read(const std::string& bytes, const std::string& key, int rounding = 1, int costQtyMode = 1,
             std::vector<std::string>* warnings = nullptr) {
        const std::string path = file("estimate.mv4");
        writeBytes(path, bytes);
        return docfiles::ReadDosEstimateFile(path, tables(), key,
                                             {.warn =
                                                  [warnings](std::string_view t) {
                                                      if (warnings) {
                                                          warnings->emplace_back(t);
                                                      }
                                                  },
                                              .amountRounding = rounding,
                                              .costQtyMode = costQtyMode});
    }
};

// No separator goes between records, so record n begins at byte 256 * (n - 1).
std::string joinedRecords(const std::vector<std::string>& records) {
    std::string all;
    for (const auto& r : records) {
        all += r;
    }
    return all;
}

TEST_F(DosFile, TheFixtureReadsWithItsNumbersConvertedAndItsTotalsDerived) {
    ASSERT_EQ(read(dosEstimateBytes(), "FrmMis"), 0);

    const auto headers = rowsOf("M8KENMEI.DB", "FrmMis");
    ASSERT_EQ(headers.size(), 1u);
    const Row& h = headers[0];
    const std::pair<const char*, const char*> texts[] = {
        {"fMisNo2", "D-0001"},
        {"fNengo1", "平成"},
        {"fNengo2", "令和"},
        {"fTeiCD", "12"},
        {"fTei1", "株式会社テスト  "},
        {"fTei2", "営業部"},
        {"fHKu", "1"},
        {"fJyo1", "工事名"},
        {"fKMei", "本社改修工事"},
        {"fKBasyo", "東京都"},
        {"fTanCD", "3"},
        {"fTMei", "山田太郎様A"},
        {"fPHyo", "1"},
        {"fHyodai", "御見積書"},
        {"fJyuKu", "2"},
        {"fZSyori", "1"},
        {"fZHasu", "1"},
        {"fJyo2", "工事場所"},
        {"fJyo3", "有効期限"},
        {"fJyo4", "備考"},
        {"fKigen", "30日"},
        {"fBikou", "特記なし"},
        {"fKeiCD", "2"},
        {"fKeisyo", "様"},
        {"fKeiKu", "0"},
        {"fMemo", "メモ"},
        {"fRoumu1", "18000"},
        {"fRoumu2", "1250.5"},
        {"fRoumu3", "0"},
        {"fSeiMei", "鈴木"},
        {"fID", "ID01"},
        {"fPPatNo", "1"},
    };
    for (const auto& [field, value] : texts) {
        EXPECT_EQ(textOf(h, field), value) << field;
    }
    // The derived ones can be traced: fZai is 10000 - 1000 - 500 - 650 = 7850 and fZGen is 8000 -
    // 800 - 400 = 6800. The fWa values are era offsets, so 2024 with 2018 is year 6 of its era.
    const std::pair<const char*, double> numbers[] = {
        {"fYY1", 1998},   {"fWa1", 1988},  {"fMM1", 4},      {"fDD1", 1},     {"fYY2", 2024}, {"fWa2", 2018},
        {"fMM2", 5},      {"fDD2", 20},    {"fTRitsu", 100}, {"fHasu", 1},    {"fZRitsu", 5}, {"fKin", 10000},
        {"fGenka", 8000}, {"fRKin", 1000}, {"fRGen", 800},   {"fKKin", 500},  {"fKGen", 400}, {"fZei", 650},
        {"fBuKin", 30},   {"fBuGen", 20},  {"fZai", 7850},   {"fZGen", 6800}, {"fSouKin", 0}, {"fSyaCD", 0},
    };
    for (const auto& [field, value] : numbers) {
        EXPECT_EQ(realOf(h, field), value) << field;
    }
    EXPECT_EQ(textOf(h, "fPass"), file("estimate.mv4"));

    const auto items = rowsOf("M8KBN.DB", "FrmMis");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].at("fKouNo"), db::Value(0));
    EXPECT_EQ(items[0].at("fFLG"), db::Value(1));
    EXPECT_EQ(items[0].at("fOKouNo"), db::Value(0));  // the root's parent is not read
    EXPECT_EQ(items[0].at("fPNo"), db::Value(0));     // two blanks
    EXPECT_EQ(realOf(items[0], "fTKin"), 0);          // no line links the root
    EXPECT_EQ(items[1].at("fKouNo"), db::Value(3));
    EXPECT_EQ(items[1].at("fFLG"), db::Value(0));
    EXPECT_EQ(items[1].at("fOKouNo"), db::Value(0));  // 1200
    EXPECT_EQ(items[1].at("fPNo"), db::Value(2));

    const auto lines = rowsOf("M8MEISAI.DB", "FrmMis");
    ASSERT_EQ(lines.size(), 7u);
    // Its code 3 is the number of the item it links to, repeated in fSHin. Taking 100 and 1001 off
    // its amount leaves 3899 as material, which the item totals test divides further.
    const Row& link = lines[0];
    EXPECT_EQ(link.at("fKouNo"), db::Value(0));
    EXPECT_EQ(link.at("fGyoNo"), db::Value(1));
    EXPECT_EQ(textOf(link, "fHinCD"), "3");
    EXPECT_EQ(link.at("fSHin"), db::Value(3));
    EXPECT_EQ(textOf(link, "fMSu"), "2");
    EXPECT_EQ(textOf(link, "fGSu"), "0");
    EXPECT_EQ(textOf(link, "fKin"), "5000");
    EXPECT_EQ(textOf(link, "fMTan"), "0");
    EXPECT_EQ(realOf(link, "fMasTan"), 30.003);
    // A link line's material is what the other columns leave of its amount.
    EXPECT_EQ(realOf(link, "fZai"), 5000 - 100 - 1001);
    EXPECT_EQ(realOf(link, "fZGen"), 4000);

    // The line's material is 1.5 * 1000 = 1500, its cost 1.5 * 800 = 1200. The -5 and -1 further
    // down show that these two columns are read as signed.
    const Row& plain = lines[1];
    EXPECT_EQ(textOf(plain, "fHinban"), "HB-1");
    EXPECT_EQ(textOf(plain, "fMSu"), "1.5");
    EXPECT_EQ(textOf(plain, "fTani"), "m");
    EXPECT_EQ(realOf(plain, "fKake"), 0.25);
    EXPECT_EQ(textOf(plain, "fMTan"), "1000");
    EXPECT_EQ(textOf(plain, "fMGen"), "800");
    EXPECT_EQ(realOf(plain, "fZai"), 1500);  // category 5: the whole line is material
    EXPECT_EQ(realOf(plain, "fZGen"), 1200);
    EXPECT_EQ(textOf(plain, "fBikou"), "備考欄");
    EXPECT_EQ(plain.at("fRitsu2"), db::Value(-5));
    EXPECT_EQ(plain.at("fKake1"), db::Value(-1));

    // A long name lies over bytes that hold the quantity in other lines. The reader must store 0
    // for such numbers, not letters converted to a value.
    const Row& comment = lines[2];
    EXPECT_EQ(textOf(comment, "fHinCD"), "91003");
    EXPECT_EQ(comment.at("fGyoKu"), db::Value(6));
    EXPECT_EQ(textOf(comment, "fMei"), std::string(60, 'c') + "ABCD");
    EXPECT_EQ(comment.at("fHinsyu"), db::Value(0));
    for (const char* zero : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        EXPECT_EQ(textOf(comment, zero), "0") << zero;
    }

    const Row& word = lines[3];
    EXPECT_EQ(textOf(word, "fTanStr"), "ABCD");
    EXPECT_EQ(textOf(word, "fKinStr"), "");
    EXPECT_EQ(textOf(word, "fMTan"), "0");
    EXPECT_EQ(textOf(word, "fKin"), "0");
    EXPECT_EQ(realOf(word, "fGen"), 70);
    EXPECT_EQ(realOf(word, "fZai"), 0);

    // The two quantity columns hold the range of lines summed, 1 to 4: 5000 + 1500 + 0 + 0 = 6500.
    // Of that, 1000 belongs to other columns and 5500 is left as material.
    const Row& subtotal = lines[4];
    EXPECT_EQ(textOf(subtotal, "fHinCD"), "91001");
    EXPECT_EQ(textOf(subtotal, "fMSu"), "1");
    EXPECT_EQ(textOf(subtotal, "fGSu"), "4");
    EXPECT_EQ(realOf(subtotal, "fMasTan"), 0);
    EXPECT_EQ(realOf(subtotal, "fMasGen"), 0);
    EXPECT_EQ(realOf(subtotal, "fZai"), 6500 - 1000);

    const Row& tax = lines[5];
    EXPECT_EQ(textOf(tax, "fHinCD"), "91002");
    EXPECT_EQ(textOf(tax, "fGSu"), "5");
    EXPECT_EQ(textOf(tax, "fKin"), "650");
    for (const char* zero : {"fMasTan", "fMKake1", "fGen", "fRoumu", "fSouKin", "fTeiKin"}) {
        EXPECT_EQ(realOf(tax, zero), 0) << zero;
    }

    EXPECT_EQ(lines[6].at("fKouNo"), db::Value(3));
    EXPECT_EQ(lines[6].at("fGyoNo"), db::Value(1));
}

// Item 3's totals come from its link line (quantity 2, cost quantity 0) by the two modes.
TEST_F(DosFile, ItemTotalsFollowTheRoundingAndCostQuantityModes) {
    struct Case {
        int rounding, costQtyMode;
        double tKin, tZai, tRou, tZei, tKake1, tGen, tZGen;
    };
    // A total is the link line's value divided by its quantity 2. 5000 gives 2500; 1001 gives
    // 500.5, so 501 half up or 500 truncated; material 3899 gives 1949.5, so 1950 or 1949. 15.002
    // comes from 30.003 / 2 = 15.0015 and is the same in both rounding modes. In mode 1 the cost
    // side goes by the cost quantity, and with 0 there it stays 0 instead of dividing by zero;
    // mode 2 takes the quantity, 4000 / 2 = 2000.
    const Case cases[] = {
        {1, 1, 2500, 1950, 501, 50, 15.002, 0, 0},        // cost quantity 0: the cost side skipped
        {2, 1, 2500, 1949, 500, 50, 15.002, 0, 0},        // truncated; the factor always half up
        {1, 2, 2500, 1950, 501, 50, 15.002, 2000, 2000},  // the cost side by the quantity
    };
    for (const Case& c : cases) {
        const std::string key = "FrmMis" + std::to_string(c.rounding) + std::to_string(c.costQtyMode);
        ASSERT_EQ(read(dosEstimateBytes(), key, c.rounding, c.costQtyMode), 0);
        const auto items = rowsOf("M8KBN.DB", key);
        ASSERT_EQ(items.size(), 2u);
        const Row& t = items[1];
        SCOPED_TRACE(key);
        EXPECT_EQ(realOf(t, "fTKin"), c.tKin);
        EXPECT_EQ(realOf(t, "fTZai"), c.tZai);
        EXPECT_EQ(realOf(t, "fTRou"), c.tRou);
        EXPECT_EQ(realOf(t, "fTZei"), c.tZei);
        EXPECT_EQ(realOf(t, "fTKake1"), c.tKake1);
        EXPECT_EQ(realOf(t, "fTGen"), c.tGen);
        EXPECT_EQ(realOf(t, "fTZGen"), c.tZGen);
        EXPECT_EQ(realOf(t, "fTKake2"), 0);
    }
}

// The third number of the rules is the tax rate in tenths of a percent, brought to whole percent
// with halves going to the even neighbour: 35 and 45 both give 4, 25 gives 2 and 55 gives 6.
// Rounding half up would give 5 for 45 and 3 for 25.
TEST_F(DosFile, HeaderRules) {
    struct Case {
        DosHeaderRules rules;
        const char* title;
        const char* honorific;
        int taxRate;
    };
    const Case cases[] = {
        {{0, 1, 50}, "見積", "御中", 5},   {{1, 2, 35}, "御見積書", "様", 4},  // 3.5 to the even neighbour
        {{2, 3, 45}, "御請求書", "殿", 4}, {{3, 4, 25}, "見積", "殿下", 2},   {{3, 0, 55}, "見積", "殿下", 6},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "FrmMis_" + std::to_string(++n);
        ASSERT_EQ(read(dosEstimateBytes(c.rules), key), 0);
        const auto h = rowsOf("M8KENMEI.DB", key);
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(textOf(h[0], "fHyodai"), c.title) << key;
        EXPECT_EQ(textOf(h[0], "fKeisyo"), c.honorific) << key;
        EXPECT_EQ(h[0].at("fZRitsu"), db::Value(c.taxRate)) << key;
    }
}

// A date kept with the year of its era gets its western year and the era's number (`fWa`), from
// the record's second number when that is the western year or the era's number, else from the
// era's name; a year nothing converts is left empty and said. The fixture's western years stay.
TEST_F(DosFile, EraYearsBecomeWesternYears) {
    struct Case {
        const char* era;
        int year, second;
        int western, offset;  // western 0: the date is left empty
        bool noted;
    };
    // 平成 8 is 1988 + 8 = 1996, whether the second number is 0, the offset 1988 or the western year
    // 1996. For 昭和 63 the second number 1988 is the western year, so the offset is 1988 - 63 =
    // 1925. Without an era name, 1988 still works as an offset, but 0 leaves nothing to go by.
    // 1998 is a western year already and stays, with the era's offset beside it.
    const Case cases[] = {
        {"平成", 8, 0, 1996, 1988, false},    {"平成", 8, 1988, 1996, 1988, false},
        {"平成", 8, 1996, 1996, 1988, false}, {"昭和", 63, 1988, 1988, 1925, false},
        {"令和", 6, 0, 2024, 2018, false},    {"H ", 8, 0, 1996, 1988, false},
        {"", 8, 1988, 1996, 1988, false},     {"", 8, 0, 0, 0, true},
        {"ＸＹ", 8, 0, 0, 0, true},           {"平成", 1998, 1988, 1998, 1988, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string key = "FrmMis_" + std::to_string(++n);
        auto records = dosEstimateRecords();
        DosRec cover;
        cover.r = records[0];
        // The fixture's era is cleared first; a shorter name such as H, or none at all, could
        // otherwise leave old bytes in the four-byte field. The chain then writes year, second
        // number, month and day behind it.
        cover.bytes(8, std::string(4, '\0'))
            .text(8, c.era)
            .r16(12, c.year)
            .r16(14, c.second)
            .u8(16, 3)
            .u8(17, 15);
        records[0] = cover.r;
        std::vector<std::string> notes;
        writeBytes(file("dated.mv4"), joinedRecords(records));
        const auto note = [&notes](std::string text) { notes.push_back(std::move(text)); };
        ASSERT_EQ(docfiles::ReadDosEstimateFile(file("dated.mv4"), tables(), key,
                                                {.note = note, .amountRounding = 1, .costQtyMode = 1}),
                  0);
        const auto h = rowsOf("M8KENMEI.DB", key);
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].at("fYY1"), db::Value(c.western)) << key;
        if (c.western != 0) {
            EXPECT_EQ(h[0].at("fWa1"), db::Value(c.offset)) << key;
        }
        // A date without its year is no date: month and day go with it, as the note says.
        const bool dated = c.western != 0;
        EXPECT_EQ(h[0].at("fMM1"), db::Value(dated ? 3 : 0)) << key;
        EXPECT_EQ(h[0].at("fDD1"), db::Value(dated ? 15 : 0)) << key;
        if (!dated) {
            EXPECT_EQ(h[0].at("fWa1"), db::Value(0)) << key;
            EXPECT_EQ(textOf(h[0], "fNengo1"), "") << key;
        }
        // The second date of the fixture (令和, 2024) is a western year already.
        EXPECT_EQ(h[0].at("fYY2"), db::Value(2024)) << key;
        if (c.noted) {
            ASSERT_EQ(notes.size(), 1u) << key;
            const std::string era = std::string(c.era).empty() ? "" : std::string(c.era) + " ";
            EXPECT_EQ(notes[0], "作成日の年（" + era + "8年）を西暦に直せないため、日付を空にしました");
            // The reader by extension tells the same note, after the read.
            std::vector<std::string> warnings;
            const std::string again = key + "b";
            docfiles::ReadOptions options;
            options.note = [&](const std::string& t) {
                EXPECT_EQ(rowsOf("M8KENMEI.DB", again).size(), 1u) << "told before the read ended";
                warnings.emplace_back(t);
            };
            EXPECT_EQ(docfiles::ReaderFor(docfiles::EstimateFormat::Dos)(file("dated.mv4"), tables(), again,
                                                                         options),
                      0);
            EXPECT_EQ(warnings, notes) << key;
        } else {
            EXPECT_TRUE(notes.empty()) << key << ": " << (notes.empty() ? "" : notes[0]);
        }
    }
}

// A kind-6 line with an item code: its long name is taken, the slots under it are not read.
TEST_F(DosFile, ALongNameLineWithAnItemCodeTakesTheName) {
    // Added at the end, the record belongs to item 3 and becomes the eighth line. Its name covers
    // bytes 23 to 86 and the quantity at 63 lies under it, so quantities, unit, factor and price
    // come out empty or 0. The cost at 95 and the amount at 119 lie behind the name and are read
    // as 800 and 1600, with the whole amount as material.
    auto records = dosEstimateRecords();
    DosRec extra;
    extra.u8(0, 6).i16(1, 1005).i16(3, 2).text(23, std::string(64, 'n')).mbf8(95, 800).mbf8(119, 1600);
    records.push_back(extra.r);
    ASSERT_EQ(read(joinedRecords(records), "FrmMis"), 0);
    const auto lines = rowsOf("M8MEISAI.DB", "FrmMis");
    ASSERT_EQ(lines.size(), 8u);
    const Row& l = lines[7];
    EXPECT_EQ(textOf(l, "fMei"), std::string(64, 'n'));
    EXPECT_EQ(textOf(l, "fMSu"), "0");
    EXPECT_EQ(textOf(l, "fGSu"), "0");
    EXPECT_EQ(textOf(l, "fTani"), "");
    EXPECT_EQ(realOf(l, "fKake"), 0);
    EXPECT_EQ(textOf(l, "fMTan"), "0");
    EXPECT_EQ(textOf(l, "fMGen"), "800");
    EXPECT_EQ(textOf(l, "fKin"), "1600");
    EXPECT_EQ(realOf(l, "fZai"), 1600);
}

// Item marks 253, 254 and 255 are all item records; the groups of items 2 and 3 hold no line,
// the last one too. Read whole, with each item's totals from its link line.
TEST_F(DosFile, EveryItemMarkReadsAndEmptyGroupsAreWhole) {
    docfiles::FileDamage damage;
    const std::string path = file("marked.mv4");
    writeBytes(path, joinedRecords(dosMarkedRecords()));
    ASSERT_EQ(docfiles::ReadDosEstimateFile(path, tables(), "FrmMis",
                                            {.damage = &damage, .amountRounding = 1, .costQtyMode = 1}),
              0);
    EXPECT_EQ(damage.findings, std::vector<std::string>{});

    const auto items = rowsOf("M8KBN.DB", "FrmMis");
    ASSERT_EQ(items.size(), 4u);
    struct Item {
        int kouNo, flag, parent;
        double tKin, tGen;
    };
    // fTKin is the link line's amount over its quantity: 5000 / 2 = 2500 and 1000 / 4 = 250. The
    // 300 of item 3 comes from a link line that stands in item 1, in keeping with its parent 1.
    const Item expected[] = {
        {0, 1, 0, 0, 0},        // mark 253; no link line
        {1, 0, 0, 2500, 2000},  // mark 254; 5000 and 4000 for 2
        {2, 0, 0, 250, 0},      // mark 255; 1000 for 4, cost quantity 0: the cost side skipped
        {3, 0, 1, 300, 0},      // mark 255, the last group, empty
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].at("fKouNo"), db::Value(expected[i].kouNo));
        EXPECT_EQ(items[i].at("fFLG"), db::Value(expected[i].flag));
        EXPECT_EQ(items[i].at("fOKouNo"), db::Value(expected[i].parent));
        EXPECT_EQ(realOf(items[i], "fTKin"), expected[i].tKin);
        EXPECT_EQ(realOf(items[i], "fTGen"), expected[i].tGen);
    }

    const auto lines = rowsOf("M8MEISAI.DB", "FrmMis");
    struct Line {
        int kouNo, gyoNo, kind;
        const char* code;
        const char* kin;
    };
    const Line expectedLines[] = {
        {0, 1, 0, "1", "5000"},  {0, 2, 0, "2", "1000"},     {0, 3, 0, "1001", "1500"},
        {0, 4, 7, "1002", "0"},  {0, 5, 5, "91001", "7500"}, {0, 6, 4, "91002", "650"},
        {1, 1, 6, "91003", "0"}, {1, 2, 0, "3", "300"},
    };
    ASSERT_EQ(lines.size(), std::size(expectedLines));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].at("fKouNo"), db::Value(expectedLines[i].kouNo));
        EXPECT_EQ(lines[i].at("fGyoNo"), db::Value(expectedLines[i].gyoNo));
        EXPECT_EQ(lines[i].at("fGyoKu"), db::Value(expectedLines[i].kind));
        EXPECT_EQ(textOf(lines[i], "fHinCD"), expectedLines[i].code);
        EXPECT_EQ(textOf(lines[i], "fKin"), expectedLines[i].kin);
    }
    EXPECT_EQ(textOf(lines[3], "fTanStr"), "ABCD");
    EXPECT_EQ(textOf(lines[3], "fKinStr"), "EF");
    EXPECT_EQ(textOf(lines[4], "fMSu"), "1");  // the subtotal's range
    EXPECT_EQ(textOf(lines[4], "fGSu"), "4");
    EXPECT_EQ(textOf(lines[5], "fGSu"), "5");
    EXPECT_EQ(textOf(lines[6], "fMei"), std::string(64, 'c'));
}

// The marked file with each damage its records can show, and lines the records cannot tell from
// a line the program wrote.
TEST_F(DosFile, DamageToTheMarkedFileIsFoundWhereTheRecordsTellIt) {
    const auto records = dosMarkedRecords();
    const std::string whole = joinedRecords(records);
    const auto without = [&records](std::size_t index) {
        auto r = records;
        r.erase(r.begin() + static_cast<std::ptrdiff_t>(index));
        return joinedRecords(r);
    };
    const auto withFirstByte = [&records](std::size_t index, int value) {
        auto r = records;
        r[index][0] = static_cast<char>(value);
        return joinedRecords(r);
    };
    // Item 1's record again after its lines, with a line of other content: the lines restart at 1,
    // so the repeat's line is one the estimate has, and is left out only as a finding.
    auto repeatedItem = records;
    // Index 13 is right behind item 1's two lines, so the copies become records 14 and 15 in the
    // findings.
    repeatedItem.insert(repeatedItem.begin() + 13, {records[10], records[6]});
    const std::string cutShort(docfiles::kCutShortMessage);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> findings;  // empty: whole
    };
    // A lost item is noticed through the link line that names it. Seven records and 30 bytes keep
    // the links to items 1 and 2 but lose the one to item 3, which stands in item 1, so item 3 is
    // not reported. Cutting 100 bytes off the end leaves 156 bytes of item 3's record, which does
    // not count as a record. The last three cases change a first byte to a line kind the reader
    // knows, and nothing else in the file contradicts it.
    const Case cases[] = {
        {"an item record repeated with a line of its own",
         joinedRecords(repeatedItem),
         {docfiles::RepeatedRecordFinding(14, docfiles::ItemWhat(1)),
          docfiles::RepeatedRecordFinding(15, docfiles::LineWhat(1, 1))}},
        {"cut inside the last item record",
         whole.substr(0, whole.size() - 100),
         {cutShort, "工事項目 3 のレコードがありません"}},
        {"cut inside a line",
         whole.substr(0, 256 * 7 + 30),
         {cutShort, "工事項目 1, 2 のレコードがありません"}},
        {"half a record appended", whole + records[6].substr(0, 128), {cutShort}},
        {"the last item's record missing", without(14), {"工事項目 3 のレコードがありません"}},
        {"an empty group's record missing", without(13), {"工事項目 2 のレコードがありません"}},
        {"item 1's record missing: its lines run on in item 0",
         without(10),
         {"工事項目 1 のレコードがありません"}},
        {"a record of zero bytes", whole + std::string(256, '\0'), {docfiles::EmptyRecordFinding(16)}},
        {"a line kind 9", withFirstByte(7, 9), {docfiles::UnknownRecordFinding(8, 9)}},
        {"a line kind 252", withFirstByte(7, 252), {docfiles::UnknownRecordFinding(8, 252)}},
        {"the first record after the header marked as a line", withFirstByte(3, 0), {}},
        {"a payment line", withFirstByte(7, 11), {}},
        {"an item name line", withFirstByte(7, 8), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("damaged.mv4");
        writeBytes(path, c.bytes);
        docfiles::FileDamage damage;
        // First pass, with a collector: the read has to finish and return 0 even for damaged
        // input, handing over its findings instead of throwing.
        try {
            EXPECT_EQ(
                docfiles::ReadDosEstimateFile(path, tables(), "FrmMis",
                                              {.damage = &damage, .amountRounding = 1, .costQtyMode = 1}),
                0);
            EXPECT_EQ(damage.findings, c.findings);
        } catch (const docfiles::DamagedFileError& e) {
            ADD_FAILURE() << e.what();
        }
        // The first pass stored rows under this key; they must go before the second pass, which
        // has to throw the same findings, and before the final count of 0.
        ASSERT_NO_THROW(core::DeleteEstimateRows({*session_, "ZOLTINI6", *session_, "ZOLTINI6"}, "FrmMis"));
        if (!c.findings.empty()) {
            try {
                read(c.bytes, "FrmMis");
                ADD_FAILURE() << "read as whole";
            } catch (const docfiles::DamagedFileError& e) {
                EXPECT_EQ(e.damage().findings, c.findings);
            }
        }
        EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
    }
}

// An empty file is the one case answered by a return value, 1, and a warning; the others throw.
// Two full records are still too few, since the header takes three. In the case cut inside the
// last line, 200 of its 256 bytes remain.
TEST_F(DosFile, DamagedFilesGiveAMessageAndLeaveNoRow) {
    const auto records = dosEstimateRecords();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;  // the start of the error; nullptr: the warning
    };
    auto hugeLine = records;
    hugeLine[4][126] = static_cast<char>(0xC0);  // fKin's exponent byte: 2^63
    auto hugeHeader = records;
    hugeHeader[2][0] = static_cast<char>(0xFF);  // fKin, byte-reversed: the exponent first
    auto hugeQuotient = records;
    // 900 000 000 000 000 for a quantity of 0.0001: each unit beyond the money range.
    hugeQuotient[4].replace(63, 4, mbfSingleBytes(0.0001f)).replace(119, 8, mbfDoubleBytes(9e14));
    const Case cases[] = {
        {"empty", "", nullptr},
        {"less than a record", records[0].substr(0, 200), "ファイルが途中で切れています"},
        {"two records", records[0] + records[1], "ファイルが途中で切れています"},
        {"cut inside the last line", joinedRecords(records).substr(0, 256 * records.size() - 56),
         "ファイルが途中で切れています"},
        {"a huge line amount", joinedRecords(hugeLine),
         "ファイルの 5 番目のレコードが正しくありません: 金額 の値が範囲を超えています"},
        {"a huge header amount", joinedRecords(hugeHeader),
         "ファイルの 3 番目のレコードが正しくありません: 金額 の値が範囲を超えています"},
        {"an item total beyond the money range", joinedRecords(hugeQuotient), "ファイルの工事項目 3 "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        if (c.message == nullptr) {
            EXPECT_EQ(read(c.bytes, "FrmMis", 1, 1, &warnings), 1) << c.what;
            EXPECT_EQ(warnings, std::vector<std::string>{"見積ｿﾞﾙﾃのﾌｧｲﾙではありません"}) << c.what;
        } else {
            try {
                read(c.bytes, "FrmMis");
                ADD_FAILURE() << c.what << " was read";
            } catch (const docfiles::DamagedFileError& e) {
                EXPECT_TRUE(e.damage().findings.front().starts_with(c.message)) << e.what();
                EXPECT_NE(std::string(e.what()).find(file("estimate.mv4")), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(rowCountOfKey("FrmMis"), 0u) << c.what;
    }
}

// The file cut at the end of each record and inside each. The fixture: header records 1-3, item 0
// (record 4) with a link line to item 3 (amount 5000) and four more lines, item 3 (record 11) with
// one line. A cut after the link line and before item 3 leaves the linked item without its
// record. A cut after the header (the opening adds item 0), right after item 0, or right after
// item 3 (an item never filled) looks whole.
TEST_F(DosFile, CutsAtAndInsideEveryRecordAreRefusedWhereTheRecordsTell) {
    const auto records = dosEstimateRecords();
    const std::string whole = joinedRecords(records);
    const std::string cutShort = "ファイルが途中で切れています（最後のレコードが欠けています）";
    // count is the number of whole records kept. Below 3 the header is incomplete. With the fifth
    // record the link line to item 3 is there, and the item's own record is the eleventh, so 5 to
    // 10 report item 3. The other counts return an empty string, for a file that looks whole.
    const auto missingAt = [&](std::size_t count) -> std::string {
        if (count < 3) {
            return cutShort;
        }
        if (count >= 5 && count < 11) {
            return "工事項目 3 のレコードがありません";
        }
        return {};
    };
    for (std::size_t count = 1; count <= records.size(); ++count) {
        // One cut leaves 156 bytes of the record numbered count, the other falls on its end. The
        // second is left out for the last record, where it would give the complete file.
        std::vector<std::pair<std::size_t, std::string>> cuts = {{256 * count - 100, cutShort}};
        if (count < records.size()) {
            cuts.emplace_back(256 * count, missingAt(count));
        }
        for (const auto& [bytes, missing] : cuts) {
            SCOPED_TRACE(testing::Message() << count << " records, " << bytes << " bytes");
            if (missing.empty()) {
                // These reads succeed and store rows, which are deleted so that the count below is
                // 0 and the key can be used again.
                EXPECT_EQ(read(whole.substr(0, bytes), "FrmMis"), 0);
                ASSERT_NO_THROW(
                    core::DeleteEstimateRows({*session_, "ZOLTINI6", *session_, "ZOLTINI6"}, "FrmMis"));
            } else {
                try {
                    read(whole.substr(0, bytes), "FrmMis");
                    ADD_FAILURE() << "read as whole";
                } catch (const docfiles::DamagedFileError& e) {
                    EXPECT_EQ(e.damage().findings.front(), missing);
                }
            }
            EXPECT_EQ(rowCountOfKey("FrmMis"), 0u);
        }
    }
}

// Random damage to the fixture: every read returns or throws, and a failed read leaves no row.
TEST_F(DosFile, MutatedFixturesNeverCrashNorLeaveHalfReads) {
    // The fixed seed makes std::mt19937 give the same sequence on each run. The generator runs on
    // through the loop, so a mutant depends on the ones before it, and reproducing one means
    // starting from mutant 0.
    std::mt19937 random(20261214);
    const std::string original = dosEstimateBytes();
    for (int n = 0; n < 100; ++n) {
        const std::string bytes = testsupport::MutatedBytes(random, original);
        const std::string key = "FrmMis" + std::to_string(n);
        try {
            if (read(bytes, key) != 0) {
                EXPECT_EQ(rowCountOfKey(key), 0u) << "mutant " << n;
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(rowCountOfKey(key), 0u) << "mutant " << n << ": " << e.what();
        }
    }
}

}  // namespace
