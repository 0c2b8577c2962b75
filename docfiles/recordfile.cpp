/*
 * Reads and writes files of equal-sized records through the system calls directly. The reader
 * opens, measures and starts buffering the file in its constructor; next() then copies records out
 * through take(), which refills the buffer as it runs dry, and keeps the latest record for
 * putBack(). The writer gathers records in memory and sends them to a work file beside the target,
 * which takes the target's place only in commit(), the call that has to end a successful write.
 * Failed system calls surface as FileError with the path and the system's reason.
 */
#include "docfiles/recordfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/text/errortext.h"

namespace docfiles {
namespace {

// Below the allocator's threshold for a mapping of its own, so a small file costs no map.
constexpr std::size_t kReadBufferSize = 64 * 1024;

std::string reason(int err) {
    return text::systemErrorText(err);
}

// The error number is passed in rather than read from errno here, so a caller can save it before
// its cleanup calls change errno.
std::string describe(std::string_view what, const std::string& path, int err) {
    return std::string(what) + ": " + path + " (" + reason(err) + ")";
}

}  // namespace

// The destructor does not run for an object whose constructor throws, so each failure after the
// open closes the descriptor itself.
RecordFileReader::RecordFileReader(const std::string& path, std::size_t recordSize)
    : path_(path),
      recordSize_(recordSize),
      buffer_(std::make_unique_for_overwrite<char[]>(kReadBufferSize)),
      last_(recordSize) {
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw FileError(describe("ファイルを開けません", path, errno ? errno : ENOENT));
    }
    // The stat of the open file refuses a folder and, for a regular file, gives its size: a list of
    // hundreds of files costs no seeks. Anything else is measured by seeking.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        throw FileError(describe("ファイルを読めません", path, err ? err : EIO));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw FileError(describe("ファイルを開けません", path, EISDIR));
    }
    off_t size = 0;
    if (S_ISREG(st.st_mode)) {
        size = st.st_size;
    } else {
        // Seeking to the end gives the size; without the seek back to 0 the first read would start
        // at the end. What cannot seek, such as a pipe, is refused here.
        size = ::lseek(fd_, 0, SEEK_END);
        if (size < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            const int err = errno;
            ::close(fd_);
            throw FileError(describe("ファイルを読めません", path, err ? err : EIO));
        }
    }
    // A file of 1000 bytes with 346-byte records has 2 whole records and 308 trailing bytes.
    count_ = static_cast<std::size_t>(size) / recordSize_;
    trailing_ = static_cast<std::size_t>(size) % recordSize_;
    // The first block is read at once so that firstByte_ is known even for a file shorter than one
    // record. A file that reports a size but yields no bytes is refused here, not at the first
    // next().
    if (size > 0) {
        try {
            if (!fill()) {
                throw FileError(describe("ファイルを読めません", path, EIO));
            }
        } catch (...) {
            ::close(fd_);
            throw;
        }
        firstByte_ = static_cast<unsigned char>(buffer_[0]);
    }
}

RecordFileReader::~RecordFileReader() {
    ::close(fd_);
}

std::size_t RecordFileReader::readSome(char* out, std::size_t n) {
    while (true) {
        const ssize_t got = ::read(fd_, out, n);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw FileError(describe("ファイルを読めません", path_, errno ? errno : EIO));
        }
    }
}

// Replaces the whole buffer, so it may be called only when every buffered byte has been taken.
bool RecordFileReader::fill() {
    bufferStart_ = 0;
    bufferEnd_ = readSome(buffer_.get(), kReadBufferSize);
    return bufferEnd_ > 0;
}

