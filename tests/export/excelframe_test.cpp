/*
 * Runs the sheet frame on a small estimate in a test database and reads the written workbook back
 * cell by cell. The fixture fills the tables with three items, their lines, a print header and the
 * company record; a test then changes tables, options or layout and builds the frame afterwards.
 * Some tests go through Run, others stop after Prepare to look at the print header choice or the
 * page break limit. The row numbers in the expectations follow from the capacities and gaps of the
 * test layout, so a change there moves them.
 */
#include "export/excelframe.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/tfrmdbm.h"
#include "platform/db/database.h"
#include "tests/export/excel_cells.h"
#include "tests/export/export_fixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/xlsxdump.h"

using namespace exports;
using namespace testsupport;

namespace {

constexpr const char* kEstimate = "FrmMis1";

// A layout of eight columns A-H without remarks: the cover in rows 1-12, the first heading row
// 14, pages of 3 line slots (the first) and 4 (the later ones).
ExcelLayoutSpec testLayout() {
    ExcelLayoutSpec l;
    l.paper = 9;
    l.orientation = sheet::Orientation::Portrait;
    l.topMargin = 57;
    l.leftMargin = 40;
    l.columnWidths = {{1, 1.13}, {2, 10.25}, {3, 21}, {4, 18}, {5, 8}, {6, 5}, {7, 9.25}, {8, 13.88}};
    ExcelCoverLayout& c = l.cover;
    c.rowHeights = {{2, 28.5}};
    c.pageNumberCol = 8;
    // Positions are row, then column, both from 1; ranges run top, left, bottom, right, so {2, 4,
    // 2, 5} is D2:E2.
    c.title = {2, 4, 24, sheet::HAlign::Center, sheet::Range{2, 4, 2, 5}};
    c.date = {2, 8, 0, sheet::HAlign::Right, {}};
    c.customer1 = {4, 2, 14, sheet::HAlign::General, {}};
    c.customer2 = {5, 2, 14, sheet::HAlign::General, {}};
    c.customerMerges = {{4, 2, 4, 4}, {5, 2, 5, 4}};
    c.misNoLabel = {4, 7, 0, sheet::HAlign::Right, {}};
    c.misNo = {4, 8, 0, sheet::HAlign::Left, {}};
    c.greetings = {{{6, 2}, {7, 2}, {8, 2}}};
    c.amountLabels = {{{9, 2}, {10, 2}, {11, 2}}};
    c.amounts = {{{9, 3, 16}, {10, 3, 16}, {11, 3, 20}}};
    c.mei1 = {9, 5, 14, sheet::HAlign::General, sheet::Range{9, 5, 9, 8}};
    c.mei2 = {8, 5};
    c.yubin = {11, 4, 10, sheet::HAlign::Right, {}};
    c.tel = {12, 5, 10};
    c.tantoLabel = {12, 2, 0, sheet::HAlign::Right, {}};
    c.tanto = {12, 3};
    c.conditionTitles = {{{6, 6}, {7, 6}}};
    c.conditionValues = {{{6, 7}, {7, 7}}};
    c.sealLeft = 415;
    c.sealTop = 245;
    // Weight 3 reads back as a "medium" bottom edge, checked on B5.
    c.rules = {{{5, 2, 5, 4}, sheet::Edge::Bottom, 3}};
    c.textRanges = {{4, 2, 8, 2}};
    ExcelDetailLayout& d = l.detail;
    d.firstHeadingRow = 14;
    // The first page has its heading in 14, lines in 15 to 17 and the foot in 14 + 3 + 1 = 18. Row
    // 19 stays blank and row 20 begins page 2, which needs rows for page number, title, item name
    // and heading before its 4 slots.
    d.firstCapacity = 3;
    d.laterCapacity = 4;
    d.lastColumn = 8;
    d.pageNumberCol = 8;
    d.titleCol = 4;
    d.titleMerge = {4, 5};
    d.titleFontSize = 24;
    d.titleRowHeight = 28.5;
    // Rows from the title down to the item name: a title in 21 puts the name in 23 and the heading
    // right below it in 24.
    d.itemNameGap = 2;
    d.itemNameCol = 2;
    d.itemNameMerge = {2, 3};
    d.nameCol = 2;
    d.qtyCol = 5;
    d.unitCol = 6;
    d.priceCol = 7;
    d.amountCol = 8;
    d.nameMerge = {2, 4};
    d.footLabelCol = 2;
    d.footLabelMerge = {2, 4};
    d.footBox = {2, 8};
    d.footHairlineCols = {8};
    d.ruleFirstCol = 2;
    d.innerFirstCol = 5;
    d.bodyRowHeight = 17.25;
    d.bodyRowsBelowFoot = 0;
    d.textColumns = {2, 6};
    return l;
}

// The five lines of item 0 overflow its first page of 3 slots, while item 1 fits on one page, so
// the data brings up both a carried total and a final one. A test that needs other options or
// another layout changes `job_` or `layout_` before it builds a frame.
class ExcelFrameTest : public ::testing::Test, protected ExportFixture {
protected:
    void SetUp() override {
        add(dbm_->TblDrv, {{"fJyun", "1"}, {"fYusen", "2"}});
        // Tax mode 1 at 10 % on 12345 gives 1234.5, rounded to 1235, and so a total of 13580 on
        // the cover.
        add(dbm_->TblKen, {{"fMisNo", kEstimate},
                           {"fHyodai", "御見積書"},
                           {"fZSyori", "1"},
                           {"fZRitsu", 10},
                           {"fZHasu", "1"},
                           {"fKin", 12345},
                           {"fTMei", "山田"},
                           {"fJyo1", "工事名"},
                           {"fKMei", "本社改修"}});
        add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        // fPNo 5 selects print header 5 for this item; item 0 names none and falls back to default
        // texts.
        add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}, {"fPNo", 5}});
        // fFLG 0 keeps item 2 out of the walk. With a sheet per item it would otherwise add a
        // worksheet, even without lines.
        add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", 2}, {"fFLG", 0}, {"fOKouNo", 0}});
        // fHinCD "1" links this line to item 1, and the line's name becomes the item name on the
        // pages of item 1.
        line(0, 1, 0, "電気工事", "1", "式", "", "", "1");
        line(0, 2, 0, "配管_VP20", "12.5", "m", "1234.55", "15432", "");
        line(0, 3, 6, "注釈です", "", "", "", "", "");
        // The two words are shown in place of price and amount, but the 300 still counts: 15432 +
        // 300 + 1000 = 16732 at the foot of item 0.
        line(0, 4, 7, "別途", "1", "式", "", "300", "", "別途", "お見積");
        line(0, 5, 0, "継手", "4", "個", "250", "1000", "");
        line(1, 1, 0, "ケーブル", "100", "m", "120", "12000", "");
        // Kind 5 repeats the 12000 above as a subtotal; if it were added, the total of item 1
        // would come to 24,000.
        line(1, 2, 5, "小計", "", "", "", "12000", "");
        add(dbm_->TblPrh, {{"fCD", 5},
                           {"fHyoM", "電気明細"},
                           {"fMoji1", ""},
                           {"fMoji2", "電気合計"},
                           {"fHinM", "品名"},
                           {"fSuM", "数量"},
                           {"fTaniM", "単位"},
                           {"fTanM", "単価"},
                           {"fKinM", "金額"}});
        add(dbm_->TblSya, {{"fCD", 1},
                           {"fMei1", "ゾルテ設備"},
                           {"fMei2", "株式会社"},
                           {"fTel1", "03-1111"},
                           {"fTel2", "03-2222"}});
        job_.layout = 3;
        job_.fileName = (root_ / "out.xlsx").string();
        job_.dbm = dbm_.get();
        job_.window = {kEstimate, "見積A", "令和6年4月1日", "東京商事", "", "御中", "A-001", 1};
    }
    void line(int kouNo, int gyoNo, int kind, const char* mei, const char* qty, const char* unit,
              const char* price, const char* amount, const char* hinCD, const char* tanStr = "",
              const char* kinStr = "") {
        add(dbm_->TblMei, {{"fMisNo", kEstimate},
                           {"fKouNo", kouNo},
                           {"fGyoNo", gyoNo},
                           {"fGyoKu", kind},
                           {"fMei", mei},
                           {"fMSu", qty},
                           {"fTani", unit},
                           {"fMTan", price},
                           {"fKin", amount},
                           {"fHinCD", hinCD},
                           {"fTanStr", tanStr},
                           {"fKinStr", kinStr}});
    }

    // Parses the workbook back from disk, so the checks see the saved file and not the frame's own
    // state. With splitNameSpec 1 a name is cut at its underscore; the default -1 keeps it in one
    // cell.
    QJsonObject run(int splitNameSpec = -1) {
        ExcelSheetFrame frame(job_, layout_, splitNameSpec);
        frame.Run();
        return DumpXlsx(job_.fileName);
    }

    ExcelExportJob job_;
    ExcelLayoutSpec layout_ = testLayout();
};

