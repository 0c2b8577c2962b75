/*
 * Exports one estimate through the B5 portrait, landscape and split landscape layouts and checks
 * the workbook that comes out. A test first changes job options or database records, then calls
 * runLayout, and reads cells, merges, sizes and page breaks from the JSON dump it returns; a
 * change made after that call is not in the dump. Most page tests fill item 0 through plainLines,
 * where line n has the amount n × 100, so carried sums can be worked out by hand. Expected cells
 * are absolute addresses, so one row more or less on a page moves the addresses on the pages after
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "export/excelframe.h"
#include "platform/sheet/workbook.h"
#include "tests/export/excel_layout_fixture.h"

using namespace testsupport;

// A namespace of its own: the test program is built as one unit with the other layouts' tests.
namespace excelb5_test {

// These numbers select the layout in runLayout. Portrait has its own page geometry, while the two
// landscape layouts share theirs and differ in the columns B to D of the item lines.
constexpr int kB5Portrait = 4;
constexpr int kB5Landscape = 5;
constexpr int kB5LandscapeSplit = 7;

// Pairs a cell address with the text the cell has to show, grouping included, such as "15,300". An
// empty value asserts that the cell shows nothing.
struct CellText {
    const char* ref;
    std::string value;
};

// Goes on after a mismatch, so one run reports all wrong cells of a list. For a merged range the
// address has to be the top left cell, whichever cell the layout wrote to.
void expectTexts(const QJsonObject& sheet, const std::vector<CellText>& cells) {
    for (const CellText& c : cells) {
        EXPECT_TRUE(ShownAs(sheet, c.ref, c.value));
    }
}

// A column width as the file stores it: whole pixels of 7 a character plus 5 of padding, in
// 1/256 of a character.
double storedWidth(double width) {
    // Adding 0.5 before trunc rounds to the nearest pixel. A width of 10.5 gives 73.5 + 0.5 = 74
    // pixels, 79 with the padding, and 79 / 7 × 256 = 2889.14 is cut to 2889, which is stored as
    // 11.28515625. Comparing with 10.5 itself would fail.
    const double pixels = std::trunc(width * 7 + 0.5) + 5;
    return std::trunc(pixels / 7 * 256) / 256;
}

// A row height that was not set reads as the sheet's default.
double heightOf(const QJsonObject& sheet, const char* row) {
    // The inner default is evaluated first and used when the row has no entry, so a test can ask
    // for 13.5 without caring whether the layout set it or left the row alone. Tests that do care
    // look in "heights" directly.
    return sheet.value("heights").toObject().value(row).toDouble(sheet.value("defaultRow").toDouble());
}

// A cell in the workbook's own style is stored as no cell: it has the workbook's font size.
double sizeOf(const QJsonObject& sheet, const char* ref) {
    // Without the fallback a missing cell would read as size 0, and a cell that is right because
    // it needs no style of its own would fail.
    return XlsxCell(sheet, ref).value("size").toDouble(sheet::kDefaultFontSize);
}

// Adds database edits to the shared fixture, which supplies the job, the database and runLayout.
// The two aliases below only give portrait and landscape tests separate suite names; both run on
// this same class.
class B5LayoutTest : public ExcelLayoutFixture {
protected:
    // Sets fields of the line `gyoNo` of item `kouNo`.
    void setLine(int kouNo, int gyoNo, const Values& values) {
        // The line has to exist already. Where plainLines is used as well it must run first,
        // because it replaces the item's lines and would discard what was set here. Line numbers
        // start at 1.
        db::Table& t = dbm_->TblMei;
        t.open();
        // On a failed search the assertion leaves the helper before edit(), so the values cannot
        // end up in whichever record happens to be current.
        ASSERT_TRUE(t.locate("fMisNo;fKouNo;fGyoNo", {kEstimate, kouNo, gyoNo}));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        // The edit is posted and the table closed before the helper returns, so the table is not
        // left in edit mode when the layout runs.
        t.post();
        t.close();
    }
    // Works like setLine on the estimate's single header record, found by its number alone. Fields
    // that are not named keep the fixture's values, so a test that depends on a tax rate or mode
    // has to set it or rely on the fixture's.
    void setHeader(const Values& values) {
        db::Table& t = dbm_->TblKen;
        t.open();
        ASSERT_TRUE(t.locate("fMisNo", kEstimate));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        t.close();
    }
};

using B5PortraitTest = B5LayoutTest;
using B5LandscapeTest = B5LayoutTest;

// Compares the complete dump with a stored reference, which catches changes no other test looks
// at. The tests that follow pin single rules, so that a failure also tells which rule broke.
TEST_F(B5PortraitTest, WholeWorkbookMatchesReference) {
    expectGolden(runLayout(kB5Portrait), "excel_b5_portrait");
}

TEST_F(B5PortraitTest, SetUpAndCoverOfTheFirstSheet) {
    // The dump is kept for the whole test, but the header and footer margins further down are read
    // from job_.fileName, which exists only once this call has written the workbook.
    const QJsonObject dump = runLayout(kB5Portrait);
    const QJsonObject s = XlsxSheet(dump, 0);
    EXPECT_EQ(s.value("paper").toInt(), 13);
    EXPECT_EQ(Str(s.value("orientation")), "portrait");
    const QJsonObject margins = s.value("margins").toObject();
    // The dump holds margins in inches; times 72 they become points, the unit of the expected 28
    // and 57. The tolerance absorbs the division and multiplication by 72.
    EXPECT_NEAR(margins.value("left").toDouble() * 72, 28, 1e-6);
    EXPECT_NEAR(margins.value("right").toDouble() * 72, 28, 1e-6);
    EXPECT_NEAR(margins.value("top").toDouble() * 72, 57, 1e-6);
    EXPECT_NEAR(margins.value("bottom").toDouble() * 72, 57, 1e-6);
    EXPECT_EQ(testsupport::XlsxHeaderFooterMargins(job_.fileName, 0), std::make_pair(0.0, 0.0));
    // The expected widths are the characters the layout asks for. storedWidth turns them into what
    // the file holds, so this table can be compared with the layout directly.
    const QJsonObject widths = s.value("widths").toObject();
    const std::pair<const char*, double> expectedWidths[] = {{"B", 10.5}, {"C", 17.5}, {"D", 10},  {"E", 7.5},
                                                             {"F", 4},    {"G", 7.5},  {"H", 14.5}};
    for (const auto& [col, width] : expectedWidths) {
        EXPECT_DOUBLE_EQ(widths.value(col).toDouble(), storedWidth(width)) << col;
    }
    const QJsonObject heights = s.value("heights").toObject();
    const std::pair<const char*, double> expectedHeights[] = {{"1", 13.5},  {"2", 26.25}, {"3", 14.25},
                                                              {"4", 15.75}, {"9", 18},    {"10", 17.25},
                                                              {"11", 21},   {"18", 13.5}};
    for (const auto& [row, height] : expectedHeights) {
        EXPECT_DOUBLE_EQ(heights.value(row).toDouble(), height) << row;
    }
    EXPECT_EQ(heightOf(s, "19"), 13.5);
    EXPECT_EQ(heightOf(s, "20"), 13.5);

    expectTexts(s, {{"H1", "P. 1"},          {"C2", "御見積書"},  // written in D2, shown by the merge C2:G2
                    {"H2", "令和6年4月1日"}, {"B4", "東京商事"},
                    {"B5", "営業部 御中"},   {"G4", "No."},
                    {"H4", "A-001"},         {"B6", "下記の通りお見積り申し上げます。"},
                    {"B9", "金　　額"},      {"B10", "消費税"},
                    {"B11", "合　　計"},     {"E8", "株式会社"},
                    {"E9", "ゾルテ設備"},    {"E10", "代表取締役　山本"},
                    {"D11", "〒100-0001"},   {"E11", "東京都千代田区1-1"},
                    {"G12", "ゾルテビル3F"}, {"E13", "TEL 03-1111 FAX 03-2222"},
                    {"F14", "担当："},       {"G14", "山田"},
                    {"B15", "工事名"},       {"C15", "本社改修"},
                    {"B16", "工事場所"},     {"C16", "東京都港区"}});
    // Amount, tax and total as numbers (tax mode 1, 10 %, rounded half up).
    EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), 12345);
    EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), 1235);
    EXPECT_EQ(XlsxCell(s, "C11").value("value").toDouble(), 13580);
    const std::pair<const char*, double> sizes[] = {
        {"C2", 22}, {"B4", 12}, {"B5", 12}, {"B11", 12}, {"C9", 15},  {"C10", 14}, {"C11", 18},
        {"E9", 14}, {"D11", 9}, {"E13", 9}, {"C15", 11}, {"B15", 10}, {"B6", 10},  {"H2", 10}};
    for (const auto& [ref, size] : sizes) {
        EXPECT_EQ(sizeOf(s, ref), size) << ref;
    }
    EXPECT_EQ(Str(XlsxCell(s, "D11").value("h")), "right");
    EXPECT_EQ(Str(XlsxCell(s, "F14").value("h")), "right");
    for (const char* range : {"C2:G2", "B4:D4", "B5:D5", "B8:D8", "E8:H8", "E11:H11", "G12:H12", "E13:H13",
                              "G14:H14", "C15:E15", "C20:E20"}) {
        EXPECT_TRUE(merged(s, range)) << range;
    }
    // Three seal boxes at 225 pt from the top, 320, 356 and 392 pt from the left.
    EXPECT_EQ(s.value("images").toArray().size(), 3);
    // "@" is the text format: without it, something typed later into such a cell that looks like a
    // number or a date would be converted. B8 and C20 are included although no text is expected in
    // them here.
    for (const char* ref : {"B4", "B8", "H4", "E8", "E11", "G12", "G14", "C15", "C20"}) {
        EXPECT_EQ(Str(XlsxCell(s, ref).value("format")), "@") << ref;
    }
    EXPECT_EQ(Str(XlsxCell(s, "B5").value("bottom")), "medium");
    EXPECT_EQ(Str(XlsxCell(s, "C11").value("bottom")), "thin");
    // The box of conditions ends with the rule under row 19. Row 20 below it is merged but has no
    // rule, so the pair of checks fixes where the box stops.
    EXPECT_EQ(Str(XlsxCell(s, "E19").value("bottom")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "E20").value("bottom")), "");
}

TEST_F(B5PortraitTest, SeventeenLinesFillTheFirstPageAndAnEighteenthCarriesOn) {
    // 17 is the exact capacity of the first page: 1 + 2 + … + 17 = 153, hence 15,300 in the foot.
    // No carry label may appear yet, and the next page belongs to item 1.
    plainLines(0, 17);
    QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    // Lines 1 to 17 in rows 22 to 38, the total of item 0 in row 39.
    expectTexts(
        s, {{"B22", "品目1"}, {"B38", "品目17"}, {"B39", "合　　計"}, {"H39", "15,300"}, {"H41", "P. 2"}});
    EXPECT_EQ(s.value("rowBreaks").toArray().first().toInt(), 40);  // above row 41

    plainLines(0, 18);
    s = XlsxSheet(runLayout(kB5Portrait), 0);
    expectTexts(s, {{"B39", "次　葉　繰　越"},
                    {"H39", "15,300"},
                    {"H41", "P. 2"},
                    {"C42", "内訳明細書"},
                    {"B44", ""},  // no print header for item 0: empty headings
                    {"B45", "前葉より"},
                    {"H45", "15,300"},
                    {"B46", "品目18"},
                    {"H46", "1,800"},
                    {"B75", "合　　計"},
                    {"H75", "17,100"},
                    {"H77", "P. 3"},
                    {"B79", ""},  // the link line to item 1 went with item 0's lines
                    {"B80", "品名"},
                    {"B81", "ケーブル CV8sq"},
                    {"B111", "電気合計"},
                    {"H111", "12,000"}});
    EXPECT_EQ(sizeOf(s, "C42"), 22);
    EXPECT_DOUBLE_EQ(s.value("heights").toObject().value("42").toDouble(), 26.25);
    EXPECT_TRUE(merged(s, "C42:G42"));
    EXPECT_TRUE(merged(s, "B43:C43"));
    const QJsonArray breaks = s.value("rowBreaks").toArray();
    // ASSERT rather than EXPECT, because the entries are read by index next. The first page has 40
    // rows and later ones 36 each, which puts the breaks after rows 40, 76 and 112; the last page
    // is closed by a break too.
    ASSERT_EQ(breaks.size(), 3);
    EXPECT_EQ(breaks.at(1).toInt(), 76);
    EXPECT_EQ(breaks.at(2).toInt(), 112);
}

TEST_F(B5PortraitTest, WithoutCarryInLabelThePageHoldsThirtyLinesAndFeetStillCarry) {
    // With the label cleared, its row goes to an item line, so a later page holds 30 lines in rows
    // 45 to 74 instead of 29. 31 lines beyond the first page are therefore the smallest number
    // that reaches a third page.
    job_.options.zenyo.clear();
    plainLines(0, 17 + 31);
    const QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    expectTexts(s, {{"B39", "次　葉　繰　越"},
                    {"H39", "15,300"},
                    {"B45", "品目18"},
                    {"B74", "品目47"},
                    {"B75", "次　葉　繰　越"},
                    {"H75", "112,800"},
                    {"B81", "品目48"},
                    {"B111", "合　　計"},
                    {"H111", "117,600"}});
}

TEST_F(B5PortraitTest, PageRowsFormatsAndRules) {
    const QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    // Item 0: heading 21, lines 22-28, foot 39.
    for (int row = 21; row <= 39; ++row) {
        const std::string r = std::to_string(row);
        EXPECT_TRUE(merged(s, ("B" + r + ":D" + r).c_str())) << row;
        EXPECT_DOUBLE_EQ(s.value("heights").toObject().value(QString::number(row)).toDouble(), 18.75) << row;
    }
    // Row 40 lies between the foot and the page break and is left without a height of its own. The
    // landscape layouts do set theirs.
    EXPECT_FALSE(s.value("heights").toObject().contains("40"));
    // The foot of 30,505 is 27,732 from row 27 plus 2,773 from row 28, so the lines above row 27
    // are not added a second time. Row 25 has words in the price and amount columns, which have to
    // pass through as text.
    expectTexts(s, {{"B22", "電気工事"},
                    {"E22", "1"},
                    {"F22", "式"},
                    {"H22", "12,000"},
                    {"B23", "配管 VP20"},
                    {"E23", "12.5"},
                    {"G23", "1,234.6"},
                    {"H23", "15,432"},
                    {"G25", "別途"},
                    {"H25", "お見積"},
                    {"B26", "《機械設備》"},
                    {"H26", ""},
                    {"H27", "27,732"},
                    {"E28", ""},
                    {"H28", "2,773"},
                    {"H39", "30,505"}});
    EXPECT_EQ(sizeOf(s, "B22"), 11);
    EXPECT_EQ(sizeOf(s, "H38"), 11);
    EXPECT_EQ(sizeOf(s, "H39"), 11);
    EXPECT_EQ(sizeOf(s, "B39"), 10);  // the foot label keeps the sheet's size
    EXPECT_EQ(sizeOf(s, "B21"), 10);
    EXPECT_EQ(Str(XlsxCell(s, "B22").value("format")), "@");
    EXPECT_EQ(Str(XlsxCell(s, "F39").value("format")), "@");
    // The format suits a whole quantity such as the 1 in E22. It would show the 12.5 expected in
    // E23 as 13, so the form of a quantity depends on its value.
    EXPECT_EQ(Str(XlsxCell(s, "E22").value("format")), "#,###");
    EXPECT_EQ(Str(XlsxCell(s, "B22").value("left")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "E21").value("left")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "H22").value("right")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "H37").value("bottom")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "H39").value("left")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "H39").value("bottom")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "E30").value("v")), "center");
}

TEST_F(B5PortraitTest, AFirstItemWithoutLinesLetsTheNextStartUnderTheCover) {
    // No lines at all means no page for item 0, not an empty one. Item 1 then takes over the rows
    // under the cover, with its heading in row 21 and its total in row 39.
    plainLines(0, 0);
    const QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    expectTexts(s, {{"B21", "品名"},
                    {"H21", "金額"},
                    {"B22", "ケーブル CV8sq"},
                    {"B39", "電気合計"},
                    {"H39", "12,000"}});
    // No second page number follows: item 1 fits on the first page, and it is the last item of the
    // estimate.
    EXPECT_EQ(Str(XlsxCell(s, "H41").value("value")), "");
}

TEST_F(B5PortraitTest, SheetPerItemStartsItemOneOnASheetOfItsOwn) {
    // Rows start again at 1 on the new sheet, but page numbers run on through the workbook: item 0
    // used one page, so this sheet begins with "P. 2".
    job_.options.sheetPerItem = true;
    const QJsonObject dump = runLayout(kB5Portrait);
    ASSERT_EQ(dump.value("sheets").toArray().size(), 2);
    const QJsonObject first = XlsxSheet(dump, 0);
    EXPECT_EQ(Str(XlsxCell(first, "B22").value("value")), "電気工事");
    const QJsonObject s = XlsxSheet(dump, 1);
    // B3 shows the name of the line in item 0 that leads to item 1. It is present here because
    // item 0 still has the fixture's lines.
    expectTexts(
        s,
        {{"H1", "P. 2"}, {"C2", "電気明細"}, {"B3", "電気工事"}, {"B4", "品名"}, {"B5", "ケーブル CV8sq"}});
    EXPECT_EQ(s.value("paper").toInt(), 13);
    // Neither the cover's row heights nor its size 10.
    const QJsonObject heights = s.value("heights").toObject();
    EXPECT_EQ(heightOf(s, "1"), 13.5);
    EXPECT_EQ(heightOf(s, "3"), 13.5);
    EXPECT_DOUBLE_EQ(heights.value("2").toDouble(), 26.25);
    EXPECT_EQ(sizeOf(s, "B4"), 11);
    EXPECT_EQ(sizeOf(s, "H1"), 11);
}

TEST_F(B5PortraitTest, SpeedLeavesNoMergeAndTheTitleInD) {
    // This option drops merging on all sheets. The title is written to D in either case; only the
    // merge C2:G2 makes it appear in C2, so without merging D2 shows it and C2 stays empty.
    job_.options.speed1 = true;
    const QJsonObject dump = runLayout(kB5Portrait);
    for (const QJsonValue& sheet : dump.value("sheets").toArray()) {
        EXPECT_TRUE(sheet.toObject().value("merges").toArray().isEmpty());
    }
    const QJsonObject s = XlsxSheet(dump, 0);
    expectTexts(s, {{"D2", "御見積書"}, {"C2", ""}, {"D42", "電気明細"}, {"G14", "山田"}});
    // With no merge B21:D21 to centre the heading across, it is aligned left in B.
    EXPECT_EQ(Str(XlsxCell(s, "B21").value("h")), "left");
}

TEST_F(B5PortraitTest, TaxIncludedModeReadsTheTaxIncludedFields) {
    // With mode "3" the header amount already contains the tax: 11000 at the fixture's 10 % splits
    // into 10000 and 1000, and the total stays 11000.
    setHeader({{"fZSyori", "3"}, {"fSouKin", 11000}});
    plainLines(0, 2);
    // The values differ from the 100 and 200 that plainLines gives these lines, so reading the
    // fields without tax would show up at once. The foot is 330 whether amounts are rounded before
    // or after adding 110 and 220.4, so it does not settle that order.
    setLine(0, 1, {{"fSouKin", 110.0}, {"fSouTan", 110.0}});
    setLine(0, 2, {{"fSouKin", 220.4}, {"fSouTan", 220.44}});
    const QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), 10000);
    EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), 1000);
    EXPECT_EQ(XlsxCell(s, "C11").value("value").toDouble(), 11000);
    expectTexts(s, {{"G22", "110"}, {"H22", "110"}, {"G23", "220.4"}, {"H23", "220"}, {"H39", "330"}});
}

TEST_F(B5PortraitTest, WithoutTheOwnCompanyTheSealBoxesAndPersonInChargeStay) {
    withoutCompany();
    const QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    expectTexts(s, {{"E8", ""}, {"E9", ""}, {"E10", ""}, {"D11", ""}, {"E11", ""}, {"G12", ""}, {"E13", ""}});
    // The company block is left out together with its merges, while the seal boxes and the person
    // in charge do not depend on it.
    EXPECT_FALSE(merged(s, "E8:H8"));
    EXPECT_FALSE(merged(s, "E13:H13"));
    EXPECT_EQ(s.value("images").toArray().size(), 3);
    expectTexts(s, {{"F14", "担当："}, {"G14", "山田"}});
    EXPECT_TRUE(merged(s, "G14:H14"));
}

TEST_F(B5PortraitTest, AnEmptySecondCustomerLineMovesTheFirstDown) {
    // The suffix 御中 belongs to row 5, so in portrait the remaining name moves down to join it and
    // row 4 is empty. The landscape layouts leave the name where it is.
    withoutSecondCustomerLine();
    const QJsonObject s = XlsxSheet(runLayout(kB5Portrait), 0);
    expectTexts(s, {{"B4", ""}, {"B5", "東京商事 御中"}});
}

TEST_F(B5LandscapeTest, WholeWorkbooksMatchReferences) {
    // Both exports run on the same unchanged data, so the two references differ only by layout.
    expectGolden(runLayout(kB5Landscape), "excel_b5_landscape");
    expectGolden(runLayout(kB5LandscapeSplit), "excel_b5_landscape_split");
}

TEST_F(B5LandscapeTest, SetUpAndCoverOfTheFirstSheet) {
    const QJsonObject dump = runLayout(kB5Landscape);
    const QJsonObject s = XlsxSheet(dump, 0);
    EXPECT_EQ(s.value("paper").toInt(), 13);
    EXPECT_EQ(Str(s.value("orientation")), "landscape");
    const QJsonObject margins = s.value("margins").toObject();
    EXPECT_NEAR(margins.value("left").toDouble() * 72, 40, 1e-6);
    EXPECT_NEAR(margins.value("right").toDouble() * 72, 40, 1e-6);
    EXPECT_NEAR(margins.value("top").toDouble() * 72, 34, 1e-6);
    EXPECT_NEAR(margins.value("bottom").toDouble() * 72, 28, 1e-6);
    EXPECT_EQ(testsupport::XlsxHeaderFooterMargins(job_.fileName, 0), std::make_pair(0.0, 0.0));
    const QJsonObject widths = s.value("widths").toObject();
    const std::pair<const char*, double> expectedWidths[] = {
        {"B", 8}, {"C", 19}, {"D", 27}, {"E", 8.25}, {"F", 4.25}, {"G", 9.38}, {"H", 11.5}, {"I", 21.5}};
    for (const auto& [col, width] : expectedWidths) {
        EXPECT_DOUBLE_EQ(widths.value(col).toDouble(), storedWidth(width)) << col;
    }
    const QJsonObject heights = s.value("heights").toObject();
    const std::pair<const char*, double> expectedHeights[] = {
        {"2", 28.5}, {"3", 17.25}, {"4", 17.25}, {"5", 15}, {"6", 13.5}, {"8", 18.75}, {"10", 24}};
    for (const auto& [row, height] : expectedHeights) {
        EXPECT_DOUBLE_EQ(heights.value(row).toDouble(), height) << row;
    }
    EXPECT_EQ(heightOf(s, "1"), 13.5);
    EXPECT_EQ(heightOf(s, "11"), 13.5);

    expectTexts(s, {{"I1", "P. 1"},
                    {"D2", "御見積書"},
                    {"I2", "令和6年4月1日"},
                    {"B3", "東京商事"},
                    {"B4", "営業部 御中"},
                    {"H3", "No."},
                    {"I3", "A-001"},
                    {"B5", "下記の通りお見積り申し上げます。"},
                    {"B8", "金　　　額"},
                    {"B9", "消　費　税"},
                    {"B10", "合　　計"},
                    {"G7", "株式会社"},
                    {"G8", "ゾルテ設備"},
                    {"G9", "代表取締役　山本"},
                    {"E10", "〒100-0001"},  // written in F10, shown by the merge E10:F10
                    {"G10", "東京都千代田区1-1"},
                    {"H11", "ゾルテビル3F"},
                    {"G12", "TEL 03-1111"},
                    {"I12", "FAX 03-2222"},
                    {"G13", "担当："},
                    {"H13", "山田"},
                    {"B16", "工事名"},
                    {"C16", "本社改修"},
                    {"B17", "工事場所"},
                    {"C17", "東京都港区"}});
    EXPECT_EQ(XlsxCell(s, "C8").value("value").toDouble(), 12345);
    EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), 1235);
    EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), 13580);
    const std::pair<const char*, double> sizes[] = {
        {"I1", 11},  {"D2", 24},  {"I2", 10},  {"B3", 14},  {"B4", 14},  {"H3", 10},  {"I3", 10},
        {"B5", 10},  {"B8", 11},  {"B10", 14}, {"C8", 16},  {"C9", 16},  {"C10", 20}, {"G7", 10},
        {"G8", 14},  {"G9", 10},  {"E10", 9},  {"G10", 10}, {"H11", 10}, {"G12", 9},  {"I12", 9},
        {"G13", 10}, {"H13", 10}, {"B16", 10}, {"F17", 10}, {"B18", 11}, {"C18", 11}};
    for (const auto& [ref, size] : sizes) {
        EXPECT_EQ(sizeOf(s, ref), size) << ref;
    }
    for (const auto& [ref, h] : std::vector<std::pair<const char*, const char*>>{{"I1", "right"},
                                                                                 {"D2", "center"},
                                                                                 {"I2", "right"},
                                                                                 {"H3", "right"},
                                                                                 {"I3", "left"},
                                                                                 {"E10", "right"},
                                                                                 {"G13", "right"}}) {
        EXPECT_EQ(Str(XlsxCell(s, ref).value("h")), h) << ref;
    }
    for (const char* range :
         {"D2:G2", "B3:D3", "B4:D4", "B5:D5", "B7:D7", "G7:I7", "G8:I8", "G9:I9", "E10:F10", "G10:I10",
          "H11:I11", "G12:H12", "H13:I13", "C16:D16", "C18:D18", "F16:I16", "F18:I18"}) {
        EXPECT_TRUE(merged(s, range)) << range;
    }
    EXPECT_EQ(s.value("images").toArray().size(), 2);
    for (const char* ref : {"B3", "B7", "I3", "G7", "G10", "H11", "H13", "C16", "C18", "F16", "F18"}) {
        EXPECT_EQ(Str(XlsxCell(s, ref).value("format")), "@") << ref;
    }
    // Compared with the constant the export code declares, so a changed amount format needs no
    // edit here.
    EXPECT_EQ(Str(XlsxCell(s, "C8").value("format")), std::string(exports::kCoverAmountFormat));
    // D4 is the last cell of the merge B4:D4. Checking it shows that the rule runs across the
    // whole merged range and not just under its first cell.
    EXPECT_EQ(Str(XlsxCell(s, "D4").value("bottom")), "medium");
    EXPECT_EQ(Str(XlsxCell(s, "C10").value("bottom")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "I17").value("bottom")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "I18").value("bottom")), "");
}

TEST_F(B5LandscapeTest, WithoutTheCompanyOrSecondCustomerLine) {
    // The two conditions are combined because they touch separate parts of the cover. In row 4
    // only the suffix is left, with its leading space, as the space is written even when no second
    // name precedes it.
    withoutCompany();
    withoutSecondCustomerLine();
    const QJsonObject s = XlsxSheet(runLayout(kB5Landscape), 0);
    // Both customer rows as the layout writes them, also without fTei2.
    expectTexts(s, {{"B3", "東京商事"},
                    {"B4", " 御中"},
                    {"G7", ""},
                    {"G8", ""},
                    {"E10", ""},
                    {"F10", ""},
                    {"G12", ""},
                    {"I12", ""},
                    {"G13", "担当："},
                    {"H13", "山田"}});
    EXPECT_FALSE(merged(s, "G7:I7"));
    EXPECT_FALSE(merged(s, "E10:F10"));
    EXPECT_TRUE(merged(s, "H13:I13"));
    EXPECT_EQ(s.value("images").toArray().size(), 2);
    // The rows of the person in charge and the conditions keep the sheet's size.
    for (const char* ref : {"G13", "H13", "B16", "C17"}) {
        EXPECT_EQ(sizeOf(s, ref), 11) << ref;
    }
    // The text format is applied to G7 even though nothing is written there, unlike the merge
    // G7:I7, which is dropped.
    EXPECT_EQ(Str(XlsxCell(s, "G7").value("format")), "@");
}

TEST_F(B5LandscapeTest, SixLinesFillTheFirstPageAndASeventhCarriesOn) {
    // Six lines fill rows 20 to 25 and end with 2,100, from 21 × 100. The seventh, further down,
    // starts a second page that carries 2,100 in and closes at 2,800.
    plainLines(0, 6);
    QJsonObject s = XlsxSheet(runLayout(kB5Landscape), 0);
    expectTexts(s,
                {{"B20", "品目1"}, {"B25", "品目6"}, {"B26", "合　　計"}, {"H26", "2,100"}, {"I28", "P. 2"}});

    plainLines(0, 7);
    s = XlsxSheet(runLayout(kB5Landscape), 0);
    expectTexts(s, {{"B26", "次　葉　繰　越"},
                    {"H26", "2,100"},
                    {"I28", "P. 2"},
                    {"D29", "内訳明細書"},
                    {"B30", ""},
                    {"B31", ""},  // item 0 has no print header
                    {"B32", "前葉より"},
                    {"H32", "2,100"},
                    {"B33", "品目7"},
                    {"H33", "700"},
                    {"B53", "合　　計"},
                    {"H53", "2,800"},
                    {"I55", "P. 3"},
                    {"D56", "電気明細"},
                    {"B57", ""},  // the link line to item 1 went with item 0's lines
                    {"B58", "品名"},
                    {"I58", "備考"},
                    {"B59", "ケーブル CV8sq"},
                    {"I59", "屋内"},
                    {"B80", "電気合計"},
                    {"H80", "12,000"}});
    const QJsonArray breaks = s.value("rowBreaks").toArray();
    // Unlike in portrait, the cover page and later pages have the same length of 27 rows, so the
    // breaks are multiples of 27. The size is asserted first because the entries are read by
    // index.
    ASSERT_EQ(breaks.size(), 3);
    EXPECT_EQ(breaks.at(0).toInt(), 27);  // above row 28
    EXPECT_EQ(breaks.at(1).toInt(), 54);
    EXPECT_EQ(breaks.at(2).toInt(), 81);
    EXPECT_EQ(sizeOf(s, "D29"), 24);
    EXPECT_TRUE(merged(s, "D29:G29"));
    EXPECT_TRUE(merged(s, "B30:C30"));
    const QJsonObject heights = s.value("heights").toObject();
    EXPECT_DOUBLE_EQ(heights.value("29").toDouble(), 28.5);
    // The spare row between foot and break, 27 and 54, has the height of the item rows. Row 30
    // under the title is the exception on a later page and keeps the default.
    for (const char* row : {"19", "26", "27", "31", "53", "54"}) {
        EXPECT_DOUBLE_EQ(heights.value(row).toDouble(), 17.25) << row;
    }
    EXPECT_EQ(heightOf(s, "30"), 13.5);
    // Heading row and foot label in size 10, the lines in the sheet's 11.
    for (const auto& [ref, size] : std::vector<std::pair<const char*, double>>{
             {"B58", 10}, {"E58", 10}, {"I58", 10}, {"B80", 10}, {"H80", 11}, {"B59", 11}, {"H59", 11}}) {
        EXPECT_EQ(sizeOf(s, ref), size) << ref;
    }
}

TEST_F(B5LandscapeTest, WithoutCarryInLabelALaterPageHoldsTwentyOneLines) {
    job_.options.zenyo.clear();
    plainLines(0, 6 + 22);
    const QJsonObject s = XlsxSheet(runLayout(kB5Landscape), 0);
    expectTexts(s, {{"B32", "品目7"},
                    {"B52", "品目27"},
                    {"B53", "次　葉　繰　越"},
                    {"H53", "37,800"},
                    {"B59", "品目28"},
                    {"B80", "合　　計"},
                    {"H80", "40,600"}});
}

TEST_F(B5LandscapeTest, TheSplitLayoutDiffersOnlyInTheNameAndSpecificationColumns) {
    const QJsonObject one = XlsxSheet(runLayout(kB5Landscape), 0);
    const QJsonObject split = XlsxSheet(runLayout(kB5LandscapeSplit), 0);
    // The same cover.
    const auto coverOf = [](const QJsonObject& sheet) {
        // Collects the cells of rows 1 to 18 with all their properties, so the comparison covers
        // styles as well as values. Row 19 is the heading row, where the layouts begin to differ.
        QJsonObject cover;
        const QJsonObject cells = sheet.value("cells").toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QString ref = it.key();
            // Everything after the first character is taken as the row number, which fits columns
            // of one letter; these layouts end at I.
            if (ref.mid(1).toInt() <= 18) {
                cover.insert(ref, it.value());
            }
        }
        return cover;
    };
    EXPECT_EQ(coverOf(one), coverOf(split));
    // Heading row 19, the line "配管_VP20" in row 21.
    expectTexts(one, {{"D19", ""}, {"B21", "配管 VP20"}, {"D21", ""}});
    expectTexts(split, {{"D19", "仕 様"}, {"B21", "配管"}, {"D21", "VP20"}});
    EXPECT_TRUE(merged(one, "B21:D21"));
    EXPECT_FALSE(merged(one, "B21:C21"));
    EXPECT_TRUE(merged(split, "B21:C21"));
    EXPECT_TRUE(merged(split, "B19:C19"));
    EXPECT_FALSE(merged(split, "B21:D21"));
    // The foot label spans B:D in both.
    EXPECT_TRUE(merged(one, "B26:D26"));
    EXPECT_TRUE(merged(split, "B26:D26"));
    EXPECT_EQ(Str(XlsxCell(one, "D21").value("left")), "");
    EXPECT_EQ(Str(XlsxCell(split, "D21").value("left")), "hair");
    EXPECT_EQ(Str(XlsxCell(one, "E21").value("left")), "hair");
    // In the unsplit layout D21 is only the covered end of the merge B21:D21 and gets no format of
    // its own. In the split layout it is a column with content, hence the text format and the
    // hairline on its left.
    EXPECT_EQ(Str(XlsxCell(one, "D21").value("format")), "General");
    EXPECT_EQ(Str(XlsxCell(split, "D21").value("format")), "@");
    for (const QJsonObject& s : {one, split}) {
        EXPECT_EQ(Str(XlsxCell(s, "I21").value("format")), "@");
        EXPECT_EQ(Str(XlsxCell(s, "B20").value("left")), "thin");
        EXPECT_EQ(Str(XlsxCell(s, "I20").value("right")), "thin");
        EXPECT_EQ(Str(XlsxCell(s, "I24").value("bottom")), "hair");
        EXPECT_EQ(Str(XlsxCell(s, "I26").value("top")), "thin");  // the foot row's box
        EXPECT_EQ(Str(XlsxCell(s, "H26").value("left")), "hair");
        EXPECT_EQ(Str(XlsxCell(s, "I26").value("left")), "hair");
        EXPECT_EQ(Str(XlsxCell(s, "I26").value("right")), "thin");
        EXPECT_FALSE(merged(s, "H20:I20"));  // no remarks merge
    }
}

TEST_F(B5LandscapeTest, CoverAmountsByTaxMode) {
    // One row of input and expected cover amounts for a tax mode. Modes "1" and "3" each leave the
    // amount they must not use at 0, so a mix-up of the fields gives 0 instead of 10000.
    struct Case {
        const char* zSyori;
        double kin, souKin;
        double amount, tax, total;
    };
    // At 8 %, mode "1" adds 800 to 10000, and mode "3" takes 10800 × 8 / 108 = 800 out of 10800.
    // Both come out whole, so rounding plays no part. Mode "0" has both amounts filled, which
    // proves that its zeros are not just missing input.
    const Case cases[] = {
        {"1", 10000, 0, 10000, 800, 10800}, {"3", 0, 10800, 10000, 800, 10800}, {"0", 10000, 10800, 0, 0, 0}};
    for (const Case& c : cases) {
        // All five fields are set in each round, so nothing is left over from the case before.
        setHeader(
            {{"fZSyori", c.zSyori}, {"fZRitsu", 8}, {"fZHasu", "1"}, {"fKin", c.kin}, {"fSouKin", c.souKin}});
        const QJsonObject s = XlsxSheet(runLayout(kB5Landscape), 0);
        EXPECT_EQ(XlsxCell(s, "C8").value("value").toDouble(), c.amount) << c.zSyori;
        EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), c.tax) << c.zSyori;
        EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), c.total) << c.zSyori;
    }
}

TEST_F(B5LandscapeTest, NumberTextsOfQuantityPriceAndAmount) {
    plainLines(0, 2);
    // The same value in three columns shows their different precision: three decimals for the
    // quantity, one for the price, none for the amount.
    setLine(0, 1, {{"fMSu", "1234.5678"}, {"fMTan", "1234.5678"}, {"fKin", "1234.5678"}});
    // The second line is zero, so it leaves the foot at 1,235, and it tests how zeros are shown.
    setLine(0, 2, {{"fMSu", "0"}, {"fMTan", "0"}, {"fKin", "0"}});
    const QJsonObject s = XlsxSheet(runLayout(kB5Landscape), 0);
    expectTexts(s, {{"E20", "1,234.568"}, {"G20", "1,234.6"}, {"H20", "1,235"}, {"H26", "1,235"}});
    // Zeros stay numbers that show nothing.
    for (const char* ref : {"E21", "G21", "H21"}) {
        EXPECT_TRUE(ShownAsBlankZero(s, ref));
    }
}

TEST_F(B5LandscapeTest, SheetPerItemStartsItemOneOnASheetOfItsOwn) {
    job_.options.sheetPerItem = true;
    const QJsonObject dump = runLayout(kB5LandscapeSplit);
    ASSERT_EQ(dump.value("sheets").toArray().size(), 2);
    const QJsonObject s = XlsxSheet(dump, 1);
    // The sheet opens with page 3, not 2: item 0 has seven lines in the fixture and the first
    // landscape page holds six, so it needs two pages. With lines in rows 5 to 25, the foot in row
    // 26 matches the 21 lines of any later page.
    expectTexts(s, {{"I1", "P. 3"},
                    {"D2", "電気明細"},
                    {"B3", "電気工事"},
                    {"B4", "品名"},
                    {"D4", "仕 様"},
                    {"B5", "ケーブル"},
                    {"D5", "CV8sq"},
                    {"B26", "電気合計"}});
    EXPECT_EQ(Str(s.value("orientation")), "landscape");
    // The item sheet has its own base size and default heights; the 28.5 of row 2 comes from the
    // page title, which each later page sets for itself.
    EXPECT_EQ(sizeOf(s, "B5"), 11);
    const QJsonObject heights = s.value("heights").toObject();
    EXPECT_EQ(heightOf(s, "3"), 13.5);
    EXPECT_DOUBLE_EQ(heights.value("2").toDouble(), 28.5);
}

}  // namespace excelb5_test
