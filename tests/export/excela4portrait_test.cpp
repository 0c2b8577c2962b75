/*
 * Tests the portrait A4 layout whose last column is H, from the prepared tables to the dump of the
 * written workbook. Page 1 holds the cover in rows 1 to 20, headings in row 21, 24 line slots and
 * the foot in row 46. The pages after it are 46 rows high and have 39 slots, so page 2 starts in
 * row 48 and page 3 in row 94. Tests change tables through editRow or plainLines and options
 * through job_, and then call runLayout, which has to come last because its dump is what they
 * check.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <set>
#include <string>
#include <vector>

#include "tests/export/excel_layout_fixture.h"
#include "tests/support/xlsxdump.h"

using testsupport::ShownAs;
using testsupport::ShownAsBlankZero;
using testsupport::Str;
using testsupport::XlsxCell;
using testsupport::XlsxSheet;

namespace a4portrait {

// A width is stored with the spreadsheet's padding of 5 pixels, a character being 7 pixels wide.
constexpr double kWidthPadding = 5.0 / 7;
// The sheet's standard row height, which rows without one of their own read back as.
constexpr double kStandardRow = 13.5;

constexpr int kPortrait = 3;  // CbPaper "Ａ4縦備考なし"

class ExcelA4PortraitTest : public ExcelLayoutFixture {
protected:
    void SetUp() override {
        ExcelLayoutFixture::SetUp();
        // In this layout the four pairs stand below one another, with the labels in B17 to B20 and
        // their values in C17 to C20.
        editRow(dbm_->TblKen, {"fMisNo"}, {kEstimate},
                {{"fJyo3", "工期"},
                 {"fKigen", "30日"},
                 {"fJyo4", "備考"},
                 {"fBikou", "別途協議"},
                 {"fJyo5", "概要"},
                 {"fGaiyo", "改修"},
                 {"fJyo6", "支払"},
                 {"fHarai", "現金"}});
        // Print header 98 for item 0 once its link line is replaced by plain lines.
        add(dbm_->TblPrh, {{"fCD", 98}, {"fHyoM", "明細"}, {"fHinM", "名称"}, {"fKinM", "金額"}});
    }
    void editRow(db::Table& t, const std::string& keyFields, const std::vector<db::Value>& key,
                 const Values& values) {
        t.open();
        // A failed ASSERT_TRUE leaves this helper but not the calling test, which is marked as
        // failed and runs on. Later failures in the same test may simply follow from the row that
        // was not found.
        ASSERT_TRUE(t.locate(keyFields, key));
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        t.close();
    }
    static std::string attr(const QJsonObject& sheet, const char* ref, const char* key) {
        return Str(XlsxCell(sheet, ref).value(key));
    }
    static std::set<std::string> mergesInRows(const QJsonObject& sheet, int first, int last) {
        std::set<std::string> found;
        for (const QJsonValue& m : sheet.value("merges").toArray()) {
            const std::string range = Str(m);
            // The top row decides: for E13:H13 the text from the first digit is "13:H13", and stoi
            // stops at the colon with 13.
            const int row = std::stoi(range.substr(range.find_first_of("0123456789")));
            if (row >= first && row <= last) {
                found.insert(range);
            }
        }
        return found;
    }
    // Compares what the cells display, so amounts are given with their separators, such as 30,000.
    // An empty text demands that the cell shows nothing.
    static void expectCells(const QJsonObject& sheet,
                            const std::vector<std::pair<const char*, const char*>>& cells) {
        for (const auto& [ref, value] : cells) {
            EXPECT_TRUE(ShownAs(sheet, ref, value)) << ref;
        }
    }
};

TEST_F(ExcelA4PortraitTest, PageSetUpAndCover) {
    const QJsonObject s = XlsxSheet(runLayout(kPortrait), 0);
    EXPECT_EQ(s.value("paper").toInt(), 9);
    EXPECT_EQ(Str(s.value("orientation")), "portrait");
    const QJsonObject margins = s.value("margins").toObject();
    EXPECT_DOUBLE_EQ(margins.value("top").toDouble(), 57 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("left").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("right").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("bottom").toDouble(), 57 / 72.0);
    EXPECT_EQ(testsupport::XlsxHeaderFooterMargins(job_.fileName, 0), std::make_pair(0.0, 0.0));
    const QJsonObject widths = s.value("widths").toObject();
    const std::vector<std::pair<const char*, double>> expectedWidths = {
        {"A", 1.13}, {"B", 10.25}, {"C", 21}, {"D", 18}, {"E", 8}, {"F", 5}, {"G", 9.25}, {"H", 13.88}};
    for (const auto& [col, width] : expectedWidths) {
        EXPECT_NEAR(widths.value(col).toDouble(), width + kWidthPadding, 0.08) << col;
    }
    EXPECT_FALSE(widths.contains("I"));
    const QJsonObject heights = s.value("heights").toObject();
    const std::vector<std::pair<const char*, double>> expectedHeights = {
        {"1", 13.5},  {"2", 28.5},  {"3", 13.5},  {"4", 17.25},  {"5", 18},  {"6", 13.5},
        {"7", 13.5},  {"8", 13.5},  {"9", 21},    {"10", 18.75}, {"11", 24}, {"14", 18},
        {"15", 13.5}, {"16", 13.5}, {"17", 13.5}, {"18", 13.5}};
    for (const auto& [row, height] : expectedHeights) {
        EXPECT_EQ(heights.value(row).toDouble(), height) << "row " << row;
    }
    for (const char* row : {"12", "13", "19", "20"}) {
        EXPECT_EQ(heights.value(row).toDouble(kStandardRow), kStandardRow)
            << "row " << row << " keeps the standard";
    }

    struct Expected {
        const char* ref;
        const char* text;
        double size;  // 0: the default 11
        const char* h;
        bool textFormat;
    };
    const std::vector<Expected> cells = {
        {"H1", "P. 1", 0, "right", false},
        {"D2", "御見積書", 24, "center", false},
        {"H2", "令和6年4月1日", 0, "right", false},
        {"B4", "東京商事", 14, "", true},
        {"B5", "営業部 御中", 14, "", true},
        {"G4", "No.", 0, "right", false},
        {"H4", "A-001", 0, "left", true},
        {"B6", "下記の通りお見積り申し上げます。", 0, "", true},
        {"B9", "金　　額", 0, "", false},
        {"B10", "消費税", 0, "", false},
        {"B11", "合　　計", 14, "", false},
        {"E8", "株式会社", 0, "", true},
        {"E9", "ゾルテ設備", 14, "", true},
        {"E10", "代表取締役　山本", 0, "", true},
        {"D11", "〒100-0001", 10, "right", false},
        {"E11", "東京都千代田区1-1", 0, "", true},
        {"G12", "ゾルテビル3F", 0, "", true},
        {"E13", "TEL 03-1111  FAX 03-2222", 10, "", false},
        {"F14", "担当：", 0, "right", false},
        {"G14", "山田", 0, "", true},
        {"B15", "工事名", 0, "", false},
        {"C15", "本社改修", 0, "", true},
        {"B16", "工事場所", 0, "", false},
        {"C16", "東京都港区", 0, "", true},
        {"B17", "工期", 0, "", false},
        {"C17", "30日", 0, "", true},
        {"B18", "備考", 0, "", false},
        {"C18", "別途協議", 0, "", true},
        {"B19", "概要", 0, "", false},
        {"C19", "改修", 0, "", true},
        {"B20", "支払", 0, "", false},
        {"C20", "現金", 0, "", true},
    };
    for (const Expected& e : cells) {
        EXPECT_TRUE(ShownAs(s, e.ref, e.text)) << e.ref;
        // A size of 0 in the table becomes 11, so cells that should keep the default size are
        // checked as strictly as those with a size of their own.
        EXPECT_EQ(XlsxCell(s, e.ref).value("size").toDouble(), e.size > 0 ? e.size : 11) << e.ref;
        EXPECT_EQ(attr(s, e.ref, "h"), e.h) << e.ref;
        EXPECT_EQ(attr(s, e.ref, "format") == "@", e.textFormat) << e.ref;
    }
    const std::vector<std::tuple<const char*, double, double>> amounts = {
        {"C9", 12345, 16}, {"C10", 1235, 16}, {"C11", 13580, 20}};
    for (const auto& [ref, value, size] : amounts) {
        EXPECT_TRUE(XlsxCell(s, ref).value("value").isDouble()) << ref << " is a number";
        // The three amounts depend on each other: 10 % of 12,345 is 1,234.5, rounded up to 1,235,
        // and the sum is 13,580.
        EXPECT_EQ(XlsxCell(s, ref).value("value").toDouble(), value) << ref;
        EXPECT_EQ(XlsxCell(s, ref).value("size").toDouble(), size) << ref;
    }
    // The telephone row is one merge E13:H13 (two merges meeting in G13 would overlap).
    const std::set<std::string> coverMerges = {"D2:E2",   "B4:D4",   "B5:D5",   "B6:D6",   "B7:D7",
                                               "B8:D8",   "E8:H8",   "E9:H9",   "E10:H10", "E11:H11",
                                               "G12:H12", "E13:H13", "G14:H14", "C15:E15", "C16:E16",
                                               "C17:E17", "C18:E18", "C19:E19", "C20:E20"};
    // The headings in row 21 have merges of their own, so the window ends at row 20. Set equality
    // also fails on a merge that is not in the list.
    EXPECT_EQ(mergesInRows(s, 1, 20), coverMerges);
    for (const char* ref : {"B5", "D5"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "medium") << ref;
    }
    for (const char* ref : {"B9", "C11", "B15", "E19"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "thin") << ref;
    }
    // D9 lies to the right of the ruled amounts and F15 to the right of the condition block, which
    // ends at E. Row 20 is the last condition row and has no line below it.
    for (const char* ref : {"D9", "F15", "B20"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "") << ref;
    }
    EXPECT_EQ(s.value("images").toArray().size(), 3) << "three seal boxes";
}

TEST_F(ExcelA4PortraitTest, CoverWithoutTheCompany) {
    withoutCompany();
    const QJsonObject s = XlsxSheet(runLayout(kPortrait), 0);
    for (int row = 8; row <= 13; ++row) {
        // D belongs to the searched columns because the company's postal code stands in D11, to
        // the left of its other texts.
        for (const char col : std::string("DEFGH")) {
            const std::string ref = col + std::to_string(row);
            EXPECT_FALSE(XlsxCell(s, ref.c_str()).value("value").isString()) << ref;
        }
    }
    // Row 8's greeting merge B8:D8 stays; none of the company's.
    EXPECT_EQ(mergesInRows(s, 8, 13), (std::set<std::string>{"B8:D8"}));
    EXPECT_TRUE(ShownAs(s, "F14", "担当："));
    EXPECT_TRUE(ShownAs(s, "G14", "山田"));
    EXPECT_EQ(s.value("images").toArray().size(), 3) << "the seal boxes are still drawn";
}

// Item 0 with 24 lines fills the first page; a 25th moves to page 2 behind the carry-in row.
TEST_F(ExcelA4PortraitTest, FirstPageOfTwentyFourSlots) {
    plainLines(0, 24);
    QJsonObject s = XlsxSheet(runLayout(kPortrait), 0);
    expectCells(
        s, {{"B21", "名称"}, {"B22", "品目1"}, {"B45", "品目24"}, {"B46", "合　　計"}, {"H46", "30,000"}});

    plainLines(0, 25);
    s = XlsxSheet(runLayout(kPortrait), 0);
    expectCells(s, {{"B46", "次　葉　繰　越"},
                    {"H46", "30,000"},
                    {"H48", "P. 2"},
                    {"D49", "明細"},
                    {"B50", ""},
                    {"B52", "名称"},
                    {"H52", "金額"},
                    {"B53", "前葉より"},
                    {"H53", "30,000"},
                    {"B54", "品目25"},
                    {"H54", "2,500"},
                    {"B55", ""},
                    {"B92", "合　　計"},
                    {"H92", "32,500"},
                    {"H94", "P. 3"}});
    const QJsonArray breaks = s.value("rowBreaks").toArray();
    // Ends the test if a break is missing. Otherwise at() would give an undefined value and the
    // checks below would report a misleading 0.
    ASSERT_GE(breaks.size(), 2);
    EXPECT_EQ(breaks.at(0).toInt(), 47) << "above row 48";
    EXPECT_EQ(breaks.at(1).toInt(), 93) << "above row 94";
    EXPECT_EQ(XlsxCell(s, "D49").value("size").toDouble(), 24);
    EXPECT_EQ(s.value("heights").toObject().value("49").toDouble(), 28.5);
    for (const char* row : {"52", "92"}) {
        EXPECT_EQ(s.value("heights").toObject().value(row).toDouble(), 17.25) << row;
    }
    for (const char* row : {"47", "93"}) {
        EXPECT_EQ(s.value("heights").toObject().value(row).toDouble(kStandardRow), kStandardRow)
            << "not below the foot row: " << row;
    }
    // The item name is merged over B and C, while headings, lines and the foot label reach to D.
    // Rows 53 and 91 are the first and the last slot of page 2, so both ends of the body are
    // checked.
    for (const char* m : {"D49:E49", "B51:C51", "B52:D52", "B53:D53", "B91:D91", "B92:D92"}) {
        EXPECT_TRUE(merged(s, m)) << m;
    }
    // Rules: thin outer edges, hairline separators from E, the foot row's only at H.
    const std::vector<std::tuple<const char*, const char*, const char*>> rules = {
        {"B53", "left", "thin"}, {"E52", "left", "hair"},  {"E53", "left", "hair"},
        {"H53", "left", "hair"}, {"H53", "right", "thin"}, {"G90", "bottom", "hair"},
        {"G91", "bottom", ""},   {"B92", "top", "thin"},   {"H92", "right", "thin"},
        {"H92", "left", "hair"}, {"E92", "left", ""},      {"H52", "right", "thin"}};
    // G90 and G91 mark where the hairlines end: the last slot has no bottom line of its own,
    // because the thin top of row 92 closes the box. E has no separator in the foot row, where the
    // label and the amount are not divided into quantity and unit.
    for (const auto& [ref, edge, style] : rules) {
        EXPECT_EQ(attr(s, ref, edge), style) << ref << " " << edge;
    }
    for (const auto& [ref, format] : std::vector<std::pair<const char*, const char*>>{
             {"B54", "@"}, {"F54", "@"}, {"E54", "#,###"}, {"G54", "#,###"}, {"B92", "@"}}) {
        EXPECT_EQ(attr(s, ref, "format"), format) << ref;
    }
    EXPECT_EQ(attr(s, "G60", "v"), "center");
}

TEST_F(ExcelA4PortraitTest, WithoutCarryInTextAPageHoldsThirtyNineLines) {
    job_.options.zenyo.clear();
    plainLines(0, 64);
    const QJsonObject s = XlsxSheet(runLayout(kPortrait), 0);
    expectCells(s, {{"B46", "次　葉　繰　越"},
                    {"B53", "品目25"},
                    {"B91", "品目63"},
                    {"B92", "次　葉　繰　越"},
                    {"H92", "201,600"},
                    {"H94", "P. 3"},
                    {"B99", "品目64"},
                    {"B138", "合　　計"},
                    {"H138", "208,000"}});
}

TEST_F(ExcelA4PortraitTest, WithoutPageBreaks) {
    // Without page breaks the foot follows the last line at once: the seven lines of item 0 end in
    // row 28, so the total is in row 29 and not in row 46. The spacing after it stays that of the
    // paged layout, with the title three rows below the foot, the item name two rows further down,
    // then the headings and the lines.
    job_.options.pageBreak = false;
    const QJsonObject s = XlsxSheet(runLayout(kPortrait), 0);
    expectCells(s, {{"H1", ""},
                    {"B28", "消費税"},
                    {"B29", "合　　計"},
                    {"H29", "30,505"},
                    {"D32", "電気明細"},
                    {"B34", "電気工事"},
                    {"B35", "品名"},
                    {"B36", "ケーブル CV8sq"},
                    {"B37", "端末処理"},
                    {"B38", "電気合計"},
                    {"H38", "12,000"}});
    EXPECT_TRUE(s.value("rowBreaks").toArray().isEmpty());
    // With the fixed page grid gone a page number could turn up in any row, so the whole sheet is
    // searched for one.
    for (const QString& ref : s.value("cells").toObject().keys()) {
        EXPECT_FALSE(text(s, ref.toStdString().c_str()).starts_with("P. ")) << ref.toStdString();
    }
}

TEST_F(ExcelA4PortraitTest, PricesIncludingTax) {
    // With fZSyori at 3 the layout takes prices and amounts from fSouTan and fSouKin, and splits
    // the header's total instead of adding tax to it. Both lines of item 1 are given such amounts;
    // item 0 is left without them on purpose, for the checks of H22 and H46.
    editRow(dbm_->TblKen, {"fMisNo"}, {kEstimate}, {{"fZSyori", "3"}, {"fSouKin", 33000}});
    editRow(dbm_->TblMei, "fMisNo;fKouNo;fGyoNo", {kEstimate, 1, 1}, {{"fSouTan", 110}, {"fSouKin", 11000}});
    editRow(dbm_->TblMei, "fMisNo;fKouNo;fGyoNo", {kEstimate, 1, 2}, {{"fSouTan", 550}, {"fSouKin", 2200}});
    const QJsonObject s = XlsxSheet(runLayout(kPortrait), 0);
    // 33,000 including 10 %: 30,000 and 3,000.
    EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), 30000);
    EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), 3000);
    EXPECT_EQ(XlsxCell(s, "C11").value("value").toDouble(), 33000);
    // Item 0's lines have no tax-inclusive amounts: fKin is not shown, a zero that shows nothing is.
    EXPECT_TRUE(ShownAsBlankZero(s, "H22"));
    EXPECT_TRUE(ShownAsBlankZero(s, "H46"));
    // The foot adds up the tax-inclusive amounts of item 1: 11,000 + 2,200 = 13,200.
    expectCells(s, {{"G53", "110"}, {"H53", "11,000"}, {"G54", "550"}, {"H54", "2,200"}, {"H92", "13,200"}});
}

TEST_F(ExcelA4PortraitTest, SheetPerItem) {
    // The second sheet is page 2 of the one-sheet layout moved up by 47 rows: the title goes from
    // row 49 to row 2, the headings from 52 to 5, the foot from 92 to 45 and the break from 93 to
    // 46. The page number keeps counting across the sheets.
    job_.options.sheetPerItem = true;
    const QJsonObject dump = runLayout(kPortrait);
    ASSERT_EQ(dump.value("sheets").toArray().size(), 2);
    const QJsonObject first = XlsxSheet(dump, 0);
    EXPECT_TRUE(ShownAs(first, "B46", "合　　計"));
    EXPECT_TRUE(ShownAs(first, "H48", ""));
    const QJsonObject s = XlsxSheet(dump, 1);
    expectCells(s, {{"H1", "P. 2"},
                    {"D2", "電気明細"},
                    {"B4", "電気工事"},
                    {"B5", "品名"},
                    {"B6", "ケーブル CV8sq"},
                    {"B7", "端末処理"},
                    {"B45", "電気合計"},
                    {"H45", "12,000"}});
    EXPECT_EQ(s.value("rowBreaks").toArray(), (QJsonArray{46}));
    // Paper, orientation and column widths belong to a sheet and not to the workbook, so they have
    // to be set again on an added sheet.
    EXPECT_EQ(s.value("paper").toInt(), 9);
    EXPECT_EQ(Str(s.value("orientation")), "portrait");
    EXPECT_NEAR(s.value("widths").toObject().value("H").toDouble(), 13.88 + kWidthPadding, 0.08);
    EXPECT_TRUE(s.value("images").toArray().isEmpty()) << "no cover on an added sheet";
}

// The condition texts from SetUp show on the cover, so a change made there alters this reference
// as well.
TEST_F(ExcelA4PortraitTest, Golden) {
    expectGolden(runLayout(kPortrait), "excel_a4_portrait");
}

}  // namespace a4portrait
