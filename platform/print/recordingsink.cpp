/*
 * Records a print run in memory. begin() and newPage() start a fresh RecordingCanvas, and
 * newPage(), finish() and abort() first move the log of the open sheet to the finished ones. The
 * canvases share one set of design widths.
 */
#include "platform/print/recordingsink.h"

#include "platform/print/fonts.h"

namespace print {

RecordingSink::RecordingSink(int dpi, Extent pageSize, Point offset)
    : dpi_(dpi), pageSize_(pageSize), offset_(offset), widths_(std::make_shared<DesignWidths>()) {}

void RecordingSink::begin(const PageSetup& setup) {
    calls_.push_back("begin " + std::to_string(static_cast<long long>(setup.widthTenthMm)) + "x" +
                     std::to_string(static_cast<long long>(setup.heightTenthMm)) +
                     (setup.orientation == Orientation::Landscape ? " landscape" : " portrait") + " \"" +
                     setup.title + "\" copies " + std::to_string(setup.copies));
    current_ = std::make_unique<RecordingCanvas>(dpi_, dpi_, offset_.x, offset_.y);
    current_->shareDesignWidths(widths_);
}

Canvas& RecordingSink::canvas() {
    if (!current_) {
        throw PageOutputError("no page has been begun");
    }
    return *current_;
}

// Does nothing when no sheet is open, so abort() after finish() adds no sheet twice. A reference
// obtained from canvas() ends here.
void RecordingSink::closeSheet() {
    if (current_) {
        finished_.push_back(current_->log());
        current_.reset();
    }
}

void RecordingSink::newPage() {
    calls_.emplace_back("newPage");
    closeSheet();
    current_ = std::make_unique<RecordingCanvas>(dpi_, dpi_, offset_.x, offset_.y);
    current_->shareDesignWidths(widths_);
}

void RecordingSink::finish() {
    calls_.emplace_back("finish");
    closeSheet();
}

// The sheet open at the time is kept, so pages() still shows what was drawn before the job was
// abandoned.
void RecordingSink::abort() {
    calls_.emplace_back("abort");
    closeSheet();
}

std::vector<std::string> RecordingSink::pages() const {
    std::vector<std::string> all = finished_;
    if (current_) {
        all.push_back(current_->log());
    }
    return all;
}

}  // namespace print
