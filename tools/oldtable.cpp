/*
 * Reads a table file of the old installation row by row into the table layer's values, with long
 * field contents fetched from a second file beside it. Construction checks the header and builds
 * two parallel field lists, one for decoding and one for the layer; after that, next() walks a
 * linked chain of fixed-size blocks and decodes one record per call. The position in the chain,
 * the current block and the row counters are shared state that rewind() resets. Whatever does not
 * add up in the files raises OldTableError with the file's name, so a caller gets correct rows or
 * a stop.
 */
#include "tools/oldtable.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/os/folders.h"
#include "platform/text/cp932.h"
#include "platform/text/datetime.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// Header offsets of the table file (little-endian numbers).
constexpr int kRecordSizeAt = 0x00;
constexpr int kHeaderSizeAt = 0x02;
constexpr int kFileTypeAt = 0x04;
constexpr int kBlockSizeAt = 0x05;
constexpr int kRecordCountAt = 0x06;
constexpr int kFileBlocksAt = 0x0C;
constexpr int kFirstBlockAt = 0x0E;
constexpr int kLastBlockAt = 0x10;
constexpr int kFieldCountAt = 0x21;
constexpr int kKeyFieldCountAt = 0x23;
constexpr int kEncryptionAt = 0x25;
constexpr int kVersionAt = 0x39;
constexpr int kEncryption2At = 0x5C;
constexpr int kCodePageAt = 0x6A;
// Files of version byte 5 and above carry a longer header before the field list.
constexpr int kShortHeader = 0x58;
constexpr int kLongHeader = 0x78;
constexpr int kFirstLongHeaderVersion = 5;
// The table name stored before the field names: longer from version byte 12 on.
constexpr int kShortTableName = 79;
constexpr int kLongTableName = 261;
constexpr int kFirstLongNameVersion = 12;

// A block starts with the number of the next block at byte 0 and, at byte 4, the offset of its
// last record; the records follow this head.
constexpr int kBlockHeadSize = 6;
// The tail of a blob field: the position in the blob file in bytes 0 to 3 and the blob's length in
// bytes 4 to 7.
constexpr int kBlobPointerSize = 10;
constexpr std::uint64_t kBlobBlockUnit = 4096;
// Block type at byte 0, block length in 4096-byte units at byte 1, blob length at byte 3; the data
// follows this head.
constexpr int kSingleBlobHead = 9;
// A shared block holds a table of 64 entries of 5 bytes from byte 12, so the table ends at 12 +
// 320 = 332 and blob data must start after it.
constexpr int kSubAllocatedEntries = 64;
constexpr int kSubAllocatedTableAt = 12;
constexpr int kSubAllocatedEntrySize = 5;
constexpr std::uint8_t kSingleBlobBlock = 2;
constexpr std::uint8_t kSubAllocatedBlock = 3;

// Days between the file's day 1 (0001-01-01) and our day 0 (1899-12-30), plus one.
constexpr std::int64_t kDayShift = 693594;
constexpr double kMsPerDay = 86400000.0;

// The bytes go through unsigned char because a plain char of 0x80 or more may be negative and
// would spoil the upper bits.
std::uint16_t le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Each byte is widened before the shift: a top byte of 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Stored numbers are big-endian with the sign bit flipped, so that their bytes sort as the numbers.
std::uint64_t bigEndian(const char* p, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    }
    return v;
}

// Called with sizes 2 and 4. Bytes 80 05 become 0x0005 after the flip, which is 5; bytes 7F FF
// become 0xFFFF, which is not below the sign bit 0x8000, so 65536 is subtracted and the result is
// -1.
std::int64_t storedInteger(const char* p, int size) {
    const std::uint64_t signBit = std::uint64_t{1} << (size * 8 - 1);
    const std::uint64_t raw = bigEndian(p, size) ^ signBit;
    // Two's complement of the flipped value, widened.
    return raw >= signBit ? static_cast<std::int64_t>(raw) - static_cast<std::int64_t>(signBit << 1)
                          : static_cast<std::int64_t>(raw);
}

