/*
 * Exports estimates as B5 landscape workbooks, a cover followed by detail pages, and checks what a
 * reader of the file would see. A test first changes options in job_ or rows in the database, then
 * run() writes the workbook and returns a JSON dump, from which the checks pick cells, merges,
 * rules, heights and breaks of one sheet. Edits stay in force for later runs within the same test,
 * so their order matters. The cell addresses hang together: the cover takes rows 1 to 28 and, with
 * page breaks on, a detail page takes 26 rows. The last test walks through the whole layout table
 * instead of this one layout.
 */
#include "export/excelb5landscapecover.h"

#include <gtest/gtest.h>

#include "export/excellayouts.h"
#include "tests/export/excel_layout_fixture.h"

using namespace exports;
using namespace testsupport;

namespace {

// Index into kExcelLayouts, the same numbering the last test uses when it passes i to runLayout.
// Reordering that table means changing this number too.
constexpr int kB5Cover = 6;

// Helpers for changing the input before an export and for reading single cell properties after it.
// The readers take a sheet from the dump, never the live job, so a sheet kept from an earlier run
// still shows that run's result.
class ExcelB5CoverTest : public ExcelLayoutFixture {
protected:
    // Finds one row by its key and posts the given fields in a single edit. It returns nothing
    // because ASSERT_TRUE can only be used in a function returning void; the key is printed when
    // no row matches.
    void editRow(db::Table& t, const char* key, const db::Value& value, const Values& values) {
        // Has to be read before open(), since afterwards the table is active in either case.
        const bool wasOpen = t.active();
        t.open();
        ASSERT_TRUE(t.locate(key, value)) << key;
        t.edit();
        for (const auto& [name, v] : values) {
            t.field(name).setValue(v);
        }
        t.post();
        // Closes only what this call opened, so a table that was already in use stays open for its
        // other user.
        if (!wasOpen) {
            t.close();
        }
    }
    void setHeader(const Values& values) { editRow(dbm_->TblKen, "fMisNo", kEstimate, values); }
    // Print header 5 supplies the texts of item 1, as LongItemCarriesOverThreePages shows: once
    // its foot texts are emptied, item 1's pages fall back to the dialog's.
    void setPrintHeader(const Values& values) { editRow(dbm_->TblPrh, "fCD", 5, values); }

    QJsonObject run() { return runLayout(kB5Cover); }

