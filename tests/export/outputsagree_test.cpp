#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/estimatereader.h"
#include "core/settingsrecord.h"
#include "export/estimateexport.h"
#include "export/excela4portrait.h"
#include "export/excelframe.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/print/recordingsink.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "printing/reportrun.h"
#include "tests/export/export_fixture.h"
#include "tests/printing/runfakes.h"

// One estimate printed to the recording canvas, exported as CSV and as a workbook: every output
// reads it through the same reader, so the three show the same lines in the same order with the
// same values.
namespace outputsagree_test {

constexpr const char* kEstimate = "E1";

// A detail line as an output shows it: name, quantity and amount as numbers.
struct ShownLine {
    std::string name;
    double quantity = 0;
    double amount = 0;
    bool operator==(const ShownLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ShownLine& l) {
    return os << l.name << " " << l.quantity << " " << l.amount;
}

// A shown number ("15,432", "12.5") as a number; nothing for any other text.
std::optional<double> shownNumber(std::string text) {
    std::erase(text, ',');
    return text::parseFloat(text::trimBlanks(text));
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OutputsAgree : public ::testing::Test, protected ExportFixture {
protected:
    void SetUp() override {
        testsupport::EnsureApplication("test_export");
        // The print order numbered afresh: item 0's link lines name item 2 before item 1.
        add(dbm_->TblDrv, {{"fJyun", "0"}, {"fYusen", "1"}});
        add(dbm_->TblKen,
            {{"fMisNo", kEstimate}, {"fHyodai", "御見積書"}, {"fZSyori", "1"}, {"fKMei", "本社改修"}});
        for (int k = 0; k <= 2; ++k) {
            add(dbm_->TblKbn, {{"fMisNo", kEstimate}, {"fKouNo", k}, {"fFLG", 1}, {"fOKouNo", 0}});
        }
        line(0, 1, "2", "設備工事", "1", "式", "3000", "3000");
        line(0, 2, "1", "電気工事", "1", "式", "13000", "13000");
        line(1, 1, "1001", "ケーブル", "100", "m", "120", "12000");
        line(1, 2, "1002", "継手", "4", "個", "250", "1000");
        line(2, 1, "2001", "配管_VP20", "12.5", "m", "240", "3000");
    }
    void line(int kouNo, int gyoNo, const char* code, const char* mei, const char* qty, const char* unit,
              const char* price, const char* amount) {
        add(dbm_->TblMei, {{"fMisNo", kEstimate},
                           {"fKouNo", kouNo},
                           {"fGyoNo", gyoNo},
                           {"fGyoKu", 0},
                           {"fHinCD", code},
                           {"fMei", mei},
                           {"fMSu", qty},
                           {"fTani", unit},
                           {"fMTan", price},
                           {"fKin", amount}});
    }

    // A line's name without the specification an output shows after it ("_" or a blank between).
    static std::string baseName(const std::string& text) { return text.substr(0, text.find_first_of("_ ")); }

    // The names of the estimate's lines, which the outputs are searched for.
    static bool isLineName(const std::string& text) {
        for (const char* name : {"設備工事", "電気工事", "ケーブル", "継手", "配管"}) {
            if (text == name) {
                return true;
            }
        }
        return false;
    }

    // The estimate report through the shipped layout: every text drawn, grouped by page and row
    // top; a row holding a line name gives the line.
    std::vector<ShownLine> printed() {
        const std::string layout = (root_ / "見積書A4.rp5").string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(readText(
                                             std::filesystem::path(ZOLT_TEST_FIXTURES) / ".." / ".." /
                                             "printing" / "defaultlayouts" / "estimate-a4.txt")),
                                         layout);
        dbm_->TblDrv.open();
        const core::SettingsRecord settings(dbm_->TblDrv);
        printing::ReportRunTables tables{core::EstimateTablePlacesOf(*dbm_),
                                         core::TablePlace::Of(dbm_->TblSya), settings,
                                         core::CalcTablesOf(*dbm_), kEstimate};
        printing::ReportRunRequest request;
        request.LayoutFile = layout;
        request.AllItems = true;
        printing_test::A4Printer printer;
        print::RecordingSink sink{96, {794, 1123}};
        printing::ReportRunOutput output;
        output.Printer = &printer;
        output.MakePrinterSink = [&sink] { return std::make_unique<printing_test::SharedSink>(sink); };
        EXPECT_EQ(printing::RunEstimateReport(request, tables, output), 0);
        dbm_->TblDrv.close();

        std::vector<ShownLine> lines;
        for (const std::string& page : sink.pages()) {
            // Row top -> texts of the row, in drawing order.
            std::map<int, std::vector<std::string>> rows;
            std::istringstream in(page);
            for (std::string call; std::getline(in, call);) {
                const bool rect = call.rfind("textRect ", 0) == 0;
                if (!rect && call.rfind("drawText ", 0) != 0) {
                    continue;
                }
                const std::size_t quote = call.find('"');
                const std::string text = call.substr(quote + 1, call.rfind('"') - quote - 1);
                // The top of the clip or text rectangle: the second number of the call.
                const std::size_t first = call.find(',');
                const int top = std::stoi(call.substr(first + 1));
                rows[top].push_back(text);
            }
            for (const auto& [top, texts] : rows) {
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    if (!isLineName(baseName(texts[i]))) {
                        continue;
                    }
                    std::vector<double> numbers;
                    for (const std::string& t : texts) {
                        if (const auto n = shownNumber(t)) {
                            numbers.push_back(*n);
                        }
                    }
                    // Quantity, price and amount in the layout's column order.
                    lines.push_back({baseName(texts[i]),
                                     numbers.size() >= 3 ? numbers[numbers.size() - 3] : -1,
                                     numbers.empty() ? -1 : numbers.back()});
                }
            }
        }
        return lines;
    }

