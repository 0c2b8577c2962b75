#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

// The server wait limit (ZOLT_SERVER_WAIT) of the connections made while it lives, put back after.
class WaitLimit {
public:
    explicit WaitLimit(const char* seconds) {
        if (const char* old = std::getenv("ZOLT_SERVER_WAIT"))
            old_ = old;
        ::setenv("ZOLT_SERVER_WAIT", seconds, 1);
    }
    ~WaitLimit() {
        if (old_)
            ::setenv("ZOLT_SERVER_WAIT", old_->c_str(), 1);
        else
            ::unsetenv("ZOLT_SERVER_WAIT");
    }
    WaitLimit(const WaitLimit&) = delete;
    WaitLimit& operator=(const WaitLimit&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace testsupport