// Reals: a positive value has its sign bit set; a negative one is stored with every bit inverted.
double storedReal(const char* p) {
    // 1.0 is stored as BF F0 00...: the top bit is set, and clearing it gives 3F F0 00.... -1.0 is
    // stored as 40 0F FF...: the top bit is clear, and inverting everything gives BF F0 00....
    std::uint64_t raw = bigEndian(p, 8);
    if ((raw & (std::uint64_t{1} << 63)) != 0) {
        raw &= ~(std::uint64_t{1} << 63);
    } else {
        raw = ~raw;
    }
    double v = 0;
    // Copies the bit pattern instead of converting the number; this relies on double being the
    // 64-bit IEEE format.
    std::memcpy(&v, &raw, sizeof v);
    return v;
}

// Tells a blank field from a stored one. A number zero is not mistaken for blank, since its
// flipped sign bit makes the first byte 0x80.
bool allZero(const char* p, int size) {
    for (int i = 0; i < size; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

// For error messages: the two refused types by name, others as two hex digits, so 26 gives "0x1A".
std::string typeName(std::uint8_t type) {
    switch (static_cast<OldFieldType>(type)) {
        case OldFieldType::Bcd:
            return "BCD";
        case OldFieldType::Ole:
            return "OLE";
        default:
            return "0x" + std::string(1, "0123456789ABCDEF"[type >> 4]) + "0123456789ABCDEF"[type & 15];
    }
}

// The size a field of the type must have; 0 when a range is allowed, -1 for an unknown type.
int fixedSize(std::uint8_t type) {
    // There is no default case, so a byte that matches no enumerator falls out of the switch to
    // the -1 below.
    switch (static_cast<OldFieldType>(type)) {
        case OldFieldType::Short:
            return 2;
        case OldFieldType::Date:
        case OldFieldType::Long:
        case OldFieldType::Time:
        case OldFieldType::AutoInc:
            return 4;
        case OldFieldType::Money:
        case OldFieldType::Number:
        case OldFieldType::Timestamp:
            return 8;
        case OldFieldType::Logical:
            return 1;
        case OldFieldType::Alpha:
        case OldFieldType::Memo:
        case OldFieldType::Blob:
        case OldFieldType::FormattedMemo:
        case OldFieldType::Ole:
        case OldFieldType::Graphic:
        case OldFieldType::Bcd:
        case OldFieldType::Bytes:
            // BCD and OLE also land here instead of at -1, so that readHeader can refuse them with
            // a message of their own.
            return 0;
    }
    return -1;
}

// The types whose field ends in a blob pointer. They need at least 10 bytes in the record, and
// their size in the layer leaves the pointer out.
bool isBlob(OldFieldType type) {
    return type == OldFieldType::Memo || type == OldFieldType::Blob || type == OldFieldType::FormattedMemo ||
           type == OldFieldType::Graphic || type == OldFieldType::Ole;
}

db::FieldType layerType(OldFieldType type) {
    switch (type) {
        case OldFieldType::Alpha:
            return db::FieldType::Text;
        case OldFieldType::Date:
            return db::FieldType::Date;
        case OldFieldType::Short:
            return db::FieldType::Int16;
        case OldFieldType::Long:
            return db::FieldType::Int32;
        case OldFieldType::AutoInc:
            return db::FieldType::AutoInc;
        case OldFieldType::Money:
            return db::FieldType::Money;
        case OldFieldType::Number:
            return db::FieldType::Float;
        case OldFieldType::Logical:
            return db::FieldType::Logical;
        case OldFieldType::Time:
            return db::FieldType::Time;
        case OldFieldType::Timestamp:
            return db::FieldType::Timestamp;
        case OldFieldType::Memo:
            return db::FieldType::Memo;
        // Blob, formatted memo, graphic and bytes fields end here. A formatted memo is binary, not
        // Memo, because decode hands out its bytes without text conversion; the two must stay in
        // step.
        default:
            return db::FieldType::Binary;
    }
}

class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::size_t count, char* out) override {
        // The offset is compared first, so the subtraction cannot wrap below zero; adding offset
        // and count instead could overflow.
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            return false;
        }
        std::memcpy(out, bytes_.data() + offset, count);
        return true;
    }

