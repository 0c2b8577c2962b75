/*
 * Takes one PDF run from begin() to finish() or abort(). begin() opens the target and builds a
 * chain of memory buffer, writer, painter and canvas; newPage() swaps the canvas for a fresh one.
 * While pages are drawn, each canvas reports its texts to the text map. finish() ends the painter,
 * passes the buffered bytes through that map and commits the result, so the target receives data
 * only there.
 */
#include "platform/print/pdfsink.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include "platform/print/paintercanvas.h"
#include "platform/print/pdftextmap.h"
#include "platform/print/printers.h"
#include "platform/print/savefile.h"

namespace print {

namespace {

QString pdfPath(const std::string& fileName) {
    return QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
}

}  // namespace

PdfSink::PdfSink(std::string fileName) : fileName_(std::move(fileName)) {}

PdfSink::~PdfSink() {
    release();
}

// Each step accepts a member that is already null, so this works before begin(), halfway through a
// failed one and after finish().
void PdfSink::release() {
    // Innermost first: the canvas gives the painter its state back, the painter closes the writer's
    // last page, the writer is done with the file before the file is dropped.
    canvas_.reset();
    if (painter_ && painter_->isActive()) {
        painter_->end();
    }
    painter_.reset();
    writer_.reset();
    document_.reset();
    textMap_.reset();
    pictures_.reset();
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
}

std::unique_ptr<PainterCanvas> PdfSink::makeCanvas() {
    auto canvas = std::make_unique<PainterCanvas>(*painter_, kPdfResolution, kPdfResolution, 0, 0, fonts_);
    // The observer reads the painter's font when called, which is the font the text was just drawn
    // in. It uses painter_ and textMap_, so the canvas must go before both.
    canvas->setTextObserver(
        [this](const QString& text) { textMap_->add(text, painter_->font(), painter_->device()); });
    canvas->setHeldPictures(pictures_);
    return canvas;
}

void PdfSink::begin(const PageSetup& setup) {
    release();
    file_ = std::make_unique<QSaveFile>(pdfPath(fileName_));
    if (!file_->open(QIODevice::WriteOnly)) {
        // Read before the reset, because the error text comes from the file object.
        const std::string reason = file_->errorString().toStdString();
        file_.reset();
        throw PageOutputError("ファイル " + fileName_ + " を作成できません。" + reason);
    }
    document_ = std::make_unique<QBuffer>();
    document_->open(QIODevice::WriteOnly);
    textMap_ = std::make_unique<PdfTextMap>();
    pictures_ = std::make_shared<HeldPictures>(kPdfPictureResolution);
    writer_ = std::make_unique<QPdfWriter>(document_.get());
    writer_->setResolution(kPdfResolution);
    writer_->setTitle(QString::fromStdString(setup.title));
    // The sheet's shape decides the page's: a custom sheet wider than high is a landscape page.
    const bool wide = setup.widthTenthMm > setup.heightTenthMm;
    // The size is given in portrait form and turned by the orientation: 2970 x 2100 tenths becomes
    // 210 x 297 mm, Landscape.
    const QSizeF portraitMm(std::min(setup.widthTenthMm, setup.heightTenthMm) / 10.0,
                            std::max(setup.widthTenthMm, setup.heightTenthMm) / 10.0);
    writer_->setPageLayout(
        QPageLayout(QPageSize(portraitMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                    wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    pageSize_ = {tenthMmToPixels(setup.widthTenthMm, kPdfResolution),
                 tenthMmToPixels(setup.heightTenthMm, kPdfResolution)};
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer_.get())) {
        release();
        throw PageOutputError("ファイル " + fileName_ + " に書き込めません。");
    }
    canvas_ = makeCanvas();
}

Canvas& PdfSink::canvas() {
    if (!canvas_) {
        throw PageOutputError("ファイル " + fileName_ + " の出力が始まっていません。");
    }
    return *canvas_;
}

int PdfSink::dpiX() const {
    return kPdfResolution;
}

int PdfSink::dpiY() const {
    return kPdfResolution;
}

void PdfSink::newPage() {
    // The old canvas restores the painter before the page changes. If the change fails, canvas_
    // stays null and canvas() throws.
    canvas_.reset();
    if (!writer_ || !writer_->newPage()) {
        throw PageOutputError("ファイル " + fileName_ + " の改ページに失敗しました。");
    }
    canvas_ = makeCanvas();
}

void PdfSink::finish() {
    if (!painter_) {
        return;
    }
    canvas_.reset();
    // Ending the painter completes the document, so the buffer may be read only after this.
    const bool ended = painter_->end();
    painter_.reset();
    writer_.reset();
    bool written = false;
    if (ended) {
        const QByteArray pdf = textMap_->fixToUnicode(document_->data());
        // A short write skips the commit, and an uncommitted QSaveFile discards its data when
        // destroyed.
        written = file_->write(pdf) == pdf.size() && commitWhole(*file_);
    } else {
        file_->cancelWriting();
    }
    file_.reset();
    document_.reset();
    textMap_.reset();
    pictures_.reset();
    if (!written) {
        throw PageOutputError("ファイル " + fileName_ +
                              " を書き込めませんでした。ディスクの空きと書き込みの権限を確かめてください。");
    }
}

void PdfSink::abort() {
    release();
}

}  // namespace print
