/*
 * Checks the codec that turns named field values into fixed-size binary records and back, one
 * group of tests per record type, with the type number in byte 0. Most tests build a record with
 * Bytes, whose calls write a value at an absolute offset, then decode it and compare fields;
 * others encode a field map and inspect raw offsets. Round trips tie the two directions together
 * where nothing is lost. The tests share no mutable state. The zeroFrom checks reach byte 787, so
 * stray bytes after the last field also fail.
 */
#include "docfiles/mi6record.h"

#include <gtest/gtest.h>

#include "platform/text/cp932.h"
#include "tests/support/recordbytes.h"

// Records are laid out here byte by byte from the file format's offset tables, independently of the
// codec's own tables.
namespace {

using docfiles::FieldValue;
using docfiles::FieldValues;
using docfiles::Mi6Record;

// Builds the text alternative explicitly, since a string_view does not convert to std::string by
// itself.
FieldValue txt(std::string_view s) {
    return FieldValue(std::string(s));
}
// Widens integer literals to 64 bits so the value lands in the integer alternative, the one
// get<std::int64_t> asks for.
FieldValue num(std::int64_t v) {
    return FieldValue(v);
}
// Makes whole-number expressions doubles, so that 3 is stored as a real and not as an integer.
FieldValue real(double v) {
    return FieldValue(v);
}

// Fetches a field and insists on its exact stored type: an integer field does not satisfy a
// request for text or double. A missing or mistyped field is reported without stopping the test,
// and T{} is returned. Because the failure is recorded here, a comparison with 0 or an empty text
// cannot pass just because the field is absent.
template <class T>
T get(const FieldValues& row, std::string_view name) {
    auto it = row.find(name);
    if (it == row.end()) {
        ADD_FAILURE() << name << " missing";
        return T{};
    }
    if (!std::holds_alternative<T>(it->second)) {
        ADD_FAILURE() << name << " has another type";
        return T{};
    }
    return std::get<T>(it->second);
}

// Fills the cover record and reads it back field by field. Zero codes differ by field: fTeiCD and
// fHasu disappear when 0, while fHKu comes back as "0". The final round trip still matches,
// because a field missing from the map is written as zero bytes.
TEST(Mi6Cover, ReadsEveryFieldFromItsOffset) {
    const std::string tei1(64, 'T');  // fills its slot: no terminator before fTei2
    Bytes b(0);
    // The value 200 exceeds 127, so as a signed byte it reads back as 200 - 256 = -56.
    b.str(1, "A-2024-0012").str(13, sjis("令和")).i16(17, 2024).i16(19, 6).i8(21, 200).i8(22, 31);
    b.str(23, sjis("令")).i16(27, 2025).i16(29, 7).i8(31, 1).i8(32, 2);
    b.i16(33, 0).str(35, tei1).str(99, sjis("東京支店")).i8(163, 0).i16(164, 105).i8(166, 0);
    b.str(167, "J1").str(177, sjis("本社改修工事")).str(241, sjis("大阪")).i16(305, 12);
    b.str(307, sjis("山田")).i8(327, 2).i16(330, 3).str(332, "addr1").str(396, "addr2");
    b.str(460, "03-1234-5678").str(475, "090").str(490, "100-0001").i16(498, 4).str(500, sjis("第一"));
    b.i8(564, 1).i16(565, 12).i8(567, 2);

    const auto c = docfiles::decodeCover(b.r);
    const FieldValues& f = c.fields;
    EXPECT_EQ(get<std::string>(f, "fMisNo2"), "A-2024-0012");
    EXPECT_EQ(get<std::string>(f, "fNengo1"), "令和");
    EXPECT_EQ(get<std::int64_t>(f, "fYY1"), 2024);
    EXPECT_EQ(get<std::int64_t>(f, "fWa1"), 6);
    EXPECT_EQ(get<std::int64_t>(f, "fMM1"), -56);  // i8 is sign-extended
    EXPECT_EQ(get<std::int64_t>(f, "fDD1"), 31);
    EXPECT_EQ(get<std::string>(f, "fNengo2"), "令");
    EXPECT_EQ(get<std::int64_t>(f, "fYY2"), 2025);
    EXPECT_EQ(get<std::int64_t>(f, "fMM2"), 1);
    EXPECT_EQ(get<std::int64_t>(f, "fDD2"), 2);
    EXPECT_FALSE(f.contains("fTeiCD"));  // 0: not read back
    EXPECT_EQ(get<std::string>(f, "fTei1"), tei1);
    EXPECT_EQ(get<std::string>(f, "fTei2"), "東京支店");
    EXPECT_EQ(get<std::string>(f, "fHKu"), "0");  // read back even when 0
    EXPECT_EQ(get<std::int64_t>(f, "fTRitsu"), 105);
    EXPECT_FALSE(f.contains("fHasu"));
    EXPECT_EQ(get<std::string>(f, "fJyo1"), "J1");
    EXPECT_EQ(get<std::string>(f, "fKMei"), "本社改修工事");
    EXPECT_EQ(get<std::string>(f, "fKBasyo"), "大阪");
    EXPECT_EQ(get<std::string>(f, "fTanCD"), "12");
    EXPECT_EQ(get<std::string>(f, "fTMei"), "山田");
    EXPECT_EQ(get<std::string>(f, "fPHyo"), "2");
    EXPECT_EQ(get<std::int64_t>(f, "fSyaCD"), 3);
    EXPECT_EQ(get<std::string>(f, "fTAdd1"), "addr1");
    EXPECT_EQ(get<std::string>(f, "fTAdd2"), "addr2");
    EXPECT_EQ(get<std::string>(f, "fTTel1"), "03-1234-5678");
    EXPECT_EQ(get<std::string>(f, "fTTel2"), "090");
    EXPECT_EQ(get<std::string>(f, "fTYubin"), "100-0001");
    EXPECT_EQ(get<std::int64_t>(f, "fGrpCD"), 4);
    EXPECT_EQ(get<std::string>(f, "fGrpMei"), "第一");
    EXPECT_EQ(get<std::string>(f, "fYusen"), "2");
    EXPECT_TRUE(c.treeHidden);
    EXPECT_EQ(c.displayPattern, 12);

    // What was read writes back to the same bytes.
    EXPECT_EQ(docfiles::encodeCover(f, c.treeHidden, c.displayPattern), b.r);
}

TEST(Mi6Cover, WritesDigitsTextsAndCuts) {
    // Mixes the kinds of input the encoder accepts: digits as text, integers, a null, empty texts,
    // texts longer than their slot, and two keys that have no slot in the record.
    FieldValues h{{"fTeiCD", txt("07")},
                  {"fHKu", txt("")},
                  {"fTanCD", txt("")},
                  {"fPHyo", txt("3")},
                  {"fHasu", num(2)},
                  {"fYusen", FieldValue()},
                  {"fTMei", txt("abcdefghijklmnopqrstuvwxy")},
                  {"fMM1", num(12)},
                  {"fNengo2", txt("令和元")},
                  {"fMisNo", txt("FrmMis1")},
                  {"fPass", txt("/x/y.mi6")}};
    Mi6Record r = docfiles::encodeCover(h, false, 1);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(i16At(r, 33), 7);
    // An empty text in a numeric slot is stored as 0 and does not throw, unlike text that is not a
    // number.
    EXPECT_EQ(r[163], 0);
    EXPECT_EQ(i16At(r, 305), 0);
    EXPECT_EQ(r[327], 3);
    EXPECT_EQ(r[166], 2);
    EXPECT_EQ(r[567], 0);
    // The slot covers bytes 307 to 326, so 25 letters keep their first 20. A longer write would
    // reach fPHyo at 327.
    EXPECT_EQ(bytesAt(r, 307, 20), "abcdefghijklmnopqrst");  // cut at the slot, fPHyo follows
    EXPECT_EQ(r[21], 12);
    // The three characters take six bytes in CP932 and the slot has four, so the first two remain.
    EXPECT_EQ(bytesAt(r, 23, 4), sjis("令和"));  // a double-byte character is not split
    EXPECT_EQ(r[564], 0);
    EXPECT_EQ(i16At(r, 565), 1);
    // Bytes 328 and 329 lie between fPHyo and fSyaCD and belong to no field; they must stay zero.
    EXPECT_TRUE(zeroFrom(r, 328, 2));
    EXPECT_TRUE(zeroFrom(r, 568, 220));
    // Neither the key nor the path is stored anywhere.
    EXPECT_EQ(std::string_view(r.data(), r.size()).find("FrmMis"), std::string_view::npos);
    EXPECT_EQ(std::string_view(r.data(), r.size()).find("y.mi6"), std::string_view::npos);

    // "07" returns as its plain decimal text; the empty person code stores 0 and is not read back.
    const auto back = docfiles::decodeCover(r).fields;
    EXPECT_EQ(get<std::string>(back, "fTeiCD"), "7");
    EXPECT_FALSE(back.contains("fTanCD"));
    EXPECT_EQ(get<std::string>(back, "fHKu"), "0");

    // Same map with one field changed, so the exception can be put down to fTeiCD: text with a
    // letter cannot become the integer its slot needs.
    h["fTeiCD"] = txt("A1");
    EXPECT_THROW(docfiles::encodeCover(h, false, 1), docfiles::ConversionError);
}

// Covers the terms record in both directions with separate data. There is no byte-for-byte round
// trip here, since a stored fJyuKu of 0 is read as "1" and would not be written back as 0.
TEST(Mi6Terms, ReadsAndWritesAtTheOffsets) {
    Bytes b(1);
    b.str(1, sjis("御見積書")).i8(15, 0).i8(16, 0).i16(17, 10).i8(19, 1);
    const char* pats[] = {"P1", "P2", "P3", "P4", "P5", "P6"};
    for (int k = 0; k < 6; ++k) {
        // Six 32-byte slots run from 20 up to 212, where the next group starts.
        b.str(20 + 32 * k, pats[k]);
    }
    for (int k = 0; k < 5; ++k) {
        // Five 10-byte slots hold fJyo2 to fJyo6, hence k + 2; fJyo1 is kept in the cover record.
        // They end at 262, where fKigen begins.
        b.str(212 + 10 * k, "J" + std::to_string(k + 2));
    }
    b.str(262, sjis("30日"));
    b.f64(326, 0).f64(334, 18000).f64(342, 1.5).f64(350, -2).f64(358, 123456);
    // Bytes 366 to 375 are ten one-byte flags, fPPatS1 to fPPatS10. Setting the two ends catches a
    // run that is shifted or too short.
    b.i8(366, 1).i8(375, 1);
    b.f64(376, 1100).f64(384, 2).f64(392, 3).f64(400, 45000.5).f64(408, 45001).f64(416, 0);
    b.i8(424, 2).f64(425, 4).f64(433, 5).f64(441, 6).i8(449, 3);

    FieldValues f = docfiles::decodeTerms(b.r);
    EXPECT_EQ(get<std::string>(f, "fHyodai"), "御見積書");
    EXPECT_EQ(get<std::string>(f, "fJyuKu"), "1");  // 0 becomes 1
    EXPECT_FALSE(f.contains("fZSyori"));
    EXPECT_EQ(get<std::int64_t>(f, "fZRitsu"), 10);
    EXPECT_EQ(get<std::string>(f, "fZHasu"), "1");
    EXPECT_EQ(get<std::string>(f, "fPPat6"), "P6");
    EXPECT_EQ(get<std::string>(f, "fJyo6"), "J6");
    EXPECT_EQ(get<std::string>(f, "fKigen"), "30日");
    // These amounts are stored as doubles but returned as shortest decimal text: 18000 has no
    // decimal point, and a stored 0 is kept as "0", not dropped.
    EXPECT_EQ(get<std::string>(f, "fRoumu1"), "0");
    EXPECT_EQ(get<std::string>(f, "fRoumu2"), "18000");
    EXPECT_EQ(get<std::string>(f, "fRoumu3"), "1.5");
    EXPECT_EQ(get<std::string>(f, "fRoumu4"), "-2");
    EXPECT_TRUE(get<bool>(f, "fPPatS1"));
    EXPECT_FALSE(get<bool>(f, "fPPatS2"));
    EXPECT_TRUE(get<bool>(f, "fPPatS10"));
    EXPECT_DOUBLE_EQ(get<double>(f, "fSouKin"), 1100);
    EXPECT_DOUBLE_EQ(get<double>(f, "fCrDate"), 45000.5);
    EXPECT_EQ(get<std::int64_t>(f, "fNyuKu"), 2);
    EXPECT_DOUBLE_EQ(get<double>(f, "fBuGen2"), 5);
    EXPECT_DOUBLE_EQ(get<double>(f, "fTeiKin"), 6);
    EXPECT_EQ(get<std::string>(f, "fTanKu"), "3");

    // Null and empty text both have to become 0.0 in a double slot, while decimal text is parsed.
    FieldValues h{{"fRoumu1", FieldValue()}, {"fRoumu2", txt("")},          {"fRoumu3", txt("1500.25")},
                  {"fJyuKu", txt("2")},      {"fPPatS3", FieldValue(true)}, {"fEdDate", real(45123.75)}};
    Mi6Record r = docfiles::encodeTerms(h);
    EXPECT_EQ(f64At(r, 326), 0);
    EXPECT_EQ(f64At(r, 334), 0);
    EXPECT_EQ(f64At(r, 342), 1500.25);
    EXPECT_EQ(r[15], 2);
    // fPPatS3 is the third flag, so byte 366 + 2 is set. The explicit length is needed because the
    // literal starts with a zero byte and would otherwise be taken as empty.
    EXPECT_EQ(bytesAt(r, 366, 10), std::string_view("\0\0\1\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(f64At(r, 408), 45123.75);
    EXPECT_TRUE(zeroFrom(r, 450, 338));
    // A thousands separator is rejected; it is neither skipped nor treated as the end of the
    // number.
    h["fRoumu4"] = txt("12,000");
    EXPECT_THROW(docfiles::encodeTerms(h), docfiles::ConversionError);
}

TEST(Mi6Totals, AmountsVersionWordAndPatternLetters) {
    // Listed in storage order: entry k sits at 307 + 8 * k. Reordering the names breaks the
    // comparison below.
    const char* amounts[] = {"fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",   "fRGen",
                             "fKKin",   "fKGen",   "fTa0Kin", "fTa0Gen", "fTa1Kin", "fTa1Gen",
                             "fTa2Kin", "fTa2Gen", "fZei",    "fBuKin",  "fBuGen"};
    Bytes b(2);
    b.i8(1, 4).str(2, sjis("御中")).i8(8, 1).str(9, "remark").str(73, "memo").str(137, "sei");
    b.str(179, "gaiyo").str(243, "harai");
    for (int k = 0; k < 17; ++k) {
        // A different amount in each slot reveals swapped fields. The last one, at 307 + 8 * 16 =
        // 435, ends at 443, where fID starts.
        b.f64(307 + 8 * k, 1000.0 + k);
    }
    // The version word follows the ten bytes of fID, then come three one-byte pattern letters. The
    // middle one is zero and must be read as an empty text that is present in the map.
    b.str(443, "ID-1").i16(453, 600).str(455, "A").i8(456, 0).str(457, "C");
    // fPPat7 to fPPat10 continue the series whose first six entries are in the terms record.
    b.str(458, "P7").str(490, "P8").str(522, "P9").str(554, "P10");

    auto t = docfiles::decodeTotals(b.r);
    EXPECT_EQ(t.version, 600);
    EXPECT_EQ(get<std::string>(t.fields, "fKeiCD"), "4");
    EXPECT_EQ(get<std::string>(t.fields, "fKeisyo"), "御中");
    EXPECT_EQ(get<std::string>(t.fields, "fKeiKu"), "1");
    EXPECT_EQ(get<std::string>(t.fields, "fHarai"), "harai");
    for (int k = 0; k < 17; ++k) {
        EXPECT_DOUBLE_EQ(get<double>(t.fields, amounts[k]), 1000.0 + k) << amounts[k];
    }
    EXPECT_EQ(get<std::string>(t.fields, "fID"), "ID-1");
    EXPECT_EQ(get<std::string>(t.fields, "fPPatNo"), "A");
    EXPECT_EQ(get<std::string>(t.fields, "fZPatNo"), "");
    EXPECT_EQ(get<std::string>(t.fields, "fGPatNo"), "C");
    EXPECT_EQ(get<std::string>(t.fields, "fPPat10"), "P10");
    // encodeTotals is not given the version, yet the bytes match because it writes 600 itself, the
    // value placed at 453 above. A different version in b would not survive this round trip.
    EXPECT_EQ(docfiles::encodeTotals(t.fields), b.r);

    // A version word above 32767 reads unsigned; an fKeiCD of 0 is not read back.
    Bytes w(2);
    w.i16(453, 0xFFFF);
    auto u = docfiles::decodeTotals(w.r);
    EXPECT_EQ(u.version, 65535);
    EXPECT_FALSE(u.fields.contains("fKeiCD"));

    // 0x0258 is 600, low byte first. "XYZ" is cut to its one-byte slot, so the next pattern letter
    // at 456 stays zero.
    Mi6Record r = docfiles::encodeTotals({{"fPPatNo", txt("XYZ")}});
    EXPECT_EQ(bytesAt(r, 453, 4), std::string_view("\x58\x02X\0", 4));
}

// Builds a line record with nearly all fields filled and mostly distinct values, shared by the two
// line tests. Each call returns a fresh copy, so a test may alter its own.
Bytes lineBytes() {
    Bytes b(3);
    b.i16(1, 2).i16(3, 5).i32(5, 1001).i8(9, 0).i16(10, 42).str(12, "HB-1").str(76, sjis("配管工事"));
    // The order of calls matters: the text takes six bytes from 172 to 177, and the double written
    // next at 177 replaces its last byte. That leaves the five bytes decoded as fTani.
    b.f64(156, 1.5).f64(164, 2).str(172, sjis("ｍ２ab")).f64(177, 0.25).f64(185, 1200).f64(193, 1100);
    b.f64(201, 900).f64(209, 800).f64(217, 0.1).f64(225, 0.2).f64(233, 1800).f64(241, 1350);
    for (int k = 0; k < 12; ++k) {
        b.f64(249 + 8 * k, 10.0 + k);  // fZai .. fEGen2
    }
    b.str(345, "bikou").i16(375, 80).i16(377, -5).i8(379, 3).str(380, "tanstr").str(392, "kinstr");
    b.i16(404, 7).i16(406, 11).f64(408, 1320).f64(416, 1980).f64(424, 45000).f64(432, 0.3);
    b.f64(440, 0.4).f64(448, 0.5).str(456, sjis("東京")).f64(476, 1.05).str(484, "bikou2");
    for (int k = 0; k < 6; ++k) {
        b.str(514 + 32 * k, "kamei" + std::to_string(k));
    }
    // Both texts fill their slots of 32 and 18 bytes without a terminator, so a reader that
    // searches for a zero byte would run on into the following field.
    b.str(706, std::string(32, 'E')).str(738, std::string(18, 'F'));
    b.f64(756, 1500).f64(764, 2250).f64(772, 20000).f64(780, 18000);
    return b;
}

TEST(Mi6Line, ReadsTheFullRecord) {
    const Bytes b = lineBytes();
    FieldValues f = docfiles::decodeLine(b.r);
    EXPECT_EQ(get<std::int64_t>(f, "fKouNo"), 2);
    EXPECT_EQ(get<std::int64_t>(f, "fGyoNo"), 5);
    // The 32-bit number at offset 5 is returned twice, as text under fHinCD and as an integer
    // under fSHin.
    EXPECT_EQ(get<std::string>(f, "fHinCD"), "1001");
    EXPECT_EQ(get<std::int64_t>(f, "fSHin"), 1001);
    EXPECT_EQ(get<std::int64_t>(f, "fHinsyu"), 42);
    EXPECT_EQ(get<std::string>(f, "fMei"), "配管工事");
    EXPECT_EQ(get<std::string>(f, "fMSu"), "1.5");
    EXPECT_EQ(get<std::string>(f, "fGSu"), "2");
    EXPECT_EQ(get<std::string>(f, "fTani"), "ｍ２a");  // the 5-byte slot
    EXPECT_DOUBLE_EQ(get<double>(f, "fKake"), 0.25);
    EXPECT_EQ(get<std::string>(f, "fMTan"), "1200");
    EXPECT_EQ(get<std::string>(f, "fMGen"), "900");
    EXPECT_EQ(get<std::string>(f, "fKin"), "1800");
    EXPECT_DOUBLE_EQ(get<double>(f, "fGen"), 1350);
    EXPECT_DOUBLE_EQ(get<double>(f, "fZai"), 10);
    EXPECT_DOUBLE_EQ(get<double>(f, "fEGen2"), 21);
    EXPECT_EQ(get<std::int64_t>(f, "fRitsu2"), -5);
    EXPECT_EQ(get<std::int64_t>(f, "fKake1"), 3);
    EXPECT_EQ(get<std::string>(f, "fKinStr"), "kinstr");
    EXPECT_EQ(get<std::int64_t>(f, "fHatCD"), 11);
    EXPECT_DOUBLE_EQ(get<double>(f, "fDate"), 45000);
    EXPECT_EQ(get<std::string>(f, "fTiiki"), "東京");
    EXPECT_EQ(get<std::string>(f, "fKaMei5"), "kamei5");
    EXPECT_EQ(get<std::string>(f, "fExpCD1"), std::string(32, 'E'));
    EXPECT_EQ(get<std::string>(f, "fExpCD2"), std::string(18, 'F'));
    EXPECT_DOUBLE_EQ(get<double>(f, "fRouGen"), 18000);
    EXPECT_FALSE(f.contains("fMisNo"));
    EXPECT_FALSE(f.contains("fURL"));

    // Back to bytes: identical, except that fHatCD needs the full level.
    Mi6Record full = docfiles::encodeLine(f, 6);
    EXPECT_EQ(full, b.r);
    Mi6Record plain = docfiles::encodeLine(f, 0);
    EXPECT_EQ(i16At(plain, 406), 0);
    // fHatCD is 11, which fits in the low byte at 406, so copying that one byte restores the whole
    // field. A value above 255 would need byte 407 as well.
    plain[406] = b.r[406];
    EXPECT_EQ(plain, b.r);
}

// Covers the special cases of the line record: a line kind that suppresses cost fields, a zero
// date, and the conversion of text to numbers.
TEST(Mi6Line, TaxLineNullsDatesAndConversions) {
    Bytes tax = lineBytes();
    // The value 4 in byte 9 marks a tax line. The cost bytes keep their nonzero values, so the
    // zeros expected below come from the decoder and not from the data.
    tax.i8(9, 4).f64(424, 0);
    FieldValues f = docfiles::decodeLine(tax.r);
    for (const char* n : {"fGen", "fZai", "fZGen", "fRoumu", "fRGen", "fKeihi", "fKGen", "fEKei", "fEGen",
                          "fEKei1", "fEGen1", "fEKei2", "fEGen2"}) {
        EXPECT_EQ(get<double>(f, n), 0) << n;
    }
    EXPECT_EQ(get<std::string>(f, "fKin"), "1800");  // a tax line keeps its tax
    EXPECT_FALSE(f.contains("fDate"));               // 0: not read back

    // 91002 does not fit in 16 bits, so it proves that the code is written at full 32-bit width.
    // Number text is normalized on the way through: "1.50" is stored as 1.5 and returns as "1.5",
    // and a null returns as "0".
    FieldValues row{{"fKouNo", num(0)},     {"fGyoNo", num(1)},    {"fHinCD", txt("91002")},
                    {"fMSu", FieldValue()}, {"fGSu", txt("1.50")}, {"fKin", txt("-12.5")}};
    Mi6Record r = docfiles::encodeLine(row, 6);
    EXPECT_EQ(i32At(r, 5), 91002);
    EXPECT_EQ(f64At(r, 156), 0);
    EXPECT_EQ(f64At(r, 164), 1.5);
    EXPECT_EQ(f64At(r, 233), -12.5);
    FieldValues back = docfiles::decodeLine(r);
    EXPECT_EQ(get<std::string>(back, "fMSu"), "0");
    EXPECT_EQ(get<std::string>(back, "fGSu"), "1.5");

    row["fMTan"] = txt("一式");
    EXPECT_THROW(docfiles::encodeLine(row, 6), docfiles::ConversionError);
}

// An items record holds up to three items, stored field by field: the three values of one field
// are adjacent, followed by the three of the next. Four items therefore need two records, and the
// caller does the splitting.
TEST(Mi6Items, SlotsLieSideBySide) {
    std::vector<FieldValues> items;
    for (int k = 0; k < 4; ++k) {
        items.push_back({{"fKouNo", num(k)},
                         {"fFLG", num(1)},
                         {"fOKouNo", num(k == 0 ? 1000 : 0)},
                         {"fTKin", real(100.0 * k)},
                         {"fTZei", real(7.0 + k)},
                         {"fPNo", num(10 + k)},
                         {"fRouTan", real(1.25 * k)},
                         {"fLayout", num(-1)},
                         {"fTTeiKin", real(3.0 * k)},
                         {"fPrtFlg", num(k == 2 ? 1 : 0)},
                         {"fPrtCD", num(99)}});
    }
    // Item k uses slot k of each field. For k = 2, fTKin is at 16 + 8 * 2 = 32, fTZei at 400 + 8 *
    // 2 = 416 and fPNo at 424 + 2 * 2 = 428.
    Mi6Record r = docfiles::encodeItems(std::span(items).first(3));
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(i16At(r, 1), 0);
    EXPECT_EQ(i16At(r, 3), 1);
    EXPECT_EQ(i16At(r, 5), 2);
    EXPECT_EQ(bytesAt(r, 7, 3), std::string_view("\1\1\1", 3));
    EXPECT_EQ(i16At(r, 10), 1000);
    EXPECT_EQ(f64At(r, 24), 100);
    EXPECT_EQ(f64At(r, 32), 200);
    EXPECT_EQ(f64At(r, 416), 9);
    EXPECT_EQ(i16At(r, 428), 12);
    EXPECT_EQ(f64At(r, 446), 2.5);
    EXPECT_EQ(i16At(r, 482), -1);
    EXPECT_EQ(f64At(r, 596), 6);
    EXPECT_EQ(bytesAt(r, 604, 3), std::string_view("\0\0\1", 3));
    EXPECT_TRUE(zeroFrom(r, 607, 181));

    // The fourth item goes into the first slot of its own record. The unused slots stay zero, and
    // the decoder returns one item, not three.
    Mi6Record last = docfiles::encodeItems(std::span(items).subspan(3));
    EXPECT_EQ(i16At(last, 1), 3);
    EXPECT_EQ(i16At(last, 3), 0);
    EXPECT_EQ(f64At(last, 24), 0);
    EXPECT_EQ(last[8], 0);
    auto back = docfiles::decodeItems(last);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(get<std::int64_t>(back[0], "fKouNo"), 3);
    EXPECT_FALSE(back[0].contains("fPrtCD"));

    auto three = docfiles::decodeItems(r);
    // The first item has fKouNo 0 and is still returned, so a zero there does not mean that the
    // slot is empty.
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(get<std::int64_t>(three[0], "fOKouNo"), 1000);
    EXPECT_EQ(get<std::int64_t>(three[2], "fPrtFlg"), 1);
    EXPECT_DOUBLE_EQ(get<double>(three[1], "fTTeiKin"), 3);

    // None of these fields may be null, in contrast to the number fields elsewhere that turn a
    // null into 0. Copying the valid item on each pass leaves a single bad field per attempt.
    for (const char* required : {"fKouNo", "fOKouNo", "fFLG", "fPNo", "fPrtFlg"}) {
        FieldValues bad = items[1];
        bad[required] = FieldValue();
        EXPECT_THROW(docfiles::encodeItems(std::span(&bad, 1)), docfiles::ConversionError) << required;
    }
}

// Grid columns are also stored property by property, in seven runs of 17 values. The last run ends
// at 341 + 17 = 358, and the rest of the record is zero.
TEST(Mi6Grid, SeventeenColumnsPerRecordAndTheirSlots) {
    Bytes b(5);
    for (int c = 0; c < 17; ++c) {
        // The last column has an eight-byte name that fills its slot without a terminator, and 200
        // in both of its byte-sized numbers.
        b.i8(1 + c, c == 16 ? 200 : 12).str(18 + 8 * c, c == 16 ? "fTeiTanX" : "f" + std::to_string(c));
        b.i16(154 + 2 * c, 40 + c).i8(188 + c, c % 2).i32(205 + 4 * c, 0x00FF00 + c);
        b.i32(273 + 4 * c, -c).i8(341 + c, c == 16 ? 200 : 2);
    }
    auto cols = docfiles::decodeGridColumns(b.r);
    ASSERT_EQ(cols.size(), 17u);
    EXPECT_EQ(cols[0], (docfiles::GridColumn{12, "f0", 40, false, 0x00FF00, 0, 2}));
    // The same byte value 200 is read in two ways: signed as -56 in the first run and unsigned as
    // 200 in the last.
    EXPECT_EQ(cols[16], (docfiles::GridColumn{-56, "fTeiTanX", 56, false, 0x00FF00 + 16, -16, 200}));
    EXPECT_EQ(docfiles::encodeGridColumns(cols), b.r);

    // An empty name ends the record.
    Bytes two(5);
    // The second column has a number but no name, and the third has both. Decoding stops at the
    // second, so the third is not returned although it is filled.
    two.i8(1, 1).str(18, "fMei").i8(2, 1).i8(3, 1).str(34, "fKin");
    auto one = docfiles::decodeGridColumns(two.r);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].fieldName, "fMei");

    // Names are cut at 8 bytes.
    docfiles::GridColumn longName{1, "fKaMei0Long", 10, true, 0, 0, 1};
    Mi6Record r = docfiles::encodeGridColumns(std::span(&longName, 1));
    EXPECT_EQ(bytesAt(r, 18, 9), std::string_view("fKaMei0L\0", 9));
    EXPECT_TRUE(zeroFrom(r, 358, 430));
}

TEST(Mi6Memo, PiecesOf344Bytes) {
    EXPECT_TRUE(docfiles::encodeMemo("").empty());
    EXPECT_EQ(docfiles::encodeMemo(std::string(344, 'm')).size(), 1u);

    // 345 bytes whose 344th and 345th bytes form one double-byte character.
    std::string memo = std::string(343, 'a') + sjis("漢");
    // Memo pieces are cut by byte count, unlike the text slots, and may divide a character. Each
    // piece is therefore raw bytes, and character conversion has to wait until the pieces are
    // joined.
    auto records = docfiles::encodeMemo(memo);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0], 6);
    EXPECT_EQ(bytesAt(records[0], 1, 345), memo.substr(0, 344) + std::string(1, '\0'));
    EXPECT_EQ(bytesAt(records[1], 1, 2), memo.substr(344, 1) + std::string(1, '\0'));
    EXPECT_TRUE(zeroFrom(records[1], 2, 786));
    EXPECT_EQ(docfiles::decodeMemoPiece(records[0]) + docfiles::decodeMemoPiece(records[1]), memo);

    // The reader takes up to 459 bytes before a zero.
    Bytes wide(6);
    // The text runs past the limit with no zero inside it, so the cut comes from the reader: bytes
    // 1 to 459.
    wide.str(1, std::string(470, 'w'));
    EXPECT_EQ(docfiles::decodeMemoPiece(wide.r), std::string(459, 'w'));
}

