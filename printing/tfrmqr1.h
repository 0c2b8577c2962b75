// The estimate report (見積書): the report form that prints an estimate through a layout of kind 1.
#pragma once

#include <string>
#include <unordered_map>

#include "core/money.h"
#include "printing/reportform.h"

// The estimate report (見積書): one section per construction item in print order, the whole
// estimate first, each section's pages with their header, detail rows and footer totals; a cover
// page first when the layout's first page takes no rows.
namespace printing {

class TFrmQr1 final : public EstimateReportForm {
public:
    // The tables must stay as they are handed over for the form's life; the item table stands on
    // the first item to print.
    explicit TFrmQr1(const EstimateReportTables& tables);

    // Positions the print headers for the item table's current item.
    void FormCreate();
    void PrintPages() override;
    // Prepares the next section; false when no item is left.
    bool NextSection();
    void SelectPrintHeader();
    // Each fills its band's print items and draws it at `y` (tenths of a millimetre).
    void PrintPageHeader(long double y);
    void PrintDetailRow(long double y);
    void PrintPageFooter(long double y);
    void FillLineLabels();
    void FillFooterLabels();

    core::Money PageAmountTotal;
    core::Money PageListTotal;
    core::Money RunningAmountTotal;
    core::Money RunningListTotal;
    bool BroughtForwardPending = false;
    bool PrintHeaderFound = false;

private:
    // The page kind of the page being drawn.
    int CurrentPageKind() const;
    int CurrentItem();
    bool LastPageOfSection() const { return lineNo_ > lineCount_; }
    // Whether the section's lines have all been printed on earlier rows.
    bool LinesDone() const { return lineNo_ > lineCount_; }
    void SetItemNameLabels(int kouNo);
    void FillItemName(int d);
    void FillPicture(int d);
    std::string AmountFormat(bool footer) const;
    void SetDetail(int d, int item, const std::string& text, const char* suffix = "");
    void SetFooter(int f, int item, const std::string& text);

    // Names of the link lines by the item they link in; built on first use.
    std::unordered_map<int, std::string> linkNames_;
    bool linkNamesRead_ = false;
    int lineNo_ = 1;     // the section's line the next row prints (from 1)
    int lineCount_ = 0;  // lines of the section
};

}  // namespace printing
