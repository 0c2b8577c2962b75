// What a fresh installation prints: the layouts the build makes from printing/defaultlayouts/,
// installed into an empty layout folder and registered in the settings record's slots as at a
// first start, each print its report kind to a PDF a user can read.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "core/starterset.h"
#include "printing/layoutslots.h"
#include "printing/materialreport.h"
#include "printing/reportrun.h"
#include "printing/tfrmqr3.h"
#include "printing/tfrmqr7.h"
#include "tests/printing/reporttables.h"
#include "tests/printing/runfakes.h"
#include "tests/support/pdftools.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEstimate = "E1";

class FreshInstallPrints : public printing_test::ReportTablesTest {
protected:
    FreshInstallPrints() {
        testsupport::EnsureApplication("test_printing");
        core::CreateMissingTables(
            *session_->database("ZOLTINI6"),
            {core::findTableDef(core::tablefile::M8PRH), core::findTableDef(core::tablefile::M6HAT),
             core::findTableDef(core::tablefile::M7HIMST), core::findTableDef(core::tablefile::M7HINCD)});
        core::ApplyCalcSettings({});
        fs::create_directories(root_ / "reports");
        installed_ = core::InstallDefaultLayouts(ZOLT_DEFAULT_LAYOUTS, root_ / "reports", root_ / "work");

        addRow("M8KENMEI.DB", {{"fMisNo", std::string(kEstimate)},
                               {"fHyodai", std::string("御見積書")},
                               {"fZSyori", std::string("1")},
                               {"fKMei", std::string("本社改修工事")},
                               {"fTei1", std::string("山田建設")}});
        addRow("M6HAT.db", {{"fCD", 7}, {"fMei", std::string("丸正資材")}});
        addRow("M8KBN.DB", {{"fMisNo", std::string(kEstimate)}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        addRow("M8KBN.DB", {{"fMisNo", std::string(kEstimate)}, {"fKouNo", 1}, {"fFLG", 1}, {"fOKouNo", 0}});
        addRow("M8MEISAI.DB", {{"fMisNo", std::string(kEstimate)},
                               {"fKouNo", 0},
                               {"fGyoNo", 1},
                               {"fHinCD", std::string("1")},
                               {"fMei", std::string("建築工事")},
                               {"fKin", std::string("3500")},
                               {"fGen", std::string("2700")}});
        // Item 1: 25 lines, so its pages are two of 20 rows; 140 each, cost 108.
        for (int n = 1; n <= 25; ++n) {
            addRow("M8MEISAI.DB", {{"fMisNo", std::string(kEstimate)},
                                   {"fKouNo", 1},
                                   {"fGyoNo", n},
                                   {"fHinCD", std::string("1001")},
                                   {"fMei", "部材" + std::to_string(n)},
                                   {"fMSu", std::string("1")},
                                   {"fGSu", std::string("1")},
                                   {"fMTan", std::string("140")},
                                   {"fMGen", std::string("108")},
                                   {"fKin", std::string("140")},
                                   {"fGen", std::string("108")}});
        }
        for (const char* name : {"M8KENMEI.DB", "M8KBN.DB", "M8MEISAI.DB", "M8PRH.db", "M6memo.db",
                                 "M6HAT.db", "M8SYA.db", "M8drv.DB", "M7HIMST.DB", "M7HINCD.DB"}) {
            tables_.push_back(table(name));
        }
        tables_[7]->open();
        settings_ = std::make_unique<core::SettingsRecord>(*tables_[7]);
        const auto place = [this](std::size_t i) { return core::TablePlace::Of(*tables_[i]); };
        costSources_ = printing::CostReportSources{place(8), place(9), std::nullopt};
        run_ = std::make_unique<printing::ReportRunTables>(
            printing::ReportRunTables{{place(0), place(1), place(2), place(3), place(4), place(5)},
                                      place(6),
                                      *settings_,
                                      core::CalcTables{*session_, "ZOLTINI6", *session_, "ZOLTINI6"},
                                      kEstimate});
        run_->Cost = &costSources_;

        // The material page: titles, a category heading, 35 item rows (1,000 each at a cost of
        // 800), the total row.
        printing::MaterialGridRow titles{};
        titles[printing::kMatName] = "名    称";
        grid_.Rows.push_back(titles);
        printing::MaterialGridRow heading{};
        heading[printing::kMatCode] = "1";
        heading[printing::kMatName] = "鉄筋";
        grid_.Rows.push_back(heading);
        for (int n = 1; n <= 35; ++n) {
            printing::MaterialGridRow row{};
            row[printing::kMatCode] = std::to_string(1000 + n);
            row[printing::kMatName] = "異形鉄筋" + std::to_string(n);
            row[printing::kMatQty] = "1";
            row[printing::kMatCostQty] = "1";
            row[printing::kMatUnit] = "t";
            row[printing::kMatPrice] = "1,000";
            row[printing::kMatAmount] = "1,000";
            row[printing::kMatCostPrice] = "800";
            row[printing::kMatCostAmount] = "800";
            grid_.Rows.push_back(row);
        }
        printing::MaterialGridRow total{};
        total[printing::kMatName] = "合計";
        total[printing::kMatAmount] = "35,000";
        total[printing::kMatCostAmount] = "28,000";
        grid_.Rows.push_back(total);
        grid_.SupplierText = "7 丸正資材";
        grid_.Suppliers = tables_[5].get();
        run_->Grid = &grid_;
    }

    // The layout file a fresh estimate's print dialog starts on for the kind: the first of the
    // settings record's slots that prints it.
    std::string layoutFor(char kind) {
        tables_[7]->refresh();
        printing::RepGrid grid;
        for (int n = 1; n <= printing::SlotCount; ++n) {
            grid[static_cast<std::size_t>(n - 1)].name = settings_->fPPat(n);
        }
        printing::RefreshFileInfo(grid, (root_ / "reports").string(), kind);
        const auto slot = printing::FirstPrintableSlot(grid, kind);
        if (!slot) {
            return {};
        }
        return printing::SlotFilePath(grid[static_cast<std::size_t>(*slot - 1)], (root_ / "reports").string())
            .value_or(std::string());
    }

    // Prints the kind through its installed layout into a PDF; the PDF's path.
    fs::path printToPdf(char kind) {
        const std::string layout = layoutFor(kind);
        EXPECT_FALSE(layout.empty()) << "no installed layout of kind " << kind;
        const fs::path pdf = root_ / (std::string(1, kind) + ".pdf");
        printing::ReportRunRequest r;
        r.ReportKind = kind;
        r.LayoutFile = layout;
        r.Settings = printing::SettingsForKind(kind, {});
        r.Settings.PreviewMode = true;
        r.Settings.ImageFileOutput = true;
        r.Settings.ImageFileName = pdf.string();
        printing::ReportRunOutput out;
        out.Printer = &printer_;
        EXPECT_EQ(printing::RunEstimateReport(r, *run_, out), 0);
        return pdf;
    }

    void expectText(const fs::path& pdf, std::initializer_list<const char*> shown) {
        const std::string text = testsupport::PdfPlainText(pdf);
        for (const char* s : shown) {
            EXPECT_NE(text.find(testsupport::PlainText(s)), std::string::npos) << s << "\n" << text;
        }
    }

    int installed_ = 0;
    std::vector<std::unique_ptr<db::Table>> tables_;
    std::unique_ptr<core::SettingsRecord> settings_;
    printing::CostReportSources costSources_;
    std::unique_ptr<printing::ReportRunTables> run_;
    printing::MaterialGrid grid_;
    printing_test::A4Printer printer_;
};

TEST_F(FreshInstallPrints, EveryEstimateKindHasALayoutInASlotOfItsOwn) {
    // The four estimate reports, the item-master list and the estimate list; the two lists take no
    // slot (their dialogs list the layout folder by kind).
    EXPECT_EQ(installed_, 6);
    tables_[7]->refresh();
    EXPECT_EQ(settings_->fPPat(1), "見積書A4");
    EXPECT_EQ(settings_->fPPat(2), "材料集計表A4");
    EXPECT_EQ(settings_->fPPat(3), "原価明細表A4");
    EXPECT_EQ(settings_->fPPat(4), "発注書A4");
    EXPECT_EQ(settings_->fPPat(5), "");
    // A second start replaces nothing and registers nothing again.
    EXPECT_EQ(core::InstallDefaultLayouts(ZOLT_DEFAULT_LAYOUTS, root_ / "reports", root_ / "work"), 0);
    tables_[7]->refresh();
    EXPECT_EQ(settings_->fPPat(5), "");
}

TEST_F(FreshInstallPrints, TheCostDetailsPrintEachItemWithItsRunningTotals) {
    const fs::path pdf = printToPdf('3');
    // Item 0 on one page, item 1's 25 lines on two pages of 20 rows.
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "3");
    // A4 landscape: "841.89 x 595.28 pts (A4)".
    const std::string size = testsupport::PdfInfoValue(pdf, "Page size");
    const std::size_t by = size.find(" x ");
    ASSERT_NE(by, std::string::npos) << size;
    EXPECT_NEAR(std::stod(size), 841.9, 1.0) << size;
    EXPECT_NEAR(std::stod(size.substr(by + 3)), 595.3, 1.0) << size;
    // Item 0's page, then item 1's footers: 20 lines (2,800 / 2,160 / 640), then all 25
    // (3,500 / 2,700 / 800); the text layer gives the footer's right-hand numbers first.
    expectText(pdf, {"原価明細表", "本社改修工事", "建築工事", "部材1114014011081083222.9", "部材25",
                     "2,160640累計2,80022.9", "2,700800累計3,50022.9"});
}

TEST_F(FreshInstallPrints, TheMaterialSummaryPrintsTheGridAsShown) {
    const fs::path pdf = printToPdf('2');
    // 37 rows at 33 a page.
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "2");
    // The total row prints its amounts; the text layer gives its left-aligned name after them.
    expectText(pdf, {"材料集計表", "本社改修工事", "1鉄筋", "1001異形鉄筋11t1,0001,000800", "異形鉄筋35",
                     "35,00028,000合計"});
}

