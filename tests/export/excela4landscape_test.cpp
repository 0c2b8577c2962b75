/*
 * Runs the landscape A4 estimate export from database tables to workbook: a test adjusts the
 * fixture's tables or the job, calls runLayout, and compares the JSON dump of the result with
 * expected cells, merges, rules, heights and breaks. The cover takes rows 1 to 20, the headings
 * row 21, eight line slots rows 22 to 29 and the foot row 30; the second page takes rows 32 to 61
 * with 24 slots. The cell references rest on that grid, so a changed row count shifts the
 * expectations of several tests at once. Changes to tables and options have to come before
 * runLayout.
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
using testsupport::Str;
using testsupport::XlsxCell;
using testsupport::XlsxSheet;

namespace a4landscape {

// A width is stored with the spreadsheet's padding of 5 pixels, a character being 7 pixels wide.
constexpr double kWidthPadding = 5.0 / 7;
// The sheet's standard row height, which rows without one of their own read back as.
constexpr double kStandardRow = 13.5;

// CbPaper 0 splits name and specification, 1 keeps them in one wide cell.
constexpr int kSplit = 0;
constexpr int kJoined = 1;

class ExcelA4LandscapeTest : public ExcelLayoutFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because setHeader writes through dbm_ into the header
        // record of an estimate that must exist by then.
        ExcelLayoutFixture::SetUp();
        // The fJyo fields hold labels and the field after each one its value. 工期 and 30日 land in
        // B20 and C20; the other three pairs go to the right-hand block, labels in E18 to E20 and
        // values in F18 to F20.
        setHeader({{"fJyo3", "工期"},
                   {"fKigen", "30日"},
                   {"fJyo4", "備考"},
                   {"fBikou", "別途協議"},
                   {"fJyo5", "概要"},
                   {"fGaiyo", "改修"},
                   {"fJyo6", "支払"},
                   {"fHarai", "現金"}});
    }
    // Overwrites fields of the first record of TblKen. The record is chosen by position and not by
    // key, so the estimate under test has to be the first one. post() must come before close(), as
    // it is what stores the edit.
    void setHeader(const Values& values) {
        db::Table& ken = dbm_->TblKen;
        ken.open();
        ken.first();
        ken.edit();
        for (const auto& [name, value] : values) {
            ken.field(name).setValue(value);
        }
        ken.post();
        ken.close();
    }
    // Gives one attribute of a cell as text, so that an attribute which must not be set can be
    // compared with an empty string.
    static std::string attr(const QJsonObject& sheet, const char* ref, const char* key) {
        return Str(XlsxCell(sheet, ref).value(key));
    }
    // The merges whose first row lies in [first, last].
    static std::set<std::string> mergesInRows(const QJsonObject& sheet, int first, int last) {
        std::set<std::string> found;
        for (const QJsonValue& m : sheet.value("merges").toArray()) {
            const std::string range = Str(m);
            // In H10:J10 the first digit is at index 1, and stoi reads 10 from "10:J10", stopping
            // at the colon. The last row of a range therefore plays no part in the choice.
            const std::size_t digit = range.find_first_of("0123456789");
            const int row = std::stoi(range.substr(digit));
            if (row >= first && row <= last) {
                found.insert(range);
            }
        }
        return found;
    }
};

TEST_F(ExcelA4LandscapeTest, PageSetUpAndCoverWithTheCompany) {
    const QJsonObject dump = runLayout(kSplit);
    const QJsonObject s = XlsxSheet(dump, 0);
    EXPECT_EQ(s.value("paper").toInt(), 9);
    EXPECT_EQ(Str(s.value("orientation")), "landscape");
    const QJsonObject margins = s.value("margins").toObject();
    // The file holds margins in inches, the expected values are points, 72 to the inch: 40 points
    // read back as about 0.556 and 57 points as about 0.792.
    EXPECT_DOUBLE_EQ(margins.value("top").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("left").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("right").toDouble(), 40 / 72.0);
    EXPECT_DOUBLE_EQ(margins.value("bottom").toDouble(), 57 / 72.0);
    // This value comes from the written file and not from the dump, so runLayout must have
    // produced job_.fileName before.
    EXPECT_EQ(testsupport::XlsxHeaderFooterMargins(job_.fileName, 0), std::make_pair(0.0, 0.0));
    const QJsonObject widths = s.value("widths").toObject();
    const std::vector<std::pair<const char*, double>> expectedWidths = {
        {"A", 1.13}, {"B", 11}, {"C", 23}, {"D", 28}, {"E", 11},
        {"F", 5},    {"G", 10}, {"H", 14}, {"I", 4},  {"J", 19.13}};
    for (const auto& [col, width] : expectedWidths) {
        // The tolerance allows for widths being stored in whole pixels. Rounding moves a width by
        // half a pixel at most, 0.5 / 7 = 0.071 characters. Column A shows it: 1.13 × 7 = 7.91
        // becomes 8 pixels, and with the padding 13 / 7 = 1.857 against the expected 1.844.
        EXPECT_NEAR(widths.value(col).toDouble(), width + kWidthPadding, 0.08) << col;
    }
    const QJsonObject heights = s.value("heights").toObject();
    const std::vector<std::pair<const char*, double>> expectedHeights = {
        {"1", 10.5}, {"2", 30.75}, {"3", 13.5},  {"4", 17.25},  {"5", 18},  {"6", 15},
        {"7", 13.5}, {"8", 14.25}, {"9", 19.5},  {"10", 18.75}, {"11", 24}, {"12", 13.5},
        {"13", 15},  {"14", 19.5}, {"15", 13.5}, {"16", 13.5},  {"17", 21}, {"31", 17.25}};
    for (const auto& [row, height] : expectedHeights) {
        EXPECT_EQ(heights.value(row).toDouble(), height) << "row " << row;
    }
    EXPECT_EQ(heights.value("18").toDouble(kStandardRow), kStandardRow)
        << "the condition rows keep the standard";

    // Cell, text, font size (0: the default 11), alignment, "@" or not.
    struct Expected {
        const char* ref;
        const char* text;
        double size;
        const char* h;
        bool textFormat;
    };
    // Names, addresses and condition values carry the text format "@", which keeps a spreadsheet
    // from reading them as numbers or dates when they are edited. Labels, the date, the postal
    // code and the telephone row are texts without that format.
    const std::vector<Expected> cells = {
        {"J1", "P. 1", 0, "right", false},
        {"D2", "御見積書", 26, "center", false},
        {"J2", "令和6年4月1日", 0, "right", false},
        {"B4", "東京商事", 14, "", true},
        {"B5", "営業部 御中", 14, "", true},
        {"I4", "No.", 0, "right", false},
        {"J4", "A-001", 0, "left", true},
        {"B6", "下記の通りお見積り申し上げます。", 0, "", true},
        {"B9", "金　　額", 0, "", false},
        {"B10", "消費税", 0, "", false},
        {"B11", "合　　計", 0, "", false},
        {"H8", "株式会社", 0, "", true},
        {"H9", "ゾルテ設備", 14, "", true},
        {"H10", "代表取締役　山本", 0, "", true},
        {"G11", "〒100-0001", 10, "right", false},
        {"H11", "東京都千代田区1-1", 0, "", true},
        {"I12", "ゾルテビル3F", 0, "", true},
        {"H13", "TEL 03-1111", 10, "", false},
        {"J13", "FAX 03-2222", 10, "", false},
        {"H14", "担当：", 0, "right", false},
        {"I14", "山田", 0, "", true},
        {"B18", "工事名", 0, "", false},
        {"C18", "本社改修", 0, "", true},
        {"B19", "工事場所", 0, "", false},
        {"C19", "東京都港区", 0, "", true},
        {"B20", "工期", 0, "", false},
        {"C20", "30日", 0, "", true},
        {"E18", "備考", 0, "", false},
        {"F18", "別途協議", 0, "", true},
        {"E19", "概要", 0, "", false},
        {"F19", "改修", 0, "", true},
        {"E20", "支払", 0, "", false},
        {"F20", "現金", 0, "", true},
    };
    for (const Expected& e : cells) {
        EXPECT_TRUE(ShownAs(s, e.ref, e.text)) << e.ref;
        EXPECT_EQ(XlsxCell(s, e.ref).value("size").toDouble(), e.size > 0 ? e.size : 11) << e.ref;
        EXPECT_EQ(attr(s, e.ref, "h"), e.h) << e.ref;
        EXPECT_EQ(attr(s, e.ref, "format") == "@", e.textFormat) << e.ref;
    }
    // The amounts are numbers: 12,345 at 10 %, tax rounded up.
    const std::vector<std::tuple<const char*, double, double>> amounts = {
        {"C9", 12345, 16}, {"C10", 1235, 16}, {"C11", 13580, 20}};
    for (const auto& [ref, value, size] : amounts) {
        // isDouble() tells a real number from a text that looks like one; a text would turn into 0
        // in the next check. The tax on 12,345 is 1,234.5, which becomes 1,235, and the two add up
        // to 13,580.
        EXPECT_TRUE(XlsxCell(s, ref).value("value").isDouble()) << ref << " is a number";
        EXPECT_EQ(XlsxCell(s, ref).value("value").toDouble(), value) << ref;
        EXPECT_EQ(XlsxCell(s, ref).value("size").toDouble(), size) << ref;
        EXPECT_EQ(attr(s, ref, "format"), "\"¥\"#,##0;\"¥\"\\-#,##0") << ref;
    }

    const std::set<std::string> coverMerges = {"D2:G2",   "B4:D4",   "B5:D5",   "B6:D6",   "B7:D7",
                                               "B8:D8",   "H8:J8",   "H9:J9",   "H10:J10", "H11:J11",
                                               "I12:J12", "H13:I13", "I14:J14", "C18:D18", "C19:D19",
                                               "C20:D20", "F18:J18", "F19:J19", "F20:J20"};
    // Comparing whole sets reports a surplus merge as well as a missing one. The window ends at
    // row 20 because the detail area with its own merges begins in row 21.
    EXPECT_EQ(mergesInRows(s, 1, 20), coverMerges);

    // Rules: a medium line under the customer, thin ones under the amounts and conditions.
    for (const char* ref : {"B5", "C5", "D5"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "medium") << ref;
    }
    for (const char* ref : {"B9", "C10", "C11", "B18", "J18", "E19", "J19"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "thin") << ref;
    }
    // These cells lie just outside the ruled ranges: E5 to the right of the customer block, D9 to
    // the right of the amounts, and B20 and J20 in the last condition row, which has no line below
    // it.
    for (const char* ref : {"E5", "D9", "B20", "J20"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "") << ref;
    }
    EXPECT_EQ(s.value("images").toArray().size(), 3) << "three seal boxes";
}

// With one customer line left, the name moves down to B5, where 御中 follows it, and B4 stays empty.
// Without the company, rows 8 to 13 lose its texts and merges, but the person in charge in row 14
// and the three seal boxes do not depend on it.
TEST_F(ExcelA4LandscapeTest, CoverWithoutTheCompanyOrASecondCustomerLine) {
    withoutCompany();
    withoutSecondCustomerLine();
    const QJsonObject s = XlsxSheet(runLayout(kJoined), 0);
    for (int row = 8; row <= 13; ++row) {
        for (const char col : std::string("GHIJ")) {
            const std::string ref = col + std::to_string(row);
            // isString() is false for a missing cell and also for one that carries nothing but
            // formatting, so either may stand here as long as no text is left.
            EXPECT_FALSE(XlsxCell(s, ref.c_str()).value("value").isString()) << ref;
        }
    }
    EXPECT_EQ(mergesInRows(s, 8, 13), (std::set<std::string>{"B8:D8"})) << "only the greeting row";
    EXPECT_TRUE(ShownAs(s, "H14", "担当："));
    EXPECT_TRUE(ShownAs(s, "I14", "山田"));
    EXPECT_TRUE(merged(s, "I14:J14"));
    EXPECT_EQ(s.value("images").toArray().size(), 3);
    EXPECT_TRUE(ShownAs(s, "B4", ""));
    EXPECT_TRUE(ShownAs(s, "B5", "東京商事 御中"));
}

// The fixture over two pages: item 0 (7 lines) on page 1, item 1 on page 2 with print header 5.
TEST_F(ExcelA4LandscapeTest, DetailPagesOfBothVariants) {
    // This third line of item 1 lands in row 38 and raises the item's total from 12,000 to 12,100.
    // Its underscore follows a full-width letter, so the search for it has to cope with wide
    // characters. It is added once before the loop, as the three runs share the tables.
    line(1, 3, 0, "Ａ_B", "2", "本", "50", "100", "");
    struct Variant {
        int layout;
        bool hinUBFlg;
        // Cells that differ between the variants.
        const char* d21;  // the specification heading
        const char* b23;  // "配管_VP20"
        const char* d23;
        const char* b38;  // "Ａ_B"
        const char* d38;
        const char* nameMerge;
        const char* d36Left;  // the first separator: D or E
    };
    // An underscore in a name is treated in three ways. The split layout cuts the name there and
    // puts the rest in D; the joined layout shows a blank in its place when FHinUBFlg is set, and
    // otherwise leaves the name as it is.
    const std::vector<Variant> variants = {
        {kSplit, true, "仕 様", "配管", "VP20", "Ａ", "B", "B36:C36", "hair"},
        {kJoined, true, "", "配管 VP20", "", "Ａ B", "", "B36:D36", ""},
        {kJoined, false, "", "配管_VP20", "", "Ａ_B", "", "B36:D36", ""},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(testing::Message() << "layout " << v.layout << " HinUBFlg " << v.hinUBFlg);
        job_.FHinUBFlg = v.hinUBFlg;
        const QJsonObject s = XlsxSheet(runLayout(v.layout), 0);
        EXPECT_TRUE(ShownAs(s, "D21", v.d21));
        EXPECT_TRUE(ShownAs(s, "B23", v.b23));
        EXPECT_TRUE(ShownAs(s, "D23", v.d23));
        EXPECT_TRUE(ShownAs(s, "B38", v.b38));
        EXPECT_TRUE(ShownAs(s, "D38", v.d38));
        EXPECT_TRUE(merged(s, v.nameMerge));
        EXPECT_TRUE(merged(s, v.layout == kSplit ? "B21:C21" : "B21:D21")) << "the heading row too";
        // D has a left rule only where it is a column of its own. In the joined layout it lies
        // inside the merge from B to D, and the first separator is the one at E.
        EXPECT_EQ(attr(s, "D36", "left"), v.d36Left);
        EXPECT_EQ(attr(s, "D35", "left"), v.d36Left) << "separators start at the heading row";

        // Page 1: lines in rows 22-28, the total of item 0 in the foot row 30 (heading + 8 + 1).
        EXPECT_TRUE(ShownAs(s, "B22", "電気工事"));
        EXPECT_TRUE(ShownAs(s, "E22", "1"));
        EXPECT_TRUE(ShownAs(s, "F22", "式"));
        EXPECT_TRUE(ShownAs(s, "H22", "12,000"));
        EXPECT_TRUE(ShownAs(s, "G23", "1,234.6"));
        // Row 25 shows words in place of its price and amount, yet its 300 is part of the total in
        // H30: 12,000 + 15,432 + 300 + 2,773 = 30,505.
        EXPECT_TRUE(ShownAs(s, "G25", "別途"));
        EXPECT_TRUE(ShownAs(s, "H25", "お見積"));
        EXPECT_TRUE(ShownAs(s, "B28", "消費税"));
        EXPECT_TRUE(ShownAs(s, "B29", ""));
        EXPECT_TRUE(ShownAs(s, "B30", "合　　計"));
        EXPECT_TRUE(ShownAs(s, "H30", "30,505")) << "12,000 + 15,432 + 300 + tax 2,773";
        EXPECT_TRUE(merged(s, "B30:D30")) << "the foot label in both variants";
        // Page 2: page number, title, item name, headings of print header 5.
        EXPECT_TRUE(ShownAs(s, "J32", "P. 2"));
        EXPECT_EQ(attr(s, "J32", "h"), "right");
        EXPECT_TRUE(ShownAs(s, "D33", "電気明細"));
        EXPECT_EQ(XlsxCell(s, "D33").value("size").toDouble(), 26);
        EXPECT_TRUE(merged(s, "D33:G33"));
        EXPECT_TRUE(ShownAs(s, "B34", "電気工事"));
        EXPECT_TRUE(merged(s, "B34:C34"));
        const std::vector<std::pair<const char*, const char*>> headings = {{"B35", "品名"}, {"E35", "数量"},
                                                                           {"F35", "単位"}, {"G35", "単価"},
                                                                           {"H35", "金額"}, {"I35", "備考"}};
        for (const auto& [ref, heading] : headings) {
            EXPECT_TRUE(ShownAs(s, ref, heading)) << ref;
        }
        EXPECT_TRUE(merged(s, "I35:J35")) << "the remarks heading shows in the merged cell";
        EXPECT_TRUE(ShownAs(s, "I36", "屋内"));
        EXPECT_TRUE(merged(s, "I36:J36"));
        EXPECT_TRUE(ShownAs(s, "H37", "2,000"));
        EXPECT_TRUE(ShownAs(s, "B60", "電気合計"));
        EXPECT_TRUE(ShownAs(s, "H60", "12,100"));
        // A break is stored as the number of the row above it. The second one shows that the last
        // page is followed by a break as well.
        EXPECT_EQ(s.value("rowBreaks").toArray(), (QJsonArray{31, 61})) << "breaks in A32 and A62";

        // Rules of a body row and of the foot row.
        EXPECT_EQ(attr(s, "B36", "left"), "thin");
        EXPECT_EQ(attr(s, "E36", "left"), "hair");
        EXPECT_EQ(attr(s, "I36", "left"), "hair");
        EXPECT_EQ(attr(s, "J36", "left"), "") << "no separator inside the remarks cell";
        EXPECT_EQ(attr(s, "J36", "right"), "thin");
        EXPECT_EQ(attr(s, "G36", "bottom"), "hair");
        EXPECT_EQ(attr(s, "G58", "bottom"), "hair");
        EXPECT_EQ(attr(s, "G59", "bottom"), "") << "the last slot is closed by the foot box";
        EXPECT_EQ(attr(s, "B60", "top"), "thin");
        EXPECT_EQ(attr(s, "J60", "right"), "thin");
        EXPECT_EQ(attr(s, "H60", "left"), "hair");
        EXPECT_EQ(attr(s, "I60", "left"), "hair");
        EXPECT_EQ(attr(s, "E60", "left"), "");
        // Formats and heights: text columns B, D, F, I; every row from heading to foot + 1.
        // (A cell inside a merge reads back without a format of its own: D only where unmerged.)
        for (const char* ref : {"B36", "F36", "I36", "B60", v.layout == kSplit ? "D36" : "B37"}) {
            EXPECT_EQ(attr(s, ref, "format"), "@") << ref;
        }
        EXPECT_EQ(attr(s, "G36", "format"), "#,###") << "a number";
        EXPECT_EQ(attr(s, "G45", "v"), "center");
        const QJsonObject heights = s.value("heights").toObject();
        EXPECT_EQ(heights.value("33").toDouble(), 30.75);
        EXPECT_EQ(heights.value("35").toDouble(), 17.25);
        EXPECT_EQ(heights.value("61").toDouble(), 17.25);
        // The heights set for a page end at row 61, one below the foot. Row 62 would begin the
        // next page and keeps the standard height, as the page number row 32 does.
        EXPECT_EQ(heights.value("32").toDouble(kStandardRow), kStandardRow);
        EXPECT_EQ(heights.value("62").toDouble(kStandardRow), kStandardRow);
    }
}

// speed1 drops the merges, which changes where the remarks heading goes: it stands in J35 here and
// in I35 when I35:J35 is merged. The remark itself stays in I36 in both modes.
TEST_F(ExcelA4LandscapeTest, SpeedFirstMergesNothing) {
    job_.options.speed1 = true;
    const QJsonObject s = XlsxSheet(runLayout(kSplit), 0);
    EXPECT_TRUE(s.value("merges").toArray().isEmpty());
    EXPECT_TRUE(ShownAs(s, "D2", "御見積書"));
    EXPECT_TRUE(ShownAs(s, "D33", "電気明細"));
    EXPECT_TRUE(ShownAs(s, "B34", "電気工事"));
    EXPECT_TRUE(ShownAs(s, "J35", "備考")) << "the remarks heading stays in J";
    EXPECT_TRUE(ShownAs(s, "I35", ""));
    EXPECT_TRUE(ShownAs(s, "I36", "屋内"));
    EXPECT_EQ(attr(s, "B35", "h"), "left");
    EXPECT_EQ(attr(s, "C35", "h"), "center");
}

TEST_F(ExcelA4LandscapeTest, ThirtyLinesWithACarryInRow) {
    // Item 0's lines carry no item code: print header 98.
    add(dbm_->TblPrh, {{"fCD", 98}, {"fHyoM", "明細"}, {"fHinM", "名称"}, {"fBiM", "摘要"}});
    plainLines(0, 30);
    const QJsonObject s = XlsxSheet(runLayout(kJoined), 0);
    for (int n = 1; n <= 8; ++n) {
        // The headings are in row 21, so line n stands in row 21 + n. The temporary string lives
        // until the end of the statement, which keeps the c_str() pointer valid during the call.
        EXPECT_TRUE(ShownAs(s, ("B" + std::to_string(21 + n)).c_str(), "品目" + std::to_string(n)));
    }
    const std::vector<std::pair<const char*, const char*>> cells = {
        {"B30", "次　葉　繰　越"}, {"H30", "3,600"}, {"J32", "P. 2"},     {"D33", "明細"},
        {"B35", "名称"},           {"I35", "摘要"},  {"B36", "前葉より"}, {"H36", "3,600"},
        {"B37", "品目9"},          {"H37", "900"},   {"B58", "品目30"},   {"B59", ""},
        {"B60", "合　　計"},       {"H60", "46,500"}};
    for (const auto& [ref, value] : cells) {
        EXPECT_TRUE(ShownAs(s, ref, value)) << ref;
    }
    EXPECT_EQ(attr(s, "B36", "h"), "center");
    EXPECT_EQ(s.value("rowBreaks").toArray().at(1).toInt(), 61) << "the break in A62";
}

// Each variant has a reference of its own, so a layout change common to both affects two of them.
// The condition texts written in SetUp are part of the cover, and changing them alters the
// references too.
TEST_F(ExcelA4LandscapeTest, Goldens) {
    expectGolden(runLayout(kSplit), "excel_a4_landscape_split");
    expectGolden(runLayout(kJoined), "excel_a4_landscape");
}

}  // namespace a4landscape
