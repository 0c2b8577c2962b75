/*
 * Checks the fixed-size binary records of layout files against bytes laid out by hand at known
 * offsets. Most tests follow one pattern: build a record, decode it, compare fields, then encode
 * the result and expect the same bytes. A record holds either one object or several slots, and
 * slots are stored field by field, with the values of all slots for one field side by side. Later
 * tests cover reading whole files, turning the oldest millimetre records into the newer types, and
 * peeking at the first record of a file.
 */
#include "layoutfile/layoutrecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/layoutbytes.h"
#include "tests/support/tempdir.h"

namespace {

using namespace layouteditor;

// The span points into the string and owns nothing, so the string has to outlive the decoding
// call.
std::span<const char> rec(const std::string& s) {
    return {s.data(), s.size()};
}

// Encoding what was decoded gives back the bytes laid out in the test.
template <class T, class Encode>
void expectReencodes(const std::string& bytes, const T& value, Encode encode) {
    // Filled with 0x55 so that a byte the encoder forgets to write shows up; in a zeroed buffer a
    // missed zero would pass. It also means bytes that decoding drops cause a mismatch, so records
    // with such bytes are not sent through here.
    std::string out(bytes.size(), '\x55');
    encode(value, std::span<char>(out.data(), out.size()));
    EXPECT_EQ(out, bytes);
}

// Size and version are independent: .rp3 has the large 225-byte record but version 100. A name
// without a known extension falls back to 207 and 100, and a dot in a directory name does not
// count, as dir.rp5/noext shows.
TEST(LayoutRecords, SizeAndVersionFollowTheLowerCasedExtension) {
    struct Case {
        const char* name;
        std::size_t size;
        int version;
    } cases[] = {
        {"a.rp5", 225, 500},        {"A.RP5", 225, 500}, {"x/b.rp4", 225, 400},
        {"b.Rp2", 225, 200},        {"c.rp3", 225, 100}, {"d.rp1", 207, 100},
        {"pagedata.dat", 207, 100}, {"e.MRP", 193, 100}, {"dir.rp5/noext", 207, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordSizeFor(c.name), c.size) << c.name;
        EXPECT_EQ(versionFor(c.name), c.version) << c.name;
    }
}

TEST(LayoutRecords, PageHeaderFieldsAtTheirOffsets) {
    // Offsets are packed without alignment, so 16-bit fields may start at odd positions such as 1
    // or 35.
    LayoutRecordBytes b(225, 0);
    b.i16(1, 500).u8(3, '3').i16(4, 10).i16(6, 2000).i16(8, 2800).i16(10, 150).i16(12, 120).i16(14, 80).i16(
        16, 60);
    // Heights come in pairs, one per design: 18 and 20 are the header heights of the first and
    // second design, then title, detail and footer.
    b.i16(18, 400).i16(20, 300).i16(22, 70).i16(24, 60).i16(26, 55).i16(28, 50).i16(30, 250).i16(32, 240);
    b.u8(34, 1).i16(35, 25).i16(37, 30).u8(39, 1).u8(40, 0).i16(41, 2).i16(43, 5).i16(45, 2);
    // Writes 0, 1, 1, 0, 1, 2. The third value is forced to 1 so that the two halves differ and an
    // exchange of them would be noticed.
    for (int o = 0; o < 6; ++o) {
        b.u8(48 + o, o == 2 ? 1 : o % 3);
    }
    // The three texts are 30 bytes wide each, followed by a font name of 32 bytes that ends where
    // the font size begins at 176.
    b.str(54, "次頁へ").str(84, "合計").str(114, "前頁より").str(144, "ＭＳ 明朝").i32(176, 11);
    b.u8(180, '1').str(181, "内訳明細書").u8(193, 1).u8(194, 1).u8(195, 0).u8(196, 1).u8(197, 1);
    b.u8(198, 2).u8(199, '.');
    const PageHeader h = decodePageHeader(rec(b));
    EXPECT_EQ(h.version, 500);
    EXPECT_EQ(h.reportKind, '3');
    EXPECT_EQ(h.paper, 10);
    EXPECT_EQ(h.customWidth, 2000);
    EXPECT_EQ(h.customHeight, 2800);
    EXPECT_EQ(h.leftMargin, 150);
    EXPECT_EQ(h.bottomMargin, 60);
    EXPECT_EQ(h.headerHeight, (std::array<std::int16_t, 2>{400, 300}));
    EXPECT_EQ(h.titleHeight, (std::array<std::int16_t, 2>{70, 60}));
    EXPECT_EQ(h.detailHeight, (std::array<std::int16_t, 2>{55, 50}));
    EXPECT_EQ(h.footerHeight, (std::array<std::int16_t, 2>{250, 240}));
    EXPECT_EQ(h.titleBandUsed, 1);
    EXPECT_EQ(h.rowsPerPage, (std::array<std::int16_t, 2>{25, 30}));
    EXPECT_EQ(h.autoRows, (std::array<std::uint8_t, 2>{1, 0}));
    EXPECT_EQ(h.printStartPage, 2);
    EXPECT_EQ(h.firstPageNumber, 5);
    EXPECT_EQ(h.pageNumberStyle, 2);
    EXPECT_EQ(h.options, (std::array<std::uint8_t, 6>{0, 1, 1, 0, 1, 2}));
    EXPECT_EQ(h.headerTexts[0], "次頁へ");
    EXPECT_EQ(h.headerTexts[2], "前頁より");
    EXPECT_EQ(h.fontName, "ＭＳ 明朝");
    EXPECT_EQ(h.fontSize, 11);
    EXPECT_EQ(h.titleMode, '1');
    EXPECT_EQ(h.titleText, "内訳明細書");
    EXPECT_EQ(h.lastPageTotalOnly, 1);
    EXPECT_EQ(h.design2HasObjects, (std::array<std::uint8_t, 4>{1, 0, 1, 1}));
    EXPECT_EQ(h.dateStyle, 2);
    EXPECT_EQ(h.dateSeparator, '.');
    expectReencodes(b, h, encodePageHeader);
}

TEST(LayoutRecords, TextsFillTheirFieldWithoutTerminatorAndTheRepeatMarkDependsOnTheSize) {
    // Exactly as long as its field, so no zero byte ends it. A reader that looked for a terminator
    // would run on into the next line at offset 65.
    const std::string line64(64, 'A');
    LayoutRecordBytes full(225, 1);
    // The repeat text starts at 193 and fills the 32 bytes left in a 225-byte record.
    full.str(1, line64).str(65, "請求").str(129, "その他").str(193, std::string(32, 'R'));
    const TextLines t = decodeTextLines(rec(full));
    EXPECT_EQ(t.lines[0], line64);
    EXPECT_EQ(t.lines[1], "請求");
    EXPECT_EQ(t.repeatText, std::string(32, 'R'));
    // The encoder also needs the record kind, which the decoded value does not carry, so the
    // lambda supplies it.
    expectReencodes(
        full, t, [](const TextLines& v, std::span<char> r) { encodeTextLines(kEstimateTextRecord, v, r); });

    // A 207-byte record has 14 bytes after offset 193, of which the writer uses ten.
    LayoutRecordBytes compact(207, 1);
    compact.str(193, "0123456789");
    EXPECT_EQ(decodeTextLines(rec(compact)).repeatText, "0123456789");
    // The compact writer keeps the first 10 bytes only.
    std::string out(207, '\0');
    encodeTextLines(kEstimateTextRecord, TextLines{{}, "0123456789ABC"},
                    std::span<char>(out.data(), out.size()));
    // The buffer began as zeros, so equality also shows that A, B and C were dropped and not
    // spilled behind the ten characters.
    EXPECT_EQ(out, compact.bytes());

    // Kind 2 has no repeat mark even when its tail holds bytes.
    LayoutRecordBytes invoice(225, 2);
    invoice.str(1, "請求書").str(193, "xx");
    EXPECT_EQ(decodeTextLines(rec(invoice)).repeatText, "");
}

// Five designs share one record: names of 24 bytes each up to offset 121, then arrays of five
// values per field. Slot 3 therefore has its header height at 121 + 2 * 3 = 127.
TEST(LayoutRecords, ExtraDesignSlots) {
    LayoutRecordBytes b(225, 15);
    b.str(1 + 24 * 0, std::string(24, 'N')).str(1 + 24 * 4, "設計7");
    for (int j = 0; j < 5; ++j) {
        b.i16(121 + 2 * j, 100 + j).i16(131 + 2 * j, 200 + j).i16(141 + 2 * j, 300 + j);
        b.i16(151 + 2 * j, 400 + j).i16(161 + 2 * j, 10 + j).u8(171 + j, j % 2);
        // Four flags per design, in four separate arrays. The first is set for all five, the
        // others for design 1, 2 and 4 in turn, so slot 4 reads 1, 0, 0, 1.
        b.u8(176 + j, 1).u8(181 + j, j == 1).u8(186 + j, j == 2).u8(191 + j, j == 4);
    }
    const ExtraDesigns d = decodeExtraDesigns(rec(b));
    EXPECT_EQ(d[0].name, std::string(24, 'N'));
    EXPECT_EQ(d[1].name, "");
    EXPECT_EQ(d[4].name, "設計7");
    EXPECT_EQ(d[3].headerHeight, 103);
    EXPECT_EQ(d[3].titleHeight, 203);
    EXPECT_EQ(d[3].detailHeight, 303);
    EXPECT_EQ(d[3].footerHeight, 403);
    EXPECT_EQ(d[3].rowsPerPage, 13);
    EXPECT_EQ(d[3].autoRows, 1);
    EXPECT_EQ(d[1].hasObjects, (std::array<std::uint8_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(d[4].hasObjects, (std::array<std::uint8_t, 4>{1, 0, 0, 1}));
    expectReencodes(b, d, encodeExtraDesigns);
}

TEST(LayoutRecords, ShapeSlotsEndAtTheFirstBandZero) {
    LayoutRecordBytes b(225, 4);
    // Seven slots per field: one-byte fields step by 1, 16-bit fields by 2 and colours by 4. Slot
    // 1 thus gets box 11, 21, 31, 41, brush colour 0xFF0001 and z 8.
    auto slot = [&](int i, int band) {
        b.u8(1 + i, band)
            .u8(8 + i, 2)
            .i16(15 + 2 * i, 10 + i)
            .i16(29 + 2 * i, 20 + i)
            .i16(43 + 2 * i, 30 + i);
        b.i16(57 + 2 * i, 40 + i).i32(71 + 4 * i, 0xFF0000 + i).u8(99 + i, 1).i32(106 + 4 * i, 0x123456);
        b.u8(134 + i, 2).u8(141 + i, 3).u8(148 + i, 5).i16(155 + 2 * i, 7 + i);
    };
    slot(0, 1);
    slot(1, 3);
    slot(3, 2);  // after the empty slot 2: never read
    const auto shapes = decodeShapes(rec(b));
    // Slot 2 has band 0 and ends the list, so slot 3 is lost. That is also why this record is not
    // encoded back and compared.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1].band, 3);
    EXPECT_EQ(shapes[1].layout, 2);
    EXPECT_EQ(shapes[1].box, (Box{11, 21, 31, 41}));
    EXPECT_EQ(shapes[1].brushColour, 0xFF0001);
    EXPECT_EQ(shapes[1].brushStyle, 1);
    EXPECT_EQ(shapes[1].penColour, 0x123456);
    EXPECT_EQ(shapes[1].penStyle, 2);
    EXPECT_EQ(shapes[1].penWidth, 3);
    EXPECT_EQ(shapes[1].shape, 5);
    EXPECT_EQ(shapes[1].z, 8);

    // Seven shapes fill a record; an eighth does not fit.
    std::vector<Shape> seven(7, shapes[0]);
    std::string out(225, '\0');
    encodeShapes(seven, std::span<char>(out.data(), out.size()));
    // With all seven bands set there is no zero to stop at; the number of slots has to end the
    // loop.
    EXPECT_EQ(decodeShapes(rec(out)).size(), 7u);
    seven.push_back(shapes[0]);
    // Too many shapes must be reported and not cut off silently, so the caller has to split them
    // over several records.
    EXPECT_THROW(encodeShapes(seven, std::span<char>(out.data(), out.size())), std::length_error);
}

TEST(LayoutRecords, PicturesFreeTextAndPrintItems) {
    // A picture record has room for four, since the 32-byte names run from 41 to 169. Two are used
    // here and the zero band of the third ends the list.
    LayoutRecordBytes pic(225, 5);
    for (int i = 0; i < 2; ++i) {
        pic.u8(1 + i, 1).u8(5 + i, 1 + i).i16(9 + 2 * i, 100).i16(17 + 2 * i, 110).i16(25 + 2 * i, 120);
        pic.i16(33 + 2 * i, 130).u8(169 + i, 1).u8(173 + i, i).i16(177 + 2 * i, 3 + i);
    }
    pic.str(41, "logo.bmp").str(41 + 32, "KPr12293");
    const auto pictures = decodePictures(rec(pic));
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].name, "logo.bmp");
    // A name without an extension comes back as it is stored; nothing is added in this format.
    EXPECT_EQ(pictures[1].name, "KPr12293");
    EXPECT_EQ(pictures[1].box, (Box{100, 110, 120, 130}));
    EXPECT_EQ(pictures[1].stretch, 1);
    EXPECT_EQ(pictures[1].z, 4);
    expectReencodes(pic, pictures, [](const auto& v, std::span<char> r) { encodePictures(v, r); });

    LayoutRecordBytes txt(225, 6);
    // One text fills a whole record. Its 128 bytes run right up to the alignment at 139, and the
    // left position of -5 shows that coordinates are signed.
    txt.u8(1, 4).u8(2, 3).i16(3, -5).i16(5, 6).i16(7, 700).i16(9, 80).str(11, std::string(128, 'T'));
    txt.u8(139, 2)
        .str(140, "ＭＳ ゴシック")
        .i32(172, 9)
        .u8(176, 5)
        .i16(177, 12)
        .u8(179, 1)
        .i32(180, 0xFF)
        .u8(184, 1);
    const FreeText t = decodeFreeText(rec(txt));
    EXPECT_EQ(t.band, 4);
    EXPECT_EQ(t.layout, 3);
    EXPECT_EQ(t.box, (Box{-5, 6, 700, 80}));
    EXPECT_EQ(t.text, std::string(128, 'T'));
    EXPECT_EQ(t.alignment, 2);
    EXPECT_EQ(t.fontName, "ＭＳ ゴシック");
    EXPECT_EQ(t.fontSize, 9);
    EXPECT_EQ(t.fontStyle, 5);
    EXPECT_EQ(t.z, 12);
    EXPECT_EQ(t.autoSize, 1);
    EXPECT_EQ(t.fontColour, 0xFF);
    EXPECT_EQ(t.gridText, 1);
    expectReencodes(txt, t, encodeFreeText);

    LayoutRecordBytes items(225, 7);
    // Three slots per record, with values that depend on the slot. The third gets left 20, item
    // 28, font size 12 and wrap 3, so reading a neighbouring slot would show.
    for (int i = 0; i < 3; ++i) {
        items.u8(1 + i, 2).u8(4 + i, 1).i16(7 + 2 * i, 10 * i).i16(13 + 2 * i, 20).i16(19 + 2 * i, 300);
        items.i16(25 + 2 * i, 45).i16(31 + 2 * i, 26 + i).u8(37 + i, 1).str(40 + 32 * i, "Arial");
        items.i32(136 + 4 * i, 10 + i).u8(148 + i, 1).i16(151 + 2 * i, i).u8(157 + i, 1).u8(160 + i, 1);
        items.u8(163 + i, 1).u8(166 + i, 0xFE).u8(169 + i, i + 1).i32(172 + 4 * i, 0x0000FF);
        items.i16(184 + 2 * i, 350).i16(190 + 2 * i, 2).u8(196 + i, 1);
    }
    const auto printItems = decodePrintItems(rec(items));
    ASSERT_EQ(printItems.size(), 3u);
    const PrintItem& p = printItems[2];
    EXPECT_EQ(p.box, (Box{20, 20, 300, 45}));
    EXPECT_EQ(p.item, 28);
    EXPECT_EQ(p.alignment, 1);
    EXPECT_EQ(p.fontName, "Arial");
    EXPECT_EQ(p.fontSize, 12);
    // The stored byte 0xFE is a signed value, hence -2 and not 254.
    EXPECT_EQ(p.spacing, -2);
    EXPECT_EQ(p.wrap, 3);
    EXPECT_EQ(p.fontColour, 0xFF);
    EXPECT_EQ(p.expenseCategory, 350);
    EXPECT_EQ(p.linkedColumn, 2);
    EXPECT_EQ(p.verticalAlignment, 1);
    expectReencodes(items, printItems, [](const auto& v, std::span<char> r) { encodePrintItems(v, r); });
}

TEST(LayoutRecords, RuleGridBordersAreBoundedByTheColumnCount) {
    LayoutRecordBytes b(225, 8);
    b.u8(1, 2)
        .u8(3, 1)
        .i16(5, 10)
        .i16(9, 20)
        .i16(13, 1000)
        .i16(17, 300)
        .i32(21, 0xFFFFFF)
        .u8(29, 1)
        .i32(31, 0x80);
    // Six pens per grid, width and style apart: pen 0 becomes width 1 and style 0, pen 5 width 6
    // and style 5. A step of 4 leaves the bytes between them to the second grid.
    for (int p = 0; p < 6; ++p) {
        b.u8(39 + 4 * p, p + 1).u8(41 + 4 * p, p);
    }
    // Four columns have three inner borders, so the count decides how many values are read and the
    // fourth one stored is ignored.
    b.u8(63, 4).u8(65, 6).i16(67, 9).i16(71, 96).i16(73, 192).i16(75, 288).i16(77, 999);  // 999: not a border
    // Slot 1 claims 255 columns: at most 19 borders are read, all inside its own slot.
    b.u8(2, 1).u8(4, 2).u8(64, 255).u8(66, 1);
    // The second grid's borders start 38 bytes after the first's, which is 19 values of two bytes.
    // Bounding the count at 19 keeps a wrong column count from running into the bytes behind.
    for (int k = 0; k < 19; ++k) {
        b.i16(71 + 38 + 2 * k, k + 1);
    }
    const auto grids = decodeRuleGrids(rec(b));
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0].box, (Box{10, 20, 1000, 300}));
    EXPECT_EQ(grids[0].penColour, 0x80);
    EXPECT_EQ(grids[0].pens[kLeftPen], (Pen{1, 0}));
    EXPECT_EQ(grids[0].pens[kColumnPen], (Pen{6, 5}));
    EXPECT_EQ(grids[0].colCount, 4);
    EXPECT_EQ(grids[0].rowCount, 6);
    EXPECT_EQ(grids[0].z, 9);
    EXPECT_EQ(grids[0].borders, (std::vector<std::int32_t>{96, 192, 288}));
    ASSERT_EQ(grids[1].borders.size(), 19u);
    EXPECT_EQ(grids[1].borders.back(), 19);

    LayoutRecordBytes single(225, 8);
    single.u8(1, 1).u8(3, 1).u8(63, 1).i16(71, 50);
    // A single column has no inner border, even though a value is stored in that place.
    EXPECT_TRUE(decodeRuleGrids(rec(single))[0].borders.empty());
}