TEST_F(FreshInstallPrints, ThePurchaseOrderGoesToItsSupplierAtCost) {
    const fs::path pdf = printToPdf('5');
    // 35 rows at 30 a page; the heading and the total row take no row.
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "2");
    // Numbered rows at cost, the supplier from the filter, the running total on each page.
    expectText(pdf, {"7丸正資材御中", "本社改修工事", "11001異形鉄筋11t800800", "351035異形鉄筋351t800800",
                     "合計24,000", "合計28,000"});
    const std::string text = testsupport::PdfPlainText(pdf);
    EXPECT_EQ(text.find("1,000"), std::string::npos) << "no selling price on an order\n" << text;
}

// The estimate list through the layout its dialog finds in the layout folder: the file's row with
// its amounts, the count and the totals.
TEST_F(FreshInstallPrints, TheEstimateListPrintsTheListedFiles) {
    const auto listed = printing::ListLayoutFiles((root_ / "reports").string(), 6);
    ASSERT_EQ(listed.files.size(), 1U);
    EXPECT_EQ(listed.files[0].fileName, "件名一覧表A4.rp5");
    core::CreateMissingTables(*session_->database("ZOLTINI6"), {core::findTableDef(core::tablefile::M8TIS),
                                                                core::findTableDef(core::tablefile::M6TNT)});
    auto tis = table("M8TIS.DB");
    auto tnt = table("M6TNT.DB");

    // An estimate of 12,345 at 10 % and a cost of 10,000, saved from the work tables.
    fs::create_directories(root_ / "files");
    addRow("M8KENMEI.DB", {{"fMisNo", std::string("E2")},
                           {"fMisNo2", std::string("No-77")},
                           {"fKMei", std::string("倉庫新築工事")},
                           {"fTei1", std::string("山田建設")},
                           {"fZSyori", std::string("1")},
                           {"fZRitsu", 10},
                           {"fZHasu", std::string("1")},
                           {"fKin", std::string("12345")},
                           {"fGenka", std::string("10000")}});
    const std::string estimate = (root_ / "files" / "souko.mi6").string();
    docfiles::WriteMi6File(estimate, docfiles::WorkTables{*session_, "ZOLTINI6"}, "E2", {});

    class OneFile final : public printing::EstimateListView {
    public:
        explicit OneFile(std::string folder) : folder_(std::move(folder)) {}
        std::vector<printing::EstimateListRow> ListRows() const override { return {{"souko.mi6", folder_}}; }
        std::string FolderBoxText() const override { return folder_; }
        std::string ListFolder() const override { return folder_; }
        printing::EstimateListSelection ListSelection() const override { return {}; }

    private:
        std::string folder_;
    } list((root_ / "files").string() + "/");

    const fs::path pdf = root_ / "list.pdf";
    printing::EstimateListRequest request;
    request.LayoutFile = (root_ / "reports" / listed.files[0].fileName).string();
    const printing::EstimateListTables tables{docfiles::WorkTables{*session_, "ZOLTINI6"},
                                              core::CalcTables{*session_, "ZOLTINI6", *session_, "ZOLTINI6"},
                                              *tis,
                                              *tnt,
                                              *tables_[6],
                                              *tables_[7]};
    EXPECT_EQ(printing::RunEstimateList(request, list, tables,
                                        [&](printing::TFrmQr7& form) {
                                            form.Printer = &printer_;
                                            form.PreviewMode = true;
                                            form.ImageFileOutput = true;
                                            form.ImageFileName = pdf.string();
                                        }),
              0);
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "1");
    expectText(pdf,
               {"件名一覧表", "souko.mi6", "No-77", "倉庫新築工事", "山田建設", "12,345", "10,000", "19.0"});
}

}  // namespace
