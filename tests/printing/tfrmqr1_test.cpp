/*
 * Prints an estimate from database tables built for the test and checks what reaches the sheets,
 * mostly as recorded drawing calls. A test adds items and lines, makeForm opens the tables and
 * lays out the design, run prints into the fixture's recording sink, and column, rowsOf and
 * footerOf pick texts out by position. The row counts rows1 to rows3 are read while the form is
 * made, so they must be set before makeForm. The sink gathers pages over several runs, so a test
 * that compares a second run replaces it first. Two tests write real PDF files and read them back
 * with command-line tools, and the last one goes to the preview instead.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/settingsrecord.h"
#include "platform/print/pdfsink.h"
#include "platform/print/previewstore.h"
#include "printing/tfrmqr1.h"
#include "tests/printing/reporttables.h"
#include "tests/printing/runfakes.h"
#include "tests/support/application.h"
#include "tests/support/pdftools.h"
#include "tests/support/tempdir.h"

namespace {

using printing::TFrmQr1;
using printing_test::SharedSink;
using printing_test::Values;

// Where each print item of the test layout sits (left, tenths of a millimetre): a drawn text is
// told apart by the left of its label.
enum Column {
    kName = 100,
    kName2 = 300,
    kName3 = 500,
    kQty = 700,
    kPrice = 900,
    kPriceText = 1000,
    kAmount = 1100,
    kAmountText = 1200,
    kRemark = 1300,
    kCarry = 150,
    kRunning = 450,
    kPageTotal = 750,
    kLastTotal = 1050,
    // kItemName shares its left with kName, and kHeading with kName2. The header texts are told
    // from the row texts by their top, which is why column takes a range of tops.
    kItemName = 100,
    kHeading = 300,
    kTitle = 1500,
    kPageNo = 1700,
};

// A drawn text of a page.
struct Drawn {
    // Both are in the sink's units, 254 to the inch, so they compare directly with the label
    // positions in Column.
    int left;
    int top;
    std::string text;
};

// Picks the text calls out of a page's recorded calls, one call to a line, and skips the rest.
// Empty texts are dropped, so a label drawn with nothing in it leaves its column empty.
std::vector<Drawn> drawnTexts(const std::string& page) {
    std::vector<Drawn> out;
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line)) {
        int l = 0;
        int t = 0;
        int r = 0;
        int b = 0;
        // sscanf returns the number of values it filled, so 4 means the call's name and its whole
        // rectangle matched. The second pattern is tried when the first one fails.
        if (std::sscanf(line.c_str(), "textRect %d,%d,%d,%d", &l, &t, &r, &b) != 4 &&
            std::sscanf(line.c_str(), "drawText %d,%d,%d,%d", &l, &t, &r, &b) != 4) {
            continue;
        }
        // The text runs from after the first quote to before the line's last character, the
        // closing quote. With the first quote at 20 and a line of 24 characters, 24 - 20 - 2
        // leaves the two between.
        const std::size_t q = line.find('"');
        std::string text = line.substr(q + 1, line.size() - q - 2);
        if (!text.empty()) {
            out.push_back({l, t, text});
        }
    }
    return out;
}

// Sets up estimate E1 with item 0, which has no lines until a test adds some, and holds the
// tables, the printer and the sink that the report works on.
class EstimateReport : public printing_test::ReportTablesTest {
protected:
    EstimateReport() {
        testsupport::EnsureApplication("test_printing");
        // These two tables must exist before the loop below looks them up.
        core::CreateMissingTables(
            *session_->database("ZOLTINI6"),
            {core::findTableDef(core::tablefile::M8PRH), core::findTableDef(core::tablefile::M6HAT)});
        addRow("M8drv.DB", {{"fJyun", 1}, {"fYusen", 1}});
        addRow("M8KENMEI.DB", {{"fMisNo", "E1"}, {"fHyodai", "御見積書"}, {"fZSyori", "1"}});
        // Item 0 is the top of the estimate. It carries fFLG 1 like the rows item() writes,
        // because makeForm filters out rows with another value.
        addRow("M8KBN.DB", {{"fMisNo", "E1"}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});
        for (auto* t : {&ken_, &kbn_, &mei_, &prh_, &hat_, &drv_}) {
            *t = table(t == &ken_   ? "M8KENMEI.DB"
                       : t == &kbn_ ? "M8KBN.DB"
                       : t == &mei_ ? "M8MEISAI.DB"
                       : t == &prh_ ? "M8PRH.db"
                       : t == &hat_ ? "M6HAT.db"
                                    : "M8drv.DB");
        }
        drv_->open();
        settings_ = std::make_unique<core::SettingsRecord>(*drv_);
    }

    // A layout other than 0 gives the item the page design of that number, with DetailRows of the
    // same index. A pNo other than 0 names the M8PRH.db row its heading comes from.
    void item(int kouNo, int layout = 0, int pNo = 0) {
        addRow("M8KBN.DB", {{"fMisNo", "E1"},
                            {"fKouNo", kouNo},
                            {"fFLG", 1},
                            {"fOKouNo", 0},
                            {"fLayout", layout},
                            {"fPNo", pNo}});
    }
    // A line of item `kouNo`, numbered after the item's last.
    void line(int kouNo, const std::string& name, const std::string& kin, Values more = {}) {
        // The map starts an unknown item at 0, so its first line gets number 1, and each item
        // counts on its own.
        int& n = lineCount_[kouNo];
        // The amount doubles as the unit price with a quantity of 1, so the three agree unless a
        // test overrides them. Product code 1001 makes an ordinary line, not a link.
        Values v{{"fMisNo", "E1"}, {"fKouNo", kouNo}, {"fGyoNo", ++n}, {"fHinCD", "1001"}, {"fGyoKu", 0},
                 {"fMei", name},   {"fMSu", "1"},     {"fMTan", kin},  {"fKin", kin}};
        // Extra values go after the defaults, so a field named in both, such as fHinCD in
        // linkedItem, stands twice and relies on the later one taking effect.
        v.insert(v.end(), more.begin(), more.end());
        addRow("M8MEISAI.DB", v);
    }
    // Item `kouNo` linked from item 0 by a line of that name.
    void linkedItem(int kouNo, const std::string& name, const std::string& kin, int layout = 0) {
        // The link is a line of item 0 whose fHinCD holds the item number as text. Its name
        // becomes the heading of the linked item's pages, and its amount counts in item 0's total.
        item(kouNo, layout);
        line(0, name, kin, {{"fHinCD", std::to_string(kouNo)}});
    }

    // Wide enough for the texts the tests print: a text longer than its box loses characters.
    printables::TZEQRLabel& put(TFrmQr1& f, const std::string& name, printing::TQRContainer* band, int left,
                                int top = 0, int width = 400) {
        auto& l = f.Add<printables::TZEQRLabel>(name, band);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
        size.SetDimension(printables::TZEPrintableSize::kTop, static_cast<std::int16_t>(top));
        size.SetDimension(printables::TZEPrintableSize::kWidth, static_cast<std::int16_t>(width));
        size.SetDimension(printables::TZEPrintableSize::kHeight, 40);
        l.SetSize(size);
        l.SetCaption(" ");
        return l;
    }

    // The tables as a run prepares them: every linked item of the estimate, by item number.
    std::unique_ptr<TFrmQr1> makeForm() {
        ken_->open();
        ken_->findKey({"E1"});
        // The index is chosen before the range is set, because range keys are matched against the
        // fields of the active index.
        kbn_->setIndexName("KbnIX2");
        kbn_->open();
        kbn_->setRange({"E1"}, {"E1"});
        kbn_->setFilter([](db::Table& t) { return t.field("fFLG").asInteger() == 1; });
        kbn_->setFiltered(true);
        kbn_->first();
        mei_->open();
        // The lines start out limited to item 0 of the estimate, the section printed first.
        mei_->setRange({"E1", 0}, {"E1", 0});
        prh_->open();
        hat_->open();
        // The fixture owns this object because the form is built on it and must not outlive it. A
        // second call replaces it, so tests let the earlier form go out of scope first.
        tables_ = std::make_unique<printing::EstimateReportTables>(
            printing::EstimateReportTables{*ken_, *kbn_, *mei_, *prh_, *hat_, *settings_, "E1"});
        auto f = std::make_unique<TFrmQr1>(*tables_);
        layout(*f);
        return f;
    }

    // One design for every page kind: a page header with the item name, a heading, the title and
    // the page number; detail rows; a footer with the carry text and the totals.
    void layout(TFrmQr1& f) {
        using namespace printing;
        // The page header starts at 100 and is 300 high, so the detail rows begin at 400 and
        // follow each other every 50. rowsOf and footerOf depend on these numbers.
        f.QR0.Page.TopMargin = 100;
        f.QR0.Page.LeftMargin = 0;
        // Index 1 is the design of the first page and 2 that of later pages; both get the same
        // heights, so positions hold on either.
        for (int d = 1; d <= 2; ++d) {
            f.BandHeights[kPageHeaderSlot][d] = 300;
            f.BandHeights[kDetailSlot][d] = 50;
            f.BandHeights[kPageFooterSlot][d] = 100;
        }
        f.DetailRows[1] = rows1;
        f.DetailRows[2] = rows2;
        f.DetailRows[3] = rows3;
        // A first page with no rows is a cover page, and the lines then start on the second page.
        f.FirstPageWithoutRows = rows1 == 0;
        FinishPageDesigns(f);
        // Set again after FinishPageDesigns, so that design 3 ends up with the test's own count
        // whatever that call leaves there.
        f.DetailRows[3] = rows3;
        f.QRBand1.Height = 300;
        // With the top margin of 100 the boxes start at 200 for the item name, 300 for the heading
        // and 120 for the title and page number. The limits of 300 and 400 in the tests lie below
        // them.
        put(f, "KPr11035", &f.QRBand1, kItemName, 100);
        put(f, "KPr11135", &f.QRBand1, kHeading, 200);
        put(f, "KPr11000", &f.QRBand1, kTitle, 20);
        put(f, "KPr11002", &f.QRBand1, kPageNo, 20);
        // Row labels and footer labels both hang in QRBand2 at top 0. Each has a left of its own,
        // and that alone tells their texts apart.
        put(f, "KPr21026", &f.QRBand2, kName);
        put(f, "KPr21027", &f.QRBand2, kQty).SetAlignment(printables::TAlignment::taRightJustify);
        put(f, "KPr21029", &f.QRBand2, kPrice).SetAlignment(printables::TAlignment::taRightJustify);
        put(f, "KPr21029C", &f.QRBand2, kPriceText);
        put(f, "KPr21030", &f.QRBand2, kAmount).SetAlignment(printables::TAlignment::taRightJustify);
        put(f, "KPr21030C", &f.QRBand2, kAmountText);
        put(f, "KPr21031", &f.QRBand2, kRemark);
        put(f, "KPr31032", &f.QRBand2, kCarry);
        put(f, "KPr31033", &f.QRBand2, kRunning);
        put(f, "KPr31034", &f.QRBand2, kPageTotal);
        put(f, "KPr31141", &f.QRBand2, kLastTotal);
        // The first text goes on a page that is continued, the second on an item's last page. The
        // third heads the brought-forward row on continuation pages; left empty, it takes no row.
        f.HeaderTexts = {"次葉へ", "合計", ""};
    }

    // Runs the report to the printer and returns every sheet's texts.
    std::vector<std::vector<Drawn>> run(TFrmQr1& f) {
        f.Printer = &printer_;
        // The report gets a sink of its own that passes the calls on to sink_, so the record can
        // still be read after the run is over.
        f.MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
        f.PrintPages();
        std::vector<std::vector<Drawn>> pages;
        for (const std::string& p : sink_.pages()) {
            pages.push_back(drawnTexts(p));
        }
        return pages;
    }

    // The texts drawn in a column of a page, top to bottom.
    static std::vector<std::string> column(const std::vector<Drawn>& page, int left, int minTop = 0,
                                           int maxTop = 1 << 30) {
        // Sorted by top, because the drawing order need not run down the page. Texts at an equal
        // top keep the order they were drawn in. The range includes minTop and excludes maxTop.
        std::multimap<int, std::string> byTop;
        for (const Drawn& d : page) {
            if (d.left == left && d.top >= minTop && d.top < maxTop) {
                byTop.emplace(d.top, d.text);
            }
        }
        std::vector<std::string> out;
        for (const auto& [top, text] : byTop) {
            out.push_back(text);
        }
        return out;
    }
    // Detail rows lie between the page header (ends at 400) and the footer.
    static std::vector<std::string> rowsOf(const std::vector<Drawn>& page, int left) {
        // Leaves room for eight rows, with tops from 400 to 750, whatever the design holds. Footer
        // texts may fall in this range too, so ask for a column that belongs to the rows.
        return column(page, left, 400, 400 + 50 * 8);
    }
    // Takes the lowest text below the page header. The result holds one text or none, so a test
    // can also expect that nothing was printed.
    static std::vector<std::string> footerOf(const std::vector<Drawn>& page, int left) {
        std::vector<std::string> c = column(page, left, 400);
        return c.empty() ? c : std::vector<std::string>{c.back()};
    }

    int rows1 = 3;
    int rows2 = 3;
    int rows3 = 2;
    std::map<int, int> lineCount_;
    // Members are destroyed in reverse order, so tables_ and settings_, which are built on these
    // tables, go before them.
    std::unique_ptr<db::Table> ken_, kbn_, mei_, prh_, hat_, drv_;
    std::unique_ptr<core::SettingsRecord> settings_;
    std::unique_ptr<printing::EstimateReportTables> tables_;
    printing_test::A4Printer printer_;
    // An A4 sheet in tenths of a millimetre, 2100 by 2970, at 254 units to the inch.
    print::RecordingSink sink_{254, {2100, 2970}};
};

TEST_F(EstimateReport, ItemZeroWithoutLinesStillPrintsOnePage) {
    auto f = makeForm();
    const auto pages = run(*f);
    // An item without lines normally gets no section; item 0 is the exception, so an estimate does
    // not come out without a sheet.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(rowsOf(pages[0], kName).empty());
    EXPECT_EQ(footerOf(pages[0], kCarry), std::vector<std::string>{"合計"});
    EXPECT_EQ(f->Tag, 0);
}

TEST_F(EstimateReport, SectionsPerItemWithNamesTotalsAndCarryTexts) {
    linkedItem(1, "電気設備工事", "3000");
    linkedItem(2, "空調工事", "500");
    item(3);  // linked but without lines: no section
    for (const char* n : {"配線", "照明器具", "分電盤", "スイッチ"}) {
        line(1, n, "750");
    }
    line(2, "換気扇", "500");
    auto f = makeForm();
    const auto pages = run(*f);
    // Item 0 (2 lines), item 1 (4 lines on 3 rows: two pages), item 2.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(rowsOf(pages[0], kName), (std::vector<std::string>{"電気設備工事", "空調工事"}));
    EXPECT_EQ(rowsOf(pages[1], kName), (std::vector<std::string>{"配線", "照明器具", "分電盤"}));
    EXPECT_EQ(rowsOf(pages[2], kName), std::vector<std::string>{"スイッチ"});
    // The limit of 300 keeps out the row names, which are drawn at the same left from 400 down.
    EXPECT_EQ(column(pages[1], kItemName, 0, 300), std::vector<std::string>{"電気設備工事"});
    EXPECT_EQ(column(pages[3], kItemName, 0, 300), std::vector<std::string>{"空調工事"});
    // Carry-forward text on a page that is followed by more of the item, the last-page text after.
    EXPECT_EQ(footerOf(pages[1], kCarry), std::vector<std::string>{"次葉へ"});
    EXPECT_EQ(footerOf(pages[2], kCarry), std::vector<std::string>{"合計"});
    // Page total, running total, and the item total on its last page only.
    EXPECT_EQ(footerOf(pages[1], kPageTotal), std::vector<std::string>{"2250"});
    // The page total starts anew on each page: three rows of 750 make 2250, and the fourth alone
    // makes 750. The running total carries on to 3000.
    EXPECT_EQ(footerOf(pages[2], kPageTotal), std::vector<std::string>{"750"});
    EXPECT_EQ(footerOf(pages[2], kRunning), std::vector<std::string>{"3000"});
    EXPECT_TRUE(footerOf(pages[1], kLastTotal).empty());
    EXPECT_EQ(footerOf(pages[2], kLastTotal), std::vector<std::string>{"3000"});
    // Item 0 adds up its own link lines, 3000 and 500, not the lines of the items behind them.
    EXPECT_EQ(footerOf(pages[0], kLastTotal), std::vector<std::string>{"3500"});
    // Page numbers run through the estimate.
    EXPECT_EQ(column(pages[3], kPageNo), std::vector<std::string>{"4"});
}

// The PDF file's text layer holds exactly the names drawn: digits after Latin or Greek letters,
// ideographs that share their glyph with a radical, the wave dash and half-width katakana.
TEST_F(EstimateReport, APdfFileGivesBackExactlyTheNamesDrawn) {
    const std::vector<std::string> names = {"ｽﾊﾟｲﾗﾙﾀﾞｸﾄ φ200", "吹出口ＶＨＳ7型", "縁石 L=600",
                                            "CAD図面作成A1判", "見積工事 10～20", "ABC 123 abc"};
    for (const std::string& n : names) {
        line(0, n, "100");
    }
    // Eight rows keep the six names on one page.
    rows1 = rows2 = rows3 = 8;
    auto f = makeForm();
    {
        auto* name = f->Find<printables::TZEQRLabel>("KPr21026");
        printables::TZEPrintableSize size = name->Size();
        // The usual width of 400 would cut the longest names, and the comparison needs them whole.
        size.SetDimension(printables::TZEPrintableSize::kWidth, 550);
        name->SetSize(size);
    }
    TempDir dir;
    const std::filesystem::path pdf = dir / "names.pdf";
    f->Printer = &printer_;
    f->MakePrinterSink = [&pdf] { return std::make_unique<print::PdfSink>(pdf.string()); };
    f->PrintPages();
    // The error output is folded in, so a tool that cannot be started shows up in the failure
    // message below.
    const std::string text =
        testsupport::CommandOutput("pdftotext -q " + testsupport::ShellQuoted(pdf) + " - 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    for (const std::string& n : names) {
        // Texts of one row can come out on one line, so the name may be followed by a blank and
        // the other columns. Asking for that blank keeps a longer name from passing as this one.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&n](const std::string& l) { return l == n || l.starts_with(n + " "); }))
            << n << " in\n"
            << text;
    }
}

TEST_F(EstimateReport, ExactlyMLinesFillOnePageAndBroughtForwardRowsTakeOneRow) {
    // Item 1 gets exactly the three lines a page holds and item 2 gets seven, which need 3 + 3 +
    // 1.
    linkedItem(1, "A", "300");
    linkedItem(2, "B", "700");
    for (int i = 1; i <= 3; ++i) {
        line(1, "a" + std::to_string(i), "100");
    }
    for (int i = 1; i <= 7; ++i) {
        line(2, "b" + std::to_string(i), "100");
    }
    {
        auto f = makeForm();
        const auto pages = run(*f);
        // Item 0, item 1 on one page (exactly 3 lines, no empty continuation), item 2 on three.
        ASSERT_EQ(pages.size(), 5u);
        EXPECT_EQ(rowsOf(pages[1], kName).size(), 3u);
        EXPECT_EQ(footerOf(pages[1], kCarry), std::vector<std::string>{"合計"});
    }
    // Without a fresh sink the five pages of the first run would come before those of the second.
    sink_ = print::RecordingSink{254, {2100, 2970}};
    auto f = makeForm();
    // A text here switches the brought-forward row on. Item 2 still needs three pages, now filled
    // as 3 + 2 + 2.
    f->HeaderTexts[2] = "前頁より";
    const auto pages = run(*f);
    // With the brought-forward row, continuation pages hold 2 lines: b1-b3, (bf) b4-b5, (bf) b6-b7.
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(rowsOf(pages[2], kName), (std::vector<std::string>{"b1", "b2", "b3"}));
    EXPECT_EQ(rowsOf(pages[3], kName), (std::vector<std::string>{"前頁より", "b4", "b5"}));
    // The brought-forward row shows 300, the sum of b1 to b3, in the amount column.
    EXPECT_EQ(rowsOf(pages[3], kAmount), (std::vector<std::string>{"300", "100", "100"}));
    EXPECT_EQ(rowsOf(pages[4], kName), (std::vector<std::string>{"前頁より", "b6", "b7"}));
    // Still the seven lines of 100: the amounts shown in brought-forward rows are not counted a
    // second time.
    EXPECT_EQ(footerOf(pages[4], kRunning), std::vector<std::string>{"700"});
}

TEST_F(EstimateReport, RunningTotalsOnlyOnTheLastPageWithRuiKu) {
    linkedItem(1, "A", "400");
    for (int i = 1; i <= 4; ++i) {
        line(1, "a", "100");
    }
    auto f = makeForm();
    f->RuiKu = 1;
    const auto pages = run(*f);
    ASSERT_EQ(pages.size(), 3u);
    // Item 0 takes the first page, so these are the two pages of item 1, whose four lines do not
    // fit on three rows.
    EXPECT_TRUE(footerOf(pages[1], kRunning).empty());
    EXPECT_EQ(footerOf(pages[2], kRunning), std::vector<std::string>{"400"});
}

TEST_F(EstimateReport, CoverPageFirstThenItemZeroOnLaterPageKind) {
    // Zero rows must be set before makeForm, where layout turns them into a cover page.
    rows1 = 0;
    rows2 = 4;
    for (int i = 1; i <= 5; ++i) {
        line(0, "行" + std::to_string(i), "10", {{"fHinCD", "1001"}});
    }
    auto f = makeForm();
    const auto pages = run(*f);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(rowsOf(pages[0], kName).empty());
    EXPECT_TRUE(footerOf(pages[0], kCarry).empty());
    EXPECT_EQ(rowsOf(pages[1], kName).size(), 4u);
    EXPECT_EQ(rowsOf(pages[2], kName), std::vector<std::string>{"行5"});
    // The cover counts as page 1 although it has no rows.
    EXPECT_EQ(column(pages[1], kPageNo), std::vector<std::string>{"2"});
}

TEST_F(EstimateReport, GroupingReplacesRepeatedNamesButNotOnANewPage) {
    linkedItem(1, "A", "0");
    for (const char* n : {"鋼管", "鋼管", "鋼管", "鋼管", "継手"}) {
        line(1, n, "1");
    }
    auto f = makeForm();
    f->GroupItemNames = true;
    f->RepString = "〃";
    const auto pages = run(*f);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(rowsOf(pages[1], kName), (std::vector<std::string>{"鋼管", "〃", "〃"}));
    // The fourth name repeats the third but opens a page, so it is printed in full; otherwise the
    // reader would see a repeat mark with nothing above it.
    EXPECT_EQ(rowsOf(pages[2], kName), (std::vector<std::string>{"鋼管", "継手"}));
}

TEST_F(EstimateReport, ItemNameSplitsAtUnderscores) {
    line(0, "A_B_C", "1");
    // A_B_C splits into one part for each name label the form has. Without KPr21323 the second
    // label takes all that is left, B_C, and the blanks flag prints it as B C.
    struct Case {
        bool with323;
        bool blanks;
        std::vector<std::string> name, name2, name3;
    };
    const Case cases[] = {
        {true, true, {"A"}, {"B"}, {"C"}},
        {false, true, {"A"}, {"B C"}, {}},
        {false, false, {"A"}, {"B_C"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.with323) + std::to_string(c.blanks));
        sink_ = print::RecordingSink{254, {2100, 2970}};
        // The tables are still open from the pass before; closing them lets makeForm set index,
        // range and filter from the same start each time.
        ken_->close();
        kbn_->close();
        mei_->close();
        auto f = makeForm();
        put(*f, "KPr21150", &f->QRBand2, kName2);
        if (c.with323) {
            put(*f, "KPr21323", &f->QRBand2, kName3);
        }
        f->HinUBFlg = c.blanks;
        const auto pages = run(*f);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(rowsOf(pages[0], kName), c.name);
        EXPECT_EQ(rowsOf(pages[0], kName2), c.name2);
        EXPECT_EQ(rowsOf(pages[0], kName3), c.name3);
    }
}

TEST_F(EstimateReport, LineKindsChooseWhatPrints) {
    // Kind 6 is a comment line and kind 7 a price-text line; the default kind 0, as in the third
    // line, prints its numbers, a negative amount included.
    line(0, "注記", "0", {{"fGyoKu", 6}, {"fMSu", "0"}, {"fMTan", "0"}});
    line(0, "別途", "0", {{"fGyoKu", 7}, {"fTanStr", "別途"}, {"fKinStr", "別途見積"}});
    line(0, "値引", "-50", {{"fMSu", "1"}, {"fMTan", "-50"}});
    auto f = makeForm();
    f->DetailRows[1] = 4;
    const auto pages = run(*f);
    ASSERT_EQ(pages.size(), 1u);
    // The comment line: no quantity, unit price or zero amount; the price-text line its texts in
    // the full-width companions and no number.
    EXPECT_EQ(rowsOf(pages[0], kName), (std::vector<std::string>{"注記", "別途", "値引"}));
    EXPECT_EQ(rowsOf(pages[0], kAmount), std::vector<std::string>{"-50"});
    EXPECT_EQ(rowsOf(pages[0], kPriceText), std::vector<std::string>{"別途"});
    EXPECT_EQ(rowsOf(pages[0], kAmountText), std::vector<std::string>{"別途見積"});
    EXPECT_EQ(rowsOf(pages[0], kQty).size(), 2u);  // the price-text line and the discount
    // The one unit price is the discount's. The comment line has none, and the price-text line
    // prints its word in the companion column instead.
    EXPECT_EQ(rowsOf(pages[0], kPrice).size(), 1u);
}

// Words where numbers stand (a price word typed into the price of a 単価文字 line, a word in its
// quantity or amount): the report prints them as they stand and counts them 0, never stops.
TEST_F(EstimateReport, PriceWordsInNumberFieldsPrintAsTheyStand) {
    line(0, "別途", "お見積",
         {{"fGyoKu", 7}, {"fMSu", "一式"}, {"fMTan", "別途"}, {"fTanStr", "別途"}, {"fKinStr", "お見積"}});
    line(0, "配管", "1000", {{"fMSu", "2"}, {"fMTan", "500"}});
    auto f = makeForm();
    f->DetailRows[1] = 4;
    // Declared outside the macro, whose block would otherwise end the life of the result before it
    // is checked.
    std::vector<std::vector<Drawn>> pages;
    ASSERT_NO_THROW(pages = run(*f));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(rowsOf(pages[0], kName), (std::vector<std::string>{"別途", "配管"}));
    // The word is printed unchanged, while the number 2 is formatted with three decimals.
    EXPECT_EQ(rowsOf(pages[0], kQty), (std::vector<std::string>{"一式", "2.000"}));
    EXPECT_EQ(rowsOf(pages[0], kPriceText), std::vector<std::string>{"別途"});
    EXPECT_EQ(rowsOf(pages[0], kAmountText), std::vector<std::string>{"お見積"});
    EXPECT_EQ(rowsOf(pages[0], kAmount), std::vector<std::string>{"1000"});
    // The word counts as 0, so the total is the pipe line's 1000 alone.
    EXPECT_EQ(footerOf(pages[0], kLastTotal), std::vector<std::string>{"1000"});
}

TEST_F(EstimateReport, TaxIncludedAmountsWithTaxModeThree) {
    line(0, "A", "1000", {{"fSouKin", 1100.0}});
    // The mode is changed and posted before makeForm, so the report reads it from the table as it
    // would in use. The table is closed again because makeForm opens it.
    ken_->open();
    ken_->edit();
    ken_->field("fZSyori").setString("3");
    ken_->post();
    ken_->close();
    auto f = makeForm();
    const auto pages = run(*f);
    // The line holds 1000 in fKin and 1100 in fSouKin. In mode 3 both the row and the total take
    // the latter.
    EXPECT_EQ(rowsOf(pages[0], kAmount), std::vector<std::string>{"1100"});
    EXPECT_EQ(footerOf(pages[0], kLastTotal), std::vector<std::string>{"1100"});
}

TEST_F(EstimateReport, PrintHeadersFromTheItemOrTheDefaultCodes) {
    addRow("M8PRH.db", {{"fCD", 5}, {"fHinM", "名称5"}, {"fMoji2", "以上"}});
    addRow("M8PRH.db", {{"fCD", 98}, {"fHinM", "工事名"}});
    addRow("M8PRH.db", {{"fCD", 99}, {"fHinM", "品名"}});
    linkedItem(1, "A", "1");
    // Added by hand, with its link line below, because linkedItem has no argument for the header
    // code 5.
    item(2, 0, 5);
    line(0, "B", "1", {{"fHinCD", "2"}});
    line(1, "a", "1");
    line(2, "b", "1");
    auto f = makeForm();
    const auto pages = run(*f);
    ASSERT_EQ(pages.size(), 3u);
    // Item 0 starts with a link line (98), item 1 with an ordinary line (99), item 2 names 5.
    EXPECT_EQ(column(pages[0], kHeading, 0, 400), std::vector<std::string>{"工事名"});
    EXPECT_EQ(column(pages[1], kHeading, 0, 400), std::vector<std::string>{"品名"});
    EXPECT_EQ(column(pages[2], kHeading, 0, 400), std::vector<std::string>{"名称5"});
    // The header row's fMoji2 replaces the last-page text for item 2. The row used by item 1 has
    // none, so the text from HeaderTexts stays.
    EXPECT_EQ(footerOf(pages[2], kCarry), std::vector<std::string>{"以上"});
    EXPECT_EQ(footerOf(pages[1], kCarry), std::vector<std::string>{"合計"});
}

TEST_F(EstimateReport, LaterPageTitlesFollowTheTitleMode) {
    // Four lines on three rows give the second page that these titles need.
    for (int i = 0; i < 4; ++i) {
        line(0, "x", "1");
    }
    for (const auto& [mode, expected] :
         std::vector<std::pair<char, std::string>>{{'1', "続き"}, {'2', "御見積書"}}) {
        sink_ = print::RecordingSink{254, {2100, 2970}};
        ken_->close();
        kbn_->close();
        mei_->close();
        auto f = makeForm();
        f->TitleMode = mode;
        f->TitleText = "続き";
        const auto pages = run(*f);
        ASSERT_EQ(pages.size(), 2u);
        // The first page keeps its title blank in both modes. Later pages take TitleText in mode 1
        // and the estimate's own fHyodai in mode 2.
        EXPECT_TRUE(column(pages[0], kTitle).empty());
        EXPECT_EQ(column(pages[1], kTitle), std::vector<std::string>{expected});
    }
}

TEST_F(EstimateReport, AnItemsOwnDesignTakesItsRows) {
    // The last argument puts item 1 on design 3, while item 0 stays on the first-page design. With
    // the usual three rows the five lines would take two pages, not three.
    linkedItem(1, "A", "5", 3);
    for (int i = 0; i < 5; ++i) {
        line(1, "a", "1");
    }
    auto f = makeForm();
    const auto pages = run(*f);
    // Design 3 holds two rows: five lines on three pages.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(rowsOf(pages[1], kName).size(), 2u);
    EXPECT_EQ(rowsOf(pages[3], kName).size(), 1u);
}

TEST_F(EstimateReport, PrintRangeSendsOnlyThePagesAsked) {
    for (int i = 0; i < 18; ++i) {
        line(0, "行" + std::to_string(i + 1), "1");
    }
    auto f = makeForm();
    f->QR0.PrinterSettings.FirstPage = 3;
    f->QR0.PrinterSettings.LastPage = 4;
    const auto pages = run(*f);
    // Six pages of three rows; pages 3 and 4 only, on two sheets.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(rowsOf(pages[0], kName).front(), "行7");
    EXPECT_EQ(rowsOf(pages[1], kName).back(), "行12");
    // Stopping after the last page asked for is a normal end, so the job is finished and not
    // aborted.
    EXPECT_EQ(sink_.calls().back(), "finish");
}

// A first page beyond the report's last: no sheet comes out, not even a blank one.
TEST_F(EstimateReport, AFirstPageBeyondTheLastPrintsNothing) {
    for (int i = 0; i < 5; ++i) {
        line(0, "行" + std::to_string(i + 1), "1");
    }
    auto f = makeForm();
    f->QR0.PrinterSettings.FirstPage = 9;
    const auto pages = run(*f);
    // Five lines make two pages, so page 9 is not reached and the job is thrown away as a whole.
    EXPECT_EQ(sink_.calls().back(), "abort");
    EXPECT_EQ(std::count(sink_.calls().begin(), sink_.calls().end(), "finish"), 0);
    // The record may still hold a sheet that was begun; what counts is that no text was drawn on
    // it.
    for (const auto& page : pages) {
        EXPECT_TRUE(page.empty());
    }
}

TEST_F(EstimateReport, LinePicturesFitTheirBoxAndBadPicturesAreLeftOut) {
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "JPG");
    line(0, "写真", "1",
         {{"fImage", db::Value(std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size())))}});
    line(0, "壊れ", "1", {{"fImage", db::Value(std::string("not a picture"))}});
    auto f = makeForm();
    auto& box = put(*f, "KPr21293", &f->QRBand2, 1500, 0, 90);
    // The alignment is set on the label of the same number and not on the image, yet it decides
    // where the picture sits.
    box.SetAlignment(printables::TAlignment::taRightJustify);
    auto& image = f->Add<printing::TQRImage>("IPr21293", &f->QRBand2);
    // The values are height, left, top and width, in that order.
    image.SetSize({40, 1500, 0, 90});
    const auto pages = run(*f);
    ASSERT_EQ(pages.size(), 1u);
    const std::string page = sink_.pages()[0];
    // 200 x 100 into 90 x 40: the height limits, 80 wide, flush right in the box.
    std::size_t draws = 0;
    for (std::size_t at = 0; (at = page.find("stretchDraw", at)) != std::string::npos; ++at) {
        ++draws;
    }
    // Two lines carry picture bytes, but those that cannot be read as a picture draw nothing and
    // do not stop the run.
    EXPECT_EQ(draws, 1u);
    // The scale is the smaller of 90 / 200 and 40 / 100, so 0.4, and the left edge is 1500 + 90 -
    // 80 = 1510.
    EXPECT_NE(page.find("stretchDraw 1510,"), std::string::npos) << page;
}

// A picture of the given kind: a photograph (a JPEG of soft colours) or a drawing kept without
// loss (a PNG), told apart by `seed`.
std::string pictureBytes(int seed, const char* format) {
    // Far finer than the print needs: 1600 pixels across 16 mm are 2540 to the inch, so the
    // picture must be scaled down to stay within 300.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The seed shifts all three colours, so different seeds give different pictures; the
            // remainder keeps each value within a byte.
            row[x] =
                qRgb((x / 7 + seed * 40) % 256, (y / 5 + seed * 70) % 256, ((x + y) / 9 + seed * 20) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// 300 lines, 57 of them showing one of six photographs in a 16-mm place, each line holding its
// own copy of the picture's bytes: the PDF keeps each picture once, at no more than 300 pixels an
// inch of its place, photographs as JPEG and the drawing without loss, in a file of under 2 MB.
TEST_F(EstimateReport, APdfKeepsEachLinePictureOnceAtThePrintResolution) {
    std::vector<std::string> pictures;
    for (int p = 0; p < 5; ++p) {
        pictures.push_back(pictureBytes(p, "JPG"));
    }
    pictures.push_back(pictureBytes(5, "PNG"));
    int shown = 0;
    for (int n = 0; n < 300; ++n) {
        Values more;
        // Every fifth line until 57 are used, the last being n = 280, taking the six pictures in
        // turn. Five rows of 50 leave 250 from one picture to the next, more than its height of
        // 160.
        if (n % 5 == 0 && shown < 57) {
            more.push_back({"fImage", db::Value(pictures[static_cast<std::size_t>(shown++ % 6)])});
        }
        line(0, "部材" + std::to_string(n), "1000", more);
    }
    rows1 = rows2 = rows3 = 14;
    auto f = makeForm();
    auto& box = put(*f, "KPr21293", &f->QRBand2, 1500, 0, 160);
    // put makes boxes 40 high, so the height is raised to match the image's 160; otherwise a
    // picture would be fitted into a much flatter place.
    box.SetSize([&] {
        printables::TZEPrintableSize size = box.Size();
        size.SetDimension(printables::TZEPrintableSize::kHeight, 160);
        return size;
    }());
    auto& image = f->Add<printing::TQRImage>("IPr21293", &f->QRBand2);
    image.SetSize({160, 1500, 0, 160});
    TempDir dir;
    const std::filesystem::path pdf = dir / "photos.pdf";
    f->Printer = &printer_;
    f->MakePrinterSink = [&pdf] { return std::make_unique<print::PdfSink>(pdf.string()); };
    f->PrintPages();

    const std::string list = testsupport::CommandOutput("pdfimages -list " + testsupport::ShellQuoted(pdf));
    std::istringstream lines(list);
    std::map<int, std::string> objects;  // the file's image objects and their encodings
    int drawn = 0;
    for (std::string row; std::getline(lines, row);) {
        std::istringstream fields(row);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, id;
        int object = 0;
        int xPpi = 0;
        int yPpi = 0;
        // The heading and the dashed line below it fail at a number column and are skipped.
        // Entries of another type, such as masks, are not counted.
        if (fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
                object >> id >> xPpi >> yPpi &&
            type == "image") {
            ++drawn;
            // Keyed by object number, so a picture drawn on many lines but stored once gives one
            // entry, while a second stored copy would give another.
            objects[object] = enc;
            EXPECT_LE(xPpi, 300) << row;
            EXPECT_LE(yPpi, 300) << row;
            // The lower bound catches a picture shrunk further than the print resolution calls
            // for.
            EXPECT_GE(xPpi, 250) << row;
        }
    }
    // If no row could be read, the checks in the loop would pass without having looked at
    // anything.
    EXPECT_GE(drawn, 6) << list;
    std::multiset<std::string> encodings;
    for (const auto& [object, enc] : objects) {
        encodings.insert(enc);
    }
    // The five photographs stay JPEG; the tool lists the drawing, which is not stored as JPEG, as
    // image.
    EXPECT_EQ(encodings, (std::multiset<std::string>{"jpeg", "jpeg", "jpeg", "jpeg", "jpeg", "image"}))
        << list;
    EXPECT_LE(std::filesystem::file_size(pdf), 2U * 1024 * 1024);
}

TEST_F(EstimateReport, APageKindWithoutRowsStopsTheRunInsteadOfLooping) {
    linkedItem(1, "A", "1", 4);
    line(1, "a", "1");
    auto f = makeForm();
    // With no rows a page uses up no lines, so the item's one line would stay pending however many
    // pages were started; the run has to throw.
    f->DetailRows[4] = 0;
    f->Printer = &printer_;
    f->MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
    EXPECT_THROW(f->PrintPages(), std::runtime_error);
}

TEST_F(EstimateReport, PreviewShowsEveryPageAndACancelledOneShowsNothing) {
    for (int i = 0; i < 7; ++i) {
        line(0, "x", "1");
    }
    struct Case {
        int cancelAtCheck;
        int previews;
        int tag;
    };
    // Checks: one per section and one per row; the third page's rows start at check 8.
    for (const Case c : {Case{0, 1, 0}, Case{8, 0, printing::kRunCancelled}}) {
        SCOPED_TRACE(c.cancelAtCheck);
        ken_->close();
        kbn_->close();
        mei_->close();
        auto f = makeForm();
        printing_test::FakeProgress progress;
        progress.cancelAtCheck = c.cancelAtCheck;
        int previews = 0;
        int pages = 0;
        f->PreviewMode = true;
        f->PreviewRoot = (root_ / "preview").string();
        f->Printer = &printer_;
        f->Progress = &progress;
        // The page count is taken inside the callback, while the store is at hand. A cancelled run
        // must not get here at all.
        f->ShowPreview = [&](const print::PreviewStore& store) {
            ++previews;
            pages = store.pageCount();
            return 0;
        };
        f->PrintPages();
        EXPECT_EQ(f->Tag, c.tag);
        EXPECT_EQ(previews, c.previews);
        if (c.previews > 0) {
            EXPECT_EQ(pages, 3);
            // Progress is reported from the second page on, and the display is dismissed once for
            // the whole run.
            EXPECT_EQ(progress.shown, (std::vector<int>{2, 3}));
            EXPECT_EQ(progress.dismissed, 1);
        }
    }
}

}  // namespace
