/*
 * Puts windows around RunEstimateReport: a progress dialog is shown first, then callbacks let the
 * run link its form to that dialog, warn of pictures left out and open the preview.
 */
#include "printing/reportrunhost.h"

#include <QLabel>
#include <QString>
#include <memory>

#include "platform/ui/messagebox.h"
#include "printing/tfrmpmsg.h"
#include "printing/tfrmprv2.h"

namespace printing {

int RunReportWithProgress(const ReportRunRequest& request, ReportRunTables& tables, QWidget* parent) {
    // Image file output wins: with both settings on, the title says printing, not preview.
    const bool preview = request.Settings.PreviewMode && !request.Settings.ImageFileOutput;
    auto progress = std::make_unique<TFrmPMsg2>(parent);
    progress->setWindowTitle(preview ? QStringLiteral("ﾌﾟﾚﾋﾞｭｰ準備中...") : QStringLiteral("印刷中..."));
    progress->LName->clear();
    progress->Report = nullptr;
    progress->show();
    progress->repaint();

    ReportRunOutput output;
    output.Progress = progress.get();
    output.ShowPreview = [parent](const print::PreviewStore& pages) {
        return ShowPreviewWindow(pages, parent);
    };
    output.FormReady = [&progress, &request](TFrmQr0& form) {
        progress->LName->setText(QString::fromStdString(request.PrinterTitle));
        progress->Report = &form;
        progress->repaint();
    };
    output.PicturesLeftOut = [](const std::vector<std::string>& notes) {
        std::string text = "次の画像は印刷されません。";
        for (const std::string& note : notes) {
            text += "\r\n  " + note;
        }
        ui::messageBox(text, ui::MessageKind::Warning);
    };
    // Locals end in reverse order, so the dialog's pointer to the form is cleared before the
    // dialog is freed, after a return and a throw alike.
    struct Unlink {
        TFrmPMsg2& dialog;
        ~Unlink() { dialog.Report = nullptr; }
    } unlink{*progress};
    return RunEstimateReport(request, tables, output);
}

}  // namespace printing