std::string text(const QJsonObject& sheet, const char* ref) {
    return CellText(sheet, ref);
}

TEST_F(ExcelFrameTest, CoverAndPagesWithPageBreaks) {
    job_.options.zenyo = "前葉より";
    const QJsonObject dump = run();
    ASSERT_EQ(dump.value("sheets").toArray().size(), 1);
    const QJsonObject s = XlsxSheet(dump, 0);
    // Cover.
    EXPECT_TRUE(ShownAs(s, "H1", "P. 1"));
    EXPECT_TRUE(ShownAs(s, "D2", "御見積書"));
    EXPECT_EQ(XlsxCell(s, "D2").value("size").toDouble(), 24);
    EXPECT_TRUE(ShownAs(s, "H2", "令和6年4月1日"));
    EXPECT_TRUE(ShownAs(s, "B5", "東京商事 御中")) << "no second customer line: the first line moves down";
    EXPECT_TRUE(ShownAs(s, "B6", "下記の通りお見積り申し上げます。"));
    EXPECT_TRUE(ShownAs(s, "H4", "A-001"));
    EXPECT_TRUE(ShownAs(s, "B9", "金　　額"));
    EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), 12345);
    EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), 1235) << "12345 × 10 % rounded half up";
    EXPECT_EQ(XlsxCell(s, "C11").value("value").toDouble(), 13580);
    EXPECT_EQ(Str(XlsxCell(s, "C11").value("format")), "\"¥\"#,##0;\"¥\"\\-#,##0");
    EXPECT_TRUE(ShownAs(s, "E9", "ゾルテ設備"));
    // The company record of the fixture sets no postal code, so the mark is followed by blanks.
    EXPECT_TRUE(ShownAs(s, "D11", "〒        "));
    EXPECT_TRUE(ShownAs(s, "E12", "TEL 03-1111  FAX 03-2222"));
    EXPECT_TRUE(ShownAs(s, "C12", "山田"));
    EXPECT_TRUE(ShownAs(s, "F6", "工事名"));
    EXPECT_TRUE(ShownAs(s, "G6", "本社改修"));
    EXPECT_EQ(Str(XlsxCell(s, "B5").value("bottom")), "medium");
    EXPECT_EQ(Str(XlsxCell(s, "B4").value("format")), "@");
    EXPECT_EQ(s.value("images").toArray().size(), 3);

    // Item 0: five lines on pages of 3 and 4 slots. No print header 5 for it: headings empty.
    EXPECT_TRUE(ShownAs(s, "B14", ""));
    EXPECT_TRUE(ShownAs(s, "B15", "電気工事"));
    EXPECT_TRUE(ShownAs(s, "E15", "1"));
    EXPECT_TRUE(ShownAs(s, "F15", "式"));
    EXPECT_EQ(Str(XlsxCell(s, "H15").value("type")), "blank") << "zero amount: empty";
    // With no split, the underscore of the stored name turns into a space.
    EXPECT_TRUE(ShownAs(s, "B16", "配管 VP20"));
    EXPECT_TRUE(ShownAs(s, "E16", "12.5"));
    EXPECT_TRUE(ShownAs(s, "G16", "1,234.6"));
    EXPECT_TRUE(ShownAs(s, "H16", "15,432"));
    // The amount is stored as a number and gets its comma from the cell format, unlike a text cell
    // that merely looks the same.
    EXPECT_EQ(Str(XlsxCell(s, "H16").value("type")), "int");
    EXPECT_TRUE(ShownAs(s, "B17", "注釈です"));
    EXPECT_TRUE(ShownAs(s, "B18", "次　葉　繰　越"));
    EXPECT_TRUE(ShownAs(s, "H18", "15,432")) << "the comment line does not count";
    // The stored number is the row that the break follows, hence 19 and not 20.
    EXPECT_EQ(s.value("rowBreaks").toArray().first().toInt(), 19) << "break above row 20";
    // Page 2: page number row 20, title 21, item name 23, heading 24, carry-in 25.
    EXPECT_TRUE(ShownAs(s, "H20", "P. 2"));
    EXPECT_TRUE(ShownAs(s, "D21", "内訳明細書")) << "明細設定 without a print header";
    EXPECT_TRUE(ShownAs(s, "B25", "前葉より"));
    EXPECT_TRUE(ShownAs(s, "H25", "15,432"));
    EXPECT_TRUE(ShownAs(s, "G26", "別途"));
    EXPECT_TRUE(ShownAs(s, "H26", "お見積"));
    EXPECT_TRUE(ShownAs(s, "B27", "継手"));
    // 24 + 4 + 1 = 29. The carry-in takes one of the 4 slots and the two lines two more; row 28
    // stays empty because the foot keeps its fixed row.
    EXPECT_TRUE(ShownAs(s, "B29", "合　　計")) << "foot at heading + capacity + 1";
    EXPECT_TRUE(ShownAs(s, "H29", "16,732"));
    // Item 1 with print header 5: its title, headings and total text.
    EXPECT_TRUE(ShownAs(s, "H31", "P. 3"));
    EXPECT_TRUE(ShownAs(s, "D32", "電気明細"));
    EXPECT_TRUE(ShownAs(s, "B34", "電気工事")) << "the name of its link line";
    EXPECT_TRUE(ShownAs(s, "B35", "品名"));
    EXPECT_TRUE(ShownAs(s, "H35", "金額"));
    EXPECT_TRUE(ShownAs(s, "B37", "小計"));
    EXPECT_EQ(Str(XlsxCell(s, "E37").value("type")), "blank");
    // fMoji2 of print header 5 takes the place of the default total text that item 0 shows in B29.
    EXPECT_TRUE(ShownAs(s, "B40", "電気合計"));
    EXPECT_TRUE(ShownAs(s, "H40", "12,000")) << "the subtotal does not count";
    const QJsonArray merges = s.value("merges").toArray();
    EXPECT_TRUE(merges.contains(QJsonValue("B40:D40")));
    EXPECT_TRUE(merges.contains(QJsonValue("D32:E32")));
    EXPECT_TRUE(merges.contains(QJsonValue("B15:D15")));
    // The foot has a thin rule above it, with hairlines inside: column H comes from
    // footHairlineCols, column E in the body from innerFirstCol.
    EXPECT_EQ(Str(XlsxCell(s, "B40").value("top")), "thin");
    EXPECT_EQ(Str(XlsxCell(s, "H40").value("left")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "E36").value("left")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "B36").value("bottom")), "hair");
    EXPECT_EQ(Str(XlsxCell(s, "B36").value("v")), "center");
    EXPECT_EQ(Str(XlsxCell(s, "F36").value("format")), "@");
    EXPECT_EQ(s.value("heights").toObject().value("36").toDouble(), 17.25);
    EXPECT_EQ(s.value("paper").toInt(), 9);
}

