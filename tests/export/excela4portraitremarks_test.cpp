/*
 * Tests the portrait A4 layout that has a remarks column in I, covering page set-up, cover, line
 * kinds, tax modes, page flow, speed mode and a failing save. Most of it works on the dump of the
 * written workbook, read through small helpers for type, size, height and breaks. Page 1 has 24
 * slots in rows 22 to 45 with the foot in row 46, page 2 has 39 slots in rows 53 to 91 with the
 * foot in row 92. Tables and options are changed before runLayout; the last test calls the writer
 * itself, because a failed save leaves nothing to read back.
 */
#include "export/excela4portraitremarks.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/workbook.h"
#include "tests/export/excel_layout_fixture.h"
#include "tests/support/xlsxdump.h"

namespace {

using testsupport::ShownAs;
using testsupport::ShownAsBlankZero;
using testsupport::Str;
using testsupport::XlsxCell;
using testsupport::XlsxSheet;

constexpr int kA4PortraitRemarks = 2;  // "Ａ4縦備考つき"

class A4PortraitRemarksTest : public ExcelLayoutFixture {
protected:
    // Sets fields of an existing row of `t` found by `keys` / `values`.
    static void update(db::Table& t, const char* keys, const std::vector<db::Value>& key,
                       const Values& values) {
        // Remembers the state in which the caller had the table, so that one opened here is closed
        // again and one already open stays open. In the second case its cursor is left on the
        // edited row.
        const bool wasOpen = t.active();
        t.open();
        // The values in `key` must follow the order of the field names in `keys`. A failed
        // ASSERT_TRUE returns from this helper alone, and the calling test runs on, marked as
        // failed.
        ASSERT_TRUE(t.locate(keys, key)) << keys;
        t.edit();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        if (!wasOpen) {
            t.close();
        }
    }
    // Lines are found by estimate, item and line number, so updateLine(0, 2, ...) changes the
    // second line of item 0, which the sheet shows in row 23.
    void updateLine(int kouNo, int gyoNo, const Values& values) {
        update(dbm_->TblMei, "fMisNo;fKouNo;fGyoNo", {kEstimate, kouNo, gyoNo}, values);
    }
    void updateHeader(const Values& values) { update(dbm_->TblKen, "fMisNo", {kEstimate}, values); }

