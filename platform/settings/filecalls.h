#pragma once

#include <sys/types.h>

#include <cstddef>

// The system calls by which a replacing save makes its new file durable and puts it in place, behind
// one interface: a save takes the calls it is given, so that a test can make any one of them fail
// (a full disk at a given write, a failing flush or rename) and see what the save leaves on disk and
// tells the user. The product passes the system's own.
namespace settings {

class FileCalls {
public:
    virtual ~FileCalls() = default;
    // As the system calls of the same names: -1 with errno set on failure.
    virtual ssize_t write(int fd, const void* data, std::size_t size) const;
    virtual int fsync(int fd) const;
    // Closes `fd` also when it reports a failure (a late write error of some file systems).
    virtual int close(int fd) const;
    virtual int rename(const char* from, const char* to) const;
};

// The calls as the system makes them.
const FileCalls& systemFileCalls();

// Flushes the folder's entry list to disk through `calls`, so that a rename into it survives a
// crash. Returns 0, or the errno of the failed call; a folder that cannot be opened for reading, or
// whose file system flushes no folders, counts as flushed.
int syncFolder(const char* folder, const FileCalls& calls);

}  // namespace settings
