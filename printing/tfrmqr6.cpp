/*
 * Prints the item rows of a material grid as pages of a report layout. PrintPages walks GridRow
 * through the grid, and each page is a header, the number of rows its page kind holds, and a
 * footer. FillDetailLabels both fills a row's labels and adds the row to OrderTotals, so the
 * footer, filled after the rows, shows the sums up to and including its own page. PrintPages
 * rewinds neither GridRow nor OrderTotals, which is why a form serves a single run.
 */
#include "printing/tfrmqr6.h"

#include <string>

#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "printing/numberitems.h"

namespace printing {

namespace {

// An item the layout has no label for is skipped without an error.
void setOrderLabel(TFrmQr0& form, int prefix, int item, const std::string& text) {
    if (auto* label = form.Find<printables::TZEQRLabel>(ItemLabelName(prefix, item))) {
        label->SetCaption(text);
    }
}

}  // namespace

TFrmQr6::TFrmQr6(const MaterialGrid& grid) : grid_(grid) {
    FormCreate();
}

void TFrmQr6::FormCreate() {
    // The base form's creation has run in its constructor.
    GridRow = 1;
}

// The caller must check GridRow against LastRow first, as the row is indexed here unchecked. One
// call passes at most one row, so callers loop.
bool TFrmQr6::PassNonItemRow() {
    const MaterialGridRow& row = grid_.Rows[static_cast<std::size_t>(GridRow)];
    switch (ClassifyOrderRow(row)) {
        case OrderRowClass::Heading:
            CurrentCategory = HeadingCategory(row, GridRow);
            ++GridRow;
            return true;
        case OrderRowClass::NoCode:
            ++GridRow;
            return true;
        case OrderRowClass::Item:
            break;
    }
    return false;
}

void TFrmQr6::PrintPages() {
    PageKind = 1;
    RowNumber = 1;
    LastItemName = "?";
    BeginRun();
    const int lastRow = grid_.LastRow();
    bool firstPage = true;
    while (GridRow <= lastRow && !CancelCheck()) {
        // No page is started until a row to print exists.
        if (PassNonItemRow()) {
            continue;
        }
        if (PastPrintRange()) {
            break;
        }
        // Later pages without rows would never reach the end of the grid.
        if (!firstPage && DetailRows[2] <= 0) {
            break;
        }
        // Reached only with an item row at hand, so headings at the end of the grid start no
        // further page.
        if (!firstPage) {
            StartNextPage();
        }
        const PageDesigns d = DesignsOfPage(*this);
        const long double margin = QR0.Page.TopMargin;
        PrintPageHeader(margin);
        long double top =
            margin + BandHeights[kPageHeaderSlot][d.header] + BandHeights[kColumnHeaderSlot][d.title];
        int freeRows = DetailRows[PageKind];
        while (freeRows > 0) {
            if (CancelCheck()) {
                break;
            }
            // Past the last row PrintDetailRow still runs, with blank labels: with 10 rows to a
            // page and 3 items left, 7 empty rows follow.
            if (GridRow <= lastRow && PassNonItemRow()) {
                continue;
            }
            PrintDetailRow(top);
            --freeRows;
            top += BandHeights[kDetailSlot][d.detail];
            ++GridRow;
        }
        // A cancel inside the row loop still comes through here, so a begun page gets its footer
        // and is ended.
        PrintPageFooter(top);
        EndPage();
        PageKind = 2;
        firstPage = false;
    }
    EndRun();
}

void TFrmQr6::PrintPageHeader(long double top) {
    LastItemName = "?";
    FillPageNumbers(*this);
    const int code = SupplierCodeOfText(grid_.SupplierText);
    if (grid_.Suppliers != nullptr) {
        db::Table& suppliers = *grid_.Suppliers;
        db::OpenForScope open(suppliers);
        // A supplier without a row leaves both labels as they stand.
        if (suppliers.locate("fCD", db::Value(code))) {
            const int prefix = 10 + DesignsOfPage(*this).header;
            setOrderLabel(*this, prefix, 142, std::to_string(suppliers.field("fCD").asInteger()));
            setOrderLabel(*this, prefix, 143, suppliers.field("fMei").asString());
        }
    }
    DrawMaterialHeader(*this, top);
}

void TFrmQr6::PrintDetailRow(long double top) {
    FillDetailLabels();
    const int r = DesignsOfPage(*this).detail;
    DrawClippedBand(*this, QRBand2, 2, r, top, BandHeights[kDetailSlot][r]);
    ++RowNumber;
}

// Call it once per printed row, since each call on a grid row adds to the totals. Past the last
// row it only blanks the labels.
void TFrmQr6::FillDetailLabels() {
    BlankDetailLabels(*this);
    if (GridRow > grid_.LastRow()) {
        return;
    }
    const MaterialGridRow& row = grid_.Rows[static_cast<std::size_t>(GridRow)];
    const int r = DesignsOfPage(*this).detail;
    const int prefix = 20 + r;
    setOrderLabel(*this, prefix, 24, std::to_string(RowNumber));
    if (CurrentCategory != 0) {
        setOrderLabel(*this, prefix, 67, std::to_string(CurrentCategory));
    }
    setOrderLabel(*this, prefix, 68, row[kMatCode]);
    FillItemNameLabels(*this, r, row[kMatName]);
    // The rows are summaries: item 293 (a line's picture) and 092 have nothing to show and stay
    // blank, as do the estimate layouts' page totals 032-034 and 141 that the footer does not fill.
    FillGridRowLabels(*this, r, row, GridRow, false);
    OrderTotals.Add(row, GridRow);
}

void TFrmQr6::PrintPageFooter(long double top) {
    FillRunningTotals();
    DrawClippedBand(*this, QRBand2, 3, DesignsOfPage(*this).footer, top, -1);
}

void TFrmQr6::FillRunningTotals() {
    const int prefix = 30 + DesignsOfPage(*this).footer;
    for (const auto& [item, text] : RunningTotalTexts(OrderTotals, ReportOptions[4] != 0)) {
        // An item that prints nothing is blanked, so no value of an earlier page stays.
        setOrderLabel(*this, prefix, item, text.empty() ? std::string(" ") : text);
    }
}

}  // namespace printing
