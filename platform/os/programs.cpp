#include "platform/os/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/os/folders.h"

namespace os {

StartStatus startProgram(std::string_view name, const std::vector<std::string>& arguments) {
    const auto path = findFile(programFolder(), name);
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        return StartStatus::NotFound;
    }
    if (::access(path->c_str(), X_OK) != 0) {
        return StartStatus::Failed;
    }
    QStringList args;
    for (const auto& a : arguments) {
        args << QString::fromStdString(a);
    }
    return QProcess::startDetached(QString::fromStdString(*path), args) ? StartStatus::Started
                                                                        : StartStatus::Failed;
}

bool HandOff(const std::string& program, const std::vector<std::string>& arguments, Refused refused,
             int waitMs) {
    // Such a program must outlive this one, so it is spawned by hand rather than owned by a process
    // object that would end it.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    // The wait is how long a refusal may take to show: the desktop tools fail at once when they
    // find no method; a mail program that keeps them waiting has taken the message. It is waited
    // for beside the caller, whose window goes on meanwhile; the program's end is collected however
    // long it runs.
    std::thread([pid, waitMs, refused = std::move(refused)] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                break;
            }
            if (done < 0) {
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                ::waitpid(pid, &status, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if ((WIFEXITED(status) && WEXITSTATUS(status) == 0) || !refused) {
            return;
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, refused, Qt::QueuedConnection);
        } else {
            refused();
        }
    }).detach();
    return true;
}

}  // namespace os
