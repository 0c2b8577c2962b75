/*
 * Keeps a dialog's label and drop-down list in step with the PrinterPaperList that holds the
 * choice. Show refreshes that list and refills the widgets from it, while Change and ChoosePaper
 * pass a choice to it. Widget rows and Papers() share the same order, so an index means the same
 * paper in both.
 */
#include "printing/printerpaperbox.h"

#include <QComboBox>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QSignalBlocker>

#include "platform/ui/qtconvert.h"

namespace printing {

PrinterPaperBox::PrinterPaperBox(QLabel& name, QComboBox& papers, const print::PrinterCatalog* catalog,
                                 QPrinter* printer)
    : name_(name), papers_(papers), printer_(printer != nullptr ? *printer : print::currentPrinter()) {
    if (catalog == nullptr) {
        // ownCatalog_ is declared before list_, so it is destroyed after the list built on it.
        ownCatalog_ = std::make_unique<print::SystemPrinters>();
        catalog = ownCatalog_.get();
    }
    list_ = std::make_unique<PrinterPaperList>(*catalog, printer_);
}

PrinterPaperBox::~PrinterPaperBox() = default;

void PrinterPaperBox::Show() {
    list_->Refresh();
    name_.setText(ui::qs(list_->PrinterName()));
    // Refilling would otherwise emit index changes, which a connected handler could take for the
    // user's choice.
    const QSignalBlocker block(&papers_);
    papers_.clear();
    for (const print::PaperSize& p : list_->Papers()) {
        papers_.addItem(ui::qs(p.name));
    }
    papers_.setCurrentIndex(list_->Selected());
}

void PrinterPaperBox::Change(int index) {
    list_->Choose(index);
}

bool PrinterPaperBox::ChoosePaper(int pageSizeId) {
    const std::vector<print::PaperSize>& papers = list_->Papers();
    for (std::size_t i = 0; i < papers.size(); ++i) {
        if (papers[i].id == pageSizeId) {
            const int index = static_cast<int>(i);
            // Choose is called directly because the blocked signals below will not report the new
            // index.
            list_->Choose(index);
            const QSignalBlocker block(&papers_);
            papers_.setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

QPageSize PrinterPaperBox::CurrentPaper() const {
    return printer_.pageLayout().pageSize();
}

void PrinterPaperBox::RestorePaper(const QPageSize& paper) {
    printer_.setPageSize(paper);
    Show();
}

}  // namespace printing