    static std::string type(const QJsonObject& sheet, const char* ref) {
        return Str(XlsxCell(sheet, ref).value("type"));
    }
    // A number reads back as either kind, depending on its value: 15,432 in H23 is an "int" and
    // 12.5 in E23 a "float".
    static bool isNumber(const QJsonObject& sheet, const char* ref) {
        return type(sheet, ref) == "int" || type(sheet, ref) == "float";
    }
    static std::string attr(const QJsonObject& sheet, const char* ref, const char* key) {
        return Str(XlsxCell(sheet, ref).value(key));
    }
    static double size(const QJsonObject& sheet, const char* ref) {
        return XlsxCell(sheet, ref).value("size").toDouble();
    }
    // A text or an empty cell gives 0 here, so where the kind of the cell matters the tests ask
    // isNumber or type as well.
    static double number(const QJsonObject& sheet, const char* ref) {
        return XlsxCell(sheet, ref).value("value").toDouble();
    }
    // Gives 0 for a row without a height of its own, because the missing key reads as 0. A row
    // that keeps the sheet's default is therefore expected to be 0, not 13.5.
    static double height(const QJsonObject& sheet, int row) {
        return sheet.value("heights").toObject().value(QString::number(row)).toDouble();
    }
    // A column width as the spreadsheet shows it (characters) is stored in the file with the cell
    // padding: 7 pixels a character and 5 pixels of padding, counted in 1/256 of a character.
    static double storedWidth(double shown) {
        // A width of 10.25 is 71.75 pixels, rounded to 72; with the padding that makes 77, and 77
        // / 7 = 11 exactly. A width of 18.5 gives 129.5, rounded to 130, then 135 / 7 = 19.2857,
        // which is cut down to 4937 / 256 = 19.28515625.
        const double pixels = std::floor(shown * 7 + 0.5) + 5;
        return std::floor(pixels / 7 * 256) / 256;
    }
    // Each entry is the number of the row above the break, so 47 belongs to a page that starts in
    // row 48. The order is that of the file.
    static std::vector<int> breaks(const QJsonObject& sheet) {
        std::vector<int> rows;
        for (const QJsonValue v : sheet.value("rowBreaks").toArray()) {
            rows.push_back(v.toInt());
        }
        return rows;
    }
};

// Runs on the fixture's estimate as it comes, with no condition texts added and no print header
// for item 0, so the reference also records how the layout treats what is missing.
TEST_F(A4PortraitRemarksTest, FixtureEstimateMatchesItsReference) {
    expectGolden(runLayout(kA4PortraitRemarks), "excel_a4_portrait_remarks");
}

TEST_F(A4PortraitRemarksTest, PageSetUpAndColumnWidths) {
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_EQ(s.value("paper").toInt(), 9);
    EXPECT_EQ(Str(s.value("orientation")), "portrait");
    const QJsonObject m = s.value("margins").toObject();
    EXPECT_NEAR(m.value("top").toDouble(), 57.0 / 72, 1e-6);
    EXPECT_NEAR(m.value("bottom").toDouble(), 57.0 / 72, 1e-6);
    EXPECT_EQ(testsupport::XlsxHeaderFooterMargins(job_.fileName, 0), std::make_pair(0.0, 0.0));
    EXPECT_NEAR(m.value("left").toDouble(), 40.0 / 72, 1e-6);
    EXPECT_NEAR(m.value("right").toDouble(), 40.0 / 72, 1e-6);
    const QJsonObject widths = s.value("widths").toObject();
    const std::pair<const char*, double> expected[] = {{"A", 1.13}, {"B", 10.25}, {"C", 18.5},
                                                       {"D", 15.5}, {"E", 7.38},  {"F", 4.25},
                                                       {"G", 8},    {"H", 9.88},  {"I", 11.5}};
    for (const auto& [col, width] : expected) {
        // No wide tolerance is needed, because storedWidth repeats the rounding to whole pixels
        // and to 1/256 of a character.
        EXPECT_DOUBLE_EQ(widths.value(col).toDouble(), storedWidth(width)) << col;
    }
    EXPECT_EQ(s.value("defaultRow").toDouble(), 13.5) << "rows 12, 13, 19 and 20 keep the default";
    EXPECT_EQ(height(s, 2), 28.5);
    EXPECT_EQ(height(s, 11), 24);
    EXPECT_EQ(height(s, 14), 18);
}

TEST_F(A4PortraitRemarksTest, CoverCellsMergesAndFormats) {
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "I1", "P. 1"));
    EXPECT_EQ(attr(s, "I1", "h"), "right");
    EXPECT_TRUE(ShownAs(s, "D2", "御見積書"));
    EXPECT_EQ(size(s, "D2"), 24);
    EXPECT_TRUE(ShownAs(s, "I2", "令和6年4月1日"));
    EXPECT_EQ(attr(s, "I2", "h"), "right");
    EXPECT_TRUE(ShownAs(s, "B4", "東京商事"));
    EXPECT_TRUE(ShownAs(s, "B5", "営業部 御中"));
    EXPECT_EQ(size(s, "B4"), 14);
    EXPECT_EQ(size(s, "B5"), 14);
    EXPECT_TRUE(ShownAs(s, "H4", "No."));
    EXPECT_EQ(attr(s, "H4", "h"), "right");
    EXPECT_TRUE(ShownAs(s, "I4", "A-001"));
    EXPECT_EQ(attr(s, "I4", "h"), "left");
    EXPECT_TRUE(ShownAs(s, "B6", "下記の通りお見積り申し上げます。"));
    EXPECT_TRUE(ShownAs(s, "B11", "合　　計"));
    EXPECT_EQ(size(s, "B11"), 14);
    // Amounts are numbers in the yen format: 12345, 10 % tax rounded up (fZHasu 1), total.
    const std::pair<const char*, double> amounts[] = {{"C9", 12345}, {"C10", 1235}, {"C11", 13580}};
    for (const auto& [ref, value] : amounts) {
        // The kind is checked before the value, since an amount written as text would look right
        // on the sheet but could not be used in calculations. The tax on 12,345 is 1,234.5,
        // rounded up to 1,235, which gives the total of 13,580.
        EXPECT_TRUE(isNumber(s, ref)) << ref;
        EXPECT_EQ(number(s, ref), value) << ref;
        EXPECT_EQ(attr(s, ref, "format"), "\"¥\"#,##0;\"¥\"\\-#,##0") << ref;
    }
    EXPECT_EQ(size(s, "C9"), 16);
    EXPECT_EQ(size(s, "C10"), 16);
    EXPECT_EQ(size(s, "C11"), 20);
    // Own company.
    EXPECT_TRUE(ShownAs(s, "E8", "株式会社"));
    EXPECT_TRUE(ShownAs(s, "E9", "ゾルテ設備"));
    EXPECT_EQ(size(s, "E9"), 14);
    EXPECT_TRUE(ShownAs(s, "E10", "代表取締役　山本"));
    EXPECT_TRUE(ShownAs(s, "D11", "〒100-0001"));
    EXPECT_EQ(size(s, "D11"), 10);
    EXPECT_EQ(attr(s, "D11", "h"), "right");
    EXPECT_TRUE(ShownAs(s, "E11", "東京都千代田区1-1"));
    EXPECT_TRUE(ShownAs(s, "G12", "ゾルテビル3F"));
    // Telephone and fax have a cell and a merge each, E13:G13 and H13:I13. The two ranges must not
    // share a column, as a worksheet does not allow merges to overlap.
    EXPECT_TRUE(ShownAs(s, "E13", "TEL 03-1111"));
    EXPECT_TRUE(ShownAs(s, "H13", "FAX 03-2222"));
    EXPECT_EQ(size(s, "E13"), 10);
    EXPECT_EQ(size(s, "H13"), 10);
    EXPECT_TRUE(ShownAs(s, "F14", "担当："));
    EXPECT_EQ(attr(s, "F14", "h"), "right");
    EXPECT_TRUE(ShownAs(s, "G14", "山田"));
    EXPECT_TRUE(ShownAs(s, "B15", "工事名"));
    EXPECT_TRUE(ShownAs(s, "C15", "本社改修"));
    EXPECT_TRUE(ShownAs(s, "B16", "工事場所"));
    EXPECT_TRUE(ShownAs(s, "C16", "東京都港区"));

    // C15:E15 and C20:E20 are the first and the last of the condition rows and stand for those
    // between them.
    for (const char* range : {"D2:E2", "B4:D4", "B5:D5", "B6:D6", "B7:D7", "B8:D8", "E8:I8", "E9:I9",
                              "E10:I10", "E11:I11", "E13:G13", "H13:I13", "G14:H14", "C15:E15", "C20:E20"}) {
        EXPECT_TRUE(merged(s, range)) << range;
    }
    // Rules: a medium line under the customer, thin ones under the amounts and conditions 1-5.
    EXPECT_EQ(attr(s, "B5", "bottom"), "medium");
    EXPECT_EQ(attr(s, "D5", "bottom"), "medium");
    for (const char* ref : {"B9", "C10", "C11", "B15", "E19"}) {
        EXPECT_EQ(attr(s, ref, "bottom"), "thin") << ref;
    }
    // The last condition row has no line below it, and the company block next to the amounts has
    // none either, although C11 in the same row is ruled.
    EXPECT_EQ(attr(s, "B20", "bottom"), "");
    EXPECT_EQ(attr(s, "D11", "bottom"), "");
    for (const char* ref : {"B4", "B8", "I4", "E8", "E11", "G12", "G14", "C15", "C20"}) {
        EXPECT_EQ(attr(s, ref, "format"), "@") << ref;
    }
    // Three seal boxes of 37 pt (12700 EMU a point, kept to the pixel).
    const QJsonArray images = s.value("images").toArray();
    ASSERT_EQ(images.size(), 3);
    for (const QJsonValue v : images) {
        // 37 points are 37 × 12,700 = 469,900 EMU, and the allowed difference of 100 EMU is less
        // than a hundredth of a point.
        EXPECT_NEAR(v.toObject().value("cx").toInt(), 37 * 12700, 100);
        EXPECT_NEAR(v.toObject().value("cy").toInt(), 37 * 12700, 100);
    }
}

