/*
 * Runs a print job on a QPrinter. begin() puts the paper, orientation, title and copies on the
 * printer before it starts the painter, and drawing then goes through a canvas that newPage()
 * replaces for the next sheet. The fonts last as long as the sink and the pictures as long as the
 * job, so later sheets reuse both. finish() or abort() ends the job and gives the printer its own
 * paper back.
 */
#include "platform/print/printersink.h"

#include <QPageLayout>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "platform/print/printers.h"

namespace print {

PrinterSink::PrinterSink(QPrinter& printer) : printer_(printer) {}

PrinterSink::~PrinterSink() {
    abort();
}

void PrinterSink::begin(const PageSetup& setup) {
    // A paper still set by an earlier job must go first, or the comparison below would take it for
    // the printer's own.
    restorePaper();
    // The sheet's shape in millimetres upright; a paper that differs from the printer's by less
    // than a millimetre is the printer's.
    const QSizeF wanted(std::min(setup.widthTenthMm, setup.heightTenthMm) / 10.0,
                        std::max(setup.widthTenthMm, setup.heightTenthMm) / 10.0);
    const QSizeF own = printer_.pageLayout().pageSize().size(QPageSize::Millimeter);
    // A sheet of 2970 by 2100 tenths is compared as 210 x 297 mm; turning it is left to the
    // orientation.
    if (std::abs(own.width() - wanted.width()) >= 1 || std::abs(own.height() - wanted.height()) >= 1) {
        ownPaper_ = printer_.pageLayout().pageSize();
        printer_.setPageSize(QPageSize(wanted, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    }
    printer_.setPageOrientation(setup.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
    printer_.setDocName(QString::fromStdString(setup.title));
    printer_.setCopyCount(std::max(setup.copies, 1));
    printer_.setFullPage(false);
    // Comes after paper and orientation, since the least margins belong to the layout they make.
    printer_.setPageMargins(printer_.pageLayout().minimumMargins(), printer_.pageLayout().units());
    if (!painter_.begin(&printer_)) {
        restorePaper();
        throw PageOutputError("プリンタ " + printerName(printer_) + " で印刷を開始できません。");
    }
    // A print job is a document too: a picture drawn on every line goes into it once, at no more
    // pixels than the printer prints.
    pictures_ = std::make_shared<HeldPictures>(std::max(dpiX(), dpiY()));
    canvas_ = makeCanvas();
}

std::unique_ptr<PainterCanvas> PrinterSink::makeCanvas() {
    auto canvas = std::make_unique<PainterCanvas>(painter_, dpiX(), dpiY(), physicalOffset().x,
                                                  physicalOffset().y, fonts_);
    canvas->setHeldPictures(pictures_);
    return canvas;
}

Canvas& PrinterSink::canvas() {
    if (!canvas_) {
        throw PageOutputError("印刷が始まっていません。");
    }
    return *canvas_;
}

int PrinterSink::dpiX() const {
    return printer_.logicalDpiX();
}

int PrinterSink::dpiY() const {
    return printer_.logicalDpiY();
}

Extent PrinterSink::pageSize() const {
    const QRect paper = printer_.paperRect(QPrinter::DevicePixel).toRect();
    return {paper.width(), paper.height()};
}

Point PrinterSink::physicalOffset() const {
    const QRectF page = printer_.pageRect(QPrinter::DevicePixel);
    const QRectF paper = printer_.paperRect(QPrinter::DevicePixel);
    return {qRound(page.left() - paper.left()), qRound(page.top() - paper.top())};
}

void PrinterSink::newPage() {
    // The canvas keeps the painter's state; a new page begins with the painter's defaults again.
    canvas_.reset();
    // When this fails canvas_ stays empty, so canvas() throws too instead of drawing on the old
    // sheet.
    if (!printer_.newPage()) {
        throw PageOutputError("プリンタ " + printerName(printer_) + " の改ページに失敗しました。");
    }
    canvas_ = makeCanvas();
}

void PrinterSink::finish() {
    canvas_.reset();
    pictures_.reset();
    // A painter that is not active counts as ended, so finish() without an open job reports no
    // error.
    const bool ended = !painter_.isActive() || painter_.end();
    // Before the throw, so the printer has its paper back even when the job fails to end.
    restorePaper();
    if (!ended) {
        throw PageOutputError("プリンタ " + printerName(printer_) + " への印刷を終えられません。");
    }
}

void PrinterSink::abort() {
    canvas_.reset();
    pictures_.reset();
    if (painter_.isActive()) {
        // The job is cancelled before the painter ends; ending it first would complete the job.
        printer_.abort();
        painter_.end();
    }
    restorePaper();
}

void PrinterSink::restorePaper() {
    if (ownPaper_) {
        printer_.setPageSize(*ownPaper_);
        ownPaper_.reset();
    }
}

}  // namespace print
