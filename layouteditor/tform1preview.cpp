// The design window's preview and print commands.

#include <QApplication>
#include <QString>

#include "layouteditor/layoutpreview.h"
#include "layouteditor/tform1.h"
#include "layoutfile/layoutrules.h"
#include "platform/ui/hourglass.h"
#include "printing/printersetup.h"
#include "printing/printrange.h"
#include "printing/tfrmprv2.h"

namespace layouteditor {

std::string TForm1::PreviewPictureFolder() const {
    // A layout's pictures lie beside it; a new layout's in the report folder.
    return LayoutPath.empty() ? ReportFolder : folderOf(LayoutPath);
}

void TForm1::SpPreClick(QObject* Sender) {
    int tag = 0;
    {
        ui::HourGlass hourGlass;
        LayoutPreviewRequest request;
        request.Preview = Sender == SpPre;
        // The document's name behind the caption's fixed prefix.
        const QString caption = windowTitle();
        const QString prefix = QString::fromUtf8(kCaptionPrefix);
        request.Title = (caption.startsWith(prefix) ? caption.mid(prefix.size()) : caption).toStdString();
        request.PictureFolder = PreviewPictureFolder();
        request.Copies = PrintCopies;
        request.Prepare = [this](TFrmQr2& form, const std::string& previewFile) {
            form.ShowPreview = [this](const print::PreviewStore& pages) {
                // The pages are ready: the user works in the preview with the ordinary cursor.
                QApplication::setOverrideCursor(Qt::ArrowCursor);
                struct Restore {
                    ~Restore() { QApplication::restoreOverrideCursor(); }
                } restore;
                return printing::ShowPreviewWindow(pages, this);
            };
            if (PreparePreview) {
                PreparePreview(form, previewFile);
            }
        };
        QApplication::processEvents();
        tag = RunLayoutPreview(Layout, request);
        QApplication::processEvents();
    }
    if (tag == printing::kPrintFromPreview) {
        PrintCopies = 1;
        SpPreClick(Print1);
    }
}

void TForm1::Print1Click() {
    // The printer dialog the page design dialog shares, its copies preset to 1.
    PrtDlg1.Copies = 1;
    if (!printing::PrinterSetup(this, PrtDlg1)) {
        return;
    }
    const printing::PrintRangeSettings& range = PrtDlg1;
    struct ResetCopies {
        int& copies;
        ~ResetCopies() { copies = 1; }
    } reset{PrintCopies};
    PrintCopies = range.Copies > 0 ? range.Copies : 1;
    SpPreClick(Print1);
}

}  // namespace layouteditor