private:
    std::string bytes_;
};

// Owns the open stream. The size is the one measured at opening, and reads are checked against it.
class FileBytes : public ByteSource {
public:
    FileBytes(std::ifstream in, std::uint64_t size) : in_(std::move(in)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::size_t count, char* out) override {
        if (offset > size_ || count > size_ - offset) {
            return false;
        }
        // A read that failed earlier leaves error flags on the stream, and with them set the seek
        // and the read would fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out, static_cast<std::streamsize>(count));
        return in_.good() || static_cast<std::size_t>(in_.gcount()) == count;
    }

private:
    std::ifstream in_;
    std::uint64_t size_;
};

}  // namespace

// The base class is built first, from a joined copy of both strings; only then are the parameters
// moved into the members.
OldTableError::OldTableError(std::string file, std::string cause)
    : std::runtime_error(file + ": " + cause), file_(std::move(file)), cause_(std::move(cause)) {}

std::unique_ptr<ByteSource> memoryBytes(std::string bytes) {
    return std::make_unique<MemoryBytes>(std::move(bytes));
}

std::unique_ptr<ByteSource> fileBytes(const fs::path& file) {
    // With the error code, a missing file does not throw a filesystem error here but ends in the
    // OldTableError below, like other faults of an old table.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        throw OldTableError(file.filename().string(), "ファイルを開けません");
    }
    return std::make_unique<FileBytes>(std::move(in), size);
}

// Looks for the blob file under the table's own name with ".mb". Finding none is no error here:
// the source stays null, and the read stops only at a row whose blob lies outside the record.
std::unique_ptr<OldTable> OldTable::open(const fs::path& dbFile) {
    std::string blobName = dbFile.stem().string() + ".mb";
    std::unique_ptr<ByteSource> blobs;
    // A bare file name has an empty parent path, so the search needs the current folder spelled
    // out.
    const fs::path folder = dbFile.has_parent_path() ? dbFile.parent_path() : fs::path(".");
    if (const auto found = os::findFile(folder.string(), blobName)) {
        blobName = fs::path(*found).filename().string();
        blobs = fileBytes(*found);
    }
    return std::make_unique<OldTable>(dbFile.filename().string(), fileBytes(dbFile), std::move(blobName),
                                      std::move(blobs));
}

// Takes ownership of both sources; `blobs` may be null. The header is read at once, so an object
// that exists has passed every check in readHeader and stands before its first row.
OldTable::OldTable(std::string fileName, std::unique_ptr<ByteSource> data, std::string blobFileName,
                   std::unique_ptr<ByteSource> blobs)
    : fileName_(std::move(fileName)),
      blobFileName_(std::move(blobFileName)),
      data_(std::move(data)),
      blobs_(std::move(blobs)) {
    readHeader();
}

OldTable::~OldTable() = default;

// Always throws, so the lines after a failed check can rely on what was checked.
void OldTable::fail(const std::string& cause) const {
    throw OldTableError(fileName_, cause);
}

// next() raises rowsRead_ before it decodes, so the number is that of the current row, counted
// from 1.
void OldTable::failRow(const OldField& field, const std::string& cause) const {
    fail("行 " + std::to_string(rowsRead_) + " フィールド「" + field.name + "」: " + cause);
}

