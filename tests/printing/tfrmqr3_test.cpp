#include "printing/tfrmqr3.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/print/fonts.h"
#include "platform/print/previewstore.h"
#include "printing/numberitems.h"
#include "printing/tqrshape.h"
#include "tests/printing/reporttables.h"
#include "tests/printing/runfakes.h"
#include "tests/support/calcsettingsguard.h"
#include "tests/support/pdftools.h"
#include "tests/support/previewpdf.h"

namespace {

using printables::TAlignment;
using printing::TFrmQr3;
using printing_test::Values;

constexpr const char* kKey = "FrmMis";

// An estimate's work tables with the masters the report looks codes up in, and a hand-made
// layout of one page design: header (page number 002, item name 035, a column title 135), detail
// labels for every item a test reads, footer running totals.
class CostReport : public printing_test::ReportTablesTest {
protected:
    CostReport() {
        testsupport::EnsureApplication("test_printing");
        core::CreateMissingTables(
            *session_->database("ZOLTINI6"),
            {core::findTableDef(core::tablefile::M6HAT), core::findTableDef(core::tablefile::M7HIMST),
             core::findTableDef(core::tablefile::M7HINCD), core::findTableDef(core::tablefile::M8PRH)});
        core::ApplyCalcSettings({});
    }

    void item(int kouNo, int layout = 0) {
        addRow("M8KBN.DB", {{"fMisNo", std::string(kKey)},
                            {"fKouNo", kouNo},
                            {"fFLG", 1},
                            {"fOKouNo", kouNo == 0 ? -1 : 0},
                            {"fLayout", layout}});
    }
    // A line of item kouNo; the values name the fields beyond the key.
    void line(int kouNo, int gyoNo, const Values& values) {
        Values all{{"fMisNo", std::string(kKey)}, {"fKouNo", kouNo}, {"fGyoNo", gyoNo}};
        all.insert(all.end(), values.begin(), values.end());
        addRow("M8MEISAI.DB", all);
    }

    static inline const std::vector<int> kAllDetailItems = {
        24, 26, 27, 29, 30, 45, 46, 47, 48, 49, 51, 52, 67,  69,  70,  71,  72,  73,  74,  75, 76,
        77, 79, 80, 91, 92, 93, 94, 95, 96, 97, 98, 99, 142, 143, 150, 299, 302, 325, 326, 333};

    std::unique_ptr<TFrmQr3> makeForm(const std::vector<int>& detailItems = kAllDetailItems,
                                      const std::vector<int>& footerItems = {103, 105, 106, 107, 111, 123,
                                                                             328}) {
        printing::CostReportTables t{*kbn_, *mei_,     *hat_,      *hme_, *hsy_,
                                     *prh_, *session_, "ZOLTINI6", kKey,  3};
        auto form = std::make_unique<TFrmQr3>(t);
        TFrmQr3& f = *form;
        using namespace printing;
        f.QR0.Page.TopMargin = 100;
        f.QR0.Page.LeftMargin = 100;
        f.BandHeights[kPageHeaderSlot][1] = 200;
        f.BandHeights[kColumnHeaderSlot][1] = 50;
        f.BandHeights[kDetailSlot][1] = 50;
        f.BandHeights[kPageFooterSlot][1] = 60;
        f.DetailRows[1] = 3;
        f.DetailRows[2] = 4;
        f.PageNumberStyle = 1;
        f.HinUBFlg = true;
        f.RepString = "〃";
        f.ReportOptions[1] = 1;  // no zero decimals: "2" rather than "2.000"
        f.Printer = &printer_;
        f.Progress = &progress_;
        f.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
        label(f, &f.QRBand1, "KPr11002", 1500, 20);
        label(f, &f.QRBand1, "KPr11035", 200, 20);
        for (int item : detailItems) {
            label(f, &f.QRBand2, printing::ItemLabelName(21, item), item * 4, 10);
        }
        label(f, &f.QRBand2, "KPr21029C", 2000, 10);
        for (int item : footerItems) {
            label(f, &f.QRBand2, printing::ItemLabelName(31, item), 100 + item, 10);
        }
        return form;
    }

    void finish(TFrmQr3& f) { printing::FinishPageDesigns(f); }

    static printables::TZEQRLabel& label(TFrmQr3& f, printing::TQRContainer* band, const std::string& name,
                                         int left, int top) {
        auto& l = f.Add<printables::TZEQRLabel>(name, band);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
        size.SetDimension(printables::TZEPrintableSize::kTop, static_cast<std::int16_t>(top));
        // Wide enough for the texts the tests print: a text longer than its box loses characters.
        size.SetDimension(printables::TZEPrintableSize::kWidth, 600);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 30);
        l.SetSize(size);
        l.SetCaption(" ");
        return l;
    }

