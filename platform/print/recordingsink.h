#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/print/pagesink.h"
#include "platform/print/recordingcanvas.h"

namespace print {

// A page sink that keeps every page as a RecordingCanvas log and notes the calls made on it, so a
// test sees what a run drew on which sheet and how the job went. Its device is fixed at creation.
class RecordingSink final : public PageSink {
public:
    RecordingSink(int dpi, Extent pageSize, Point offset = {});

    void begin(const PageSetup& setup) override;
    Canvas& canvas() override;
    int dpiX() const override { return dpi_; }
    int dpiY() const override { return dpi_; }
    Extent pageSize() const override { return pageSize_; }
    Point physicalOffset() const override { return offset_; }
    void newPage() override;
    void finish() override;
    void abort() override;

    // The calls in order, one line each: "begin ...", "newPage", "finish", "abort".
    const std::vector<std::string>& calls() const { return calls_; }
    // The drawing of every sheet begun so far, the current one last.
    std::vector<std::string> pages() const;
    // Sheets begun: 0 before begin().
    int sheetCount() const { return static_cast<int>(finished_.size()) + (current_ ? 1 : 0); }

private:
    void closeSheet();

    int dpi_;
    Extent pageSize_;
    Point offset_;
    std::vector<std::string> calls_;
    std::vector<std::string> finished_;
    std::unique_ptr<RecordingCanvas> current_;
    // Shared by the sheets, as a run's canvases share them.
    std::shared_ptr<DesignWidths> widths_;
};

}  // namespace print
