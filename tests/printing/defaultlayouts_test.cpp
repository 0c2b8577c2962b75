// What a fresh installation prints: the layouts the build makes from printing/defaultlayouts/,
// installed into an empty layout folder and registered in the settings record's slots as at a
// first start, each print its report kind to a PDF a user can read.

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "core/starterset.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/previewstore.h"
#include "platform/print/recordingsink.h"
#include "platform/text/cp932.h"
#include "printables/tzeprintablesize.h"
#include "printing/layoutslots.h"
#include "printing/materialreport.h"
#include "printing/reportrun.h"
#include "printing/tfrmqr3.h"
#include "printing/tfrmqr7.h"
#include "tests/printing/reporttables.h"
#include "tests/printing/runfakes.h"
#include "tests/printing/textfit.h"
#include "tests/support/pdftools.h"
#include "tests/support/previewpdf.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using printing_test::Values;

constexpr const char* kEstimate = "E1";

// A text drawn in lines, as one line.
std::string withoutBreaks(std::string text) {
    std::erase(text, '\n');
    return text;
}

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
    fs::path printToPdf(char kind, print::PrinterPage* printer = nullptr) {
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
        out.Printer = printer != nullptr ? printer : &printer_;
        EXPECT_EQ(printing::RunEstimateReport(r, *run_, out), 0);
        return pdf;
    }

    // The estimate list of one estimate saved with `header` (its key "E2"), through the layout its
    // dialog finds in the layout folder; `prepare` sets the output. The run's tag.
    int runEstimateList(const Values& header, const std::function<void(printing::TFrmQr7&)>& prepare,
                        const std::string& subFolder = {}, printing::EstimateListSelection selection = {},
                        const std::vector<std::string>& fileNames = {"souko.mi6"}) {
        const auto listed = printing::ListLayoutFiles((root_ / "reports").string(), 6);
        EXPECT_EQ(listed.files.size(), 1U);
        if (listed.files.empty()) {
            return -1;
        }
        EXPECT_EQ(listed.files[0].fileName, "件名一覧表A4.rp5");
        core::CreateMissingTables(
            *session_->database("ZOLTINI6"),
            {core::findTableDef(core::tablefile::M8TIS), core::findTableDef(core::tablefile::M6TNT)});
        auto tis = table("M8TIS.DB");
        auto tnt = table("M6TNT.DB");
        const fs::path folder = subFolder.empty() ? root_ / "files" : root_ / "files" / subFolder;
        fs::create_directories(folder);
        addRow("M8KENMEI.DB", header);
        // Every estimate holds its root item, which the file keeps (one row for every run).
        auto items = table("M8KBN.DB");
        items->open();
        if (!items->findKey({db::Value("E2"), db::Value(0)})) {
            addRow("M8KBN.DB", {{"fMisNo", std::string("E2")},
                                {"fKouNo", 0},
                                {"fOKouNo", 0},
                                {"fFLG", 1},
                                {"fPNo", 0},
                                {"fPrtFlg", 0}});
        }
        for (const std::string& fileName : fileNames) {
            docfiles::WriteMi6File((folder / fileName).string(), docfiles::WorkTables{*session_, "ZOLTINI6"},
                                   "E2", {});
        }

        class Files final : public printing::EstimateListView {
        public:
            Files(std::string folder, std::string fileFolder, printing::EstimateListSelection selection,
                  std::vector<std::string> fileNames)
                : folder_(std::move(folder)),
                  fileFolder_(std::move(fileFolder)),
                  selection_(selection),
                  fileNames_(std::move(fileNames)) {}
            std::vector<printing::EstimateListRow> ListRows() const override {
                std::vector<printing::EstimateListRow> rows;
                for (const std::string& name : fileNames_) {
                    rows.push_back({name, fileFolder_});
                }
                return rows;
            }
            std::string FolderBoxText() const override { return folder_; }
            std::string ListFolder() const override { return folder_; }
            printing::EstimateListSelection ListSelection() const override { return selection_; }

        private:
            std::string folder_;
            std::string fileFolder_;
            printing::EstimateListSelection selection_;
            std::vector<std::string> fileNames_;
        } list((root_ / "files").string() + "/", folder.string() + "/", selection, fileNames);

        printing::EstimateListRequest request;
        request.LayoutFile = (root_ / "reports" / listed.files[0].fileName).string();
        const printing::EstimateListTables tables{
            docfiles::WorkTables{*session_, "ZOLTINI6"},
            core::CalcTables{*session_, "ZOLTINI6", *session_, "ZOLTINI6"},
            core::TablePlace::Of(*tis),
            core::TablePlace::Of(*tnt),
            core::TablePlace::Of(*tables_[6]),
            core::TablePlace::Of(*tables_[7])};
        return printing::RunEstimateList(request, list, tables, [&](printing::TFrmQr7& form) {
            form.Printer = &printer_;
            prepare(form);
        });
    }

    // Prints the kind through its installed layout on the recording printer; each page's drawing.
    std::vector<std::string> printRecorded(char kind) {
        printing::ReportRunRequest r;
        r.ReportKind = kind;
        r.LayoutFile = layoutFor(kind);
        r.Settings = printing::SettingsForKind(kind, {});
        print::RecordingSink sink{96, {794, 1123}};
        printing::ReportRunOutput out;
        out.Printer = &printer_;
        out.MakePrinterSink = [&sink] { return std::make_unique<printing_test::SharedSink>(sink); };
        EXPECT_EQ(printing::RunEstimateReport(r, *run_, out), 0);
        return sink.pages();
    }

    // The estimate's header row takes the values.
    void setHeader(const Values& values) {
        auto ken = table("M8KENMEI.DB");
        ken->open();
        ASSERT_TRUE(ken->locate("fMisNo", db::Value(std::string(kEstimate))));
        ken->edit();
        for (const auto& [name, value] : values) {
            ken->field(name).setValue(value);
        }
        ken->post();
    }

    // The next run of the estimate list saves its own header under the same key.
    void clearHeaders() {
        auto ken = table("M8KENMEI.DB");
        ken->open();
        for (ken->first(); !ken->eof();) {
            if (ken->field("fMisNo").asString() == "E2") {
                ken->del();
            } else {
                ken->next();
            }
        }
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

// Layouts drawn for A4 print on A4 whatever paper the printer stands on (US Legal here).
TEST_F(FreshInstallPrints, A4LayoutsPrintOnA4OnAPrinterOfAnotherPaper) {
    for (const char kind : {'1', '2', '3', '5'}) {
        printing_test::SheetPrinter legal(2159, 3556);
        const std::string size = testsupport::PdfInfoValue(printToPdf(kind, &legal), "Page size");
        EXPECT_TRUE(size.ends_with("pts (A4)")) << kind << ": " << size;
    }
}

// The summary's rows end on a rule, as the estimate's, the cost details' and the order's do: its
// last row closes at the foot of its 33 rows (top margin 10 mm, header 25 mm, column header 8 mm,
// 33 rows of 7 mm: 274 mm down) across the grid's width (15 mm to 200 mm), on every page.
TEST_F(FreshInstallPrints, TheMaterialSummaryClosesItsRows) {
    const std::vector<std::string> sheets = printRecorded('2');
    ASSERT_EQ(sheets.size(), 2U);
    const auto px = [](int tenths) { return printables::RoundHalfAway(tenths * 96.0L / 254); };
    for (const std::string& sheet : sheets) {
        const printing_test::RecordedPage page = printing_test::ReadRecordedPage(sheet);
        const bool closed =
            std::any_of(page.rules.begin(), page.rules.end(), [&](const printing_test::RecordedRule& rule) {
                return std::abs(rule.y - px(2740)) <= 1 && rule.left <= px(150) + 1 &&
                       rule.right >= px(2000) - 2;
            });
        EXPECT_TRUE(closed) << sheet;
    }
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
    // An estimate of 12,345 at 10 % and a cost of 10,000, saved from the work tables.
    const fs::path pdf = root_ / "list.pdf";
    EXPECT_EQ(runEstimateList({{"fMisNo", std::string("E2")},
                               {"fMisNo2", std::string("No-77")},
                               {"fKMei", std::string("倉庫新築工事")},
                               {"fTei1", std::string("山田建設")},
                               {"fZSyori", std::string("1")},
                               {"fZRitsu", 10},
                               {"fZHasu", std::string("1")},
                               {"fKin", std::string("12345")},
                               {"fGenka", std::string("10000")}},
                              [&](printing::TFrmQr7& form) {
                                  form.PreviewMode = true;
                                  form.ImageFileOutput = true;
                                  form.ImageFileName = pdf.string();
                              }),
              0);
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "1");
    expectText(pdf,
               {"件名一覧表", "souko.mi6", "No-77", "倉庫新築工事", "山田建設", "12,345", "10,000", "19.0"});
}

