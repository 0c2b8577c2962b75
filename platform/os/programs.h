#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Starting the system's other programs and handing files and addresses to the desktop.
namespace os {

enum class StartStatus {
    Started,
    NotFound,  // no such file in the program folder, or not a plain file name
    Failed,    // found but could not be started (not executable, ...)
};

// Starts the program `name` of the program folder (name matched without regard to case) by its
// absolute path, never through PATH, detached: it runs on after this program ends and nobody waits
// for it. The working folder is inherited.
StartStatus startProgram(std::string_view name, const std::vector<std::string>& arguments = {});

// What a caller says when the program it handed something to refused it: called later, in the
// application's thread (see HandOff).
using Refused = std::function<void()>;

// Opens a file (a path) or an address ("https://...", "mailto:...") with the desktop's program for
// it: through xdg-open when it is on the PATH (returns at once; its refusal comes through
// `refused`, see HandOff), else through Qt's desktop services. A relative path is taken from the
// current folder. False when the target is empty or could not be handed to the desktop at all.
bool openWithDesktop(std::string_view target, Refused refused = {});

// The message for a file that openWithDesktop could not show: that it is not there, or that no
// program is set up to show files of its kind, with the folder it lies in so that it can be
// opened by other means. The file's bytes are never the reason: the desktop does not read them.
std::string cannotShowFileMessage(const std::string& path);

// Hands something to another program: runs `program` (a path) with `arguments` as an argument
// list, never through a shell, and returns at once: true when it started, false when it could not
// be started. It is watched for `waitMs` beside the caller: a program that ends in that time with
// a status other than 0 refused it (xdg-open or xdg-email with no method for it), and `refused` is
// then called in the application's event loop (at once on the watching thread when there is no
// application object); one still running then has taken it (a viewer or mail program kept open)
// and runs on, after this program too.
bool HandOff(const std::string& program, const std::vector<std::string>& arguments, Refused refused = {},
             int waitMs = 5000);

}  // namespace os
