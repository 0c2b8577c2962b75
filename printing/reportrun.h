#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/amountrows.h"
#include "core/estimatereader.h"
#include "platform/print/canvas.h"
#include "printing/layoutslots.h"
#include "printing/materialreport.h"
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

// One run of an estimate report as the print dialog asks it: the estimate's reader for the kind,
// the kind's report form, its layout and its page loop.
namespace printing {

class MaterialSummarySource;
class ReportProgress;
struct CostReportSources;
struct ReportRunTables;

// One run of a report form as the dialog asks it.
struct ReportRunRequest {
    char ReportKind = '1';
    std::string LayoutFile;  // the slot's file in the layout folder
    int DesignDpi = 96;
    std::string PrinterTitle;  // the window caption + the kind's suffix
    std::string FileTitle;     // the name a file of the run is proposed under; empty: PrinterTitle
    ReportSettings Settings;
    PrintRangeSettings Range;
    bool AllItems = false;  // "全ての工事項目を印刷する"
    std::string PageNote;   // a line above every page's top margin; empty: none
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

// What a kind's form is made from: the reader's cursors, the dialog's request and the run's own
// sources (the cost-detail tables, the material grid).
struct ReportFormSources {
    const EstimateReportTables& Tables;
    const ReportRunRequest& Request;
    const ReportRunTables& Run;
    core::EstimateReader& Reader;
};

// A kind's report form made for one run, and its page loop.
struct MadeReportForm {
    // What the form reads besides the reader and the run's sources (the cost details' cursors on
    // the masters, the purchase order's grid on the reader's suppliers); they outlive the form.
    std::vector<std::unique_ptr<db::Table>> OwnTables;
    std::unique_ptr<MaterialGrid> OwnGrid;
    std::unique_ptr<TFrmQr0> Form;
    std::function<void()> PrintPages;
};

// The form of a report kind ('1' estimate, '2' material summary, '3' cost details, '5' purchase
// orders); null for a kind whose form does not exist. A maker throws ReportNotAvailable when the
// run lacks what its form reads.
using ReportFormMaker = MadeReportForm (*)(const ReportFormSources& sources);
ReportFormMaker ReportFormFor(char kind);

// Where a run reads. The run reads the estimate through a core::EstimateReader on cursors of its
// own; the data module's table objects are never moved by it.
struct ReportRunTables {
    core::EstimateTablePlaces Places;
    core::TablePlace Sya;  // "M8SYA.db", the own companies
    const core::SettingsRecord& Settings;
    core::CalcTables Calc;  // for the print order
    std::string MisNo;
    // The estimate window's material summary for the header items; null: none.
    const MaterialSummarySource* Materials = nullptr;
    // What the cost-detail report reads besides the estimate; null: kind '3' cannot run.
    const CostReportSources* Cost = nullptr;
    // The material page's grid as shown, for kinds '2' and '5'; null: they cannot run.
    const MaterialGrid* Grid = nullptr;
};

// The rules of the estimate walk for a report of `kind`: the print order as the settings choose
// it ("fJyun" 0 numbered, else by item number), the linked items, and for the estimate, unless
// every item is to print, only those whose print flag is 0.
core::EstimateReadRules ReportReadRules(const core::SettingsRecord& settings, char kind, bool allItems);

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
    // Told, once the layout is read, of the pictures that print blank (the form's PictureNotes);
    // the run goes on.
    std::function<void(const std::vector<std::string>&)> PicturesLeftOut;
};

// A dialog's colour (0xRRGGBB, as the colour swatch keeps it) as the pages take it.
print::Color ColourOfRgb(unsigned rgb);

// Runs the report of `request` and returns the form's tag: 0 done, 1 cancelled, 4 print asked from
// the preview. Throws ReportNotAvailable, LayoutRefused, the layout reader's and the output's
// errors; the reader's cursors close in every case.
int RunEstimateReport(const ReportRunRequest& request, ReportRunTables& tables,
                      const ReportRunOutput& output);

}  // namespace printing
