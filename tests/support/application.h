#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// The one QApplication of a test program (on the platform the environment names), made by the first
// fixture that needs one; `programName` is what argv[0] says.
void EnsureApplication(const char* programName);

// A new, empty folder for the running test under the system's temporary folder: `prefix`, the
// process id and the test's name, so that tests run side by side never share one.
std::filesystem::path FreshTestFolder(std::string_view prefix);

}  // namespace testsupport