// The longest value of each coded column (「その他」, 「失注」) and amounts of seven digits print
// whole in their boxes, measured as the fonts print them.
TEST_F(FreshInstallPrints, TheEstimateListFitsItsCodedValuesAndLongAmounts) {
    print::RecordingSink sink(600, {7016, 4961});
    EXPECT_EQ(runEstimateList({{"fMisNo", std::string("E2")},
                               {"fMisNo2", std::string("No-12345")},
                               {"fKMei", std::string("倉庫新築工事")},
                               {"fTei1", std::string("山田建設")},
                               {"fPHyo", std::string("3")},
                               {"fJyuKu", std::string("3")},
                               {"fZSyori", std::string("1")},
                               {"fZRitsu", 10},
                               {"fZHasu", std::string("1")},
                               {"fKin", std::string("9876543")},
                               {"fGenka", std::string("8765432")}},
                              [&](printing::TFrmQr7& form) {
                                  form.MakePrinterSink = [&sink] {
                                      return std::make_unique<printing_test::SharedSink>(sink);
                                  };
                              }),
              0);
    ASSERT_EQ(sink.sheetCount(), 1);
    const printing_test::RecordedPage page = printing_test::ReadRecordedPage(sink.pages().front());
    printing_test::PrintedMetrics metrics(600);
    std::set<std::string> seen;
    for (const printing_test::RecordedText& t : page.texts) {
        if (t.text.find_first_not_of(' ') != std::string::npos) {
            seen.insert(t.text);
            EXPECT_LE(metrics.width(t), t.box.width()) << t.line;
        }
    }
    for (const char* value : {"9,876,543", "8,765,432", "その他", "失注"}) {
        EXPECT_EQ(seen.count(value), 1U) << value;
    }
}

