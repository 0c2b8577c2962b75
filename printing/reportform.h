#pragma once

#include <string>

#include "printing/tfrmqr0.h"

namespace core {
class SettingsRecord;
}  // namespace core
namespace db {
class Table;
}  // namespace db

// What the print dialog's run hands every report form of an estimate: the tables it reads and the
// one call that runs it.
namespace printing {

// The data module's tables as the run has prepared them for the report.
struct EstimateReportTables {
    db::Table& Ken;  // "M8KENMEI.DB", on the estimate's row
    // "M8KBN.DB": ordered as the settings say, ranged to the estimate and filtered to the items
    // to print, on the first of them.
    db::Table& Kbn;
    db::Table& Mei;  // "M8MEISAI.DB", primary index; the report ranges it as it goes
    db::Table& Prh;  // "M8PRH.db", open
    db::Table& Hat;  // "M6HAT.db", open
    const core::SettingsRecord& Settings;
    std::string MisNo;
};

// A layout-driven report of the current estimate.
class EstimateReportForm : public TFrmQr0 {
public:
    explicit EstimateReportForm(const EstimateReportTables& tables) : Tables(tables) {}
    ~EstimateReportForm() override = default;

    // The page loop: prints or previews every page. Tag tells the outcome afterwards: 0 done,
    // kRunCancelled, kPrintFromPreview.
    virtual void PrintPages() = 0;

protected:
    const EstimateReportTables& Tables;
};

}  // namespace printing