TEST(LayoutRecords, DetailGridFrameMarginsAndOldColumnsByVersion) {
    LayoutRecordBytes b(225, 10);
    // Records of kind 10 come in several layouts. Byte 1 is 0 for the frame laid out here; the
    // next test uses 1 for columns and 2 for a cell text.
    b.u8(1, 0)
        .u8(2, 2)
        .u8(3, 1)
        .i16(4, 100)
        .i16(6, 200)
        .i16(8, 1500)
        .i16(10, 900)
        .i32(12, 0xFFFFFF)
        .u8(16, 1);
    b.i32(17, 0x404040);
    for (int p = 0; p < 6; ++p) {
        // Here width and style of a pen lie next to each other, unlike in a rule grid record. The
        // row pen is number 4.
        b.u8(21 + 2 * p, 1).u8(22 + 2 * p, p);
    }
    b.u8(33, 5).u8(34, 20).i16(35, 4).i16(37, 1).i16(39, 10).i16(41, 11).i16(43, 12).i16(45, 13);
    // The version has to be passed in, because it decides whether the bytes from 39 on are margins
    // or columns.
    const DetailGrid g = decodeDetailGrid(rec(b), 500);
    EXPECT_EQ(g.frame.band, 2);
    EXPECT_EQ(g.frame.box, (Box{100, 200, 1500, 900}));
    EXPECT_EQ(g.frame.penColour, 0x404040);
    EXPECT_EQ(g.frame.pens[kRowPen], (Pen{1, 4}));
    EXPECT_EQ(g.frame.colCount, 5);
    EXPECT_EQ(g.frame.rowCount, 20);
    EXPECT_EQ(g.frame.z, 4);
    EXPECT_EQ(g.frame.linkNo, 1);
    EXPECT_EQ(g.margins, (std::array<std::int16_t, 4>{10, 11, 12, 13}));
    EXPECT_TRUE(g.oldColumns.empty());
    expectReencodes(b, g, [](const DetailGrid& v, std::span<char> r) { encodeDetailGrid(v, 500, r); });

    // Below version 200 the same bytes hold old-grid columns: two used, the third empty.
    LayoutRecordBytes old(225, 10);
    // The same offsets now mean column indices 0 and 1, then 1000 for an unused slot, then widths
    // 300 and 450.
    old.i16(39, 0).i16(41, 1).i16(43, 1000).i16(45, 300).i16(47, 450).i16(57, 27).i16(59, -1);
    old.str(63, "ＭＳ 明朝")
        .str(95, "Arial")
        .i32(159, 10)
        .i32(163, 9)
        .u8(171, 1)
        .u8(175, 0xFF)
        .i32(181, 0xFF);
    // Offsets of the second of three slots, so these flags, the vertical alignment and the
    // category 77 belong to column 1.
    old.u8(190, 1).u8(193, 1).u8(196, 1).u8(199, 2).i16(203, 77);
    const DetailGrid og = decodeDetailGrid(rec(old), 150);
    ASSERT_EQ(og.oldColumns.size(), 2u);
    EXPECT_EQ(og.oldColumns[0].width, 300);
    EXPECT_EQ(og.oldColumns[0].item, 27);
    EXPECT_EQ(og.oldColumns[1].index, 1);
    EXPECT_EQ(og.oldColumns[1].item, -1);
    EXPECT_EQ(og.oldColumns[1].fontName, "Arial");
    EXPECT_EQ(og.oldColumns[1].fontSize, 9);
    // The byte 0xFF read as a signed number.
    EXPECT_EQ(og.oldColumns[1].spacing, -1);
    EXPECT_EQ(og.oldColumns[1].fontColour, 0xFF);
    EXPECT_EQ(og.oldColumns[1].yen, 1);
    EXPECT_EQ(og.oldColumns[1].thousands, 1);
    EXPECT_EQ(og.oldColumns[1].alignment, 1);
    EXPECT_EQ(og.oldColumns[1].verticalAlignment, 2);
    EXPECT_EQ(og.oldColumns[1].expenseCategory, 77);
    // Must use version 150 again, or margins would be written over the columns. The unused third
    // slot has to get its marker of 1000 back.
    expectReencodes(old, og, [](const DetailGrid& v, std::span<char> r) { encodeDetailGrid(v, 150, r); });
}