// The remaining customer line moves down to B5 and takes 御中 with it, leaving B4 empty. The
// company's cells lose their texts as well as their merges, so no empty merged ranges are left
// behind in rows 8 to 13 for the ones listed.
TEST_F(A4PortraitRemarksTest, CoverWithoutCompanyOrSecondCustomerLine) {
    withoutCompany();
    withoutSecondCustomerLine();
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "B4", ""));
    EXPECT_TRUE(ShownAs(s, "B5", "東京商事 御中"));
    for (const char* ref : {"E8", "E9", "E10", "D11", "E11", "G12", "E13", "H13"}) {
        EXPECT_TRUE(ShownAs(s, ref, "")) << ref;
    }
    for (const char* range : {"E8:I8", "E11:I11", "E13:G13", "H13:I13"}) {
        EXPECT_FALSE(merged(s, range)) << range;
    }
    EXPECT_TRUE(merged(s, "G14:H14")) << "the person in charge stays";
    EXPECT_TRUE(ShownAs(s, "G14", "山田"));
    EXPECT_EQ(s.value("images").toArray().size(), 3) << "the seal boxes stay";
}

TEST_F(A4PortraitRemarksTest, TextsStayTextsAndOnlyTheAmountsAreNumbers) {
    // A spreadsheet that guesses types would spoil these strings: 00123 would lose its zeros, 1/2
    // would become a date and 3E5 the number 300000. They enter by way of the window, the header
    // record and a detail line, and each has to arrive as the text it was.
    job_.window.fMisNo2 = "00123";
    job_.window.fTei1 = "1/2";
    updateHeader({{"fKigen", "1/2"}, {"fBikou", "00123"}, {"fTMei", "3E5"}});
    updateLine(0, 2, {{"fBikou", "0012"}, {"fTani", "1/4"}});
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    const std::pair<const char*, const char*> texts[] = {{"I4", "00123"},  {"B4", "1/2"},  {"C17", "1/2"},
                                                         {"C18", "00123"}, {"G14", "3E5"}, {"I23", "0012"},
                                                         {"F23", "1/4"}};
    for (const auto& [ref, value] : texts) {
        EXPECT_EQ(type(s, ref), "str") << ref;
        EXPECT_TRUE(ShownAs(s, ref, value)) << ref;
    }
    EXPECT_EQ(type(s, "H23"), "int") << "detail amounts are numbers";
    EXPECT_EQ(type(s, "E23"), "float") << "12.5";
    // Numbers stand only in the cover's amounts and in the quantity, price and amount columns of
    // the detail rows.
    const QJsonObject cells = s.value("cells").toObject();
    int numbers = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const std::string kind = Str(it.value().toObject().value("type"));
        if (kind != "int" && kind != "float") {
            continue;
        }
        ++numbers;
        const std::string ref = it.key().toStdString();
        const bool cover = ref == "C9" || ref == "C10" || ref == "C11";
        // The columns end at I, so the first character of a reference is the whole column and the
        // rest is the row. Rows have to be greater than 21 because row 21 holds headings: a number
        // in E23 is accepted, one in E21 is not.
        const bool detail =
            (ref[0] == 'E' || ref[0] == 'G' || ref[0] == 'H') && std::stoi(ref.substr(1)) > 21;
        EXPECT_TRUE(cover || detail) << ref;
    }
    // The cover accounts for three numbers. A higher count proves that the loop met at least one
    // number in the detail rows too, and did not pass for want of anything to check.
    EXPECT_GT(numbers, 3);
}

