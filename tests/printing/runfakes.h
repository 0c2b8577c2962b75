#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/printerpage.h"
#include "platform/print/recordingsink.h"
#include "printing/reportprogress.h"

// Stand-ins for what a report run talks to: the printer it takes its sheet from, its page output
// and its progress dialog.
namespace printing_test {

// An A4 printer that follows the orientation a run sets.
class A4Printer final : public print::PrinterPage {
public:
    bool isLandscape() const override { return landscape; }
    double pageWidth() const override { return landscape ? 297 : 210; }
    double pageHeight() const override { return landscape ? 210 : 297; }
    void setLandscape() override { landscape = true; }
    void setPortrait() override { landscape = false; }
    print::SheetSize sheet() const override { return {pageWidth() * 10, pageHeight() * 10}; }
    bool landscape = false;
};

// A printer of any paper (tenths of a millimetre, either way round) that follows the orientation a
// run sets.
class SheetPrinter final : public print::PrinterPage {
public:
    SheetPrinter(double width, double height) : width_(width), height_(height) {}
    bool isLandscape() const override { return landscape; }
    double pageWidth() const override { return sheet().widthTenthMm; }
    double pageHeight() const override { return sheet().heightTenthMm; }
    void setLandscape() override { landscape = true; }
    void setPortrait() override { landscape = false; }
    print::SheetSize sheet() const override {
        const double shortSide = std::min(width_, height_);
        const double longSide = std::max(width_, height_);
        return landscape ? print::SheetSize{longSide, shortSide} : print::SheetSize{shortSide, longSide};
    }
    bool landscape = false;

private:
    double width_;
    double height_;
};

// Hands a run a sink whose recording outlives the run.
class SharedSink final : public print::PageSink {
public:
    explicit SharedSink(print::RecordingSink& target) : target_(target) {}
    void begin(const print::PageSetup& setup) override { target_.begin(setup); }
    print::Canvas& canvas() override { return target_.canvas(); }
    int dpiX() const override { return target_.dpiX(); }
    int dpiY() const override { return target_.dpiY(); }
    print::Extent pageSize() const override { return target_.pageSize(); }
    print::Point physicalOffset() const override { return target_.physicalOffset(); }
    void newPage() override { target_.newPage(); }
    void finish() override { target_.finish(); }
    void abort() override { target_.abort(); }

private:
    print::RecordingSink& target_;
};

// A progress dialog that notes the pages shown and presses Enter at a chosen check.
class FakeProgress final : public printing::ReportProgress {
public:
    void ShowPage(int PageNo) override;
    void ShowCount(std::size_t done, std::size_t total, std::string_view unit) override;
    bool CancelKeyPressed() override;
    void Dismiss() override;

    std::vector<int> shown;
    std::vector<std::string> counts;  // "done/total unit"
    int checks = 0;
    int cancelAtCheck = 0;  // the check at which Enter is pressed; 0: never
    int dismissed = 0;
};

}  // namespace printing_test