// Every column holds the longest value its field takes: ﾌｧｲﾙ名 of 32 half-width characters, or
// of full-width ones and figures (names that differ only in their last characters stay apart),
// twelve half-width characters of 見積No., a ten-character sub-folder with its "/", a
// ten-character person, and 工事名 and 提出先 of 32 characters in their two lines.
TEST_F(FreshInstallPrints, TheEstimateListHoldsTheLongestValuesTheInputTakes) {
    const auto characters = [](const std::string& s) {
        return std::count_if(s.begin(), s.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    const std::string person = "勅使河原三郎左衛門尉";
    const std::string longest32 = "株式会社勅使河原総合建設設計事務所東日本支店第二営業部御中ご担当";
    const std::string name32 = "第二期倉庫新築工事に伴う電気設備及び空調設備改修工事一式追加工事";
    ASSERT_EQ(characters(person), 10);
    ASSERT_EQ(characters(longest32), 32);
    ASSERT_EQ(characters(name32), 32);
    const std::string folder = "２０２６年東日本支店";
    ASSERT_EQ(characters(folder), 10);
    for (const auto& [number, file] :
         {std::pair<std::string, std::string>{"MT2026-10001", "list-MT2026-10007-rev2-final.mi6"},
          {"MT2026-10038", "東日本支店倉庫新築工事見積02.mi6"}}) {
        ASSERT_EQ(characters(file) +
                      std::count_if(file.begin(), file.end(),
                                    [](char c) { return (static_cast<unsigned char>(c) & 0xF0) == 0xE0; }),
                  32);
        // On paper, and at the preview's resolution for the texts broken into lines, whose
        // characters the preview's rounded widths could push into a third line.
        for (const int dpi : {600, printing::kPreviewDpi}) {
            SCOPED_TRACE(dpi);
            print::RecordingSink sink(dpi, {7016 * dpi / 600, 4961 * dpi / 600});
            EXPECT_EQ(runEstimateList({{"fMisNo", std::string("E2")},
                                       {"fMisNo2", number},
                                       {"fKMei", name32},
                                       {"fTei1", longest32},
                                       {"fTMei", person},
                                       {"fKin", std::string("9999999999")},
                                       {"fGenka", std::string("999999999")}},
                                      [&](printing::TFrmQr7& form) {
                                          form.MakePrinterSink = [&sink] {
                                              return std::make_unique<printing_test::SharedSink>(sink);
                                          };
                                      },
                                      folder, {}, {file}),
                      0);
            ASSERT_EQ(sink.sheetCount(), 1);
            const printing_test::RecordedPage page = printing_test::ReadRecordedPage(sink.pages().front());
            printing_test::PrintedMetrics metrics(dpi);
            std::set<std::string> seen;
            for (const printing_test::RecordedText& t : page.texts) {
                if (t.text.find_first_not_of(' ') == std::string::npos) {
                    continue;
                }
                // The file name is broken into its lines before it is drawn.
                seen.insert(t.text.find(".mi6") != std::string::npos ? withoutBreaks(t.text) : t.text);
                if (t.text == name32 || t.text == longest32 || withoutBreaks(t.text) == file ||
                    t.text == folder + "/") {
                    EXPECT_LE(metrics.wrappedHeight(t), t.box.height()) << t.line;
                } else if (dpi == 600) {
                    EXPECT_LE(metrics.width(t), t.box.width()) << t.line;
                }
            }
            for (const std::string& whole : {file, folder + "/", name32, longest32}) {
                EXPECT_EQ(seen.count(whole), 1U) << whole;
            }
            if (dpi == 600) {
                for (const std::string& whole :
                     {number, person, std::string("9,999,999,999"), std::string("999,999,999")}) {
                    EXPECT_EQ(seen.count(whole), 1U) << whole;
                }
            }
            clearHeaders();
        }
    }
}

// Eight files of one job whose names differ only in their last characters before ".mi6", of 32
// characters (half-width kana with their voicing marks apart, and full-width ones: 39 bytes) and
// of 42: the ﾌｧｲﾙ名 column prints eight different names, broken after the same characters at the
// preview's resolution and on paper, a name too long for its two lines keeping its beginning and,
// after a mark, its end; the PDF's text holds each line as the preview draws it.
TEST_F(FreshInstallPrints, TheEstimateListTellsApartNamesThatDifferAtTheirEnd) {
    const std::string common = "ｶﾞｰﾃﾞﾝﾋﾞﾙ増築設備工事見ﾀﾞｸﾄﾊﾞｰｼﾞｮﾝ";
    std::vector<std::string> names;
    for (const std::string& middle : {std::string(), std::string("ｺﾞｳｹｲﾐﾂﾓﾘｽ")}) {
        for (const char* last : {"1", "2", "3", "4"}) {
            names.push_back(common + middle + last + ".mi6");
        }
    }
    ASSERT_EQ(text::sjisWidth(names[0]), 39);
    ASSERT_EQ(QString::fromStdString(names[0]).size(), 32);
    ASSERT_EQ(QString::fromStdString(names[4]).size(), 42);
    const Values header{{"fMisNo", std::string("E2")}, {"fKMei", std::string("倉庫")}};
    // The ﾌｧｲﾙ名 texts of each page drawn, in the order drawn.
    const auto fileTexts = [&](int dpi) {
        print::RecordingSink sink(dpi, {7016 * dpi / 600, 4961 * dpi / 600});
        EXPECT_EQ(runEstimateList(
                      header,
                      [&](printing::TFrmQr7& form) {
                          form.MakePrinterSink = [&sink] {
                              return std::make_unique<printing_test::SharedSink>(sink);
                          };
                      },
                      {}, {}, names),
                  0);
        std::vector<std::string> texts;
        for (const std::string& drawn : sink.pages()) {
            for (const printing_test::RecordedText& t : printing_test::ReadRecordedPage(drawn).texts) {
                if (t.text.starts_with("ｶﾞｰﾃﾞﾝ")) {
                    texts.push_back(t.text);
                }
            }
        }
        clearHeaders();
        return texts;
    };
    const std::vector<std::string> preview = fileTexts(printing::kPreviewDpi);
    ASSERT_EQ(preview.size(), names.size());
    EXPECT_EQ(std::set<std::string>(preview.begin(), preview.end()).size(), names.size());
    EXPECT_EQ(fileTexts(600), preview) << "paper breaks the names as the preview does";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& drawn = preview[i];
        EXPECT_TRUE(drawn.ends_with(names[i].substr(names[i].size() - 5))) << drawn;
        EXPECT_LE(std::count(drawn.begin(), drawn.end(), '\n'), 1) << drawn;
        // Whole, or its beginning and, after the mark, its end.
        const std::size_t mark = drawn.find("…");
        if (mark == std::string::npos) {
            EXPECT_EQ(withoutBreaks(drawn), names[i]);
        } else {
            EXPECT_TRUE(names[i].starts_with(withoutBreaks(drawn.substr(0, mark)))) << drawn;
            EXPECT_TRUE(names[i].ends_with(drawn.substr(mark + std::string("…").size()))) << drawn;
        }
        EXPECT_TRUE(i < 4 || mark != std::string::npos)
            << "42 characters take more than two lines: " << drawn;
    }

    const fs::path pdf = root_ / "names.pdf";
    EXPECT_EQ(runEstimateList(
                  header,
                  [&](printing::TFrmQr7& form) {
                      form.PreviewMode = true;
                      form.ImageFileOutput = true;
                      form.ImageFileName = pdf.string();
                  },
                  {}, {}, names),
              0);
    const std::string text = testsupport::PdfPlainText(pdf);
    for (const std::string& drawn : preview) {
        std::istringstream lines(drawn);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(text.find(testsupport::PlainText(line)), std::string::npos) << line << "\n" << text;
        }
    }
}

