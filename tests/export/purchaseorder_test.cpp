/*
 * Checks how a material grid and the estimate's database records become purchase order text, CSV
 * and a web page. The fixture stores one work record, one company and one category, and builds a
 * seven-row grid; job() joins these with the field lists a test asks for. The tests then go from
 * the row filter over single values to whole files. Text results are converted from CP932 before
 * comparing, while the web page is compared as raw bytes with a reference file. Expected strings
 * depend on the grid's row and column positions, so a change to the grid means working them out
 * again.
 */
#include "export/purchaseorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/estimateexport.h"
#include "platform/text/cp932.h"
#include "printing/materialreport.h"
#include "tests/export/export_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/tempdir.h"

namespace {

using exports::ExportField;
using exports::PurchaseOrderJob;

// Must be the same in the M8KENMEI.DB record, the job and the locate() call below, as it is the
// key that leads to the work record.
constexpr const char* kOrderKey = "FrmMis";

printing::MaterialGridRow GridRow(std::initializer_list<std::pair<int, const char*>> cells) {
    printing::MaterialGridRow row;
    for (const auto& [column, text] : cells) {
        row[static_cast<std::size_t>(column)] = text;
    }
    return row;
}

// A supplier's material page: titles, a category heading, two items, a line without a code, a
// subtotal and the total row.
printing::MaterialGrid OrderGrid() {
    // Row numbers matter: the tests address row 2 (code 1001) and row 5 (code 1002). The heading
    // in row 1 has the same text in columns 0 and 19, whereas an item's code differs from its
    // category in column 19.
    printing::MaterialGrid grid;
    grid.Rows.push_back(GridRow({{0, "コード"}, {1, "名称"}}));
    grid.Rows.push_back(GridRow({{0, "101"}, {1, "木材"}, {19, "101"}}));
    // The name holds a comma, quotes, angle brackets and an ampersand, so this one row exercises
    // both CSV quoting and the characters HTML gives a meaning to.
    grid.Rows.push_back(GridRow({{0, "1001"},
                                 {1, "杉板, <特級> & \"節なし\""},
                                 {2, "1,234,567"},
                                 {3, "12"},
                                 {4, "枚"},
                                 {5, "別途"},
                                 {6, "-1,000.5"},
                                 {8, "800"},
                                 {14, "S-1"},
                                 {15, "X1"},
                                 {19, "101"}}));
    // Two blanks instead of an empty text: a code made of blanks alone must count as no code too.
    grid.Rows.push_back(GridRow({{0, "  "}, {1, "符号なし"}, {2, "1"}, {19, "101"}}));
    grid.Rows.push_back(GridRow({{1, "小計"}, {6, "-1,000.5"}}));
    grid.Rows.push_back(GridRow({{0, "1002"}, {1, "釘"}, {6, "2,000"}, {19, "102"}}));
    // Header fields 14 and 44 show this row's totals, 12,345 from column 6 and 6,789.25 from
    // column 8.
    grid.Rows.push_back(GridRow({{1, "合計"}, {6, "12,345"}, {8, "6,789.25"}}));
    return grid;
}

class PurchaseOrderTest : public ::testing::Test, protected ExportFixture {
protected:
    // Company 9 and category 102 have no record here, and the tests rely on that to get empty
    // company fields and an empty category name.
    void SetUp() override {
        addWork("M8KENMEI.DB", {{"fMisNo", kOrderKey},
                                {"fMisNo2", "A-001"},
                                {"fKMei", "本社<改修> & 別館"},
                                {"fTRitsu", 80},
                                {"fSyaCD", 1}});
        addMaster("M8SYA.db", {{"fCD", 1}, {"fMei1", "ゾルテ建設"}, {"fTel1", "03-1234"}});
        addMaster("M7HINCD.DB", {{"fCD", 101}, {"fMei", "木材"}});
    }

    // The list fills the job's members by position, so its order must follow their declaration.
    // The tests use kind 0 for tab text, 1 for CSV and 2 for the web page.
    PurchaseOrderJob job(int kind, std::vector<ExportField> header, std::vector<ExportField> lines) {
        return {{dbm_->TblKen, dbm_->TblHat, dbm_->TblSya, dbm_->TblHsy},
                grid_,
                kOrderKey,
                kind,
                std::move(header),
                std::move(lines),
                "令和6年4月1日",
                {}};
    }

    static std::vector<ExportField> fields(std::initializer_list<const char*> ids) {
        std::vector<ExportField> out;
        for (const char* id : ids) {
            out.push_back({std::string("項目") + id, id});
        }
        return out;
    }

