/*
 * Builds sample estimate files in memory as lists of equally long records. A format row supplies
 * the record size and the offsets that differ between formats, fixture() fills the records through
 * the chained setters of Rec, and joined() turns the list into file contents. Byte 0 of a record
 * holds its type, 0 to 6, and whatever no setter touches stays zero.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp932.h"

// The estimate files of the versions before the current one laid out byte by byte from their
// offset tables: 586-byte records (.mi5, .mi4) and 346-byte records (.mi3, .zlv, .zlt).
namespace olderfile_test {

// One record of any size, zero-filled.
struct Rec {
    std::string r;
    Rec(std::size_t size, int type) : r(size, '\0') { r[0] = static_cast<char>(type); }
    Rec& i8(std::size_t off, int v) {
        r.at(off) = static_cast<char>(v);
        return *this;
    }
    // at() checks the last byte and the pointer then steps back to the first, so a value crossing
    // the record's end throws std::out_of_range: in 346 bytes, 344 is the last offset that fits.
    // Bytes go in the machine's own order, little-endian on x86.
    Rec& i16(std::size_t off, int v) {
        auto u = static_cast<std::uint16_t>(v);
        std::memcpy(&r.at(off + 1) - 1, &u, 2);
        return *this;
    }
    Rec& i32(std::size_t off, std::int32_t v) {
        std::memcpy(&r.at(off + 3) - 3, &v, 4);
        return *this;
    }
    Rec& f64(std::size_t off, double v) {
        std::memcpy(&r.at(off + 7) - 7, &v, 8);
        return *this;
    }
    // Knows no field width and adds no terminator: a text longer than its field runs into the next
    // one, and only the record's end stops it.
    Rec& str(std::size_t off, std::string_view bytes) {
        std::memcpy(&r.at(off + bytes.size() - 1) - (bytes.size() - 1), bytes.data(), bytes.size());
        return *this;
    }
};

enum class Kind { Mi5, Mi4, Mi3, Zlt };

struct Format {
    Kind kind;
    const char* extension;
    std::size_t size;
    int version;
    std::size_t versionAt;
    // line offsets
    std::size_t mei, msu, gsu, kake, mtan, kin, gen, hatcd;
    // Also the distance from mei to msu: 76 + 80 = 156 for .mi5, 28 + 64 = 92 for .mi3.
    std::size_t meiSize;
    // header offsets
    std::size_t roumu1, totalsKin, totalsZei, ppatNo;
    // grid slots
    bool gridPattern;
    // Arrays of 17 slots, each starting where the one before ends: names at 18 put the widths at
    // 18 + 17 * 8 = 154.
    std::size_t gName, gWidth, gRead, gColor, gFont, gAlign;
    // item limit (first byte after the items)
    std::size_t itemEnd;
};

// Values match members by position, so a new member needs its value at the same place in every
// row.
inline const Format kFormats[] = {
    {Kind::Mi5, ".mi5", 586, 500, 453, 76,   156, 164, 177, 185, 233, 241, 406,
     80,        326,    307, 419, 455, true, 18,  154, 188, 205, 273, 341, 387},
    {Kind::Mi4, ".mi4", 586, 400, 453, 76,    140, 148, 161, 169, 217, 225, 390,
     64,        326,    307, 419, 455, false, 1,   137, 171, 188, 256, 324, 339},
    {Kind::Mi3, ".mi3", 346, 300, 325, 28,    92, 100, 113, 121, 169, 177, 342,
     64,        306,    179, 291, 327, false, 1,  137, 171, 188, 256, 324, 287},
    {Kind::Zlt, ".zlt", 346, 300, 325, 28,    92, 100, 113, 121, 169, 177, 342,
     64,        306,    179, 291, 327, false, 1,  137, 171, 188, 256, 324, 287},
};

inline const char* const kColumns[18] = {"fHinCD", "fGyoKu", "fHinban", "fMei",   "fMSu",   "fGSu",
                                         "fTani",  "fKake",  "fMTan",   "fMGen",  "fKin",   "fGen",
                                         "fBikou", "fHatCD", "fZai",    "fRoumu", "fKeihi", "fTanStr"};

inline std::string memoSjis345() {
    return std::string(343, 'a') + text::toSjis("漢");
}

inline bool fullLevel(const Format& f) {
    return f.kind != Kind::Zlt;
}

// The fixture of a format: header, a plain line, a tax line, a link line, a kind-7 line, three
// items, 18 grid columns and (above level 2) a 345-byte memo, in the order the writers write them.
inline std::vector<std::string> fixture(const Format& f) {
    std::vector<std::string> out;
    Rec a(f.size, 0);
    a.str(1, "M-001").i16(17, 2024).i16(19, 6).i8(21, 6).i8(22, 15).i16(33, 12);
    a.str(35, text::toSjis("株式会社テスト"))
        .i8(163, 1)
        .i16(164, 100)
        .str(177, text::toSjis("本社改修工事"))
        .i16(305, 3);
    if (fullLevel(f)) {
        a.i16(330, 5);
    }
    out.push_back(a.r);

    Rec b(f.size, 1);
    b.str(1, text::toSjis("御見積書"))
        .i8(15, 2)
        .i8(16, 1)
        .i16(17, 10)
        .i8(19, 1)
        .str(20, "hyou")
        .f64(f.roumu1, 18000);
    if (f.kind == Kind::Mi5) {
        b.f64(400, 45000.5);
    }
    out.push_back(b.r);

    // The totals must agree with the lines below: 1500 + 150 = 1650, with 150 from the tax line.
    Rec c(f.size, 2);
    c.i8(1, 1)
        .str(9, text::toSjis("備考"))
        .f64(f.totalsKin, 1650)
        .f64(f.totalsZei, 150)
        .i16(f.versionAt, f.version);
    c.str(f.ppatNo, "1");
    if (f.size == 346) {
        c.f64(299, 12.5);
    }
    out.push_back(c.r);

    struct Line {
        int kou, gyo, code, kind;
        const char* name;
        double su, kin, gen;
    };
    const Line lines[] = {{0, 1, 1001, 0, "配管", 1.5, 1500, 1200},
                          {0, 2, 91002, 4, "消費税", 1, 150, 0},
                          {0, 3, 1, 0, "電気工事", 1, 0, 0},
                          {0, 4, 91007, 7, "別途工事", 0, 0, 0}};
    for (const Line& l : lines) {
        Rec r(f.size, 3);
        r.i16(1, l.kou).i16(3, l.gyo).i32(5, l.code).i8(9, l.kind).str(12, "HB").str(f.mei,
                                                                                     text::toSjis(l.name));
        r.f64(f.msu, l.su)
            .f64(f.gsu, l.su)
            .f64(f.kake, 0.5)
            .f64(f.mtan, 1000)
            .f64(f.kin, l.kin)
            .f64(f.gen, l.gen);
        if (fullLevel(f) && l.code == 1001) {
            r.i16(f.hatcd, 7);
        }
        out.push_back(r.r);
    }

    const int kou[3] = {0, 1, 2}, parent[3] = {0, 0, 1000}, flg[3] = {1, 1, 0};
    Rec i1(f.size, 4), i2(f.size, 4);
    // Two items share a record: n = 2 goes to slot 0 of i2, and slot 1 there stays zero.
    for (int n = 0; n < 3; ++n) {
        Rec& rec = n < 2 ? i1 : i2;
        const int s = n % 2;
        rec.i16(1 + 2 * s, kou[n])
            .i8(5 + s, flg[n])
            .i16(7 + 2 * s, parent[n])
            .f64(11 + 8 * s, 100.0 * (n + 1));
        rec.f64(267 + 8 * s, 10.0 * n).i16(283 + 2 * s, n);
        // This pair ends at 323 + 2 * 8 = 339. It would fit in 346 bytes too, but the items there
        // end at 287, so itemEnd decides and not the size.
        if (f.itemEnd >= 339) {
            rec.f64(323 + 8 * s, 5.0 * n);
        }
    }
    out.push_back(i1.r);
    out.push_back(i2.r);

    Rec g1(f.size, 5), g2(f.size, 5);
    // A record takes 17 columns, so n = 17 lands in slot 0 of g2, with width 57.
    for (int n = 0; n < 18; ++n) {
        Rec& g = n < 17 ? g1 : g2;
        const int c = n % 17;
        if (f.gridPattern) {
            g.i8(1 + c, 1);
        }
        // The longest names have seven characters, which leaves a zero byte in the eight-byte
        // slot.
        g.str(f.gName + 8 * c, kColumns[n]).i16(f.gWidth + 2 * c, 40 + n).i8(f.gAlign + c, n % 3);
        g.i8(f.gRead + c, n % 4 == 1 ? 1 : 0);
        if (!f.gridPattern) {
            g.i32(f.gColor + 4 * c, 0x00FF00 + n).i32(f.gFont + 4 * c, n);
        }
    }
    out.push_back(g1.r);
    out.push_back(g2.r);

    if (fullLevel(f)) {
        // The cut after byte 344 splits the final two-byte character, so the parts must be joined
        // before the text is converted.
        const std::string memo = memoSjis345();
        out.push_back(Rec(f.size, 6).str(1, memo.substr(0, 344)).r);
        out.push_back(Rec(f.size, 6).str(1, memo.substr(344)).r);
    }
    return out;
}

// Adds no separators, so record n starts at n * size. The .mi5 fixture gives 13 records, 7618
// bytes; .zlt has no memo and gives 11, 3806 bytes.
inline std::string joined(const std::vector<std::string>& records) {
    std::string all;
    for (const auto& r : records) {
        all += r;
    }
    return all;
}

}  // namespace olderfile_test