// One record holds two addresses, A and B, with the paired values side by side: both first
// numbers, both second numbers, both names, then both addresses.
TEST(Mi6Url, PairsOfAddresses) {
    const std::string longAddress(128, 'u');
    docfiles::UrlEntry a{1, 2, "fURL", "http://a.example/"};
    docfiles::UrlEntry b{3, 4, "fURL", longAddress};
    Mi6Record r = docfiles::encodeUrl(a, &b);
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(i16At(r, 1), 1);
    EXPECT_EQ(i16At(r, 3), 3);
    EXPECT_EQ(i16At(r, 5), 2);
    EXPECT_EQ(i16At(r, 7), 4);
    EXPECT_EQ(bytesAt(r, 9, 5), std::string_view("fURL\0", 5));
    EXPECT_EQ(bytesAt(r, 22, 5), std::string_view("fURL\0", 5));
    EXPECT_EQ(bytesAt(r, 35, 18), std::string_view("http://a.example/\0", 18));
    // The slot has 129 bytes, so an address of 128 still leaves room for the zero at 292.
    EXPECT_EQ(bytesAt(r, 164, 128), longAddress);
    EXPECT_EQ(r[292], 0);
    EXPECT_TRUE(zeroFrom(r, 293, 495));

    // A null second entry leaves all of B's slots zero, and decoding then yields a single entry.
    Mi6Record single = docfiles::encodeUrl(a, nullptr);
    EXPECT_EQ(i16At(single, 3), 0);
    EXPECT_EQ(i16At(single, 7), 0);
    EXPECT_TRUE(zeroFrom(single, 22, 13));
    EXPECT_TRUE(zeroFrom(single, 164, 129));

    auto both = docfiles::decodeUrl(r);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], a);
    EXPECT_EQ(both[1], b);
    EXPECT_EQ(docfiles::decodeUrl(single).size(), 1u);

    // An empty address A ends the record even when B is filled.
    Bytes onlyB(7);
    onlyB.i16(3, 1).i16(7, 1).str(22, "fURL").str(164, "x");
    EXPECT_TRUE(docfiles::decodeUrl(onlyB.r).empty());
}

