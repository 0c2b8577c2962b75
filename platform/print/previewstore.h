#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRect>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "platform/print/pagesink.h"
#include "platform/print/paintercanvas.h"

class QFile;

namespace print {

// A picture on a recorded page: where it was drawn, the clip in force and the image, which every
// page of the run that drew the same picture at the same size shares.
struct PagePicture {
    QRect place;
    std::optional<QRect> clip;
    QImage image;
};

// One page of a preview run: its drawing in the device pixels it was drawn in, the sheet's size in
// those pixels and their resolution. The drawing is vector pieces with the pictures between them in
// the order they were drawn: a picture is kept once per run and size, never inside a piece.
struct RecordedPage {
    std::vector<std::variant<QPicture, PagePicture>> parts;
    Extent size;
    int dpiX = 0;
    int dpiY = 0;

    // Draws the page with the painter's transformation, in the page's pixels.
    void play(QPainter& painter) const;
};

// The pages of one preview run, kept one after another in a page file in a folder of the run's own
// under the user's cache folder, so two runs, programs or users never share one; where each page
// starts is kept in memory. The folder goes with the store; folders left behind by programs that
// ended without removing theirs are removed when the next store is made.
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
    int pageCount() const { return static_cast<int>(pageSpans_.size()); }

    // A picture of a page to be stored: where it goes, the clip and its index from addPicture.
    struct StoredPicture {
        QRect place;
        std::optional<QRect> clip;
        int picture = 0;
    };
    using PagePart = std::variant<QPicture, StoredPicture>;

    // The run's copy of the part `source` of `image` (the whole image when empty) for a place of
    // `place` pixels, kept once per image, part and size: scaled to the place (never above the
    // part's own pixels) and written to the run's folder the first time it is asked for. Returns
    // its index for addPage. Throws PageOutputError when it cannot be written.
    int addPicture(const QImage& image, QSize place, const QRect& source = {});
    // Appends a page to the page file. Throws PageOutputError when it cannot be written; the pages
    // before stay.
    void addPage(const std::vector<PagePart>& parts, Extent size, int dpiX, int dpiY);
    // Page `index` (from 0). Throws PageOutputError for an index outside the run or a page file
    // that cannot be read back whole.
    RecordedPage page(int index) const;

private:
    std::filesystem::path pagesPath() const;
    std::filesystem::path picturePath(int index) const;
    QImage readPicture(int index) const;

    std::filesystem::path folder_;
    int lockFile_ = -1;  // the run's lock, held while the store lives
    // The page file, open for appending from the first page on: a run of thousands of pages makes
    // one file, not a file for each.
    std::unique_ptr<QFile> pages_;
    QByteArray pageBytes_;  // the heads of the page being written, its room kept from page to page
    // Where each page starts and ends in the page file.
    std::vector<std::pair<qint64, qint64>> pageSpans_;
    // The pictures written, by the image's cache key, the part and the size kept.
    std::map<std::tuple<qint64, int, int, int, int, int, int>, int> pictures_;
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
    class PageCanvas;

    void storePage();

    PreviewStore& store_;
    int dpi_;
    Extent pageSize_;
    // Shared by the run's pages: a font is made and a text measured once per run.
    std::shared_ptr<PainterFonts> fonts_ = std::make_shared<PainterFonts>();
    std::unique_ptr<PageCanvas> canvas_;
};

}  // namespace print
