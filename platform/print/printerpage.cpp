/*
 * Answers layout questions from the printer's page layout at each call and caches nothing, so
 * sizes read after an orientation change already follow it. The full rectangle is used, margins
 * included.
 */
#include "platform/print/printerpage.h"

#include <QPageLayout>
#include <QPrinter>

#include "platform/print/printers.h"

namespace print {

QPrinterPage::QPrinterPage() : printer_(currentPrinter()) {}

bool QPrinterPage::isLandscape() const {
    return printer_.pageLayout().orientation() == QPageLayout::Landscape;
}

double QPrinterPage::pageWidth() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).width();
}

double QPrinterPage::pageHeight() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).height();
}

void QPrinterPage::setLandscape() {
    printer_.setPageOrientation(QPageLayout::Landscape);
}

void QPrinterPage::setPortrait() {
    printer_.setPageOrientation(QPageLayout::Portrait);
}

SheetSize QPrinterPage::sheet() const {
    const QRectF mm = printer_.pageLayout().fullRect(QPageLayout::Millimeter);
    // Millimetres to tenths: an upright A4 sheet of 210 x 297 becomes 2100 x 2970.
    return {mm.width() * 10, mm.height() * 10};
}

}  // namespace print
