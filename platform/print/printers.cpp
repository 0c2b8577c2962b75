/*
 * Puts the system's printers and a built-in PDF printer behind one set of names. The PDF name is
 * tested first and answered from constants here; other names go through a system lookup whose null
 * result becomes an empty list, 0 or false. One shared QPrinter, set up at first use, carries the
 * current choice, which selectPrinter changes and printerName reads back.
 */
#include "platform/print/printers.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace print {
namespace {

bool isPdf(std::string_view name) {
    return name == kPdfPrinterName;
}

PaperSize paperOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return PaperSize{size.name().toStdString(), static_cast<int>(size.id()), mm.width(), mm.height()};
}

// A system printer by name; a null QPrinterInfo when there is none of that name.
QPrinterInfo systemPrinter(std::string_view name) {
    // An empty name means no printer here, not the default one.
    if (name.empty() || isPdf(name)) {
        return {};
    }
    return QPrinterInfo::printerInfo(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace

std::vector<std::string> SystemPrinters::printerNames() const {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        names.push_back(name.toStdString());
    }
    // Added last and unconditionally, so the list is never empty, even with no system printer.
    names.emplace_back(kPdfPrinterName);
    return names;
}

std::string SystemPrinters::defaultPrinterName() const {
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? std::string(kPdfPrinterName) : name.toStdString();
}

std::vector<PaperSize> SystemPrinters::paperSizes(std::string_view printer) const {
    std::vector<PaperSize> sizes;
    if (isPdf(printer)) {
        // The sizes the reports are laid out for.
        for (const auto id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::JisB4, QPageSize::JisB5,
                              QPageSize::Letter, QPageSize::Legal}) {
            sizes.push_back(paperOf(QPageSize(id)));
        }
        return sizes;
    }
    const QPrinterInfo info = systemPrinter(printer);
    if (info.isNull()) {
        return sizes;
    }
    for (const QPageSize& size : info.supportedPageSizes()) {
        sizes.push_back(paperOf(size));
    }
    return sizes;
}

int SystemPrinters::resolution(std::string_view printer) const {
    if (isPdf(printer)) {
        return kPdfResolution;
    }
    const QPrinterInfo info = systemPrinter(printer);
    if (info.isNull()) {
        return 0;
    }
    // The resolution is read from a temporary device in the mode currentPrinter uses, which leaves
    // the shared printer untouched.
    QPrinter device(info, QPrinter::HighResolution);
    return device.resolution();
}

QPrinter& currentPrinter() {
    // Made once, on the first call; every caller gets the same object, so a selection made through
    // one reference is seen by all.
    static const std::unique_ptr<QPrinter> printer = [] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The default may not be found when looked up by name; PDF needs no lookup and cannot
        // fail.
        if (!selectPrinter(*p, SystemPrinters().defaultPrinterName())) {
            selectPrinter(*p, kPdfPrinterName);
        }
        return p;
    }();
    return *printer;
}

bool selectPrinter(QPrinter& printer, std::string_view name) {
    if (isPdf(name)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(kPdfResolution);
        return true;
    }
    const QPrinterInfo info = systemPrinter(name);
    // Checked before any setter runs, so an unknown name leaves the printer as it was.
    if (info.isNull()) {
        return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    return true;
}

std::string printerName(const QPrinter& printer) {
    // The output format decides, since selecting PDF sets no printer name.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return std::string(kPdfPrinterName);
    }
    return printer.printerName().toStdString();
}

}  // namespace print
