#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define ZOLT_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace testsupport {

// Caps the process's address space, while it lives, at what the process has mapped now plus
// `budgetMb`: a read that allocates far more than its work needs fails (a null image, bad_alloc)
// instead of passing on a large machine. Inactive under the address sanitizer, which reserves
// terabytes of shadow memory.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t budgetMb) {
#if !defined(ZOLT_TEST_ADDRESS_SANITIZER)
        if (getrlimit(RLIMIT_AS, &before_) != 0) {
            return;
        }
        std::ifstream status("/proc/self/status");
        std::size_t virtualKb = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmSize:")) {
                virtualKb = std::stoul(line.substr(7));
            }
        }
        if (virtualKb == 0) {
            return;
        }
        struct rlimit limited = before_;
        const rlim_t cap = (static_cast<rlim_t>(virtualKb) + budgetMb * 1024) * 1024;
        limited.rlim_cur = before_.rlim_cur == RLIM_INFINITY ? cap : std::min(before_.rlim_cur, cap);
        active_ = setrlimit(RLIMIT_AS, &limited) == 0;
#else
        (void)budgetMb;
#endif
    }
    ~AddressSpaceLimit() {
        if (active_) {
            setrlimit(RLIMIT_AS, &before_);
        }
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool active() const {
        return active_;
    }

private:
    struct rlimit before_ {};
    bool active_ = false;
};

}  // namespace testsupport
