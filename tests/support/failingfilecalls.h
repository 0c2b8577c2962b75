#pragma once

#include <cerrno>
#include <set>

#include "platform/settings/filecalls.h"

namespace testsupport {

// The system calls of a save, of which the one numbered `failAt` (counting every write, fsync,
// close and rename from 1; 0: none) fails with `err`. A failing write first writes half of what it
// was given, as a disk that fills up midway does, and from then on the disk stays full: every later
// write fails too. Also keeps what a crash after the save could lose: a file closed before it was
// flushed, or a rename not followed by a flush of a folder.
class FailingFileCalls : public settings::FileCalls {
public:
    explicit FailingFileCalls(int failAt = 0, int err = ENOSPC) : failAt_(failAt), err_(err) {}

    ssize_t write(int fd, const void* data, std::size_t size) const override {
        if (hit() || full_) {
            if (!full_ && size > 1) {
                full_ = true;
                const ssize_t n = settings::FileCalls::write(fd, data, size / 2);
                if (n > 0) {
                    unflushed_.insert(fd);
                    return n;
                }
            }
            full_ = true;
            errno = err_;
            return -1;
        }
        const ssize_t n = settings::FileCalls::write(fd, data, size);
        if (n > 0) {
            unflushed_.insert(fd);
        }
        return n;
    }
    int fsync(int fd) const override {
        if (hit()) {
            errno = err_;
            return -1;
        }
        const int rc = settings::FileCalls::fsync(fd);
        if (rc == 0 && unflushed_.erase(fd) == 0) {
            renamedUnflushed_ = false;  // a folder (nothing written through it)
        }
        return rc;
    }
    int close(int fd) const override {
        if (unflushed_.erase(fd) > 0) {
            closedUnflushed_ = true;
        }
        const int rc = settings::FileCalls::close(fd);
        if (hit()) {
            errno = err_;
            return -1;
        }
        return rc;
    }
    int rename(const char* from, const char* to) const override {
        if (hit()) {
            errno = err_;
            return -1;
        }
        const int rc = settings::FileCalls::rename(from, to);
        if (rc == 0) {
            renamedUnflushed_ = true;
        }
        return rc;
    }

    // The calls made so far.
    int count() const { return count_; }
    // Whether everything the calls put on disk so far would outlive a crash.
    bool durable() const { return !closedUnflushed_ && !renamedUnflushed_; }

private:
    bool hit() const { return ++count_ == failAt_; }

    int failAt_;
    int err_;
    mutable int count_ = 0;
    mutable bool full_ = false;
    mutable std::set<int> unflushed_;
    mutable bool closedUnflushed_ = false;
    mutable bool renamedUnflushed_ = false;
};

}  // namespace testsupport