TEST_F(ExcelFrameTest, WithoutPageBreaksOrMergesAndASheetPerItem) {
    job_.options.pageBreak = false;
    // speed1 leaves out the merges and keisen the rules, which is why the merge list and the top
    // edge of B20 are expected to be empty.
    job_.options.speed1 = true;
    job_.options.keisen = false;
    job_.options.sheetPerItem = true;
    const QJsonObject dump = run(1);
    const QJsonArray sheets = dump.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject s = XlsxSheet(dump, 0);
    EXPECT_TRUE(ShownAs(s, "H1", ""));
    EXPECT_TRUE(s.value("merges").toArray().isEmpty());
    EXPECT_TRUE(s.value("rowBreaks").toArray().isEmpty());
    EXPECT_TRUE(ShownAs(s, "B16", "配管")) << "the name split at its underscore";
    // 14 + 5 + 1 = 20: without page breaks the capacity of 3 no longer applies, and all five lines
    // stand in one block.
    EXPECT_TRUE(ShownAs(s, "B20", "合　　計")) << "directly below the last line";
    EXPECT_EQ(Str(XlsxCell(s, "B14").value("h")), "left");
    EXPECT_EQ(Str(XlsxCell(s, "B20").value("top")), "");
    const QJsonObject second = XlsxSheet(dump, 1);
    EXPECT_EQ(Str(second.value("name")), "Sheet2");
    // Row 1 of a new worksheet stays reserved for the page number even when none is written: title
    // in 2, item name in 2 + 2 = 4, heading in 5.
    EXPECT_TRUE(ShownAs(second, "D2", "電気明細"));
    EXPECT_TRUE(ShownAs(second, "B4", "電気工事"));
    EXPECT_TRUE(ShownAs(second, "B5", "品名"));
    EXPECT_EQ(second.value("paper").toInt(), 9) << "the set-up on every sheet";
}