TEST_F(A4PortraitRemarksTest, LineKindsOfTheFixture) {
    // The third argument is the kind of the line, 11 being the payment. It is given a quantity,
    // unit, price and amount so that row 29 can show that they are left out. If it counted, its
    // 100 would make the total 30,605.
    line(0, 8, 11, "入金", "1", "式", "100", "100", "");
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    struct Row {
        int row;
        // Expected texts of the columns with the same letters. C and D are not listed, because
        // they lie inside the merge that begins in B.
        const char *b, *e, *f, *g, *h, *i;
    };
    // The subtotal in row 27 is 12,000 + 15,432 + 300 = 27,732, where the 300 belongs to row 25,
    // which shows words in place of its amount. With the tax of 2,773 the foot comes to 30,505;
    // counting the subtotal line as well would add the same amounts twice.
    const Row rows[] = {
        {21, "", "", "", "", "", ""},  // headings of item 0: its print header is missing
        {22, "電気工事", "1", "式", "", "12,000", ""},
        {23, "配管 VP20", "12.5", "m", "1,234.6", "15,432", ""},
        {24, "注釈です", "", "", "", "", ""},
        {25, "別途", "1", "式", "別途", "お見積", ""},
        {26, "《機械設備》", "", "", "", "", ""},
        {27, "小計", "", "", "", "27,732", ""},
        {28, "消費税", "", "", "", "2,773", ""},
        {29, "入金", "", "", "", "", ""},
        // Kinds 0, 7 and 4 count; the comment, subtotal, item name and payment do not.
        {46, "合　　計", "", "", "", "30,505", ""},
    };
    for (const Row& r : rows) {
        const std::string n = std::to_string(r.row);
        EXPECT_TRUE(ShownAs(s, ("B" + n).c_str(), r.b)) << r.row;
        EXPECT_TRUE(ShownAs(s, ("E" + n).c_str(), r.e)) << r.row;
        EXPECT_TRUE(ShownAs(s, ("F" + n).c_str(), r.f)) << r.row;
        EXPECT_TRUE(ShownAs(s, ("G" + n).c_str(), r.g)) << r.row;
        EXPECT_TRUE(ShownAs(s, ("H" + n).c_str(), r.h)) << r.row;
        EXPECT_TRUE(ShownAs(s, ("I" + n).c_str(), r.i)) << r.row;
    }
    // Item 1 with its print header on the next page.
    EXPECT_TRUE(ShownAs(s, "I48", "P. 2"));
    EXPECT_TRUE(ShownAs(s, "D49", "電気明細"));
    EXPECT_TRUE(ShownAs(s, "B51", "電気工事")) << "the name of its link line";
    EXPECT_TRUE(ShownAs(s, "B52", "品名"));
    EXPECT_TRUE(ShownAs(s, "E52", "数量"));
    EXPECT_TRUE(ShownAs(s, "I52", "備考"));
    EXPECT_TRUE(ShownAs(s, "B53", "ケーブル CV8sq"));
    EXPECT_TRUE(ShownAs(s, "I53", "屋内"));
    EXPECT_TRUE(ShownAs(s, "B92", "電気合計"));
    EXPECT_TRUE(ShownAs(s, "H92", "12,000"));
}

