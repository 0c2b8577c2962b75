#pragma once

// The key of the estimate the work-table fixtures build, the one a first estimate window takes.
// One constant for every fixture, so that test files of one program may bring it in side by side.
namespace testsupport {

inline constexpr const char* kMisNo = "FrmMis";

}  // namespace testsupport
