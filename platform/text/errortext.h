#pragma once

#include <string>

namespace text {

// The cause of a failed system call (an errno value) in Japanese, for the messages the user reads:
// the C library's own texts are English.
std::string systemErrorText(int err);

}  // namespace text