    // Reads any text property of a cell: "format" for the number format, "h" and "v" for
    // alignment, or a side such as "bottom" for its rule. A side without a rule compares equal to
    // an empty string.
    static std::string format(const QJsonObject& s, const char* ref, const char* key) {
        return Str(XlsxCell(s, ref).value(key));
    }
    static double size(const QJsonObject& s, const char* ref) {
        return XlsxCell(s, ref).value("size").toDouble();
    }
    // Both tests are needed: Qt reports a missing key as undefined, which is not the same as a
    // stored null. A cell holding an empty string still counts as having a value.
    static bool hasValue(const QJsonObject& s, const char* ref) {
        return !XlsxCell(s, ref).value("value").isNull() && !XlsxCell(s, ref).value("value").isUndefined();
    }
};

// A cell as the reader sees it: its text, font size and horizontal alignment.
struct Shown {
    // Cell address, also printed on failure to tell the table's entries apart.
    const char* ref;
    // Text as displayed, so an amount is given with its separators, as in "12,000".
    const char* value;
    double size;
    // Empty when the cell has no horizontal alignment of its own.
    const char* h;
};

// Uses EXPECT rather than ASSERT, so one wrong cell does not hide the others in the list. Sizes
// are compared exactly, and an entry without alignment requires that the cell has none.
void expectShown(const QJsonObject& s, std::initializer_list<Shown> cells) {
    for (const Shown& c : cells) {
        const QJsonObject cell = XlsxCell(s, c.ref);
        EXPECT_TRUE(ShownAs(s, c.ref, c.value));
        EXPECT_EQ(cell.value("size").toDouble(), c.size) << c.ref;
        EXPECT_EQ(Str(cell.value("h")), c.h) << c.ref;
    }
}

// The cover from the fixture's unchanged data, with merging on. Several texts are expected in a
// different cell from the one they are written to, because a merge shows only its first cell: the
// title is written to H1 and appears in E1 through E1:J1.
TEST_F(ExcelB5CoverTest, CoverPage) {
    const QJsonObject dump = run();
    const QJsonObject s = XlsxSheet(dump, 0);
    // The texts written inside a merge show in its first cell with their own font and alignment.
    expectShown(s, {
                       {"E1", "御見積書", 26, "center"},
                       {"K1", "令和6年4月1日", 11, "right"},
                       {"B3", "東京商事", 14, ""},
                       {"B4", "営業部 御中", 14, ""},
                       {"B5", "下記の通りお見積り申し上げます。", 10, ""},
                       {"B12", "No.", 11, "right"},
                       {"C12", "A-001", 11, "left"},
                       {"E8", "金　　額", 12, ""},
                       {"E9", "消 費 税", 12, ""},
                       {"E10", "合　　計", 14, ""},
                       {"E20", "株式会社", 11, "center"},
                       {"E21", "ゾルテ設備", 14, "center"},
                       {"E22", "代表取締役　山本", 11, "center"},
                       {"D24", "〒100-0001", 10, "right"},
                       {"F24", "東京都千代田区1-1", 11, "center"},
                       {"G25", "ゾルテビル3F", 11, "center"},
                       {"E26", "TEL 03-1111", 10, "center"},
                       {"H26", "FAX 03-2222", 11, "center"},
                       {"F27", "担当：", 11, "right"},
                       {"G27", "山田", 11, ""},
                       {"C13", "工事名", 11, ""},
                       {"E13", "本社改修", 11, ""},
                       {"C14", "工事場所", 11, ""},
                       {"E14", "東京都港区", 11, ""},
                   });
    EXPECT_FALSE(hasValue(s, "H1")) << "moved into the merge's first cell";
    EXPECT_FALSE(hasValue(s, "B1")) << "no page number on the cover";
    // 12345 at 10 %, rounded half up.
    const std::pair<const char*, double> amounts[] = {{"G8", 12345}, {"G9", 1235}, {"G10", 13580}};
    // Compares the stored numbers and checks their format separately. The tax is 12345 × 0.1 =
    // 1234.5, which becomes 1235, and the total adds the rounded tax: 12345 + 1235 = 13580.
    for (const auto& [ref, value] : amounts) {
        EXPECT_EQ(XlsxCell(s, ref).value("value").toDouble(), value) << ref;
        EXPECT_EQ(format(s, ref, "format"), kCoverAmountFormat) << ref;
    }
    EXPECT_EQ(size(s, "G8"), 16);
    EXPECT_EQ(size(s, "G10"), 20);
    for (const char* m : {"E1:J1", "B3:G3", "B7:G7", "G8:I8", "G10:I10", "E20:J20", "D24:E24", "F24:J24",
                          "G25:J25", "E26:G26", "H26:J26", "G27:I27", "E13:J13", "E18:J18"}) {
        EXPECT_TRUE(merged(s, m)) << m;
    }
    // Rules under the customer, the amounts and the conditions.
    EXPECT_EQ(format(s, "G4", "bottom"), "medium");
    EXPECT_EQ(format(s, "I10", "bottom"), "thin");
    EXPECT_EQ(format(s, "C13", "bottom"), "thin");
    EXPECT_EQ(format(s, "J18", "bottom"), "thin");
    // Inside a merge the reader sees its first cell's format, which the moved text brings along.
    for (const char* ref : {"B3", "B7", "C12", "E18", "E20", "E22", "F24", "G25", "G27"}) {
        // "@" is Excel's text format, which keeps digits such as those of an estimate number or an
        // address from being read as numbers.
        EXPECT_EQ(format(s, ref, "format"), "@") << ref;
    }
    EXPECT_EQ(s.value("images").toArray().size(), 3);
    // A break is stored as the number of the last row above it, so 28 puts row 29 at the top of
    // the next page.
    EXPECT_EQ(s.value("rowBreaks").toArray().first().toInt(), 28) << "the cover's page ends above row 29";
    const QJsonObject heights = s.value("heights").toObject();
    const std::pair<const char*, double> rows[] = {{"1", 30.75},  {"4", 17.25},  {"7", 15},     {"10", 27},
                                                   {"13", 18},    {"18", 18},    {"21", 18.75}, {"23", 8},
                                                   {"24", 14.25}, {"27", 14.25}, {"28", 0}};
    for (const auto& [row, height] : rows) {
        EXPECT_EQ(heights.value(row).toDouble(), height) << "row " << row;
    }
    // A width is stored with the cell padding of 5 pixels of a 7-pixel character.
    const QJsonObject widths = s.value("widths").toObject();
    const std::pair<const char*, double> columns[] = {{"A", 1.13}, {"B", 14.25}, {"C", 10.75}, {"D", 1.75},
                                                      {"E", 9},    {"F", 6},     {"G", 8.5},   {"H", 4},
                                                      {"I", 11},   {"J", 13.5},  {"K", 26.5}};
    for (const auto& [col, width] : columns) {
        // For column A this expects 1.13 + 0.714 = 1.844. Half a pixel is 1/14, about 0.071 of a
        // character, so the tolerance of 0.08 just covers rounding to whole pixels.
        EXPECT_NEAR(widths.value(col).toDouble(), width + 5.0 / 7, 0.08) << col;
    }
    EXPECT_EQ(s.value("paper").toInt(), 13);
    EXPECT_EQ(Str(s.value("orientation")), "landscape");
    const QJsonObject margins = s.value("margins").toObject();
    // Margins are kept in inches while the layout counts in points, 72 to the inch: 34 points are
    // about 0.472 inches.
    EXPECT_DOUBLE_EQ(margins.value("top").toDouble(), 34 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("left").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("right").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("bottom").toDouble(), 28 / 72.0);
    // Reads the saved workbook itself instead of the dump, so it needs a run() before it.
    EXPECT_EQ(XlsxHeaderFooterMargins(job_.fileName, 0), (std::pair<double, double>{0, 0}));
    expectGolden(dump, "excel_b5_landscape_cover");
}

// Three exports that build on each other: first without the second customer line and the company,
// then with a company lacking a postcode, then the same in speed mode.
TEST_F(ExcelB5CoverTest, CoverWithoutSecondCustomerLineCompanyOrPostcode) {
    withoutSecondCustomerLine();
    withoutCompany();
    const QJsonObject s = XlsxSheet(run(), 0);
    EXPECT_FALSE(hasValue(s, "B3"));
    // With only one customer line, the name moves down to row 4 and takes the 御中 that otherwise
    // follows the second line, leaving row 3 empty.
    EXPECT_TRUE(ShownAs(s, "B4", "東京商事 御中"));
    for (int r = 20; r <= 26; ++r) {
        for (const char* col : {"D", "E", "F", "G", "H", "I"}) {
            const std::string ref = col + std::to_string(r);
            EXPECT_FALSE(hasValue(s, ref.c_str())) << ref;
        }
    }
    // The company block loses its merges along with its texts, while the person in charge in row
    // 27 does not depend on the company and stays.
    EXPECT_FALSE(merged(s, "E20:J20"));
    EXPECT_EQ(s.value("images").toArray().size(), 3) << "the seal boxes stay";
    EXPECT_TRUE(ShownAs(s, "F27", "担当："));
    EXPECT_TRUE(ShownAs(s, "G27", "山田"));

    // Brings a company back, but with its postcode emptied. The 〒 mark is still written, followed
    // by blanks.
    job_.window.fSyaCD = 1;
    editRow(dbm_->TblSya, "fCD", 1, {{"fYubin", ""}});
    EXPECT_TRUE(ShownAs(XlsxSheet(run(), 0), "D24", "〒        "));
    // The postcode is still empty from the edit above. With D24:E24 no longer merged, the text
    // stays in E24 instead of showing in D24.
    job_.options.speed1 = true;
    EXPECT_TRUE(ShownAs(XlsxSheet(run(), 0), "E24", "〒        ")) << "unmerged: where it was written";
}

// Four ways of reading the header's stored sums at 5 %. Mode 1 takes fKin as the net amount and
// adds 500; mode 2 takes fKin as including tax, so 10500 splits into 10000 and 500; mode 3 has
// only fSouKin to go on and gets the same split from the rate, 10500 / 1.05 = 10000. Mode 0 shows
// zeros although all three sums are filled.
TEST_F(ExcelB5CoverTest, CoverAmountsByTaxMode) {
    struct Case {
        const char* zSyori;
        double kin, zei, souKin;
        double amount, tax, total;
    };
    const Case cases[] = {
        {"1", 10000, 0, 0, 10000, 500, 10500},
        {"2", 10500, 500, 0, 10000, 500, 10500},
        {"3", 0, 0, 10500, 10000, 500, 10500},
        {"0", 10500, 500, 10500, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Sets all five fields on each pass, so no case inherits a sum from the one before.
        setHeader(
            {{"fZSyori", c.zSyori}, {"fZRitsu", 5}, {"fKin", c.kin}, {"fZei", c.zei}, {"fSouKin", c.souKin}});
        const QJsonObject s = XlsxSheet(run(), 0);
        EXPECT_EQ(XlsxCell(s, "G8").value("value").toDouble(), c.amount) << "mode " << c.zSyori;
        EXPECT_EQ(XlsxCell(s, "G9").value("value").toDouble(), c.tax) << "mode " << c.zSyori;
        EXPECT_EQ(XlsxCell(s, "G10").value("value").toDouble(), c.total) << "mode " << c.zSyori;
    }
}

// Speed mode leaves out the merges except those of the three amounts. Texts therefore stay in the
// cells they were written to, and their formats stay with them.
TEST_F(ExcelB5CoverTest, SpeedModeMergesOnlyTheAmounts) {
    job_.options.speed1 = true;
    const QJsonObject s = XlsxSheet(run(), 0);
    // Array comparison is exact and ordered, so an additional merge fails too. G10 stands before
    // G8 because the ranges are sorted as text.
    EXPECT_EQ(s.value("merges").toArray(), (QJsonArray{"G10:I10", "G8:I8", "G9:I9"}));
    EXPECT_TRUE(ShownAs(s, "H1", "御見積書")) << "the texts stay where they are written";
    EXPECT_TRUE(ShownAs(s, "H20", "株式会社"));
    EXPECT_EQ(format(s, "H20", "format"), "@");
    // E20 and F24 have the text format on the merged cover only because the moved text brings it
    // along; here nothing is moved into them.
    EXPECT_NE(format(s, "E20", "format"), "@");
    EXPECT_NE(format(s, "F24", "format"), "@");
    EXPECT_EQ(format(s, "B32", "h"), "left") << "the name heading";
    EXPECT_TRUE(ShownAs(s, "H30", "内訳明細書"));
}

// Two items on consecutive pages below the cover. Item 0's total is its lines, 27,732, plus the
// tax line, 2,773, which makes 30,505; adding the subtotal as well would count the lines twice and
// give 58,237.
TEST_F(ExcelB5CoverTest, DetailPagesOfTwoItems) {
    // Adds a third line to item 1, shown in row 61. Its amount is deliberately not quantity times
    // price, which would be 1543.2, so the check proves that the stored amount is printed.
    // Together with the 12,000 already there it gives the total 1,246,567.
    line(1, 3, 0, "数値", "1.25", "m", "1234.56", "1234567", "");
    const QJsonObject s = XlsxSheet(run(), 0);
    // Item 0: its page below the cover with the full head; no print header found for it.
    expectShown(s, {
                       {"K29", "P. 1", 11, "right"},
                       {"E30", "内訳明細書", 24, "center"},
                       {"B33", "電気工事", 11, ""},
                       {"J33", "12,000", 11, ""},
                       {"B34", "配管 VP20", 11, ""},
                       {"G34", "12.5", 11, ""},
                       {"I34", "1,234.6", 11, ""},
                       {"I36", "別途", 11, ""},
                       {"J36", "お見積", 11, ""},
                       {"B37", "《機械設備》", 11, ""},
                       {"J38", "27,732", 11, ""},
                       {"J39", "2,773", 11, ""},
                       {"B53", "合　　計", 11, "center"},
                       // Kinds 7 and 4 count; the comment, the heading line and the subtotal do not.
                       {"J53", "30,505", 11, ""},
                   });
    EXPECT_FALSE(hasValue(s, "G38")) << "a subtotal has no quantity";
    EXPECT_FALSE(hasValue(s, "J37")) << "an item-name line has no amount";
    EXPECT_EQ(s.value("heights").toObject().value("30").toDouble(), 28.5);
    EXPECT_TRUE(merged(s, "E30:J30"));
    EXPECT_TRUE(merged(s, "B31:C31"));
    // Item 1: numbered on, with its print header's title, headings and total text.
    expectShown(s, {
                       {"K55", "P. 2", 11, "right"},
                       {"E56", "電気明細", 24, "center"},
                       {"B57", "電気工事", 11, ""},
                       {"B58", "品名", 11, "center"},
                       {"G58", "数量", 11, "center"},
                       {"H58", "単位", 11, "center"},
                       {"I58", "単価", 11, "center"},
                       {"J58", "金額", 11, "center"},
                       {"K58", "備考", 11, "center"},
                       {"B59", "ケーブル CV8sq", 11, ""},
                       {"K59", "屋内", 11, ""},
                       {"G61", "1.25", 11, ""},
                       {"I61", "1,234.6", 11, ""},
                       {"J61", "1,234,567", 11, ""},
                       {"B79", "電気合計", 11, "center"},
                       {"J79", "1,246,567", 11, ""},
                   });
    // Each detail page spans 26 rows: page number, title, name, headings, 20 body rows, foot and
    // one spare row. Rows 29 to 54 hold item 0 and rows 55 to 80 item 1, and the last page ends
    // with a break too.
    EXPECT_EQ(s.value("rowBreaks").toArray(), (QJsonArray{28, 54, 80}));
    // The page block: B:F merged from the heading row to the foot row, rules, heights, formats.
    EXPECT_TRUE(merged(s, "B58:F58"));
    EXPECT_TRUE(merged(s, "B78:F78"));
    EXPECT_TRUE(merged(s, "B79:F79"));
    const std::tuple<const char*, const char*, const char*> edges[] = {
        {"B58", "top", "thin"},    {"K58", "right", "thin"},  {"G58", "left", "hair"},
        {"K78", "left", "hair"},   {"B59", "left", "thin"},   {"K78", "right", "thin"},
        {"B77", "bottom", "hair"}, {"K77", "bottom", "hair"}, {"B79", "top", "thin"},
        {"K79", "bottom", "thin"}, {"J79", "left", "hair"},   {"K79", "left", "hair"},
    };
    for (const auto& [ref, side, style] : edges) {
        EXPECT_EQ(format(s, ref, side), style) << ref << " " << side;
    }
    // Neighbouring cells share an edge, so the thin rule on top of B79 already draws this line.
    EXPECT_EQ(format(s, "B78", "bottom"), "") << "the last body row's bottom is the foot's box";
    for (const char* ref : {"B58", "L58", "L79", "J70"}) {
        EXPECT_EQ(format(s, ref, "v"), "center") << ref;
    }
    for (const char* ref : {"B59", "H79", "K70"}) {
        EXPECT_EQ(format(s, ref, "format"), "@") << ref;
    }
    // The amount column must not be text, unlike the name and remark columns checked above.
    EXPECT_NE(format(s, "J70", "format"), "@");
    const QJsonObject heights = s.value("heights").toObject();
    EXPECT_EQ(heights.value("58").toDouble(), 18.75);
    EXPECT_EQ(heights.value("79").toDouble(), 18.75);
    // Row 80 is the spare row below the foot and keeps the default height.
    EXPECT_FALSE(heights.contains("80"));
}

TEST_F(ExcelB5CoverTest, LongItemCarriesOverThreePages) {
    plainLines(1, 45);
    const QJsonObject s = XlsxSheet(run(), 0);
    // Page 2 (58 heading): lines 1-20; page 3: carry-in and lines 21-39; page 4: carry-in,
    // lines 40-45 and the total at the fixed foot, 21 rows below each heading row.
    expectShown(s, {
                       {"B59", "品目1", 11, ""},
                       {"B78", "品目20", 11, ""},
                       {"B79", "前頁より", 11, "center"},
                       {"J79", "21,000", 11, ""},
                       {"K81", "P. 3", 11, "right"},
                       {"B85", "前葉より", 11, "center"},
                       {"J85", "21,000", 11, ""},
                       {"B86", "品目21", 11, ""},
                       {"B104", "品目39", 11, ""},
                       {"B105", "前頁より", 11, "center"},
                       {"J105", "78,000", 11, ""},
                       {"K107", "P. 4", 11, "right"},
                       {"B111", "前葉より", 11, "center"},
                       {"J111", "78,000", 11, ""},
                       {"B117", "品目45", 11, ""},
                       {"B131", "電気合計", 11, "center"},
                       {"J131", "103,500", 11, ""},
                   });
    // The last page holds only six lines, in rows 112 to 117. The foot does not move up to them
    // but stays in row 131, 21 rows below the headings in row 110.
    for (int r = 118; r <= 130; ++r) {
        const std::string ref = "B" + std::to_string(r);
        EXPECT_FALSE(hasValue(s, ref.c_str())) << ref;
    }
    EXPECT_EQ(s.value("rowBreaks").toArray(), (QJsonArray{28, 54, 80, 106, 132}));

    // Without a carry-in text every page holds 20 lines; without the print header's own foot
    // texts the dialog's stand.
    job_.options.zenyo.clear();
    setPrintHeader({{"fMoji1", ""}, {"fMoji2", ""}});
    const QJsonObject plain = XlsxSheet(run(), 0);
    expectShown(plain, {
                           {"B79", "次　葉　繰　越", 11, "center"},
                           {"B85", "品目21", 11, ""},
                           {"B104", "品目40", 11, ""},
                           {"B105", "次　葉　繰　越", 11, "center"},
                           {"J105", "82,000", 11, ""},
                           {"B111", "品目41", 11, ""},
                           {"B131", "合　　計", 11, "center"},
                       });
}

// With page breaks off, a block is only as long as its lines. Item 0 has its headings in row 32,
// seven lines in rows 33 to 39 and its foot in row 40, instead of row 53 on a full page.
TEST_F(ExcelB5CoverTest, WithoutPageBreaksOneBlockPerItem) {
    job_.options.pageBreak = false;
    const QJsonObject s = XlsxSheet(run(), 0);
    EXPECT_TRUE(ShownAs(s, "E30", "内訳明細書"));
    EXPECT_TRUE(ShownAs(s, "B39", "消費税"));
    EXPECT_TRUE(ShownAs(s, "B40", "合　　計")) << "the foot directly below the last line";
    EXPECT_TRUE(ShownAs(s, "J40", "30,505"));
    EXPECT_FALSE(hasValue(s, "B41"));
    EXPECT_FALSE(hasValue(s, "B42"));
    EXPECT_TRUE(ShownAs(s, "E43", "電気明細")) << "two empty rows between the blocks";
    EXPECT_TRUE(ShownAs(s, "B45", "品名"));
    EXPECT_TRUE(ShownAs(s, "B48", "電気合計"));
    // Page numbers would stand in the row above each title, here rows 29 and 43 - 1 = 42. Without
    // pages there is nothing to number.
    for (const char* ref : {"K29", "K42"}) {
        EXPECT_FALSE(hasValue(s, ref)) << ref;
    }
    EXPECT_EQ(s.value("rowBreaks").toArray(), (QJsonArray{28})) << "only the cover's break";
}

// Item 1 gets a sheet of its own, with the same page block starting at row 1. Its rows are those
// of DetailPagesOfTwoItems less 54: the headings move from 58 to 4, the foot from 79 to 25 and the
// break from 80 to 26. Page numbers run on across sheets, hence P. 2.
TEST_F(ExcelB5CoverTest, SheetPerItem) {
    job_.options.sheetPerItem = true;
    const QJsonObject dump = run();
    ASSERT_EQ(dump.value("sheets").toArray().size(), 2);
    const QJsonObject first = XlsxSheet(dump, 0);
    EXPECT_TRUE(ShownAs(first, "E30", "内訳明細書")) << "item 0 stays below the cover";
    const QJsonObject second = XlsxSheet(dump, 1);
    EXPECT_TRUE(ShownAs(second, "K1", "P. 2"));
    EXPECT_TRUE(ShownAs(second, "E2", "電気明細"));
    EXPECT_TRUE(ShownAs(second, "B3", "電気工事"));
    EXPECT_TRUE(ShownAs(second, "B4", "品名"));
    EXPECT_TRUE(ShownAs(second, "B25", "電気合計"));
    EXPECT_EQ(second.value("rowBreaks").toArray(), (QJsonArray{26}));
    EXPECT_EQ(second.value("paper").toInt(), 13) << "every sheet set up";
    // Widths belong to a sheet, not to the workbook, so the second sheet needs its own.
    EXPECT_NEAR(second.value("widths").toObject().value("K").toDouble(), 26.5 + 5.0 / 7, 0.08);
    EXPECT_EQ(XlsxHeaderFooterMargins(job_.fileName, 1), (std::pair<double, double>{0, 0}));
}

// Where the detail pages take their title from. Choice 0 uses the typed text, even when it is
// empty; 1 repeats the cover's title; 2 takes the print header's title, with 内訳明細書 for item 0,
// which has no print header; -1 gives that standard title to both items.
TEST_F(ExcelB5CoverTest, PageTitleByTitleChoice) {
    struct Case {
        int hyodai;
        const char* typed;
        const char* item0;
        const char* item1;
    };
    const Case cases[] = {
        {0, "", "", ""},
        {0, "追加工事", "追加工事", "追加工事"},
        {1, "", "御見積書", "御見積書"},
        {2, "", "内訳明細書", "電気明細"},
        {-1, "", "内訳明細書", "内訳明細書"},
    };
    for (const Case& c : cases) {
        job_.options.hyodai = c.hyodai;
        // Set on every pass, so the text typed for one case does not reach the next.
        job_.options.hyodaiText = c.typed;
        const QJsonObject s = XlsxSheet(run(), 0);
        EXPECT_TRUE(ShownAs(s, "E30", c.item0)) << c.hyodai << " " << c.typed;
        EXPECT_TRUE(ShownAs(s, "E56", c.item1)) << c.hyodai << " " << c.typed;
    }
}

// Every layout of the dialog writes a workbook whose sheets all have the layout's paper and
// orientation.
TEST_F(ExcelB5CoverTest, EveryLayoutWritesItsPaper) {
    // Gives each workbook a second sheet, so that page setup applied to the first sheet alone
    // would be noticed.
    job_.options.sheetPerItem = true;
    for (int i = 0; i < kExcelLayoutCount; ++i) {
        const ExcelLayout& layout = kExcelLayouts[static_cast<std::size_t>(i)];
        // Stops before the export is tried for a layout that has no writer, and names its index.
        ASSERT_TRUE(excelWriter(layout.writer)) << "no writer for layout " << i;
        const QJsonArray sheets = runLayout(i).value("sheets").toArray();
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        ASSERT_EQ(sheets.size(), 2) << i;
        for (const QJsonValue& ws : sheets) {
            EXPECT_EQ(ws.toObject().value("paper").toInt(), layout.paper) << i;
            EXPECT_EQ(Str(ws.toObject().value("orientation")),
                      layout.orientation == sheet::Orientation::Landscape ? "landscape" : "portrait")
                << i;
        }
    }
}

}  // namespace
