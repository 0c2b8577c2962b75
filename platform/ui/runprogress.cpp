/*
 * Keeps the count and stop flag of a long run, and drives a progress display that may be absent.
 * ProgressSteps counts finished units and passes them to Advance, whose false answer becomes a
 * RunStopped or a false.
 */
#include "platform/ui/runprogress.h"

#include <algorithm>

namespace ui {

void ProgressCount::begin(const std::string& what, const std::string& unit, std::size_t total) {
    what_ = what;
    unit_ = unit;
    total_ = total;
    done_ = 0;
    stopped_ = false;
    drawn_ = false;
}

void ProgressCount::advance(std::size_t done) {
    done_ = done;
}

std::string ProgressCount::countText() const {
    std::string text = std::to_string(done_);
    if (total_ > 0) {
        text += " / " + std::to_string(total_);
    }
    return text + " " + unit_;
}

int ProgressCount::percent() const {
    if (total_ == 0) {
        return -1;
    }
    // Multiplied before dividing to keep the fraction: 25 of 200 gives 12. A done above the total
    // counts as the total, so the result stays within 100.
    return static_cast<int>(std::min(done_, total_) * 100 / total_);
}

bool ProgressCount::redrawDue(std::chrono::steady_clock::time_point now) {
    if (drawn_ && now - lastDrawn_ < kRedrawInterval) {
        return false;
    }
    drawn_ = true;
    lastDrawn_ = now;
    return true;
}

ProgressSteps::ProgressSteps(RunProgress* progress, const std::string& what, const std::string& unit,
                             std::size_t total)
    : progress_(progress) {
    if (progress_ != nullptr) {
        progress_->Begin(what, unit, total);
    }
}

ProgressSteps::~ProgressSteps() {
    if (progress_ != nullptr) {
        progress_->End();
    }
}

bool ProgressSteps::tryStep() {
    ++done_;
    return progress_ == nullptr || progress_->Advance(done_);
}

// Reports the same count again: the unit under way is not finished, so done_ must not grow.
void ProgressSteps::tick() {
    if (progress_ != nullptr && !progress_->Advance(done_)) {
        throw RunStopped(done_);
    }
}

void ProgressSteps::step() {
    if (!tryStep()) {
        throw RunStopped(done_);
    }
}

}  // namespace ui