    // The detail captions of line gyoNo of item kouNo, as FillDetailLabels leaves them.
    std::map<int, std::string> detailOf(TFrmQr3& f, int kouNo, int gyoNo) {
        EXPECT_TRUE(mei_->findKey({db::Value(kKey), db::Value(kouNo), db::Value(gyoNo)}));
        f.FillDetailLabels();
        std::map<int, std::string> captions;
        for (int i = 0; i < f.ComponentCount(); ++i) {
            const std::string& name = f.Components(i).Name();
            if (name.starts_with("KPr21") && name.size() == 8) {
                captions[std::stoi(name.substr(5))] = f.Components(i).As<printables::TZEQRLabel>()->Caption();
            }
        }
        return captions;
    }

    // The texts drawn on each sheet, in drawing order.
    std::vector<std::vector<std::string>> sheetTexts() const {
        std::vector<std::vector<std::string>> sheets;
        for (const std::string& sheet : sink_.pages()) {
            std::vector<std::string> texts;
            std::istringstream lines(sheet);
            for (std::string l; std::getline(lines, l);) {
                if (l.starts_with("drawText") || l.starts_with("textRect")) {
                    const std::size_t open = l.find('"');
                    texts.push_back(l.substr(open + 1, l.size() - open - 2));
                }
            }
            sheets.push_back(texts);
        }
        return sheets;
    }
    // The top of the first text drawn as `text` on a sheet, in device pixels.
    static int textTop(const std::string& sheet, const std::string& text) {
        std::istringstream lines(sheet);
        for (std::string l; std::getline(lines, l);) {
            if (l.starts_with("drawText") && l.ends_with("\"" + text + "\"")) {
                const std::size_t comma = l.find(',');
                return std::stoi(l.substr(comma + 1));
            }
        }
        return -1;
    }
    // A layout for page tests: page number and item name in the header, line number and name in
    // the detail rows, the amount and labour-factor running totals in the footer.
    std::unique_ptr<TFrmQr3> pageLayout() { return makeForm({24, 26}, {103, 107}); }
    void run(std::unique_ptr<TFrmQr3> form) {
        sink_ = print::RecordingSink{300, {2480, 3508}};
        finish(*form);
        form->PrintPages();
        EXPECT_EQ(form->Tag, 0);
    }

    std::unique_ptr<db::Table> kbn_ = table("M8KBN.DB");
    std::unique_ptr<db::Table> mei_ = table("M8MEISAI.DB");
    std::unique_ptr<db::Table> hat_ = table("M6HAT.db");
    std::unique_ptr<db::Table> hme_ = table("M7HIMST.DB");
    std::unique_ptr<db::Table> hsy_ = table("M7HINCD.DB");
    std::unique_ptr<db::Table> prh_ = table("M8PRH.db");
    printing_test::A4Printer printer_;
    printing_test::FakeProgress progress_;
    print::RecordingSink sink_{300, {2480, 3508}};
    testsupport::CalcSettingsGuard calcGuard_;
};

