// The printer and paper choice that the print dialogs share, without a window: the printer's name,
// the papers it offers, which of them it uses now, and the paper chosen for the next runs.
#pragma once

#include <string>
#include <vector>

#include "platform/print/printers.h"

class QPrinter;

namespace printing {

class PrinterPaperList {
public:
    // Both must outlive the list.
    PrinterPaperList(const print::PrinterCatalog& catalog, QPrinter& printer);

    // Reads the printer's name and, in the printer's order, its papers; the printer's current
    // paper is selected, or none when it is not among them.
    void Refresh();

    const std::string& PrinterName() const { return name_; }
    const std::vector<print::PaperSize>& Papers() const { return papers_; }
    // The index of the selected paper; -1 for none.
    int Selected() const { return selected_; }

    // Sets the paper at `index` as the printer's page size for the rest of the program's run and
    // selects it. False, changing nothing, for an index outside the list.
    bool Choose(int index);

private:
    const print::PrinterCatalog& catalog_;
    QPrinter& printer_;
    std::string name_;
    std::vector<print::PaperSize> papers_;
    int selected_ = -1;
};

}  // namespace printing