// Works in two reads: the first 0x58 bytes give the version and the header's length, then the
// whole header is loaded. The order of the checks matters, as later steps index and divide by
// values that earlier ones have bounded.
void OldTable::readHeader() {
    const std::uint64_t fileSize = data_->size();
    if (fileSize < kShortHeader) {
        fail("ファイルが短すぎます（ヘッダがありません）");
    }
    char head[kShortHeader];
    if (!data_->read(0, sizeof head, head)) {
        fail("ヘッダを読めません");
    }
    OldTableHeader& h = header_;
    h.recordSize = le16(head + kRecordSizeAt);
    h.headerSize = le16(head + kHeaderSizeAt);
    h.fileType = static_cast<unsigned char>(head[kFileTypeAt]);
    h.blockSize = static_cast<unsigned char>(head[kBlockSizeAt]) * 1024;
    h.recordCount = le32(head + kRecordCountAt);
    h.fileBlocks = le16(head + kFileBlocksAt);
    h.firstBlock = le16(head + kFirstBlockAt);
    h.lastBlock = le16(head + kLastBlockAt);
    h.fieldCount = le16(head + kFieldCountAt);
    h.keyFieldCount = le16(head + kKeyFieldCountAt);
    h.version = static_cast<unsigned char>(head[kVersionAt]);
    h.encrypted = le32(head + kEncryptionAt) != 0;

    if (h.fileType != 0 && h.fileType != 2) {
        fail("テーブルのファイルではありません（ファイル種別 " + std::to_string(h.fileType) + "）");
    }
    const int fieldListAt = h.version >= kFirstLongHeaderVersion ? kLongHeader : kShortHeader;
    // The lower bound keeps the reads at 0x5C and 0x6A below inside the loaded header; the upper
    // one keeps the later subtraction from the file size from going negative.
    if (h.headerSize < fieldListAt || static_cast<std::uint64_t>(h.headerSize) > fileSize) {
        fail("ヘッダの長さ " + std::to_string(h.headerSize) + " が不正です");
    }
    std::vector<char> header(static_cast<std::size_t>(h.headerSize));
    if (!data_->read(0, header.size(), header.data())) {
        fail("ヘッダを読めません");
    }
    // In a file with the short header these offsets lie past byte 0x58 and already belong to the
    // field list, so they must not be read as flags there.
    if (fieldListAt == kLongHeader) {
        h.encrypted = h.encrypted || le32(header.data() + kEncryption2At) != 0;
        h.codePage = le16(header.data() + kCodePageAt);
    }
    if (h.encrypted) {
        fail("パスワードで保護されたテーブルは読めません");
    }
    const int kb = h.blockSize / 1024;
    // Also rules out a block size of zero, by which the file length is divided further down.
    if (kb != 1 && kb != 2 && kb != 3 && kb != 4 && kb != 8 && kb != 16 && kb != 32) {
        fail("ブロックの大きさ " + std::to_string(kb) + "KB が不正です");
    }
    if (h.fieldCount < 1 || h.keyFieldCount > h.fieldCount) {
        fail("フィールドの数 " + std::to_string(h.fieldCount) + "（キー " + std::to_string(h.keyFieldCount) +
             "）が不正です");
    }

    // Field types and sizes, the name pointers (not used), the table name, then the field names.
    const std::size_t count = static_cast<std::size_t>(h.fieldCount);
    // Two bytes per field for type and size, 4 bytes, four bytes per field, then the table name.
    // With 3 fields and version 12 the names start at 120 + 6 + 4 + 12 + 261 = 403; with version 4
    // at 88 + 6 + 4 + 12 + 79 = 189.
    const std::size_t namesAt = static_cast<std::size_t>(fieldListAt) + count * 2 + 4 + count * 4 +
                                (h.version >= kFirstLongNameVersion ? kLongTableName : kShortTableName);
    // Passing this also puts the type and size pairs, which lie before the names, inside the
    // header.
    if (namesAt > header.size()) {
        fail("フィールドの一覧がヘッダに収まりません");
    }
    std::size_t at = namesAt;
    std::vector<std::uint8_t> types(count);
    std::vector<int> sizes(count);
    for (std::size_t i = 0; i < count; ++i) {
        types[i] = static_cast<std::uint8_t>(header[static_cast<std::size_t>(fieldListAt) + i * 2]);
        sizes[i] = static_cast<unsigned char>(header[static_cast<std::size_t>(fieldListAt) + i * 2 + 1]);
    }
    int offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* begin = header.data() + at;
        // The search is limited to what is left of the header; when nothing is left it finds no
        // terminator and the table is refused.
        const void* end = std::memchr(begin, 0, header.size() - at);
        if (end == nullptr) {
            fail("フィールド名がヘッダに収まりません");
        }
        const std::string_view raw(begin, static_cast<std::size_t>(static_cast<const char*>(end) - begin));
        at += raw.size() + 1;
        const auto name = text::fromSjisStrict(raw);
        if (!name || name->empty()) {
            fail("フィールド " + std::to_string(i + 1) + " の名前が不正です");
        }
        const int fixed = fixedSize(types[i]);
        if (fixed < 0) {
            fail("フィールド「" + *name + "」の型 " + typeName(types[i]) + " は読めません");
        }
        const auto type = static_cast<OldFieldType>(types[i]);
        // Refused at opening, before any row is handed out, and not at the first row that holds
        // such a field.
        if (type == OldFieldType::Bcd || type == OldFieldType::Ole) {
            fail("フィールド「" + *name + "」の型 " + typeName(types[i]) + " は変換できません");
        }
        const bool sizeOk =
            fixed > 0 ? sizes[i] == fixed : (isBlob(type) ? sizes[i] >= kBlobPointerSize : sizes[i] >= 1);
        if (!sizeOk) {
            fail("フィールド「" + *name + "」の長さ " + std::to_string(sizes[i]) + " が不正です");
        }
        // Both lists get their entry together, so the values next() returns stand in the order of
        // fields_. A memo of stored size 240 keeps 240 here and becomes 230 for the layer, without
        // its 10-byte pointer.
        oldFields_.push_back({*name, type, sizes[i], offset});
        fields_.push_back({*name, layerType(type), isBlob(type) ? sizes[i] - kBlobPointerSize : sizes[i]});
        offset += sizes[i];
    }
    // Each field has at least one byte, so equality also proves the record size is not zero, by
    // which loadNextBlock divides, and that decode stays within the record.
    if (offset != h.recordSize) {
        fail("レコード長 " + std::to_string(h.recordSize) + " がフィールドの長さの合計 " +
             std::to_string(offset) + " と違います");
    }
    if (kBlockHeadSize + h.recordSize > h.blockSize) {
        fail("レコードがブロックに収まりません");
    }
    // Every block the header names lies wholly in the file.
    const std::uint64_t blocksInFile =
        (fileSize - static_cast<std::uint64_t>(h.headerSize)) / static_cast<std::uint64_t>(h.blockSize);
    // After this, a block number from 1 to fileBlocks is enough to know that the block can be read
    // whole.
    if (static_cast<std::uint64_t>(h.fileBlocks) > blocksInFile) {
        fail("ファイルが途中で切れています（ブロック " + std::to_string(h.fileBlocks) + " 個のうち " +
             std::to_string(blocksInFile) + " 個）");
    }
    rewind();
}

