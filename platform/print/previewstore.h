#pragma once

#include <QPainter>
#include <QPicture>
#include <filesystem>
#include <memory>

#include "platform/print/pagesink.h"

class QLockFile;

namespace print {

class PainterCanvas;

// One page of a preview run: its drawing as a vector picture in the device pixels it was drawn in,
// the sheet's size in those pixels and their resolution.
struct RecordedPage {
    QPicture picture;
    Extent size;
    int dpiX = 0;
    int dpiY = 0;
};

// The pages of one preview run, each kept in a file of its own in a folder of the run's own under
// the user's cache folder, so two runs, programs or users never share one. The folder goes with the
// store; folders left behind by programs that ended without removing theirs are removed when the
// next store is made.
class PreviewStore {
public:
    // A new run folder in `root`. Throws PageOutputError when it cannot be made.
    explicit PreviewStore(const std::filesystem::path& root = defaultRoot());
    ~PreviewStore();
    PreviewStore(const PreviewStore&) = delete;
    PreviewStore& operator=(const PreviewStore&) = delete;

    // "zolt6/preview" in XDG_CACHE_HOME, else in ".cache" of the home folder. Throws
    // PageOutputError when neither is set.
    static std::filesystem::path defaultRoot();

    const std::filesystem::path& folder() const { return folder_; }
    int pageCount() const { return pageCount_; }

    // Appends a page. Throws PageOutputError when it cannot be written; the pages before stay.
    void addPage(const QPicture& picture, Extent size, int dpiX, int dpiY);
    // Page `index` (from 0). Throws PageOutputError for an index outside the run or a page file
    // that cannot be read back whole.
    RecordedPage page(int index) const;

private:
    std::filesystem::path pagePath(int index) const;

    std::filesystem::path folder_;
    std::unique_ptr<QLockFile> lock_;
    int pageCount_ = 0;
};

// Pages recorded into a preview store at a fixed resolution (the screen's, so a page replays at
// 100 % as large as the sheet), without unprintable margins.
class PreviewSink final : public PageSink {
public:
    PreviewSink(PreviewStore& store, int dpi);  // the store outlives the sink
    ~PreviewSink() override;
    PreviewSink(const PreviewSink&) = delete;
    PreviewSink& operator=(const PreviewSink&) = delete;

    void begin(const PageSetup& setup) override;
    Canvas& canvas() override;
    int dpiX() const override { return dpi_; }
    int dpiY() const override { return dpi_; }
    Extent pageSize() const override { return pageSize_; }
    Point physicalOffset() const override { return {}; }
    void newPage() override;
    void finish() override;
    void abort() override;

private:
    void startPage();
    void storePage();

    PreviewStore& store_;
    int dpi_;
    Extent pageSize_;
    std::unique_ptr<QPicture> picture_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<PainterCanvas> canvas_;
};

}  // namespace print