TEST_F(A4PortraitRemarksTest, OneShikiPricesAndUnderscores) {
    // A count of 0 clears item 0, so that the four lines added next start in row 22.
    plainLines(0, 0);
    line(0, 1, 0, "据付_A_B", "1", "式", "700", "700", "");
    line(0, 2, 0, "撤去", "1", " 式 ", "500", "500", "");
    line(0, 3, 0, "養生", "1.5", "式", "400", "600", "");
    line(0, 4, 0, "ダクト_ソ", "1", "m", "300", "300", "");
    // With siki on, a line's price is left blank if its quantity is 1 and its unit, apart from
    // surrounding blanks, is 式. Rows 22 and 23 meet both conditions, row 24 fails on the quantity
    // and row 25 on the unit. The amounts are not touched: 700 + 500 + 600 + 300 = 2,100.
    job_.options.siki = true;
    QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "G22", ""));
    EXPECT_TRUE(ShownAs(s, "G23", "")) << "blanks around 式";
    EXPECT_TRUE(ShownAs(s, "G24", "400")) << "a quantity of 1.5";
    EXPECT_TRUE(ShownAs(s, "G25", "300"));
    EXPECT_TRUE(ShownAs(s, "H46", "2,100")) << "a blank price still counts";
    EXPECT_TRUE(ShownAs(s, "B22", "据付 A_B")) << "the first single-byte underscore only";
    EXPECT_TRUE(ShownAs(s, "B25", "ダクト ソ"));

    // A second run on the same lines shows that the blank prices came from the option and not from
    // the data.
    job_.options.siki = false;
    s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "G22", "700"));
    EXPECT_TRUE(ShownAs(s, "G23", "500"));
}