// What each line kind prints: the number items by kind, item lines against link lines, empty
// values as 0, and which values are added to the item's running totals.
TEST_F(CostReport, NumberItemsByLineKind) {
    item(1);
    line(1, 1,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("1001")},
          {"fMSu", std::string("2")},
          {"fGSu", std::string("3")},
          {"fMTan", std::string("1500")},
          {"fMGen", std::string("1000")},
          {"fMasTan", 1200.0},
          {"fMasGen", 900.0},
          {"fKin", std::string("3000")},
          {"fGen", 3000.0},
          {"fKake", 0.25},
          {"fRitsu1", 5},
          {"fZai", 2000.0},
          {"fEGen", 70.0}});
    // A link line: its labour-factor totals come from the sub-item.
    line(1, 2,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("2")},
          {"fMSu", std::string("1")},
          {"fGSu", std::string("1")},
          {"fMTan", std::string("8000")},
          {"fMGen", std::string("6000")},
          {"fMasTan", 1.5},
          {"fMasGen", 1.25},
          {"fMKake4", 2.5},
          {"fMKake5", 2.0},
          {"fKin", std::string("8000")},
          {"fGen", 6000.0}});
    line(1, 3, {{"fGyoKu", 6}, {"fHinCD", std::string("91003")}, {"fMei", std::string("注釈")}});
    line(1, 4,
         {{"fGyoKu", 6},
          {"fHinCD", std::string("91003")},
          {"fMSu", std::string("4")},
          {"fMTan", std::string("100")},
          {"fKin", std::string("400")}});
    line(1, 5,
         {{"fGyoKu", 7},
          {"fHinCD", std::string("1002")},
          {"fMSu", std::string("1")},
          {"fGSu", std::string("2")},
          {"fMasTan", 50.0},
          {"fTanStr", std::string("別途")}});
    line(1, 6,
         {{"fGyoKu", 11},
          {"fHinCD", std::string("91004")},
          {"fMSu", std::string("1")},
          {"fMTan", std::string("50000")},
          {"fKin", std::string("50000")}});
    line(1, 7, {{"fGyoKu", 4}, {"fHinCD", std::string("91002")}, {"fKin", std::string("1100")}});
    auto form = makeForm();
    finish(*form);
    ASSERT_TRUE(form->OpenNextItem());

    const std::vector<int> items = {27, 29, 71, 72, 94, 96, 69, 70, 51, 92, 74,
                                    75, 30, 47, 48, 49, 73, 77, 80, 91, 326};
    struct Case {
        int gyoNo;
        std::vector<std::string> expected;
    };
    const std::string _ = " ";
    const Case cases[] = {
        {1, {"2",      "1500", "500",  "150.0", "300", "600",    "-1",  "66.7", "1200", "2400", "0.5000",
             "0.7500", "3000", "3000", "0",     "0.0", "0.2500", "150", "2000", "70",   "0"}},
        {2, {"1",      "8000", "2000", "133.3", _,      _,        "0", "100.0", _,   _,  "1.5000",
             "1.2500", "8000", "6000", "2000",  "25.0", "0.0000", "0", "0",     "0", "0"}},
        // A comment without quantity: no quantity, price or zero amount.
        {3, {_, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _}},
        {4, {"4", "100", _, _, _, _, _, _, _, _, _, _, "400", "0", _, _, _, _, _, _, _}},
        {5, {"1",      _,   _,   _,   _, _,        "-1", "50.0", "50", "50", "0.0000",
             "0.0000", "0", "0", "0", _, "0.0000", "0",  "0",    "0",  "0"}},
        {6, {"1", "50000", _, _, _, _, _, _, _, _, _, _, "50000", "0", _, _, _, _, _, _, "0"}},
        {7, {_, _, _, _, _, _, _, _, _, _, _, _, "1100", "0", "1100", "100.0", "0.0000", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        const auto captions = detailOf(*form, 1, c.gyoNo);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(captions.at(items[i]), c.expected[i]) << "line " << c.gyoNo << " item " << items[i];
        }
    }
    // Running totals: amounts of kinds 0-3 only; the products wherever they were computed.
    using namespace printing;
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalKin], 11000);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalGen], 9000);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalBreakdown], 2000);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalBreakdown + 11], 70);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalFactorEst], 0.5 + 1.5);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalMasterEst], 2400 + 50);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalSurcharge1], 150);
    EXPECT_DOUBLE_EQ(form->ItemTotals[kTotalDiffEst], 600);
    // The price text goes into the companion of 029; the name of a comment line still prints.
    EXPECT_EQ(form->Find<printables::TZEQRLabel>("KPr21029C")->Caption(), " ");
    detailOf(*form, 1, 5);
    EXPECT_EQ(form->Find<printables::TZEQRLabel>("KPr21029C")->Caption(), "別途");
    EXPECT_EQ(detailOf(*form, 1, 3).at(26), "注釈");
}

TEST_F(CostReport, LinkLinesTakeTheTotalsOfTheChosenLabourFactorMode) {
    item(1);
    line(1, 1,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("2")},
          {"fMasTan", 1.5},
          {"fMasGen", 1.25},
          {"fMKake4", 2.5},
          {"fMKake5", 2.0}});
    for (const auto& [mode, est, cost] :
         {std::tuple{0, "1.5000", "1.2500"}, std::tuple{1, "2.5000", "2.0000"}}) {
        auto form = makeForm();
        finish(*form);
        form->LabourFactorMode = static_cast<std::int16_t>(mode);
        ASSERT_TRUE(form->OpenNextItem());
        const auto captions = detailOf(*form, 1, 1);
        EXPECT_EQ(captions.at(74), est) << mode;
        EXPECT_EQ(captions.at(75), cost) << mode;
        for (int blank : {51, 52, 92, 93, 94, 95, 96, 97}) {
            EXPECT_EQ(captions.at(blank), " ") << mode << " item " << blank;
        }
    }
}

