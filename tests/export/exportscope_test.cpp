#include "export/exportscope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "export/estimateexport.h"
#include "export/excela4portrait.h"
#include "export/excelframe.h"
#include "export/fieldworkbook.h"
#include "export/materialexport.h"
#include "tests/export/export_fixture.h"
#include "tests/support/tablestate.h"

// Every writer reads the estimate on cursors of its own under the busy cursor: the data module's
// table objects, which the estimate window reads, stay on their index, range, filter and row,
// whether a writer ends normally or with an error.
namespace writerscope_test {

constexpr const char* kEstimate = "A";

class ExportScopeTest : public ::testing::Test, protected ExportFixture {
protected:
    void SetUp() override {
        add(dbm_->TblDrv, {{"fJyun", "0"}, {"fYusen", "1"}});
        add(dbm_->TblKen, {{"fMisNo", kEstimate}, {"fKMei", "本社改修"}});
        for (int k : {0, 1, 2, 3}) {
            addWork("M8KBN.DB",
                    {{"fMisNo", kEstimate}, {"fKouNo", k}, {"fFLG", k == 2 ? 0 : 1}, {"fOKouNo", 0}});
        }
        addWork("M8KBN.DB", {{"fMisNo", "B"}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}});
        line(0, 1, "3", "外構");
        line(0, 2, "1", "建築");
        line(1, 1, "1001", "基礎");
        line(1, 2, "1002", "鉄筋");
        line(3, 1, "1003", "門扉");
    }
    void line(int kouNo, int gyoNo, const char* code, const char* mei) {
        addWork("M8MEISAI.DB", {{"fMisNo", kEstimate},
                                {"fKouNo", kouNo},
                                {"fGyoNo", gyoNo},
                                {"fHinCD", code},
                                {"fMei", mei},
                                {"fMSu", "1"},
                                {"fKin", "100"}});
    }
    struct Busy : exports::BusyCursor {
        explicit Busy(int& n, int& shown) : count(n) {
            ++count;
            ++shown;
        }
        ~Busy() override { --count; }
        int& count;
    };
    exports::BusyCursorFactory busy() {
        return [this] { return std::make_unique<Busy>(busyNow_, busyShown_); };
    }

    // The tables as a window leaves them: items on a parent index, ranged, filtered and on the
    // second row; the lines ranged to item 1 on its second line; the header open on no estimate
    // of this run; the suppliers and the settings closed.
    std::vector<db::Table*> placeTables() {
        db::Table& kbn = dbm_->TblKbn;
        kbn.setIndexName("KbnIX2");
        kbn.open();
        kbn.setRange({"A"}, {"A"});
        kbn.setFilter([](db::Table& t) { return t.field("fFLG").asInteger() == 1; });
        kbn.setFiltered(true);
        kbn.next();
        db::Table& mei = dbm_->TblMei;
        mei.open();
        mei.setRange({"A", 1}, {"A", 1});
        mei.next();
        dbm_->TblKen.open();
        return {&kbn, &mei, &dbm_->TblKen, &dbm_->TblHat, &dbm_->TblDrv, &dbm_->TblPrh, &dbm_->TblSya};
    }

    exports::EstimateExportJob job(int kind) {
        return {exports::ExportSourcesOf(*dbm_),
                core::CalcTablesOf(*dbm_),
                kEstimate,
                kind,
                true,
                {{"工事名", "fKMei"}},
                {{"名称", "fMei"}, {"備考", "fBikou"}},
                {},
                busy()};
    }

    int busyNow_ = 0;
    int busyShown_ = 0;
};

TEST_F(ExportScopeTest, WritersNeverMoveTheTablesAWindowReads) {
    // The print order a writer numbers is data; numbered once so that both captures read it.
    exports::BuildTextFile(job(0));
    const std::vector<db::Table*> tables = placeTables();
    std::vector<testsupport::TableState> before;
    for (db::Table* t : tables) {
        before.push_back(testsupport::StateOf(*t));
    }
    ASSERT_EQ(before[0].row[1], "1") << "the item cursor stands on item 1";
    const auto unchanged = [&](const std::string& writer) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            EXPECT_EQ(testsupport::StateOf(*tables[i]), before[i])
                << writer << ": " << tables[i]->tableName();
        }
        EXPECT_EQ(busyNow_, 0) << writer;
    };

    exports::BuildTextFile(job(0));
    unchanged("tab text");
    exports::BuildHtmlFile(job(2));
    unchanged("web page");
    exports::WriteFieldWorkbook(job(3), out("fields.xlsx"));
    unchanged("field workbook");
    exports::ExcelExportJob excel;
    excel.layout = 3;
    excel.fileName = out("sheet.xlsx");
    excel.dbm = dbm_.get();
    excel.window = {kEstimate, "見積", "令和6年4月1日", "東京商事", "", "御中", "A-001", 0};
    excel.busy = busy();
    const exports::ExcelLayoutSpec spec = exports::SetupA4Portrait();
    exports::ExcelSheetFrame(excel, spec).Run();
    unchanged("sheet frame");
    exports::MaterialExport material(dbm_->TblKen, kEstimate);
    material.busy = busy();
    EXPECT_TRUE(exports::BuildMaterialText(material).has_value());
    unchanged("material text");

    // A value tab text cannot take, met in the middle of the walk.
    {
        db::Table lines(dbm_->Session0, "ZOLTINI6", "M8MEISAI.DB");
        lines.open();
        ASSERT_TRUE(lines.findKey({kEstimate, 1, 2}));
        lines.edit();
        lines.field("fBikou").setString("a\tb");
        lines.post();
    }
    dbm_->TblMei.refresh();
    before[1] = testsupport::StateOf(dbm_->TblMei);
    EXPECT_THROW(exports::BuildTextFile(job(0)), exports::ExportError);
    unchanged("failed tab text");
    EXPECT_GE(busyShown_, 7);
}

}  // namespace writerscope_test
