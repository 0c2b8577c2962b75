#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/tfrmdbm.h"
#include "export/excellayouts.h"
#include "platform/db/table.h"
#include "tests/export/excel_cells.h"
#include "tests/export/export_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/xlsxdump.h"

// An estimate for the fixed spreadsheet layouts: two printed items (item 1 linked from line 1 of
// item 0, with print header 5), every line kind a sheet treats apart (tax 4, subtotal 5, comment
// 6, price words 7, item name 8), a customer on two lines and an own company. Tests reshape it
// (more lines, no second customer line, no company) before they run a layout.
class ExcelLayoutFixture : public ::testing::Test, protected ExportFixture {
protected:
    static constexpr const char* kEstimate = "FrmMis1";

    void SetUp() override {
        add(dbm_->TblDrv, {{"fJyun", "1"}, {"fYusen", "2"}});
        add(dbm_->TblKen, {{"fMisNo", kEstimate},
                           {"fHyodai", "御見積書"},
                           {"fZSyori", "1"},
                           {"fZRitsu", 10},
                           {"fZHasu", "1"},
                           {"fKin", 12345},
                           {"fTMei", "山田"},
                           {"fJyo1", "工事名"},
                           {"fKMei", "本社改修"},
                           {"fJyo2", "工事場所"},
                           {"fKBasyo", "東京都港区"}});
        add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}, {"fPNo", 5}});
        // Item 0: the link line to item 1 first, then a line of each kind.
        line(0, 1, 0, "電気工事", "1", "式", "", "12000", "1");
        line(0, 2, 0, "配管_VP20", "12.5", "m", "1234.55", "15432", "");
        line(0, 3, 6, "注釈です", "", "", "", "", "");
        line(0, 4, 7, "別途", "1", "式", "", "300", "", "別途", "お見積");
        line(0, 5, 8, "《機械設備》", "", "", "", "", "");
        line(0, 6, 5, "小計", "", "", "", "27732", "");
        line(0, 7, 4, "消費税", "", "", "", "2773", "");
        // Item 1: two plain lines.
        line(1, 1, 0, "ケーブル_CV8sq", "100", "m", "100", "10000", "", "", "", "屋内");
        line(1, 2, 0, "端末処理", "4", "箇所", "500", "2000", "");
        add(dbm_->TblPrh, {{"fCD", 5},
                           {"fHyoM", "電気明細"},
                           {"fMoji1", "前頁より"},
                           {"fMoji2", "電気合計"},
                           {"fHinM", "品名"},
                           {"fSuM", "数量"},
                           {"fTaniM", "単位"},
                           {"fTanM", "単価"},
                           {"fKinM", "金額"},
                           {"fBiM", "備考"}});
        add(dbm_->TblSya, {{"fCD", 1},
                           {"fMei1", "ゾルテ設備"},
                           {"fMei2", "株式会社"},
                           {"fMei3", "代表取締役　山本"},
                           {"fYubin", "100-0001"},
                           {"fAdd1", "東京都千代田区1-1"},
                           {"fAdd2", "ゾルテビル3F"},
                           {"fTel1", "03-1111"},
                           {"fTel2", "03-2222"}});
        job_.fileName = (root_ / "out.xlsx").string();
        job_.dbm = dbm_.get();
        job_.options.zenyo = "前葉より";
        job_.window = {kEstimate, "見積A", "令和6年4月1日", "東京商事", "営業部", "御中", "A-001", 1};
    }
    void line(int kouNo, int gyoNo, int kind, const char* mei, const char* qty, const char* unit,
              const char* price, const char* amount, const char* hinCD, const char* tanStr = "",
              const char* kinStr = "", const char* remarks = "") {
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
                           {"fKinStr", kinStr},
                           {"fBikou", remarks}});
    }
    // Replaces an item's lines by `count` plain lines "品目n" of quantity 1 and amount n × 100.
    void plainLines(int kouNo, int count) {
        db::Table& t = dbm_->TblMei;
        t.open();
        t.first();
        while (!t.eof()) {
            if (t.field("fKouNo").asInteger() == kouNo) {
                t.del();
            } else {
                t.next();
            }
        }
        t.close();
        for (int n = 1; n <= count; ++n) {
            const std::string name = "品目" + std::to_string(n);
            const std::string amount = std::to_string(n * 100);
            line(kouNo, n, 0, name.c_str(), "1", "個", amount.c_str(), amount.c_str(), "");
        }
    }
    void withoutCompany() { job_.window.fSyaCD = 99; }
    void withoutSecondCustomerLine() { job_.window.fTei2.clear(); }

    // Runs the writer of CbPaper index `layout` on the estimate and reads the workbook back.
    QJsonObject runLayout(int layout) {
        job_.layout = layout;
        const exports::ExcelLayout& l = exports::kExcelLayouts.at(static_cast<std::size_t>(layout));
        const exports::ExcelWriterFn writer = exports::excelWriter(l.writer);
        if (!writer) {
            ADD_FAILURE() << "no writer for layout " << layout;
            return {};
        }
        writer(job_, l.splitNameSpec);
        return testsupport::DumpXlsx(job_.fileName);
    }
    // Compares a dump with its reference under tests/fixtures/export (ZOLT_UPDATE_GOLDENS=1 writes it).
    static void expectGolden(const QJsonObject& dump, const std::string& name) {
        testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/export/" + name + ".json",
                                      QJsonDocument(dump).toJson(QJsonDocument::Indented).toStdString());
    }
    static std::string text(const QJsonObject& sheet, const char* ref) {
        return testsupport::CellText(sheet, ref);
    }
    static bool merged(const QJsonObject& sheet, const char* range) {
        return sheet.value("merges").toArray().contains(QJsonValue(range));
    }

    exports::ExcelExportJob job_;
};
