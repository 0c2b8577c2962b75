/*
 * Runs a small report through TFrmQr0 and checks what arrives at a printer, in the preview or in a
 * PDF file. TwoDesignReport lays out the bands and then plays the page loop from BeginRun to
 * EndRun. The PageOutput tests mostly catch the sheets as text in a recording sink, so captions
 * can be searched for; the PdfFilePrinter tests print through the process's current printer into
 * real files. That printer is shared state, so its fixture saves it first and puts it back at the
 * end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/printers.h"
#include "platform/ui/messagebox.h"
#include "printing/printersetup.h"
#include "printing/printrange.h"
#include "printing/tfrmqr0.h"
#include "tests/printing/runfakes.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/application.h"
#include "tests/support/golden.h"
#include "tests/support/pdftools.h"
#include "tests/support/tempdir.h"

namespace {

using printing::TFrmQr0;

using printing_test::A4Printer;
using printing_test::FakeProgress;
using printing_test::SharedSink;

// A small layout of two page designs: a page header of its own on later pages, a column header,
// detail rows, a footer and page-level grids of the detail band that follow the later pages'
// shorter header and their rows.
class TwoDesignReport {
public:
    // Measures are tenths of a millimetre, so both margins are 10 mm. Only the page header has a
    // second design, 150 high instead of 300; the other bands use the heights of design 1 on every
    // page.
    explicit TwoDesignReport(TFrmQr0& form) : form_(form) {
        using namespace printing;
        form.QR0.Page.TopMargin = 100;
        form.QR0.Page.LeftMargin = 100;
        form.QR0.ReportTitle = "見積書テスト";
        form.BandHeights[kPageHeaderSlot][1] = 300;
        form.BandHeights[kPageHeaderSlot][2] = 150;
        form.BandHeights[kColumnHeaderSlot][1] = 80;
        form.BandHeights[kDetailSlot][1] = 60;
        form.BandHeights[kPageFooterSlot][1] = 100;
        // Four rows fit the first page and six each later one. The row counts of the tests follow
        // from this: 13 rows are 4 + 6 + 3 on three pages, 28 rows are 4 + 6 + 6 + 6 + 6 on five.
        form.DetailRows[1] = 4;
        form.DetailRows[2] = 6;
        form.OwnDesignFlags[kPageHeaderSlot][2] = 1;
        FinishPageDesigns(form);
        // This band holds the page header and the column header together: 300 + 80.
        form.QRBand1.Height = 380;
        form.DetailRowHeight = 60;

        // In these names the first digit matches the band number that Run passes when printing,
        // and the second the design number. LPr1201 thus belongs to band 1 in design 2, the header
        // of later pages.
        label("LPr1100", &form.QRBand1, 0, 20, 800, 100, "見積書").SetFont({.name = "ＭＳ 明朝", .size = 20});
        label("LPr1201", &form.QRBand1, 0, 20, 800, 60, "見積書（続き）");
        pageLabel1_ = &label("KPr11026", &form.QRBand1, 1500, 20, 300, 40, " ");
        pageLabel2_ = &label("KPr12026", &form.QRBand1, 1500, 20, 300, 40, " ");
        // The column captions start at 310, just below the 300 of the first header, because their
        // positions count from the top of the shared band.
        label("LPr4102", &form.QRBand1, 20, 310, 400, 40, "品名");
        label("LPr4103", &form.QRBand1, 1220, 310, 400, 40, "金額");
        itemLabel_ = &label("KPr21005", &form.QRBand2, 20, 10, 1000, 40, " ");
        amountLabel_ = &label("KPr21030", &form.QRBand2, 1220, 10, 560, 40, " ");
        amountLabel_->SetAlignment(printables::TAlignment::taRightJustify);
        label("LPr3104", &form.QRBand2, 20, 20, 400, 40, "小計");

        // The grid sits on the page, not in a band, so its place is absolute: top 480 is the
        // margin 100 plus 300 and 80 for the headers, and height 240 is four rows of 60. It is
        // laid out for page 1 only.
        auto& grid = form.Add<printables::TZEMeisaiGridEx>("MPr2105", &form.QR0);
        grid.SetColCount(2);
        grid.SetColWidth(0, 1200);
        grid.SetColWidth(1, 600);
        grid.SetRowCount(4);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, 100);
        size.SetDimension(printables::TZEPrintableSize::kTop, 480);
        size.SetDimension(printables::TZEPrintableSize::kWidth, 1800);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 240);
        grid.SetSize(size);
        // Covers the same rectangle as the grid above, with its column position on the edge
        // between the grid's two columns.
        auto& rules = form.Add<printables::TQRLineGrid>("GPr2106", &form.QR0);
        rules.SetColCount(2);
        rules.SetColPosTenths(0, 1200);
        rules.SetRowCount(4);
        rules.Size = {.Height = 240, .Left = 100, .Top = 480, .Width = 1800};
    }

    // The report's page loop over `rows` detail rows; false when it was cancelled.
    void Run(int rows) {
        using namespace printing;
        // Every way out of the loop below is a break, so EndRun is reached after a cancel or the
        // end of the print range too.
        form_.BeginRun();
        int row = 0;
        bool more = true;
        while (more) {
            // Asked once for each page and once for each row. Tests that cancel at a given check
            // count on this: on the first page, check 1 is the page and checks 2 to 5 are its
            // rows.
            if (form_.CancelCheck()) {
                break;
            }
            // The design goes by the page within the section, whereas the page label shows the
            // running PageNo.
            const int k = form_.SectionPageNo <= 1 ? 1 : 2;
            const int header = form_.DesignMap[kPageHeaderSlot][k];
            // Zero on the first page and 150 - 300 = -150 on later ones. It pulls the column
            // header up: printed at 100 - 150 = -50, a caption at 310 lands on 260, which is 10
            // below the shorter header.
            const long double headerShift =
                form_.BandHeights[kPageHeaderSlot][header] - form_.BandHeights[kPageHeaderSlot][1];
            (header == 1 ? pageLabel1_ : pageLabel2_)->SetCaption(std::to_string(form_.PageNo) + " ページ");
            form_.PrintBand(form_.QRBand1, 1, 100, header);
            form_.PrintBand(form_.QRBand1, 4, 100 + headerShift, form_.DesignMap[kColumnHeaderSlot][k]);
            // 480 on the first page, 330 on later ones.
            const long double rowsTop =
                100 + form_.BandHeights[kPageHeaderSlot][header] + form_.BandHeights[kColumnHeaderSlot][1];
            int onPage = 0;
            while (onPage < form_.DetailRows[k] && row < rows) {
                // This break leaves the inner loop only. The footer and EndPage still run for the
                // cancelled page, and the test of Tag further down then ends the outer loop.
                if (form_.CancelCheck()) {
                    break;
                }
                ++row;
                itemLabel_->SetCaption("品目" + std::to_string(row));
                amountLabel_->SetCaption(std::to_string(row * 1000));
                form_.PrintDetailBand(form_.QRBand2, 2, rowsTop + onPage * form_.DetailRowHeight, 1);
                ++onPage;
            }
            // The footer keeps its place below a full page of rows, even when the last page has
            // fewer: 480 + 4 * 60 = 720 on page 1, 330 + 6 * 60 = 690 later.
            form_.PrintBand(form_.QRBand2, 3, rowsTop + form_.DetailRows[k] * form_.DetailRowHeight, 1);
            form_.EndPage();
            more = row < rows && form_.Tag == 0;
            if (more) {
                // Asked after the page is ended and before the next one starts, so a range that
                // stops at page 3 never opens a sheet for page 4.
                if (form_.PastPrintRange()) {
                    break;
                }
                form_.StartNextPage();
            }
        }
        form_.EndRun();
    }

private:
    // Adds a label to the form and places it within its band. Sizes are narrowed to 16 bits, so
    // positions must stay below 32768. The returned reference points at the label held by the
    // form, which is what lets the class keep pointers to the ones it refills.
    printables::TZEQRLabel& label(const std::string& name, printing::TQRContainer* band, int left, int top,
                                  int width, int height, const std::string& caption) {
        auto& l = form_.Add<printables::TZEQRLabel>(name, band);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kLeft, static_cast<std::int16_t>(left));
        size.SetDimension(printables::TZEPrintableSize::kTop, static_cast<std::int16_t>(top));
        size.SetDimension(printables::TZEPrintableSize::kWidth, static_cast<std::int16_t>(width));
        size.SetDimension(printables::TZEPrintableSize::kHeight, static_cast<std::int16_t>(height));
        l.SetSize(size);
        l.SetCaption(caption);
        return l;
    }

    // Held by reference: the form must outlive the report, so the tests declare it first.
    TFrmQr0& form_;
    // One page number label for each header design; Run fills the one whose header it is about to
    // print.
    printables::TZEQRLabel* pageLabel1_ = nullptr;
    printables::TZEQRLabel* pageLabel2_ = nullptr;
    printables::TZEQRLabel* itemLabel_ = nullptr;
    printables::TZEQRLabel* amountLabel_ = nullptr;
};

class PageOutput : public ::testing::Test {
protected:
    // The form gets a new SharedSink for each run, while the recording stays in sink_, where a
    // test can read it once the run is over.
    PageOutput() {
        testsupport::EnsureApplication("test_printing");
        form_.Printer = &printer_;
        form_.Progress = &progress_;
        form_.PreviewRoot = (dir_.path() / "preview").string();
        form_.MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
    }

    // Page numbers of the sheets, as the page label printed them.
    std::vector<std::string> sheetPages() const {
        std::vector<std::string> pages;
        for (const std::string& sheet : sink_.pages()) {
            const std::size_t at = sheet.find(" ページ\"");
            const std::size_t quote = sheet.rfind('"', at);
            pages.push_back(at == std::string::npos ? "-" : sheet.substr(quote + 1, at - quote - 1));
        }
        return pages;
    }

    TempDir dir_;
    A4Printer printer_;
    FakeProgress progress_;
    print::RecordingSink sink_{300, {2480, 3508}, {50, 60}};
    TFrmQr0 form_;
    // Must come after form_, since its constructor already adds labels to the form.
    TwoDesignReport report_{form_};
};

TEST_F(PageOutput, TheLayoutOverThreePagesOnAPrinter) {
    form_.QR0.PrinterSettings.Copies = 2;
    report_.Run(13);
    EXPECT_EQ(0, form_.Tag);
    EXPECT_FALSE(form_.Running());
    // The first sheet comes with begin, so three pages need only two newPage calls. The two copies
    // are passed to the printer and not drawn twice.
    EXPECT_EQ((std::vector<std::string>{"begin 2100x2970 portrait \"見積書テスト\" copies 2", "newPage",
                                        "newPage", "finish"}),
              sink_.calls());
    // The progress is told of a page when the run moves on to it, hence nothing for page 1.
    EXPECT_EQ((std::vector<int>{2, 3}), progress_.shown);
    std::string all;
    for (const std::string& sheet : sink_.pages()) {
        all += "=== sheet\n" + sheet;
    }
    testsupport::ExpectGoldenFile(std::string(ZOLT_TEST_FIXTURES) + "/printing/two_designs_three_pages.txt",
                                  all);
}

// On an A3 printer an A4 layout prints on A4 in its own orientation, B4 on B4; asked to print on the
// printer's paper, it takes the printer's A3 and orientation. The PDF file is laid out the same way.
TEST_F(PageOutput, ARunPrintsOnItsLayoutsPaperOrThePrintersWhenAsked) {
    // The PDF page is the same paper in points, 72 to the inch: 210 mm gives 595 and 297 mm gives
    // 842.
    struct Case {
        int paperCode;
        bool usePrinterPaper;
        const char* begin;
        const char* pdfPage;
    } cases[] = {
        {1, false, "begin 2100x2970 portrait", "595 x 842 pts (A4)"},
        {5, false, "begin 2970x2100 landscape", "842 x 595 pts (A4)"},
        {2, false, "begin 2570x3640 portrait", "729 x 1032 pts"},
        {1, true, "begin 2970x4200 portrait", "842 x 1191 pts (A3)"},
        {5, true, "begin 2970x4200 portrait", "842 x 1191 pts (A3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "paper code " << c.paperCode << " printer's paper " << c.usePrinterPaper);
        // Each case runs twice with the same page set-up, first to the sink and then to a file.
        // The file needs PreviewMode and ImageFileOutput together.
        for (const bool toFile : {false, true}) {
            printing_test::SheetPrinter a3(2970, 4200);
            print::RecordingSink sink(300, {2480, 3508});
            TFrmQr0 form;
            form.Printer = &a3;
            form.MakePrinterSink = [&sink] { return std::make_unique<SharedSink>(sink); };
            form.PreviewMode = toFile;
            form.ImageFileOutput = toFile;
            form.ImageFileName = (dir_.path() / "sheet.pdf").string();
            printing::SetLayoutPaper(form.QR0.Page, c.paperCode, 0, 0);
            printing::MatchPrinter(form.QR0.Page, c.usePrinterPaper, a3);
            // No band is printed: beginning and ending the run is enough to fix the paper, and a
            // PDF made this way still has a page to measure.
            form.BeginRun();
            form.EndRun();
            if (toFile) {
                EXPECT_EQ(c.pdfPage, testsupport::PdfInfoValue(form.ImageFileName, "Page size"));
            } else {
                ASSERT_FALSE(sink.calls().empty());
                // Only the start of the call is compared; the title and copies that follow it are
                // left to other tests.
                EXPECT_EQ(0U, sink.calls().front().rfind(c.begin, 0)) << sink.calls().front();
            }
        }
    }
}

TEST_F(PageOutput, PageCountsAndPrintRanges) {
    struct Case {
        int rows;
        int firstPage;
        int lastPage;
        std::vector<std::string> sheets;
        std::vector<std::string> calls;
    };
    // Zero as first page means from the beginning, zero as last page to the end. The expected
    // calls leave out begin, which the loop removes before comparing.
    const Case cases[] = {
        {3, 0, 0, {"1"}, {"finish"}},
        {13, 0, 0, {"1", "2", "3"}, {"newPage", "newPage", "finish"}},
        // Pages 2-3 of 5: page 1 drawn nowhere and no sheet for it; the job ends after page 3.
        {28, 2, 3, {"2", "3"}, {"newPage", "finish"}},
        // From page 3 to the end: the skipped pages share the first sheet, none comes out blank.
        {28, 3, 0, {"3", "4", "5"}, {"newPage", "newPage", "finish"}},
        {28, 0, 1, {"1"}, {"finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, pages " + std::to_string(c.firstPage) + "-" +
                     std::to_string(c.lastPage));
        // Assigning a new recording empties the old one but keeps the object, so the sink
        // factories that refer to sink_ stay valid.
        sink_ = print::RecordingSink{300, {2480, 3508}, {50, 60}};
        TFrmQr0 form;
        TwoDesignReport report(form);
        // A label on the page itself, drawn once on every page printed.
        auto& margin = form.Add<printables::TZEQRLabel>("LPr1999", &form.QR0);
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kWidth, 400);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 40);
        margin.SetSize(size);
        margin.SetCaption("欄外");
        form.Printer = &printer_;
        form.MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
        form.QR0.PrinterSettings.FirstPage = c.firstPage;
        form.QR0.PrinterSettings.LastPage = c.lastPage;
        report.Run(c.rows);
        EXPECT_EQ(c.sheets, sheetPages());
        std::vector<std::string> calls = sink_.calls();
        calls.erase(calls.begin());
        EXPECT_EQ(c.calls, calls);
        // Nothing of a skipped page reaches a sheet.
        if (c.firstPage > 1) {
            // The closing quote belongs to the search: without it 品目1 would also match 品目10, which
            // is rightly on page 2.
            EXPECT_EQ(std::string::npos, sink_.pages().front().find("品目1\"")) << sink_.pages().front();
        }
        // Counts the label on each sheet. With a range from page 3, pages 1 and 2 share the first
        // sheet with it, and a label drawn for them as well would be counted three times.
        for (const std::string& sheet : sink_.pages()) {
            std::size_t margins = 0;
            for (std::size_t at = sheet.find("\"欄外\""); at != std::string::npos;
                 at = sheet.find("\"欄外\"", at + 1)) {
                ++margins;
            }
            EXPECT_EQ(1u, margins) << sheet;
        }
    }
}

// The print settings' range and copies as a run takes them: fewer than one copy prints one.
TEST_F(PageOutput, APrintRangeTakesAtLeastOneCopy) {
    const struct {
        int copies;
        const char* begin;
    } cases[] = {
        {3, "begin 2100x2970 portrait \"見積書テスト\" copies 3"},
        {0, "begin 2100x2970 portrait \"見積書テスト\" copies 1"},
        {-2, "begin 2100x2970 portrait \"見積書テスト\" copies 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        sink_ = print::RecordingSink{300, {2480, 3508}, {50, 60}};
        TFrmQr0 form;
        TwoDesignReport report(form);
        form.Printer = &printer_;
        form.MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
        // First page, last page and copies. The 28 rows would fill five pages, so the two sheets
        // expected below show that the range is kept whatever the copies are.
        form.SetPrintRange({2, 3, c.copies});
        report.Run(28);
        EXPECT_EQ(sheetPages(), (std::vector<std::string>{"2", "3"}));
        ASSERT_FALSE(sink_.calls().empty());
        EXPECT_EQ(sink_.calls().front(), c.begin);
    }
}

TEST_F(PageOutput, APreviewRecordsEveryPageAndHandsThemOver) {
    form_.PreviewMode = true;
    form_.QR0.PrinterSettings.FirstPage = 3;  // a printer's range: the preview shows every page
    int shownPages = 0;
    print::Extent size;
    std::filesystem::path folder;
    // The store is there only while this callback runs, so whatever the test wants to know is
    // copied out here. The value returned ends up in the form's Tag.
    form_.ShowPreview = [&](const print::PreviewStore& pages) {
        shownPages = pages.pageCount();
        size = pages.page(0).size;
        folder = pages.folder();
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(1, progress_.dismissed) << "the progress dialog goes before the preview";
        return 0;
    };
    report_.Run(28);
    EXPECT_EQ(5, shownPages);
    EXPECT_EQ((print::Extent{794, 1123}), size);  // A4 at 96 dpi
    EXPECT_EQ(0, form_.Tag);
    // The form lets go of the progress once it has dismissed it; a later run on the same form
    // would need it set again.
    EXPECT_EQ(nullptr, form_.Progress);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the pages go when the preview closes";

    // Closed with its print button: the dialog prints the same report again.
    TFrmQr0 again;
    TwoDesignReport report(again);
    again.Printer = &printer_;
    again.PreviewMode = true;
    again.PreviewRoot = form_.PreviewRoot;
    again.ShowPreview = [](const print::PreviewStore&) { return printing::kPrintFromPreview; };
    report.Run(3);
    EXPECT_EQ(printing::kPrintFromPreview, again.Tag);
}

TEST_F(PageOutput, EnterOrSpaceCancelsAndNothingIsShownOrPrinted) {
    // A preview run: cancelled at the second check (the first detail row).
    form_.PreviewMode = true;
    bool shown = false;
    form_.ShowPreview = [&](const print::PreviewStore&) {
        shown = true;
        return 0;
    };
    progress_.cancelAtCheck = 2;
    report_.Run(13);
    EXPECT_EQ(printing::kRunCancelled, form_.Tag);
    EXPECT_FALSE(shown);
    EXPECT_EQ(0, progress_.dismissed);
    // is_empty throws for a folder that does not exist, so the preview root itself must still be
    // there.
    EXPECT_TRUE(std::filesystem::is_empty(form_.PreviewRoot)) << "a cancelled run keeps no pages";

    // A printer run: cancelled on page 2, its job is abandoned.
    TFrmQr0 printerRun;
    TwoDesignReport report(printerRun);
    FakeProgress progress;
    // Page 1 uses five checks, one for the page and four for its rows, and page 2 starts with the
    // sixth. The seventh is therefore its first row, item 5, which must not be drawn.
    progress.cancelAtCheck = 7;
    printerRun.Printer = &printer_;
    printerRun.Progress = &progress;
    printerRun.MakePrinterSink = [this] { return std::make_unique<SharedSink>(sink_); };
    report.Run(13);
    EXPECT_EQ(printing::kRunCancelled, printerRun.Tag);
    EXPECT_EQ("abort", sink_.calls().back());
    EXPECT_EQ(std::string::npos, sink_.pages().back().find("品目5\"")) << "nothing drawn after the cancel";
}

// Plays a cancel that arrives outside the page loop. The job is gone and PageCanvas is null, yet
// the loop may still go on to print a band and end the page and the run, and these calls have to
// do no harm. The sink sees abort twice, once from AbortPrinterJob and once from the calls after
// it.
TEST_F(PageOutput, TheCancelButtonAbortsAPrinterJob) {
    form_.BeginRun();
    form_.AbortPrinterJob();
    form_.Tag = printing::kRunCancelled;
    EXPECT_EQ(nullptr, form_.PageCanvas);
    form_.PrintBand(form_.QRBand1, 1, 0, 1);
    form_.EndPage();
    form_.EndRun();
    EXPECT_EQ(
        (std::vector<std::string>{"begin 2100x2970 portrait \"見積書テスト\" copies 1", "abort", "abort"}),
        sink_.calls());
}

TEST_F(PageOutput, AStoreThatCannotBeMadeFailsBeforeAnyDrawing) {
    // A folder cannot be made below a plain file, so creating the preview store is bound to fail.
    writeBytes(dir_ / "file", "not a folder");
    form_.PreviewMode = true;
    form_.PreviewRoot = (dir_.path() / "file" / "preview").string();
    EXPECT_THROW(form_.BeginRun(), print::PageOutputError);
    EXPECT_FALSE(form_.Running());
    EXPECT_EQ(nullptr, form_.PageCanvas);
}

TEST_F(PageOutput, TheReportAsAPdfFile) {
    form_.PreviewMode = true;
    form_.ImageFileOutput = true;
    form_.ImageFileName = (dir_.path() / "見積.pdf").string();
    writeBytes(form_.ImageFileName, "an older file");
    std::vector<std::string> boxes;
    // Answers the message boxes for as long as it lives, so it has to be there before the run
    // starts.
    const testsupport::AnsweredBoxes answered([&](const ui::Message& m) {
        boxes.push_back(m.text);
        return ui::Answer::Ok;
    });
    report_.Run(13);
    EXPECT_EQ(std::vector<std::string>{"印刷ｲﾒｰｼﾞを保存しました。\r\n" + form_.ImageFileName}, boxes);
    EXPECT_EQ("3", testsupport::PdfInfoValue(form_.ImageFileName, "Pages"));
    EXPECT_EQ("見積書テスト", testsupport::PdfInfoValue(form_.ImageFileName, "Title"));
    const std::string text = testsupport::PdfPlainText(form_.ImageFileName);
    for (const char* caption :
         {"見積書", "見積書（続き）", "品名", "金額", "小計", "品目1", "品目13", "13000", "3ページ"}) {
        EXPECT_NE(std::string::npos, text.find(testsupport::PlainText(caption))) << caption << " in " << text;
    }
    // Lists the whole folder, so neither a temporary file nor a preview folder may remain next to
    // the PDF.
    EXPECT_EQ((std::vector<std::filesystem::path>{form_.ImageFileName}), [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            files.push_back(e.path());
        }
        return files;
    }()) << "nothing left beside the file";
}

TEST_F(PageOutput, AFailingPdfWriteLeavesTheOldFileAndSaysSo) {
    form_.PreviewMode = true;
    form_.ImageFileOutput = true;
    form_.ImageFileName = (dir_.path() / "old.pdf").string();
    writeBytes(form_.ImageFileName, "the old file");

    // No room for more than a few kilobytes: the write fails as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write return an error that the code under test can report.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, or the old value could not be set
    // again afterwards.
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    bool failed = false;
    // Caught by hand so that the message can be checked and the limit and the signal are put back
    // before the test reads files again.
    try {
        report_.Run(13);
    } catch (const print::PageOutputError& e) {
        failed = true;
        EXPECT_NE(std::string::npos, std::string(e.what()).find("old.pdf")) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(form_.Running());
    // The old content must survive whole, so the new PDF may not be written over it in place.
    EXPECT_EQ("the old file", readBytes(form_.ImageFileName));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        ++files;
    }
    EXPECT_EQ(1u, files) << "no part-written file left beside it";
}

}  // namespace

namespace {

// The real print path on the PDF-file printer as the current printer (the printer a machine
// without printers has), with the save question answered by the test. The printer and the boxes
// are as they were afterwards.
class PdfFilePrinter : public ::testing::Test {
protected:
    // The current printer's name and file are noted before chooseFile changes them. No sink
    // factory is set on the form, so its runs take the path to the real current printer.
    PdfFilePrinter() {
        testsupport::EnsureApplication("test_printing");
        QPrinter& printer = print::currentPrinter();
        savedName_ = print::printerName(printer);
        savedFile_ = printer.outputFileName();
        chooseFile({});
        form_.Printer = &page_;
        form_.Progress = &progress_;
        boxAnswers_.emplace([this](const ui::Message& m) {
            boxes_.push_back(m.text);
            return ui::Answer::Ok;
        });
        // answer_ is read when the question comes up, so a test can change it between two runs.
        boxAnswers_->answerSaveFiles([this](const ui::SaveFileRequest& r) {
            asked_.push_back(r);
            return answer_;
        });
    }
    ~PdfFilePrinter() override {
        boxAnswers_.reset();
        QPrinter& printer = print::currentPrinter();
        printer.setOutputFileName(savedFile_);
        print::selectPrinter(printer, savedName_);
    }

    // The file chosen in the printer set-up; empty: none.
    static void chooseFile(const QString& file) {
        // Choosing the printer must leave the file set before it alone, which the last check makes
        // sure of. A failed ASSERT returns from this helper only and does not stop the test that
        // called it.
        QPrinter& printer = print::currentPrinter();
        printer.setOutputFileName(file);
        ASSERT_TRUE(print::selectPrinter(printer, print::kPdfPrinterName));
        ASSERT_EQ(file, printer.outputFileName());
    }

    // Folders are listed as well as files, at every depth. Sorted because a directory is read in
    // no particular order, while tests compare with a fixed list.
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
            found.push_back(e.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Fits a run of 13 rows only: three pages, and the last row's amount is 13 * 1000.
    static void expectReportIn(const std::filesystem::path& pdf) {
        EXPECT_EQ("3", testsupport::PdfInfoValue(pdf, "Pages"));
        const std::string text = testsupport::PdfPlainText(pdf);
        for (const char* caption : {"見積書", "品名", "品目1", "品目13", "13000", "3ページ"}) {
            EXPECT_NE(std::string::npos, text.find(testsupport::PlainText(caption)))
                << caption << " in " << text;
        }
    }

    TempDir dir_;
    A4Printer page_;
    FakeProgress progress_;
    TFrmQr0 form_;
    TwoDesignReport report_{form_};
    // Where the save question is answered to; empty, it stands for a cancelled question.
    std::optional<std::string> answer_;
    std::vector<ui::SaveFileRequest> asked_;
    std::vector<std::string> boxes_;

private:
    std::string savedName_;
    QString savedFile_;
    // Optional so that the destructor can end the answering first, before it restores the printer.
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

TEST_F(PdfFilePrinter, WithoutAFileItAsksWhereAndWritesTheReport) {
    const std::filesystem::path folder = dir_.path() / "見積";
    std::filesystem::create_directory(folder);
    answer_ = (folder / "答え.pdf").string();
    report_.Run(13);

    EXPECT_EQ(0, form_.Tag);
    // The file written is named once it is complete, the progress gone.
    EXPECT_EQ(std::vector<std::string>{"印刷ｲﾒｰｼﾞを保存しました。\r\n" + *answer_}, boxes_);
    EXPECT_EQ(nullptr, form_.Progress);
    ASSERT_EQ(1U, asked_.size());
    const std::filesystem::path first(asked_[0].initialPath);
    EXPECT_EQ("見積書テスト.pdf", first.filename().string()) << "the job's title";
    EXPECT_EQ(std::filesystem::current_path(), first.parent_path()) << "the estimate folder";
    EXPECT_NE(std::string::npos, asked_[0].filter.find("*.pdf"));
    expectReportIn(*answer_);
    EXPECT_EQ(std::vector<std::filesystem::path>({folder, *answer_}), files()) << "nothing left beside it";

    // The next print asks again, in the folder last chosen; a title no file name can hold is mended.
    TFrmQr0 next;
    TwoDesignReport nextReport(next);
    next.Printer = &page_;
    // The slash and the colon both become underscores in the proposed name. The folder proposed
    // with it comes from the previous answer, although this is a new form, so it is not the form
    // that remembers it.
    next.QR0.ReportTitle = "見積/一覧:1";
    answer_ = (folder / "次.pdf").string();
    nextReport.Run(2);
    ASSERT_EQ(2U, asked_.size());
    EXPECT_EQ(folder / "見積_一覧_1.pdf", std::filesystem::path(asked_[1].initialPath));
    // Two rows fit on the first page.
    EXPECT_EQ("1", testsupport::PdfInfoValue(*answer_, "Pages"));
}

// A run with a file title of its own (a purchase order naming its supplier) proposes that name; the
// job keeps its title.
TEST_F(PdfFilePrinter, AFileTitleNamesTheFileAsked) {
    form_.QR0.ReportTitle = "A-001：発注書";
    // Used for the proposed file name in place of ReportTitle, which still goes into the PDF as
    // its title.
    form_.QR0.FileTitle = "A-001 鈴木設備 発注書";
    answer_ = (dir_.path() / "注文.pdf").string();
    report_.Run(2);
    ASSERT_EQ(1U, asked_.size());
    EXPECT_EQ("A-001 鈴木設備 発注書.pdf", std::filesystem::path(asked_[0].initialPath).filename().string());
    EXPECT_EQ("A-001：発注書", testsupport::PdfInfoValue(*answer_, "Title"));
}

TEST_F(PdfFilePrinter, ACancelledQuestionCancelsThePrintWithoutAWord) {
    const std::filesystem::path old = dir_.path() / "見積書テスト.pdf";
    writeBytes(old, "an older file");
    answer_ = std::nullopt;
    // A cancelled question is no error: the run returns normally, and only Tag tells the caller
    // that nothing was printed.
    EXPECT_NO_THROW(report_.Run(13));

    EXPECT_EQ(1U, asked_.size());
    EXPECT_EQ(printing::kRunCancelled, form_.Tag);
    // The call to front() is evaluated only if the check fails, so it is not reached with an empty
    // list.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(std::vector<std::filesystem::path>{old}, files()) << "nothing written";
    // A full run of 13 rows would have shown pages 2 and 3 here.
    EXPECT_TRUE(progress_.shown.empty()) << "no page drawn";
}

// The set-up dialog offers no file for its PDF printer, which every print asks for: it chooses the
// printer, and every print after it asks where, never replacing a file unasked.
TEST_F(PdfFilePrinter, TheSetUpChoosesThePrinterNotAFile) {
    const std::filesystem::path older = dir_.path() / "設定.pdf";
    writeBytes(older, "an older file");
    std::vector<std::string> offered;
    // PrinterSetup blocks in its modal dialog, so the check is queued beforehand and runs from the
    // dialog's own event loop.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QWidget* w : dialog->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<const QLabel*>(w);
            // Looks for the label in Japanese and in English, so the check works with or without a
            // translation loaded.
            const bool fileLabel =
                label != nullptr && (label->text().contains(QStringLiteral("出力ファイル")) ||
                                     label->text().contains(QStringLiteral("Output")));
            const bool fileField = w->objectName() == QStringLiteral("filename") ||
                                   w->objectName() == QStringLiteral("fileBrowser");
            // Hidden fields are allowed; only those the user could see count as offered.
            if (w->isVisible() && (fileLabel || fileField)) {
                offered.push_back(w->objectName().toStdString());
            }
        }
        // Closes the dialog as its print button would, which makes PrinterSetup return true.
        dialog->accept();
    });
    printing::PrintRangeSettings range;
    ASSERT_TRUE(printing::PrinterSetup(nullptr, range));
    EXPECT_TRUE(offered.empty()) << offered.front();
    EXPECT_EQ(print::printerName(print::currentPrinter()), print::kPdfPrinterName);
    EXPECT_TRUE(print::currentPrinter().outputFileName().isEmpty());

    // Two runs on two forms, each with an answer of its own, show that the first answer does not
    // stay on as the printer's file for the second.
    answer_ = (dir_.path() / "一回目.pdf").string();
    report_.Run(13);
    TFrmQr0 next;
    TwoDesignReport nextReport(next);
    next.Printer = &page_;
    answer_ = (dir_.path() / "二回目.pdf").string();
    nextReport.Run(13);

    ASSERT_EQ(2U, asked_.size()) << "each print asks";
    EXPECT_EQ(dir_.path(), std::filesystem::path(asked_[1].initialPath).parent_path())
        << "the folder last used";
    EXPECT_EQ(boxes_, (std::vector<std::string>{
                          "印刷ｲﾒｰｼﾞを保存しました。\r\n" + (dir_.path() / "一回目.pdf").string(),
                          "印刷ｲﾒｰｼﾞを保存しました。\r\n" + (dir_.path() / "二回目.pdf").string()}))
        << "each file said, nothing else";
    expectReportIn(dir_.path() / "一回目.pdf");
    expectReportIn(dir_.path() / "二回目.pdf");
    EXPECT_EQ(readBytes(older), "an older file");
}

}  // namespace
