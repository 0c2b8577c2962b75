#pragma once

#include <QPainter>
#include <memory>
#include <string>

#include "platform/print/pagesink.h"
#include "platform/print/paintercanvas.h"

class QBuffer;
class QPdfWriter;
class QSaveFile;

namespace print {

class PainterCanvas;
class PdfTextMap;

// Pages written as one multi-page PDF file: each page the size of the run's sheet, at kPdfResolution
// dots per inch, no unprintable margin, the run's title as the document's title. The file is written
// beside its target and takes the target's place only when it is complete, so a failed or abandoned
// run leaves an existing file as it was. The document is made in memory first: its text layer is
// written anew from the texts drawn (PdfTextMap) before it goes to the file.
class PdfSink final : public PageSink {
public:
    explicit PdfSink(std::string fileName);
    ~PdfSink() override;
    PdfSink(const PdfSink&) = delete;
    PdfSink& operator=(const PdfSink&) = delete;

    void begin(const PageSetup& setup) override;
    Canvas& canvas() override;
    int dpiX() const override;
    int dpiY() const override;
    Extent pageSize() const override { return pageSize_; }
    Point physicalOffset() const override { return {}; }
    void newPage() override;
    void finish() override;
    void abort() override;

private:
    void release();
    std::unique_ptr<PainterCanvas> makeCanvas();

    std::string fileName_;
    Extent pageSize_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QBuffer> document_;
    std::unique_ptr<PdfTextMap> textMap_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    // Shared by the file's pages, so a font is made and a text measured once per file.
    std::shared_ptr<PainterFonts> fonts_ = std::make_shared<PainterFonts>();
    // Each picture at no more than the file's picture resolution, the same image wherever it is
    // drawn again, so the file keeps it once.
    std::shared_ptr<HeldPictures> pictures_;
    std::unique_ptr<PainterCanvas> canvas_;
};

}  // namespace print
