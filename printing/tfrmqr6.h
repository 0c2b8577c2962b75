// The purchase order (発注書): the item rows of the estimate window's material grid, which the window
// has limited to one supplier, with that supplier in the page header, running row numbers, each
// row's category and running totals in the page footer, through a report layout.
#pragma once

#include <cstdint>

#include "printing/materialreport.h"
#include "printing/tfrmqr0.h"

namespace printing {

// One run per form: the host sets the output, loads the layout and calls PrintPages; Tag tells the
// outcome. The grid is read, never changed; it and its supplier table must outlive the form.
class TFrmQr6 : public TFrmQr0 {
public:
    explicit TFrmQr6(const MaterialGrid& grid);

    // The grid row looked at next; 1 when the form is created.
    std::int32_t GridRow = 1;
    // The number item 024 prints on the next row; 1 at the start of a run.
    std::int32_t RowNumber = 1;
    // The category of the last heading row passed; 0 at the start and after a subtotal.
    std::int16_t CurrentCategory = 0;
    // Sums over the rows printed so far.
    OrderTotalSums OrderTotals;

    void FormCreate();
    // The page loop: headings and rows without code take no row and start no page; the last page
    // is filled up with empty rows. Throws ReportDataError for a cell, heading code or supplier text
    // that cannot be read, print::PageOutputError when the output cannot be had.
    void PrintPages();
    void PrintPageHeader(long double top);
    void PrintDetailRow(long double top);
    void FillDetailLabels();
    void PrintPageFooter(long double top);
    void FillRunningTotals();

private:
    // Passes over grid row GridRow when it is a heading (taking its category) or has no code; true
    // when it did.
    bool PassNonItemRow();

    const MaterialGrid& grid_;
};

}  // namespace printing