// Goes back before the first row without reading anything. With both record counters at zero, the
// next call of next() loads the first block. Blocks are numbered from 1, hence the extra slot in
// visited_.
void OldTable::rewind() {
    visited_.assign(static_cast<std::size_t>(header_.fileBlocks) + 1, false);
    block_.clear();
    nextBlock_ = header_.firstBlock;
    recordsInBlock_ = 0;
    recordInBlock_ = 0;
    rowsRead_ = 0;
    chainStarted_ = false;
}

// Loads the block nextBlock_ points to and moves the link on; false at the end of the chain,
// marked by block number 0. To be called only when the current block is used up, since it
// overwrites block_.
bool OldTable::loadNextBlock() {
    const OldTableHeader& h = header_;
    if (!chainStarted_) {
        chainStarted_ = true;
        if (h.recordCount == 0 && nextBlock_ == 0) {
            return false;
        }
    }
    if (nextBlock_ == 0) {
        return false;
    }
    if (nextBlock_ > h.fileBlocks) {
        fail("ブロック番号 " + std::to_string(nextBlock_) + " がファイルの範囲外です");
    }
    // The record count alone would not stop a loop of empty blocks: they add no rows, and next()
    // would go round them forever.
    if (visited_[static_cast<std::size_t>(nextBlock_)]) {
        fail("データブロックの連鎖が循環しています（ブロック " + std::to_string(nextBlock_) + "）");
    }
    visited_[static_cast<std::size_t>(nextBlock_)] = true;
    block_.resize(static_cast<std::size_t>(h.blockSize));
    const std::uint64_t at =
        static_cast<std::uint64_t>(h.headerSize) +
        static_cast<std::uint64_t>(nextBlock_ - 1) * static_cast<std::uint64_t>(h.blockSize);
    // Block 1 follows the header directly: with a header of 2048 bytes and blocks of 4096, block 3
    // starts at 2048 + 2 * 4096 = 10240.
    if (!data_->read(at, block_.size(), block_.data())) {
        fail("ブロック " + std::to_string(nextBlock_) + " を読めません");
    }
    // Kept for the messages below, since the link is overwritten on the next line.
    const int thisBlock = nextBlock_;
    nextBlock_ = le16(block_.data());
    // Signed on purpose: a negative offset marks an empty block, while 0 means one record.
    const auto lastRecordAt = static_cast<std::int16_t>(le16(block_.data() + 4));
    if (lastRecordAt < 0) {
        recordsInBlock_ = 0;
    } else {
        if (lastRecordAt % h.recordSize != 0) {
            fail("ブロック " + std::to_string(thisBlock) + " のレコード数が不正です");
        }
        // The head holds the offset of the last record, not a count: with records of 100 bytes,
        // 300 means 4 records.
        recordsInBlock_ = lastRecordAt / h.recordSize + 1;
        if (kBlockHeadSize + recordsInBlock_ * h.recordSize > h.blockSize) {
            fail("ブロック " + std::to_string(thisBlock) + " のレコードがブロックに収まりません");
        }
    }
    // The earlier blocks are used up by now, so rowsRead_ holds all their rows, and a surplus is
    // caught before any row of this block is handed out.
    if (rowsRead_ + static_cast<std::uint32_t>(recordsInBlock_) > h.recordCount) {
        fail("ブロックのレコードがヘッダのレコード数 " + std::to_string(h.recordCount) + " より多くあります");
    }
    recordInBlock_ = 0;
    return true;
}