TEST(LayoutRecords, GridColumnRecordsTextRecordsAndTakeOffGrids) {
    // Column records store the same kinds of field as the old-grid columns, from offset 2 on, and
    // add a wrap flag at the end.
    LayoutRecordBytes cols(225, 10);
    cols.u8(1, 1).i16(2, 3).i16(4, 4).i16(6, 1000).i16(8, 250).i16(10, 260).i16(20, 31).i16(22, 32);
    cols.str(26, "A").str(58, "B").i32(122, 8).i32(126, 9).u8(135, 2).u8(138, 3).i32(144, 0x00FF00);
    cols.u8(153, 1).u8(156, 1).u8(159, 2).u8(162, 1).i16(166, -4).u8(171, 1);
    // A marker above 999 ends the record, although the slot after it holds a column.
    cols.i16(2 + 2 * 2, 1000);
    const auto columns = decodeGridColumns(rec(cols));
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].index, 4);
    EXPECT_EQ(columns[1].width, 260);
    EXPECT_EQ(columns[1].item, 32);
    EXPECT_EQ(columns[1].fontName, "B");
    EXPECT_EQ(columns[1].fontSize, 9);
    EXPECT_EQ(columns[1].fontStyle, 2);
    EXPECT_EQ(columns[1].spacing, 3);
    EXPECT_EQ(columns[1].fontColour, 0x00FF00);
    EXPECT_EQ(columns[1].alignment, 2);
    EXPECT_EQ(columns[1].verticalAlignment, 1);
    // Categories are signed, so a negative one survives decoding and encoding.
    EXPECT_EQ(columns[1].expenseCategory, -4);
    EXPECT_EQ(columns[1].wrap, 1);
    expectReencodes(cols, columns, [](const auto& v, std::span<char> r) { encodeGridColumns(v, r); });

    LayoutRecordBytes text(225, 10);
    // The text field ends at 132 without a terminator, and the words placed behind it must not be
    // read as part of it. Those bytes are not kept, so the record is not encoded back.
    text.u8(1, 2).i16(2, 6).str(4, std::string(128, 'x')).str(132, "past the field");
    const GridText gt = decodeGridText(rec(text));
    EXPECT_EQ(gt.column, 6);
    EXPECT_EQ(gt.text, std::string(128, 'x'));

    LayoutRecordBytes hiroi(225, 12);
    // A take-off grid uses the frame offsets of a detail grid, but its columns start at 39
    // whatever the version, which is why its decoder takes none.
    hiroi.u8(1, 2).u8(2, 2).u8(3, 1).i16(4, 50).u8(33, 6).i16(37, 2).i16(39, 0).i16(41, 1).i16(43, 1000);
    hiroi.i16(45, 120).i16(47, 130).i16(57, 40).i16(59, -1).str(95, "ＭＳ 明朝");
    const TakeOffGrid tg = decodeTakeOffGrid(rec(hiroi));
    EXPECT_EQ(tg.frame.box.left, 50);
    EXPECT_EQ(tg.frame.colCount, 6);
    EXPECT_EQ(tg.frame.linkNo, 2);
    EXPECT_EQ(tg.columns[0].width, 120);
    EXPECT_EQ(tg.columns[1].item, -1);
    EXPECT_EQ(tg.columns[1].fontName, "ＭＳ 明朝");
    expectReencodes(hiroi, tg, encodeTakeOffGrid);
}