// A chunk is the type byte, a four-byte tag with its terminator, a 32-bit size and 451 data bytes,
// ending at 9 + 451 = 460. Sizes of 451 and 452 test both sides of that limit.
TEST(Mi6Chunks, PictureRuns) {
    std::string p451(451, '\x11');
    auto one = docfiles::encodePictureChunks(p451);
    ASSERT_EQ(one.size(), 1u);
    // 0x01C3 is 451, stored low byte first.
    EXPECT_EQ(bytesAt(one[0], 0, 9), std::string_view("\x08jpg\0\xC3\x01\0\0", 9));
    EXPECT_EQ(bytesAt(one[0], 9, 451), p451);
    EXPECT_TRUE(zeroFrom(one[0], 460, 328));

    std::string p452 = p451 + "\x22";
    auto two = docfiles::encodePictureChunks(p452);
    ASSERT_EQ(two.size(), 2u);
    // Each chunk repeats the size of the whole picture, so the second says 452 although it carries
    // one byte.
    EXPECT_EQ(i32At(two[1], 5), 452);
    EXPECT_EQ(two[1][9], '\x22');
    EXPECT_TRUE(zeroFrom(two[1], 10, 450));
    EXPECT_TRUE(docfiles::encodePictureChunks("").empty());

    auto c = docfiles::decodeChunk(two[1]);
    EXPECT_EQ(c.tag, "jpg");
    EXPECT_EQ(c.size, 452);
    // The decoder returns the full data area, padding included. Whoever joins the chunks has to
    // cut the result to the stated size: 2 * 451 = 902 bytes down to 452 here.
    EXPECT_EQ(c.data.size(), 451u);
}

