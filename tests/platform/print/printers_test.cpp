/*
 * Checks how printers are listed, described and selected, leaning on the PDF printer because it is
 * expected in the list on every machine. The query tests ask a SystemPrinters object by printer
 * name, while the selection test changes a QPrinter and reads its state back. The main function
 * sets up the Qt application before the tests run.
 */
#include "platform/print/printers.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>

namespace {

TEST(Printers, PdfPrinterIsAlwaysListedOnceAndLast) {
    const print::SystemPrinters printers;
    const auto names = printers.printerNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), print::kPdfPrinterName);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(print::kPdfPrinterName)), 1);
    const std::string def = printers.defaultPrinterName();
    EXPECT_NE(std::find(names.begin(), names.end(), def), names.end()) << def;
}

TEST(Printers, PdfPrinterPaperSizesInMillimetres) {
    struct Case {
        QPageSize::PageSizeId id;
        double width;
        double height;
    };
    const Case cases[] = {{QPageSize::A4, 210, 297},
                          {QPageSize::A3, 297, 420},
                          {QPageSize::JisB5, 182, 257},
                          {QPageSize::JisB4, 257, 364}};
    const auto sizes = print::SystemPrinters().paperSizes(print::kPdfPrinterName);
    for (const Case& c : cases) {
        const auto it = std::find_if(sizes.begin(), sizes.end(), [&](const print::PaperSize& p) {
            return p.id == static_cast<int>(c.id);
        });
        ASSERT_NE(it, sizes.end()) << c.id;
        // Half a millimetre leaves room for sizes rounded to whole points: A4 is 595 points wide,
        // and 595 * 25.4 / 72 gives 209.9 mm, not 210.
        EXPECT_NEAR(it->widthMm, c.width, 0.5) << it->name;
        EXPECT_NEAR(it->heightMm, c.height, 0.5) << it->name;
        EXPECT_FALSE(it->name.empty());
    }
}

TEST(Printers, ResolutionAndUnknownNames) {
    const print::SystemPrinters printers;
    EXPECT_EQ(printers.resolution(print::kPdfPrinterName), print::kPdfResolution);
    // An empty name is treated as an unknown one, not as a request for the default printer.
    for (const char* name : {"", "no such printer"}) {
        EXPECT_EQ(printers.resolution(name), 0) << name;
        EXPECT_TRUE(printers.paperSizes(name).empty()) << name;
    }
}

TEST(Printers, SelectingPrinters) {
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(print::selectPrinter(printer, print::kPdfPrinterName));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(print::printerName(printer), print::kPdfPrinterName);
    EXPECT_FALSE(print::selectPrinter(printer, "no such printer"));
    // The refused selection must leave the earlier choice in place.
    EXPECT_EQ(print::printerName(printer), print::kPdfPrinterName);

    const auto names = print::SystemPrinters().printerNames();
    const std::string current = print::printerName(print::currentPrinter());
    EXPECT_NE(std::find(names.begin(), names.end(), current), names.end()) << current;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QGuiApplication is constructed, so the variable has to be
    // set first. A value given by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
