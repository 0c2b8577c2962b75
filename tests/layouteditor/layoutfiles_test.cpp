/*
 * Checks how a layout is written to and read from its file formats: fixed-size records of 225
 * bytes, the shorter compact form and the oldest form of 193 bytes. Writer cases build a
 * LayoutDocument with place(), take the records as strings and look at single byte offsets. Reader
 * cases go the other way, assembling records by hand, reading them through a Reading and
 * inspecting the document, the selection and the picture notes. Between them they fix the
 * rounding, the differences between versions, the handling of damaged input and the rule that a
 * refused file leaves the document as it was.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layouteditor/layoutpage.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/pagerepair.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrules.h"
#include "platform/text/cp932.h"
#include "printables/tzehiroigrid.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "printables/tzeshapeex.h"
#include "tests/support/addresslimit.h"
#include "tests/support/layoutbytes.h"
#include "tests/support/mutation.h"
#include "tests/support/picturefiles.h"
#include "tests/support/tempdir.h"

namespace le = layouteditor;
namespace fs = std::filesystem;

namespace {

// Fields may start at odd offsets, such as 1 or 35, so the bytes are copied instead of read
// through a cast pointer. Neither this nor f32 checks the length; the caller must keep the offset
// inside the record. u8 uses at() and throws past the end.
std::int16_t i16(const std::string& r, std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, r.data() + at, 2);
    return v;
}
float f32(const std::string& r, std::size_t at) {
    float v = 0;
    std::memcpy(&v, r.data() + at, 4);
    return v;
}
std::uint8_t u8(const std::string& r, std::size_t at) {
    return static_cast<std::uint8_t>(r.at(at));
}

// The first byte of a record is its kind. The matching records are returned in file order, which
// lets the cases index the first, second and further records of a kind.
std::vector<std::string> ofKind(const std::vector<std::string>& records, int kind) {
    std::vector<std::string> out;
    for (const std::string& r : records) {
        if (u8(r, 0) == kind) {
            out.push_back(r);
        }
    }
    return out;
}

template <class T>
T& place(le::LayoutDocument& layout, const std::string& name, int band, le::Box box) {
    // The size in tenths is stored first because the pixel bounds are computed from it. The
    // document owns the object; the reference serves for further settings in the test and is valid
    // as long as the object stays in the layout.
    T& o = layout.Add<T>(name, band);
    le::SetObjectSize(o, box.left, box.top, box.width, box.height);
    le::BoundsFromSize(o, le::SizeFlags::All());
    return o;
}

// ---- writing ----

TEST(LayoutWriter, HeaderFromThePageDesign) {
    le::LayoutDocument layout;
    // 12.25 mm is 122.5 tenths, exactly between two storable values, so four equal margins reveal
    // which way each side is rounded.
    layout.Page.eYohaku1 = "12.25";
    layout.Page.eYohaku2 = "12.25";
    layout.Page.eYohaku3 = "12.25";
    layout.Page.eYohaku4 = "12.25";
    layout.Page.ePgSta = "";
    layout.Page.EdKugiri = ".";
    layout.Page.rYMD1 = 3;
    layout.Page.cRuiKu = true;
    layout.Page.LayoutTable[1][le::kHeaderColumn] = "25";
    layout.Page.LayoutTable[1][le::kFooterColumn] = "12.5";

    auto records = le::LayoutFileRecords(layout, true, 500, true);
    // Header, estimate texts and, for an estimate, the invoice and other texts; no extra layouts.
    ASSERT_EQ(records.size(), 4u);
    const std::string& h = records[0];
    ASSERT_EQ(h.size(), 225u);
    EXPECT_EQ(u8(h, 0), 0);
    // The version is a 16-bit number at 1, and the report kind at 3 is a character, '1' for kind
    // 1, not the number itself.
    EXPECT_EQ(i16(h, 1), 500);
    EXPECT_EQ(h[3], '1');
    EXPECT_EQ(i16(h, 4), 1);
    // Left and top half away from zero, right and bottom half to even.
    EXPECT_EQ(i16(h, 10), 123);
    EXPECT_EQ(i16(h, 12), 123);
    EXPECT_EQ(i16(h, 14), 122);
    EXPECT_EQ(i16(h, 16), 122);
    // Layout 2 without objects keeps its own heights; its band flags tell a printing reader to
    // take layout 1's bands with their heights instead.
    EXPECT_EQ(i16(h, 18), 400);
    EXPECT_EQ(i16(h, 20), 250);
    EXPECT_EQ(i16(h, 30), 100);
    EXPECT_EQ(i16(h, 32), 125);
    EXPECT_EQ(u8(h, 194), 0);
    EXPECT_EQ(u8(h, 197), 0);
    EXPECT_EQ(u8(h, 34), 1);
    EXPECT_EQ(i16(h, 35), 5);
    EXPECT_EQ(i16(h, 41), 0);  // empty page start
    EXPECT_EQ(i16(h, 43), 1);
    EXPECT_EQ(u8(h, 193), 1);
    EXPECT_EQ(u8(h, 198), 3);
    EXPECT_EQ(h[199], '.');
    EXPECT_EQ(h[180], '1');
    EXPECT_EQ(u8(records[1], 0), 1);
    EXPECT_EQ(u8(records[2], 0), 2);
    EXPECT_EQ(u8(records[3], 0), 3);
    for (std::size_t b = 200; b < 225; ++b) {
        EXPECT_EQ(h[b], 0) << b;
    }

    // Objects on layout 2's page header and footer: its own heights there.
    place<printables::TZEShapeEx>(layout, "SPrt21", le::kHeaderBand, {0, 0, 10, 10});
    place<printables::TZEShapeEx>(layout, "SPrt22", le::kFooterBand, {0, 0, 10, 10});
    // The heights are the same as before the shapes were added. What changes are the flags from
    // 194 on, one for each band of layout 2: page header and footer are now its own, the detail
    // band at 196 is still borrowed.
    records = le::LayoutFileRecords(layout, true, 500, true);
    EXPECT_EQ(i16(records[0], 20), 250);
    EXPECT_EQ(i16(records[0], 32), 125);
    EXPECT_EQ(u8(records[0], 194), 1);
    EXPECT_EQ(u8(records[0], 196), 0);
    EXPECT_EQ(u8(records[0], 197), 1);

    // A material summary writes no invoice or other texts; a named layout 3 one kind-15 record.
    layout.ReportKind = 2;
    // A row beyond the second is written when it has a name. The row for layout 4 has none, so its
    // slot stays 0.
    layout.Page.LayoutTable[2] = {"追加", "30", "10", "8", "10", "7", ""};
    records = le::LayoutFileRecords(layout, false, 100, true);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].size(), 207u);
    EXPECT_EQ(records[0][3], '2');
    EXPECT_EQ(i16(records[0], 1), 100);
    const std::string& x = records[2];
    EXPECT_EQ(u8(x, 0), 15);
    // The two characters take four bytes in CP932, so the name fills bytes 1 to 4 and byte 5 is
    // its terminator. Counting characters instead of bytes would cut it in half.
    EXPECT_EQ(text::fromSjis(x.substr(1, 4)), "追加");
    EXPECT_EQ(x[5], 0);
    // Layout 3 has no objects: its own heights, flagged as not its own bands.
    EXPECT_EQ(i16(x, 121), 300);
    EXPECT_EQ(i16(x, 141), 80);
    EXPECT_EQ(i16(x, 161), 7);
    EXPECT_EQ(u8(x, 176), 0);
    EXPECT_EQ(i16(x, 123), 0);  // layout 4: no name
}

// What the page dialog set for a layout without objects of its own is read back in every format
// that keeps page layouts, while automatic rows and the page fit go by the bands it prints with.
TEST(LayoutWriter, BandHeightsOfLayoutsWithoutObjectsAreReadBackAsSet) {
    TempDir dir;
    le::LayoutDocument layout;
    layout.Page.LayoutTable[0] = {"1. かがみ（１ページ目）", "120", "10", "8", "20", "15", ""};
    layout.Page.LayoutTable[1] = {"2. 明細（２ページ目）", "30", "8", "8", "10", "", "1"};
    layout.Page.LayoutTable[2] = {"別紙", "35", "9", "7", "11", "12", ""};
    // Layout 1 has an object on its page header and layout 3 one on its footer, while layout 2 has
    // none at all. That gives one layout that borrows every band and one that borrows all but the
    // footer.
    place<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, {0, 0, 10, 10});
    place<printables::TZEShapeEx>(layout, "SPrt32", le::kFooterBand, {0, 0, 10, 10});
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        const fs::path file = dir / (compact ? "pagedata.dat" : "a.rp5");
        // The document read into starts with default heights, which differ from the ones set
        // above, so a value the reader left out would show.
        le::LayoutDocument back;
        le::EditorState state;
        if (compact) {
            le::WriteCompactLayoutFile(layout, file.string());
            le::ReadCompactLayoutFile({back, state}, file.string());
        } else {
            le::WriteLayoutFile(layout, file.string());
            le::ReadLayoutFile({back, state}, file.string());
        }
        EXPECT_EQ(back.Page.LayoutTable[1][le::kHeaderColumn], "30");
        EXPECT_EQ(back.Page.LayoutTable[1][le::kTitleColumn], "8");
        EXPECT_EQ(back.Page.LayoutTable[1][le::kFooterColumn], "10");
        EXPECT_EQ(back.Page.LayoutTable[2][le::kHeaderColumn], "35");
        EXPECT_EQ(back.Page.LayoutTable[2][le::kFooterColumn], "11");
        // 自動 for layout 2 counts with layout 1's bands: (294 - 20 - 120 - 10 - 20) / 8, 15 rows.
        EXPECT_EQ(back.Page.LayoutTable[1][le::kRowsColumn], "15");
    }
    // The arrays are indexed by layout number and hold page header, detail title, detail and
    // footer in tenths. heights is what a layout prints with, ownHeights what was typed for it.
    // Layout 3 therefore mixes the first three of layout 1 with its own 11 mm footer.
    const le::PageValues v = le::PageValuesOf(layout);
    EXPECT_EQ(v.heights[2], (std::array<std::int16_t, 4>{1200, 100, 80, 200}));
    EXPECT_EQ(v.ownHeights[2], (std::array<std::int16_t, 4>{300, 80, 80, 100}));
    EXPECT_EQ(v.heights[3], (std::array<std::int16_t, 4>{1200, 100, 80, 110}));
}

TEST(LayoutWriter, AutomaticRowsFromThePage) {
    le::LayoutDocument layout;
    // Size 10 is the custom paper, for which the typed width and height count. Of 297 mm, the
    // margins take 20, the page header 40, the detail title 10 and the footer 10. That leaves 217
    // mm, or 21 whole rows of 10 mm.
    layout.Page.cPgSize = 10;
    layout.Page.ePgWidth = "210";
    layout.Page.ePgHeigh = "297";
    layout.Page.LayoutTable[0][le::kAutoColumn] = "1";
    auto h = le::LayoutFileRecords(layout, true, 500, true)[0];
    EXPECT_EQ(i16(h, 35), 21);
    EXPECT_EQ(u8(h, 39), 1);
    EXPECT_EQ(i16(h, 6), 2100);
    EXPECT_EQ(i16(h, 8), 2970);
    // Switching the detail title off writes its height as 0 and gives its 10 mm to the rows, so
    // one more fits.
    layout.Page.CbGHead = false;
    h = le::LayoutFileRecords(layout, true, 500, true)[0];
    EXPECT_EQ(i16(h, 35), 22);
    EXPECT_EQ(i16(h, 22), 0);
    EXPECT_EQ(u8(h, 34), 0);
    // A layout-1 detail height of 0 writes no rows.
    layout.Page.LayoutTable[0][le::kDetailColumn] = "0";
    // The automatic count is off again and the table still says 5 rows, yet 0 is written: the
    // height of 0 overrides the typed count.
    layout.Page.LayoutTable[0][le::kAutoColumn] = "";
    h = le::LayoutFileRecords(layout, true, 500, true)[0];
    EXPECT_EQ(i16(h, 35), 0);
}

TEST(LayoutWriter, BadPageValuesAreNamedAndTheOldFileStays) {
    TempDir dir;
    const fs::path file = dir / "a.rp5";
    writeBytes(file, "old layout");
    // Each case breaks one field and names the words the message must contain, so the user can
    // find the field. 4000 mm are 40000 tenths and exceed a 16-bit value, as does page 40000. The
    // separator has a single byte in the header, which a full-width slash does not fit.
    const struct {
        const char* field;
        std::function<void(le::PageDesign&)> set;
    } cases[] = {
        {"余白 左", [](le::PageDesign& p) { p.eYohaku1 = "1.2.3"; }},
        {"余白 下", [](le::PageDesign& p) { p.eYohaku4 = "99999"; }},
        {"ﾍﾟｰｼﾞ印刷 開始", [](le::PageDesign& p) { p.ePgSta = "40000"; }},
        {"ｶｽﾀﾑ用紙 横", [](le::PageDesign& p) { p.ePgWidth = "abc"; }},
        {"ﾚｲｱｳﾄ 2 のﾍｯﾀﾞｰ", [](le::PageDesign& p) { p.LayoutTable[1][le::kHeaderColumn] = "4000"; }},
        {"ﾚｲｱｳﾄ 1 の明細の行数", [](le::PageDesign& p) { p.LayoutTable[0][le::kRowsColumn] = "5x"; }},
        {"区切文字", [](le::PageDesign& p) { p.EdKugiri = "／"; }},
    };
    for (const auto& c : cases) {
        // A fresh document for each case keeps the fault of one from hiding the next.
        le::LayoutDocument layout;
        c.set(layout.Page);
        try {
            le::WriteLayoutFile(layout, file.string());
            FAIL() << c.field;
        } catch (const le::LayoutEditError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
        // The values are checked before the existing file is touched. A writer that opened the
        // target first would leave it empty or cut short here.
        EXPECT_EQ(readBytes(file), "old layout") << c.field;
    }
    // A folder that does not exist: the error names the file.
    le::LayoutDocument layout;
    // Bad values raise LayoutEditError, a failing disk operation LayoutFileError. Callers can tell
    // from the type whether the user has to correct a field or the path.
    EXPECT_THROW(le::WriteLayoutFile(layout, (dir / "none" / "a.rp5").string()), le::LayoutFileError);
    // Written: whole records, nothing left beside it.
    le::WriteLayoutFile(layout, file.string());
    EXPECT_EQ(readBytes(file).size(), 4 * 225u);
    // The single directory entry shows that no temporary file stays behind after a successful
    // write.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A file that cannot be written is named with the cause in Japanese, not the C library's English.
TEST(LayoutWriter, WriteErrorsSayTheCauseInJapanese) {
    TempDir dir;
    const std::string file = (dir / "missing" / "a.rp5").string();
    try {
        le::WriteLayoutFile(le::LayoutDocument{}, file);
        ADD_FAILURE() << "written";
    } catch (const le::LayoutFileError& e) {
        const std::string message = e.what();
        // The full path follows the fixed text directly, and the cause comes after it in
        // parentheses.
        EXPECT_TRUE(message.starts_with("レイアウトファイルを書き込めません: " + file)) << message;
        EXPECT_NE(message.find("(ファイルまたはフォルダがありません)"), std::string::npos) << message;
        EXPECT_EQ(message.find("No such"), std::string::npos) << message;
    }
}

TEST(LayoutWriter, ObjectsPackedInComponentOrder) {
    le::LayoutDocument layout;
    for (int n = 1; n <= 8; ++n) {
        place<printables::TZEShapeEx>(layout, "SPrt1" + std::to_string(n), le::kHeaderBand,
                                      {static_cast<std::int16_t>(n * 10), 20, 30, 40});
    }
    const auto records = le::LayoutFileRecords(layout, true, 500, false);
    const auto shapes = ofKind(records, 4);
    // A shape record has room for seven shapes, so eight need two records. The fields are parallel
    // arrays: band from byte 1, layout from 8, left from 15 and place in the drawing order from
    // 155. Slot i of each belongs to the same shape.
    ASSERT_EQ(shapes.size(), 2u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(u8(shapes[0], 1 + i), 1) << i;
        EXPECT_EQ(u8(shapes[0], 8 + i), 1) << i;
        EXPECT_EQ(i16(shapes[0], 15 + 2 * i), static_cast<int>(10 * (i + 1))) << i;
        EXPECT_EQ(i16(shapes[0], 155 + 2 * i), static_cast<int>(i)) << i;  // z
    }
    EXPECT_EQ(u8(shapes[1], 1), 1);
    EXPECT_EQ(i16(shapes[1], 15), 80);
    // Band 0 marks a slot as unused. Since no real band has that number, a reader needs no count
    // of the shapes.
    EXPECT_EQ(u8(shapes[1], 2), 0);
}

TEST(LayoutWriter, PrintItemsDroppedByVersion) {
    le::LayoutDocument layout;
    for (const int item : {112, 113, 295, 296, 312, 313}) {
        // The item number is part of the object name: after the prefix and layout digit 1, the
        // rest is the number from the list.
        place<printables::TZELabelEx>(layout, "KPrt1" + std::to_string(item), le::kHeaderBand,
                                      {0, 0, 10, 10});
    }
    auto itemsOf = [&](bool full, std::int16_t version) {
        std::vector<int> items;
        for (const std::string& r : ofKind(le::LayoutFileRecords(layout, full, version, false), 7)) {
            // A record holds three print items. The first slot with band 0 ends it, so the bound
            // of three matters for a full record.
            for (std::size_t i = 0; i < 3 && u8(r, 1 + i) != 0; ++i) {
                items.push_back(i16(r, 31 + 2 * i));
            }
        }
        return items;
    };
    EXPECT_EQ(itemsOf(true, 500), (std::vector<int>{112, 113, 295, 296, 312, 313}));
    EXPECT_EQ(itemsOf(true, 400), (std::vector<int>{112, 113, 295, 296, 312}));
    EXPECT_EQ(itemsOf(true, 200), (std::vector<int>{112, 113, 295}));
    // Items 112 and 113 mark one edge of what version 100 leaves out, 296 and 312 the other.
    // Numbers above the gap are kept, so the filter is not a simple upper limit.
    EXPECT_EQ(itemsOf(false, 100), (std::vector<int>{112, 312, 313}));
    // The compact writer drops nothing for ".rp4".
    EXPECT_EQ(itemsOf(false, 400).size(), 6u);
}

TEST(LayoutWriter, OldGridKeepsThreeColumnsInItsRecord) {
    le::LayoutDocument layout;
    auto& grid = place<printables::TZEMeisaiGridEx>(layout, "MPrt11", le::kHeaderBand, {0, 0, 800, 100});
    grid.SetColCount(8);
    for (int c = 0; c < 8; ++c) {
        // Widths grow with the column, 10 mm for column 0 and 13 mm for column 3, and the item
        // numbers grow too. A column written into the wrong slot would therefore be noticed.
        grid.SetColWidth(c, 10.0 + c);
        grid.SetColItemNo(c, c == 4 ? 293 : static_cast<std::int16_t>(24 + c));
    }
    const auto records = le::LayoutFileRecords(layout, false, 100, false);
    const auto grids = ofKind(records, 10);
    // Eight columns take the grid's own record with three, then two column records with three and
    // two. Byte 1 tells them apart, 0 for the grid and 1 for a column record. Each slot also names
    // its column, so the reader need not count.
    ASSERT_EQ(grids.size(), 3u);
    EXPECT_EQ(u8(grids[0], 1), 0);
    EXPECT_EQ(u8(grids[0], 33), 8);
    EXPECT_EQ(i16(grids[0], 39), 0);
    EXPECT_EQ(i16(grids[0], 41), 1);
    EXPECT_EQ(i16(grids[0], 43), 2);
    EXPECT_EQ(i16(grids[0], 45), 100);
    EXPECT_EQ(i16(grids[0], 57), 24);
    EXPECT_EQ(u8(grids[1], 1), 1);
    EXPECT_EQ(i16(grids[1], 2), 3);
    EXPECT_EQ(i16(grids[1], 4), 4);
    EXPECT_EQ(i16(grids[1], 6), 5);
    EXPECT_EQ(i16(grids[1], 8), 130);
    EXPECT_EQ(i16(grids[1], 22), -1);  // item 293 below version 200
    EXPECT_EQ(i16(grids[2], 2), 6);
    EXPECT_EQ(i16(grids[2], 4), 7);
    // The last column record has one slot left over. 1000 as the column number marks it unused,
    // since 0 would mean the first column.
    EXPECT_EQ(i16(grids[2], 6), 1000);
    // No text records below version 200.
    EXPECT_EQ(grids.size(), 3u);
}

TEST(LayoutWriter, DetailGridColumnsFlattened) {
    le::LayoutDocument layout;
    auto& grid = place<printables::TZEMeisaiGridEx>(layout, "MPrt11", le::kHeaderBand, {100, 50, 600, 80});
    // Four columns of 150 tenths fill the grid's 600 exactly, so each one's position follows from
    // its index. The columns differ in vertical placement, wrapping and content, one trait for
    // each.
    grid.SetColCount(4);
    grid.SetRowCount(1);
    for (int c = 0; c < 4; ++c) {
        grid.SetColWidth(c, 15.0);
        grid.GetColFont(c)->size = 9;  // 12 px = 3.2 mm
    }
    grid.SetColItemNo(0, 26);  // top
    grid.SetColItemNo(1, 27);  // middle
    grid.SetColLayout(1, 1);
    grid.SetColItemNo(2, 30);  // bottom, wraps
    grid.SetColLayout(2, 2);
    grid.SetColWrap(2, true);
    grid.SetColText(3, "計");  // a text column, centred
    grid.SetColAlign(3, 2);
    const auto records = le::LayoutFileRecords(layout, true, 500, false);
    const auto items = ofKind(records, 7);
    ASSERT_EQ(items.size(), 1u);
    const std::string& r = items[0];
    // Left = grid left + columns before + left margin 5; width = 150 - 5 - 10.
    EXPECT_EQ(i16(r, 7), 105);
    EXPECT_EQ(i16(r, 9), 255);
    EXPECT_EQ(i16(r, 11), 405);
    EXPECT_EQ(i16(r, 19), 135);
    // Top: margin 5; middle (80 - 32) / 2 = 24; bottom with wrap: 80 - 5 - 32 = 43.
    EXPECT_EQ(i16(r, 13), 55);
    EXPECT_EQ(i16(r, 15), 74);
    EXPECT_EQ(i16(r, 17), 93);
    // Height: the font's, or the row less the margins when it wraps.
    EXPECT_EQ(i16(r, 25), 32);
    EXPECT_EQ(i16(r, 29), 70);
    // The bytes from 169 mark a slot as a flattened grid column: 2 for a plain one, 3 for one that
    // wraps. The reader uses the mark to leave such copies out, because the grid itself is stored
    // too.
    EXPECT_EQ(u8(r, 169), 2);
    EXPECT_EQ(u8(r, 171), 3);
    EXPECT_EQ(u8(r, 197), 1);
    // The same grid written as ".rp4" wraps as a plain column.
    EXPECT_EQ(u8(ofKind(le::LayoutFileRecords(layout, true, 400, false), 7)[0], 171), 2);
    // The text column: centred across its whole width, one z above the grid, marked as a copy.
    const auto texts = ofKind(records, 6);
    ASSERT_EQ(texts.size(), 1u);
    // Column 3 starts at 100 + 3 * 150 = 550 and keeps the full 150, without the margins that the
    // item columns lose.
    EXPECT_EQ(i16(texts[0], 3), 550);
    EXPECT_EQ(i16(texts[0], 7), 150);
    EXPECT_EQ(i16(texts[0], 177), 1);
    EXPECT_EQ(u8(texts[0], 184), 1);
    // And its text record behind the grid.
    // Behind the grid its two column records and the text record.
    const auto grids = ofKind(records, 10);
    ASSERT_EQ(grids.size(), 4u);
    EXPECT_EQ(u8(grids[3], 1), 2);
    EXPECT_EQ(i16(grids[3], 2), 3);
    EXPECT_EQ(text::fromSjis(grids[3].substr(4, 2)), "計");
}

TEST(LayoutWriter, TakeOffColumnsFlattenedWithPixelMargins) {
    le::LayoutDocument layout;
    layout.ReportKind = 7;
    // The grid is 80 mm wide with columns of 20 mm, so it has four. Items are set for the first
    // two, and the pair repeats over the rest.
    auto& grid = place<printables::TZEHiroiGrid>(layout, "HPrt11", le::kDetailBand, {100, 50, 800, 100});
    grid.SetColItemNo(0, 26);
    grid.SetColItemNo(1, 27);
    const auto records = le::LayoutFileRecords(layout, true, 500, false);
    const auto items = ofKind(records, 7);
    ASSERT_EQ(items.size(), 2u);
    // Left: 2 px (0.5 mm) inside each column of 20 mm; width less 4 px (1.1 mm); 9 points are
    // 12 px, and 14 px are 3.7 mm high; top 2 px under the grid's.
    const int lefts[] = {105, 305, 505, 705};
    for (std::size_t j = 0; j < 4; ++j) {
        // The four flattened columns do not fit one record of three, so column j is in slot j % 3
        // of record j / 3. Column 3 thus opens the second record.
        const std::string& r = items[j / 3];
        const std::size_t i = j % 3;
        EXPECT_EQ(i16(r, 7 + 2 * i), lefts[j]) << j;
        EXPECT_EQ(i16(r, 13 + 2 * i), 55) << j;
        EXPECT_EQ(i16(r, 19 + 2 * i), 189) << j;
        EXPECT_EQ(i16(r, 25 + 2 * i), 37) << j;
        EXPECT_EQ(i16(r, 31 + 2 * i), j % 2 == 0 ? 26 : 27) << j;
        EXPECT_EQ(u8(r, 169 + i), 2) << j;
        // On the detail band the pair's number, elsewhere the column's.
        EXPECT_EQ(i16(r, 190 + 2 * i), static_cast<int>(j / 2 + 1)) << j;
    }
    const auto grids = ofKind(records, 12);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(u8(grids[0], 33), 4);
    // The grid record stores the items of the first pair, from which the other columns follow.
    EXPECT_EQ(i16(grids[0], 57), 26);
    EXPECT_EQ(i16(grids[0], 59), 27);
    EXPECT_EQ(i16(grids[0], 43), 1000);
}

// ---- reading ----

struct Reading {
    le::LayoutDocument layout;
    le::EditorState state;
    // The target refers to the layout and state of this Reading, so it must not outlive it. Each
    // call builds a new one; a test that changes a setting, such as the resolution or the picture
    // notes, has to keep the target in a variable and pass that.
    le::ReadTarget target() { return {layout, state, {}, printables::kScreenPixelsPerInch}; }
};

std::vector<std::string> headerAnd(std::vector<std::string> objects, char kind = '1', int version = 500) {
    std::vector<std::string> records;
    // The smallest header the reader accepts: version, report kind as a character, paper size 1
    // and the detail title switched on. Heights and margins stay 0.
    records.push_back(LayoutRecordBytes(225, 0).i16(1, version).u8(3, kind).i16(4, 1).u8(34, 1));
    records.insert(records.end(), objects.begin(), objects.end());
    return records;
}

TEST(LayoutReader, TakeOffLayoutIsRefusedAndChangesNothing) {
    // A margin that differs from the default shows whether the page design was overwritten before
    // the refusal.
    Reading r;
    r.layout.Page.eYohaku1 = "7";
    const auto records =
        headerAnd({LayoutRecordBytes(225, 4).u8(1, 1).u8(8, 1).i16(43, 10).i16(57, 10)}, '7');
    try {
        le::ReadLayoutRecords(r.target(), records, "t.rp5", false, false);
        FAIL();
    } catch (const le::LayoutRefused& e) {
        // Kind 7 has an exception type and message of its own, apart from those for damaged files,
        // although the writer can produce such records.
        EXPECT_STREQ(e.what(), "互換性のないレポートファイルです。（拾い出し表）");
    }
    EXPECT_EQ(r.layout.Page.eYohaku1, "7");
    EXPECT_EQ(r.layout.ComponentCount(), 0u);
}

TEST(LayoutReader, PageValuesKeepTheirDecimalsThroughOpenAndSave) {
    TempDir dir;
    le::LayoutDocument layout;
    // The values are stored in tenths, so one decimal survives. The numbers are chosen with
    // exactly one.
    layout.Page.eYohaku1 = "12.5";
    layout.Page.eYohaku3 = "7.5";
    layout.Page.cPgSize = 10;
    layout.Page.ePgWidth = "210.5";
    layout.Page.ePgHeigh = "297.3";
    layout.Page.LayoutTable[0][le::kDetailColumn] = "8.5";
    layout.Page.eMisM = {"一", "二", "三"};
    layout.Page.eRepStr = "〃";
    layout.ReportKind = 3;
    layout.DefaultFont.size = 11;
    const fs::path file = dir / "a.rp5";
    le::WriteLayoutFile(layout, file.string());
    Reading r;
    le::ReadLayoutFile(r.target(), file.string());
    EXPECT_EQ(r.layout.Page.eYohaku1, "12.5");
    EXPECT_EQ(r.layout.Page.eYohaku3, "7.5");
    EXPECT_EQ(r.layout.Page.ePgWidth, "210.5");
    EXPECT_EQ(r.layout.Page.ePgHeigh, "297.3");
    EXPECT_EQ(r.layout.Page.LayoutTable[0][le::kDetailColumn], "8.5");
    EXPECT_EQ(r.layout.Page.eMisM[2], "三");
    EXPECT_EQ(r.layout.Page.eRepStr, "〃");
    EXPECT_EQ(r.layout.ReportKind, 3);
    EXPECT_EQ(r.layout.DefaultFont.size, 11);
    const fs::path again = dir / "b.rp5";
    le::WriteLayoutFile(r.layout, again.string());
    // Comparing the bytes of the second writing covers all fields at once, including ones the
    // checks above do not name.
    EXPECT_EQ(readBytes(again), readBytes(file));
}

// Files whose layout 1 has rows on a detail band 0 mm high: one that says 5 rows in its header and
// its grid, and one (written before the grids followed the header) whose header says 0 and grid
// 255. Both open; saved again, their header and grid agree on 0 rows.
TEST(LayoutReader, RowsOnAPageOneDetailBandOfNoHeightAreSavedAsNone) {
    for (const int headerRows : {5, 0}) {
        // The byte for grid rows can hold up to 255. The second file pairs that largest value with
        // a header count of 0, so header and grid disagree on reading.
        const int gridRows = headerRows == 0 ? 255 : headerRows;
        SCOPED_TRACE(headerRows);
        LayoutRecordBytes header(225, 0);
        // Offset 26 is the detail height of layout 1, here 0, and 35 its row count. Layout 2 keeps
        // a normal height and count at 28 and 37, so the fault is confined to layout 1.
        header.i16(1, 500).u8(3, '1').i16(4, 1).u8(34, 1).i16(18, 400).i16(26, 0).i16(35, headerRows);
        header.i16(20, 200).i16(28, 100).i16(37, 5);
        // A rule grid in slot 0 on the detail band (2) of layout 1: 200 x 0 at 0,0, one column.
        LayoutRecordBytes grid(225, 8);
        grid.u8(1, 2).u8(3, 1).i16(13, 2000).u8(63, 1).u8(65, gridRows);
        Reading r;
        ASSERT_NO_THROW(le::ReadLayoutRecords(r.target(), {header, grid}, "a.rp5", false, false));
        ASSERT_NE(r.layout.Find<printables::TZELineGridEx>("GPrt11"), nullptr);
        const std::vector<std::string> saved = le::LayoutFileRecords(r.layout, true, 500, false);
        ASSERT_EQ(ofKind(saved, 0).size(), 1U);
        EXPECT_EQ(i16(ofKind(saved, 0)[0], 26), 0);
        EXPECT_EQ(i16(ofKind(saved, 0)[0], 35), 0);
        ASSERT_EQ(ofKind(saved, 8).size(), 1U);
        // The grid's rows follow the header's count when written, whatever the file held before.
        EXPECT_EQ(u8(ofKind(saved, 8)[0], 65), 0);
    }
}

TEST(LayoutReader, HeaderlessFileIsVersion500AndCopiesAreNotRebuilt) {
    Reading r;
    std::vector<std::string> records = {
        // A detail grid with margins (version 200 and above) of two columns.
        LayoutRecordBytes(225, 10)
            .u8(1, 0)
            .u8(2, 1)
            .u8(3, 1)
            .i16(8, 400)
            .i16(10, 80)
            .u8(33, 2)
            .u8(34, 1)
            .i16(39, 7)
            .i16(41, 8)
            .i16(43, 9)
            .i16(45, 11),
        // Copies for the printing program: a flattened column, a flattened text, an image item.
        LayoutRecordBytes(225, 7)
            .u8(1, 2)
            .u8(4, 1)
            .i16(31, 26)
            .u8(169, 2)
            .u8(2, 2)
            .u8(5, 1)
            .i16(33, 27)
            .u8(170, 3)
            .u8(3, 1)
            .u8(6, 1)
            .i16(35, 28)
            .u8(171, 0),
        LayoutRecordBytes(225, 6).u8(1, 1).u8(2, 1).str(11, "copy").u8(184, 1),
        LayoutRecordBytes(225, 5).u8(1, 2).u8(5, 1).str(41, "KPr21293"),
    };
    // The records start with the grid, so there is no header to take a version from. They are read
    // by the rules of version 500, under which bytes 39 to 45 hold the grid's margins, not column
    // numbers.
    le::ReadLayoutRecords(r.target(), records, "clip.dat", false, false);
    std::vector<std::string> names;
    for (const auto& item : r.layout.Components()) {
        names.push_back(item->Name);
    }
    // What remains is the grid and the third print item, the one whose mark at 171 is 0. The
    // flattened columns, the text and the picture named after an item come from grids and items;
    // creating them too would double them at the next save.
    EXPECT_EQ(names, (std::vector<std::string>{"MPrt11", "KPrt128"}));
    const auto* grid = r.layout.Find<printables::TZEMeisaiGridEx>("MPrt11");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColOffLeft, 7);
    EXPECT_EQ(grid->ColOffBottom, 11);
    EXPECT_EQ(grid->ColCount(), 2);
}

TEST(LayoutReader, DuplicateGridItemsClearedWhenPasting) {
    le::LayoutDocument source;
    auto& grid = place<printables::TZEMeisaiGridEx>(source, "MPrt11", le::kDetailBand, {0, 0, 400, 80});
    grid.SetColCount(2);
    grid.SetColItemNo(0, 5);
    grid.SetColItemNo(1, 26);
    auto& other = place<printables::TZEMeisaiGridEx>(source, "MPrt12", le::kDetailBand, {0, 0, 400, 80});
    other.SetColCount(1);
    other.SetColItemNo(0, 5);
    const auto records = le::LayoutFileRecords(source, true, 500, false);

    // Opening keeps both grids' columns.
    Reading opened;
    le::ReadLayoutRecords(opened.target(), records, "a.rp5", false, false);
    // Item 5 appears in two grids of the file. On opening that is kept as stored; the check for
    // duplicates belongs to pasting.
    EXPECT_EQ(opened.layout.Find<printables::TZEMeisaiGridEx>("MPrt11")->GetColItemNo(0), 5);
    EXPECT_EQ(opened.layout.Find<printables::TZEMeisaiGridEx>("MPrt12")->GetColItemNo(0), 5);

    // Pasting the first grid onto a layout whose grid prints item 5 clears that column only.
    Reading pasted;
    place<printables::TZEMeisaiGridEx>(pasted.layout, "MPrt13", le::kDetailBand, {0, 0, 400, 80})
        .SetColItemNo(0, 5);
    le::LayoutDocument clip;
    auto& copy = place<printables::TZEMeisaiGridEx>(clip, "MPrt11", le::kDetailBand, {0, 0, 400, 80});
    copy.SetColCount(2);
    copy.SetColItemNo(0, 5);
    copy.SetColItemNo(1, 26);
    auto clipRecords = le::LayoutFileRecords(clip, false, 500, false);
    // The first four records are the header and the page texts. A paste works without them and
    // must not change the page design.
    clipRecords.erase(clipRecords.begin(), clipRecords.begin() + 4);  // the objects alone
    // Pasted objects go to the layout the user is on, so it has to be set before the read.
    // Afterwards Selection holds their new names, which is how the test finds the grid.
    pasted.state.CurrentLayout = 1;
    le::ReadLayoutRecords(pasted.target(), clipRecords, "temp001.dat", false, true);
    ASSERT_EQ(pasted.state.Selection.size(), 1u);
    const auto* got = pasted.layout.Find<printables::TZEMeisaiGridEx>(pasted.state.Selection[0]);
    ASSERT_NE(got, nullptr);
    // The column stays and merely loses its item, which -1 stands for. The widths of the grid are
    // not disturbed.
    EXPECT_EQ(got->GetColItemNo(0), -1);
    EXPECT_EQ(got->GetColItemNo(1), 26);
    // Number 1 is free, since the existing grid has number 3, so the pasted one can keep its name.
    EXPECT_EQ(pasted.state.Selection[0], "MPrt11");
}

TEST(LayoutReader, LinkedGridsPairByLayoutAndNumber) {
    le::LayoutDocument source;
    auto grid = [&](const std::string& name, int band, int link) {
        place<printables::TZEMeisaiGridEx>(source, name, band, {0, 0, 400, 80}).LinkNo =
            static_cast<std::uint16_t>(link);
    };
    // Owners first, headers after, link numbers repeated across layouts.
    grid("MPrt11", le::kDetailBand, 1);
    grid("MPrt22", le::kDetailBand, 1);
    grid("MPrt13", le::kDetailBand, 2);
    grid("MPrt24", le::kTitleBand, 1);
    grid("MPrt15", le::kHeaderBand, 2);
    grid("MPrt16", le::kTitleBand, 1);
    Reading r;
    le::ReadLayoutRecords(r.target(), le::LayoutFileRecords(source, true, 500, false), "a.rp5", false, false);
    auto linkOf = [&](const std::string& name) {
        return r.layout.Find<printables::TZEMeisaiGridEx>(name)->LinkObject;
    };
    // Both ends must name each other, so each pair is checked from both sides.
    EXPECT_EQ(linkOf("MPrt11"), "MPrt16");
    EXPECT_EQ(linkOf("MPrt16"), "MPrt11");
    EXPECT_EQ(linkOf("MPrt22"), "MPrt24");
    EXPECT_EQ(linkOf("MPrt24"), "MPrt22");
    EXPECT_EQ(linkOf("MPrt13"), "MPrt15");
    EXPECT_EQ(linkOf("MPrt15"), "MPrt13");
}

// Fourteen thousand shapes on two bands, their drawing order shuffled: both writers store each
// shape's place in its band's order, looked up once per file (a search per shape took seconds at
// this size).
TEST(LayoutWriter, ThousandsOfShapesStoreTheirPlacesInTheirBands) {
    constexpr int kShapes = 14000;
    le::LayoutDocument layout;
    std::vector<std::string> names;
    std::vector<std::string> front;
    for (int n = 0; n < kShapes; ++n) {
        // The numbers run past kMaxObjectNumber. Add accepts that, because the limit is applied
        // when a new name is given out and when a file is read.
        names.push_back("SPrt1" + std::to_string(n + 1));
        layout.Add<printables::TZEShapeEx>(names.back(), n % 2 == 0 ? le::kHeaderBand : le::kDetailBand);
        if (n % 3 == 0) {
            front.push_back(names.back());
        }
    }
    // Every third shape forward, the last of them first: the first ends up in front of its band.
    std::reverse(front.begin(), front.end());
    layout.BringAllToFront(front);
    // The expected places come from BandOrder, position by position, and are then put into
    // component order, the order in which the writers emit the shapes.
    std::map<std::string, int> place;
    for (int band = le::kHeaderBand; band <= le::kBandCount; ++band) {
        const std::vector<std::string>& order = layout.BandOrder(band);
        for (std::size_t i = 0; i < order.size(); ++i) {
            place[order[i]] = static_cast<int>(i);
        }
    }
    std::vector<int> wanted;
    for (const std::string& name : names) {
        wanted.push_back(place.at(name));
    }
    // Two places known beforehand guard the expectation itself. The shape at index 1 is the first
    // on the detail band that was not moved, so it is rearmost. The one at index 3 is the detail
    // band's last to be brought forward, so it is in front at 6999.
    ASSERT_EQ(wanted[1], 0);
    ASSERT_EQ(wanted[3], kShapes / 2 - 1);

    std::vector<std::string> full;
    std::vector<std::string> legacy;
    {
        // The address space is limited for the two writers alone; the decoding after the block
        // runs without the limit.
        testsupport::AddressSpaceLimit limit(200);
        full = le::LayoutFileRecords(layout, true, 500, false);
        legacy = le::LegacyLayoutFileRecords(layout, false);
    }
    std::vector<int> fullZ;
    // Records and the shapes inside them follow component order, so the collected places can be
    // compared with the expected list directly.
    for (const std::string& r : full) {
        if (static_cast<std::uint8_t>(r[0]) == le::kShapeRecord) {
            for (const le::Shape& s : le::decodeShapes(le::Record(r.data(), r.size()))) {
                fullZ.push_back(s.z);
            }
        }
    }
    std::vector<int> legacyZ;
    for (const std::string& r : legacy) {
        if (static_cast<std::uint8_t>(r[0]) == le::kShapeRecord) {
            for (const le::LegacyShape& s : le::decodeLegacyShapes(le::Record(r.data(), r.size()))) {
                legacyZ.push_back(s.z);
            }
        }
    }
    EXPECT_EQ(fullZ, wanted);
    EXPECT_EQ(legacyZ, wanted);
}

TEST(LayoutReader, DrawingOrderByBandThenZAsNumbers) {
    Reading r;
    const auto records = headerAnd({
        LayoutRecordBytes(225, 4)
            .u8(1, 1)
            .u8(8, 1)
            .i16(155, 10)  // SPrt11: z 10
            .u8(2, 1)
            .u8(9, 1)
            .i16(157, 9)  // SPrt12: z 9
            .u8(3, 2)
            .u8(10, 1)
            .i16(159, 0)  // SPrt13: detail band
            .u8(4, 1)
            .u8(11, 1)
            .i16(161, 2),  // SPrt14: z 2
    });
    le::ReadLayoutRecords(r.target(), records, "a.rp5", false, false);
    // Sorted as text, 10 would come before 2 and 9. As numbers the places 2, 9 and 10 put SPrt14
    // at the back and SPrt11 in front. SPrt13 has the lowest place but lies on another band and
    // does not shift the indexes here.
    EXPECT_EQ(r.layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"SPrt14", "SPrt12", "SPrt11"}));
    EXPECT_EQ(r.layout.ZOrderIndex("SPrt11"), 2);
    // Header only: no drawing order restored.
    Reading h;
    le::ReadLayoutRecords(h.target(), records, "a.rp5", true, false);
    EXPECT_EQ(h.layout.BandOrder(le::kHeaderBand), (std::vector<std::string>{"SPrt11", "SPrt12", "SPrt14"}));
}

TEST(LayoutReader, HostileRecordsAreBoundedAndChangeNothing) {
    TempDir dir;
    // Two kinds of bad value are told apart. A band or layout that does not exist drops the
    // object, since it has no place to go. A value of the object itself that is out of range is
    // replaced, and the object stays.
    const struct {
        const char* what;
        std::string record;
        std::size_t objects;
    } cases[] = {
        {"255 rule-grid columns", LayoutRecordBytes(225, 8).u8(1, 1).u8(3, 1).u8(63, 255).u8(65, 0), 1},
        {"band 9", LayoutRecordBytes(225, 4).u8(1, 9).u8(8, 1), 0},
        {"layout 0", LayoutRecordBytes(225, 6).u8(1, 1).u8(2, 0), 0},
        {"shape kind, alignment out of range",
         LayoutRecordBytes(225, 4).u8(1, 1).u8(8, 1).u8(148, 77).u8(99, 200), 1},
        {"picture out of its folder", LayoutRecordBytes(225, 5).u8(1, 1).u8(5, 1).str(41, "../x.bmp"), 1},
        {"detail grid of 255 columns, 0 rows",
         LayoutRecordBytes(225, 10).u8(2, 2).u8(3, 1).u8(33, 255).u8(34, 0), 1},
    };
    for (const auto& c : cases) {
        Reading r;
        le::ReadLayoutRecords(r.target(), headerAnd({c.record}), (dir / "a.rp5").string(), false, false);
        EXPECT_EQ(r.layout.ComponentCount(), c.objects) << c.what;
    }
    // The same records are read together in one file to look at what was put in place of the bad
    // values.
    Reading r;
    le::ReadLayoutRecords(r.target(),
                          headerAnd({LayoutRecordBytes(225, 8).u8(1, 1).u8(3, 1).u8(63, 255),
                                     LayoutRecordBytes(225, 4).u8(1, 1).u8(8, 1).u8(148, 77),
                                     LayoutRecordBytes(225, 5).u8(1, 1).u8(5, 1).str(41, "../x.bmp"),
                                     LayoutRecordBytes(225, 10).u8(2, 2).u8(3, 1).u8(33, 3).u8(34, 0),
                                     LayoutRecordBytes(225, 10)
                                         .u8(1, 1)
                                         .i16(2, -1)
                                         .i16(4, 300)
                                         .i16(6, 1)
                                         .i16(8, 500)
                                         .i16(10, 600)
                                         .i16(12, 700)
                                         .i16(20, 24)
                                         .i16(22, 25)
                                         .i16(24, 26)}),
                          (dir / "a.rp5").string(), false, false);
    // 255 columns are cut to 20, an unknown shape kind becomes a rectangle, and a row count of 0
    // becomes 1.
    EXPECT_EQ(r.layout.Find<printables::TZELineGridEx>("GPrt11")->ColCount(), 20);
    EXPECT_EQ(r.layout.Find<printables::TZEShapeEx>("SPrt11")->Shape(), printables::zesRectangle);
    // The name is kept as stored, so that saving the layout again does not lose it, while no
    // picture is loaded for it.
    EXPECT_EQ(r.layout.Find<printables::TZEImageEx>("IPrt11")->FileName(), "../x.bmp");
    const auto* grid = r.layout.Find<printables::TZEMeisaiGridEx>("MPrt11");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->GetColItemNo(0), -1);
    EXPECT_EQ(grid->GetColItemNo(1), 26);  // only index 1 of -1, 300, 1 lies in the grid
    // The width and item come from the third slot of the column record, which names column 1: 700
    // tenths are 70 mm. Skipping the first two slots must not shift the third into their place.
    EXPECT_DOUBLE_EQ(grid->GetColWidth(1), 70.0);

    // A truncated file is refused whole.
    const fs::path file = dir / "cut.rp5";
    le::LayoutDocument layout;
    place<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, {0, 0, 10, 10});
    le::WriteLayoutFile(layout, file.string());
    std::string bytes = readBytes(file);
    // Three bytes less make the length no multiple of 225. The reader must refuse it before
    // creating the shape from the records that are still whole.
    bytes.resize(bytes.size() - 3);
    writeBytes(file, bytes);
    Reading cut;
    EXPECT_THROW(le::ReadLayoutFile(cut.target(), file.string()), le::LayoutFileError);
    EXPECT_EQ(cut.layout.ComponentCount(), 0u);
}

TEST(LayoutReader, DamagedFilesNeverReadOutOfBounds) {
    // One object of each stored class goes into the intact file, so the changed bytes reach each
    // of the record decoders.
    le::LayoutDocument layout;
    place<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, {0, 0, 10, 10});
    place<printables::TZELabelEx>(layout, "KPrt126", le::kDetailBand, {0, 0, 10, 10});
    place<printables::TZELineGridEx>(layout, "GPrt12", le::kFooterBand, {0, 0, 100, 10});
    auto& grid = place<printables::TZEMeisaiGridEx>(layout, "MPrt13", le::kDetailBand, {0, 0, 400, 80});
    grid.SetColText(1, "摘要");
    place<printables::TZEHiroiGrid>(layout, "HPrt14", le::kDetailBand, {0, 0, 400, 80});
    std::string good;
    for (const std::string& r : le::LayoutFileRecords(layout, true, 500, false)) {
        good += r;
    }
    // The seed is fixed, so a failing round can be repeated with the same bytes.
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const std::string bad = testsupport::MutatedBytes(random, good);
        std::vector<std::string> records;
        // The changes may alter the length. A remainder shorter than a record is left out, because
        // ReadLayoutRecords takes whole records; incomplete files are tested through
        // ReadLayoutFile.
        for (std::size_t at = 0; at + 225 <= bad.size(); at += 225) {
            records.push_back(bad.substr(at, 225));
        }
        Reading r;
        try {
            le::ReadLayoutRecords(r.target(), records, "a.rp5", false, false);
        } catch (const le::LayoutFileError&) {
            EXPECT_EQ(r.layout.ComponentCount(), 0u);
        }
    }
}

TEST(LayoutReader, MoreThan10000ObjectsOfOnePrefixAreRefused) {
    std::vector<std::string> records;
    for (int n = 0; n < 1430; ++n) {  // 10010 shapes
        LayoutRecordBytes r(225, 4);
        for (std::size_t i = 0; i < 7; ++i) {
            // All seven slots of the record are filled, each with band 1 and layout 1, so 1430
            // records give 10010 shapes.
            r.u8(1 + i, 1).u8(8 + i, 1);
        }
        records.push_back(r);
    }
    Reading r;
    place<printables::TZEShapeEx>(r.layout, "SPrt11", le::kHeaderBand, {0, 0, 10, 10});
    EXPECT_THROW(le::ReadLayoutRecords(r.target(), headerAnd(records), "many.rp5", false, false),
                 le::LayoutFileError);
    // The one shape placed before is still alone: the number of objects is checked before the
    // first of them is created.
    EXPECT_EQ(r.layout.ComponentCount(), 1u);
    // 9999 more fit beside the one there.
    records.resize(1428);
    records.push_back(LayoutRecordBytes(225, 4).u8(1, 1).u8(8, 1).u8(2, 1).u8(9, 1).u8(3, 1).u8(10, 1));
    le::ReadLayoutRecords(r.target(), headerAnd(records), "many.rp5", false, false);
    EXPECT_EQ(r.layout.ComponentCount(), 10000u);
    EXPECT_TRUE(r.layout.Exists("SPrt110000"));
}

TEST(LayoutReader, PastedObjectsArePulledIntoTheirBand) {
    // A4 portrait with 10 mm margins: the band is 190 mm = 718 px wide; the estimate's detail band
    // shows 5 rows of 10 mm, of which the first (38 px) is usable.
    Reading r;
    r.state.CurrentLayout = 2;
    r.state.CurrentBand = le::kDetailBand;
    le::LayoutDocument clip;
    // The first text ends at 1980, beyond the band's 1900, and is moved left to 1900 - 100 = 1800.
    // Its top of 100 is already below the first row, so it goes to 0. The second ends at 70 + 30 =
    // 100, exactly at the row's edge, and is left alone.
    place<printables::TZELabelEx>(clip, "LPrt11", le::kHeaderBand, {1880, 100, 100, 30});
    place<printables::TZELabelEx>(clip, "LPrt12", le::kHeaderBand, {10, 70, 100, 30});
    place<printables::TZELineGridEx>(clip, "GPrt13", le::kHeaderBand, {0, 100, 400, 30});
    auto records = le::LayoutFileRecords(clip, false, 500, false);
    records.erase(records.begin(), records.begin() + 4);
    le::ReadLayoutRecords(r.target(), records, "temp001.dat", false, true);
    // Names are given anew with the digit of layout 2 and the smallest free number, so GPrt13
    // becomes GPrt21.
    ASSERT_EQ(r.state.Selection, (std::vector<std::string>{"LPrt21", "LPrt22", "GPrt21"}));
    EXPECT_EQ(r.layout.BandOf("LPrt21"), le::kDetailBand);
    EXPECT_EQ(le::GetObjectSize(*r.layout.Find("LPrt21")), (le::Box{1800, 0, 100, 30}));
    EXPECT_EQ(le::GetObjectSize(*r.layout.Find("LPrt22")), (le::Box{10, 70, 100, 30}));
    const auto* rules = r.layout.Find<printables::TZELineGridEx>("GPrt21");
    // A rule grid spans all rows of the detail band instead of fitting into one: 5 rows of 100
    // tenths make its height 500.
    EXPECT_EQ(le::GetObjectSize(*rules), (le::Box{0, 0, 400, 500}));
    EXPECT_EQ(rules->RowCount(), 5);
}

TEST(LayoutReader, PicturesFromTheLayoutsFolder) {
    TempDir dir;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "LOGO.JPG").string()), "JPG"));
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "mark.bmp").string()), "BMP"));
    Reading r;
    // The stored name logo.jpeg has to lead to LOGO.JPG on disk, which takes both the common
    // extension for pictures that are not bitmaps and a search that ignores case.
    const auto records = headerAnd({LayoutRecordBytes(225, 5)
                                        .u8(1, 1)
                                        .u8(5, 1)
                                        .str(41, "logo.jpeg")
                                        .u8(2, 1)
                                        .u8(6, 1)
                                        .str(73, "mark.bmp")
                                        .u8(3, 1)
                                        .u8(7, 1)
                                        .str(105, "gone.bmp")});
    le::ReadLayoutRecords(r.target(), records, (dir / "a.rp5").string(), false, false);
    const auto* logo = r.layout.Find<printables::TZEImageEx>("IPrt11");
    const auto* mark = r.layout.Find<printables::TZEImageEx>("IPrt12");
    const auto* gone = r.layout.Find<printables::TZEImageEx>("IPrt13");
    ASSERT_TRUE(logo && mark && gone);
    EXPECT_FALSE(logo->Picture().isNull());
    EXPECT_FALSE(mark->Picture().isNull());
    // A missing picture does not stop the read. The object is created without an image and
    // remembers the full path where it was looked for.
    EXPECT_TRUE(gone->Picture().isNull());
    EXPECT_EQ(gone->FileName(), (dir / "gone.bmp").string());
}

// Forty-eight pictures naming one photograph of 4000 x 3000 pixels: one decoding shared by all of
// them, within an address space far below 48 copies (2.2 GB); missing pictures are listed once each.
TEST(LayoutReader, APictureFileIsReadOnceForAllObjectsNamingIt) {
    TempDir dir;
    ASSERT_TRUE(testsupport::WriteJpeg((dir / "photo.jpg").string(), {4000, 3000}));
    std::vector<std::string> objects;
    for (int r = 0; r < 12; ++r) {
        LayoutRecordBytes pictures(225, 5);
        for (int i = 0; i < 4; ++i) {
            // Twelve records with four pictures each make the 48 objects. Each slot of the
            // parallel arrays is filled, with the names 32 bytes apart.
            pictures.u8(1 + i, 1).u8(5 + i, 1).i16(25 + 2 * i, 500).i16(33 + 2 * i, 375);
            pictures.str(41 + 32 * i, "PHOTO.jpg").u8(173 + i, 1);
        }
        objects.push_back(pictures);
    }
    objects.push_back(LayoutRecordBytes(225, 5)
                          .u8(1, 1)
                          .u8(5, 1)
                          .str(41, "gone.bmp")
                          .u8(2, 2)
                          .u8(6, 1)
                          .str(73, "gone.bmp")
                          .u8(3, 1)
                          .u8(7, 1)
                          .str(105, "../x.bmp"));
    Reading r;
    le::PictureNotes notes;
    le::ReadTarget target = r.target();
    // The reader fills the notes through this pointer, so they are declared outside the block and
    // live on for the checks.
    target.pictureNotes = &notes;
    {
        testsupport::AddressSpaceLimit limit(400);
        le::ReadLayoutRecords(target, headerAnd(objects), (dir / "a.rp5").string(), false, false);
    }
    std::set<qint64> decoded;
    int photos = 0;
    for (const auto& item : r.layout.Components()) {
        const auto* picture = dynamic_cast<const printables::TZEImageEx*>(item->Object.get());
        if (picture != nullptr && !picture->Picture().isNull()) {
            ++photos;
            // Qt gives copies that share their pixel data the same cache key, while a separate
            // decoding gets its own. One key in the set therefore means that the photograph was
            // decoded once.
            decoded.insert(picture->Picture().cacheKey());
            EXPECT_EQ(picture->FileName(), (dir / "photo.jpg").string());
        }
    }
    EXPECT_EQ(photos, 48);
    EXPECT_EQ(decoded.size(), 1u);
    // gone.bmp is named by two objects and listed once, in the order of first appearance. The name
    // leading out of the folder is reported as missing as well.
    EXPECT_EQ(notes.Missing, (std::vector<std::string>{"gone.bmp", "../x.bmp"}));
    EXPECT_TRUE(notes.Unreadable.empty());
    EXPECT_EQ(le::PictureNotesMessage(notes),
              "次の画像ファイルが見つかりません。画像は表示も印刷もされません。\r\n  gone.bmp\r\n  ../x.bmp");
}

// 3,000 detail grids pasted at once: each drops the items an earlier grid prints, the check costing
// each grid its own columns (the time is in bench/bench_layoutread).
TEST(LayoutReader, ThousandsOfPastedGridsDropTheItemsOfEarlierOnes) {
    std::vector<std::string> records;
    for (int g = 0; g < 3000; ++g) {
        records.push_back(
            LayoutRecordBytes(225, 10).u8(1, 0).u8(2, 1).u8(3, 1).i16(8, 400).i16(10, 80).u8(33, 3).u8(34,
                                                                                                       1));
        // Every grid carries items 5 and 26, with 26 twice. The second grid alone has 27 in its
        // last column, an item nobody printed before.
        records.push_back(LayoutRecordBytes(225, 10)
                              .u8(1, 1)
                              .i16(2, 0)
                              .i16(4, 1)
                              .i16(6, 2)
                              .i16(8, 100)
                              .i16(10, 100)
                              .i16(12, 100)
                              .i16(20, 5)
                              .i16(22, 26)
                              .i16(24, g == 1 ? 27 : 26));
    }
    Reading r;
    place<printables::TZEMeisaiGridEx>(r.layout, "MPrt11", le::kHeaderBand, {0, 0, 400, 80})
        .SetColItemNo(0, 5);
    r.state.CurrentLayout = 1;
    {
        testsupport::AddressSpaceLimit limit(1024);
        le::ReadLayoutRecords(r.target(), records, "temp001.dat", false, true);
    }
    ASSERT_EQ(r.state.Selection.size(), 3000u);
    auto items = [&r](const std::string& name) {
        const auto* grid = r.layout.Find<printables::TZEMeisaiGridEx>(name);
        return std::vector<int>{grid->GetColItemNo(0), grid->GetColItemNo(1), grid->GetColItemNo(2)};
    };
    // The first grid keeps both columns with 26: the comparison is with other grids, not with the
    // grid's own columns. The second loses 26 to the first and keeps 27. By the last grid all its
    // items are taken.
    EXPECT_EQ(items(r.state.Selection[0]), (std::vector<int>{-1, 26, 26}));  // 5 is the layout's grid's
    EXPECT_EQ(items(r.state.Selection[1]), (std::vector<int>{-1, -1, 27}));
    EXPECT_EQ(items(r.state.Selection[2999]), (std::vector<int>{-1, -1, -1}));
}

// Page values a file holds beyond what the page dialog lets a user type are put right after the
// read, each named with its value; a file within them passes untouched.
TEST(LayoutReader, PageValuesOfAFileAreHeldToThePageDialogsChecks) {
    auto read = [](const std::function<void(LayoutRecordBytes&)>& values) {
        // A4, 10 mm margins, layout 1: header 60 mm, detail 8 mm, 25 rows, footer 20 mm.
        LayoutRecordBytes h(225, 0);
        h.i16(1, 500).u8(3, '1').i16(4, 1).i16(10, 100).i16(12, 100).i16(14, 100).i16(16, 100);
        h.i16(18, 600).i16(26, 80).i16(30, 200).i16(35, 25).i16(20, 600).i16(28, 80).i16(32, 200).i16(37, 25);
        // The case's values are written over the baseline, so each one changes just the fields it
        // names.
        values(h);
        Reading r;
        le::ReadLayoutRecords(r.target(), {h}, "a.rp5", false, false);
        // The repair is a separate step after the read. It corrects the page design in place and
        // returns one message for each correction.
        const std::vector<std::string> notes = le::RepairReadPageValues(r.layout);
        return std::pair{r.layout.Page, notes};
    };
    // An emptied value can have a consequence with a message of its own: without a width the
    // custom paper has no size, so the paper falls back to A4. A band too long for the paper is
    // reported but its height is not said to be changed.
    const struct {
        const char* what;
        std::function<void(LayoutRecordBytes&)> values;
        std::vector<std::string> notes;
    } cases[] = {
        {"fits", [](LayoutRecordBytes&) {}, {}},
        {"negative custom page",
         [](LayoutRecordBytes& h) { h.i16(4, 10).i16(6, -32768).i16(8, 2970); },
         {"ｶｽﾀﾑ用紙 横 の値「-3276.8」は使えないため、空にしました。",
          "ｶｽﾀﾑ用紙の大きさがないため、用紙を A4 にしました。"}},
        {"negative margin",
         [](LayoutRecordBytes& h) { h.i16(12, -50); },
         {"余白 上 の値「-5」は使えないため、空にしました。"}},
        {"32767 rows",
         [](LayoutRecordBytes& h) { h.i16(35, 32767); },
         {"ﾚｲｱｳﾄ 1 の明細の行数 32767 は用紙に収まらないため、24 にしました。"}},
        {"negative rows",
         [](LayoutRecordBytes& h) { h.i16(37, -3); },
         {"ﾚｲｱｳﾄ 2 の明細の行数 の値「-3」は使えないため、空にしました。"}},
        {"band longer than the paper",
         [](LayoutRecordBytes& h) { h.i16(30, 32767); },
         {"ﾚｲｱｳﾄ 1 のﾌｯﾀｰ 3276.7 mm は用紙の長さ 294 mm を超えています。"}},
    };
    for (const auto& c : cases) {
        const auto [page, notes] = read(c.values);
        EXPECT_EQ(notes, c.notes) << c.what;
        // PageValuesOf is the conversion a save goes through and throws on unusable values.
        // Passing it shows that a repaired page can be written again. The capture gives the
        // structured binding a plain name for the lambda.
        EXPECT_NO_THROW(le::PageValuesOf([&values = page] {
            le::LayoutDocument d;
            d.Page = values;
            return d;
        }()))
            << c.what;
    }
    const auto [custom, notes] = read([](LayoutRecordBytes& h) { h.i16(4, 10).i16(6, -32768).i16(8, 2970); });
    EXPECT_EQ(custom.cPgSize, 1);
    EXPECT_EQ(custom.ePgWidth, "");
    const auto [rows, rowNotes] = read([](LayoutRecordBytes& h) { h.i16(35, 32767); });
    // 294 mm less 20 mm of margins, 60 mm of header and 20 mm of footer: 24 rows of 8 mm.
    EXPECT_EQ(rows.LayoutTable[0][le::kRowsColumn], "24");
}

// ---- the oldest format ----

TEST(LegacyLayout, WriterKeepsLayoutsOneAndTwoAndItemsTo169) {
    le::LayoutDocument layout;
    // Layout 5 has a name and a shape, which the newer formats would write. Here both must be left
    // out, as the format knows two layouts.
    layout.Page.LayoutTable[4] = {"五", "10", "10", "10", "10", "5", ""};
    place<printables::TZEShapeEx>(layout, "SPrt51", le::kHeaderBand, {0, 0, 10, 10});
    place<printables::TZELabelEx>(layout, "KPrt1200", le::kHeaderBand, {0, 0, 10, 10});
    place<printables::TZELabelEx>(layout, "KPrt1169", le::kHeaderBand, {0, 0, 10, 10});
    // A text 3 mm down the detail title of layout 1, under a 40 mm page header.
    place<printables::TZELabelEx>(layout, "LPrt12", le::kTitleBand, {20, 30, 100, 40});
    auto& image = place<printables::TZEImageEx>(layout, "IPrt13", le::kFooterBand, {0, 0, 10, 10});
    image.SetFileName("/somewhere/logo.jpeg");
    for (int n = 4; n <= 10; ++n) {
        place<printables::TZEShapeEx>(layout, "SPrt2" + std::to_string(n), le::kDetailBand, {0, 0, 10, 10});
    }
    const auto records = le::LegacyLayoutFileRecords(layout, false);
    for (const std::string& r : records) {
        EXPECT_EQ(r.size(), 193u);
    }
    // The header names version 202 at 139. Measures such as the one at 40 are single-precision
    // millimetres here, not 16-bit tenths.
    EXPECT_EQ(i16(records[0], 139), 202);
    EXPECT_FLOAT_EQ(f32(records[0], 40), 50.0f);  // header and detail title
    EXPECT_EQ(u8(records[4], 0), 9);
    const auto items = ofKind(records, 7);
    ASSERT_EQ(items.size(), 1u);
    // Of the two items, 169 is the last number the format takes; 200 is dropped, and the slot
    // after 169 stays unused.
    EXPECT_EQ(u8(items[0], 55), 169);
    EXPECT_EQ(u8(items[0], 2), 0);
    const auto texts = ofKind(records, 6);
    ASSERT_EQ(texts.size(), 1u);
    // The format has no detail title band of its own. Its height is added to the page header, and
    // the text moves there with its top counted from the page header's top: 40 + 3 = 43 mm.
    EXPECT_EQ(u8(texts[0], 1), 1);
    EXPECT_FLOAT_EQ(f32(texts[0], 7), 43.0f);
    const auto pictures = ofKind(records, 5);
    ASSERT_EQ(pictures.size(), 1u);
    // Folder and extension are removed from the picture's name, so the reader has to supply an
    // extension again.
    EXPECT_EQ(pictures[0].substr(55, 5), std::string("logo\0", 5));
    // Seven shapes of layout 2: six and one; layout 5's shape is not written.
    const auto shapes = ofKind(records, 4);
    ASSERT_EQ(shapes.size(), 2u);
    // A shape record holds six shapes, with the bands from byte 1. Byte 6 is the sixth slot, still
    // in use, and the seventh shape opens the next record.
    EXPECT_EQ(u8(shapes[0], 6), 2);
    EXPECT_EQ(u8(shapes[1], 1), 2);
    EXPECT_EQ(u8(shapes[1], 2), 0);
}

TEST(LegacyLayout, WriterExpandsDetailGridsAndConvertsBorders) {
    le::LayoutDocument layout;
    auto& grid = place<printables::TZEMeisaiGridEx>(layout, "MPrt11", le::kHeaderBand, {0, 0, 400, 80});
    grid.SetColCount(3);
    for (int c = 0; c < 3; ++c) {
        grid.SetColWidth(c, 20.0);
    }
    grid.SetColItemNo(0, 169);
    grid.SetColItemNo(1, 200);
    grid.SetColText(2, "計");
    auto& rules = place<printables::TZELineGridEx>(layout, "GPrt12", le::kHeaderBand, {0, 0, 400, 80});
    rules.SetColCount(4);
    rules.SetColPos(0, 120);
    // The format has no detail grid either, so the grid is taken apart: its columns become a print
    // item and a text, its lines a rule grid. The last argument is the screen resolution at which
    // the pixel positions were set.
    const auto records = le::LegacyLayoutFileRecords(layout, false, 120);
    const auto items = ofKind(records, 7);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(u8(items[0], 55), 169);
    EXPECT_EQ(u8(items[0], 2), 0);  // item 200 not expanded
    ASSERT_EQ(ofKind(records, 6).size(), 1u);
    const auto grids = ofKind(records, 8);
    ASSERT_EQ(grids.size(), 2u);
    // The detail grid: borders at the column sums (20 and 40 mm at 96 dpi).
    EXPECT_EQ(u8(grids[0], 79), 3);
    // Positions are stored in pixels at 96 dpi: 20 mm are 75.6 px and 40 mm are 151.2 px.
    EXPECT_EQ(i16(grids[0], 87), 76);
    EXPECT_EQ(i16(grids[0], 89), 151);
    // The rule grid: 120 px on a 120-dpi screen is 96 px stored.
    EXPECT_EQ(u8(grids[1], 79), 4);
    EXPECT_EQ(i16(grids[1], 87), 96);

    // Read back on a 120-dpi screen: 120 px again.
    TempDir dir;
    const fs::path file = dir / "a.mrp";
    le::WriteLegacyLayoutFile(layout, file.string(), false, 120);
    Reading r;
    auto target = r.target();
    // The resolution has to be set on this copy before reading. With the default of the Reading,
    // the stored 96 px would stay 96 instead of becoming 120.
    target.ppi = 120;
    le::ReadLegacyLayoutFile(target, file.string());
    const auto* read = r.layout.Find<printables::TZELineGridEx>("GPrt12");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetColPos(0), 120);
}

std::vector<std::string> legacyFile(int version, std::vector<std::string> objects) {
    std::vector<std::string> records;
    // The detail height at 36 and the page header height at 40 are floats in millimetres, while
    // the footer at 190 is a 16-bit count of tenths. The version is a parameter because the
    // meaning of several fields depends on it.
    records.push_back(LayoutRecordBytes(193, 0)
                          .i16(1, 1)
                          .f32(11, 12.35f)
                          .i16(32, 5)
                          .f32(36, 8.0f)
                          .f32(40, 40.0f)
                          .u8(138, '1')
                          .i16(139, version)
                          .i16(190, 125));
    records.insert(records.end(), objects.begin(), objects.end());
    return records;
}

void writeRecords(const fs::path& file, const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& r : records) {
        bytes += r;
    }
    writeBytes(file, bytes);
}

TEST(LegacyLayout, ReaderByVersion) {
    TempDir dir;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "logo.bmp").string()), "BMP"));
    // The drawing places are 5 for the first shape, 1 for the second and 3 for the picture, so
    // they differ from the order of creation. The print item has its yen and comma flags stored as
    // 0, to see whether they are used.
    const std::vector<std::string> objects = {
        LayoutRecordBytes(193, 4)
            .u8(1, 1)
            .u8(7, 1)
            .f32(13, 12.35f)
            .f32(61, 10)
            .f32(85, 10)
            .u8(169, 6)
            .i16(181, 5)
            .u8(2, 4)
            .u8(8, 2)
            .f32(41, 3.0f)
            .i16(183, 1),
        LayoutRecordBytes(193, 5).u8(1, 1).u8(4, 1).str(55, "logo").i16(157, 3),
        LayoutRecordBytes(193, 7).u8(1, 3).u8(4, 1).u8(55, 14).u8(181, 0).u8(184, 0),
        LayoutRecordBytes(193, 9).u8(1, 1),
    };
    // The same bytes are read under four versions. The stored footer counts in version 202 and not
    // in 200, the stored item flags from 200 on, and the drawing places in 199 but not in 100.
    const struct {
        int version;
        const char* footer;
        bool catalogueFlags;
        bool ordered;
    } versions[] = {{100, "10", true, false},
                    {199, "10", true, true},
                    {200, "10", false, true},
                    {202, "12.5", false, true}};
    for (const auto& v : versions) {
        const fs::path file = dir / ("v" + std::to_string(v.version) + ".mrp");
        writeRecords(file, legacyFile(v.version, objects));
        Reading r;
        le::ReadLegacyLayoutFile(r.target(), file.string());
        const le::PageDesign& p = r.layout.Page;
        // 12.35 as a single is 12.3500004: 124 tenths.
        EXPECT_EQ(p.eYohaku1, "12.4") << v.version;
        EXPECT_EQ(p.LayoutTable[0][le::kFooterColumn], v.footer) << v.version;
        // The header has one detail height, which the reader gives to layout 2 as well.
        EXPECT_EQ(p.LayoutTable[1][le::kDetailColumn], "8") << v.version;
        EXPECT_FALSE(p.CbGHead);
        EXPECT_TRUE(p.cRuiKu);
        const auto* shape = r.layout.Find<printables::TZEShapeEx>("SPrt11");
        ASSERT_NE(shape, nullptr) << v.version;
        EXPECT_EQ(le::GetObjectSize(*shape).left, 124);
        EXPECT_EQ(shape->Pen().width, 0);
        // The band-4 shape of layout 2 lies on the page header with its Top kept.
        EXPECT_EQ(r.layout.BandOf("SPrt22"), le::kHeaderBand);
        EXPECT_EQ(le::GetObjectSize(*r.layout.Find("SPrt22")).top, 30);
        const auto* logo = r.layout.Find<printables::TZEImageEx>("IPrt11");
        ASSERT_NE(logo, nullptr);
        EXPECT_FALSE(logo->Picture().isNull());
        const auto* item = r.layout.Find<printables::TZELabelEx>("KPrt114");
        ASSERT_NE(item, nullptr);
        // Below version 200 the flags come from what the item is, so item 14 gets both although
        // the file says 0.
        EXPECT_EQ(item->Yen(), v.catalogueFlags) << v.version;
        EXPECT_EQ(item->Kanma(), v.catalogueFlags) << v.version;
        const std::vector<std::string> byZ = {"IPrt11", "SPrt11"};
        const std::vector<std::string> byCreation = {"SPrt11", "IPrt11"};
        // By place, SPrt22 with 1 is rearmost; by creation, SPrt11 is. The loop after it leaves
        // SPrt22 out, so the remaining pair shows the reversal by itself.
        EXPECT_EQ(r.layout.BandOrder(le::kHeaderBand)[0], v.ordered ? "SPrt22" : "SPrt11") << v.version;
        std::vector<std::string> header;
        for (const std::string& n : r.layout.BandOrder(le::kHeaderBand)) {
            if (n != "SPrt22") {
                header.push_back(n);
            }
        }
        EXPECT_EQ(header, v.ordered ? byZ : byCreation) << v.version;
    }
}

// The oldest format's pictures are read with the others of the file: an auto-sized one keeps the
// size the file stores, a name found nowhere is listed once.
TEST(LegacyLayout, PicturesKeepTheirStoredSizeAndMissingOnesAreListed) {
    TempDir dir;
    QImage logo(4, 3, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString((dir / "logo.bmp").string()), "BMP"));
    LayoutRecordBytes pictures(193, 5);
    for (int i = 0; i < 3; ++i) {
        pictures.u8(1 + i, 1).u8(4 + i, 1).f32(31 + 4 * i, 10.0f).f32(43 + 4 * i, 10.0f);
        // The picture's name has no extension in this format. The reader finds logo as logo.bmp,
        // and it reports the missing one under the name gone.bmp, once for its two objects.
        pictures.str(55 + 32 * i, i == 0 ? "logo" : "gone").u8(151 + i, 1);
    }
    const fs::path file = dir / "a.mrp";
    writeRecords(file, legacyFile(202, {pictures}));
    Reading r;
    le::PictureNotes notes;
    auto target = r.target();
    target.pictureNotes = &notes;
    le::ReadLegacyLayoutFile(target, file.string());
    const auto* read = r.layout.Find<printables::TZEImageEx>("IPrt11");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Picture().size(), QSize(4, 3));
    EXPECT_EQ(read->Width(), 38);  // 10 mm at 96 dpi, not the picture's 4 pixels
    EXPECT_EQ(notes.Missing, std::vector<std::string>{"gone.bmp"});
}

// A file without a header record is no layout: an empty file and bytes of another kind are refused
// naming the file, in every format, and the document stays as it was.
TEST(LayoutReader, FilesWithoutHeaderRecordAreRefused) {
    TempDir dir;
    std::mt19937 random(93);
    auto noise = [&random](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        // A first byte of 0 would mark a header record, so it is set to something else. The
        // remaining bytes are random but repeatable, and the sizes below are whole multiples of
        // the record length, so the length is not what causes the refusal.
        bytes[0] = 0x37;
        return bytes;
    };
    // The third case has a proper record kind and version but a report kind that does not exist.
    // It counts as having no header.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.rp5", ""},
        {"noise.rp5", noise(225 * 4)},
        {"kind.rp5", std::string(LayoutRecordBytes(225, 0).i16(1, 500).u8(3, 'x'))},
        {"noise.rp1", noise(207 * 3)},
        {"empty.mrp", ""},
        {"noise.mrp", noise(193 * 5)},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        writeBytes(file, c.bytes);
        Reading r;
        // The document holds an object and a changed margin before the read, so that both a
        // cleared layout and an overwritten page design would show.
        place<printables::TZEShapeEx>(r.layout, "SPrt11", le::kHeaderBand, {0, 0, 10, 10});
        r.layout.Page.eYohaku1 = "7";
        try {
            // Each format has its own entry point, and the extension picks it. The message has to
            // be the same from all three.
            const std::string ext = file.extension().string();
            if (ext == ".mrp") {
                le::ReadLegacyLayoutFile(r.target(), file.string());
            } else if (ext == ".rp1") {
                le::ReadCompactLayoutFile(r.target(), file.string());
            } else {
                le::ReadLayoutFile(r.target(), file.string());
            }
            ADD_FAILURE() << c.name << " was read";
        } catch (const le::LayoutFileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "レイアウトファイルではありません（ヘッダーレコードがありません）: " + file.string());
        }
        EXPECT_EQ(r.layout.ComponentCount(), 1u) << c.name;
        EXPECT_EQ(r.layout.Page.eYohaku1, "7") << c.name;
    }
}

TEST(LegacyLayout, DamagedFilesNeverReadOutOfBounds) {
    TempDir dir;
    le::LayoutDocument layout;
    place<printables::TZEShapeEx>(layout, "SPrt11", le::kHeaderBand, {0, 0, 10, 10});
    place<printables::TZELabelEx>(layout, "KPrt126", le::kDetailBand, {0, 0, 10, 10});
    place<printables::TZELabelEx>(layout, "LPrt12", le::kFooterBand, {0, 0, 10, 10});
    place<printables::TZELineGridEx>(layout, "GPrt13", le::kFooterBand, {0, 0, 100, 10});
    // The path has no extension in the stored record, but the picture is included so that its
    // decoder also receives changed bytes. There is no detail or take-off grid here.
    place<printables::TZEImageEx>(layout, "IPrt14", le::kFooterBand, {0, 0, 100, 10}).SetFileName("a.bmp");
    std::string good;
    for (const std::string& r : le::LegacyLayoutFileRecords(layout, false)) {
        good += r;
    }
    const fs::path file = dir / "a.mrp";
    std::mt19937 random(1215);
    for (int round = 0; round < 200; ++round) {
        // The changed bytes go through a real file, so a length that no longer fits the record
        // size is tested along with the contents.
        writeBytes(file, testsupport::MutatedBytes(random, good));
        Reading r;
        try {
            le::ReadLegacyLayoutFile(r.target(), file.string());
        } catch (const le::LayoutFileError&) {
            EXPECT_EQ(r.layout.ComponentCount(), 0u);
        }
    }
}

TEST(LayoutFileStep, GeneratorOutputIsTheRecordsAsTheyAre) {
    TempDir dir;
    // The records come from a text description kept with the default layouts, so the case covers
    // the path from description to file without a LayoutDocument in between.
    const auto records = le::LayoutRecordsFromDescription(readBytes(
        fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts" / "estimate-a4.txt"));
    ASSERT_GT(records.size(), 3u);
    const fs::path file = dir / "見積書A4.rp5";
    le::WriteLayoutRecords(records, file.string());
    std::string expected;
    for (const std::string& r : records) {
        expected += r;
    }
    // The file is the records one after another, with nothing before, between or after them.
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(LayoutRules, SharedWithTheEngine) {
    // 12.35 as a float lies just above the half and gives 124. Negative halves go away from zero,
    // so -0.05 gives -1. Values too large stop at the 16-bit limit, and a value that is no number
    // becomes 0 instead of an undefined conversion.
    EXPECT_EQ(le::tenthsOfMM(12.35f), 124);
    EXPECT_EQ(le::tenthsOfMM(-0.05f), -1);
    EXPECT_EQ(le::tenthsOfMM(1e9f), 32767);
    EXPECT_EQ(le::tenthsOfMM(std::numeric_limits<float>::quiet_NaN()), 0);
    // A bitmap's extension is kept in the case it was written. Any other extension becomes jpg,
    // judged by the last one, and a name without an extension gets jpg too.
    EXPECT_EQ(le::pictureFileName("logo.bmp"), "logo.bmp");
    EXPECT_EQ(le::pictureFileName("logo.BMP"), "logo.BMP");
    EXPECT_EQ(le::pictureFileName("logo.Bmp.png"), "logo.Bmp.jpg");
    EXPECT_EQ(le::pictureFileName("logo"), "logo.jpg");
    // The first part of the key decides, then the place as a number, so the later names b and a
    // have no say while the places differ.
    EXPECT_TRUE((le::ZKey{1, 9, "b"} < le::ZKey{1, 10, "a"}));
    EXPECT_TRUE((le::ZKey{1, 10, "a"} < le::ZKey{2, 0, "a"}));
    EXPECT_FALSE(le::validBand(0));
    EXPECT_TRUE(le::validBand(4));
    EXPECT_FALSE(le::validDesign(8));
}

}  // namespace
