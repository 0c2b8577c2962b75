#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

// Old desktop-database table files laid out byte by byte from the format's public description, for
// the reader's tests. Nothing here calls the reader.
//
// Table file: a header (little-endian numbers) of `headerSize` bytes, then data blocks of
// blockKb * 1024 bytes numbered from 1. A block starts with the next and previous block numbers
// and the offset of its last record (-recordSize when empty), then its records. Stored numbers are
// big-endian with the sign bit flipped (reals: positive values with the sign bit set, negative ones
// with every bit inverted); a field of zero bytes is blank.
//
// Blob file: blocks of 4096 bytes; block 0 is the file's header. A single-blob block starts with
// type 2, its length in 4096-byte units, the blob's length and a modification number (9 bytes),
// then the blob. A sub-allocated block starts with type 3 and its length in units, and holds at
// offset 12 a table of 64 entries of 5 bytes (start in 16-byte units, length in 16-byte units,
// modification number, length modulo 16). A record's blob field holds the blob's leading bytes,
// then a 10-byte pointer: the offset of the blob's block with the entry's index in its low byte
// (0xFF for a single-blob block), the blob's length and a modification number.
namespace oldtablebytes {

enum : std::uint8_t {
    kAlpha = 0x01,
    kDate = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kMoney = 0x05,
    kNumber = 0x06,
    kLogical = 0x09,
    kMemo = 0x0C,
    kBlob = 0x0D,
    kFmtMemo = 0x0E,
    kOle = 0x0F,
    kGraphic = 0x10,
    kTime = 0x14,
    kTimestamp = 0x15,
    kAutoInc = 0x16,
    kBcd = 0x17,
    kBytes = 0x18,
};

inline void putLe(std::string& out, std::size_t at, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

inline std::string le(std::uint64_t v, int size) {
    std::string out(static_cast<std::size_t>(size), '\0');
    putLe(out, 0, v, size);
    return out;
}

inline std::string be(std::uint64_t v, int size) {
    std::string out(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i) {
        out[static_cast<std::size_t>(size - 1 - i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return out;
}

// --- field values as a record stores them ---
inline std::string blank(int size) {
    return std::string(static_cast<std::size_t>(size), '\0');
}
inline std::string alpha(const std::string& sjis, int size) {
    std::string out = sjis.substr(0, static_cast<std::size_t>(size));
    out.resize(static_cast<std::size_t>(size), '\0');
    return out;
}
inline std::string int16(std::int16_t v) {
    return be(static_cast<std::uint16_t>(v) ^ 0x8000u, 2);
}
inline std::string int32(std::int32_t v) {
    return be(static_cast<std::uint32_t>(v) ^ 0x80000000u, 4);
}
inline std::string real(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    return be(bits, 8);
}
inline std::string logical(bool v) {
    return std::string(1, static_cast<char>(v ? 0x81 : 0x80));
}
// Day 1 is 0001-01-01 of the proleptic Gregorian calendar.
inline std::int32_t dayNumber(int year, int month, int day) {
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = year - 1;
    std::int32_t days = y * 365 + y / 4 - y / 100 + y / 400;
    days += before[month - 1] + day;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (leap && month > 2) {
        ++days;
    }
    return days;
}
inline std::string date(int year, int month, int day) {
    return int32(dayNumber(year, month, day));
}
inline std::string time(int hour, int minute, int second) {
    return int32((hour * 3600 + minute * 60 + second) * 1000);
}
// Milliseconds counted from the day before day 1, so that whole days equal the date's day number.
inline std::string timestamp(int year, int month, int day, int hour, int minute, int second) {
    const double ms = static_cast<double>(dayNumber(year, month, day)) * 86400000.0 +
                      (hour * 3600 + minute * 60 + second) * 1000.0;
    return real(ms);
}
// A blob field of `size` bytes: the blob's first size - 10 bytes, then the pointer.
inline std::string blobField(const std::string& blob, int size, std::uint32_t offset) {
    const auto leading = static_cast<std::size_t>(size - 10);
    std::string out = blob.substr(0, leading);
    out.resize(leading, '\0');
    out += le(offset, 4) + le(blob.size(), 4) + le(1, 2);
    return out;
}

struct Field {
    std::string name;  // CP932 bytes
    std::uint8_t type;
    int size;
};

struct Table {
    std::vector<Field> fields;
    int keyFields = 1;
    int version = 12;  // the version byte: 12 for the newest files, 4 for a short header
    int blockKb = 1;
    std::uint32_t encryption = 0;
    std::vector<std::string> records;  // each the concatenation of its field values
    int recordsPerBlock = 0;           // 0: as many as a block holds
    // Where each block of the chain is stored: chainPlaces[i] is the physical place (from 0) of the
    // chain's i-th block. Empty: in chain order.
    std::vector<int> chainPlaces;
    // Overrides applied last (offset, value, width in bytes), for damaged headers.
    std::vector<std::tuple<std::size_t, std::uint64_t, int>> patches;

    int recordSize() const {
        int size = 0;
        for (const Field& f : fields) {
            size += f.size;
        }
        return size;
    }

    std::string build() const {
        const int blockSize = blockKb * 1024;
        const int recSize = recordSize();
        const int perBlock = recordsPerBlock > 0 ? recordsPerBlock : (blockSize - 6) / recSize;
        std::vector<std::vector<std::string>> blocks;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i % static_cast<std::size_t>(perBlock) == 0) {
                blocks.emplace_back();
            }
            blocks.back().push_back(records[i]);
        }
        const auto blockCount = static_cast<int>(blocks.size());
        std::vector<int> place(blocks.size());
        for (int i = 0; i < blockCount; ++i) {
            place[static_cast<std::size_t>(i)] =
                chainPlaces.empty() ? i : chainPlaces[static_cast<std::size_t>(i)];
        }

        // Header: fixed part, field types and sizes, name pointers, table name, field names.
        const bool longHeader = version >= 5;
        std::string header(longHeader ? 0x78 : 0x58, '\0');
        for (const Field& f : fields) {
            header += static_cast<char>(f.type);
            header += static_cast<char>(f.size);
        }
        header += std::string(4 + 4 * fields.size(), '\x11');  // pointers of the writing program
        std::string tableName = "TABLE.DB";
        tableName.resize(version >= 12 ? 261 : 79, '\0');
        header += tableName;
        for (const Field& f : fields) {
            header += f.name;
            header += '\0';
        }
        const std::size_t headerSize = (header.size() + 2047) / 2048 * 2048;
        header.resize(headerSize, '\0');
        putLe(header, 0x00, static_cast<std::uint64_t>(recSize), 2);
        putLe(header, 0x02, headerSize, 2);
        header[0x04] = static_cast<char>(keyFields > 0 ? 0 : 2);
        header[0x05] = static_cast<char>(blockKb);
        putLe(header, 0x06, records.size(), 4);
        putLe(header, 0x0A, static_cast<std::uint64_t>(blockCount), 2);
        putLe(header, 0x0C, static_cast<std::uint64_t>(blockCount), 2);
        putLe(header, 0x0E, blockCount > 0 ? static_cast<std::uint64_t>(place[0] + 1) : 0, 2);
        putLe(header, 0x10, blockCount > 0 ? static_cast<std::uint64_t>(place.back() + 1) : 0, 2);
        putLe(header, 0x21, fields.size(), 2);
        putLe(header, 0x23, static_cast<std::uint64_t>(keyFields), 2);
        putLe(header, 0x25, encryption, 4);
        header[0x39] = static_cast<char>(version);
        if (longHeader) {
            putLe(header, 0x5C, encryption, 4);
            putLe(header, 0x6A, 932, 2);
        }

        std::string data(static_cast<std::size_t>(blockCount * blockSize), '\0');
        for (int i = 0; i < blockCount; ++i) {
            const auto at = static_cast<std::size_t>(place[static_cast<std::size_t>(i)] * blockSize);
            const int next = i + 1 < blockCount ? place[static_cast<std::size_t>(i + 1)] + 1 : 0;
            const int prev = i > 0 ? place[static_cast<std::size_t>(i - 1)] + 1 : 0;
            const auto& recs = blocks[static_cast<std::size_t>(i)];
            putLe(data, at, static_cast<std::uint64_t>(next), 2);
            putLe(data, at + 2, static_cast<std::uint64_t>(prev), 2);
            putLe(data, at + 4, static_cast<std::uint16_t>((static_cast<int>(recs.size()) - 1) * recSize), 2);
            std::size_t r = at + 6;
            for (const std::string& rec : recs) {
                data.replace(r, rec.size(), rec);
                r += rec.size();
            }
        }
        std::string file = header + data;
        for (const auto& [offset, value, width] : patches) {
            putLe(file, offset, value, width);
        }
        return file;
    }
};

// A blob file grown block by block; offsets returned go into blobField().
class BlobFile {
public:
    BlobFile() : bytes_(4096, '\0') {}

    std::uint32_t addSingle(const std::string& blob) {
        const std::size_t units = (9 + blob.size() + 4095) / 4096;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + units * 4096, '\0');
        bytes_[at] = 2;
        putLe(bytes_, at + 1, units, 2);
        putLe(bytes_, at + 3, blob.size(), 4);
        putLe(bytes_, at + 7, 1, 2);
        bytes_.replace(at + 9, blob.size(), blob);
        return static_cast<std::uint32_t>(at) | 0xFF;
    }

    // Several small blobs in one block; the offsets in the order of `blobs`.
    std::vector<std::uint32_t> addSubAllocated(const std::vector<std::string>& blobs) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + 4096, '\0');
        bytes_[at] = 3;
        putLe(bytes_, at + 1, 1, 2);
        std::size_t paragraph = (12 + 64 * 5 + 15) / 16;
        std::vector<std::uint32_t> offsets;
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            const std::size_t paragraphs = (blobs[i].size() + 15) / 16;
            const std::size_t entry = at + 12 + i * 5;
            bytes_[entry] = static_cast<char>(paragraph);
            bytes_[entry + 1] = static_cast<char>(paragraphs);
            putLe(bytes_, entry + 2, 1, 2);
            bytes_[entry + 4] = static_cast<char>(blobs[i].size() % 16);
            bytes_.replace(at + paragraph * 16, blobs[i].size(), blobs[i]);
            offsets.push_back(static_cast<std::uint32_t>(at) | static_cast<std::uint32_t>(i));
            paragraph += paragraphs;
        }
        return offsets;
    }

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace oldtablebytes
