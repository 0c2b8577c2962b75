#pragma once

#include <string>
#include <vector>

#include "tests/support/recordbytes.h"

// A small estimate file laid out byte by byte from the record tables, and pieces of others.
namespace {

inline std::string join(const std::vector<Mi6Record>& records) {
    std::string bytes;
    for (const auto& r : records) {
        bytes.append(r.data(), r.size());
    }
    return bytes;
}

inline const char* const kGridNames[18] = {"fHinCD", "fGyoKu", "fHinban", "fMei",    "fMSu",    "fGSu",
                                           "fTani",  "fKake",  "fMTan",   "fMGen",   "fKin",    "fGen",
                                           "fBikou", "fHatCD", "fDate",   "fTeiTan", "fTeiKin", "fBikou2"};

inline std::string pictureBytes(std::size_t n) {
    std::string p(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = static_cast<char>(i * 7 + 3);
    }
    return p;
}

inline std::string reportBytes() {
    std::string r(500, 'R');
    r[0] = 'F';
    r[441] = 'L';
    r[499] = 'Z';
    return r;
}

// 345 bytes of CP932 whose last character straddles the two memo pieces.
inline std::string memoSjis() {
    return std::string(343, 'a') + sjis("漢");
}

// The small estimate: header, three lines (an item line with a picture and an address, a tax line,
// a link line with an address), four items, eighteen grid columns, a 345-byte memo and one
// embedded report layout with an 8-byte name — in the order the writer writes them.
inline std::vector<Mi6Record> smallEstimate() {
    std::vector<Mi6Record> f;
    Bytes a(0);
    a.str(1, "M-001").str(13, sjis("令和")).i16(17, 2024).i16(19, 6).i8(21, 6).i8(22, 15);
    a.i16(33, 12).str(35, sjis("株式会社テスト")).i8(163, 1).i16(164, 100).i8(166, 1);
    a.str(177, sjis("本社改修工事")).str(241, sjis("大阪市")).i16(305, 3).str(307, sjis("山田"));
    a.i8(327, 1).i16(330, 1).str(460, "06-1111-2222").i16(498, 2).str(500, sjis("第一"));
    a.i8(564, 1).i16(565, 11).i8(567, 1);
    f.push_back(a.r);

    Bytes b(1);
    b.str(1, sjis("御見積書")).i8(15, 2).i8(16, 1).i16(17, 10).i8(19, 1).str(20, "hyou");
    b.f64(326, 18000).i8(366, 1).f64(376, 1650).f64(392, 100).f64(400, 45000.5).f64(408, 45001.25);
    b.f64(441, 2000).i8(449, 1);
    f.push_back(b.r);

    Bytes c(2);
    c.i8(1, 1).str(9, sjis("備考")).f64(307, 1500).f64(315, 1000).f64(323, 1500).f64(419, 150);
    c.str(443, "ID1").i16(453, 600).str(455, "1");
    f.push_back(c.r);

    Bytes l1(3);
    l1.i16(1, 0).i16(3, 1).i32(5, 1001).i8(9, 0).i16(10, 5).str(12, "HB-1").str(76, sjis("配管"));
    l1.f64(156, 1.5).f64(164, 1.5).str(172, "m").f64(177, 0.5).f64(185, 1000).f64(201, 800);
    l1.f64(233, 1500).f64(241, 1200).f64(249, 1500).i16(406, 7).f64(424, 45000).f64(408, 1100);
    f.push_back(l1.r);
    const std::string picture = pictureBytes(452);
    Bytes j1(8), j2(8);
    j1.str(1, "jpg").i32(5, 452).str(9, picture.substr(0, 451));
    j2.str(1, "jpg").i32(5, 452).str(9, picture.substr(451));
    f.push_back(j1.r);
    f.push_back(j2.r);

    Bytes l2(3);  // tax line: range 1-1 in fMSu/fGSu, base in fMasTan, tax in fKin
    l2.i16(1, 0).i16(3, 2).i32(5, 91002).i8(9, 4).str(76, sjis("消費税")).f64(156, 1).f64(164, 1);
    l2.f64(193, 1500).f64(233, 150);
    f.push_back(l2.r);

    Bytes l3(3);  // link line for item 1
    l3.i16(1, 0).i16(3, 3).i32(5, 1).str(76, sjis("電気工事")).f64(156, 1).f64(164, 1);
    f.push_back(l3.r);

    Bytes u(7);
    u.i16(1, 0).i16(3, 0).i16(5, 1).i16(7, 3).str(9, "fURL").str(22, "fURL");
    u.str(35, "http://a.example/1").str(164, "http://b.example/3");
    f.push_back(u.r);

    Bytes i1(4), i2(4);
    const int kou[4] = {0, 1, 2, 3}, parent[4] = {0, 0, 1000, 1000}, flg[4] = {1, 1, 0, 0};
    for (int s = 0; s < 3; ++s) {
        i1.i16(1 + 2 * s, kou[s]).i8(7 + s, flg[s]).i16(10 + 2 * s, parent[s]).f64(16 + 8 * s, 100.0 * s);
        i1.f64(400 + 8 * s, 10.0 * s).i16(424 + 2 * s, s).i16(478 + 2 * s, s).i8(604 + s, s == 2);
    }
    i2.i16(1, kou[3]).i8(7, flg[3]).i16(10, parent[3]).f64(16, 300).i16(424, 3).f64(580, 33);
    f.push_back(i1.r);
    f.push_back(i2.r);

    Bytes g1(5), g2(5);
    for (int c = 0; c < 18; ++c) {
        Bytes& g = c < 17 ? g1 : g2;
        const int s = c % 17;
        g.i8(1 + s, 11).str(18 + 8 * s, kGridNames[c]).i16(154 + 2 * s, 40 + c);
        g.i8(188 + s, c % 3 == 0 ? 1 : 0).i8(341 + s, c % 3);
    }
    f.push_back(g1.r);
    f.push_back(g2.r);

    const std::string memo = memoSjis();
    Bytes m1(6), m2(6);
    m1.str(1, memo.substr(0, 344));
    m2.str(1, memo.substr(344));
    f.push_back(m1.r);
    f.push_back(m2.r);

    const std::string rep = reportBytes();
    Bytes r1(8), r2(8);
    r1.str(1, "rep").i32(5, 500).i8(9, 8).str(10, "hyou.rp5").str(18, rep.substr(0, 442));
    r2.str(1, "rep").i32(5, 500).str(9, rep.substr(442));
    f.push_back(r1.r);
    f.push_back(r2.r);
    return f;
}

inline std::vector<Mi6Record> headerRecords() {
    auto all = smallEstimate();
    return {all[0], all[1], all[2]};
}

inline Mi6Record lineRecord(int kouNo, int gyoNo, int code) {
    Bytes l(3);
    l.i16(1, kouNo).i16(3, gyoNo).i32(5, code).f64(156, 1);
    return l.r;
}

// An item record holding only item 0, the estimate itself: the record a file whose lines all lie
// in item 0 ends its lines with.
inline Mi6Record rootItemRecord() {
    Bytes i(4);
    i.i8(7, 1);
    return i.r;
}

inline Mi6Record chunk(const char* tag, std::int32_t size, char fill) {
    Bytes c(8);
    c.str(1, tag).i32(5, size).str(9, std::string(451, fill));
    return c.r;
}

}  // namespace