// Fills `values` with the next row, one value per field. At the end it returns false and leaves
// `values` as it was.
bool OldTable::next(std::vector<db::Value>& values) {
    // A loop and not a single test, because the chain may contain empty blocks.
    while (recordInBlock_ >= recordsInBlock_) {
        if (!loadNextBlock()) {
            // A chain that ends early is an error, so a final false means exactly as many rows as
            // the header promised.
            if (rowsRead_ != header_.recordCount) {
                fail("ヘッダのレコード数 " + std::to_string(header_.recordCount) + " に対してレコードが " +
                     std::to_string(rowsRead_) + " 件しかありません");
            }
            return false;
        }
    }
    const char* record =
        block_.data() + kBlockHeadSize + static_cast<std::ptrdiff_t>(recordInBlock_) * header_.recordSize;
    // Advanced before decoding, so that failRow names the right row.
    ++recordInBlock_;
    ++rowsRead_;
    values.clear();
    values.reserve(oldFields_.size());
    for (const OldField& field : oldFields_) {
        values.push_back(decode(field, record + field.offset));
    }
    return true;
}

// Turns one field's bytes into a value. `bytes` must point at field.size bytes of the current
// record.
db::Value OldTable::decode(const OldField& field, const char* bytes) {
    // A field of zero bytes only is blank, whatever its type, and gives an empty value. Later
    // cases count on this: a logical byte of 0 does not reach its check.
    if (allZero(bytes, field.size)) {
        return {};
    }
    switch (field.type) {
        case OldFieldType::Alpha: {
            // Shorter text ends at a zero byte; text that fills the field has none, so the search
            // must stop at the field's size.
            const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(field.size));
            const std::size_t length = nul != nullptr
                                           ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes)
                                           : static_cast<std::size_t>(field.size);
            auto text = text::fromSjisStrict(std::string_view(bytes, length));
            if (!text) {
                failRow(field, "CP932 の文字ではないバイトがあります");
            }
            return db::Value(std::move(*text));
        }
        case OldFieldType::Short:
        case OldFieldType::Long:
        case OldFieldType::AutoInc:
            return db::Value(storedInteger(bytes, field.size));
        case OldFieldType::Number:
        case OldFieldType::Money: {
            const double v = storedReal(bytes);
            // Any eight bytes form some double, so infinities and NaN from damaged records are
            // caught here.
            if (!std::isfinite(v)) {
                failRow(field, "数値が不正です");
            }
            return db::Value(v);
        }
        case OldFieldType::Logical: {
            const auto b = static_cast<unsigned char>(bytes[0]);
            if (b != 0x80 && b != 0x81) {
                failRow(field, "論理値が不正です");
            }
            return db::Value(std::int64_t{b == 0x81 ? 1 : 0});
        }
        case OldFieldType::Date: {
            // Stored day 693594 becomes 0, which is 1899-12-30, and 693595 becomes 1.
            // decodeDateTime serves here only as the range check.
            const double days = static_cast<double>(storedInteger(bytes, 4) - kDayShift);
            if (!text::decodeDateTime(days)) {
                failRow(field, "日付が範囲外です");
            }
            return db::Value(days);
        }
        case OldFieldType::Time: {
            const std::int64_t ms = storedInteger(bytes, 4);
            // Milliseconds since midnight as a fraction of a day: 43200000 gives 0.5, while
            // 86400000 would be the next day and is refused.
            if (ms < 0 || ms >= static_cast<std::int64_t>(kMsPerDay)) {
                failRow(field, "時刻が範囲外です");
            }
            return db::Value(static_cast<double>(ms) / kMsPerDay);
        }
        case OldFieldType::Timestamp: {
            const double ms = storedReal(bytes);
            if (!std::isfinite(ms)) {
                failRow(field, "日時が不正です");
            }
            // The stored value counts milliseconds on the same day scale as dates: 693595.5 days'
            // worth gives 1.5, noon of 1899-12-31.
            const double days = ms / kMsPerDay - static_cast<double>(kDayShift);
            if (!text::decodeDateTime(days)) {
                failRow(field, "日時が範囲外です");
            }
            return db::Value(days);
        }
        case OldFieldType::Bytes:
            // Taken at full size, zero bytes included, as there is no terminator to look for.
            return db::Value(std::string(bytes, static_cast<std::size_t>(field.size)));
        case OldFieldType::Memo:
        case OldFieldType::Blob:
        case OldFieldType::FormattedMemo:
        case OldFieldType::Graphic: {
            // The pointer takes the last 10 bytes of the field; the bytes before it hold the start
            // of the contents.
            const char* pointer = bytes + field.size - kBlobPointerSize;
            const std::uint32_t length = le32(pointer + 4);
            if (length == 0) {
                return {};
            }
            const auto leading = static_cast<std::uint32_t>(field.size - kBlobPointerSize);
            // A short blob lies wholly in the record. With a field of 240 bytes, 230 are leading:
            // a length of 200 is taken from here, one of 231 is read in full from the blob file,
            // not just its remainder.
            std::string blob =
                length <= leading ? std::string(bytes, length) : readBlob(field, pointer, length);
            if (field.type == OldFieldType::Memo) {
                auto text = text::fromSjisStrict(blob);
                if (!text) {
                    failRow(field, "CP932 の文字ではないバイトがあります");
                }
                return db::Value(std::move(*text));
            }
            return db::Value(std::move(blob));
        }
        case OldFieldType::Ole:
        case OldFieldType::Bcd:
            break;
    }
    // Reached by the two types that readHeader refuses; failRow throws, so no value has to be
    // returned.
    failRow(field, "読めない型です");
}

