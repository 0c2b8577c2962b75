/*
 * Reads a printer's papers into a list and sets one back by index; Choose checks the index against
 * what the last Refresh stored, so before a Refresh it refuses every index.
 */
#include "printing/printerpapers.h"

#include <QPageSize>
#include <QPrinter>

namespace printing {

PrinterPaperList::PrinterPaperList(const print::PrinterCatalog& catalog, QPrinter& printer)
    : catalog_(catalog), printer_(printer) {}

void PrinterPaperList::Refresh() {
    name_ = print::printerName(printer_);
    papers_ = catalog_.paperSizes(name_);
    const int current = printer_.pageLayout().pageSize().id();
    // Reset first: a current paper that the new list lacks must leave no index from the old one.
    selected_ = -1;
    for (std::size_t i = 0; i < papers_.size(); ++i) {
        if (papers_[i].id == current) {
            selected_ = static_cast<int>(i);
            break;
        }
    }
}

bool PrinterPaperList::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(papers_.size())) {
        return false;
    }
    printer_.setPageSize(
        QPageSize(static_cast<QPageSize::PageSizeId>(papers_[static_cast<std::size_t>(index)].id)));
    selected_ = index;
    return true;
}

}  // namespace printing
