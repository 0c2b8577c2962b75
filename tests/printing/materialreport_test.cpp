/*
 * Checks two printouts made from a MaterialGrid, the summary (TFrmQr2) and the purchase order
 * (TFrmQr6), from single-row rules up to whole sheets. The helpers at the top make grids whose row
 * 0 holds the column titles, so data rows count from 1. Report tests put labels on a form or load
 * a layout file, point the form at a printer and a sink, and call PrintPages. The recording sink
 * keeps each sheet as lines of text, from which the drawn texts are read back and counted. Label
 * tests skip the printing and call FillDetailLabels for a chosen GridRow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/print/recordingsink.h"
#include "printing/materialreport.h"
#include "printing/numberitems.h"
#include "printing/tfrmqr2.h"
#include "printing/tfrmqr6.h"
#include "tests/printing/runfakes.h"
#include "tests/support/application.h"
#include "tests/support/calcsettingsguard.h"
#include "tests/support/layoutbytes.h"
#include "tests/support/pdftools.h"
#include "tests/support/tempdir.h"

namespace {

using printing::MaterialGrid;
using printing::MaterialGridRow;
using printing::OrderRowClass;
using printing::TFrmQr0;
using printing::TFrmQr2;
using printing::TFrmQr6;

// Rows as the material page shows them (texts ready for display).
MaterialGridRow matItemRow(const std::string& code, const std::string& name, const std::string& qty,
                           const std::string& price, const std::string& amount,
                           const std::string& costAmount = "", const std::string& hours = "") {
    // Cells not set here stay empty, which is how the default cost and man-hours arrive at the
    // totals. The one quantity fills columns 2 and 3, and the one price columns 5 and 7.
    MaterialGridRow r{};
    r[0] = code;
    r[1] = name;
    r[2] = qty;
    r[3] = qty;
    r[4] = "個";
    r[5] = price;
    r[6] = amount;
    r[7] = price;
    r[8] = costAmount;
    r[11] = hours;
    return r;
}
MaterialGridRow matHeadingRow(const std::string& code, const std::string& name) {
    // With quantity, unit price and amount all empty, the row counts as a heading in both reports.
    MaterialGridRow r{};
    r[0] = code;
    r[1] = name;
    return r;
}
MaterialGridRow matSubtotalRow(const std::string& name, const std::string& amount) {
    MaterialGridRow r{};
    r[1] = name;
    // The amount goes into columns 6, 8 and 18, while quantity and unit price stay empty. That gap
    // is what separates a subtotal from an item.
    r[6] = amount;
    r[8] = amount;
    r[9] = "0";
    r[10] = "0.0";
    r[11] = "1.5000";
    r[18] = amount;
    return r;
}
MaterialGrid matGridOf(std::vector<MaterialGridRow> rows) {
    MaterialGrid g;
    // The title row shifts the given rows by one: rows[0] becomes Rows[1], the first value GridRow
    // takes in a run.
    g.Rows.push_back(MaterialGridRow{"コード", "名    称"});
    g.Rows.insert(g.Rows.end(), rows.begin(), rows.end());
    // The supplier text starts with its code, then a blank and the name. A purchase order without
    // a supplier table prints neither part.
    g.SupplierText = "7 丸山商店";
    return g;
}

// The texts drawn on a sheet, in order.
std::vector<std::string> matSheetTexts(const std::string& sheet) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < sheet.size()) {
        std::size_t end = sheet.find('\n', start);
        if (end == std::string::npos) {
            // The last line may lack a newline. Taking the sheet's size as its end puts start past
            // the end afterwards and so stops the loop.
            end = sheet.size();
        }
        const std::string line = sheet.substr(start, end - start);
        // An empty line fails both starts_with checks, so back() is not reached for it.
        if ((line.starts_with("drawText") || line.starts_with("textRect")) && line.back() == '"') {
            const std::size_t open = line.find('"');
            // Drops the two quotes: with the opening quote at position 13 of an 18-character line,
            // substr(14, 3) gives the three characters between them.
            texts.push_back(line.substr(open + 1, line.size() - open - 2));
        }
        start = end + 1;
    }
    return texts;
}
long matCount(const std::vector<std::string>& texts, const std::string& text) {
    // Compares whole texts, so counting "10" does not pick up "1001" or "10.0".
    return std::count(texts.begin(), texts.end(), text);
}

// A small material layout put together on the form: a page header with the page number and the
// supplier, detail rows with a marker drawn on every row, and a footer with the running totals.
void buildMaterialLayout(TFrmQr0& form, int rowsPerPage) {
    using namespace printing;
    // Lengths on the form are in tenths of a millimetre, so a band height of 200 is 20 mm.
    form.QR0.Page.TopMargin = 100;
    form.QR0.Page.LeftMargin = 100;
    form.BandHeights[kPageHeaderSlot][1] = 200;
    form.BandHeights[kColumnHeaderSlot][1] = 50;
    form.BandHeights[kDetailSlot][1] = 50;
    form.BandHeights[kPageFooterSlot][1] = 100;
    // Index 1 is for the first page and index 2 for the later ones. Both get the same count here;
    // a test that wants them to differ changes index 2 after this function.
    form.DetailRows[1] = static_cast<std::int16_t>(rowsPerPage);
    form.DetailRows[2] = static_cast<std::int16_t>(rowsPerPage);
    // Comes after the heights and row counts are set. A test that changes a band height later has
    // to call it again.
    FinishPageDesigns(form);
    // The page header's 200 plus the column header's 50, as both are drawn in this one band.
    form.QRBand1.Height = 250;
    form.DetailRowHeight = 50;
    int left = 0;
    const auto label = [&form, &left](const std::string& name, TQRContainer* band, const std::string& caption,
                                      bool right = false) -> printables::TZEQRLabel& {
        auto& l = form.Add<printables::TZEQRLabel>(name, band);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
        size.SetDimension(printables::TZEPrintableSize::kTop, 5);
        size.SetDimension(printables::TZEPrintableSize::kWidth, 400);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 40);
        l.SetSize(size);
        l.SetCaption(caption);
        if (right) {
            l.SetAlignment(printables::TAlignment::taRightJustify);
        }
        // Each label starts 10 units right of the one before, so the 400-wide labels overlap. The
        // tests look only at texts and their tops, so this does not matter to them.
        left += 10;
        return l;
    };
    // A blank caption is a place for a value from the report. The two supplier labels get visible
    // captions instead, so a test can tell whether the report replaced them.
    label("KPr11002", &form.QRBand1, " ");
    label("KPr11142", &form.QRBand1, "発注先No.");
    label("KPr11143", &form.QRBand1, "発注先名");
    // Its caption is fixed and no grid value goes into it, so the number of "|" on a sheet is the
    // number of row slots drawn, empty ones included.
    label("LPr2100", &form.QRBand2, "|");
    // The names carry the item number: ItemLabelName(21, 68) is the KPr21068 that the category
    // test looks up. In this layout 24 is the row number, 67 the category, 68 the code and 26 the
    // name, followed by quantity, price and amount.
    for (int item : {24, 67, 68, 26, 27, 29, 30}) {
        label(ItemLabelName(21, item), &form.QRBand2, " ", item == 27 || item == 29 || item == 30);
    }
    // The running totals: amount, cost, the difference of the two, its rate in percent, and
    // man-hours.
    for (int item : {103, 104, 105, 106, 107}) {
        label(ItemLabelName(31, item), &form.QRBand2, " ", true);
    }
}

// Fixture for whole print runs. The sink belongs to the fixture and outlives each run, so its
// pages and calls can be read once PrintPages has returned.
class MaterialReports : public ::testing::Test {
protected:
    MaterialReports() { testsupport::EnsureApplication("test_printing"); }

    // Sets up a form for a printer run on the recording sink.
    void prepare(TFrmQr0& form, int rowsPerPage) {
        buildMaterialLayout(form, rowsPerPage);
        form.Printer = &printer_;
        // The form gets a new SharedSink that it may own and destroy, while the drawing is
        // recorded in sink_. The lambda holds this, so the form must not print after the fixture
        // is gone.
        form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
    }
    std::vector<std::vector<std::string>> sheets() const {
        std::vector<std::vector<std::string>> all;
        for (const std::string& page : sink_.pages()) {
            all.push_back(matSheetTexts(page));
        }
        return all;
    }

    testsupport::CalcSettingsGuard calc_;
    printing_test::A4Printer printer_;
    // 2480 by 3508 dots is A4 at 300 dpi: 210 mm / 25.4 * 300 = 2480.
    print::RecordingSink sink_{300, {2480, 3508}, {50, 60}};
};

// The two reports judge rows differently. The summary takes a subtotal for a printable row, while
// the purchase order takes it for a heading, which ends the current category.
TEST(MaterialRows, RowClassesCategoriesAndSupplierCodes) {
    EXPECT_TRUE(printing::IsSummaryHeadingRow(matHeadingRow("1200", "配管材")));
    EXPECT_FALSE(printing::IsSummaryHeadingRow(matSubtotalRow("品  種  小  計", "1,000")));
    EXPECT_FALSE(printing::IsSummaryHeadingRow(matItemRow("1001", "管", "1", "", "")));

    struct Case {
        MaterialGridRow row;
        OrderRowClass kind;
    };
    const Case cases[] = {
        {matHeadingRow("1200", "配管材"), OrderRowClass::Heading},
        // A subtotal has amounts but no quantity or unit price: a heading to the purchase order.
        {matSubtotalRow("品  種  小  計", "1,000"), OrderRowClass::Heading},
        {matItemRow("  ", "名だけ", "1", "100", "100"), OrderRowClass::NoCode},
        {matItemRow("1001", "管", "1", "", "100"), OrderRowClass::Item},
        {matItemRow("1001", "管", "", "100", "100"), OrderRowClass::Item},
    };
    // Both empty-cell cases at the end of the table stay items: one of quantity and unit price is
    // enough, and only when both are missing does the row become a heading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row[1]);
        EXPECT_EQ(c.kind, printing::ClassifyOrderRow(c.row));
    }

    EXPECT_EQ(1200, printing::HeadingCategory(matHeadingRow("1200", "配管材"), 3));
    // An empty code gives category 0, meaning none. This is how a subtotal clears the category for
    // the rows after it.
    EXPECT_EQ(0, printing::HeadingCategory(matSubtotalRow("品  種  小  計", "1"), 3));
    try {
        // The second argument is the grid row and is used for the message, which is why the text
        // below says row 4.
        printing::HeadingCategory(matHeadingRow("12A", "?"), 4);
        ADD_FAILURE() << "a code that is no whole number";
    } catch (const printing::ReportDataError& e) {
        EXPECT_STREQ("材料集計 4 行目: '12A' は有効な整数値ではありません。", e.what());
    }

    // The code is the number before the first blank, or the whole text when there is no blank. A
    // text that does not begin with a number is an error, not code 0.
    EXPECT_EQ(7, printing::SupplierCodeOfText("7 丸山商店"));
    EXPECT_EQ(12, printing::SupplierCodeOfText("12"));
    EXPECT_THROW(printing::SupplierCodeOfText("指定無し"), printing::ReportDataError);
    EXPECT_THROW(printing::SupplierCodeOfText(""), printing::ReportDataError);

    // Money counts in ten-thousandths: 1,234.5 * 10,000 = 12,345,000 ticks. The thousands comma is
    // skipped.
    EXPECT_EQ(core::Money::fromTicks(12345000), printing::GridAmount("1,234.5", 2));
    // A cell without digits, such as a unit word, counts as zero. Only a cell that has digits and
    // still is no number throws.
    EXPECT_EQ(core::Money(), printing::GridAmount("式", 2));
    try {
        printing::GridAmount("1-2", 9);
        ADD_FAILURE() << "a cell of digits that is no number";
    } catch (const printing::ReportDataError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("材料集計 9 行目: '1-2'")) << e.what();
    }
}

// The totals are fed row by row and then turned into the texts of items 103 to 107, without a form
// or a layout.
TEST(MaterialRows, RunningTotalTexts) {
    using Texts = std::vector<std::pair<int, std::string>>;
    struct Case {
        std::vector<MaterialGridRow> rows;
        bool zeroBlank;
        Texts expected;
    };
    // First case: 1,000 + 500 = 1500, less cost 600 leaves 900, and 900 / 1500 is 60.0 percent;
    // the empty cost and hours of the second row add nothing. Last case: -200 - 100 = -300, and
    // -300 / -200 gives 150.0, so a negative amount still has a rate.
    const Case cases[] = {
        {{matItemRow("1001", "a", "1", "1", "1,000", "600", "1.2500"),
          matItemRow("1002", "b", "1", "1", "500", "", "")},
         false,
         {{103, "1500"}, {104, "600"}, {105, "900"}, {106, "60.0"}, {107, "1.2500"}}},
        // No amount: no rate; zeros print as zeros ...
        {{matItemRow("1001", "a", "1", "1", "0", "0", "")},
         false,
         {{103, "0"}, {104, "0"}, {105, "0"}, {106, ""}, {107, "0.0000"}}},
        // ... or nothing under 金額 ｾﾞﾛ 印刷しない, man-hours included.
        {{matItemRow("1001", "a", "1", "1", "0", "0", "")},
         true,
         {{103, ""}, {104, ""}, {105, ""}, {106, ""}, {107, ""}}},
        {{matItemRow("1001", "a", "1", "1", "-200", "100", "0.5")},
         true,
         {{103, "-200"}, {104, "100"}, {105, "-300"}, {106, "150.0"}, {107, "0.5000"}}},
    };
    for (const Case& c : cases) {
        printing::OrderTotalSums totals;
        for (const MaterialGridRow& r : c.rows) {
            totals.Add(r, 1);
        }
        EXPECT_EQ(c.expected, printing::RunningTotalTexts(totals, c.zeroBlank));
    }
}

// Fixture that fills detail labels one grid row at a time, without printer or sink. The captions
// stay on the form between fills, so each fill has to overwrite or blank what the previous row
// left.
class SummaryLabels : public ::testing::Test {
protected:
    SummaryLabels() {
        printing::FinishPageDesigns(form_);
        for (int item :
             {68, 26, 150, 27, 45, 28, 29, 46, 51, 52, 325, 30, 47, 48, 49, 50, 25, 177, 301, 326}) {
            auto& l = form_.Add<printables::TZEQRLabel>(printing::ItemLabelName(21, item), &form_.QRBand2);
            l.SetCaption(" ");
        }
        // Tag carries the alignment from the design. The label needs it because a repeat mark
        // changes the actual alignment, and the next full name has to get the designed one back.
        form_.FindComponent(printing::ItemLabelName(21, 26))->Tag = 2;  // designed centred
        form_.RepString = "〃";
        // With this flag on, an underscore splits a name: the part before it goes to item 26 and
        // the rest to item 150.
        form_.HinUBFlg = true;
        // Two quantity decimals and one price decimal turn "1,234.5" into "1234.50" and "1,200"
        // into "1200.0" in the expected rows below.
        core::QtyDecimals = 2;
        core::PriceDecimals = 1;
    }
    std::string caption(int item) const {
        return form_.Find<printables::TZEQRLabel>(printing::ItemLabelName(21, item))->Caption();
    }
    // The captions of one row, filled as the report fills them.
    std::vector<std::string> fill(int row, const std::vector<int>& items) {
        // GridRow has to be set first, since FillDetailLabels takes the row to show from the form
        // and not from an argument.
        form_.GridRow = row;
        form_.FillDetailLabels();
        std::vector<std::string> captions;
        for (int item : items) {
            captions.push_back(caption(item));
        }
        return captions;
    }

    testsupport::CalcSettingsGuard calc_;
    MaterialGrid grid_ = matGridOf({
        matHeadingRow("1200", "配管材_継手"),
        [] {
            // The figures agree with each other: 1,234.5 * 1,200 = 1,481,400, less 900,000 leaves
            // 581,400, which is 39.2 percent; 1,234.5 * 1,500 = 1,851,750. The distinct values
            // show which column feeds which item.
            MaterialGridRow r =
                matItemRow("1201", "エルボ_20A", "1,234.5", "1,200", "1,481,400", "900,000", "2.5000");
            r[12] = "1,300.0";
            r[13] = "1,000.0";
            r[14] = "EL-20";
            r[15] = "X1";
            r[16] = "X2";
            r[17] = "1,500.0";
            r[18] = "1,851,750";
            r[9] = "581,400";
            r[10] = "39.2";
            return r;
        }(),
        matItemRow("1202", "エルボ_20A", "1", "0", "0"),
        matSubtotalRow("小　分　類  計", "1,481,400"),
    });
    // Must stay declared after grid_, because members are built in that order. The form reads this
    // same grid and not a copy: one test changes a cell after construction and expects the form to
    // see it.
    TFrmQr2 form_{grid_};
};

TEST_F(SummaryLabels, HeadingsItemsAndSubtotals) {
    // The expected lists below follow this order, so a new item has to be added at the same place
    // in each of them.
    const std::vector<int> items{68,  26, 150, 27, 45, 28, 29, 46,  51,  52,
                                 325, 30, 47,  48, 49, 50, 25, 177, 301, 326};
    // A heading prints its code and name only, even where the layout has numbers.
    EXPECT_EQ((std::vector<std::string>{"1200", "配管材", "継手", " ", " ", " ", " ", " ", " ", " ",
                                        " ",    " ",      " ",    " ", " ", " ", " ", " ", " ", " "}),
              fill(1, items));
    // Quantities and prices in the report's decimals; amounts and the other texts as shown.
    EXPECT_EQ(
        (std::vector<std::string>{"1201",   "エルボ", "20A",    "1234.50", "1234.50",   "個",       "1200.0",
                                  "1200.0", "1300.0", "1000.0", "1500.0",  "1,481,400", "900,000",  "581,400",
                                  "39.2",   "2.5000", "EL-20",  "X1",      "X2",        "1,851,750"}),
        fill(2, items));
    EXPECT_EQ(printables::TAlignment::taCenter,
              form_.Find<printables::TZEQRLabel>(printing::ItemLabelName(21, 26))->Alignment());
    // A quantity of one keeps its price: no quantity-one rule here.
    EXPECT_EQ((std::vector<std::string>{"1.00", "0.0"}), fill(3, {27, 29}));
    // A subtotal prints as a full row, its empty quantity and price as zero ...
    EXPECT_EQ((std::vector<std::string>{"", "小　分　類  計", "0.00", "0.0", "1,481,400", "1,481,400"}),
              fill(4, {68, 26, 27, 29, 30, 326}));
    // ... unless the layout leaves zero quantities and prices blank; and with dropped zero decimals.
    form_.ReportOptions[1] = 1;
    // The three options are switched on together, so the two checks below show their joint effect
    // and not which option does what.
    form_.ReportOptions[2] = 1;
    form_.ReportOptions[3] = 1;
    EXPECT_EQ((std::vector<std::string>{" ", " "}), fill(4, {27, 29}));
    // Dropping zero decimals shortens 1234.50 to 1234.5 and 1200.0 to 1200; the non-zero digit
    // stays.
    EXPECT_EQ((std::vector<std::string>{"1234.5", "1200"}), fill(2, {27, 29}));
    // Past the grid: an empty row.
    EXPECT_EQ((std::vector<std::string>{" ", " ", " "}), fill(5, {68, 26, 30}));
}

TEST_F(SummaryLabels, RepeatedNamesGroupedAndUnderscoresBlanked) {
    form_.GroupItemNames = true;
    // The last printed name is kept on the form from one fill to the next. Starting from a name no
    // row has makes the first row print in full.
    form_.LastItemName = "?";
    EXPECT_EQ("エルボ", fill(2, {26})[0]);
    // Row 3 has the same name as row 2, so RepString takes its place. This depends on row 2 having
    // been filled just before.
    EXPECT_EQ("〃", fill(3, {26})[0]);
    // The repeat mark is set to the left although the label's Tag asks for centring.
    EXPECT_EQ(printables::TAlignment::taLeftJustify,
              form_.Find<printables::TZEQRLabel>(printing::ItemLabelName(21, 26))->Alignment());
    // Only the part before the underscore is replaced by the mark; the part after it still prints.
    EXPECT_EQ("20A", caption(150));

    form_.GroupItemNames = false;
    EXPECT_EQ("エルボ", fill(3, {26})[0]);
    // Without a 150 label the whole name prints in 026, its underscore as a blank.
    TFrmQr2 plain(grid_);
    // A second form, because form_ already has a 150 label and that label decides whether the name
    // is split.
    printing::FinishPageDesigns(plain);
    plain.HinUBFlg = true;
    auto& name = plain.Add<printables::TZEQRLabel>(printing::ItemLabelName(21, 26), &plain.QRBand2);
    plain.GridRow = 2;
    plain.FillDetailLabels();
    EXPECT_EQ("エルボ 20A", name.Caption());
    // With the flag off the name prints as it is in the grid, underscore included.
    plain.HinUBFlg = false;
    plain.FillDetailLabels();
    EXPECT_EQ("エルボ_20A", name.Caption());
}

TEST_F(SummaryLabels, ACellOfDigitsThatIsNoNumberEndsTheRunNamingTheRow) {
    // Column 5 is the unit price. Row 2 of the grid is the item 1201, and the same number has to
    // appear in the message.
    grid_.Rows[2][5] = "1-2";
    form_.GridRow = 2;
    try {
        form_.FillDetailLabels();
        ADD_FAILURE() << "no error";
    } catch (const printing::ReportDataError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("材料集計 2 行目: '1-2'")) << e.what();
    }
}

// 45 rows at 20 a page make 20 + 20 + 5, so the third page has 15 empty slots to fill.
TEST_F(MaterialReports, SummaryOf45RowsOnThreePagesTheLastFilledUp) {
    std::vector<MaterialGridRow> rows;
    for (int i = 1; i <= 45; ++i) {
        rows.push_back(matItemRow(std::to_string(1000 + i), "品" + std::to_string(i), "1", "10", "10"));
    }
    const MaterialGrid grid = matGridOf(rows);
    TFrmQr2 form(grid);
    prepare(form, 20);
    form.PrintPages();
    EXPECT_EQ(0, form.Tag);
    // The first sheet comes with begin, so three sheets need only two newPage calls.
    EXPECT_EQ(
        (std::vector<std::string>{"begin 2100x2970 portrait \"\" copies 1", "newPage", "newPage", "finish"}),
        sink_.calls());
    const auto pages = sheets();
    ASSERT_EQ(3u, pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(20, matCount(pages[p], "|")) << "every row slot is drawn";
        EXPECT_EQ(1, matCount(pages[p], std::to_string(p + 1))) << "page number";
    }
    EXPECT_EQ(1, matCount(pages[2], "1041"));
    EXPECT_EQ(1, matCount(pages[2], "1045"));
    EXPECT_EQ(0, matCount(pages[2], "1040"));
    EXPECT_EQ(5, matCount(pages[2], "10"));
    // GridRow starts at 1 and moves on once per slot: 1 + 3 * 20 = 61, though the last data row is
    // 45.
    EXPECT_EQ(61, form.GridRow) << "the empty rows of the last page move on past the grid";
}

TEST_F(MaterialReports, SummaryPrintsHeadingsAndSubtotalsButNoTotalsInTheFooter) {
    const MaterialGrid grid =
        matGridOf({matHeadingRow("1200", "配管材"), matItemRow("1201", "エルボ", "3", "100", "300"),
                   matSubtotalRow("品  種  小  計", "300")});
    TFrmQr2 form(grid);
    prepare(form, 5);
    form.PrintPages();
    const auto pages = sheets();
    ASSERT_EQ(1u, pages.size());
    const std::vector<std::string>& t = pages[0];
    EXPECT_EQ(1, matCount(t, "配管材"));
    EXPECT_EQ(1, matCount(t, "1200"));
    EXPECT_EQ(1, matCount(t, "品  種  小  計"));
    // Once as the item's amount and once as the subtotal's, since the summary prints the subtotal
    // as a row of its own.
    EXPECT_EQ(2, matCount(t, "300"));
    EXPECT_EQ(5, matCount(t, "|"));
    // The footer's items are left to the values the layout reader gave them.
    EXPECT_EQ(0, matCount(t, "600"));
    // The page header's supplier items keep their captions in the summary.
    EXPECT_EQ(1, matCount(t, "発注先No."));
}

TEST_F(MaterialReports, PurchaseOrderRowsCategoriesAndRunningTotals) {
    // The grid mixes all the row kinds: only the five coded items print, and headings and
    // subtotals merely change the category carried to the next item.
    const MaterialGrid grid = matGridOf({
        matItemRow("1001", "前", "1", "10", "10", "6", "0.5"),  // before any heading: no category
        matHeadingRow("1200", "配管材"),
        matHeadingRow("1210", "継手"),
        matItemRow("1211", "エルボ", "2", "100", "200", "150", "1"),
        matItemRow("1212", "チーズ", "1", "300", "300", "200", ""),
        matSubtotalRow("小　分　類  計", "500"),
        matItemRow("  ", "コード無し", "1", "1", "1"),
        matItemRow("1213", "ソケット", "1", "50", "50", "20", ""),  // after a subtotal: no category
        matHeadingRow("1300", "電材"),
        matItemRow("1301", "ケーブル", "10", "100", "1,000", "800", "2.5"),
        matSubtotalRow("合　  　    計", "1,560"),
        matHeadingRow("1400", "末尾"),
    });
    TFrmQr6 form(grid);
    prepare(form, 2);
    form.PrintPages();
    EXPECT_EQ(0, form.Tag);
    const auto pages = sheets();
    ASSERT_EQ(3u, pages.size()) << "five rows at two a page; no page for the trailing headings";
    // Row number, category and code of each printed row, page by page.
    const std::vector<std::vector<std::string>> rowsOnPage{
        {"1", "1001", "2", "1210", "1211"},
        {"3", "1210", "1212", "4", "1213"},
        {"5", "1300", "1301"},
    };
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        // Checks only that a text is present, as short ones can occur more than once: on the first
        // sheet "1" is both the page number and a row number.
        for (const std::string& expected : rowsOnPage[p]) {
            EXPECT_NE(0, matCount(pages[p], expected)) << expected;
        }
        EXPECT_EQ(2, matCount(pages[p], "|")) << "headings take no slot; the last page is filled up";
        EXPECT_EQ(0, matCount(pages[p], "小　分　類  計"));
        EXPECT_EQ(0, matCount(pages[p], "合　  　    計"));
        EXPECT_EQ(0, matCount(pages[p], "コード無し"));
        // The supplier of the box is not in a master here: the items keep their captions.
        EXPECT_EQ(1, matCount(pages[p], "発注先名"));
    }
    // Cumulative footers: 10+200, then +300+50, then +1000.
    EXPECT_EQ(1, matCount(pages[0], "210"));
    // Cost so far: 6 + 150 = 156. The next page adds 200 + 20 for 376, and the last adds 800 for
    // 1176.
    EXPECT_EQ(1, matCount(pages[0], "156"));
    // 210 + 300 + 50 = 560. The row without a code has an amount of 1, which would make 561 if it
    // were counted.
    EXPECT_EQ(1, matCount(pages[1], "560"));
    EXPECT_EQ(1, matCount(pages[1], "376"));
    // Man-hours 0.5 + 1; the rows with empty hours add nothing. The last page adds 2.5 and reaches
    // 4.0000.
    EXPECT_EQ(1, matCount(pages[1], "1.5000"));
    EXPECT_EQ(1, matCount(pages[2], "1560"));
    EXPECT_EQ(1, matCount(pages[2], "1176"));
    EXPECT_EQ(1, matCount(pages[2], "4.0000"));
    // 1211 and 1212 under 1210; 1213 follows a subtotal and has none.
    EXPECT_EQ(1, matCount(pages[0], "1210"));
    EXPECT_EQ(1, matCount(pages[1], "1210"));
    // The number is that of the next row: it starts at 1 and six slots raise it to 7.
    EXPECT_EQ(7, form.RowNumber) << "five rows and the filler of the last page";
    // The sums stay on the form after the run. One whole unit is kScale ticks.
    EXPECT_EQ(core::Money::fromTicks(1560 * core::Money::kScale), form.OrderTotals.Amount);
    EXPECT_EQ(core::Money::fromTicks(1176 * core::Money::kScale), form.OrderTotals.CostAmount);
    EXPECT_EQ(core::Money::fromTicks(4 * core::Money::kScale), form.OrderTotals.Hours);
}

TEST_F(MaterialReports, PurchaseOrderCategoryColumnPerRow) {
    // Each printed row's category (067) beside its code (068), read from the detail labels.
    const MaterialGrid grid = matGridOf({
        matItemRow("1001", "前", "1", "10", "10"),
        matHeadingRow("1200", "配管材"),
        matItemRow("1201", "管", "1", "10", "10"),
        matSubtotalRow("品  種  小  計", "10"),
        matItemRow("1202", "後", "1", "10", "10"),
    });
    TFrmQr6 form(grid);
    // Only the labels are needed, so no printer or sink is set and PrintPages is not called.
    buildMaterialLayout(form, 10);
    std::vector<std::pair<std::string, std::string>> seen;
    // GridRow itself is the loop variable, so the form sees each row in turn. The loop does by
    // hand what the run does: a heading sets CurrentCategory and prints nothing, and an item is
    // filled with the category then in force. The subtotal sets it to 0, which shows as a blank
    // for 1202.
    for (form.GridRow = 1; form.GridRow <= grid.LastRow(); ++form.GridRow) {
        const MaterialGridRow& row = grid.Rows[static_cast<std::size_t>(form.GridRow)];
        if (printing::ClassifyOrderRow(row) == OrderRowClass::Heading) {
            form.CurrentCategory = printing::HeadingCategory(row, form.GridRow);
            continue;
        }
        form.FillDetailLabels();
        seen.emplace_back(form.Find<printables::TZEQRLabel>("KPr21067")->Caption(),
                          form.Find<printables::TZEQRLabel>("KPr21068")->Caption());
    }
    EXPECT_EQ(
        (std::vector<std::pair<std::string, std::string>>{{" ", "1001"}, {"1200", "1201"}, {" ", "1202"}}),
        seen);
}

// Adds a real supplier table in a fresh folder, holding codes 7 and 8.
class PurchaseOrderSupplier : public MaterialReports {
protected:
    PurchaseOrderSupplier() {
        root_ = testsupport::FreshTestFolder("printing-hat-");
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session_->addAlias("ZOLTTBL6", root_.string() + "/");
        core::CreateMissingTables(*session_->database("ZOLTTBL6"),
                                  {core::findTableDef(core::tablefile::M6HAT)});
        suppliers_ = std::make_unique<db::Table>(*session_, "ZOLTTBL6", std::string(core::tablefile::M6HAT));
        suppliers_->open();
        for (const auto& [code, name] : {std::pair{7, "丸山商店"}, std::pair{8, "北川建材"}}) {
            suppliers_->append();
            suppliers_->field("fCD").setValue(db::Value(code));
            suppliers_->field("fMei").setValue(db::Value(name));
            suppliers_->post();
        }
        // Left closed, so the report has to open the table itself, and the test can check that it
        // is closed again afterwards.
        suppliers_->close();
    }
    ~PurchaseOrderSupplier() override {
        // The table was built on the session, so it goes first, and both go before the folder that
        // holds their files.
        suppliers_.reset();
        session_.reset();
        std::error_code ec;
        // Taking the error code keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path root_;
    std::unique_ptr<db::Session> session_;
    std::unique_ptr<db::Table> suppliers_;
};

// Covers a code that is in the table, one that is not, and a supplier text without a code.
TEST_F(PurchaseOrderSupplier, FoundMissingOrUnreadable) {
    struct Case {
        std::string box;
        std::vector<std::string> shown;  // texts of items 142 and 143 on the sheet
    };
    // For code 9 the captions stay, although the box holds a name: the printed name comes from the
    // table and not from the text.
    const Case cases[] = {
        {"8 北川建材", {"8", "北川建材"}},
        {"9 消えた店", {"発注先No.", "発注先名"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // A new sink for each case; otherwise the sheet of the first case would still be there and
        // the page count would be 2.
        sink_ = print::RecordingSink{300, {2480, 3508}, {50, 60}};
        MaterialGrid grid = matGridOf({matItemRow("1001", "管", "1", "10", "10")});
        grid.SupplierText = c.box;
        // The grid only points to the table, which the fixture owns and which has to outlive the
        // run.
        grid.Suppliers = suppliers_.get();
        TFrmQr6 form(grid);
        prepare(form, 3);
        form.PrintPages();
        const auto pages = sheets();
        ASSERT_EQ(1u, pages.size());
        for (const std::string& text : c.shown) {
            EXPECT_EQ(1, matCount(pages[0], text)) << text;
        }
        EXPECT_FALSE(suppliers_->active()) << "the master is closed again";
    }

    MaterialGrid grid = matGridOf({matItemRow("1001", "管", "1", "10", "10")});
    // This text has no leading number. With a table to search, the run ends with an error, unlike
    // an unknown code.
    grid.SupplierText = "指定無し";
    grid.Suppliers = suppliers_.get();
    TFrmQr6 form(grid);
    prepare(form, 3);
    EXPECT_THROW(form.PrintPages(), printing::ReportDataError);
}

TEST_F(MaterialReports, NothingToOrderPrintsNoPageAndARowlessLaterPageEndsTheRun) {
    const MaterialGrid headingsOnly =
        matGridOf({matHeadingRow("1200", "配管材"), matSubtotalRow("合　  　    計", "0")});
    TFrmQr6 order(headingsOnly);
    prepare(order, 3);
    order.PrintPages();
    EXPECT_EQ(0, order.Tag);
    // The run still begins and finishes, but without a row to print it draws no sheet.
    EXPECT_EQ((std::vector<std::string>{"begin 2100x2970 portrait \"\" copies 1", "finish"}), sink_.calls());

    // A layout whose later pages take no rows: the first page prints, then the run ends.
    sink_ = print::RecordingSink{300, {2480, 3508}, {50, 60}};
    std::vector<MaterialGridRow> rows(5, matItemRow("1001", "管", "1", "10", "10"));
    const MaterialGrid grid = matGridOf(rows);
    TFrmQr2 summary(grid);
    prepare(summary, 2);
    // Set after prepare, which gives both page kinds two rows. Three rows are then left over and
    // no later page can take them, so the run has to stop by itself instead of going on with empty
    // pages.
    summary.DetailRows[2] = 0;
    summary.PrintPages();
    EXPECT_EQ(1u, sheets().size());
}

// The y of the first text `text` drawn on a sheet; -1 when there is none.
int matTextTop(const std::string& sheet, const std::string& text) {
    // The quotes are part of the search, so a longer text that contains this one does not match.
    const std::size_t at = sheet.find("\"" + text + "\"");
    if (at == std::string::npos) {
        return -1;
    }
    // On the first line rfind finds no newline and returns npos; adding 1 wraps to 0, the start of
    // the sheet.
    const std::size_t line = sheet.rfind('\n', at) + 1;
    const std::size_t comma = sheet.find(',', line);
    // The y stands after the first comma of the line, and stoi stops at the first character that
    // is no digit.
    return std::stoi(sheet.substr(comma + 1));
}

TEST_F(MaterialReports, LaterPagesMoveTheFirstPagesColumnHeaderUnderTheirShorterHeader) {
    std::vector<MaterialGridRow> rows(4, matItemRow("1001", "管", "1", "10", "10"));
    const MaterialGrid grid = matGridOf(rows);
    TFrmQr2 form(grid);
    prepare(form, 2);
    // A page header of its own on later pages, 10 mm shorter; no column header of their own.
    form.BandHeights[printing::kPageHeaderSlot][2] = 100;
    // Marks the later pages' header as a design of their own, so its height of 100 counts instead
    // of the first page's 200.
    form.OwnDesignFlags[printing::kPageHeaderSlot][2] = 1;
    // The heights have changed since prepare, so the page designs are worked out again.
    printing::FinishPageDesigns(form);
    auto& title = form.Add<printables::TZEQRLabel>("LPr4101", &form.QRBand1);
    printables::TZEPrintableSize size;
    // 210 lies below the 200-high page header, inside the column header. On later pages it should
    // move up by the 100 that their header is shorter.
    size.SetDimension(printables::TZEPrintableSize::kTop, 210);
    size.SetDimension(printables::TZEPrintableSize::kWidth, 300);
    size.SetDimension(printables::TZEPrintableSize::kHeight, 40);
    title.SetSize(size);
    title.SetCaption("品名見出し");
    form.PrintPages();
    const std::vector<std::string> pages = sink_.pages();
    ASSERT_EQ(2u, pages.size());
    const int shift = matTextTop(pages[0], "品名見出し") - matTextTop(pages[1], "品名見出し");
    // 10 mm / 25.4 * 300 = 118.1 dots; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(118, shift, 1) << "10 mm at 300 dpi";
    EXPECT_NEAR(118, matTextTop(pages[0], "|") - matTextTop(pages[1], "|"), 1)
        << "the rows follow the header";
}

// A purchase-order layout file as the editor writes it: a 225-byte header (kind '5', A4, three rows
// a page) and print items in kind-7 records of three slots each.
std::string purchaseOrderLayoutFile(const std::filesystem::path& folder) {
    LayoutRecordBytes header(225, 0);
    header.i16(1, 500).u8(3, '5').i16(4, 1).i16(10, 150).i16(12, 120).i16(14, 80).i16(16, 60);
    header.i16(18, 300).i16(20, 300).i16(22, 0).i16(24, 0).i16(26, 60).i16(28, 60).i16(30, 200).i16(32, 200);
    header.i16(35, 3).i16(37, 3);
    std::string bytes = header;
    // Each entry is band, design and item number. Bands 1, 2 and 3 are the page header, the detail
    // rows and the footer.
    const int items[][3] = {{1, 1, 142}, {1, 1, 143}, {1, 1, 2},   {2, 1, 24},
                            {2, 1, 68},  {2, 1, 26},  {3, 1, 103}, {3, 1, 107}};
    // Eight items need three records of 3, 3 and 2; the inner condition leaves the last record's
    // third slot unset.
    for (std::size_t first = 0; first < std::size(items); first += 3) {
        LayoutRecordBytes r(225, 7);
        for (std::size_t i = 0; i < 3 && first + i < std::size(items); ++i) {
            const auto [band, design, number] = items[first + i];
            const int slot = static_cast<int>(i);
            // The three slots of a record are stored field by field, so the step is the width of
            // the field: 1, 2, 4 or 32 bytes. For slot 2 the item number is at 31 + 4 = 35 and the
            // font name at 40 + 64 = 104.
            r.u8(1 + slot, band)
                .u8(4 + slot, design)
                .i16(7 + 2 * slot, 100 + 400 * slot)
                .i16(13 + 2 * slot, 10);
            r.i16(19 + 2 * slot, 380).i16(25 + 2 * slot, 45).i16(31 + 2 * slot, number);
            r.str(40 + 32 * slot, "ＭＳ 明朝").i32(136 + 4 * slot, 10);
        }
        bytes += r.bytes();
    }
    const std::filesystem::path path = folder / "hatyu.rp5";
    writeBytes(path, bytes);
    return path.string();
}

TEST_F(MaterialReports, APurchaseOrderFromItsLayoutFile) {
    TempDir dir;
    MaterialGrid grid = matGridOf(
        {matHeadingRow("1200", "配管材"), matItemRow("1201", "エルボ", "2", "100", "200", "", "1.5"),
         matItemRow("1202", "チーズ", "1", "300", "300"), matItemRow("1203", "ソケット", "1", "50", "50"),
         matItemRow("1204", "バルブ", "1", "70", "70")});
    TFrmQr6 form(grid);
    form.Printer = &printer_;
    form.MakePrinterSink = [this] { return std::make_unique<printing_test::SharedSink>(sink_); };
    // The layout file takes the place of prepare: bands, row counts and labels come from it, so
    // only the printer and the sink are set by hand.
    form.LoadLayout(purchaseOrderLayoutFile(dir.path()), 96);
    form.PrintPages();
    const auto pages = sheets();
    ASSERT_EQ(2u, pages.size());
    // The list is the whole sheet, so it also shows that the heading is not printed and that the
    // supplier items draw no text without a supplier table. The total is 200 + 300 + 50 = 550, and
    // page 2 adds 70 for 620.
    EXPECT_EQ((std::vector<std::string>{"1", "1", "エルボ", "1201", "2", "チーズ", "1202", "3", "ソケット",
                                        "1203", "550", "1.5000"}),
              pages[0])
        << "page number, then row number, name and code of three rows, and the running totals";
    EXPECT_EQ((std::vector<std::string>{"2", "4", "バルブ", "1204", "620", "1.5000"}), pages[1]);
}

TEST_F(MaterialReports, APurchaseOrderSavedAsAPdfFile) {
    TempDir dir;
    const MaterialGrid grid = matGridOf({matItemRow("1201", "エルボ", "2", "100", "200", "120"),
                                         matItemRow("1202", "チーズ", "1", "300", "300", "80")});
    TFrmQr6 form(grid);
    form.Printer = &printer_;
    form.PreviewMode = true;
    // The run writes to the named file, so no recording sink is set and the result is checked by
    // reading the PDF.
    form.ImageFileOutput = true;
    form.ImageFileName = (dir.path() / "発注書.pdf").string();
    form.LoadLayout(purchaseOrderLayoutFile(dir.path()), 96);
    form.PrintPages();
    EXPECT_EQ(0, form.Tag);
    EXPECT_EQ("1", testsupport::PdfInfoValue(form.ImageFileName, "Pages"));
    const std::string text = testsupport::PdfPlainText(form.ImageFileName);
    // 500 is the footer's running total, 200 + 300, and is in neither row.
    for (const char* shown : {"エルボ", "1202", "チーズ", "500"}) {
        EXPECT_NE(std::string::npos, text.find(testsupport::PlainText(shown))) << shown << " in " << text;
    }
}

TEST_F(MaterialReports, EnterOnTheProgressDialogCancelsBetweenRows) {
    std::vector<MaterialGridRow> rows(30, matItemRow("1001", "管", "1", "10", "10"));
    const MaterialGrid grid = matGridOf(rows);
    TFrmQr6 form(grid);
    prepare(form, 10);
    printing_test::FakeProgress progress;
    // The fifth check falls within the first page of ten rows, so the run stops in the middle of a
    // sheet.
    progress.cancelAtCheck = 5;
    form.Progress = &progress;
    form.PrintPages();
    EXPECT_EQ(printing::kRunCancelled, form.Tag);
    // A cancelled run ends the sink's job with abort instead of finish, and Tag holds
    // kRunCancelled instead of 0.
    EXPECT_EQ("abort", sink_.calls().back());
}

}  // namespace
