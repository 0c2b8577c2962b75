// The print dialog's host on an estimate window: the window's header and caption, the layout
// slots of the settings, and the runs the dialog asks for on the data module's tables.
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "estimate/coverpage.h"
#include "estimate/materialprint.h"
#include "estimate/tfrmmis.h"
#include "platform/db/table.h"
#include "platform/ui/qtconvert.h"
#include "printing/materialreport.h"
#include "printing/reportrunhost.h"
#include "printing/tfrmpg1.h"
#include "printing/tfrmqr3.h"

namespace estimate {

namespace {

class MisPrintHost final : public printing::PrintDialogHost {
public:
    explicit MisPrintHost(TFrmMis& window) : window_(window) {}

    db::Table& HeaderTable() override { return window_.TblKen; }
    bool MaterialPageActive() const override { return window_.PgcMis->currentWidget() == window_.Tbs4; }
    std::string WindowCaption() const override { return window_.Caption; }
    std::string OrderSupplierText() const override {
        return window_.CbHat->currentIndex() > 0 ? ui::str(window_.CbHat->currentText()) : std::string();
    }
    void ShowStatusPrintDate(const std::string& text) override {
        if (auto* panel = window_.Tbs1->StBar5->findChild<QLabel*>(QStringLiteral("StBar5Panel2"))) {
            panel->setText(ui::qs(text));
        }
    }
    std::vector<std::string> DefaultSlotNames() override {
        std::vector<std::string> names;
        if (core::FrmDbm != nullptr) {
            const core::SettingsRecord settings(core::FrmDbm->TblDrv);
            for (int n = 1; n <= printing::SlotCount; ++n) {
                names.push_back(settings.fPPat(n));
            }
        }
        return names;
    }
    std::string LayoutFolder() override { return window_.mainWindow().repDir(); }
    printing::PrintRangeSettings& PrtDlg1() override {
        printing::PrintRangeSettings* range = window_.mainWindow().printRange();
        return range != nullptr ? *range : ownRange_;
    }
    void KeepChangedMark(const std::function<void()>& write) override {
        const bool modified = window_.FModified;
        write();
        window_.FModified = modified;
    }
    // The pages of an estimate read in part from a damaged file say so, as its window's title does.
    std::string PageNote() const override {
        return window_.DamagedFile.empty() ? std::string() : std::string(kDamagedPageNote);
    }
    // The dialog has set the range to every page and one copy before it asks.
    bool PrinterSetup() override { return window_.mainWindow().PrinterSetupAllPages(); }
    int RunReport(const printing::ReportRunRequest& request) override {
        if (core::FrmDbm == nullptr) {
            throw std::runtime_error("印刷に使う表が開かれていません");
        }
        core::TFrmDbm& dbm = *core::FrmDbm;
        const core::SettingsRecord settings(dbm.TblDrv);
        printing::ReportRunTables tables{core::EstimateTablePlacesOf(dbm), core::TablePlace::Of(dbm.TblSya),
                                         settings, window_.calcTables(), window_.key()};
        // What the cost details and the material reports read besides the estimate.
        std::optional<printing::CostReportSources> cost;
        std::optional<printing::MaterialGrid> grid;
        std::optional<MaterialGridSummary> summary;
        if (request.ReportKind == '3') {
            cost.emplace(printing::CostReportSourcesOf(dbm));
            tables.Cost = &*cost;
        } else if (request.ReportKind == '2' || request.ReportKind == '5') {
            grid.emplace(MaterialGridOf(window_, request.ReportKind == '5' ? &dbm.TblHat : nullptr));
            summary.emplace(*grid, window_);
            tables.Grid = &*grid;
            tables.Materials = &*summary;
        }
        // The run reads what the window has posted.
        window_.TblKen.refresh();
        return printing::RunReportWithProgress(request, tables, &window_);
    }

private:
    TFrmMis& window_;
    printing::PrintRangeSettings ownRange_;
};

}  // namespace

std::unique_ptr<printing::PrintDialogHost> MakePrintDialogHost(TFrmMis& window) {
    return std::make_unique<MisPrintHost>(window);
}

}  // namespace estimate
