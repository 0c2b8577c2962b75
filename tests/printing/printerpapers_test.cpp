// The printer and paper box of the print dialogs over a fake printer catalog and a PDF printer.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <string>
#include <vector>

#include "printing/printerpaperbox.h"
#include "printing/printerpapers.h"
#include "tests/support/application.h"

namespace {

// Offers the PDF printer as its one printer and as the default. Each query returns a copy of
// papers, so a test that edits papers changes what the next query reports.
class FakeCatalog final : public print::PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override { return {std::string(print::kPdfPrinterName)}; }
    std::string defaultPrinterName() const override { return std::string(print::kPdfPrinterName); }
    std::vector<print::PaperSize> paperSizes(std::string_view printer) const override {
        asked.emplace_back(printer);
        return papers;
    }
    int resolution(std::string_view) const override { return 600; }

    std::vector<print::PaperSize> papers{{"B5 (JIS)", QPageSize::JisB5, 182, 257},
                                         {"A4", QPageSize::A4, 210, 297},
                                         {"Letter", QPageSize::Letter, 216, 279}};
    // Names passed to paperSizes, in call order; mutable because that override is const.
    mutable std::vector<std::string> asked;
};

class PrinterPapersTest : public ::testing::Test {
protected:
    // Runs before the first fixture is built; Qt needs the application object before a test may
    // create its label and combo box.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_printerpapers"); }
    // PDF output keeps the tests independent of the printers installed on the machine, and A4
    // gives a known starting paper at index 1 of the catalog.
    PrinterPapersTest() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
    FakeCatalog catalog;
    QPrinter printer;
};

TEST_F(PrinterPapersTest, ListsThePrintersPapersWithItsCurrentPaperSelected) {
    printing::PrinterPaperList list(catalog, printer);
    list.Refresh();
    EXPECT_EQ(list.PrinterName(), print::kPdfPrinterName);
    // Comparing the whole vector also proves that one Refresh asks for the papers exactly once.
    EXPECT_EQ(catalog.asked, std::vector<std::string>{std::string(print::kPdfPrinterName)});
    ASSERT_EQ(list.Papers().size(), 3U);
    EXPECT_EQ(list.Selected(), 1);

    // A3 is not among the catalog's papers, so nothing matches and the selection is -1.
    printer.setPageSize(QPageSize(QPageSize::A3));
    list.Refresh();
    EXPECT_EQ(list.Selected(), -1);
}

TEST_F(PrinterPapersTest, AChosenPaperIsThePrintersPageSize) {
    printing::PrinterPaperList list(catalog, printer);
    list.Refresh();
    EXPECT_TRUE(list.Choose(0));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::JisB5);
    EXPECT_EQ(list.Selected(), 0);
    // Valid indexes are 0 to 2. Both one past the end and -1, a combo box's "no selection", are
    // refused and leave JIS B5 set.
    EXPECT_FALSE(list.Choose(3));
    EXPECT_FALSE(list.Choose(-1));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::JisB5);
}

TEST_F(PrinterPapersTest, TheBoxShowsTheListAndSetsTheChosenPaper) {
    QLabel name;
    QComboBox papers;
    printing::PrinterPaperBox box(name, papers, &catalog, &printer);
    box.Show();
    EXPECT_EQ(name.text().toStdString(), print::kPdfPrinterName);
    ASSERT_EQ(papers.count(), 3);
    EXPECT_EQ(papers.itemText(2).toStdString(), "Letter");
    EXPECT_EQ(papers.currentIndex(), 1);
    box.Change(2);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    // Shown again (after a printer set-up): rebuilt, the new paper selected.
    catalog.papers.pop_back();
    // The printer still holds Letter, which has just left the catalog, so the index becomes -1.
    // Finding Legal at index 2 shows that the old entries were replaced, not added to.
    catalog.papers.push_back({"Legal", QPageSize::Legal, 216, 356});
    box.Show();
    EXPECT_EQ(papers.itemText(2).toStdString(), "Legal");
    EXPECT_EQ(papers.currentIndex(), -1);
}

}  // namespace
