/*
 * Exports a small material summary in its four kinds and compares the results with exact text or
 * with cells read back from the workbook. Each test starts from job(), changes the lists, the grid
 * or the stored header row, and then calls a Build function for the content or a Write function
 * for a file. The cover part comes from the header row in the work table, the line part from the
 * grid held in the job. The last test checks the naming, width, number and column rules directly,
 * without any tables.
 */
#include "export/materialexport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>

#include "platform/sheet/workbook.h"
#include "platform/text/cp932.h"
#include "tests/export/export_fixture.h"
#include "tests/support/xlsxdump.h"

namespace {

using exports::ChosenFieldList;
using exports::ExportField;
using exports::MaterialExport;

// The fMisNo of the one header row the fixture stores; a job with another key finds no row and
// exports nothing.
constexpr const char* kMatKey = "FrmMis";

// Only the listed columns are set. The others stay empty, and each kind of export has its own way
// of writing an empty cell.
printing::MaterialGridRow MatRow(std::initializer_list<std::pair<int, const char*>> cells) {
    printing::MaterialGridRow row;
    for (const auto& [column, text] : cells) {
        row[static_cast<std::size_t>(column)] = text;
    }
    return row;
}

// A summary of a category heading, an item and a subtotal, with a comma and "<&>" in the names,
// exported through six of its columns.
class MaterialExportTest : public ::testing::Test, protected ExportFixture {
protected:
    void SetUp() override {
        // The values are picked to tell the rules apart: 10000 less the tax of 500 gives 9500 in
        // some tax modes, the zero amount is written in text but left out of the workbook, and
        // 1250.5 shows whether a value is rounded. The name holds characters a web page must
        // escape.
        addWork("M8KENMEI.DB", {{"fMisNo", kMatKey},
                                {"fMisNo2", "A-001"},
                                {"fKMei", "本社<改修> & 別館"},
                                {"fZSyori", "1"},
                                {"fKin", 10000.0},
                                {"fZei", 500.0},
                                {"fTeiKin", 0.0},
                                {"fRoumu1", "1250.5"}});
    }

    // Kind 0 is tab text, 1 is CSV, 2 is a web page and 3 is a workbook.
    MaterialExport job(int kind, bool cover = true) {
        MaterialExport j(dbm_->TblKen, kMatKey);
        j.kind = kind;
        j.cover = cover;
        j.coverList = ChosenFieldList({{"見積No.", "fMisNo2"},
                                       {"工事名", "fKMei"},
                                       {"税抜金額", "fKin"},
                                       {"定価金額", "fTeiKin"},
                                       {"労務単価", "fRoumu1"}});
        // The ids are catalogue numbers, not grid columns. In this order they read columns 0, 1,
        // 5, 6, 10 and 14, the columns given texts and widths below.
        j.lineList = ChosenFieldList({{"品ｺｰﾄﾞ", "68"},
                                      {"品名", "26"},
                                      {"単価", "29"},
                                      {"金額", "30"},
                                      {"利益率", "49"},
                                      {"品番", "25"}});
        // Row 0 holds the grid's own captions and is never exported as data; captions in the
        // output come from lineList. The exported rows therefore start at index 1.
        j.grid.Rows = {
            MatRow({{0, "コード"}, {1, "名    称"}}),
            MatRow({{0, "100"}, {1, "電線, ケーブル"}}),
            MatRow({{0, "1001"}, {1, "VVF <&>"}, {5, "1,234.50"}, {6, "2,000"}, {10, "12.5"}, {14, "A-1"}}),
            MatRow({{1, "小計"}, {6, "-12,345"}}),
        };
        j.widths[0] = 50;
        j.widths[1] = 200;
        j.widths[5] = 80;
        j.widths[6] = 100;
        j.widths[10] = 60;
        j.widths[14] = 95;
        // Shown between the two tables of the web page; the text files do not carry it.
        j.itemHeading = "1 建築<工事>";
        return j;
    }

