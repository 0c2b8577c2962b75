#pragma once

#include "printing/reportrun.h"

class QWidget;

// A report run of the print dialogs with its windows: the progress dialog during the run and the
// preview window after a preview run.
namespace printing {

// Shows the progress dialog ("ﾌﾟﾚﾋﾞｭｰ準備中..." for a preview, "印刷中..." otherwise), runs the report
// of `request` (RunEstimateReport) with the preview shown in TFrmPrv2, and frees the dialog again
// in every case. Returns the form's tag; throws what the run throws.
int RunReportWithProgress(const ReportRunRequest& request, ReportRunTables& tables, QWidget* parent);

}  // namespace printing
