#pragma once

#include <stdexcept>
#include <string>

#include "platform/print/canvas.h"

// Where a report's pages go: a printer, a PDF file, the preview store of a run, or a recording for
// tests. The report engine draws every page through this one interface and never asks which kind
// of output it has.
namespace print {

enum class Orientation { Portrait, Landscape };

// What a run tells its output before the first page.
struct PageSetup {
    // The sheet as the pages are laid out on it (width across), in tenths of a millimetre: the
    // printer's paper, or the paper of the report's layout. A printer prints the job on it.
    double widthTenthMm = 2100;
    double heightTenthMm = 2970;
    Orientation orientation = Orientation::Portrait;
    std::string title;  // the job's name in the print queue, the PDF's title
    int copies = 1;
};

// Output that could not be started, continued or completed. The message names the printer or file.
class PageOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PageSink {
public:
    // A sink that goes before finish() abandons its output as abort() does.
    virtual ~PageSink() = default;

    // Starts the output on its first page. Throws PageOutputError, having drawn nothing, when the
    // output cannot be had.
    virtual void begin(const PageSetup& setup) = 0;
    // The drawing interface of the current page, from begin() until the next newPage(), finish()
    // or abort().
    virtual Canvas& canvas() = 0;
    // Device resolution in dots per inch.
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    // The whole sheet in device pixels.
    virtual Extent pageSize() const = 0;
    // The unprintable margin: where the device's pixel 0 lies on the sheet.
    virtual Point physicalOffset() const = 0;
    // Ends the current page and starts the next.
    virtual void newPage() = 0;
    // Completes the output with the current page as the last. Throws PageOutputError when that
    // fails; a file target is then left as it was.
    virtual void finish() = 0;
    // Abandons the output: a printer job is cancelled, a file target is left as it was. Harmless
    // before begin() and after finish() or abort().
    virtual void abort() = 0;
};

// Pixels of a length in tenths of a millimetre at `dpi`, halves away from zero.
int tenthMmToPixels(double tenthMm, int dpi);

}  // namespace print
