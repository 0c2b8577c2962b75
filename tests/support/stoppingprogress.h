#pragma once

#include <cstddef>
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

}  // namespace testsupport
