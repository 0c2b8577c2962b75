#pragma once

class QPrinter;

// What the report engine asks of the current printer when it lays out and starts a report: the
// orientation set in its device mode, the shape and size of its page, and the orientation it sets.
namespace print {

// A sheet in tenths of a millimetre, width across as it lies.
struct SheetSize {
    double widthTenthMm = 0;
    double heightTenthMm = 0;
};

class PrinterPage {
public:
    virtual ~PrinterPage() = default;
    virtual bool isLandscape() const = 0;
    // Size of the printer's page in its current orientation, in any one unit.
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;
    // Sets the orientation of the printer's device mode to landscape.
    virtual void setLandscape() = 0;
    virtual void setPortrait() = 0;
    // The whole sheet of the printer's paper in its current orientation.
    virtual SheetSize sheet() const = 0;
};

// The printer the reports print on (currentPrinter(), or another QPrinter that outlives this).
class QPrinterPage final : public PrinterPage {
public:
    QPrinterPage();  // on currentPrinter(); needs a QGuiApplication
    explicit QPrinterPage(QPrinter& printer) : printer_(printer) {}
    bool isLandscape() const override;
    double pageWidth() const override;
    double pageHeight() const override;
    void setLandscape() override;
    void setPortrait() override;
    SheetSize sheet() const override;

private:
    QPrinter& printer_;
};

}  // namespace print
