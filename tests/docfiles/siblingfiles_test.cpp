/*
 * Three writers turn the same estimate, held as rows in the work tables, into files of fixed-size
 * records, and each file is checked byte by byte. The expected bytes are built here without the
 * writers: a table of offsets per format drives one builder, which fills zeroed records and joins
 * them in file order. The rows that the fixture adds and the constants in the builder describe the
 * same estimate, so a value changed in one place must be changed in the other. A second test
 * checks what is left on disk when a write fails.
 */
#include "docfiles/siblingfiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/recordbytes.h"
#include "tests/support/worktables.h"

// The sibling products' files laid out byte by byte from their offset tables and compared with
// what the writers write for the same estimate.
namespace {

using docfiles::GridColumn;

// One record of any size, zero-filled.
struct SibRec {
    std::string r;
    SibRec(std::size_t size, int type) : r(size, '\0') { r[0] = static_cast<char>(type); }
    // Copies the bytes of a value as they lie in memory, so numbers get the byte order of the
    // machine that runs the test. It returns the record itself, which is what lets the field calls
    // be chained.
    SibRec& put(std::size_t off, const void* p, std::size_t n) {
        EXPECT_LE(off + n, r.size());
        std::memcpy(r.data() + off, p, n);
        return *this;
    }
    SibRec& i8(std::size_t off, int v) {
        const auto b = static_cast<char>(v);
        return put(off, &b, 1);
    }
    SibRec& i16(std::size_t off, int v) {
        const auto u = static_cast<std::int16_t>(v);
        return put(off, &u, 2);
    }
    SibRec& i32(std::size_t off, std::int32_t v) { return put(off, &v, 4); }
    SibRec& f64(std::size_t off, double v) { return put(off, &v, 8); }
    // Writes neither a length nor a closing zero. The rest of a text field is zero only because
    // the whole record starts zero-filled, so a shorter text must not be put over a longer one.
    SibRec& str(std::size_t off, std::string_view bytes) { return put(off, bytes.data(), bytes.size()); }
};

enum class Sib { Bk2, Bk1, Ne1 };

// The offsets count from the start of the record, whose byte 0 is the record type. A 0 can
// therefore mark an absent field without hiding a real one.
struct SibFormat {
    Sib kind;
    const char* name;
    std::size_t size;
    // A zero version means that the builder leaves those bytes zero. zSyori is the value expected
    // in the file, not the one in the row: the row holds "3" for all three formats, yet bk1 and
    // ne1 expect 1.
    int coverVersion, termsVersion, zSyori;
    // line offsets (0: the format has no such field)
    std::size_t hinbanSize, mei, msu, mtan, kin, kake, mkake1, kaMei0, hokyu, mkake5, link;
    // items
    std::size_t slots, flg, okou, okouSize, tkin, tkake1, tzei, pno, layout;
    std::size_t memoPiece;
};

// Neighbouring fields can be checked against each other. The text at 14 takes hinbanSize bytes, so
// mei is 14 + 32 = 46 or 14 + 64 = 78. The last double of a bk2 line starts at 531 and ends at
// 539, the record size; in bk1 it starts at 506 and ends at 514.
const SibFormat kSibFormats[] = {
    {Sib::Bk2, "a.bk2", 539, 200, 0, 3,  32, 46, 110, 139, 187, 131, 171, 421,
     507,      531,     387, 2,   9, 11, 2,  15, 47,  79,  95,  133, 344},
    {Sib::Bk1, "a.bk1", 514, 100, 0, 1,  32, 46, 110, 139, 187, 131, 171, 421,
     506,      0,       387, 2,   9, 11, 2,  15, 47,  79,  95,  0,   344},
    {Sib::Ne1, "a.ne1", 546, 0, 100, 1,  64, 78, 142, 171, 219, 0, 0,  0,
     0,        0,       419, 4, 17,  21, 4,  37, 0,   165, 197, 0, 450},
};

// The factor 7 is odd, so any 256 bytes in a row hold every byte value once, zeros and line ends
// included. A piece taken from the wrong place shows up: the first piece starts with byte 3, the
// one at 451 with (451 * 7 + 3) & 0xFF = 88.
std::string pictureOf(std::size_t n) {
    std::string p(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return p;
}

const std::string kLayoutName = "Layout01.RP3";  // 12 bytes; also "layout01.rp5" exists

// Gives 7 + 19 = 26 columns. After the skipped ones 24 remain for bk2, 22 for bk1 and 21 for ne1,
// which is more than one grid record holds in each format (17, 17 and 20). Dropping a few columns
// here would leave the second grid record untested.
std::vector<GridColumn> windowColumns() {
    std::vector<GridColumn> cols;
    int n = 0;
    for (const char* name : {"fMei", "fKake", "fURL", "fZai", "fKaMei1", "fSouKin", "fKin"}) {
        cols.push_back({1, name, 40 + n, n == 0, 0x0000FF00 + n, n, n % 3});
        ++n;
    }
    // n runs on from the first loop, so the numbers of these columns continue the series instead
    // of repeating it.
    for (int x = 1; x <= 19; ++x, ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "fX%02d", x);
        cols.push_back({1, name, 40 + n, false, 0x0000FF00 + n, n, n % 3});
    }
    return cols;
}

// The chunk record of .bk2 (type 11): tag, total size, data.
SibRec chunk(const char* tag, std::int32_t total, std::string_view data) {
    SibRec r(539, 11);
    r.str(1, tag).i32(5, total).str(9, data);
    return r;
}

// The whole file of a format, record by record, from the offset tables.
std::string expectedFile(const SibFormat& f, const std::string& picture, const std::string& layout) {
    std::vector<SibRec> out;
    const bool bk2 = f.kind == Sib::Bk2;

    SibRec a(f.size, 0);
    a.str(1, "M-001")
        .i16(17, 2024)
        .i16(19, 6)
        .i8(21, 6)
        .i8(22, 15)
        .i16(33, 12)
        .str(35, sjis("株式会社テスト"));
    a.i8(163, 1).i16(164, 100).str(177, sjis("本社改修工事")).i16(305, 3).i16(330, 5);
    a.str(333, sjis("東京都")).str(491, "100-0001");
    // ne1 has no version in this record; its version goes into the next record instead.
    if (f.coverVersion) {
        a.i16(328, f.coverVersion);
    }
    out.push_back(a);

    SibRec b(f.size, 1);
    b.str(1, sjis("御見積書")).i8(15, 2).i8(16, f.zSyori).i16(17, 10).i8(19, 1).str(212, "J2");
    // bk1 and ne1 carry all three names here, even the one whose flag is false. bk2 lists just the
    // selected names, in its "ren" chunk near the end of the file.
    if (f.kind != Sib::Bk2) {
        b.str(20, "layout01").str(52, sjis("見積")).str(84, "unused");
    }
    // The double at 326 covers bytes 326 to 333 and the ne1 version sits at 328, so the two share
    // bytes and a format can have only one of them.
    if (f.kind != Sib::Ne1) {
        b.f64(326, 18000);
    } else {
        b.i16(328, f.termsVersion);
    }
    if (bk2) {
        b.i8(366, 1).i8(367, 1).f64(376, 45000.5);
    }
    out.push_back(b);

    SibRec c(f.size, 2);
    c.i8(1, 1).str(9, sjis("備考")).f64(307, 1650).f64(315, 1200).f64(323, 150).str(347, "ID1").str(359, "1");
    if (f.kind != Sib::Ne1) {
        c.f64(331, 12.5);
    }
    out.push_back(c);

    // Lines 1 (picture, link), 2 (link line, code 12, link) and 4 (kind 7, words, link); line 3 is
    // a payment line and is left out with its link.
    SibRec l1(f.size, 3);
    l1.i16(5, 1).i32(7, 1001).str(14, "HB").str(f.mei, sjis("配管")).f64(f.msu, 1.5).f64(f.kin, 1500);
    if (f.kake) {
        l1.f64(f.kake, 0.5).f64(f.mkake1, 1.1).str(f.kaMei0, "KM").f64(f.hokyu, 3);
    }
    if (f.mkake5) {
        l1.f64(f.mkake5, 2);
    }
    out.push_back(l1);
    if (bk2) {
        // The 1000 picture bytes are cut into pieces of 451, 451 and 98. Each chunk repeats the
        // total of 1000, not the length of its own piece.
        out.push_back(chunk("jpg", 1000, picture.substr(0, 451)));
        out.push_back(chunk("jpg", 1000, picture.substr(451, 451)));
        out.push_back(chunk("jpg", 1000, picture.substr(902)));
    }
    SibRec l2(f.size, 3);
    l2.i16(5, 2).i32(f.link, 12).str(f.mei, sjis("電気"));
    out.push_back(l2);
    if (bk2) {
        SibRec u(539, 10);
        u.i16(1, 0)
            .i16(3, 0)
            .i16(5, 1)
            .i16(7, 2)
            .str(9, "fURL")
            .str(22, "fURL")
            .str(35, "http://a")
            .str(164, "http://b");
        out.push_back(u);
    }
    SibRec l4(f.size, 3);
    l4.i16(5, 4).i32(7, 91007).i8(11, 7).f64(f.msu, 3);  // the words in fMTan and fKin as 0
    out.push_back(l4);
    if (bk2) {
        // The last link has no partner, so it is written alone and the second half of the record
        // stays zero.
        SibRec u(539, 10);
        u.i16(5, 4).str(9, "fURL").str(35, "http://c");
        out.push_back(u);
    }

    // The inner loop advances k, so the outer one has no step of its own. Five items give records
    // of 2, 2 and 1 with two slots, or 4 and 1 with four; slots left over stay zero.
    for (int k = 0; k < 5;) {
        SibRec it(f.size, 4);
        for (std::size_t s = 0; s < f.slots && k < 5; ++s, ++k) {
            it.i32(1 + 4 * s, k)
                .i8(f.flg + s, 1)
                .f64(f.tkin + 8 * s, 100.0 * (k + 1))
                .f64(f.tzei + 8 * s, 10.0 * k);
            if (f.okouSize == 4) {
                it.i32(f.okou + 4 * s, k == 4 ? 1000 : 0);
            } else {
                it.i16(f.okou + 2 * s, k == 4 ? 1000 : 0);
            }
            it.i16(f.pno + 2 * s, k);
            if (f.tkake1) {
                it.f64(f.tkake1 + 8 * s, 7);
            }
            // The doubles start at 137 because the two 16-bit layout numbers fill 133 to 136.
            if (f.layout) {
                it.i16(f.layout + 2 * s, 2).f64(137 + 8 * s, 5);
            }
        }
        out.push_back(it);
    }

    // Grid columns: bk2 skips fZai; bk1 also fURL and fSouKin; ne1 also fKake. All skip fKaMei1.
    std::vector<GridColumn> kept;
    for (const GridColumn& col : windowColumns()) {
        const std::string& n = col.fieldName;
        const bool skipped = n == "fZai" || n == "fKaMei1" ||
                             (f.kind != Sib::Bk2 && (n == "fURL" || n == "fSouKin")) ||
                             (f.kind == Sib::Ne1 && n == "fKake");
        if (!skipped) {
            kept.push_back(col);
        }
    }
    const bool ne1 = f.kind == Sib::Ne1;
    // The arrays follow one another, so the count per record fixes every offset below. Names take
    // 8 bytes each: widths start at 1 + 8 * 17 = 137, or at 1 + 8 * 20 = 161 for ne1, and the next
    // array at 137 + 2 * 17 = 171 or 161 + 2 * 20 = 201.
    const std::size_t per = ne1 ? 20 : 17;
    for (std::size_t at = 0; at < kept.size(); at += per) {
        SibRec g(f.size, 5);
        for (std::size_t c = 0; c < per && at + c < kept.size(); ++c) {
            const GridColumn& col = kept[at + c];
            g.str((1 + 8 * c), col.fieldName);
            g.i16((ne1 ? 161 : 137) + 2 * c, col.width).i8((ne1 ? 201 : 171) + c, col.readOnly ? 1 : 0);
            g.i32((ne1 ? 221 : 188) + 4 * c, col.color).i32((ne1 ? 301 : 256) + 4 * c, col.fontColor);
            g.i8((ne1 ? 381 : 324) + c, col.titleAlign);
        }
        out.push_back(g);
    }

    const std::string memo(700, 'm');
    // The 700 characters become pieces of 344, 344 and 12, or 450 and 250 for ne1. substr shortens
    // the last piece by itself.
    for (std::size_t at = 0; at < memo.size(); at += f.memoPiece) {
        out.push_back(SibRec(f.size, 6).str(1, memo.substr(at, f.memoPiece)));
    }

    if (bk2) {
        out.push_back(chunk("ren", 0, "001layout01\r\n" + sjis("002見積") + "\r\n"));
        // The first layout chunk also carries the file name behind a length byte, 0x0C for 12.
        // That leaves 451 - 1 - 12 = 438 bytes for the layout; the next chunk takes 451 and the
        // last 1000 - 889 = 111. The total counts the layout alone, without the name.
        out.push_back(chunk("rep", 1000, std::string(1, '\x0C') + kLayoutName + layout.substr(0, 438)));
        out.push_back(chunk("rep", 1000, layout.substr(438, 451)));
        out.push_back(chunk("rep", 1000, layout.substr(889)));
    }
    std::string all;
    for (const auto& r : out) {
        all += r.r;
    }
    return all;
}

class SiblingFiles : public WorkFolderTest {
protected:
    const std::string key = "FrmMis";

