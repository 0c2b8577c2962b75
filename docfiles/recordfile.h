#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/filecalls.h"

// Files of fixed-size records: estimate files, undo snapshots, recovery copies.
namespace docfiles {

// A file that cannot be opened, read or written. The text names the file and the system's reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the writers put their records: a file, or memory for a test.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void write(const char* record) = 0;  // one whole record
};

// Where the readers take their records from: a file or records already in memory.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Copies the next whole record into `record` (recordSize bytes); false at the end.
    virtual bool next(char* record) = 0;
    // The record last returned by next() is returned once more by the following next().
    virtual void putBack() = 0;
    // Whole records not yet returned.
    virtual std::size_t remaining() const = 0;
};

// Reads a file record by record. The file is opened read-only, so a read-only file or medium
// reads; bytes after the last whole record are never read.
class RecordFileReader : public RecordSource {
public:
    RecordFileReader(const std::string& path, std::size_t recordSize);  // throws FileError
    ~RecordFileReader() override;
    RecordFileReader(const RecordFileReader&) = delete;
    RecordFileReader& operator=(const RecordFileReader&) = delete;
    std::size_t recordCount() const { return count_; }
    // Bytes after the last whole record: a file cut short.
    std::size_t trailingBytes() const { return trailing_; }
    // The file's first byte, also of a file shorter than a record; -1 for an empty file.
    int firstByte() const { return firstByte_; }
    bool next(char* record) override;
    void putBack() override;
    std::size_t remaining() const override { return count_ - position_; }
    // Reads every remaining record into `out` (remaining() * recordSize bytes) at once.
    void readAll(char* out);

private:
    // Copies `n` bytes of the file from where the reading stands; throws FileError when the file
    // ends first.
    void take(char* out, std::size_t n);
    // Reads more of the file into the buffer; false at its end.
    bool fill();
    // One read of up to `n` bytes into `out`, taken again when interrupted; 0 at the file's end.
    std::size_t readSome(char* out, std::size_t n);

    std::string path_;
    std::size_t recordSize_;
    int fd_ = -1;
    // Read ahead a block at a time, so a record costs no call of its own. Left uninitialised:
    // reading fills it, and a list of hundreds of files would clear it each time.
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferStart_ = 0;
    std::size_t bufferEnd_ = 0;
    std::size_t count_ = 0;
    std::size_t trailing_ = 0;
    std::size_t position_ = 0;
    int firstByte_ = -1;
    std::vector<char> last_;
    bool putBack_ = false;
};

// Records held in memory (a file read whole, or records built for a test).
class RecordBuffer : public RecordSource {
public:
    RecordBuffer(std::string bytes, std::size_t recordSize);  // a partial tail is dropped
    std::size_t recordCount() const { return bytes_.size() / recordSize_; }
    bool next(char* record) override;
    void putBack() override;
    std::size_t remaining() const override { return recordCount() - position_; }

private:
    std::string bytes_;
    std::size_t recordSize_;
    std::size_t position_ = 0;
};

// Writes a file so that a failure never leaves a half-written file under the target name: the
// records go to a new file beside the target, which commit() flushes to disk and renames over the
// target and then flushes the folder. Without commit() (an exception on the way) the new file is
// removed and the target keeps what it held. `calls` are the system calls of the write.
class ReplacingFileWriter : public RecordSink {
public:
    // Throws FileError.
    ReplacingFileWriter(std::string path, std::size_t recordSize,
                        const settings::FileCalls& calls = settings::systemFileCalls());
    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    void write(const char* record) override;  // one record of recordSize bytes
    void writeBytes(std::string_view bytes);  // whole records, already laid out
    void commit();                            // throws FileError
    std::size_t recordsWritten() const { return written_; }
    const std::string& path() const { return path_; }

private:
    void flushBuffer();
    [[noreturn]] void fail(std::string_view what);

    std::string path_;
    std::string tempPath_;
    std::size_t recordSize_;
    const settings::FileCalls* calls_;
    int fd_ = -1;
    std::string buffer_;
    std::size_t written_ = 0;
};

// The name `prefix` + `name` + `suffix` for a work file beside a file called `name` in `folder`,
// with `name` cut (never inside a UTF-8 character) so that the whole stays within the folder's
// longest file name: a work file can be made whenever its target can.
std::string FittedWorkName(std::string_view prefix, std::string_view name, std::string_view suffix,
                           const std::string& folder);

// Reads a whole file (read-only). Throws FileError.
std::string readWholeFile(const std::string& path);

// Copies a file over another through ReplacingFileWriter semantics (record size 1).
void copyFileReplacing(const std::string& from, const std::string& to);

}  // namespace docfiles