// The figures of a PDF's text layer, page by page in the order drawn.
std::vector<std::string> figuresOf(const fs::path& pdf) {
    std::istringstream in(testsupport::CommandOutput("pdftotext -q " + testsupport::ShellQuoted(pdf) + " -"));
    std::vector<std::string> figures;
    for (std::string word; in >> word;) {
        if (word.find_first_of("0123456789") != std::string::npos) {
            figures.push_back(word);
        }
    }
    return figures;
}

// The preview and the paper print the same figures on every report kind's starter layout, with a
// line and a material row as long as their fields take: the preview's pages drawn into a PDF at
// the preview's resolution, the report printed to a PDF file.
TEST_F(FreshInstallPrints, PreviewAndPaperPrintTheSameFiguresAtTheirLongest) {
    auto lines = table("M8MEISAI.DB");
    lines->open();
    lines->first();
    while (!lines->eof() &&
           (lines->field("fKouNo").asInteger() != 1 || lines->field("fGyoNo").asInteger() != 1)) {
        lines->next();
    }
    ASSERT_FALSE(lines->eof());
    lines->edit();
    lines->field("fMSu").setValue(std::string("99999.99"));
    lines->field("fGSu").setValue(std::string("99999.99"));
    lines->field("fMTan").setValue(std::string("9999999"));
    lines->field("fMGen").setValue(std::string("8888888"));
    lines->field("fKin").setValue(std::string("999999890000"));
    lines->field("fGen").setValue(std::string("888888711111"));
    lines->post();
    printing::MaterialGridRow& row = grid_.Rows[2];
    row[printing::kMatQty] = "99,999.99";
    row[printing::kMatCostQty] = "99,999.99";
    row[printing::kMatPrice] = "9,999,999";
    row[printing::kMatAmount] = "999,999,890,000";
    row[printing::kMatCostPrice] = "8,888,888";
    row[printing::kMatCostAmount] = "888,888,711,111";

    // The order prints at cost, the estimate at the selling price.
    const std::vector<std::string> selling{"99,999.99", "9,999,999", "999,999,890,000"};
    const std::vector<std::string> cost{"99,999.99", "8,888,888", "888,888,711,111"};
    for (const auto& [kind, longest] : std::vector<std::pair<char, std::vector<std::string>>>{
             {'1', selling}, {'2', selling}, {'3', cost}, {'5', cost}}) {
        SCOPED_TRACE(kind);
        const fs::path shown = root_ / (std::string(1, kind) + "-preview.pdf");
        printing::ReportRunRequest r;
        r.ReportKind = kind;
        r.LayoutFile = layoutFor(kind);
        r.Settings = printing::SettingsForKind(kind, {});
        r.Settings.PreviewMode = true;
        printing::ReportRunOutput out;
        out.Printer = &printer_;
        out.PreviewRoot = (root_ / "preview").string();
        out.ShowPreview = [&](const print::PreviewStore& store) {
            testsupport::WritePreviewPdf(store, shown, printing::kPreviewDpi);
            return 0;
        };
        ASSERT_EQ(printing::RunEstimateReport(r, *run_, out), 0);
        const fs::path paper = printToPdf(kind);
        const std::vector<std::string> onPaper = figuresOf(paper);
        EXPECT_EQ(figuresOf(shown), onPaper);
        for (const std::string& figure : longest) {
            EXPECT_NE(std::find(onPaper.begin(), onPaper.end(), figure), onPaper.end()) << figure;
        }
    }
}

