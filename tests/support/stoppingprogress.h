#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/runprogress.h"

namespace testsupport {

// A progress that keeps what a run told it and asks the run to stop once the count reaches
// `stopAt` (0: never).
class StoppingProgress final : public ui::RunProgress {
public:
    explicit StoppingProgress(std::size_t stopAt = 0) : stopAt_(stopAt) {}

    void Begin(const std::string& what, const std::string& unit, std::size_t total) override {
        begun = what + " " + std::to_string(total) + " " + unit;
    }
    bool Advance(std::size_t done) override {
        counts.push_back(done);
        return stopAt_ == 0 || done < stopAt_;
    }
    void End() override { ended = true; }

    std::string begun;  // "what total unit"
    std::vector<std::size_t> counts;
    bool ended = false;

private:
    std::size_t stopAt_;
};

// Runs `run` on a StoppingProgress(stopAt) and tells what it saw: "what total unit: 1 2, stopped,
// ended" (the counts told, whether ui::RunStopped came out, whether the progress was ended).
inline std::string StoppedRunText(std::size_t stopAt, const std::function<void(ui::RunProgress*)>& run) {
    StoppingProgress progress(stopAt);
    bool stopped = false;
    try {
        run(&progress);
    } catch (const ui::RunStopped&) {
        stopped = true;
    }
    std::string text = progress.begun + ":";
    for (const std::size_t count : progress.counts) {
        text += " " + std::to_string(count);
    }
    return text + (stopped ? ", stopped" : ", not stopped") + (progress.ended ? ", ended" : ", not ended");
}

}  // namespace testsupport