TEST(LayoutRecords, LegacyHeaderAndObjectsInMillimetres) {
    LayoutRecordBytes h(193, 0);
    // The oldest format keeps lengths as 32-bit floats in millimetres, while the newer one uses
    // whole tenths.
    h.i16(1, 10).f32(3, 182.5f).f32(7, 257.0f).f32(11, 0.0f).f32(15, 12.5f).i16(19, 1).i16(21, 3).i16(23, 1);
    h.u8(26, 1).u8(28, 1).u8(31, 1).i16(32, 20).i16(34, 25).f32(36, 6.5f).f32(40, 45.25f).f32(44, 30.0f);
    h.str(48, "次葉へ").str(78, "計").str(108, "前葉より").u8(138, '5').i16(139, 201).str(141, "ＭＳ 明朝");
    // The footer height is a 16-bit number at the end of the record, apart from the header and
    // detail heights, which are floats.
    h.i32(173, 10).u8(177, '2').str(178, "明細書").i16(190, 215);
    const LegacyHeader lh = decodeLegacyHeader(rec(h));
    EXPECT_EQ(lh.paper, 10);
    EXPECT_FLOAT_EQ(lh.customWidth, 182.5f);
    EXPECT_FLOAT_EQ(lh.topMargin, 12.5f);
    EXPECT_EQ(lh.firstPageNumber, 3);
    EXPECT_EQ(lh.options, (std::array<std::uint8_t, 6>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(lh.rowsPerPage, (std::array<std::int16_t, 2>{20, 25}));
    EXPECT_FLOAT_EQ(lh.detailHeight, 6.5f);
    EXPECT_FLOAT_EQ(lh.headerHeight[0], 45.25f);
    EXPECT_EQ(lh.headerTexts[1], "計");
    EXPECT_EQ(lh.reportKind, '5');
    EXPECT_EQ(lh.version, 201);
    EXPECT_EQ(lh.fontSize, 10);
    EXPECT_EQ(lh.titleMode, '2');
    EXPECT_EQ(lh.titleText, "明細書");
    EXPECT_EQ(lh.footerHeight, 215);
    expectReencodes(h, lh, encodeLegacyHeader);

    LayoutRecordBytes s(193, 4);
    // Six shapes fill this smaller record. Bands run 1, 2, 3, 1, 2, 3, so the last shape is on
    // band 3.
    for (int i = 0; i < 6; ++i) {
        s.u8(1 + i, 1 + i % 3).u8(7 + i, 2).f32(13 + 4 * i, 1.5f).f32(37 + 4 * i, 2.5f).f32(61 + 4 * i, 10.f);
        s.f32(85 + 4 * i, 5.f)
            .i32(109 + 4 * i, 0xFFFFFF)
            .u8(133 + i, 1)
            .i32(139 + 4 * i, 0x10)
            .u8(163 + i, 2);
        s.u8(169 + i, 6).u8(175 + i, 3).i16(181 + 2 * i, 40000);  // z is unsigned
    }
    const auto shapes = decodeLegacyShapes(rec(s));
    ASSERT_EQ(shapes.size(), 6u);
    EXPECT_EQ(shapes[5].band, 3);
    EXPECT_EQ(shapes[5].box, (BoxMM{1.5f, 2.5f, 10.f, 5.f}));
    EXPECT_EQ(shapes[5].penWidth, 6);
    EXPECT_EQ(shapes[5].shape, 3);
    // Read as signed, the stored 16 bits would give -25536.
    EXPECT_EQ(shapes[5].z, 40000);
    expectReencodes(s, shapes, [](const auto& v, std::span<char> r) { encodeLegacyShapes(v, r); });

    LayoutRecordBytes p(193, 5);
    p.u8(1, 1)
        .u8(4, 1)
        .f32(7, 3.f)
        .f32(19, 4.f)
        .f32(31, 20.f)
        .f32(43, 10.f)
        .str(55, "logo")
        .u8(151, 1)
        .i16(157, 2);
    const auto pictures = decodeLegacyPictures(rec(p));
    ASSERT_EQ(pictures.size(), 1u);
    // Decoding leaves the bare name alone; the .bmp is added later by readPictures.
    EXPECT_EQ(pictures[0].name, "logo");
    EXPECT_EQ(pictures[0].autoSize, 1);
    expectReencodes(p, pictures, [](const auto& v, std::span<char> r) { encodeLegacyPictures(v, r); });

    LayoutRecordBytes t(193, 6);
    t.u8(1, 3).u8(2, 2).f32(3, 1.f).f32(7, 2.f).f32(11, 30.f).f32(15, 4.f).str(19, "御見積書").u8(147, 2);
    t.str(148, "ＭＳ 明朝").i32(180, 20).u8(184, 1).i16(185, 3).u8(187, 1);
    const LegacyFreeText ft = decodeLegacyFreeText(rec(t));
    EXPECT_EQ(ft.text, "御見積書");
    EXPECT_EQ(ft.fontSize, 20);
    EXPECT_EQ(ft.z, 3);
    EXPECT_EQ(ft.autoSize, 1);
    expectReencodes(t, ft, encodeLegacyFreeText);

    LayoutRecordBytes k(193, 7);
    // The item number is a single byte in this format, so 169 has to be read as unsigned, while
    // the spacing 0xFD is signed and gives -3.
    k.u8(1, 2).u8(4, 1).f32(7, 1.f).f32(19, 0.f).f32(31, 25.f).f32(43, 4.f).u8(55, 169).u8(58, 1).str(
        61, "Arial");
    k.i32(157, 9).u8(169, 2).i16(172, 5).u8(178, 1).u8(181, 1).u8(184, 1).u8(187, 0xFD).u8(190, 1);
    const auto items = decodeLegacyPrintItems(rec(k));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item, 169);
    EXPECT_EQ(items[0].spacing, -3);
    EXPECT_EQ(items[0].wrap, 1);
    EXPECT_EQ(items[0].yen, 1);
    expectReencodes(k, items, [](const auto& v, std::span<char> r) { encodeLegacyPrintItems(v, r); });

    LayoutRecordBytes g(193, 8);
    g.u8(1, 1).u8(2, 3).u8(3, 1).u8(4, 2).f32(5, 10.f).f32(13, 20.f).f32(21, 100.f).f32(29, 50.f).i32(37,
                                                                                                      0xFF);
    g.u8(45, 1).u8(55, 1).u8(57, 9).u8(77, 2).u8(79, 3).u8(81, 4).i16(83, 6).i16(87, 120).i16(89, 60000);
    // Gives the second grid one column, so its list of borders must come out empty.
    g.u8(80, 1);
    const auto grids = decodeLegacyRuleGrids(rec(g));
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0].box, (BoxMM{10.f, 20.f, 100.f, 50.f}));
    EXPECT_EQ(grids[0].pens[kLeftPen], (Pen{1, 9}));
    EXPECT_EQ(grids[0].pens[kColumnPen], (Pen{0, 2}));
    EXPECT_EQ(grids[0].colCount, 3);
    EXPECT_EQ(grids[0].rowCount, 4);
    // Three columns, so two borders. 60000 does not fit a signed 16-bit number and would turn into
    // -5536.
    EXPECT_EQ(grids[0].borders, (std::vector<std::int32_t>{120, 60000}));
    EXPECT_TRUE(grids[1].borders.empty());
    expectReencodes(g, grids, [](const auto& v, std::span<char> r) { encodeLegacyRuleGrids(v, r); });
}