// A subtotal sums the kind 0-3 and 7 lines of its range from the table, every time, and adds
// nothing to the running totals; its labour sums keep three places per line.
TEST_F(CostReport, SubtotalLinesSumTheirRangeAgain) {
    item(1);
    const auto priced = [](int kind, const char* code, double kake, double ritsu) {
        return Values{{"fGyoKu", kind},
                      {"fHinCD", std::string(code)},
                      {"fMSu", std::string("1")},
                      {"fGSu", std::string("2")},
                      {"fMTan", std::string("300")},
                      {"fMGen", std::string("200")},
                      {"fMasTan", 250.0},
                      {"fMasGen", 150.0},
                      {"fKake", kake},
                      {"fRitsu1", ritsu},
                      {"fKin", std::string("300")},
                      {"fGen", 400.0}};
    };
    line(1, 1, priced(0, "1001", 1, 10));  // before the range
    line(1, 2, priced(0, "1001", 1, 10));  // before the range
    line(1, 3, priced(0, "1001", 0.3333, 10));
    line(1, 4, priced(7, "1002", 0.3333, 0));
    line(1, 5,
         {{"fGyoKu", 4}, {"fHinCD", std::string("91002")}, {"fKin", std::string("90")}, {"fRitsu1", 50}});
    line(
        1, 6,
        {{"fGyoKu", 0}, {"fHinCD", std::string("3")}, {"fMasTan", 1.25}, {"fMasGen", 2.5}, {"fMKake4", 9.0}});
    line(1, 7, {{"fGyoKu", 6}, {"fHinCD", std::string("91003")}, {"fMSu", std::string("5")}});
    line(1, 8, priced(0, "1001", 2, 0));  // after the range
    line(1, 9,
         {{"fGyoKu", 5},
          {"fHinCD", std::string("91001")},
          {"fMSu", std::string("3")},
          {"fGSu", std::string("7")}});
    line(1, 10,
         {{"fGyoKu", 5},
          {"fHinCD", std::string("91001")},
          {"fMSu", std::string("6")},
          {"fGSu", std::string("8")}});
    auto form = makeForm();
    finish(*form);
    ASSERT_TRUE(form->OpenNextItem());
    const auto before = form->ItemTotals;

    auto sub = detailOf(*form, 1, 9);
    // 074: 0.333 + 0.333 (three places per line) + 1.25 of the link line.
    EXPECT_EQ(sub.at(74), "1.9160");
    EXPECT_EQ(sub.at(75), "3.8340");  // 0.6666 → 0.667 twice + 2.5
    EXPECT_EQ(sub.at(77), "30");      // 10 % of line 3 only; the tax line is not summed
    EXPECT_EQ(sub.at(92), "500");     // 250 on lines 3 and 4
    EXPECT_EQ(sub.at(93), "600");
    EXPECT_EQ(sub.at(96), "100");  // the price-text line 4 counts in the range, unlike on its own row
    EXPECT_EQ(sub.at(97), "200");
    EXPECT_EQ(form->ItemTotals, before);

    auto overlapping = detailOf(*form, 1, 10);
    EXPECT_EQ(overlapping.at(74), "3.2500");  // 1.25 + 2 × 1
    EXPECT_EQ(overlapping.at(92), "250");
    EXPECT_EQ(form->ItemTotals, before);
    EXPECT_FALSE(form->TblMei9.active());
}

