#pragma once

#include <memory>
#include <string>
#include <string_view>

class QLockFile;

namespace os {

// A named lock held by one process at a time, in place of a named mutex: the file "<name>.lock"
// in the runtime folder (so it follows ZOLT6_RUNTIME). The lock of a process that ended without
// releasing it (a crash) is not held: the next tryLock() finds its process gone and takes it over.
class InstanceLock {
public:
    // Throws std::invalid_argument for an empty name or one with "/", std::runtime_error when the
    // runtime folder cannot be had.
    explicit InstanceLock(std::string_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting; false when another live process (or another InstanceLock
    // of this process) holds it.
    bool tryLock();
    void unlock();
    bool isLocked() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<QLockFile> file_;
};

}  // namespace os