TEST_F(ExcelFrameTest, PrintOrderTaxInclusivePricesAndLineKinds) {
    // Item 3 hangs under item 0 too, linked by line 1 before item 1 (line 3): in print order it
    // comes first, in parent order last.
    add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", 3}, {"fFLG", 1}, {"fOKouNo", 0}});
    dbm_->TblMei.open();
    ASSERT_TRUE(dbm_->TblMei.locate("fMisNo;fKouNo;fGyoNo", {kEstimate, 0, 1}));
    dbm_->TblMei.edit();
    dbm_->TblMei.field("fHinCD").setString("3");
    dbm_->TblMei.post();
    ASSERT_TRUE(dbm_->TblMei.locate("fMisNo;fKouNo;fGyoNo", {kEstimate, 0, 3}));
    dbm_->TblMei.edit();
    dbm_->TblMei.field("fHinCD").setString("1");
    // The line keeps its kind 6, and its name still becomes the item name of item 1.
    dbm_->TblMei.field("fMei").setString("空調工事");
    dbm_->TblMei.post();
    dbm_->TblMei.close();
    line(3, 1, 4, "消費税", "", "", "", "80", "");
    // A kind 8 line shows its name alone; quantity, unit, price and amount are filled here so that
    // blank cells prove they are held back.
    line(3, 2, 8, "工事項目", "1", "式", "5", "9", "");
    line(3, 3, 0, "据付", "1", "式", "800", "800", "");
    line(3, 4, 0, "搬入", "2", "式", "100", "200", "");
    dbm_->TblDrv.open();
    dbm_->TblDrv.first();
    dbm_->TblDrv.edit();
    // "0" selects the order of the link lines in place of the parent order.
    dbm_->TblDrv.field("fJyun").setString("0");
    dbm_->TblDrv.post();
    dbm_->TblKen.open();
    dbm_->TblKen.first();
    dbm_->TblKen.edit();
    // Mode 3 starts from the total including tax: 11000 / 1.1 = 10000, which leaves 1000 as tax.
    // The fKin of 12345 from the fixture plays no part.
    dbm_->TblKen.field("fZSyori").setString("3");
    dbm_->TblKen.field("fSouKin").setFloat(11000);
    dbm_->TblKen.post();
    dbm_->TblKen.close();
    {
        // With prices including tax the amounts come from fSouKin and the prices from fSouTan.
        db::Table& mei = dbm_->TblMei;
        mei.open();
        ASSERT_TRUE(mei.locate("fMisNo;fKouNo;fGyoNo", {kEstimate, 3, 3}));
        mei.edit();
        mei.field("fSouTan").setFloat(880);
        mei.field("fSouKin").setFloat(880);
        mei.post();
        ASSERT_TRUE(mei.locate("fMisNo;fKouNo;fGyoNo", {kEstimate, 3, 1}));
        mei.edit();
        mei.field("fSouKin").setFloat(88);
        mei.post();
        mei.close();
    }
    job_.options.sheetPerItem = true;
    // Blanks the unit price of a line of 1 式: G8 is empty although fSouTan is 880, while the
    // amount stays in H8.
    job_.options.siki = true;
    const QJsonObject dump = run();
    // One worksheet each for items 0, 3 and 1, in that order.
    ASSERT_EQ(dump.value("sheets").toArray().size(), 3);
    const QJsonObject s = XlsxSheet(dump, 0);
    EXPECT_EQ(XlsxCell(s, "C11").value("value").toDouble(), 11000);
    EXPECT_EQ(XlsxCell(s, "C9").value("value").toDouble(), 10000);
    EXPECT_EQ(XlsxCell(s, "C10").value("value").toDouble(), 1000);
    const QJsonObject aircon = XlsxSheet(dump, 1);
    EXPECT_TRUE(ShownAs(aircon, "B4", "電気工事")) << "item 3 before item 1";
    EXPECT_TRUE(ShownAs(XlsxSheet(dump, 2), "B4", "空調工事"));
    // Row 6: the tax line, amount only; row 7: an item-name line, name only.
    EXPECT_TRUE(ShownAs(aircon, "H6", "88"));
    EXPECT_EQ(Str(XlsxCell(aircon, "E6").value("type")), "blank");
    EXPECT_TRUE(ShownAs(aircon, "B7", "工事項目"));
    EXPECT_EQ(Str(XlsxCell(aircon, "E7").value("type")), "blank");
    EXPECT_EQ(Str(XlsxCell(aircon, "H7").value("type")), "blank");
    EXPECT_TRUE(ShownAs(aircon, "E8", "1"));
    EXPECT_EQ(Str(XlsxCell(aircon, "G8").value("type")), "blank") << "1 式: no unit price";
    EXPECT_TRUE(ShownAs(aircon, "H8", "880"));
    // The quantity here is 2, so the 1 式 rule does not apply and the empty look comes from the
    // zero price alone.
    EXPECT_TRUE(ShownAsBlankZero(aircon, "G9")) << "fSouTan of this line is 0";
    // Page 1 of the sheet holds 4 slots: the foot carries tax 88 + 880 + fSouKin 0 of line 4.
    EXPECT_TRUE(ShownAs(aircon, "H10", "968"));
    // The print order stays in the item table.
    dbm_->TblKbn.open();
    ASSERT_TRUE(dbm_->TblKbn.locate("fMisNo;fKouNo", {kEstimate, 3}));
    // The run numbers the items in fPrtCD and leaves the numbers stored; item 3 gets 1 as the item
    // right after item 0.
    EXPECT_EQ(dbm_->TblKbn.field("fPrtCD").asInteger(), 1);
}

