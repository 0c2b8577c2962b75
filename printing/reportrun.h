#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/amountrows.h"
#include "platform/print/canvas.h"
#include "printing/layoutslots.h"
#include "printing/printrange.h"
#include "printing/reportform.h"

namespace core {
class SettingsRecord;
}  // namespace core
namespace db {
class Table;
}  // namespace db
namespace print {
class PageSink;
class PreviewStore;
class PrinterPage;
}  // namespace print

// One run of an estimate report as the print dialog asks it: the tables made ready for the kind,
// the kind's report form, its layout and its page loop, and the tables put back afterwards.
namespace printing {

class MaterialSummarySource;
class ReportProgress;
struct CostReportTables;
struct MaterialGrid;
struct ReportRunTables;

// One run of a report form as the dialog asks it.
struct ReportRunRequest {
    char ReportKind = '1';
    std::string LayoutFile;  // the slot's file in the layout folder
    int DesignDpi = 96;
    std::string PrinterTitle;  // the window caption + the kind's suffix
    ReportSettings Settings;
    PrintRangeSettings Range;
    bool AllItems = false;  // "全ての工事項目を印刷する"
};

// A report kind whose form this program does not have.
class ReportNotAvailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A layout that cannot print the estimate (a page kind that takes lines has no detail rows).
class LayoutRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a kind's form is made from: the prepared tables, the dialog's request and the run's own
// sources (the cost-detail tables, the material grid).
struct ReportFormSources {
    const EstimateReportTables& Tables;
    const ReportRunRequest& Request;
    const ReportRunTables& Run;
};

// A kind's report form made for one run, and its page loop.
struct MadeReportForm {
    std::unique_ptr<TFrmQr0> Form;
    std::function<void()> PrintPages;
};

// The form of a report kind ('1' estimate, '2' material summary, '3' cost details, '5' purchase
// orders); null for a kind whose form does not exist. A maker throws ReportNotAvailable when the
// run lacks what its form reads.
using ReportFormMaker = MadeReportForm (*)(const ReportFormSources& sources);
ReportFormMaker ReportFormFor(char kind);

// The data module's table objects a run uses.
struct ReportRunTables {
    db::Table& Ken;  // "M8KENMEI.DB"
    db::Table& Kbn;  // "M8KBN.DB"
    db::Table& Mei;  // "M8MEISAI.DB"
    db::Table& Prh;  // "M8PRH.db"
    db::Table& Mem;  // "M6memo.db"
    db::Table& Hat;  // "M6HAT.db"
    db::Table& Sya;  // "M8SYA.db"
    const core::SettingsRecord& Settings;
    core::CalcTables Calc;  // for the print order
    std::string MisNo;
    // The estimate window's material summary for the header items; null: none.
    const MaterialSummarySource* Materials = nullptr;
    // What the cost-detail report reads besides the prepared tables; null: kind '3' cannot run.
    const CostReportTables* Cost = nullptr;
    // The material page's grid as shown, for kinds '2' and '5'; null: they cannot run.
    const MaterialGrid* Grid = nullptr;
};

// What the run's output talks to besides the tables.
struct ReportRunOutput {
    ReportProgress* Progress = nullptr;
    std::function<int(const print::PreviewStore&)> ShowPreview;
    std::function<std::unique_ptr<print::PageSink>()> MakePrinterSink;  // null: the current printer
    print::PrinterPage* Printer = nullptr;                              // null: the current printer
    std::string PreviewRoot;                                            // empty: the cache folder
    // Called once the form exists and has its settings, before its layout is read (the progress
    // dialog links it here).
    std::function<void(TFrmQr0&)> FormReady;
};

// Makes the tables ready for a report of `kind` and puts them back when it goes, whatever happened
// in between: the header on the estimate; the items numbered in print order (settings "fJyun" 0)
// or ordered by item number, ranged to the estimate and filtered to the linked items (and, for the
// estimate unless every item is to print, to those whose print flag is 0); the lines ranged to
// the first item; print headers and memos open, the suppliers as they were.
class PreparedReportTables {
public:
    PreparedReportTables(ReportRunTables& tables, char kind, bool allItems);
    ~PreparedReportTables();
    PreparedReportTables(const PreparedReportTables&) = delete;
    PreparedReportTables& operator=(const PreparedReportTables&) = delete;

    const EstimateReportTables& Tables() const { return context_; }
    // The page designs the printed items chose (`fLayout`), the item table back on its first item.
    std::vector<int> ItemDesigns();

private:
    void restore();

    ReportRunTables& tables_;
    bool hatWasOpen_ = false;
    EstimateReportTables context_;
};

// A dialog's colour (0xRRGGBB, as the colour swatch keeps it) as the pages take it.
print::Color ColourOfRgb(unsigned rgb);

// Runs the report of `request` and returns the form's tag: 0 done, 1 cancelled, 4 print asked from
// the preview. Throws ReportNotAvailable, LayoutRefused, the layout reader's and the output's
// errors; the tables are put back in every case.
int RunEstimateReport(const ReportRunRequest& request, ReportRunTables& tables,
                      const ReportRunOutput& output);

}  // namespace printing