TEST(LayoutRecords, ReadingAFileRefusesWhatIsNotWholeRecords) {
    TempDir dir;
    const std::string good = (dir / "a.rp5").string();
    writeBytes(good, std::string(450, '\0'));
    EXPECT_EQ(readLayoutRecords(good, 225).size(), 2u);
    // A layout far longer than one read of the file comes back whole and in order.
    const std::string large = (dir / "large.rp5").string();
    std::string bytes;
    // Fills each record with its own number, so a record that is lost, doubled or out of order is
    // found by its content.
    for (int r = 0; r < 200; ++r) {
        bytes += std::string(225, static_cast<char>(r));
    }
    writeBytes(large, bytes);
    const std::vector<std::string> records = readLayoutRecords(large, 225);
    ASSERT_EQ(records.size(), 200u);
    for (int r = 0; r < 200; ++r) {
        EXPECT_EQ(records[static_cast<std::size_t>(r)], std::string(225, static_cast<char>(r))) << r;
    }

    const std::string truncated = (dir / "b.rp5").string();
    // One byte short of two records. The file is refused as a whole, and the first, complete
    // record is not handed out.
    writeBytes(truncated, std::string(449, '\0'));
    // EXPECT_THROW cannot look at the message, and the message has to name the file so that a user
    // can tell which one is damaged.
    try {
        readLayoutRecords(truncated, 225);
        FAIL() << "a truncated file was read";
    } catch (const LayoutFileError& e) {
        EXPECT_NE(std::string(e.what()).find(truncated), std::string::npos);
    }
    EXPECT_THROW(readLayoutRecords((dir / "missing.rp5").string(), 225), LayoutFileError);
    // A directory can exist and still not be readable as a file, so it must end in the same
    // exception as a missing one.
    EXPECT_THROW(readLayoutRecords(dir.path().string(), 225), LayoutFileError);
    const std::string empty = (dir / "c.mrp").string();
    writeBytes(empty, "");
    // No bytes are zero whole records, which is a valid result and not an error.
    EXPECT_TRUE(readLayoutRecords(empty, 193).empty());
}

