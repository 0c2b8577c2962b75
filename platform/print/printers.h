#pragma once

#include <string>
#include <string_view>
#include <vector>

class QPrinter;

// The printers the program can print on. The PDF-file printer is always among them, so a machine
// without any installed printer can still print (to a file) and never refuses to start.
namespace print {

// Name under which the PDF-file printer is listed.
inline constexpr std::string_view kPdfPrinterName = "PDFファイル";

struct PaperSize {
    std::string name;  // as the printer names it, e.g. "A4" or "JIS B5"
    int id = 0;        // QPageSize::PageSizeId; QPageSize::Custom for a size of the printer's own
    double widthMm = 0;
    double heightMm = 0;
};

class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;
    // The installed printers in the system's order, then the PDF-file printer.
    virtual std::vector<std::string> printerNames() const = 0;
    // The system's default printer, or the PDF-file printer when the system has none.
    virtual std::string defaultPrinterName() const = 0;
    // Paper sizes the printer offers; empty for a name that is not a printer.
    virtual std::vector<PaperSize> paperSizes(std::string_view printer) const = 0;
    // Device resolution in dots per inch; 0 for a name that is not a printer.
    virtual int resolution(std::string_view printer) const = 0;
};

// The printers of this machine (CUPS through Qt's print support) plus the PDF-file printer.
class SystemPrinters final : public PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override;
    std::string defaultPrinterName() const override;
    std::vector<PaperSize> paperSizes(std::string_view printer) const override;
    int resolution(std::string_view printer) const override;
};

// Resolution of the PDF-file printer in dots per inch.
inline constexpr int kPdfResolution = 600;
// The finest a picture is kept in a PDF file, in pixels per inch of the place it is drawn in: what
// prints sharp at any printer's size, where a photograph's own pixels would make the file many times
// larger for nothing the eye sees.
inline constexpr int kPdfPictureResolution = 300;

// The printer the print dialogs start from and the reports print on. Created on first use on the
// default printer; needs a QGuiApplication.
QPrinter& currentPrinter();

// Points `printer` at the named printer of the catalog (the PDF-file printer writes a PDF file).
// Returns false, changing nothing, for a name that is not a printer.
bool selectPrinter(QPrinter& printer, std::string_view name);

// The name under which `printer` appears in the printer list.
std::string printerName(const QPrinter& printer);

}  // namespace print