    // Changes the stored header row through a separate table object. A failed ASSERT leaves only
    // this helper, so the calling test would go on with the old values.
    void setHeader(const Values& values) {
        db::Table ken(dbm_->Session0, "ZOLTINI6", "M8KENMEI.DB");
        ken.open();
        ASSERT_TRUE(ken.locate("fMisNo", db::Value(kMatKey)));
        ken.edit();
        for (const auto& [name, value] : values) {
            ken.field(name).setValue(value);
        }
        ken.post();
    }

    // An empty optional means that the header row was not found. The check records the failure and
    // an empty string is returned, so the caller's comparison fails as well instead of reading a
    // missing value.
    static std::string textOf(const MaterialExport& j) {
        const std::optional<std::string> bytes = exports::BuildMaterialText(j);
        EXPECT_TRUE(bytes);
        return bytes ? text::fromSjis(*bytes) : std::string();
    }
    static std::string htmlOf(const MaterialExport& j) {
        const std::optional<std::string> bytes = exports::BuildMaterialHtml(j);
        EXPECT_TRUE(bytes);
        return bytes ? text::fromSjis(*bytes) : std::string();
    }
    // Binary mode, so that line ends are compared as they were written.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(MaterialExportTest, CsvAndTabTextGolden) {
    // The cover writes one bare value per line, without captions. Number cells lose their grouping
    // and trailing zeros, so 1,234.50 becomes 1234.5, and only the name containing a comma is
    // quoted.
    EXPECT_EQ(textOf(job(1)),
              "A-001\r\n"
              "本社<改修> & 別館\r\n"
              "10000\r\n"
              "0\r\n"
              "1250.5\r\n"
              "100,\"電線, ケーブル\",,,,\r\n"
              "1001,VVF <&>,1234.5,2000,12.5,A-1\r\n"
              ",小計,,-12345,,\r\n");
    // With a tab as separator the comma in the name needs no quotes.
    EXPECT_EQ(textOf(job(0, false)),
              "100\t電線, ケーブル\t\t\t\t\r\n"
              "1001\tVVF <&>\t1234.5\t2000\t12.5\tA-1\r\n"
              "\t小計\t\t-12345\t\t\r\n");
}

TEST_F(MaterialExportTest, WebPageGolden) {
    // The part every data row starts with. Unlike the text files, the page keeps number cells as
    // the grid shows them, such as 1,234.50, and fills an empty cell with a blank.
    const std::string row = "<tr><td ALIGN=right width=50>";
    EXPECT_EQ(
        htmlOf(job(2)),
        "<html><head><meta charset=\"Shift_JIS\"><title>本社&lt;改修&gt; &amp; 別館</title></head><body>\r\n"
        "<table border=\"1\" width=\"100%\">\r\n"
        "<tr><th>見積No.</th><td>A-001</td></tr>\r\n"
        "<tr><th>工事名</th><td>本社&lt;改修&gt; &amp; 別館</td></tr>\r\n"
        "<tr><th>税抜金額</th><td>10,000</td></tr>\r\n"
        "<tr><th>定価金額</th><td>0</td></tr>\r\n"
        "<tr><th>労務単価</th><td>1250.5</td></tr>\r\n"
        "</table><br>\r\n"
        "1 建築&lt;工事&gt;<br>\r\n"
        "<table border=\"1\" width=\"100%\">\r\n"
        "<tr><th width=50>品ｺｰﾄﾞ</th><th width=200>品名</th><th width=80>単価</th><th width=100>金額</th>"
        "<th width=60>利益率</th><th width=95>品番</th></tr>\r\n" +
            row +
            "100</td><td ALIGN=left width=200>電線, ケーブル</td><td ALIGN=right width=80> </td>"
            "<td ALIGN=right width=100> </td><td ALIGN=right width=60> </td><td ALIGN=left width=95> </td>"
            "</tr>\r\n" +
            row +
            "1001</td><td ALIGN=left width=200>VVF &lt;&amp;&gt;</td><td ALIGN=right width=80>1,234.50</td>"
            "<td ALIGN=right width=100>2,000</td><td ALIGN=right width=60>12.5</td>"
            "<td ALIGN=left width=95>A-1</td></tr>\r\n" +
            row +
            " </td><td ALIGN=left width=200>小計</td><td ALIGN=right width=80> </td>"
            "<td ALIGN=right width=100>-12,345</td><td ALIGN=right width=60> </td>"
            "<td ALIGN=left width=95> </td></tr>\r\n"
            "</table><br>\r\n"
            "</body></html>\r\n");
}

// The lists and switches the user can leave the dialog in, as each text kind writes them.
TEST_F(MaterialExportTest, EmptiedListsAndTheCoverSwitch) {
    MaterialExport noLines = job(1, false);
    noLines.lineList = ChosenFieldList();
    // Each of the three data rows still ends its line, though it has no columns to write.
    EXPECT_EQ(textOf(noLines), "\r\n\r\n\r\n");
    noLines.kind = 2;
    const std::string page = htmlOf(noLines);
    // Four empty rows: one for the captions and three for the data.
    EXPECT_NE(
        page.find(
            "<table border=\"1\" width=\"100%\">\r\n<tr></tr>\r\n<tr></tr>\r\n<tr></tr>\r\n<tr></tr>\r\n"
            "</table><br>\r\n</body>"),
        std::string::npos)
        << page;

    // Ticked with an empty cover list: no cover lines, the first table opened and closed.
    MaterialExport noCover = job(1, true);
    noCover.coverList = ChosenFieldList();
    // The first line is already the category row with code 100, so no cover line came before it.
    EXPECT_TRUE(textOf(noCover).starts_with("100,"));
    noCover.kind = 2;
    EXPECT_NE(htmlOf(noCover).find("<body>\r\n<table border=\"1\" width=\"100%\">\r\n</table><br>\r\n1 建築"),
              std::string::npos);
    // Cleared: the same, whatever the list holds.
    EXPECT_NE(htmlOf(job(2, false)).find("<body>\r\n<table border=\"1\" width=\"100%\">\r\n</table><br>\r\n"),
              std::string::npos);
    // A list whose first row has no caption writes no cover, though later rows have fields.
    MaterialExport blankFirst = job(1, true);
    blankFirst.coverList = ChosenFieldList({{"", ""}, {"見積No.", "fMisNo2"}});
    EXPECT_TRUE(textOf(blankFirst).starts_with("100,"));
}

TEST_F(MaterialExportTest, TaxExclusiveAmountFollowsTheTaxMode) {
    MaterialExport j = job(1);
    j.coverList = ChosenFieldList(std::vector<ExportField>{{"税抜金額", "fKin"}});
    j.lineList = ChosenFieldList();
    // Only the caption row is left, and with the line list emptied too the text file consists of
    // the one cover value.
    j.grid.Rows.resize(1);
    for (const auto& [mode, csv, page] :
         {std::tuple{"1", "10000", "10,000"}, std::tuple{"2", "9500", "9,500"},
          std::tuple{"3", "9500", "9,500"}}) {
        // The job was made before this change and still has to show the new mode, so the export
        // must read the header row when it runs. Mode 1 gives the stored 10000, modes 2 and 3 give
        // 10000 - 500 = 9500.
        setHeader({{"fZSyori", mode}});
        j.kind = 1;
        EXPECT_EQ(textOf(j), std::string(csv) + "\r\n") << mode;
        j.kind = 2;
        EXPECT_NE(htmlOf(j).find(std::string("<td>") + page + "</td>"), std::string::npos) << mode;
    }
}

// Values that would break the line or the page are quoted, refused or escaped.
TEST_F(MaterialExportTest, SeparatorsInValues) {
    MaterialExport j = job(1, false);
    // In CSV the tab is harmless inside quotes and the quote marks are doubled. The same cell in
    // tab text would add a column, so there the export is refused.
    j.grid.Rows[2][1] = "ケーブル\t\"太\"";
    EXPECT_NE(textOf(j).find("1001,\"ケーブル\t\"\"太\"\"\",1234.5"), std::string::npos);
    j.kind = 0;
    const std::string target = out("summary.txt");
    { std::ofstream(target, std::ios::binary) << "old"; }
    // The message names the row and the caption. The caption row counts as 0, so the cell at index
    // 2 is reported as row 2.
    try {
        exports::WriteText(j, target);
        FAIL() << "a tab in tab text was written";
    } catch (const exports::ExportError& e) {
        EXPECT_NE(std::string(e.what()).find("材料集計の 2 行目の「品名」"), std::string::npos) << e.what();
    }
    // The refusal must come before the target is touched, so a failed export leaves an earlier
    // file as it was.
    EXPECT_EQ(readFile(target), "old");
    // A line break in a cover value, too.
    MaterialExport cover = job(0, true);
    // The break would split one cover value over two lines of the text.
    setHeader({{"fKMei", "本社\r\n別館"}});
    EXPECT_THROW(exports::BuildMaterialText(cover), exports::ExportError);
}

TEST_F(MaterialExportTest, NumberCellsInTextFiles) {
    struct Case {
        const char* cell;
        const char* written;
    };
    // A cell without digits, such as 一式, is written as 0, but an empty cell stays empty. All four
    // decimals are kept, and 0.0 shortens to 0.
    for (const Case& c :
         {Case{"1,234.50", "1234.5"}, Case{"2,000", "2000"}, Case{"-1,234.5678", "-1234.5678"},
          Case{"0.0001", "0.0001"}, Case{"", ""}, Case{"一式", "0"}, Case{"0.0", "0"}}) {
        MaterialExport j = job(1, false);
        j.lineList = ChosenFieldList(std::vector<ExportField>{{"単価", "29"}});
        // The caption row has to stay in front, because the export skips the first row. Column 5
        // is the one that id 29 reads.
        j.grid.Rows = {j.grid.Rows[0], MatRow({{5, c.cell}})};
        EXPECT_EQ(textOf(j), std::string(c.written) + "\r\n") << c.cell;
    }
    // Digits and signs that are still no number stop the export naming the cell.
    MaterialExport bad = job(1, false);
    // Column 6 is read through id 30, which is in the line list; a bad text in a column nobody
    // chose would not be met here.
    bad.grid.Rows[3][6] = "1-2";
    EXPECT_THROW(exports::BuildMaterialText(bad), exports::ExportError);
}

TEST_F(MaterialExportTest, MissingHeaderRowWritesNothing) {
    MaterialExport j = job(1);
    // No header row has this key. That is reported by an empty result or false rather than by an
    // exception, and no file may be created for any kind.
    j.misNo = "other";
    EXPECT_FALSE(exports::BuildMaterialText(j));
    EXPECT_FALSE(exports::WriteText(j, out("a.csv")));
    j.kind = 2;
    EXPECT_FALSE(exports::WriteHtml(j, out("a.htm")));
    j.kind = 3;
    EXPECT_FALSE(exports::WriteExcel(j, out("a.xlsx")));
    for (const char* name : {"a.csv", "a.htm", "a.xlsx"}) {
        EXPECT_FALSE(std::filesystem::exists(out(name))) << name;
    }
}

TEST_F(MaterialExportTest, WorkbookWithCover) {
    const std::string path = out("summary.xlsx");
    ASSERT_TRUE(exports::WriteExcel(job(3), path));
    const QJsonObject dump = testsupport::DumpXlsx(path);
    const QJsonArray sheets = dump.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(testsupport::Str(sheets[0].toObject().value("name")), "件名");
    EXPECT_EQ(testsupport::Str(sheets[1].toObject().value("name")), "材料集計");

    using testsupport::Str;
    using testsupport::XlsxCell;
    const QJsonObject cover = testsupport::XlsxSheet(dump, 0);
    EXPECT_EQ(Str(XlsxCell(cover, "A1").value("value")), "見積No.");
    EXPECT_EQ(Str(XlsxCell(cover, "B1").value("value")), "A-001");
    EXPECT_EQ(Str(XlsxCell(cover, "B2").value("value")), "本社<改修> & 別館");
    // Amounts are stored as numbers with a grouping format, where the text files hold plain digits
    // and the web page holds grouped text.
    EXPECT_EQ(XlsxCell(cover, "B3").value("value").toDouble(), 10000);
    EXPECT_EQ(Str(XlsxCell(cover, "B3").value("format")), "#,##0");
    EXPECT_EQ(Str(XlsxCell(cover, "A4").value("value")), "定価金額");
    EXPECT_TRUE(XlsxCell(cover, "B4").isEmpty());                      // a zero amount stays empty
    EXPECT_EQ(XlsxCell(cover, "B5").value("value").toDouble(), 1251);  // rounded half up
    // The tolerance accepts a fraction of a character in the stored width but still catches a
    // width that is off by one.
    EXPECT_NEAR(cover.value("widths").toObject().value("A").toDouble(), 15, 0.8);
    EXPECT_NEAR(cover.value("widths").toObject().value("B").toDouble(), 30, 0.8);

    const QJsonObject rows = testsupport::XlsxSheet(dump, 1);
    const QJsonObject widths = rows.value("widths").toObject();
    // These follow from the grid's pixel widths: 50, 200, 80, 100, 60 and 95 become 7, 26, 11, 13,
    // 8 and 12 characters.
    for (const auto& [column, width] : {std::pair{"A", 7}, std::pair{"B", 26}, std::pair{"C", 11},
                                        std::pair{"D", 13}, std::pair{"E", 8}, std::pair{"F", 12}}) {
        EXPECT_NEAR(widths.value(column).toDouble(), width, 0.8) << column;
    }
    EXPECT_EQ(Str(XlsxCell(rows, "A1").value("value")), "品ｺｰﾄﾞ");
    EXPECT_EQ(Str(XlsxCell(rows, "F1").value("value")), "品番");
    // Codes stay texts; number columns are numbers shown as the grid shows them.
    EXPECT_EQ(Str(XlsxCell(rows, "A2").value("type")), "str");
    EXPECT_EQ(Str(XlsxCell(rows, "A2").value("value")), "100");
    EXPECT_EQ(Str(XlsxCell(rows, "B2").value("value")), "電線, ケーブル");
    EXPECT_TRUE(XlsxCell(rows, "C2").isEmpty());
    struct Number {
        const char* cell;
        double value;
        const char* format;
    };
    // The number format follows the decimals of the column's text: 1,234.50 gets two, 12.5 one and
    // 2,000 none. Sheet rows lie one below the grid index, so D4 is the subtotal at index 3.
    for (const Number& n : {Number{"C3", 1234.5, "#,##0.00"}, Number{"D3", 2000, "#,##0"},
                            Number{"E3", 12.5, "0.0"}, Number{"D4", -12345, "#,##0"}}) {
        EXPECT_EQ(XlsxCell(rows, n.cell).value("value").toDouble(), n.value) << n.cell;
        EXPECT_EQ(Str(XlsxCell(rows, n.cell).value("format")), n.format) << n.cell;
    }
    EXPECT_EQ(Str(XlsxCell(rows, "B3").value("value")), "VVF <&>");
    EXPECT_EQ(Str(XlsxCell(rows, "F3").value("value")), "A-1");
    // The subtotal row has no code, and an empty cell is left out instead of being written as
    // empty text.
    EXPECT_TRUE(XlsxCell(rows, "A4").isEmpty());
}

TEST_F(MaterialExportTest, WorkbookSheetsFollowTheCoverSwitch) {
    // Cleared: one sheet of the rows.
    const auto names = [](const exports::MaterialExport& j) {
        std::vector<std::string> out;
        const std::unique_ptr<sheet::Workbook> book = exports::BuildMaterialWorkbook(j);
        // A missing workbook gives an empty list, so the comparison fails without reading through
        // a null pointer.
        for (std::size_t i = 0; book && i < book->sheetCount(); ++i) {
            out.push_back(book->sheet(i).name());
        }
        return out;
    };
    // The sheet of rows takes its name from the switch: 明細1 when it stands alone, 材料集計 when it
    // follows a cover.
    EXPECT_EQ(names(job(3, false)), std::vector<std::string>{"明細1"});
    // Ticked with an empty list: an empty cover sheet before the rows.
    MaterialExport noCover = job(3, true);
    noCover.coverList = ChosenFieldList();
    EXPECT_EQ(names(noCover), (std::vector<std::string>{"件名", "材料集計"}));
    EXPECT_TRUE(exports::BuildMaterialWorkbook(noCover)->sheet(0).cells().empty());
    // An emptied line list: no captions, no cells.
    MaterialExport noLines = job(3, false);
    noLines.lineList = ChosenFieldList();
    EXPECT_TRUE(exports::BuildMaterialWorkbook(noLines)->sheet(0).cells().empty());
    // A labour price that is no number is shown as typed.
    setHeader({{"fRoumu1", "別途"}});
    const std::unique_ptr<sheet::Workbook> book = exports::BuildMaterialWorkbook(job(3));
    // Row and column count from 1, so this is B5, the labour price as fifth entry of the cover
    // list.
    const sheet::Cell* labour = book->sheet(0).cell(5, 2);
    ASSERT_NE(labour, nullptr);
    EXPECT_EQ(labour->kind, sheet::CellKind::Text);
    EXPECT_EQ(labour->text, "別途");
}

TEST(MaterialExportRules, NamesWidthsAndNumbers) {
    struct Name {
        const char* chosen;
        int kind;
        const char* used;
    };
    // An extension the user typed is kept even if it belongs to another kind; only a name without
    // one gets the kind's own. The dot in the folder name x.v2 does not count as an extension.
    for (const Name& n : {Name{"/x/data", 0, "/x/data.txt"}, Name{"/x/data", 1, "/x/data.csv"},
                          Name{"/x/data", 2, "/x/data.htm"}, Name{"/x/data", 3, "/x/data.xlsx"},
                          Name{"/x/data.dat", 1, "/x/data.dat"}, Name{"/x/data.xls", 3, "/x/data.xls"},
                          Name{"/x.v2/data", 1, "/x.v2/data.csv"}}) {
        EXPECT_EQ(exports::MaterialExportName(n.chosen, n.kind), n.used) << n.chosen << " " << n.kind;
    }
    // The figures match whole eighths of the pixels plus one: 95 / 8 gives 11, hence 12. A column
    // of width 0 still gets one character.
    EXPECT_EQ(exports::MaterialSheetWidth(100), 13);
    EXPECT_EQ(exports::MaterialSheetWidth(95), 12);
    EXPECT_EQ(exports::MaterialSheetWidth(0), 1);
    // A tick is a ten-thousandth, so -1250 ticks are -0.125 and trailing zeros are not written.
    EXPECT_EQ(exports::PlainNumberText(core::Money::fromTicks(-1250)), "-0.125");
    EXPECT_EQ(exports::PlainNumberText(core::Money::fromTicks(20000000)), "2000");
    EXPECT_EQ(exports::PlainNumberText(core::Money()), "0");

    // Catalogue ids map to their columns; another number is the column itself.
    EXPECT_EQ(exports::MaterialLineCatalogue().size(), 19u);
    EXPECT_EQ(exports::MaterialCoverCatalogue().size(), 34u);
    // An entry's position in the catalogue is its grid column, so reordering the catalogue would
    // make the export read other columns.
    for (std::size_t i = 0; i < exports::MaterialLineCatalogue().size(); ++i) {
        EXPECT_EQ(exports::MaterialGridColumnOf(exports::MaterialLineCatalogue()[i].id), static_cast<int>(i));
    }
    // The catalogue covers columns 0 to 18. 19 is not among its ids and stands for itself as the
    // last column; 20 lies past the end, and a field name is no number, so both give no column.
    EXPECT_EQ(exports::MaterialGridColumnOf("19"), 19);
    EXPECT_FALSE(exports::MaterialGridColumnOf("20"));
    EXPECT_FALSE(exports::MaterialGridColumnOf("fKin"));
}

}  // namespace
