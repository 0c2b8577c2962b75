#include "printing/printersetup.h"

#include <QAbstractPrintDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/print/printers.h"
#include "printing/printrange.h"

namespace printing {

namespace {

// Half the dialog's usual size: it opens centred on the screen, not over the caller's corner.
constexpr int kPrinterDialogHalfWidth = 259;
constexpr int kPrinterDialogHalfHeight = 268;

}  // namespace

bool PrinterSetup(QWidget* parent, PrintRangeSettings& range) {
    QPrinter& current = print::currentPrinter();
    QPrinter chosen(QPrinter::HighResolution);
    print::selectPrinter(chosen, print::printerName(current));
    chosen.setPageLayout(current.pageLayout());
    chosen.setFromTo(range.FromPage, range.ToPage);
    chosen.setCopyCount(std::max(1, range.Copies));
    if (range.FromPage > 0 || range.ToPage > 0) {
        chosen.setPrintRange(QPrinter::PageRange);
    }

    QPrintDialog dialog(&chosen, parent);
    // The command's own name: the toolkit titles the dialog 印刷, though nothing is printed here.
    dialog.setWindowTitle(QStringLiteral("ﾌﾟﾘﾝﾀ設定"));
    dialog.setMinMax(0, 9999);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // Printing to a file is the PDF-file printer, one of the printers, so that choice stays. Its
    // file is asked for by every print on it: a file named here would never be used, so the dialog
    // offers none.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    const auto hideFileRow = [&dialog] {
        for (const char* fileRow : {"lOutput", "filename", "fileBrowser"}) {
            if (auto* widget = dialog.findChild<QWidget*>(QLatin1String(fileRow))) {
                widget->hide();
            }
        }
    };
    hideFileRow();
    // The dialog shows the row again as it opens and whenever another printer is chosen.
    QTimer::singleShot(0, &dialog, hideFileRow);
    if (auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"))) {
        QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, hideFileRow,
                         Qt::QueuedConnection);
    }
    // The set-up only chooses; nothing is printed from it, so its button does not say 印刷.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
            ok->setText(QStringLiteral("OK"));
        }
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QPoint corner(area.width() / 2 - kPrinterDialogHalfWidth,
                            area.height() / 2 - kPrinterDialogHalfHeight);
        QTimer::singleShot(0, &dialog, [&dialog, corner] { dialog.move(corner); });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    print::selectPrinter(current, print::printerName(chosen));
    if (chosen.outputFormat() == QPrinter::PdfFormat) {
        // The set-up chooses the printer, not a file: the dialog's own default name is dropped, and
        // every print on the PDF-file printer asks for its file. Clearing the name turns a printer
        // to the system's format, so the PDF-file printer is chosen again after it.
        current.setOutputFileName(QString());
        print::selectPrinter(current, print::kPdfPrinterName);
    }
    current.setPageLayout(chosen.pageLayout());
    current.setCopyCount(chosen.copyCount());
    current.setCollateCopies(chosen.collateCopies());
    current.setDuplex(chosen.duplex());
    current.setColorMode(chosen.colorMode());
    const bool pageRange = chosen.printRange() == QPrinter::PageRange;
    range.FromPage = pageRange ? chosen.fromPage() : 0;
    range.ToPage = pageRange ? chosen.toPage() : 0;
    range.Copies = chosen.copyCount();
    return true;
}

}  // namespace printing