    void addEstimate(const std::string& picture) {
        addRow("M8KENMEI.DB",
               {{"fMisNo", key},
                {"fMisNo2", "M-001"},
                {"fYY1", 2024},
                {"fWa1", 6},
                {"fMM1", 6},
                {"fDD1", 15},
                {"fTeiCD", "12"},
                {"fTei1", "株式会社テスト"},
                {"fHKu", "1"},
                {"fTRitsu", 100},
                {"fKMei", "本社改修工事"},
                {"fTanCD", "3"},
                {"fSyaCD", 5},
                {"fTAdd1", "東京都"},
                {"fTYubin", "100-0001"},
                {"fHyodai", "御見積書"},
                {"fJyuKu", "2"},
                {"fZSyori", "3"},
                {"fZRitsu", 10},
                {"fZHasu", "1"},
                {"fPPat1", "layout01"},
                {"fPPat2", "見積"},
                {"fPPat3", "unused"},
                {"fJyo2", "J2"},
                {"fRoumu1", "18000"},
                {"fSouKin", 45000.5},
                {"fKeiCD", "1"},
                {"fBikou", "備考"},
                {"fKin", 1650.0},
                {"fGenka", 1200.0},
                {"fZei", 150.0},
                {"fBuKin", 12.5},
                {"fID", "ID1"},
                {"fPPatNo", "1"}},
               {{"fPPatS1", true}, {"fPPatS2", true}, {"fPPatS3", false}});
        addRow("M8MEISAI.DB", {{"fMisNo", key},
                               {"fKouNo", 0},
                               {"fGyoNo", 1},
                               {"fHinCD", "1001"},
                               {"fGyoKu", 0},
                               {"fHinban", "HB"},
                               {"fMei", "配管"},
                               {"fMSu", "1.5"},
                               {"fKin", "1500"},
                               {"fKake", 0.5},
                               {"fMKake1", 1.1},
                               {"fKaMei0", "KM"},
                               {"fHokyu", 3.0},
                               {"fMKake5", 2.0},
                               {"fURL", "http://a"},
                               {"fImage", picture}});
        addRow("M8MEISAI.DB", {{"fMisNo", key},
                               {"fKouNo", 0},
                               {"fGyoNo", 2},
                               {"fHinCD", "12"},
                               {"fMei", "電気"},
                               {"fURL", "http://b"}});
        addRow("M8MEISAI.DB", {{"fMisNo", key},
                               {"fKouNo", 0},
                               {"fGyoNo", 3},
                               {"fHinCD", "91011"},
                               {"fGyoKu", 11},
                               {"fURL", "http://skip"}});
        addRow("M8MEISAI.DB", {{"fMisNo", key},
                               {"fKouNo", 0},
                               {"fGyoNo", 4},
                               {"fHinCD", "91007"},
                               {"fGyoKu", 7},
                               {"fMTan", "別途"},
                               {"fKin", "一式"},
                               {"fMSu", "3"},
                               {"fURL", "http://c"}});
        // Five items fill neither two nor four slots evenly, so each format ends with a partly
        // filled item record.
        for (int k = 0; k < 5; ++k) {
            addRow("M8KBN.DB", {{"fMisNo", key},
                                {"fKouNo", k},
                                {"fFLG", 1},
                                {"fOKouNo", k == 4 ? 1000 : 0},
                                {"fPNo", k},
                                {"fTKin", 100.0 * (k + 1)},
                                {"fTZei", 10.0 * k},
                                {"fTKake1", 7.0},
                                {"fLayout", 2},
                                {"fTSouKin", 5.0}});
        }
        addRow("M6memo.db", {{"fMisNo", key}, {"fMemo", std::string(700, 'm')}});
    }
};

TEST_F(SiblingFiles, EachFormatWritesItsOffsetTable) {
    const std::string picture = pictureOf(1000);
    // The layout differs from the picture in its last byte alone, so the end of the final "rep"
    // chunk tells whether the right data was embedded in full.
    const std::string layout = pictureOf(1000).substr(0, 999) + "Z";
    addEstimate(picture);
    const fs::path repDir = root_ / "rep";
    fs::create_directories(repDir);
    // The estimate names "layout01" in lower case, while the expected chunk carries the name as
    // the file spells it. The other two files must not be embedded, and the second selected name
    // has no layout file at all.
    writeBytes((repDir / kLayoutName).string(), layout);
    writeBytes((repDir / "layout01.rp5").string(), "the later extension");
    writeBytes((repDir / "unused.rp3").string(), "not selected");
    const std::vector<GridColumn> grid = windowColumns();

    for (const SibFormat& f : kSibFormats) {
        SCOPED_TRACE(f.name);
        const std::string path = file(f.name);
        // A file already stands at the path, so the comparison also shows that the writer replaces
        // it completely.
        writeBytes(path, "the older file");
        switch (f.kind) {
            case Sib::Bk2:
                docfiles::WriteBk2File(path, tables(), key, grid, repDir.string() + "/");
                break;
            case Sib::Bk1:
                docfiles::WriteBk1File(path, tables(), key, grid);
                break;
            case Sib::Ne1:
                docfiles::WriteNe1File(path, tables(), key, grid);
                break;
        }
        const std::string got = readBytes(path);
        const std::string want = expectedFile(f, picture, layout);
        // The sizes must agree before the loop, which indexes both strings by the expected size. A
        // mismatch ends the whole test, so the formats after it are not compared.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t at = 0; at < want.size(); at += f.size) {
            for (std::size_t i = 0; i < f.size; ++i) {
                if (got[at + i] != want[at + i]) {
                    ADD_FAILURE() << "record " << at / f.size << " (type " << int(want[at])
                                  << ") differs at offset " << i;
                    // Only the first difference in a record is reported; the outer loop then goes
                    // on, so one shifted field does not hide trouble in later records.
                    break;
                }
            }
        }
    }
}

TEST_F(SiblingFiles, AFailedWriteKeepsTheFileThatWasThere) {
    addEstimate("");
    // An item without its print number stops the write after the header and line records.
    addRow("M8KBN.DB", {{"fMisNo", key}, {"fKouNo", 9}, {"fFLG", 1}, {"fOKouNo", 0}});
    const std::string path = file("kept.ne1");
    writeBytes(path, "keep me");
    // The error comes after some records have been produced, yet the old content must still be
    // there, so the target may not be touched before the write has succeeded.
    EXPECT_THROW(docfiles::WriteNe1File(path, tables(), key, {}), docfiles::ConversionError);
    EXPECT_EQ(readBytes(path), "keep me");
    EXPECT_EQ(fs::directory_iterator(root_ / "files")->path().filename(),
              "kept.ne1");  // no scratch file left
    // No rows exist under this key. The write must throw and must not leave an empty file behind.
    EXPECT_THROW(docfiles::WriteBk1File(file("x.bk1"), tables(), "none", {}), std::runtime_error);
    EXPECT_FALSE(fs::exists(file("x.bk1")));
    EXPECT_THROW(docfiles::WriteBk2File(file("no/such/x.bk2"), tables(), key, {}, {}), docfiles::FileError);
}

}  // namespace