// Prices print with the separators the layout asks for on every report kind, whether the layout
// aligns decimal points or not: a price with more places than the decimals in use (printed whole
// beside the aligned column) and one with as many (split at its point).
TEST_F(FreshInstallPrints, PricesKeepTheirSeparatorsOnEveryReportKind) {
    const int savedPrice = core::PriceDecimals;
    core::PriceDecimals = 1;
    auto lines = table("M8MEISAI.DB");
    lines->open();
    for (lines->first(); !lines->eof(); lines->next()) {
        const int number = lines->field("fGyoNo").asInteger();
        if (lines->field("fKouNo").asInteger() != 1 || number > 2) {
            continue;
        }
        lines->edit();
        lines->field("fMTan").setValue(std::string(number == 1 ? "999999.99" : "999999.5"));
        lines->field("fMGen").setValue(std::string(number == 1 ? "888888.88" : "888888.5"));
        lines->post();
    }
    grid_.Rows[2][printing::kMatPrice] = "999,999.99";
    grid_.Rows[2][printing::kMatCostPrice] = "888,888.88";
    grid_.Rows[3][printing::kMatPrice] = "999,999.5";
    grid_.Rows[3][printing::kMatCostPrice] = "888,888.5";
    struct Case {
        char kind;
        const char* what;
        std::vector<std::string> prices;
    };
    const Case cases[] = {{'1', "estimate, points not aligned", {"999,999.99", "999,999.5"}},
                          {'3', "cost details, points aligned", {"999,999.99", "999,999.5", "888,888.88"}},
                          {'2', "material summary", {"999,999.99", "999,999.5"}},
                          {'5', "purchase order at cost", {"888,888.88", "888,888.5"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = testsupport::PdfPlainText(printToPdf(c.kind));
        for (const std::string& price : c.prices) {
            EXPECT_NE(text.find(price), std::string::npos) << price << "\n" << text;
            std::string bare = price;
            bare.erase(std::remove(bare.begin(), bare.end(), ','), bare.end());
            EXPECT_EQ(text.find(bare), std::string::npos) << bare;
        }
    }
    core::PriceDecimals = savedPrice;
}

// The selection's captions stand apart from their values: the text layer holds them as words.
TEST_F(FreshInstallPrints, EstimateListSelectionCaptionsAreWordsApartFromTheirValues) {
    const fs::path pdf = root_ / "selection.pdf";
    printing::EstimateListSelection selection;
    selection.FilterJyuKu = 3;
    EXPECT_EQ(runEstimateList(
                  {{"fMisNo", std::string("E2")}, {"fKMei", std::string("倉庫")}},
                  [&](printing::TFrmQr7& form) {
                      form.PreviewMode = true;
                      form.ImageFileOutput = true;
                      form.ImageFileName = pdf.string();
                  },
                  {}, selection),
              0);
    const std::string text =
        testsupport::CommandOutput("pdftotext -q " + testsupport::ShellQuoted(pdf.string()) + " -");
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;) {
        words.insert(w);
    }
    for (const char* word : {"受注区分", "失注", "見積区分", "全て", "提出先", "担当者", "提出日"}) {
        EXPECT_EQ(words.count(word), 1U) << word << "\n" << text;
    }
}

// A report's title is set apart by half-width blanks, so that the text layer holds it as one word
// that a search of the PDF finds (a full-width blank's gap splits it into single characters).
TEST_F(FreshInstallPrints, SpacedTitlesAreWordsInThePdfText) {
    for (const auto& [kind, title] :
         {std::pair{'1', "内訳明細書"}, {'2', "材料集計表"}, {'3', "原価明細表"}, {'5', "発注書"}}) {
        const std::string text =
            testsupport::CommandOutput("pdftotext -q " + testsupport::ShellQuoted(printToPdf(kind)) + " -");
        EXPECT_NE(text.find(title), std::string::npos) << kind << "\n" << text;
    }
}

// The texts a page draws, by the top of their place: what stands in one row of the page.
std::map<int, std::vector<std::string>> rowsOfPage(const std::string& page) {
    std::map<int, std::vector<std::string>> rows;
    std::istringstream in(page);
    for (std::string call; std::getline(in, call);) {
        if (call.rfind("textRect ", 0) != 0 && call.rfind("drawText ", 0) != 0) {
            continue;
        }
        const std::size_t quote = call.find('"');
        const std::string text = call.substr(quote + 1, call.rfind('"') - quote - 1);
        const std::size_t first = call.find(',');
        rows[std::stoi(call.substr(first + 1))].push_back(text);
    }
    return rows;
}

// The amount printed in the row of the label; 0 when the row's amount is blank, nullopt without
// the label.
std::optional<long long> amountBeside(const std::map<int, std::vector<std::string>>& rows,
                                      const std::string& label) {
    for (const auto& [top, texts] : rows) {
        if (std::find(texts.begin(), texts.end(), label) == texts.end()) {
            continue;
        }
        long long amount = 0;
        for (const std::string& t : texts) {
            std::string digits;
            for (const char c : t) {
                if (c != ',') {
                    digits += c;
                }
            }
            if (!digits.empty() && digits.find_first_not_of("-0123456789") == std::string::npos) {
                amount = std::stoll(digits);
            }
        }
        return amount;
    }
    return std::nullopt;
}

// The cover closes its list of construction items with 合計, 消費税 and 税込合計: in every tax
// mode the first two add up to the third, and the tax is counted once.
TEST_F(FreshInstallPrints, TheEstimateCoverSummaryAddsUpInEveryTaxMode) {
    struct Case {
        const char* what;
        Values header;
        long long total, tax, withTax;
    };
    const Case cases[] = {
        {"computed tax",
         {{"fZSyori", std::string("1")},
          {"fZRitsu", 10},
          {"fZHasu", std::string("1")},
          {"fKin", std::string("1234567")}},
         1234567,
         123457,
         1358024},
        // The list holds the tax line, so its sum is the total with tax.
        {"tax lines",
         {{"fZSyori", std::string("2")},
          {"fZRitsu", 10},
          {"fKin", std::string("139150000")},
          {"fZei", 12650000.0}},
         126500000,
         12650000,
         139150000},
        {"tax-included prices",
         {{"fZSyori", std::string("3")},
          {"fZRitsu", 10},
          {"fZHasu", std::string("1")},
          {"fKin", std::string("1291093")},
          {"fSouKin", 1420202.0}},
         1291093,
         129109,
         1420202},
        {"no tax",
         {{"fZSyori", std::string("1")}, {"fZRitsu", 0}, {"fKin", std::string("500000")}},
         500000,
         0,
         500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setHeader(c.header);
        const std::vector<std::string> pages = printRecorded('1');
        ASSERT_FALSE(pages.empty());
        const auto rows = rowsOfPage(pages[0]);
        const auto total = amountBeside(rows, "合　計");
        const auto tax = amountBeside(rows, "消　費　税");
        const auto withTax = amountBeside(rows, "税　込　合　計");
        ASSERT_TRUE(total && tax && withTax) << pages[0];
        EXPECT_EQ(*total, c.total);
        EXPECT_EQ(*tax, c.tax);
        EXPECT_EQ(*withTax, c.withTax);
        EXPECT_EQ(*total + *tax, *withTax);
    }
}

// What the layout editor opens and saves again: every object of each shipped layout, by kind,
// band, page design, item or text and place.
using ObjectKey = std::tuple<int, int, int, int, std::string, int, int, int, int>;

std::multiset<ObjectKey> objectsOf(const std::vector<std::string>& records) {
    namespace le = layouteditor;
    std::multiset<ObjectKey> objects;
    const auto add = [&objects](int kind, int band, int layout, int item, const std::string& text,
                                le::Box b) {
        objects.insert({kind, band, layout, item, text, b.left, b.top, b.width, b.height});
    };
    for (const std::string& r : records) {
        switch (le::recordKind(r)) {
            case le::kShapeRecord:
                for (const le::Shape& o : le::decodeShapes(r)) {
                    add(le::kShapeRecord, o.band, o.layout, o.shape, {}, o.box);
                }
                break;
            case le::kPictureRecord:
                for (const le::Picture& o : le::decodePictures(r)) {
                    add(le::kPictureRecord, o.band, o.layout, 0, o.name, o.box);
                }
                break;
            case le::kFreeTextRecord: {
                const le::FreeText o = le::decodeFreeText(r);
                add(le::kFreeTextRecord, o.band, o.layout, 0, o.text, o.box);
                break;
            }
            case le::kPrintItemRecord:
                for (const le::PrintItem& o : le::decodePrintItems(r)) {
                    add(le::kPrintItemRecord, o.band, o.layout, o.item, {}, o.box);
                }
                break;
            case le::kRuleGridRecord:
                for (const le::RuleGrid& o : le::decodeRuleGrids(r)) {
                    add(le::kRuleGridRecord, o.band, o.layout, o.rowCount, {}, o.box);
                }
                break;
            default:
                break;
        }
    }
    return objects;
}

TEST(ShippedLayouts, EveryObjectSurvivesTheEditorsOpenAndSave) {
    namespace le = layouteditor;
    TempDir dir;
    int layouts = 0;
    for (const auto& entry : fs::directory_iterator(ZOLT_DEFAULT_LAYOUTS)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(entry.path().filename().string());
        ++layouts;
        const auto shipped = objectsOf(le::readLayoutRecords(path, le::kFullRecordSize));
        ASSERT_FALSE(shipped.empty());
        le::LayoutDocument layout;
        le::EditorState state;
        le::ReadLayoutFile({layout, state, {}, printables::kScreenPixelsPerInch}, path);
        const fs::path saved = dir / entry.path().filename();
        le::WriteLayoutFile(layout, saved.string());
        EXPECT_EQ(objectsOf(le::readLayoutRecords(saved.string(), le::kFullRecordSize)), shipped);
    }
    EXPECT_EQ(layouts, 6);
}

// Decimal-aligned quantities: the fraction follows the whole part, so the number reads as one word,
// and a whole number shows no point.
TEST_F(FreshInstallPrints, AlignedQuantitiesReadAsOneNumber) {
    grid_.Rows[2][printing::kMatQty] = "95.5";
    grid_.Rows[2][printing::kMatCostQty] = "95.5";
    grid_.Rows[3][printing::kMatQty] = "180";
    grid_.Rows[3][printing::kMatCostQty] = "180";
    for (const char kind : {'2', '5'}) {
        SCOPED_TRACE(kind);
        const std::string text =
            testsupport::CommandOutput("pdftotext -q " + testsupport::ShellQuoted(printToPdf(kind)) + " -");
        EXPECT_NE(text.find("95.5"), std::string::npos) << text;
        EXPECT_NE(text.find("180"), std::string::npos) << text;
        EXPECT_EQ(text.find("180."), std::string::npos) << text;
    }
    // The cost details read the quantities from the lines.
    addRow("M8MEISAI.DB", {{"fMisNo", std::string(kEstimate)},
                           {"fKouNo", 1},
                           {"fGyoNo", 26},
                           {"fHinCD", std::string("1001")},
                           {"fMei", std::string("端材")},
                           {"fMSu", std::string("95.5")},
                           {"fGSu", std::string("95.5")},
                           {"fMTan", std::string("10")},
                           {"fMGen", std::string("8")},
                           {"fKin", std::string("955")},
                           {"fGen", std::string("764")}});
    const std::string text =
        testsupport::CommandOutput("pdftotext -q " + testsupport::ShellQuoted(printToPdf('3')) + " -");
    EXPECT_NE(text.find("95.5"), std::string::npos) << text;
}

}  // namespace
