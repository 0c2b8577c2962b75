#include "platform/os/instancelock.h"

#include <QLockFile>
#include <QString>
#include <stdexcept>

#include "platform/os/folders.h"

namespace os {

InstanceLock::InstanceLock(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        throw std::invalid_argument("ロック名が不正です: " + std::string(name));
    }
    path_ = runtimeFolder() + std::string(name) + ".lock";
    file_ = std::make_unique<QLockFile>(QString::fromStdString(path_));
    // Staleness is decided by whether the owning process still runs, never by the lock's age:
    // a program may run for days.
    file_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock() {
    return file_->isLocked() || file_->tryLock(0);
}

void InstanceLock::unlock() {
    file_->unlock();
}

bool InstanceLock::isLocked() const {
    return file_->isLocked();
}

}  // namespace os