TEST(LayoutRecords, DecodingARecordOfTheWrongSizeNeverReadsPastIt) {
    // Filled with ones so that the shape slots look occupied. Their pen colours would start at
    // offset 106, past the end, and the decoder must throw there.
    const std::string shortRecord(100, '\x01');
    EXPECT_THROW(decodePageHeader(rec(shortRecord)), std::out_of_range);
    EXPECT_THROW(decodeShapes(rec(shortRecord)), std::out_of_range);
}

// The oldest format's objects read as the newer formats': lengths to tenths, the implied ".bmp",
// the colours that format does not store, the wrap flag as 0 or 1.
TEST(LegacyObjectsAsCurrent, ReadThroughTheNewerTypes) {
    LayoutRecordBytes shapes(kLegacyRecordSize, kShapeRecord);
    // Tenths are rounded half away from zero and limited to 16 bits: 12.35 gives 124, -0.05 gives
    // -1, 25.4 gives 254 and 1e9 stops at 32767.
    shapes.u8(1, 2).u8(7, 1).f32(13, 12.35f).f32(37, -0.05f).f32(61, 25.4f).f32(85, 1e9f);
    shapes.i32(109, 0x123456).u8(133, 3).i32(139, 0xFF).u8(163, 2).u8(169, 4).u8(175, 5).i16(181, 40000);
    const std::vector<Shape> s = readShapes(Record(shapes.bytes().data(), shapes.bytes().size()));
    ASSERT_EQ(s.size(), 1u);
    // The z value keeps its full 40000; the limit of 32767 applies to lengths alone.
    EXPECT_EQ(s[0], (Shape{2, 1, {124, -1, 254, 32767}, 0x123456, 3, 0xFF, 2, 4, 5, 40000}));

    LayoutRecordBytes pictures(kLegacyRecordSize, kPictureRecord);
    pictures.u8(1, 1).u8(4, 2).f32(7, 1.0f).f32(19, 2.0f).f32(31, 3.0f).f32(43, 4.0f).str(55, "logo");
    const std::vector<Picture> p = readPictures(Record(pictures.bytes().data(), pictures.bytes().size()));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].name, "logo.bmp");
    EXPECT_EQ(p[0].box, (Box{10, 20, 30, 40}));

    LegacyFreeText text;
    text.band = 3;
    text.box = {1.0f, 2.0f, 3.0f, 4.0f};
    text.text = "御見積";
    text.autoSize = 1;
    const FreeText t = currentOf(text);
    EXPECT_EQ(t.box, (Box{10, 20, 30, 40}));
    EXPECT_EQ(t.text, "御見積");
    EXPECT_EQ(t.autoSize, 1);
    // Compared as unsigned because this colour is negative when held as a signed 32-bit number.
    EXPECT_EQ(static_cast<std::uint32_t>(t.fontColour), 0x80000008u);  // the window-text colour
    EXPECT_EQ(t.gridText, 0);

    // Any stored value other than 0 turns into 1, so bytes such as 2 or 255 cannot pass for one of
    // the other wrap modes of the newer format.
    for (const auto& [stored, wrap] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {255, 1}}) {
        LegacyPrintItem item;
        item.wrap = static_cast<std::uint8_t>(stored);
        item.item = 29;
        item.spacing = -3;
        const PrintItem i = currentOf(item);
        EXPECT_EQ(i.wrap, wrap) << stored;
        EXPECT_EQ(i.item, 29);
        EXPECT_EQ(i.spacing, -3);
        EXPECT_EQ(i.fontColour, 0);
        EXPECT_EQ(i.linkedColumn, 0);
    }

    LegacyRuleGrid grid;
    grid.colCount = 3;
    // Borders are carried over unchanged, while the box is multiplied by ten: 0.04 mm rounds to 0,
    // 0.05 mm to 1, and 100 mm becomes 1000.
    grid.borders = {40, 80};
    grid.box = {0.04f, 0.05f, 100.0f, 0.0f};
    const RuleGrid g = currentOf(grid);
    EXPECT_EQ(g.borders, (std::vector<std::int32_t>{40, 80}));
    EXPECT_EQ(g.box, (Box{0, 1, 1000, 0}));
    EXPECT_EQ(g.penColour, 0);

    // Records of the newer formats read as they decode.
    std::string modern(kFullRecordSize, '\0');
    const std::vector<Shape> one{{1, 2, {1, 2, 3, 4}, 5, 1, 6, 2, 3, 1, 9}};
    encodeShapes(one, RecordOut(modern.data(), modern.size()));
    EXPECT_EQ(readShapes(Record(modern.data(), modern.size())), one);
}