TEST_F(A4PortraitRemarksTest, TaxInclusiveAmountsWithTaxModeThree) {
    updateHeader({{"fZSyori", "3"}, {"fSouKin", 11000.0}});
    updateLine(0, 2, {{"fSouTan", 1358.0}, {"fSouKin", 16975.0}});
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_EQ(number(s, "C11"), 11000);
    EXPECT_EQ(number(s, "C9"), 10000);
    EXPECT_EQ(number(s, "C10"), 1000);
    EXPECT_TRUE(ShownAs(s, "G23", "1,358"));
    EXPECT_TRUE(ShownAs(s, "H23", "16,975"));
    EXPECT_TRUE(ShownAsBlankZero(s, "H22")) << "fKin is not read";
    EXPECT_TRUE(ShownAs(s, "H46", "16,975"));
}

TEST_F(A4PortraitRemarksTest, ThirtyLinesBreakAfterTwentyFour) {
    plainLines(0, 30);
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "B22", "品目1"));
    EXPECT_TRUE(ShownAs(s, "B45", "品目24"));
    EXPECT_TRUE(ShownAs(s, "B46", "次　葉　繰　越"));
    EXPECT_TRUE(ShownAs(s, "H46", "30,000")) << "100 × (1 + ... + 24)";
    EXPECT_EQ(breaks(s).at(0), 47) << "the break sits on row 48";
    EXPECT_TRUE(ShownAs(s, "I48", "P. 2"));
    // The print header of item 0 is missing, which leaves its heading cells empty, but the page
    // still gets a title: 内訳明細書 is used in its place.
    EXPECT_TRUE(ShownAs(s, "D49", "内訳明細書"));
    EXPECT_EQ(size(s, "D49"), 24);
    EXPECT_EQ(height(s, 49), 28.5);
    EXPECT_TRUE(merged(s, "D49:E49"));
    EXPECT_TRUE(merged(s, "B51:C51"));
    EXPECT_EQ(attr(s, "B52", "top"), "thin") << "the heading row's box";
    EXPECT_TRUE(ShownAs(s, "B53", "前葉より"));
    EXPECT_EQ(attr(s, "B53", "h"), "center");
    EXPECT_TRUE(ShownAs(s, "H53", "30,000"));
    EXPECT_TRUE(ShownAs(s, "B54", "品目25"));
    EXPECT_TRUE(ShownAs(s, "B59", "品目30"));
    EXPECT_TRUE(ShownAs(s, "B92", "合　　計"));
    EXPECT_TRUE(ShownAs(s, "H92", "46,500"));
    EXPECT_EQ(breaks(s).at(1), 93);

    // The page's body: heights, merges, rules and formats from the heading row to the foot row.
    for (const int row : {21, 22, 45, 46}) {
        EXPECT_EQ(height(s, row), 17.25) << row;
    }
    EXPECT_EQ(height(s, 47), 0) << "the row below the foot keeps the default";
    for (const char* range : {"B21:D21", "B22:D22", "B45:D45", "B46:D46"}) {
        EXPECT_TRUE(merged(s, range)) << range;
    }
    EXPECT_EQ(attr(s, "B46", "top"), "thin");
    EXPECT_EQ(attr(s, "I46", "right"), "thin");
    EXPECT_EQ(attr(s, "H46", "left"), "hair");
    EXPECT_EQ(attr(s, "I46", "left"), "hair");
    EXPECT_EQ(attr(s, "B22", "left"), "thin");
    EXPECT_EQ(attr(s, "I45", "right"), "thin");
    EXPECT_EQ(attr(s, "E21", "left"), "hair");
    EXPECT_EQ(attr(s, "G45", "left"), "hair");
    EXPECT_EQ(attr(s, "C22", "bottom"), "hair");
    EXPECT_EQ(attr(s, "I44", "bottom"), "hair");
    EXPECT_EQ(attr(s, "I45", "bottom"), "") << "the hairlines stop two rows above the foot";
    EXPECT_EQ(attr(s, "I46", "top"), "thin") << "the foot box";
    // One cell each from the heading row, the body and the foot row shows that the text format
    // covers the page's whole height in these columns.
    for (const char* ref : {"B21", "F30", "I46"}) {
        EXPECT_EQ(attr(s, ref, "format"), "@") << ref;
    }
    EXPECT_EQ(attr(s, "H30", "format"), "#,###");
    EXPECT_EQ(attr(s, "E30", "v"), "center");
}

