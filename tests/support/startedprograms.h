#pragma once

#include <signal.h>
#include <sys/types.h>

#include <QByteArray>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Programs that a test had started detached (as the main window's Tools menu starts them), found
// by a marker in their environment so that the test can end exactly those and no other.
class StartedProgramMarker {
public:
    // Sets the marker in this process's environment, which every program started from now inherits.
    explicit StartedProgramMarker(std::string value) : value_("ZOLT_TEST_STARTED=" + std::move(value)) {
        ::setenv("ZOLT_TEST_STARTED", value_.c_str() + value_.find('=') + 1, 1);
    }
    ~StartedProgramMarker() {
        endAll();
        ::unsetenv("ZOLT_TEST_STARTED");
    }
    StartedProgramMarker(const StartedProgramMarker&) = delete;
    StartedProgramMarker& operator=(const StartedProgramMarker&) = delete;

    // Process ids whose environment holds the marker, this process left out.
    std::vector<pid_t> processes() const {
        std::vector<pid_t> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const auto pid = static_cast<pid_t>(std::stol(name));
            if (pid == ::getpid()) {
                continue;
            }
            std::ifstream in(entry.path() / "environ", std::ios::binary);
            const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::size_t start = 0;
            while (start < env.size()) {
                const std::size_t end = env.find('\0', start);
                if (env.compare(start, (end == std::string::npos ? env.size() : end) - start, value_) == 0) {
                    found.push_back(pid);
                    break;
                }
                start = end == std::string::npos ? env.size() : end + 1;
            }
        }
        return found;
    }

    void endAll() const {
        for (const pid_t pid : processes()) {
            ::kill(pid, SIGKILL);
        }
    }

private:
    std::string value_;
};