    exports::EstimateExportJob csvJob() {
        return {exports::ExportSourcesOf(*dbm_),
                core::CalcTablesOf(*dbm_),
                kEstimate,
                static_cast<int>(exports::ExportKind::Csv),
                false,
                {},
                {{"名称", "fMei"}, {"数量", "fMSu"}, {"金額", "fKin"}},
                {},
                {}};
    }

    std::vector<ShownLine> csv() {
        const std::string bytes = text::fromSjis(exports::BuildTextFile(csvJob()));
        std::vector<ShownLine> lines;
        std::istringstream in(bytes);
        for (std::string row; std::getline(in, row);) {
            if (!row.empty() && row.back() == '\r') {
                row.pop_back();
            }
            const std::size_t a = row.find(',');
            const std::size_t b = row.find(',', a + 1);
            const std::string name = baseName(row.substr(0, a));
            lines.push_back({name, shownNumber(row.substr(a + 1, b - a - 1)).value_or(-1),
                             shownNumber(row.substr(b + 1)).value_or(-1)});
        }
        return lines;
    }

    std::vector<ShownLine> workbook() {
        exports::ExcelExportJob job;
        job.layout = 3;
        job.fileName = out("agree.xlsx");
        job.dbm = dbm_.get();
        job.window = {kEstimate, "見積", "令和6年4月1日", "東京商事", "", "御中", "A-001", 0};
        const exports::ExcelLayoutSpec spec = exports::SetupA4Portrait();
        exports::ExcelSheetFrame frame(job, spec);
        frame.Run();
        const sheet::Worksheet& ws = frame.workbook().sheet(0);
        const auto cellNumber = [&ws](int row, int col) {
            const sheet::Cell* c = ws.cell(row, col);
            if (c == nullptr) {
                return -1.0;
            }
            return c->kind == sheet::CellKind::Number ? c->number : shownNumber(c->text).value_or(-1);
        };
        std::vector<ShownLine> lines;
        const exports::ExcelDetailLayout& d = spec.detail;
        for (int row = 1; row <= 500; ++row) {
            const sheet::Cell* name = ws.cell(row, d.nameCol);
            if (name == nullptr) {
                continue;
            }
            const std::string text = baseName(name->text);
            if (isLineName(text)) {
                lines.push_back({text, cellNumber(row, d.qtyCol), cellNumber(row, d.amountCol)});
            }
        }
        return lines;
    }
};

TEST_F(OutputsAgree, PaperCsvAndWorkbookShowTheSameLines) {
    const std::vector<ShownLine> expected = {
        {"設備工事", 1, 3000},    {"電気工事", 1, 13000}, {"配管", 12.5, 3000},
        {"ケーブル", 100, 12000}, {"継手", 4, 1000},
    };
    const auto split = [](const std::vector<ShownLine>& shown, std::vector<std::string>& headings) {
        // A name without numbers heads an item's section: the link line's name.
        std::vector<ShownLine> lines;
        for (const ShownLine& l : shown) {
            if (l.quantity < 0 && l.amount < 0) {
                headings.push_back(l.name);
            } else {
                lines.push_back(l);
            }
        }
        return lines;
    };
    std::vector<std::string> csvHeadings, bookHeadings, paperHeadings;
    EXPECT_EQ(split(csv(), csvHeadings), expected);
    EXPECT_EQ(split(workbook(), bookHeadings), expected);
    EXPECT_EQ(split(printed(), paperHeadings), expected);
    // Paper and workbook head the sections of items 2 and 1 with their link lines' names.
    const std::vector<std::string> headings = {"設備工事", "電気工事"};
    EXPECT_TRUE(csvHeadings.empty());
    EXPECT_EQ(bookHeadings, headings);
    EXPECT_EQ(paperHeadings, headings);
}

}  // namespace outputsagree_test