    // GoogleTest creates a new fixture object for each test, so a test may alter its grid without
    // affecting the others.
    printing::MaterialGrid grid_ = OrderGrid();
};

TEST_F(PurchaseOrderTest, WritesItemRowsOnlyNumberedWithoutGaps) {
    EXPECT_EQ(exports::PurchaseOrderRows(grid_), (std::vector<int>{2, 5}));
    const std::string tab =
        text::fromSjis(exports::BuildPurchaseOrderText(job(0, {}, fields({"24", "68", "26"}))));
    EXPECT_EQ(tab, "1\t1001\t杉板, <特級> & \"節なし\"\r\n2\t1002\t釘\r\n");
}

// CSV reads the amount columns as numbers; tab text keeps what the grid shows.
TEST_F(PurchaseOrderTest, AmountColumnsAsNumbersInCsvOnly) {
    const struct {
        const char* id;
        int row;
        const char* csv;
        const char* tab;
    } cases[] = {
        {"27", 2, "1234567", "1,234,567"},  // estimate quantity
        {"29", 2, "0", "別途"},             // a word in the unit price
        {"30", 2, "-1000.5", "-1,000.5"},   // amount
        {"45", 2, "12", "12"},              // cost quantity
        {"27", 5, "0", ""},                 // empty
        {"28", 2, "枚", "枚"},              // unit: never converted
        {"49", 2, "", ""},                  // rate: never converted
        {"14", 2, "", ""},                  // an id of the header table is no line id
    };
    // One CSV job serves both columns of the table: the last argument of PurchaseOrderLineValue,
    // not the job's kind, switches the number conversion.
    PurchaseOrderJob j = job(1, {}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " row " + std::to_string(c.row));
        EXPECT_EQ(exports::PurchaseOrderLineValue(j, c.row, 1, c.id, true), c.csv);
        EXPECT_EQ(exports::PurchaseOrderLineValue(j, c.row, 1, c.id, false), c.tab);
    }
    EXPECT_EQ(exports::PurchaseOrderLineValue(j, 2, 1, "25", false), "S-1");
    EXPECT_EQ(exports::PurchaseOrderLineValue(j, 2, 1, "999", false), "");
}

TEST_F(PurchaseOrderTest, CsvFileWithHeaderTotalsCompanyAndCategory) {
    const std::vector<ExportField> header = fields({"145", "152", "1", "3", "43", "14", "44", "999"});
    const std::vector<ExportField> lines = fields({"24", "67", "128", "26", "27", "29", "30", "177"});
    const std::string csv = text::fromSjis(exports::BuildPurchaseOrderText(job(1, header, lines)));
    // Each header field takes a line of its own, and the unknown id 999 gives the empty line
    // before the items. In the second item the empty quantity and price turn into 0, but the
    // missing category name and the empty field 177 stay empty.
    EXPECT_EQ(csv,
              "ゾルテ建設\r\n03-1234\r\nA-001\r\n令和6年4月1日\r\n80\r\n12345\r\n6789.25\r\n\r\n"
              "1,101,木材,\"杉板, <特級> & \"\"節なし\"\"\",1234567,0,-1000.5,X1\r\n"
              "2,102,,釘,0,0,2000,\r\n");

    // The tab text shows the totals as the grid does; without line fields every row is an empty line.
    const std::string tab = text::fromSjis(exports::BuildPurchaseOrderText(job(0, fields({"14", "44"}), {})));
    EXPECT_EQ(tab, "12,345\r\n6,789.25\r\n\r\n\r\n");
}

TEST_F(PurchaseOrderTest, NoCompanyGivesEmptyCompanyFieldsAndTablesComeBackAsFound) {
    {
        db::Table ken(dbm_->Session0, "ZOLTINI6", "M8KENMEI.DB");
        ken.open();
        ASSERT_TRUE(ken.locate("fMisNo", db::Value(kOrderKey)));
        ken.edit();
        ken.field("fSyaCD").setValue(db::Value(9));
        ken.post();
    }
    // Both tables must be closed beforehand, or finding them closed after the export would prove
    // nothing.
    ASSERT_FALSE(dbm_->TblSya.active());
    ASSERT_FALSE(dbm_->TblKen.active());
    const std::string text =
        text::fromSjis(exports::BuildPurchaseOrderText(job(0, fields({"145", "321", "1"}), {})));
    EXPECT_EQ(text, "\r\n\r\nA-001\r\n\r\n\r\n");
    EXPECT_FALSE(dbm_->TblSya.active());
    EXPECT_FALSE(dbm_->TblKen.active());
}

TEST_F(PurchaseOrderTest, ACategoryCodeThatIsNoNumberStopsTheExport) {
    grid_.Rows[2][19] = "1a";
    const std::string path = out("order.txt");
    // Field 128 needs the category as a number to find its name, and "1a" is none. The failure
    // must leave no file behind.
    EXPECT_THROW(exports::WritePurchaseOrderText(job(0, {}, fields({"26", "128"})), path),
                 exports::ExportError);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Without the category name the code column is written as shown.
    exports::WritePurchaseOrderText(job(0, {}, fields({"67"})), path);
    EXPECT_EQ(text::fromSjis(::readBytes(path)), "1a\r\n102\r\n");
}

TEST_F(PurchaseOrderTest, WebPage) {
    const std::vector<ExportField> header = {{"自社名１", "145"}, {"見積金額", "14"}, {"工事名", "15"}};
    const std::vector<ExportField> lines = {{"行番号", "24"}, {"品名", "26"},  {"見積数量", "27"},
                                            {"単位", "28"},   {"金額", "30"},  {"品種名", "128"},
                                            {"品番", "25"},   {"品ｺｰﾄﾞ", "68"}};
    const std::string path = out("order.htm");
    exports::WritePurchaseOrderHtml(job(2, header, lines), path);
    // The reference is the file as written: CP932, CR LF.
    const std::string page = ::readBytes(path);
    testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/export/purchase_order.htm", page);
    // A browser reads the page in the character set it declares, as the estimate's.
    EXPECT_TRUE(page.starts_with("<html><head><meta charset=\"Shift_JIS\"><title>"));
    EXPECT_NE(page.find("</title></head><body>\r\n"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</table></body></html>\r\n"));
}

}  // namespace
