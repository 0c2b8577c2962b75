#include "platform/settings/filecalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace settings {

ssize_t FileCalls::write(int fd, const void* data, std::size_t size) const {
    return ::write(fd, data, size);
}

int FileCalls::fsync(int fd) const {
    return ::fsync(fd);
}

int FileCalls::close(int fd) const {
    return ::close(fd);
}

int FileCalls::rename(const char* from, const char* to) const {
    return ::rename(from, to);
}

const FileCalls& systemFileCalls() {
    static const FileCalls calls;
    return calls;
}

int syncFolder(const char* folder, const FileCalls& calls) {
    // A folder that cannot be opened for reading (write and search rights only) has no entry list
    // to flush from here; the rename into it stands as the file system keeps it.
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    int err = 0;
    // Some file systems keep no folder of their own to flush and refuse the call as such.
    if (calls.fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        err = errno;
    }
    if (calls.close(fd) != 0 && err == 0) {
        err = errno;
    }
    return err;
}

}  // namespace settings
