#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/rowsource.h"

// A read-only reader of the table files of the old desktop database (a ".db" file with its blob
// file ".mb"), the masters and item masters of versions 5 to 7. Every length, count, offset and
// block number taken from a file is checked before it is used; a file that fails a check is refused
// as a whole with OldTableError, never read on with guessed values. At most one data block and one
// blob are held in memory besides the header.
namespace tools {

// A refused table file: file() names it, cause() says why; what() holds both for a message box.
class OldTableError : public std::runtime_error {
public:
    OldTableError(std::string file, std::string cause);
    const std::string& file() const { return file_; }
    const std::string& cause() const { return cause_; }

private:
    std::string file_;
    std::string cause_;
};

// Random access to a file's bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset`; false when they lie past the end or cannot be read.
    virtual bool read(std::uint64_t offset, std::size_t count, char* out) = 0;
};

// Bytes held in memory (tests), and a file read as needed. fileBytes throws OldTableError when the
// file cannot be opened.
std::unique_ptr<ByteSource> memoryBytes(std::string bytes);
std::unique_ptr<ByteSource> fileBytes(const std::filesystem::path& file);

// Field types as the file stores them.
enum class OldFieldType : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct OldField {
    std::string name;
    OldFieldType type = OldFieldType::Alpha;
    int size = 0;    // bytes in the record
    int offset = 0;  // from the start of the record
};

struct OldTableHeader {
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;   // 0 keyed table, 2 table without key
    int blockSize = 0;  // bytes of one data block
    std::uint32_t recordCount = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int fieldCount = 0;
    int keyFieldCount = 0;
    bool encrypted = false;
    int version = 0;   // the file's version byte
    int codePage = 0;  // as stored; texts are read as CP932 whatever it says
};

class OldTable : public RowSource {
public:
    // Opens a table file; its blob file is the file of the same name with the extension ".mb",
    // found without regard to case. A missing blob file is refused only when a row needs it.
    static std::unique_ptr<OldTable> open(const std::filesystem::path& dbFile);

    // `blobs` may be null (no blob file). Reads and checks the header; throws OldTableError.
    OldTable(std::string fileName, std::unique_ptr<ByteSource> data, std::string blobFileName,
             std::unique_ptr<ByteSource> blobs);
    ~OldTable() override;

    const OldTableHeader& header() const { return header_; }
    const std::vector<OldField>& oldFields() const { return oldFields_; }

    std::string name() const override { return fileName_; }
    const std::vector<db::FieldDef>& fields() const override { return fields_; }
    // Rows along the chain of data blocks from the first block; throws OldTableError for a damaged
    // chain, block, value or blob, naming the row where there is one.
    bool next(std::vector<db::Value>& values) override;
    // Starts the rows again from the first block.
    void rewind();

private:
    [[noreturn]] void fail(const std::string& cause) const;
    [[noreturn]] void failRow(const OldField& field, const std::string& cause) const;
    void readHeader();
    bool loadNextBlock();
    db::Value decode(const OldField& field, const char* bytes);
    std::string readBlob(const OldField& field, const char* pointer, std::uint32_t length);

    std::string fileName_;
    std::string blobFileName_;
    std::unique_ptr<ByteSource> data_;
    std::unique_ptr<ByteSource> blobs_;
    OldTableHeader header_;
    std::vector<OldField> oldFields_;
    std::vector<db::FieldDef> fields_;

    // Walking the chain.
    std::vector<bool> visited_;
    std::vector<char> block_;
    int nextBlock_ = 0;
    int recordsInBlock_ = 0;
    int recordInBlock_ = 0;
    std::uint32_t rowsRead_ = 0;
    bool chainStarted_ = false;
};

}  // namespace tools
