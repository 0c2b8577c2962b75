/*
 * Connects the spreadsheet export dialog to an open estimate window. The dialog asks the host for
 * the work folder, a file name and a snapshot of the estimate's values, and the host answers from
 * the window, its document and the main window. The entry function checks for a spreadsheet
 * program before building either object.
 */
#include "export/excelexporthost.h"

#include "core/tfrmdbm.h"
#include "estimate/misdocument.h"
#include "estimate/mismainwindow.h"
#include "export/excelinstalled.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"

namespace exports {

MisExcelExportHost::MisExcelExportHost(ExportHost& window, core::TFrmDbm* dbm) : window_(window), dbm_(dbm) {}

std::filesystem::path MisExcelExportHost::workFolder() const {
    const docfiles::WorkTables tables = window_.document().workTables();
    return tables.session.resolveFolder(tables.database);
}

std::optional<std::string> MisExcelExportHost::chooseFile(const ExcelFileRequest& request) {
    // The folder and the name as every export proposes them; the name the dialog asks for only
    // where the estimate has none.
    estimate::SaveAsRequest save = window_.document().ExportRequest("." + request.defaultExtension);
    save.filter = request.filter;
    save.defaultExtension = request.defaultExtension;
    return window_.mainWindow().chooseSaveAsName(save);
}

ExcelEstimateWindow MisExcelExportHost::estimateWindow() const {
    estimate::MisDocument& document = window_.document();
    ExcelEstimateWindow w;
    w.misNo = document.key();
    w.caption = document.Caption;
    w.dateText = window_.shownSubmissionDate();
    db::Table& ken = document.TblKen;
    // With the table closed or empty, the customer, number and company code keep the defaults of
    // the struct.
    if (ken.active() && !ken.isEmpty()) {
        w.fTei1 = ken.field("fTei1").asString();
        w.fTei2 = ken.field("fTei2").asString();
        w.fKeisyo = ken.field("fKeisyo").asString();
        w.fMisNo2 = ken.field("fMisNo2").asString();
        w.fSyaCD = ken.field("fSyaCD").asInteger();
    }
    return w;
}

void ShowExcelExportDialog(ExportHost& window, core::TFrmDbm* dbm) {
    if (!IsExcelInstalled()) {
        ui::messageBox("\r\nエクセルがインストールされていません。", ui::MessageKind::Error);
        return;
    }
    // The dialog works through this host, so the host is declared first and thereby destroyed
    // last.
    MisExcelExportHost host(window, dbm);
    TFrExpExl dialog(host, window.window());
    dialog.FormCreate();
    window.runDialog(dialog);
}

}  // namespace exports
