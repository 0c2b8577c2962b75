// The printer name and paper list of the print dialogs: a label and a drop-down list kept in step
// with a PrinterPaperList.
#pragma once

#include <QPageSize>
#include <memory>

#include "printing/printerpapers.h"

class QComboBox;
class QLabel;
class QPrinter;

namespace printing {

class PrinterPaperBox {
public:
    // The dialog's own label and list (they outlive the box). Without a catalog the machine's
    // printers, without a printer the program's current printer.
    PrinterPaperBox(QLabel& name, QComboBox& papers, const print::PrinterCatalog* catalog = nullptr,
                    QPrinter* printer = nullptr);
    ~PrinterPaperBox();
    PrinterPaperBox(const PrinterPaperBox&) = delete;
    PrinterPaperBox& operator=(const PrinterPaperBox&) = delete;

    // Fills the label and the list from the printer (ShowPrinterPapers).
    void Show();
    // The user chose the entry at `index` (cPNameChange).
    void Change(int index);
    // Chooses the paper of that QPageSize id as if the user had; false, changing nothing, when the
    // printer does not offer it.
    bool ChoosePaper(int pageSizeId);

    // The printer's paper now, and that paper put back on the printer (whether the list offers it
    // or not), the list showing it.
    QPageSize CurrentPaper() const;
    void RestorePaper(const QPageSize& paper);

    const PrinterPaperList& List() const { return *list_; }

private:
    QLabel& name_;
    QPrinter& printer_;
    QComboBox& papers_;
    std::unique_ptr<print::PrinterCatalog> ownCatalog_;
    std::unique_ptr<PrinterPaperList> list_;
};

}  // namespace printing