void RecordFileReader::take(char* out, std::size_t n) {
    while (n > 0) {
        if (bufferStart_ == bufferEnd_) {
            // Only with the buffer empty may a read bypass it, or bytes would come out of order. A
            // 200,000-byte readAll() first uses up what the constructor buffered, then reads the
            // rest directly while at least 64 KiB is wanted.
            if (n >= kReadBufferSize) {
                // A large read goes straight to its destination.
                const std::size_t got = readSome(out, n);
                if (got == 0) {
                    throw FileError(describe("ファイルを読めません", path_, EIO));
                }
                out += got;
                n -= got;
                continue;
            }
            if (!fill()) {
                // The size was measured at opening, so an end of file here means the file has
                // become shorter since; that is an error, not a normal end.
                throw FileError(describe("ファイルを読めません", path_, EIO));
            }
        }
        const std::size_t part = std::min(n, bufferEnd_ - bufferStart_);
        std::memcpy(out, buffer_.get() + bufferStart_, part);
        bufferStart_ += part;
        out += part;
        n -= part;
    }
}

// A record put back comes from last_, not from the file, whose reading position has already moved
// past it. The copy in last_ also leaves the caller free to change its own.
bool RecordFileReader::next(char* record) {
    if (putBack_) {
        putBack_ = false;
        std::memcpy(record, last_.data(), recordSize_);
        ++position_;
        return true;
    }
    if (position_ >= count_) {
        return false;
    }
    take(last_.data(), recordSize_);
    std::memcpy(record, last_.data(), recordSize_);
    ++position_;
    return true;
}

// A record put back belongs to the remaining ones, so it goes first; counting it in position_
// makes remaining() cover just what is still to be read from the file.
void RecordFileReader::readAll(char* out) {
    if (putBack_) {
        putBack_ = false;
        std::memcpy(out, last_.data(), recordSize_);
        out += recordSize_;
        ++position_;
    }
    take(out, remaining() * recordSize_);
    position_ = count_;
}

// Holds one record only: a second call before the next next() changes nothing, nor does a call
// before the first record.
void RecordFileReader::putBack() {
    if (position_ > 0 && !putBack_) {
        putBack_ = true;
        --position_;
    }
}

RecordBuffer::RecordBuffer(std::string bytes, std::size_t recordSize)
    : bytes_(std::move(bytes)), recordSize_(recordSize) {
    // Cuts the partial tail: 1000 bytes at 346 to a record become 692.
    bytes_.resize(recordCount() * recordSize_);
}

bool RecordBuffer::next(char* record) {
    if (position_ >= recordCount()) {
        return false;
    }
    std::memcpy(record, bytes_.data() + position_ * recordSize_, recordSize_);
    ++position_;
    return true;
}

// All records stay in memory, so this only steps back, and repeated calls go back further, down to
// the first record.
void RecordBuffer::putBack() {
    if (position_ > 0) {
        --position_;
    }
}

ReplacingFileWriter::ReplacingFileWriter(std::string path, std::size_t recordSize,
                                         const settings::FileCalls& calls)
    : path_(std::move(path)), recordSize_(recordSize), calls_(&calls) {
    static std::atomic<unsigned> counter{0};
    namespace fs = std::filesystem;
    const fs::path target(path_);
    // The work file lies in the target's own folder because a rename cannot replace a file across
    // file systems.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; fd_ < 0; ++attempt) {
        std::ostringstream suffix;
        // The process id separates running programs and the atomic counter separates writers
        // within one, threads included.
        suffix << "." << ::getpid() << "." << counter++ << ".tmp";
        tempPath_ = (folder / FittedWorkName(".~", target.filename().string(), suffix.str(), folder.string()))
                        .string();
        // 0666 under the user's umask, as a file created in place would be.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already in use, and the loop goes on with the next counter value,
        // up to 102 tries; another error ends it at once.
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            throw FileError(describe("ファイルを作成できません", path_, errno));
        }
    }
    buffer_.reserve(64 * 1024);
}

ReplacingFileWriter::~ReplacingFileWriter() {
    // An open descriptor means commit() did not get as far as closing the file, so the work file
    // is dropped.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
    }
}

