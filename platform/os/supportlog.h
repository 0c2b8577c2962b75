#pragma once

#include <optional>
#include <string>
#include <string_view>

// The support log: what a user sends when asking for help. One file per user, "support.log" in the
// user's state folder (os::userStateFolder), shared by the programs of the suite; each line carries
// the time, the program, its version and process, what kind of event it is and its text. At 1 MiB
// it moves to "support.log.1" (the older ones to ".2" and ".3"; the oldest goes). Texts are written
// as the user saw them: a server is named by its shown address, which never holds a password.
namespace os {

// Starts the log for `program` and writes that it started; installs the crash handler, which
// writes the signal and a backtrace to "crash.log" in the same folder and then lets the process end
// as the signal would. Without a start, nothing is logged (tests, the helper programs). Throws
// std::runtime_error when the folder cannot be made.
void startSupportLog(std::string_view program);

// One line of `kind` ("エラー", "サーバー", ...); line breaks of `text` become " / ". Never throws.
void supportLog(std::string_view kind, std::string_view text) noexcept;

// The log's path; empty before startSupportLog.
std::string supportLogPath();

// The crash report an earlier run left and no start has told of yet: renamed to
// "crash-<time>.log" (so it is told once) and its new path returned.
std::optional<std::string> takeCrashReport();

}  // namespace os