// Fetches a whole blob of `length` bytes. The pointer leads either to a block holding a single
// blob or to an entry in a block shared by several; both ways yield a start and the room there,
// which are checked together at the end.
std::string OldTable::readBlob(const OldField& field, const char* pointer, std::uint32_t length) {
    if (!blobs_) {
        failRow(field, "ブロブファイル " + blobFileName_ + " がありません");
    }
    const std::uint32_t offset = le32(pointer);
    // The low byte selects the entry and the rest is the block's position: 0x2005 means entry 5 of
    // the block at 0x2000, and 0x20FF a single blob in that block.
    const std::uint32_t index = offset & 0xFF;
    const std::uint64_t blockAt = offset & ~std::uint32_t{0xFF};
    const std::uint64_t blobSize = blobs_->size();
    // With one whole unit known to be in the file, the head and the entry table can be read
    // without further range checks.
    if (blockAt == 0 || blockAt % kBlobBlockUnit != 0 || blockAt + kBlobBlockUnit > blobSize) {
        failRow(field, "ブロブの位置 " + std::to_string(blockAt) + " が " + blobFileName_ + " の範囲外です");
    }
    char head[kSingleBlobHead];
    if (!blobs_->read(blockAt, sizeof head, head)) {
        failRow(field, blobFileName_ + " を読めません");
    }
    const auto blockType = static_cast<std::uint8_t>(head[0]);
    const std::uint64_t blockLength = static_cast<std::uint64_t>(le16(head + 1)) * kBlobBlockUnit;
    std::uint64_t dataAt = 0;
    std::uint64_t room = 0;
    if (index == 0xFF) {
        // The length is stored in the block as well, and a difference from the record's copy means
        // the pointer leads to the wrong data.
        if (blockType != kSingleBlobBlock || le32(head + 3) != length) {
            failRow(field, blobFileName_ + " のブロブが壊れています");
        }
        dataAt = blockAt + kSingleBlobHead;
        // A stored block length of 0 would wrap around in the unsigned subtraction; one unit
        // leaves 4096 - 9 = 4087 bytes.
        room = blockLength > kSingleBlobHead ? blockLength - kSingleBlobHead : 0;
    } else {
        if (blockType != kSubAllocatedBlock || index >= kSubAllocatedEntries) {
            failRow(field, blobFileName_ + " のブロブが壊れています");
        }
        char entry[kSubAllocatedEntrySize];
        if (!blobs_->read(blockAt + kSubAllocatedTableAt + index * kSubAllocatedEntrySize, sizeof entry,
                          entry)) {
            failRow(field, blobFileName_ + " を読めません");
        }
        // Start and length are counted in 16-byte units. The table ends at byte 332, so the lowest
        // start accepted is 21, byte 336, and the data may not run past the 4096-byte unit.
        const std::uint64_t start = static_cast<std::uint64_t>(static_cast<unsigned char>(entry[0])) * 16;
        const std::uint64_t paragraphs = static_cast<unsigned char>(entry[1]);
        if (start < kSubAllocatedTableAt + kSubAllocatedEntries * kSubAllocatedEntrySize ||
            start + paragraphs * 16 > kBlobBlockUnit) {
            failRow(field, blobFileName_ + " のブロブが壊れています");
        }
        dataAt = blockAt + start;
        room = paragraphs * 16;
    }
    // Checked before the string is allocated, so a damaged length cannot ask for more memory than
    // the block has room for.
    if (length > room || dataAt + length > blobSize) {
        failRow(field, "ブロブの長さ " + std::to_string(length) + " が " + blobFileName_ + " の範囲外です");
    }
    std::string blob(length, '\0');
    if (!blobs_->read(dataAt, length, blob.data())) {
        failRow(field, blobFileName_ + " を読めません");
    }
    return blob;
}

}  // namespace tools