TEST_F(ExcelFrameTest, FindPrintHeaderFallsBackToTheDefaults) {
    add(dbm_->TblPrh, {{"fCD", 99}, {"fHyoM", "九十九"}});
    {
        // Item 2, without lines, in the walk.
        db::Table& kbn = dbm_->TblKbn;
        kbn.open();
        ASSERT_TRUE(kbn.locate("fMisNo;fKouNo", {kEstimate, 2}));
        kbn.edit();
        kbn.field("fFLG").setInteger(1);
        kbn.post();
        kbn.close();
    }
    ExcelSheetFrame frame(job_, layout_);
    frame.Prepare();
    exports::ExportRead& read = frame.Read();
    // Sets the state that FindPrintHeader reads: the item row is current and the line range is on
    // the same item. The result comes back in two places, FPrhFound and the position of the print
    // header table, and the pair holds both.
    const auto find = [&](int kouNo) {
        read.tables().kbn.locate("fMisNo;fKouNo", {kEstimate, kouNo});
        read.RangeItemLines(kouNo);
        frame.FindPrintHeader();
        return std::pair<bool, int>{frame.FPrhFound, read.reader().PrintHeaders().field("fCD").asInteger()};
    };
    // The order of the calls matters: this one leaves header 5 current, and the 5 expected for
    // item 0 below is that leftover position, not a match.
    EXPECT_EQ(find(1), (std::pair<bool, int>{true, 5}));
    // Item 0 begins with a link line: 98, which is missing; the print headers stay where they stood.
    EXPECT_EQ(find(0), (std::pair<bool, int>{false, 5}));
    // Item 2 has no lines: 99 unless item 0 with items first.
    EXPECT_EQ(find(2), (std::pair<bool, int>{true, 99}));
}

