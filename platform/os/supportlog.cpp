/*
 * Keeps a log for support that several programs can share, and records crashes beside it.
 * startSupportLog() must come first: it sets the folder, opens the log and installs the crash
 * handler, and until then supportLog() drops its lines. Normal writing goes through the one
 * LogState under its mutex, with rotation checked before each line. The crash handler stays apart
 * from that state and uses only buffers filled at the start. A later call of takeCrashReport()
 * sets the crash file aside and gives its path.
 */
#include "platform/os/supportlog.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "platform/os/folders.h"

namespace os {
namespace {

// Checked before a line is written, so a log may pass this size by its last line.
constexpr off_t kRotateBytes = 1 << 20;
constexpr int kKeptLogs = 3;
constexpr char kLogName[] = "support.log";
constexpr char kCrashName[] = "crash.log";

// The one log of the process, as the standard streams are one: every layer that reports to
// support writes here.
struct LogState {
    // Guards the three fields below. An empty folder means that the log was not started, and an fd
    // of -1 that no file is open.
    std::mutex mutex;
    std::string folder;
    std::string program;
    int fd = -1;
};

LogState& logState() {
    static LogState state;
    return state;
}

// What the crash handler writes, made ready beforehand: the handler may not allocate.
std::array<char, 4096> crashPath{};
std::array<char, 512> crashHeader{};
std::array<char, 4096> logPathForCrash{};
std::array<char, 256> crashLogLine{};

std::string timeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 64> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S %z", &local);
    return text.data();
}

void openLog(LogState& state) {
    // O_APPEND puts each write at the current end, so programs sharing the file do not overwrite
    // each other. A failed open leaves -1, and the next supportLog() tries again through
    // rotateIfDue().
    state.fd = ::open((state.folder + kLogName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// Moves a full log aside; another program of the suite may have done so already, which the
// changed file behind the name shows.
void rotateIfDue(LogState& state) {
    const std::string path = state.folder + kLogName;
    struct stat atPath {};
    struct stat open {};
    // Inode and device tell whether the name still leads to the file held open.
    const bool sameFile = state.fd >= 0 && ::fstat(state.fd, &open) == 0 &&
                          ::stat(path.c_str(), &atPath) == 0 && atPath.st_ino == open.st_ino &&
                          atPath.st_dev == open.st_dev;
    if (sameFile && open.st_size < kRotateBytes) {
        return;
    }
    // When the name leads elsewhere, the log is only reopened; renaming again would push aside the
    // new log that another program has just begun.
    if (sameFile) {
        // The oldest moves first so that nothing is overwritten too soon: ".2" becomes ".3",
        // replacing the old one, ".1" becomes ".2", and then the log becomes ".1".
        for (int n = kKeptLogs - 1; n >= 1; --n) {
            ::rename((path + "." + std::to_string(n)).c_str(), (path + "." + std::to_string(n + 1)).c_str());
        }
        ::rename(path.c_str(), (path + ".1").c_str());
    }
    if (state.fd >= 0) {
        ::close(state.fd);
    }
    openLog(state);
}

// A partial write goes on from where it stopped; an error drops the rest without a report.
void writeAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written <= 0) {
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void copyInto(std::array<char, 4096>& target, const std::string& text) {
    // strncpy adds no NUL to a text it cuts, but the last byte is left alone and stays zero from
    // the start. It also pads with zeros, so a shorter text leaves nothing of an earlier one.
    std::strncpy(target.data(), text.c_str(), target.size() - 1);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Runs inside the signal, so it takes no lock: the crashed thread may be holding the log's mutex.
// For the same reason it opens both files by their prepared paths instead of using the log's fd.
void onCrash(int signal) {
    const int fd = ::open(crashPath.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, crashHeader.data(), std::strlen(crashHeader.data()));
        const char* name = signalName(signal);
        writeAll(fd, name, std::strlen(name));
        writeAll(fd, "\n", 1);
        // The frames go into a fixed array and their symbols straight to the file, as
        // backtrace_symbols() would allocate.
        std::array<void*, 64> frames{};
        const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
        ::backtrace_symbols_fd(frames.data(), count, fd);
        ::close(fd);
    }
    // Without O_CREAT, the line is added only to a log that is there.
    const int log = ::open(logPathForCrash.data(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (log >= 0) {
        writeAll(log, crashLogLine.data(), std::strlen(crashLogLine.data()));
        ::close(log);
    }
    // The signal is blocked while its handler runs, so the raised one strikes on return, and the
    // process ends by the original signal as if it had not been caught.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The buffers are filled before the handlers are set, since a crash may come right after.
void installCrashHandler(const std::string& folder, const std::string& program) {
    copyInto(crashPath, folder + kCrashName);
    copyInto(logPathForCrash, folder + kLogName);
    // The handler cannot format a time: the start's is given, as such.
    const std::string process = program + " " + ZOLT_VERSION + " [" + std::to_string(::getpid()) + "] ";
    const std::string started = "(起動 " + timeText() + ")";
    // The line stays open: onCrash() adds the signal's name and the line end.
    const std::string header = "---- " + process + started + " ";
    std::strncpy(crashHeader.data(), header.c_str(), crashHeader.size() - 1);
    const std::string line = process + "異常終了: " + kCrashName + " " + started + "\n";
    std::strncpy(crashLogLine.data(), line.c_str(), crashLogLine.size() - 1);
    // The first backtrace loads the unwinder, which allocates: done now, not in the handler.
    std::array<void*, 4> frames{};
    ::backtrace(frames.data(), static_cast<int>(frames.size()));
    // A stack of its own, so that a stack overflow is reported too.
    static std::array<char, 64 * 1024> alternateStack{};
    // The array is static because the system goes on using it after this function returns.
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onCrash;
    // SA_ONSTACK is what makes the handler use that stack. SA_RESETHAND restores the default
    // action on entry, so the handler is not entered again for the same signal.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void startSupportLog(std::string_view program) {
    const std::string folder = userStateFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw std::runtime_error("記録用のフォルダを作成できません: " + folder + " (" + ec.message() + ")");
    }
    {
        // The block ends before supportLog() is called below; that call takes the same mutex and
        // would otherwise wait for itself.
        LogState& state = logState();
        const std::lock_guard lock(state.mutex);
        state.folder = folder;
        state.program = std::string(program);
        // A repeated start closes the earlier file, so its descriptor does not leak.
        if (state.fd >= 0) {
            ::close(state.fd);
        }
        openLog(state);
    }
    installCrashHandler(folder, std::string(program));
    supportLog("起動", std::string("version ") + ZOLT_VERSION);
}

void supportLog(std::string_view kind, std::string_view text) noexcept {
    try {
        LogState& state = logState();
        const std::lock_guard lock(state.mutex);
        if (state.folder.empty()) {
            return;
        }
        rotateIfDue(state);
        if (state.fd < 0) {
            return;
        }
        std::string line = timeText() + " " + state.program + " " + ZOLT_VERSION + " [" +
                           std::to_string(::getpid()) + "] " + std::string(kind) + ": ";
        // Keeps one record on one line: a run of line ends becomes a single " / ", and those at
        // the beginning or end vanish. "a\r\n\nb\n" is written as "a / b".
        bool lineStart = true;
        for (const char c : text) {
            if (c == '\r' || c == '\n') {
                if (!lineStart) {
                    line += " / ";
                }
                lineStart = true;
                continue;
            }
            line += c;
            lineStart = false;
        }
        while (line.ends_with(" / ")) {
            line.resize(line.size() - 3);
        }
        line += '\n';
        // The record is built whole and handed over in one piece, so that lines of other programs
        // do not fall into its middle.
        writeAll(state.fd, line.data(), line.size());
    } catch (...) {
        // Support's record never takes the program down.
    }
}

std::string supportLogPath() {
    LogState& state = logState();
    const std::lock_guard lock(state.mutex);
    return state.folder.empty() ? std::string() : state.folder + kLogName;
}

std::optional<std::string> takeCrashReport() {
    std::string folder;
    {
        LogState& state = logState();
        const std::lock_guard lock(state.mutex);
        // Only the folder is copied under the lock; the file work below does not hold up other
        // threads' logging.
        folder = state.folder;
    }
    if (folder.empty()) {
        return std::nullopt;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder + kCrashName, ec)) {
        return std::nullopt;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
    const std::string kept = folder + "crash-" + stamp.data() + ".log";
    // The new name means that a report is given once and the next crash starts a fresh file. If
    // the rename fails, the report's present path is returned, and a later call will find it
    // again.
    std::filesystem::rename(folder + kCrashName, kept, ec);
    return ec ? folder + kCrashName : kept;
}

}  // namespace os
