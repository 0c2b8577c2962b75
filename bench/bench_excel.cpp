// A 10,000-line estimate written as a workbook two ways, each against bare libxlsxwriter writing the
// same cells with one format (the floor), measured in the same run: the estimate export's workbook
// kind (chosen fields, one row per line) and the fixed-layout frame (the A4 portrait layout: tables read,
// pages planned, cells styled, merged and ruled).

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratioreporter.h"
#include "core/amountrows.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/tfrmdbm.h"
#include "export/excela4portrait.h"
#include "export/excelframe.h"
#include "export/fieldworkbook.h"
#include "platform/db/database.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 10000;
constexpr const char* kMisNo = "FrmMis";

class Estimate {
public:
    Estimate() {
        root_ = fs::temp_directory_path() / ("zolt_bench_excel_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "master");
        core::CreateWorkTables(*db::Database::open(root_ / "work"));
        core::CreateMissingTables(*db::Database::open(root_ / "work"), core::adminTableDefs());
        core::CreateMissingTables(*db::Database::open(root_ / "master"), core::masterTableDefs());
        dbm = std::make_unique<core::TFrmDbm>(core::TFrmDbm::Environment{root_, {}}, core::TFrmDbm::Hooks{});
        dbm->Session0.addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        dbm->Session1.addAlias("ZOLTTBL6", (root_ / "master").string() + "/");
        add(dbm->TblDrv, {{"fJyun", "1"}});
        add(dbm->TblKen, {{"fMisNo", kMisNo}, {"fHyodai", "御見積書"}, {"fZSyori", "1"}, {"fKin", 1000000}});
        add(dbm->TblKbn, {{"fMisNo", kMisNo}, {"fKouNo", 0}, {"fFLG", 1}});
        {
            db::Table& mei = dbm->TblMei;
            mei.open();
            db::Transaction tx(mei.database());
            for (int i = 1; i <= kLines; ++i) {
                mei.append();
                mei.field("fMisNo").setString(kMisNo);
                mei.field("fKouNo").setInteger(0);
                mei.field("fGyoNo").setInteger(i);
                mei.field("fHinCD").setString(std::to_string(1000 + i % 300));
                mei.field("fMei").setString("配管材料_VP" + std::to_string(i % 50));
                mei.field("fMSu").setString(std::to_string(i % 17) + ".5");
                mei.field("fTani").setString("m");
                mei.field("fMTan").setString(std::to_string(100 + i % 900));
                mei.field("fKin").setString(std::to_string((100 + i % 900) * (i % 17)));
                mei.post();
                texts.push_back({"配管材料 VP" + std::to_string(i % 50), std::to_string(i % 17) + ".5", "m",
                                 std::to_string(100 + i % 900), std::to_string((100 + i % 900) * (i % 17))});
            }
            tx.commit();
            mei.close();
        }
        job.layout = 3;
        job.dbm = dbm.get();
        job.window.misNo = kMisNo;
        job.fileName = (root_ / "frame.xlsx").string();
    }
    ~Estimate() {
        dbm.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static void add(db::Table& t, const std::vector<std::pair<const char*, db::Value>>& values) {
        t.open();
        t.append();
        for (const auto& [name, value] : values) {
            t.field(name).setValue(value);
        }
        t.post();
        t.close();
    }

    std::string floorFile() const { return (root_ / "floor.xlsx").string(); }

    fs::path root_;
    std::unique_ptr<core::TFrmDbm> dbm;
    exports::ExcelExportJob job;
    std::vector<std::vector<std::string>> texts;
};

Estimate& estimate() {
    static Estimate e;
    return e;
}

void BM_FrameWorkbook(benchmark::State& state) {
    Estimate& e = estimate();
    const exports::ExcelLayoutSpec layout = exports::SetupA4Portrait();
    for (auto _ : state) {
        exports::ExcelSheetFrame frame(e.job, layout, -1);
        frame.Run();
    }
}
BENCHMARK(BM_FrameWorkbook)->Unit(benchmark::kMillisecond);

void BM_BareLibxlsxwriter(benchmark::State& state) {
    Estimate& e = estimate();
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(e.floorFile().c_str());
        lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
        lxw_format* format = workbook_add_format(book);
        format_set_font_name(format, "ＭＳ Ｐゴシック");
        lxw_row_t row = 21;
        for (const auto& line : e.texts) {
            const lxw_col_t cols[] = {1, 4, 5, 6, 7};
            for (std::size_t i = 0; i < line.size(); ++i) {
                worksheet_write_string(ws, row, cols[i], line[i].c_str(), format);
            }
            ++row;
        }
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("workbook_close failed");
        }
    }
}
BENCHMARK(BM_BareLibxlsxwriter)->Unit(benchmark::kMillisecond);

void BM_FieldWorkbook(benchmark::State& state) {
    Estimate& e = estimate();
    exports::EstimateExportJob job{
        exports::ExportSourcesOf(*e.dbm),
        core::CalcTablesOf(*e.dbm),
        kMisNo,
        3,
        false,
        {},
        {{"名称", "fMei"}, {"数量", "fMSu"}, {"単位", "fTani"}, {"単価", "fMTan"}, {"金額", "fKin"}},
        {},
        {}};
    for (auto _ : state) {
        exports::WriteFieldWorkbook(job, e.floorFile() + ".fields.xlsx");
    }
}
BENCHMARK(BM_FieldWorkbook)->Unit(benchmark::kMillisecond);

// The floor of the field workbook: a text and four numbers a row.
void BM_BareFieldCells(benchmark::State& state) {
    Estimate& e = estimate();
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(e.floorFile().c_str());
        lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
        lxw_format* format = workbook_add_format(book);
        lxw_row_t row = 1;
        for (const auto& line : e.texts) {
            worksheet_write_string(ws, row, 0, line[0].c_str(), format);
            worksheet_write_number(ws, row, 1, std::stod(line[1]), format);
            worksheet_write_string(ws, row, 2, line[2].c_str(), format);
            worksheet_write_number(ws, row, 3, std::stod(line[3]), format);
            worksheet_write_number(ws, row, 4, std::stod(line[4]), format);
            ++row;
        }
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("workbook_close failed");
        }
    }
}
BENCHMARK(BM_BareFieldCells)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double fields = reporter.ratio("BM_FieldWorkbook", "BM_BareFieldCells");
    if (fields > 0) {
        std::printf("field workbook / bare libxlsxwriter: %.2f\n", fields);
    }
    const double frame = reporter.ratio("BM_FrameWorkbook", "BM_BareLibxlsxwriter");
    if (frame > 0) {
        std::printf("export frame / bare libxlsxwriter: %.2f\n", frame);
    }
    benchmark::Shutdown();
    return 0;
}