// Call this directly after the failed system call: errno is saved first because the close may
// change it. Setting fd_ to -1 keeps the destructor from closing the number again and makes later
// writes throw.
void ReplacingFileWriter::fail(std::string_view what) {
    int err = errno;
    calls_->close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
    throw FileError(describe(what, path_, err));
}

void ReplacingFileWriter::flushBuffer() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // A write may take only part of the bytes; `done` moves on by what was taken and the rest
        // is offered again.
        ssize_t n = calls_->write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("ファイルに書き込めません");
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void ReplacingFileWriter::write(const char* record) {
    if (fd_ < 0) {
        throw FileError("ファイルは閉じられています: " + path_);
    }
    buffer_.append(record, recordSize_);
    ++written_;
    // With 586-byte records the 112th brings the buffer to 65,632 bytes and causes the first
    // flush.
    if (buffer_.size() >= 64 * 1024) {
        flushBuffer();
    }
}

void ReplacingFileWriter::writeBytes(std::string_view bytes) {
    if (fd_ < 0) {
        throw FileError("ファイルは閉じられています: " + path_);
    }
    // Records still waiting from write() must reach the file before these bytes, or the order
    // would change.
    flushBuffer();
    buffer_.assign(bytes);
    written_ += bytes.size() / recordSize_;
    flushBuffer();
}

void ReplacingFileWriter::commit() {
    if (fd_ < 0) {
        throw FileError("ファイルは閉じられています: " + path_);
    }
    flushBuffer();
    // The contents must be on disk before the rename; otherwise a crash could leave the target's
    // name on a file whose data never arrived.
    if (calls_->fsync(fd_) != 0) {
        fail("ファイルに書き込めません");
    }
    if (calls_->close(fd_) != 0) {
        // After a failed close the descriptor is not used again, so the destructor must not see
        // it.
        fd_ = -1;
        int err = errno;
        ::unlink(tempPath_.c_str());
        throw FileError(describe("ファイルに書き込めません", path_, err));
    }
    fd_ = -1;
    if (calls_->rename(tempPath_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        ::unlink(tempPath_.c_str());
        throw FileError(describe("ファイルを保存できません", path_, err));
    }
    // The new file is in place whole; until its folder is on disk a crash may bring the old one
    // back, so the save is not called done before.
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // The rename has already happened, so a failure here is reported with the new file standing
    // under the target's name and no work file left to remove.
    if (const int err = settings::syncFolder(folder.empty() ? "." : folder.c_str(), *calls_); err != 0) {
        throw FileError(describe("ファイルを保存できません", path_, err));
    }
}

std::string FittedWorkName(std::string_view prefix, std::string_view name, std::string_view suffix,
                           const std::string& folder) {
    errno = 0;
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or where there is no limit; NAME_MAX then serves.
    const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
    const std::size_t room =
        longest > prefix.size() + suffix.size() ? longest - prefix.size() - suffix.size() : 0;
    if (name.size() > room) {
        std::size_t end = room;
        // With a limit of 255, prefix ".~" and suffix ".1234.0.tmp", 242 bytes remain. In a longer
        // name of three-byte characters byte 242 continues a character, so the cut moves back to
        // 240, after 80 whole ones.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
            --end;  // a continuation byte: the character began before
        }
        name = name.substr(0, end);
    }
    return std::string(prefix) + std::string(name) + std::string(suffix);
}

std::string readWholeFile(const std::string& path) {
    // At a record size of 1 the record count is the file's size in bytes and no tail can be left
    // over.
    RecordFileReader in(path, 1);
    std::string bytes(in.recordCount(), '\0');
    in.readAll(bytes.data());
    return bytes;
}

void copyFileReplacing(const std::string& from, const std::string& to) {
    // The source is read whole before the writer exists, so a failed read leaves the target
    // untouched and both paths may name the same file.
    std::string bytes = readWholeFile(from);
    ReplacingFileWriter out(to, 1);
    out.writeBytes(bytes);
    out.commit();
}

}  // namespace docfiles