TEST_F(CostReport, ProductsRoundInTheAmountModeWithTheirSign) {
    item(1);
    line(1, 1,
         {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMSu", std::string("1.5")}, {"fMasTan", 3.3}});
    line(1, 2,
         {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMSu", std::string("-1.5")}, {"fMasTan", 3.3}});
    struct Case {
        int mode;
        const char* positive;
        const char* negative;
    };
    // 4.95: half away from zero, toward zero, away from zero.
    for (const Case& c : {Case{1, "5", "-5"}, Case{2, "4", "-4"}, Case{3, "5", "-5"}}) {
        core::AmountRounding = c.mode;
        auto form = makeForm();
        finish(*form);
        ASSERT_TRUE(form->OpenNextItem());
        EXPECT_EQ(detailOf(*form, 1, 1).at(92), c.positive) << c.mode;
        EXPECT_EQ(detailOf(*form, 1, 2).at(92), c.negative) << c.mode;
    }
}

TEST_F(CostReport, NamesSplitAndGroupUntilTheNextPage) {
    item(1);
    for (int n = 1; n <= 3; ++n) {
        line(1, n, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMei", std::string("管_20A_白")}});
    }
    auto form = makeForm();
    finish(*form);
    form->GroupItemNames = true;
    ASSERT_TRUE(form->OpenNextItem());
    auto first = detailOf(*form, 1, 1);
    EXPECT_EQ(first.at(26), "管");
    EXPECT_EQ(first.at(150), "20A 白");  // no 323 label: the rest goes to 150
    EXPECT_EQ(detailOf(*form, 1, 2).at(26), "〃");
    form->PrintPageHeader(100);
    EXPECT_EQ(detailOf(*form, 1, 3).at(26), "管");

    // Without 150 and 323 the whole name prints in 026, underscores as blanks.
    auto plain = makeForm();
    plain->Free(*plain->FindComponent("KPr21150"));
    finish(*plain);
    ASSERT_TRUE(plain->OpenNextItem());
    EXPECT_EQ(detailOf(*plain, 1, 1).at(26), "管 20A 白");
}

TEST_F(CostReport, CodesLookedUpInTheMasters) {
    item(1);
    addRow("M7HIMST.DB", {{"fCD", 12}, {"fMei", std::string("配管")}, {"fHinsyu", 7}});
    addRow("M7HINCD.DB", {{"fCD", 4}, {"fFTanCD", 31}});
    addRow("M6HAT.db", {{"fCD", 5}, {"fMei", std::string("山田商店")}});
    line(1, 1, {{"fGyoKu", 1}, {"fHinCD", std::string("12001")}, {"fHinsyu", 4}, {"fHatCD", 5}});
    line(1, 2, {{"fGyoKu", 0}, {"fHinCD", std::string("12002")}, {"fHatCD", 6}, {"fDate", 45291.5}});
    line(1, 3, {{"fGyoKu", 0}, {"fHinCD", std::string("13001")}});
    auto form = makeForm();
    finish(*form);
    form->DateFormat.clear();  // a legacy layout's: the short date, with the time of day
    form->YearFormat.clear();
    ASSERT_TRUE(form->OpenNextItem());
    auto composite = detailOf(*form, 1, 1);
    EXPECT_EQ(composite.at(67), "4");
    EXPECT_EQ(composite.at(99), "31");
    EXPECT_EQ(composite.at(143), "山田商店");
    EXPECT_EQ(composite.at(98), "3");
    EXPECT_EQ(composite.at(333), "1");
    EXPECT_EQ(composite.at(299), " ");
    auto ordinary = detailOf(*form, 1, 2);
    EXPECT_EQ(ordinary.at(67), "7");  // the class of 12002
    EXPECT_EQ(ordinary.at(99), " ");
    EXPECT_EQ(ordinary.at(142), "6");
    EXPECT_EQ(ordinary.at(143), " ");  // no such supplier
    EXPECT_EQ(ordinary.at(299), "2023/12/31 12:00:00");
    EXPECT_EQ(ordinary.at(302), "2023/12/31 12:00:00");
    EXPECT_EQ(detailOf(*form, 1, 3).at(67), " ");  // no class 13
    // The item-class table's controls wait until the report is gone.
    EXPECT_TRUE(hme_->controlsDisabled());
    form.reset();
    EXPECT_FALSE(hme_->controlsDisabled());
}

// The page loop: every item with lines from a new page, its last page filled with empty rows, no
// page for an item without lines nor after an exact multiple of the rows, running totals per page
// from 0 for each item, and the item's name from its link line.
TEST_F(CostReport, PagesPerItemWithRunningTotals) {
    item(0);
    item(1);
    item(2);
    item(3);  // no lines
    const auto amountLine = [](const std::string& name, int amount) {
        return Values{{"fGyoKu", 0},  {"fHinCD", std::string("1001")},
                      {"fMei", name}, {"fKin", std::to_string(amount)},
                      {"fKake", 0.5}, {"fMSu", std::string("1")}};
    };
    for (int n = 1; n <= 5; ++n) {
        line(1, n, amountLine("a" + std::to_string(n), 250));
    }
    for (int n = 1; n <= 4; ++n) {
        line(2, n, amountLine("b" + std::to_string(n), 10));
    }
    using Sheets = std::vector<std::vector<std::string>>;
    // Without lines item 0 prints nothing: item 1 starts on page 1 with the later pages' rows.
    run(pageLayout());
    EXPECT_EQ(sheetTexts(), (Sheets{{"(1)", "1", "a1", "2", "a2", "3", "a3", "4", "a4", "1000", "2.0000"},
                                    {"(2)", "5", "a5", "1250", "2.5000"},
                                    {"(3)", "1", "b1", "2", "b2", "3", "b3", "4", "b4", "40", "2.0000"}}));

    line(0, 1,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("1")},
          {"fMei", std::string("設備工事")},
          {"fKin", std::string("500")}});
    line(0, 2,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("2")},
          {"fMei", std::string("電気工事")},
          {"fKin", std::string("400")}});
    run(pageLayout());
    EXPECT_EQ(sheetTexts(),
              (Sheets{{"(1)", "1", "設備工事", "2", "電気工事", "900", "0.0000"},
                      {"(2)", "設備工事", "1", "a1", "2", "a2", "3", "a3", "4", "a4", "1000", "2.0000"},
                      {"(3)", "設備工事", "5", "a5", "1250", "2.5000"},
                      {"(4)", "電気工事", "1", "b1", "2", "b2", "3", "b3", "4", "b4", "40", "2.0000"}}));
}

// A first page without rows is a cover; the item's rows start on the next page, spaced as the
// later pages' own detail design says.
TEST_F(CostReport, CoverPageThenTheLaterPagesRows) {
    item(0);
    line(0, 1, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMei", std::string("x")}});
    line(0, 2, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMei", std::string("y")}});
    auto form = pageLayout();
    using namespace printing;
    form->DetailRows[1] = 0;
    form->FirstPageWithoutRows = true;
    form->OwnDesignFlags[kDetailSlot][2] = 1;
    form->BandHeights[kDetailSlot][1] = 80;
    form->BandHeights[kDetailSlot][2] = 50;
    label(*form, &form->QRBand2, "KPr22024", 100, 10);
    run(std::move(form));
    const auto sheets = sheetTexts();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0], (std::vector<std::string>{"(1)"}));
    EXPECT_EQ(sheets[1], (std::vector<std::string>{"(2)", "1", "2", "0", "0.0000"}));
    const std::string page2 = sink_.pages()[1];
    EXPECT_EQ(textTop(page2, "2") - textTop(page2, "1"), 59);  // 5 mm at 300 dpi
}

TEST_F(CostReport, CancelStopsTheRowsAndShowsNothing) {
    item(0);
    for (int n = 1; n <= 9; ++n) {
        line(0, n, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMei", std::string("z")}});
    }
    auto form = pageLayout();
    form->PreviewMode = true;
    form->PreviewRoot = (root_ / "preview").string();
    bool shown = false;
    form->ShowPreview = [&](const print::PreviewStore&) {
        shown = true;
        return 0;
    };
    progress_.cancelAtCheck = 3;
    form->PrintPages();
    EXPECT_EQ(form->Tag, printing::kRunCancelled);
    EXPECT_FALSE(shown);
}

// What a user gets on paper: the report written as a PDF file, a page per sheet.
TEST_F(CostReport, WrittenAsAPdfFile) {
    item(0);
    item(1);
    line(0, 1,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("1")},
          {"fMei", std::string("設備工事")},
          {"fKin", std::string("1250")}});
    for (int n = 1; n <= 5; ++n) {
        line(1, n,
             {{"fGyoKu", 0},
              {"fHinCD", std::string("1001")},
              {"fMei", "配管" + std::to_string(n)},
              {"fKin", std::string("250")}});
    }
    auto form = pageLayout();
    const std::filesystem::path pdf = root_ / "原価明細.pdf";
    form->PreviewMode = true;
    form->ImageFileOutput = true;
    form->ImageFileName = pdf.string();
    finish(*form);
    form->PrintPages();
    EXPECT_EQ(form->Tag, 0);
    EXPECT_EQ(testsupport::PdfInfoValue(pdf, "Pages"), "3");
    const std::string text = testsupport::PdfPlainText(pdf);
    for (const char* expected :
         {"(1)1設備工事1250", "設備工事1配管12配管23配管34配管41000", "(2)", "設備工事5配管51250", "(3)"}) {
        EXPECT_NE(text.find(testsupport::PlainText(expected)), std::string::npos) << expected << "\n" << text;
    }
}

