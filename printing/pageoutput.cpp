#include <QPrinter>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/print/pdfsink.h"
#include "platform/print/printerpage.h"
#include "platform/print/printers.h"
#include "platform/print/printersink.h"
#include "platform/print/recordingsink.h"
#include "platform/ui/messagebox.h"
#include "printing/pdfprinterfile.h"
#include "printing/tfrmqr0.h"

// The page output of a report run: where the pages go, the page counters and the end of a run.
namespace printing {
namespace {

// The pages of a run on the current printer. The PDF-file printer writes the file named now,
// through the PDF sink, so the file is written whole or not at all.
// A cancelled question makes `cancelled` true and the pages go nowhere: the run ends as one
// cancelled from its progress dialog, without a word.
std::unique_ptr<print::PageSink> currentPrinterSink(const print::PageSetup& setup,
                                                    const std::string& fileTitle, bool& cancelled,
                                                    std::string& pdfFile) {
    QPrinter& printer = print::currentPrinter();
    if (printer.outputFormat() != QPrinter::PdfFormat) {
        return std::make_unique<print::PrinterSink>(printer);
    }
    if (const std::optional<std::string> file = PdfPrinterFile(fileTitle.empty() ? setup.title : fileTitle)) {
        pdfFile = *file;
        return std::make_unique<print::PdfSink>(*file);
    }
    cancelled = true;
    constexpr int kDiscardDpi = 72;
    const auto pixels = [](double tenthMm) { return static_cast<int>(tenthMm * kDiscardDpi / 254); };
    return std::make_unique<print::RecordingSink>(
        kDiscardDpi, print::Extent{pixels(setup.widthTenthMm), pixels(setup.heightTenthMm)});
}

// The sheet a run is laid out on, as it lies: the layout's own paper in the report's orientation,
// or the printer's paper where the layout leaves the paper to the printer (the print dialog's
// option to print on the printer's paper, or a list drawn for whatever paper the printer has).
print::SheetSize runSheet(const TQRPage& page, bool landscape, const print::PrinterPage& printer) {
    if (page.PaperSize == TQRPaperSize::Default) {
        return printer.sheet();
    }
    const auto width = static_cast<double>(page.Width);
    const auto length = static_cast<double>(page.Length);
    return landscape ? print::SheetSize{length, width} : print::SheetSize{width, length};
}

}  // namespace

void TFrmQr0::BeginRun() {
    ReleaseRun();
    std::unique_ptr<print::QPrinterPage> current;
    print::PrinterPage* printer = Printer;
    if (printer == nullptr) {
        current = std::make_unique<print::QPrinterPage>();
        printer = current.get();
    }
    const bool landscape = QR0.Page.Orientation == TPrinterOrientation::poLandscape;
    if (landscape) {
        printer->setLandscape();
    } else {
        printer->setPortrait();
    }
    // Every kind of output takes this sheet; a printer prints the job on it and keeps its own paper
    // for the runs after.
    const print::SheetSize sheet = runSheet(QR0.Page, landscape, *printer);
    print::PageSetup setup;
    setup.widthTenthMm = sheet.widthTenthMm;
    setup.heightTenthMm = sheet.heightTenthMm;
    setup.orientation = landscape ? print::Orientation::Landscape : print::Orientation::Portrait;
    setup.title = QR0.ReportTitle;
    setup.copies = QR0.PrinterSettings.Copies;

    std::unique_ptr<print::PreviewStore> store;
    std::unique_ptr<print::PageSink> sink;
    bool cancelled = false;
    std::string pdfFile;
    if (!PreviewMode) {
        sink = MakePrinterSink ? MakePrinterSink()
                               : currentPrinterSink(setup, QR0.FileTitle, cancelled, pdfFile);
    } else if (ImageFileOutput) {
        sink = std::make_unique<print::PdfSink>(ImageFileName);
        pdfFile = ImageFileName;
    } else {
        store = std::make_unique<print::PreviewStore>(
            PreviewRoot.empty() ? print::PreviewStore::defaultRoot() : std::filesystem::path(PreviewRoot));
        sink = std::make_unique<print::PreviewSink>(*store, kPreviewDpi);
    }
    sink->begin(setup);
    if (cancelled) {
        Tag = kRunCancelled;
    }
    store_ = std::move(store);
    sink_ = std::move(sink);
    pdfFile_ = std::move(pdfFile);

    const print::Extent size = sink_->pageSize();
    const print::Point offset = sink_->physicalOffset();
    PageWidth = size.width;
    PageHeight = size.height;
    PageOffsetX = offset.x;
    PageOffsetY = offset.y;
    DpiX = sink_->dpiX();
    DpiY = sink_->dpiY();
    SectionPageNo = 1;
    PageNo = 1;
    PageCanvas = &sink_->canvas();
    FillPageWhite();
}

void TFrmQr0::FillPageWhite() {
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    PageCanvas->fillRect({0, 0, PageWidth, PageHeight});
}

bool TFrmQr0::CancelCheck() {
    // Qt offers no printer abort procedure that serves the dialog while a page spools, so printer
    // runs are checked here as well.
    if (Tag == 0 && Progress != nullptr && Progress->CancelKeyPressed()) {
        Tag = kRunCancelled;
    }
    return Tag == kRunCancelled;
}

void TFrmQr0::SetPrintRange(const PrintRangeSettings& range) {
    QR0.PrinterSettings.FirstPage = range.FromPage;
    QR0.PrinterSettings.LastPage = range.ToPage;
    QR0.PrinterSettings.Copies = std::max(1, range.Copies);
}

bool TFrmQr0::PastPrintRange() const {
    const int last = QR0.PrinterSettings.LastPage;
    return !PreviewMode && last > 0 && PageNo > last;
}

void TFrmQr0::StartNextPage() {
    // A page before the first to print got nothing; the next page is drawn on the same sheet, so
    // no blank sheet comes out for it.
    if (PreviewMode || QR0.PrinterSettings.FirstPage < PageNo) {
        NewPage();
    }
}

void TFrmQr0::NewPage() {
    if (Tag == kRunCancelled || !sink_) {
        return;
    }
    PageCanvas = nullptr;
    sink_->newPage();
    PageCanvas = &sink_->canvas();
    FillPageWhite();
    if (Progress != nullptr) {
        Progress->ShowPage(PageNo);
    }
}

void TFrmQr0::EndPage() {
    DrawPageLineGrids();
    DrawPageDetailGrids();
    DrawPageLabels();
    DrawPageNote();
    ++SectionPageNo;
    ++PageNo;
}

void TFrmQr0::ReleaseRun() {
    PageCanvas = nullptr;
    sink_.reset();
    store_.reset();
    pdfFile_.clear();
}

void TFrmQr0::EndRun() {
    if (!sink_) {
        return;
    }
    // The run's output goes whatever happens below; the pages of a preview with it.
    struct Release {
        TFrmQr0& form;
        ~Release() { form.ReleaseRun(); }
    } release{*this};

    PageCanvas = nullptr;
    // A first page to print beyond the report's last: every page was drawn on the one sheet that
    // is still blank, and nothing is to come out.
    const bool nothingInRange = !PreviewMode && QR0.PrinterSettings.FirstPage >= PageNo;
    if (Tag == kRunCancelled || nothingInRange) {
        sink_->abort();
        return;
    }
    sink_->finish();
    if (!pdfFile_.empty()) {
        // A file leaves no sheet to see: where it went is said, once the progress has gone.
        if (Progress != nullptr) {
            Progress->Dismiss();
            Progress = nullptr;
        }
        ui::messageBox("印刷ｲﾒｰｼﾞを保存しました。\r\n" + pdfFile_, ui::MessageKind::Information);
        return;
    }
    if (PreviewMode && !ImageFileOutput) {
        if (Progress != nullptr) {
            Progress->Dismiss();
            Progress = nullptr;
        }
        if (ShowPreview && ShowPreview(*store_) == kPrintFromPreview) {
            Tag = kPrintFromPreview;
        }
    }
}

void TFrmQr0::AbortPrinterJob() {
    if (sink_ && !PreviewMode) {
        PageCanvas = nullptr;
        sink_->abort();
    }
}

}  // namespace printing