// The boundary case: 24 lines use up the slots of page 1, and the foot must show the total and no
// carry-over. A check for a full page made one line too early would produce an extra page for item
// 0, which the exact list of two breaks rules out.
TEST_F(A4PortraitRemarksTest, ItemFillingItsPageEndsWithTheTotal) {
    plainLines(0, 24);
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "B45", "品目24"));
    EXPECT_TRUE(ShownAs(s, "B46", "合　　計"));
    EXPECT_TRUE(ShownAs(s, "H46", "30,000"));
    // The next page is item 1's: no brought-forward row, its lines from row 53.
    EXPECT_TRUE(ShownAs(s, "D49", "電気明細"));
    EXPECT_TRUE(ShownAs(s, "B53", "ケーブル CV8sq"));
    EXPECT_EQ(breaks(s), (std::vector<int>{47, 93}));
}

// Without page breaks the foot moves up to the row after the last line. Five lines end in row 26,
// so the total 100 × 15 = 1,500 is in row 27. Item 1 follows with its title in row 30, headings in
// row 33, two lines and its total in row 36.
TEST_F(A4PortraitRemarksTest, WithoutPageBreaksItemsFollowEachOther) {
    plainLines(0, 5);
    job_.options.pageBreak = false;
    const QJsonObject s = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_TRUE(ShownAs(s, "I1", ""));
    EXPECT_TRUE(ShownAs(s, "B26", "品目5"));
    EXPECT_TRUE(ShownAs(s, "B27", "合　　計"));
    EXPECT_TRUE(ShownAs(s, "H27", "1,500"));
    EXPECT_TRUE(ShownAs(s, "I29", "")) << "no page number";
    EXPECT_TRUE(ShownAs(s, "D30", "電気明細"));
    EXPECT_TRUE(ShownAs(s, "B33", "品名"));
    EXPECT_TRUE(ShownAs(s, "B36", "電気合計"));
    EXPECT_TRUE(breaks(s).empty());
}