// The words pdftotext finds on the first page with their widths in points.
std::map<std::string, double> pdfWordWidths(const std::filesystem::path& pdf) {
    const std::string html = testsupport::CommandOutput("pdftotext -q -bbox -f 1 -l 1 " +
                                                        testsupport::ShellQuoted(pdf) + " - 2>/dev/null");
    std::map<std::string, double> words;
    std::istringstream lines(html);
    for (std::string l; std::getline(lines, l);) {
        const std::size_t word = l.find("<word ");
        if (word == std::string::npos) {
            continue;
        }
        const auto attribute = [&](const char* name) {
            const std::size_t at = l.find(std::string(name) + "=\"");
            return at == std::string::npos ? 0.0 : std::stod(l.substr(at + std::string(name).size() + 2));
        };
        const std::size_t open = l.find('>', word);
        const std::size_t close = l.find("</word>", open);
        words[l.substr(open + 1, close - open - 1)] = attribute("xMax") - attribute("xMin");
    }
    return words;
}

// A figure never loses a digit: 272,075.8 in a 単価 box a little or much too narrow for it prints
// whole, condensed alike in the preview and in the PDF file.
TEST_F(CostReport, FigureInATightBoxIsWholeAndAlikeInPreviewAndPdf) {
    const int savedPrice = core::PriceDecimals;
    core::PriceDecimals = 1;
    item(0);
    line(0, 1,
         {{"fGyoKu", 0},
          {"fHinCD", std::string("1001")},
          {"fMei", std::string("諸経費")},
          {"fMSu", std::string("1")},
          {"fMTan", std::string("272075.8")},
          {"fKin", std::string("272076")}});
    const std::string figure = "272,075.8";
    for (const double share : {1.0, 0.99, 0.95, 0.8}) {
        SCOPED_TRACE(share);
        const auto makeTight = [&] {
            auto form = makeForm({26});
            auto& price = label(*form, &form->QRBand2, printing::ItemLabelName(21, 29), 1000, 10);
            price.SetKanmaFlag(true);
            price.SetAlignment(TAlignment::taLeftJustify);
            const double tenths = print::designTextWidth(price.Font(), figure) * 254 / 72;
            printables::TZEPrintableSize size = price.Size();
            size.SetDimension(printables::TZEPrintableSize::kWidth,
                              static_cast<std::int16_t>(tenths * share));
            price.SetSize(size);
            return form;
        };
        // The preview's pages, drawn into a PDF file as the preview shows them.
        const std::filesystem::path shown = root_ / "preview.pdf";
        auto preview = makeTight();
        preview->PreviewMode = true;
        preview->PreviewRoot = (root_ / "preview").string();
        preview->ShowPreview = [&](const print::PreviewStore& store) {
            testsupport::WritePreviewPdf(store, shown, printing::kPreviewDpi, 1);
            return 0;
        };
        finish(*preview);
        preview->PrintPages();
        ASSERT_EQ(preview->Tag, 0);

        const std::filesystem::path pdf = root_ / "原価明細.pdf";
        auto paper = makeTight();
        paper->PreviewMode = true;
        paper->ImageFileOutput = true;
        paper->ImageFileName = pdf.string();
        finish(*paper);
        paper->PrintPages();
        ASSERT_EQ(paper->Tag, 0);

        const auto onScreen = pdfWordWidths(shown);
        const auto onPaper = pdfWordWidths(pdf);
        ASSERT_EQ(onScreen.count(figure), 1U) << testsupport::PdfPlainText(shown);
        ASSERT_EQ(onPaper.count(figure), 1U) << testsupport::PdfPlainText(pdf);
        // Condensed by the same percentage: the same width on the sheet within a pixel of the
        // preview's (0.75 pt).
        EXPECT_NEAR(onScreen.at(figure), onPaper.at(figure), 1.0);
    }
    core::PriceDecimals = savedPrice;
}

