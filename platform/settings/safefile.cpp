#include "platform/settings/safefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

#include "platform/text/errortext.h"

namespace settings {
namespace {

std::string errorText(const std::filesystem::path& path, const char* what, int err) {
    return std::string(what) + ": " + path.string() + " (" + text::systemErrorText(err) + ")";
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the error that close() found (a late write error on some file
    // systems).
    int close(const FileCalls& calls) {
        const int rc = calls.close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes, const FileCalls& calls) {
    while (!bytes.empty()) {
        const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw std::runtime_error(errorText(path, "ファイルを読み込めません", errno));
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(errorText(path, "ファイルを読み込めません", errno));
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void replaceFile(const std::filesystem::path& path, std::string_view bytes, const FileCalls& calls) {
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        target = std::filesystem::weakly_canonical(target, ec);
        if (ec) {
            throw std::runtime_error(errorText(path, "ファイルに書き込めません", ec.value()));
        }
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        throw std::runtime_error(errorText(path, "ファイルに書き込めません", EISDIR));
    }

    std::random_device random;
    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
        // Mode 0666 lets the umask decide for a new file, as for any file the program creates.
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) {
            break;
        }
    }
    if (raw < 0) {
        throw std::runtime_error(errorText(path, "ファイルに書き込めません", errno));
    }
    Fd fd(raw);
    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        throw std::runtime_error(errorText(path, "ファイルに書き込めません", err));
    };
    if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
        fail(errno);
    }
    if (!writeAll(fd.get(), bytes, calls) || calls.fsync(fd.get()) != 0 || fd.close(calls) != 0) {
        fail(errno);
    }
    if (calls.rename(temp.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
    // Until the folder is flushed a crash may still bring the old file back: a write is not called
    // done before. The file in place is whole either way.
    if (const int err = syncFolder(folder.c_str(), calls); err != 0) {
        throw std::runtime_error(errorText(path, "ファイルに書き込めません", err));
    }
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error(errorText(folder, "フォルダを開けません", errno));
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            // Without lock support the write still goes ahead, as it would on any system
            // without advisory locks.
            break;
        }
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

}  // namespace settings
