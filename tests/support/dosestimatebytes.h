#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp932.h"

// A DOS estimate file (.mv4) laid out byte by byte from its offset tables: 256-byte records
// without a type byte, the header's numbers most significant byte first, reals in Microsoft
// Binary Format. The reals are encoded here from the IEEE values, independently of the reader.
namespace {

static_assert(std::endian::native == std::endian::little, "the byte helpers below assume little-endian");

// The 8 bytes of a Microsoft Binary Format double for an IEEE double whose fraction needs no more
// than 52 bits: exponent byte = IEEE exponent + 129, sign in bit 7 of byte 6.
inline std::string mbfDoubleBytes(double v) {
    std::string b(8, '\0');
    if (v == 0) {
        return b;
    }
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t exponent = ((bits >> 52) & 0x7FF) - 1023 + 129;
    const std::uint64_t fraction55 = (bits & ((std::uint64_t{1} << 52) - 1)) << 3;
    const std::uint64_t mbf = (exponent << 56) | ((bits >> 63) << 55) | fraction55;
    std::memcpy(b.data(), &mbf, 8);
    return b;
}

inline std::string mbfSingleBytes(float v) {
    std::string b(4, '\0');
    if (v == 0) {
        return b;
    }
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const std::uint32_t exponent = ((bits >> 23) & 0xFF) - 127 + 129;
    const std::uint32_t mbf = (exponent << 24) | ((bits >> 31) << 23) | (bits & 0x7FFFFF);
    std::memcpy(b.data(), &mbf, 4);
    return b;
}

inline std::string reversed(std::string bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// One 256-byte record, zero-filled.
struct DosRec {
    std::string r = std::string(256, '\0');
    DosRec& u8(std::size_t off, int v) {
        r.at(off) = static_cast<char>(v);
        return *this;
    }
    DosRec& i16(std::size_t off, int v) {  // little-endian
        r.at(off) = static_cast<char>(v & 0xFF);
        r.at(off + 1) = static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    DosRec& r16(std::size_t off, int v) {  // most significant byte first
        r.at(off) = static_cast<char>((v >> 8) & 0xFF);
        r.at(off + 1) = static_cast<char>(v & 0xFF);
        return *this;
    }
    DosRec& bytes(std::size_t off, std::string_view b) {
        r.replace(off, b.size(), b);
        r.resize(256);
        return *this;
    }
    DosRec& text(std::size_t off, std::string_view utf8) { return bytes(off, text::toSjis(utf8)); }
    DosRec& mbf4(std::size_t off, float v) { return bytes(off, mbfSingleBytes(v)); }
    DosRec& mbf8(std::size_t off, double v) { return bytes(off, mbfDoubleBytes(v)); }
    DosRec& rmbf8(std::size_t off, double v) { return bytes(off, reversed(mbfDoubleBytes(v))); }
};

// What the fixture varies.
struct DosHeaderRules {
    int pHyo = 1;   // title rule
    int keiCD = 2;  // honorific rule
    int taxTenths = 50;
};

// The records of the fixture, in file order:
//  1-3  header: dated 1998-04-01, customer 12, tax 5 % (50 tenths), totals 10000 / 8000 with
//       labour, expenses and tax
//  4    item 0 (mark 253), a parent number that is not read, blanks where fPNo lies
//  5    link line to item 3: quantity 2, cost quantity 0, amount 5000, cost 4000, master price
//       30.003, labour-factor amount 100, labour 1001
//  6    item line, category 5 (material): quantity 1.5, price 1000, amount 1500, cost 1200
//  7    kind-6 line with the old comment code 25002 and a 64-byte name; amount slots hold numbers
//  8    kind-7 line with the word "ABCD" in its price slot
//  9    subtotal (25001) over lines 1 to 4, master prices set
//  10   tax line (25003) over lines 1 to 5, cost and labour set
//  11   item 3 (mark 254) with the parent 1200 and fPNo 2
//  12   item line of item 3: quantity and cost quantity 2, labour factor 0.5
inline std::vector<std::string> dosEstimateRecords(const DosHeaderRules& rules = {}) {
    std::vector<std::string> out;
    DosRec a;
    a.text(0, "D-0001").text(8, "平成").r16(12, 1998).r16(14, 1988).u8(16, 4).u8(17, 1);
    a.text(18, "令和").r16(22, 2024).r16(24, 2018).u8(26, 5).u8(27, 20).r16(28, 12);
    a.text(30, "株式会社テスト  ").text(72, "営業部").u8(114, 1).r16(115, 100).u8(117, 1);
    a.text(118, "工事名").text(128, "本社改修工事").text(170, "東京都").r16(212, 3);
    // 11 bytes of whole characters, then the lead byte of a character the slot cut in half.
    a.bytes(214, text::toSjis("山田太郎様A") + text::toSjis("漢").substr(0, 1));
    a.u8(226, rules.pHyo).text(227, "見積").u8(241, 2).u8(242, 1).r16(243, rules.taxTenths).u8(245, 1);
    out.push_back(a.r);

    DosRec b;
    b.text(0, "工事場所").text(10, "有効期限").text(20, "備考").text(30, "30日").text(72, "特記なし");
    b.u8(114, rules.keiCD).text(115, "殿下").u8(123, 0).text(128, "メモ");
    b.rmbf8(170, 18000).rmbf8(178, 1250.5).rmbf8(186, 0).rmbf8(194, 0).rmbf8(202, 0);
    b.text(210, "鈴木");
    out.push_back(b.r);

    DosRec c;
    const double totals[15] = {10000, 8000, 1000, 800, 500, 400, 0, 0, 0, 0, 0, 0, 650, 30, 20};
    for (std::size_t i = 0; i < 15; ++i) {
        c.rmbf8(8 * i, totals[i]);
    }
    c.text(128, "ID01");
    out.push_back(c.r);

    out.push_back(DosRec().u8(0, 253).i16(1, 0).i16(3, 77).text(112, "  ").r);

    DosRec link;
    link.u8(0, 0).i16(1, 3).text(23, "電気工事").mbf4(63, 2).mbf4(67, 0).text(71, "式");
    link.mbf8(119, 5000).mbf8(128, 4000).mbf8(87, 30.003).mbf4(111, 100).mbf8(136, 1001);
    out.push_back(link.r);

    DosRec item;
    item.u8(0, 0).i16(1, 1001).i16(3, 5).text(11, "HB-1").text(23, "配管").mbf4(63, 1.5f).mbf4(67, 1.5f);
    item.text(71, "m").mbf4(75, 0.25f).mbf8(79, 1000).mbf8(95, 800).mbf8(119, 1500).mbf8(128, 1200);
    item.text(216, "備考欄").i16(246, 10).i16(248, -5).u8(252, 0xFF);
    out.push_back(item.r);

    DosRec comment;
    comment.u8(0, 6).i16(1, 25002).text(23, std::string(60, 'c') + "ABCD");
    comment.mbf8(95, 999).mbf8(119, 999).i16(3, 7);
    out.push_back(comment.r);

    DosRec word;
    word.u8(0, 7).i16(1, 1002).i16(3, 9).text(23, "別途").text(79, "ABCD").mbf8(128, 70);
    out.push_back(word.r);

    DosRec subtotal;
    subtotal.u8(0, 5).i16(1, 25001).text(23, "小計").i16(63, 1).i16(65, 4).mbf8(119, 6500);
    subtotal.mbf8(87, 55).mbf8(103, 44).mbf8(136, 1000);
    out.push_back(subtotal.r);

    DosRec tax;
    tax.u8(0, 4).i16(1, 25003).text(23, "消費税").i16(63, 1).i16(65, 5).mbf8(119, 650);
    tax.mbf8(128, 3).mbf8(87, 9).mbf8(136, 7).mbf4(111, 2);
    out.push_back(tax.r);

    out.push_back(DosRec().u8(0, 254).i16(1, 3).i16(3, 1200).i16(112, 2).r);

    DosRec inner;
    inner.u8(0, 0).i16(1, 1003).i16(3, 1).text(23, "電線").mbf4(63, 2).mbf4(67, 2).mbf4(75, 0.5f);
    inner.mbf8(119, 5000);
    out.push_back(inner.r);
    return out;
}

// An estimate with every item mark of the format and groups with and without lines, after the
// fixture's header records 1-3:
//  4    item 0, mark 253
//  5    link line to item 1: quantity 2, cost quantity 2, amount 5000, cost 4000
//  6    link line to item 2: quantity 4, cost quantity 0, amount 1000
//  7    item line, category 5: quantity 3, price 500, amount 1500, cost 1200
//  8    kind-7 line with the words "ABCD" and "EF" in its price slots
//  9    subtotal (25001) over lines 1 to 4
//  10   tax line (25003) over lines 1 to 5, amount 650
//  11   item 1, mark 254, parent 0
//  12   kind-6 comment line (25002) with a 64-byte name
//  13   link line to item 3: quantity 1, amount 300
//  14   item 2, mark 255, parent 0, no lines
//  15   item 3, mark 255, parent 1, no lines: the file's last group is empty
inline std::vector<std::string> dosMarkedRecords() {
    std::vector<std::string> out = dosEstimateRecords();
    out.resize(3);
    out.push_back(DosRec().u8(0, 253).i16(1, 0).text(112, "  ").r);

    DosRec link1;
    link1.u8(0, 0).i16(1, 1).text(23, "建築工事").mbf4(63, 2).mbf4(67, 2).text(71, "式");
    link1.mbf8(119, 5000).mbf8(128, 4000);
    out.push_back(link1.r);
    DosRec link2;
    link2.u8(0, 0).i16(1, 2).text(23, "設備工事").mbf4(63, 4).text(71, "式").mbf8(119, 1000);
    out.push_back(link2.r);
    DosRec item;
    item.u8(0, 0).i16(1, 1001).i16(3, 5).text(23, "配管").mbf4(63, 3).mbf4(67, 3).text(71, "m");
    item.mbf8(79, 500).mbf8(95, 400).mbf8(119, 1500).mbf8(128, 1200);
    out.push_back(item.r);
    DosRec word;
    word.u8(0, 7).i16(1, 1002).i16(3, 9).text(23, "別途").text(79, "ABCD").text(95, "EF");
    out.push_back(word.r);
    DosRec subtotal;
    subtotal.u8(0, 5).i16(1, 25001).text(23, "小計").i16(63, 1).i16(65, 4).mbf8(119, 7500);
    out.push_back(subtotal.r);
    DosRec tax;
    tax.u8(0, 4).i16(1, 25003).text(23, "消費税").i16(63, 1).i16(65, 5).mbf8(119, 650);
    out.push_back(tax.r);

    out.push_back(DosRec().u8(0, 254).i16(1, 1).i16(3, 0).text(112, "  ").r);
    DosRec comment;
    comment.u8(0, 6).i16(1, 25002).text(23, std::string(64, 'c'));
    out.push_back(comment.r);
    DosRec link3;
    link3.u8(0, 0).i16(1, 3).text(23, "内装").mbf4(63, 1).text(71, "式").mbf8(119, 300);
    out.push_back(link3.r);

    out.push_back(DosRec().u8(0, 255).i16(1, 2).i16(3, 0).text(112, "  ").r);
    out.push_back(DosRec().u8(0, 255).i16(1, 3).i16(3, 1).text(112, "  ").r);
    return out;
}

inline std::string dosEstimateBytes(const DosHeaderRules& rules = {}) {
    std::string all;
    for (const std::string& r : dosEstimateRecords(rules)) {
        all += r;
    }
    return all;
}

}  // namespace