// Item 0 stays below the cover on the first sheet, and item 1 opens a second one that starts with
// the page head in row 1. The page number still counts on to 2. Lines run from row 6 to row 44,
// which puts the foot in row 45 and the break below row 46.
TEST_F(A4PortraitRemarksTest, SheetPerItem) {
    job_.options.sheetPerItem = true;
    const QJsonObject dump = runLayout(kA4PortraitRemarks);
    ASSERT_EQ(dump.value("sheets").toArray().size(), 2);
    const QJsonObject first = XlsxSheet(dump, 0);
    EXPECT_TRUE(ShownAs(first, "B22", "電気工事")) << "item 0 below the cover";
    EXPECT_TRUE(ShownAs(first, "B46", "合　　計"));
    EXPECT_TRUE(ShownAs(first, "I48", ""));
    const QJsonObject s = XlsxSheet(dump, 1);
    EXPECT_TRUE(ShownAs(s, "I1", "P. 2"));
    EXPECT_TRUE(ShownAs(s, "D2", "電気明細"));
    EXPECT_TRUE(ShownAs(s, "B4", "電気工事"));
    EXPECT_TRUE(ShownAs(s, "B5", "品名"));
    EXPECT_TRUE(ShownAs(s, "B6", "ケーブル CV8sq"));
    EXPECT_TRUE(ShownAs(s, "B45", "電気合計")) << "39 line rows on its first page";
    EXPECT_EQ(s.value("paper").toInt(), 9);
    // The widths have to be set for the added sheet too, since each sheet keeps its own.
    EXPECT_DOUBLE_EQ(s.value("widths").toObject().value("C").toDouble(), storedWidth(18.5));
    EXPECT_EQ(breaks(s), (std::vector<int>{46}));
}

TEST_F(A4PortraitRemarksTest, SpeedFirstMergesNothingAndKeepsTheValues) {
    const QJsonObject merging = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    job_.options.speed1 = true;
    const QJsonObject fast = XlsxSheet(runLayout(kA4PortraitRemarks), 0);
    EXPECT_FALSE(merging.value("merges").toArray().isEmpty());
    EXPECT_TRUE(fast.value("merges").toArray().isEmpty());
    const QJsonObject a = merging.value("cells").toObject();
    const QJsonObject b = fast.value("cells").toObject();
    // Goes through the cells of the merging run, so a value that vanished or moved in speed mode
    // is reported under its reference. Cells that exist in the fast run alone are not compared.
    for (auto it = a.begin(); it != a.end(); ++it) {
        EXPECT_EQ(it.value().toObject().value("value"), b.value(it.key()).toObject().value("value"))
            << it.key().toStdString();
    }
    EXPECT_EQ(attr(fast, "B21", "h"), "left") << "the name heading";
}

TEST_F(A4PortraitRemarksTest, FailingWriteLeavesNoFileAndTheTablesAsFound) {
    // The busy cursor counts itself while it is shown.
    struct CountedCursor : exports::BusyCursor {
        // The counter belongs to the test and is held by reference, so `shown` is the number of
        // cursors alive at any moment; it returns to 0 only if the writer destroys the one it was
        // given.
        explicit CountedCursor(int& shown) : shown_(shown) { ++shown_; }
        ~CountedCursor() override { --shown_; }
        int& shown_;
    };
    int shown = 0;
    int made = 0;
    // `made` counts how often a cursor is requested, which shows that the hour-glass really
    // appeared and `shown` is not 0 merely because none was created. The lambda refers to local
    // variables, so job_.busy must not be called once this test body has ended.
    job_.busy = [&shown, &made] {
        ++made;
        return std::make_unique<CountedCursor>(shown);
    };
    // The folder does not exist, which makes the save fail. The later check that it is still
    // absent shows that the writer does not create folders.
    job_.fileName = (root_ / "missing" / "out.xlsx").string();
    // Leaves the line table open, limited to item 1 and standing on its last line. The export has
    // to give back exactly this state, even when it ends with an exception.
    dbm_->TblMei.open();
    dbm_->TblMei.setRange({kEstimate, 1}, {kEstimate, 1});
    dbm_->TblMei.last();
    EXPECT_THROW(exports::WriteA4PortraitRemarks(job_, -1), sheet::SheetError);
    EXPECT_FALSE(std::filesystem::exists(root_ / "missing"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shown, 0) << "the hour-glass is gone";
    EXPECT_TRUE(dbm_->TblMei.hasRange());
    EXPECT_EQ(dbm_->TblMei.field("fGyoNo").asInteger(), 2);
    EXPECT_FALSE(dbm_->TblKbn.active());
    EXPECT_FALSE(dbm_->TblKbn.filtered());
}

}  // namespace
