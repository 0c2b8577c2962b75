#include "tests/printing/runfakes.h"

namespace printing_test {

void FakeProgress::ShowPage(int PageNo) {
    shown.push_back(PageNo);
}

bool FakeProgress::CancelKeyPressed() {
    return ++checks == cancelAtCheck;
}

void FakeProgress::Dismiss() {
    ++dismissed;
}

}  // namespace printing_test