// A box at the very top of the page header and of a detail row draws its whole top line: the
// band's clip leaves room above its top edge for half of the thickest rule, on paper as on screen.
TEST_F(CostReport, ABoxAtABandsTopEdgeDrawsItsWholeLine) {
    item(0);
    line(0, 1, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}, {"fMei", std::string("z")}});
    for (const int dpi : {96, 300, 600}) {
        SCOPED_TRACE(dpi);
        auto form = pageLayout();
        for (const auto& [name, band] :
             {std::pair{"SPr11001", &form->QRBand1}, std::pair{"SPr21001", &form->QRBand2}}) {
            auto& box = form->Add<printing::TQRShape>(name, band);
            box.SetSize({.Height = 30, .Left = 50, .Top = 0, .Width = 300});
            box.Pen = {.color = print::kBlack, .width = 3};
            box.Brush = {print::kWhite, print::BrushStyle::Clear};
        }
        sink_ = print::RecordingSink{dpi, {dpi * 210 * 10 / 254, dpi * 297 * 10 / 254}};
        finish(*form);
        form->PrintPages();
        ASSERT_EQ(form->Tag, 0);
        // Each box's top line: the clip in force when it was drawn holds all of its width.
        int boxes = 0;
        std::optional<int> clipTop;
        int penWidth = 1;
        std::istringstream lines(sink_.pages().front());
        for (std::string l; std::getline(lines, l);) {
            if (l.starts_with("clip ")) {
                clipTop =
                    l == "clip none" ? std::nullopt : std::optional(std::stoi(l.substr(l.find(',') + 1)));
            } else if (l.starts_with("pen ")) {
                penWidth = std::stoi(l.substr(l.find(" width ") + 7));
            } else if (l.starts_with("polyline ") && penWidth > 1) {
                std::istringstream points(l.substr(9));
                std::string from, to;
                points >> from >> to;
                const int y1 = std::stoi(from.substr(from.find(',') + 1));
                const int y2 = std::stoi(to.substr(to.find(',') + 1));
                if (y1 == y2 && from != to && clipTop && y1 <= *clipTop + penWidth) {
                    ++boxes;
                    EXPECT_LE(*clipTop, y1 - penWidth / 2) << l << " pen " << penWidth;
                }
            }
        }
        EXPECT_GE(boxes, 2) << sink_.pages().front();
    }
}

