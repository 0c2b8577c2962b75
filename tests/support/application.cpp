#include "tests/support/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <string>

#include "tests/support/focuswatch.h"

namespace testsupport {

void EnsureApplication(const char* programName) {
    if (QApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    // Lives to the end of the program: taking it down while static objects are destroyed is unsafe,
    // and Qt keeps it reachable, so the leak checker does not count it.
    new FocusWatching<QApplication>(argc, argv);
}

std::filesystem::path FreshTestFolder(std::string_view prefix) {
    // A parameterised test's name holds a "/": one folder, not a folder left behind around another.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (std::string(prefix) + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace testsupport
