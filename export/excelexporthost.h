#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "export/exporthost.h"
#include "export/tfrexpexl.h"

// The spreadsheet export dialog on an estimate window: what the dialog reads of the window (its
// key, caption, customer, number, own company and the texts of its date edits), the main window's
// save dialog, the work folder and the data module.
namespace exports {

class MisExcelExportHost : public ExcelExportHost {
public:
    MisExcelExportHost(ExportHost& window, core::TFrmDbm* dbm);

    std::filesystem::path workFolder() const override;
    std::optional<std::string> chooseFile(const ExcelFileRequest& request) override;
    ExcelEstimateWindow estimateWindow() const override;
    core::TFrmDbm* dataModule() const override { return dbm_; }

private:
    ExportHost& window_;
    core::TFrmDbm* dbm_;
};

// The estimate window's ｴｸｾﾙﾌｧｲﾙ出力 once its edits are posted: TFrExpExl on `window`, created
// with its saved settings, shown modally and freed. Without a spreadsheet writer nothing is shown
// but the message.
void ShowExcelExportDialog(ExportHost& window, core::TFrmDbm* dbm);

}  // namespace exports
