/*
 * Prints a material grid held in memory, one detail band for each grid row. GridRow is the shared
 * cursor: PrintPages raises it after a row is drawn and FillDetailLabels reads it to choose the
 * data. The first page uses page kind 1, later pages kind 2.
 */
#include "printing/tfrmqr2.h"

#include "printing/numberitems.h"

namespace printing {

TFrmQr2::TFrmQr2(const MaterialGrid& grid) : grid_(grid) {
    FormCreate();
}

// Printing starts at Rows[1], and LastRow() is the last index to print, not a count.
void TFrmQr2::FormCreate() {
    // The base form's creation has run in its constructor.
    GridRow = 1;
}

void TFrmQr2::PrintPages() {
    PageKind = 1;
    LastItemName = "?";
    BeginRun();
    const int lastRow = grid_.LastRow();
    bool firstPage = true;
    while (GridRow <= lastRow && !CancelCheck()) {
        if (PastPrintRange()) {
            break;
        }
        // Later pages without rows would never reach the end of the grid.
        if (!firstPage && DetailRows[2] <= 0) {
            break;
        }
        if (!firstPage) {
            StartNextPage();
        }
        PageKind = firstPage ? 1 : 2;
        const PageDesigns d = DesignsOfPage(*this);
        const long double margin = QR0.Page.TopMargin;
        PrintPageHeader(margin);
        long double top =
            margin + BandHeights[kPageHeaderSlot][d.header] + BandHeights[kColumnHeaderSlot][d.title];
        // Unless cancelled, a page gets its full number of rows, with blank ones past the grid's
        // end. With 5 grid rows and 4 rows on each page, two pages print and GridRow ends at 9.
        for (int row = 0; row < DetailRows[PageKind]; ++row) {
            if (CancelCheck()) {
                break;
            }
            PrintDetailRow(top);
            ++GridRow;
            top += BandHeights[kDetailSlot][d.detail];
        }
        PrintPageFooter(top);
        EndPage();
        firstPage = false;
    }
    EndRun();
}

void TFrmQr2::PrintPageHeader(long double top) {
    LastItemName = "?";
    FillPageNumbers(*this);
    DrawMaterialHeader(*this, top);
}

void TFrmQr2::PrintDetailRow(long double top) {
    FillDetailLabels();
    const int r = DesignsOfPage(*this).detail;
    DrawClippedBand(*this, QRBand2, 2, r, top, BandHeights[kDetailSlot][r]);
}

void TFrmQr2::FillDetailLabels() {
    // Clearing comes first so that rows past the grid's end print blank instead of repeating the
    // last values.
    BlankDetailLabels(*this);
    if (GridRow > grid_.LastRow()) {
        return;
    }
    const MaterialGridRow& row = grid_.Rows[static_cast<std::size_t>(GridRow)];
    const int r = DesignsOfPage(*this).detail;
    if (auto* code = Find<printables::TZEQRLabel>(ItemLabelName(20 + r, 68))) {
        code->SetCaption(row[kMatCode]);
    }
    FillItemNameLabels(*this, r, row[kMatName]);
    // A summary heading shows its code and name alone.
    if (IsSummaryHeadingRow(row)) {
        return;
    }
    FillGridRowLabels(*this, r, row, GridRow, true);
}

void TFrmQr2::PrintPageFooter(long double top) {
    DrawClippedBand(*this, QRBand2, 3, DesignsOfPage(*this).footer, top, -1);
}

}  // namespace printing