TEST_F(ExcelFrameTest, TablesAsFoundAfterARunAndAfterAFailingOne) {
    // The estimate window's state of the shared tables: lines of item 1 on line 2, suppliers open.
    const auto borrow = [this] {
        dbm_->TblMei.open();
        dbm_->TblMei.setRange({kEstimate, 1}, {kEstimate, 1});
        dbm_->TblMei.last();
        dbm_->TblHat.open();
    };
    const auto expectAsFound = [this](const char* when) {
        EXPECT_TRUE(dbm_->TblMei.active()) << when;
        EXPECT_TRUE(dbm_->TblMei.hasRange()) << when;
        EXPECT_EQ(dbm_->TblMei.field("fGyoNo").asInteger(), 2) << when;
        EXPECT_EQ(dbm_->TblMei.recordCount(), 2) << when;
        EXPECT_TRUE(dbm_->TblHat.active()) << when;
        // The item table was closed, with no index name and no filter, before the run. Closing it
        // again is not enough if an index or filter stays set on it.
        EXPECT_FALSE(dbm_->TblKbn.active()) << when;
        EXPECT_EQ(dbm_->TblKbn.indexName(), "") << when;
        EXPECT_FALSE(dbm_->TblKbn.filtered()) << when;
        EXPECT_FALSE(dbm_->TblPrh.active()) << when;
        EXPECT_FALSE(dbm_->TblKen.active()) << when;
    };
    borrow();
    run();
    expectAsFound("after a run");

    writeBytes(job_.fileName, "old workbook");
    // The heading goes to row 1048574, the first two lines fill 1048575 and 1048576, the last row
    // of a worksheet, and the third line asks for 1048577.
    layout_.detail.firstHeadingRow = sheet::kMaxRows - 2;
    ExcelSheetFrame frame(job_, layout_);
    try {
        frame.Run();
        FAIL() << "a row past the sheet's end was taken";
    } catch (const sheet::SheetError& e) {
        EXPECT_NE(std::string(e.what()).find("1048577"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(job_.fileName), "old workbook");
    // `frame` is still alive here, so the tables were put back before the exception left Run and
    // not first in a destructor.
    expectAsFound("after a failing run");
}

TEST_F(ExcelFrameTest, MorePageBreaksThanAWorksheetHoldsAreRefusedBeforeAnyCell) {
    // A page per line: the fixture's 7 lines and 1,016 more make 1,023 pages, each with its break.
    layout_.detail.firstCapacity = 1;
    layout_.detail.laterCapacity = 1;
    const auto addLines = [this](int from, int to) {
        db::Table& mei = dbm_->TblMei;
        mei.open();
        // One transaction holds the thousand inserts, which spares a commit for each row.
        db::Transaction tx(mei.database());
        for (int g = from; g <= to; ++g) {
            add(mei, {{"fMisNo", kEstimate}, {"fKouNo", 1}, {"fGyoNo", g}, {"fMei", "配管"}, {"fKin", "10"}});
        }
        tx.commit();
        mei.close();
    };
    addLines(3, 1018);
    {
        ExcelSheetFrame frame(job_, layout_);
        frame.Prepare();
        EXPECT_NO_THROW(frame.CheckPageBreakLimit()) << "1,023 breaks fit";
    }
    // Item 1 now has 1,019 lines; with the 5 of item 0 that makes 1,024 pages and breaks, one more
    // than a worksheet takes.
    addLines(1019, 1019);
    writeBytes(job_.fileName, "old workbook");
    ExcelSheetFrame frame(job_, layout_);
    try {
        frame.Run();
        FAIL() << "1,024 page breaks were taken";
    } catch (const sheet::SheetError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("明細 1024 行"), std::string::npos) << message;
        EXPECT_NE(message.find("改ページが 1023 を超えます"), std::string::npos) << message;
    }
    EXPECT_EQ(frame.workbook().sheetCount(), 0u) << "refused before the first worksheet";
    EXPECT_EQ(readBytes(job_.fileName), "old workbook");

    job_.options.sheetPerItem = true;  // item 1's 1,019 breaks on a worksheet of its own
    ExcelSheetFrame perItem(job_, layout_);
    perItem.Prepare();
    // The limit counts per worksheet: 5 and 1,019 each stay below it, though together they are the
    // 1,024 refused above.
    EXPECT_NO_THROW(perItem.CheckPageBreakLimit());
}

}  // namespace
