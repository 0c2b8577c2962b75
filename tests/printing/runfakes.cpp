/*
 * Records a report run's progress calls so that tests can inspect them.
 */
#include "tests/printing/runfakes.h"

namespace printing_test {

void FakeProgress::ShowPage(int PageNo) {
    shown.push_back(PageNo);
}

void FakeProgress::ShowCount(std::size_t done, std::size_t total, std::string_view unit) {
    counts.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + std::string(unit));
}

bool FakeProgress::CancelKeyPressed() {
    // Counts before comparing, so 1 cancels at the first check.
    return ++checks == cancelAtCheck;
}

void FakeProgress::Dismiss() {
    ++dismissed;
}

}  // namespace printing_test
