// The material summary report (材料集計表): the estimate window's material grid printed row by row as
// it is shown, through a report layout.
#pragma once

#include <cstdint>

#include "printing/materialreport.h"
#include "printing/tfrmqr0.h"

namespace printing {

// One run per form: the host sets the output, loads the layout and calls PrintPages; Tag tells the
// outcome. The grid is read, never changed; it must outlive the form.
class TFrmQr2 : public TFrmQr0 {
public:
    explicit TFrmQr2(const MaterialGrid& grid);

    // The grid row printed next; 1 when the form is created.
    std::int32_t GridRow = 1;

    void FormCreate();
    // The page loop over every grid row; the last page is filled up with empty rows. Throws
    // ReportDataError for a quantity or price cell that is no number, print::PageOutputError when
    // the output cannot be had.
    void PrintPages();
    void PrintPageHeader(long double top);
    void PrintDetailRow(long double top);
    void FillDetailLabels();
    void PrintPageFooter(long double top);

private:
    const MaterialGrid& grid_;
};

}  // namespace printing