TEST_F(CostReport, FooterRatioOnlyWithAnAmount) {
    auto form = makeForm();
    finish(*form);
    form->ItemTotals[printing::kTotalKin] = 400;
    form->ItemTotals[printing::kTotalGen] = 300;
    form->FillRunningTotals();
    const auto caption = [&](int item) {
        return form->Find<printables::TZEQRLabel>(printing::ItemLabelName(31, item))->Caption();
    };
    EXPECT_EQ(caption(105), "100");
    EXPECT_EQ(caption(106), "25.0");
    // The next item's first page, no amount yet: no ratio rather than the last item's.
    form->ItemTotals.fill(0);
    form->FillRunningTotals();
    EXPECT_EQ(caption(103), "0");
    EXPECT_EQ(caption(106), " ");
}

// A line's picture goes into the picture item, fitted to its label's box; a line without one
// leaves the item empty.
TEST_F(CostReport, LinePictureFittedToItsBox) {
    item(1);
    QImage tall(20, 40, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(tall.save(&buffer, "JPG"));
    line(1, 1, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}});
    {
        auto t = table("M8MEISAI.DB");
        t->open();
        ASSERT_TRUE(t->findKey({db::Value(kKey), db::Value(1), db::Value(1)}));
        t->edit();
        t->field("fImage").setBlob(std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
        t->post();
    }
    line(1, 2, {{"fGyoKu", 0}, {"fHinCD", std::string("1001")}});
    auto form = makeForm();
    auto& box = label(*form, &form->QRBand2, "KPr21293", 0, 0);
    box.SetBounds(100, 10, 96, 96);
    box.SetAlignment(TAlignment::taRightJustify);
    auto& picture = form->Add<printing::TQRImage>("IPr21293", &form->QRBand2);
    picture.SetBounds(5, 10, 96, 96);
    finish(*form);
    ASSERT_TRUE(form->OpenNextItem());
    detailOf(*form, 1, 1);
    ASSERT_TRUE(picture.HasGraphic());
    EXPECT_EQ(picture.Picture.size(), QSize(20, 40));
    EXPECT_EQ((std::array{picture.Left(), picture.Top(), picture.Width(), picture.Height()}),
              (std::array{148, 10, 48, 96}));  // as high as the box, at its right edge
    detailOf(*form, 1, 2);
    EXPECT_FALSE(picture.HasGraphic());
}

TEST(CostReportPicture, FittedIntoTheBoxByAlignment) {
    using printing::FitPicture;
    using printing::PicturePlace;
    // A wide picture takes the box's width; a tall one its height, halves to even.
    EXPECT_EQ(FitPicture(200, 100, 10, 100, 100, TAlignment::taLeftJustify, 7), (PicturePlace{7, 100, 50}));
    EXPECT_EQ(FitPicture(100, 200, 10, 100, 100, TAlignment::taRightJustify, 7), (PicturePlace{60, 50, 100}));
    EXPECT_EQ(FitPicture(100, 200, 10, 101, 100, TAlignment::taCenter, 7), (PicturePlace{35, 50, 100}));
    EXPECT_EQ(FitPicture(8, 5, 0, 4, 100, TAlignment::taLeftJustify, 0), (PicturePlace{0, 4, 2}));  // 2.5 → 2
    EXPECT_EQ(FitPicture(8, 7, 0, 4, 100, TAlignment::taLeftJustify, 0), (PicturePlace{0, 4, 4}));  // 3.5 → 4
    EXPECT_EQ(FitPicture(100, 100, 0, 0, 100, TAlignment::taLeftJustify, 0), std::nullopt);
    EXPECT_EQ(FitPicture(0, 100, 0, 50, 100, TAlignment::taLeftJustify, 0), std::nullopt);
}

}  // namespace
