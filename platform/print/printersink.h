#pragma once

#include <QPageSize>
#include <QPainter>
#include <memory>
#include <optional>

#include "platform/print/pagesink.h"
#include "platform/print/paintercanvas.h"

class QPrinter;

namespace print {

// Pages printed on a printer (through CUPS, or the PDF-file printer) on the sheet of the run's set-up:
// a paper other than the printer's own is set for this job only, and the printer has its own paper
// again when the job ends or is abandoned. Device pixel 0 lies at the corner of the printer's printable area,
// as the layouts expect: the offsets are the printer's least margins.
class PrinterSink final : public PageSink {
public:
    explicit PrinterSink(QPrinter& printer);  // the printer outlives the sink
    ~PrinterSink() override;
    PrinterSink(const PrinterSink&) = delete;
    PrinterSink& operator=(const PrinterSink&) = delete;

    void begin(const PageSetup& setup) override;
    Canvas& canvas() override;
    int dpiX() const override;
    int dpiY() const override;
    Extent pageSize() const override;
    Point physicalOffset() const override;
    void newPage() override;
    void finish() override;
    void abort() override;

private:
    void restorePaper();
    std::unique_ptr<PainterCanvas> makeCanvas();

    QPrinter& printer_;
    std::optional<QPageSize> ownPaper_;  // the printer's paper while the job prints on another
    QPainter painter_;
    // Shared by the job's pages, so a font is made and a text measured once per job.
    std::shared_ptr<PainterFonts> fonts_ = std::make_shared<PainterFonts>();
    std::shared_ptr<HeldPictures> pictures_;  // the job's pictures, each once
    std::unique_ptr<PainterCanvas> canvas_;
};

}  // namespace print