TEST(LayoutFileHead, FirstRecordOfEitherSize) {
    TempDir dir;
    // Returns the path so that a file can be written and read within one expression.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        writeBytes(path, bytes);
        return path;
    };
    LayoutRecordBytes modern(kFullRecordSize, kHeaderRecord);
    modern.i16(1, 500).u8(3, '3').i16(4, 10).i16(6, 0xFFFF).i16(8, 1825);
    // The ten extra bytes make the file no multiple of the record size. readLayoutRecords would
    // refuse it, but the head needs just the first record.
    const auto m = ReadLayoutFileHead(write("a.rp5", modern.bytes() + std::string(10, 'x')), false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->reportKind, '3');
    EXPECT_EQ(m->paper, 10);
    EXPECT_DOUBLE_EQ(m->customWidth, 6553.5);  // an unsigned number of tenths
    EXPECT_DOUBLE_EQ(m->customHeight, 182.5);
    EXPECT_EQ(m->version, 500);

    LayoutRecordBytes legacy(kLegacyRecordSize, kHeaderRecord);
    // The version is taken as unsigned too, so a stored -1 reads as 0xFFFF. Sizes are already
    // millimetres here and are not divided by ten.
    legacy.i16(1, 10).f32(3, 200.5f).f32(7, 300.25f).u8(138, '1').i16(139, -1);
    const auto l = ReadLayoutFileHead(write("a.mrp", legacy.bytes()), true);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->reportKind, '1');
    EXPECT_DOUBLE_EQ(l->customWidth, 200.5);
    EXPECT_DOUBLE_EQ(l->customHeight, 300.25);
    EXPECT_EQ(l->version, 0xFFFF);

    // One byte less than a record gives an empty result and no exception, and so does a missing
    // file; callers test the result before using it.
    EXPECT_FALSE(ReadLayoutFileHead(write("short.rp5", std::string(224, '\0')), false));
    EXPECT_FALSE(ReadLayoutFileHead(write("short.mrp", std::string(192, '\0')), true));
    EXPECT_FALSE(ReadLayoutFileHead((dir / "none.rp5").string(), false));
}

}  // namespace