// Report chunks have the same frame, but their data begins with a length byte and the file name.
// An eight-byte name uses 9 of the 451 bytes, leaving 442 for content in the first chunk.
TEST(Mi6Chunks, ReportRunsCarryTheNameFirst) {
    std::string content(800, 'r');
    content[441] = 'L';  // the last byte of the first chunk after an 8-byte name
    content[442] = 'N';  // the first byte of the second chunk
    auto run = docfiles::encodeReportChunks("hyou.rp5", content);
    ASSERT_EQ(run.size(), 2u);  // 442 + 358
    // 0x0320 is 800: the size counts the file content and leaves out the nine bytes of the name
    // prefix.
    EXPECT_EQ(bytesAt(run[0], 0, 9), std::string_view("\x08rep\0\x20\x03\0\0", 9));
    EXPECT_EQ(bytesAt(run[0], 9, 9), "\x08hyou.rp5");
    EXPECT_EQ(bytesAt(run[0], 18, 442), content.substr(0, 442));
    EXPECT_EQ(run[0][18 + 441], 'L');
    EXPECT_EQ(run[1][9], 'N');
    EXPECT_EQ(bytesAt(run[1], 9, 358), content.substr(442));
    EXPECT_TRUE(zeroFrom(run[1], 9 + 358, 451 - 358));
    EXPECT_EQ(i32At(run[1], 5), 800);

    // An empty file is one chunk carrying only the name.
    auto empty = docfiles::encodeReportChunks("a.mrp", "");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(i32At(empty[0], 5), 0);

    // Names that contain a path separator, equal "..", or are empty are refused. So is one of 256
    // bytes, more than the single length byte can express.
    const std::pair<std::string, bool> names[] = {
        {"hyou.rp5", true},  {sjis("表.rp5"), true},  // 0x5C as a trail byte is no separator
        {"../x.rp5", false}, {"a/b.rp5", false},
        {"a\\b.rp5", false}, {"..", false},
        {"", false},         {std::string(256, 'n'), false},
    };
    for (const auto& [name, ok] : names) {
        EXPECT_EQ(docfiles::isPlainReportName(name), ok) << name;
        if (!ok) {
            // The encoder applies the same rule itself, so a caller that skips isPlainReportName
            // gets an exception instead of a stored path.
            EXPECT_THROW(docfiles::encodeReportChunks(name, "x"), std::invalid_argument) << name;
        }
    }
}

}  // namespace
