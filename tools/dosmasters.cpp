/*
 * Fills master tables from the fixed-length binary records of the DOS files. Each reader loads its
 * file whole before it opens the target table, cuts the bytes into records, appends rows through
 * appendRow and returns the number of rows appended. Fields are picked by byte offset through
 * Record, which also turns a bad field into a DosFileError naming file, record and field. Rows are
 * posted one at a time and nothing here empties the table first or takes posted rows back, so
 * after an error the caller has to deal with the rows before it.
 */
#include "tools/dosmasters.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <string_view>

#include "docfiles/dosnumbers.h"
#include "platform/db/errors.h"
#include "platform/db/table.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// An item file has two parts: 150 records of four 64-byte slots, which makes 600 items, then 29
// records of 21 numbers of 12 bytes. The second part has room for 609 numbers, so its last nine
// entries belong to no slot. 21 * 12 and 6 * 42 both give 252, which leaves four unread bytes at
// the end of a 256-byte record.
constexpr std::size_t kItemRecord = 256;
constexpr int kItemRecords = 179;
constexpr int kSlotRecords = 150;
constexpr int kSlotsPerRecord = 4;
constexpr std::size_t kSlotSize = 64;
constexpr int kItemSlots = kSlotRecords * kSlotsPerRecord;
constexpr int kNumbersPerRecord = 21;
constexpr std::size_t kNumberSize = 12;
constexpr std::size_t kClassEntries = 6;
constexpr std::size_t kClassEntrySize = 42;
constexpr std::size_t kUnitRecord = 160;
constexpr std::size_t kUnitSize = 4;
// A numeric field filled with two blanks was left empty; read as a number it would give 8224.
constexpr std::uint16_t kTwoBlanks = 0x2020;
// DOS master files are small; a larger file is no master file and is not read into memory.
constexpr std::uintmax_t kLargestFile = 16u << 20;

// The bytes of a whole file.
std::string readFile(const fs::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    // The error_code form keeps a missing file from raising a filesystem_error, so callers see a
    // DosFileError for it too.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        throw DosFileError(name, 0, {}, "ファイルを開けません");
    }
    if (size > kLargestFile) {
        throw DosFileError(name, 0, {}, "ファイルが大きすぎます");
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty file passes and gives an empty string; a file that got shorter since its size was
    // taken fails here.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw DosFileError(name, 0, {}, "ファイルを読めません");
    }
    return bytes;
}

// One record of a file; the readers address its fields by offset.
class Record {
public:
    // Holds views only: the file name and the bytes must outlive the record. `number` counts from
    // 1, and the numeric getters do not check bounds, so offset plus width must stay within
    // `bytes`.
    Record(std::string_view file, int number, std::string_view bytes)
        : file_(file), number_(number), bytes_(bytes) {}

    int number() const { return number_; }

    // Copies the name out of its view, so the exception stays valid after the file's buffers are
    // gone.
    [[noreturn]] void fail(std::string_view field, const std::string& cause) const {
        throw DosFileError(std::string(file_), number_, std::string(field), cause);
    }

    // Up to the first NUL, trailing blanks and control bytes removed, as UTF-8.
    std::string text(std::size_t at, std::size_t width, std::string_view field) const {
        std::string_view raw = bytes_.substr(at, width);
        if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
            raw = raw.substr(0, nul);
        }
        // Trimming bytes before decoding cannot split a character, because the second byte of a
        // CP932 pair is never below 0x40. Full-width blanks are kept for the same reason.
        while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) {
            raw.remove_suffix(1);
        }
        auto decoded = text::fromSjisStrict(raw);
        if (!decoded) {
            fail(field, "CP932 の文字ではないバイトがあります");
        }
        return std::move(*decoded);
    }

    // High byte first, turned round by the DOS field conversion.
    std::int16_t be16(std::size_t at) const {
        // Works on a copy, so the file's bytes stay as read. Example: the bytes 03 E8 give 1000.
        std::array<char, 2> field{bytes_[at], bytes_[at + 1]};
        docfiles::ConvertDosField(field);
        return readLe16(field.data());
    }

    std::int16_t le16(std::size_t at) const { return readLe16(bytes_.data() + at); }
    std::uint16_t raw16(std::size_t at) const { return static_cast<std::uint16_t>(le16(at)); }
    // The byte FF gives -1 here and 255 from unsignedByte.
    int signedByte(std::size_t at) const { return static_cast<signed char>(bytes_[at]); }
    int unsignedByte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }

    double mbf8(std::size_t at) const {
        return docfiles::MbfDoubleToIeee(std::span<const char, 8>(bytes_.data() + at, 8));
    }
    float mbf4(std::size_t at) const {
        return docfiles::MbfSingleToIeee(std::span<const char, 4>(bytes_.data() + at, 4));
    }

    // A digit character; a blank gives nothing.
    std::optional<int> digit(std::size_t at, std::string_view field) const {
        const char c = bytes_[at];
        if (c == ' ') {
            return std::nullopt;
        }
        if (c < '0' || c > '9') {
            fail(field, "数字ではありません");
        }
        return c - '0';
    }

private:
    static std::int16_t readLe16(const char* p) {
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into
        // the high half; the sign comes only from the last cast, so FF FF gives -1.
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    }

    std::string_view file_;
    int number_;
    std::string_view bytes_;
};

// Opens the target for the reader and closes it on every way out.
class OpenTarget {
public:
    explicit OpenTarget(db::Table& table) : table_(table) { table_.open(); }
    ~OpenTarget() { table_.close(); }
    OpenTarget(const OpenTarget&) = delete;
    OpenTarget& operator=(const OpenTarget&) = delete;

private:
    db::Table& table_;
};

void setText(db::Table& t, std::string_view field, const std::string& value) {
    // The width comes from the table's field, not from the record layout, so both may differ.
    const db::Field f = t.field(field);
    f.setString(text::fitSjis(value, static_cast<std::size_t>(f.size())));
}

// Appends one row filled by `fill` and posts it; an error of the table layer names the record.
void appendRow(db::Table& t, const Record& record, const std::function<void()>& fill) {
    t.append();
    try {
        fill();
        t.post();
    } catch (const DosFileError&) {
        // A DosFileError already names its field and goes on unchanged. This handler has to stand
        // before the general one, which would catch it as well and wrap it a second time. Either
        // way the pending row is cancelled first, so the table is not left in the middle of an
        // append.
        t.cancel();
        throw;
    } catch (const std::exception& e) {
        t.cancel();
        record.fail({}, e.what());
    }
}

// Reads every whole record of the file; bytes after the last whole record are ignored.
template <class Fill>
int readRecords(const fs::path& file, db::Table& target, std::size_t recordSize, Fill fill) {
    const std::string bytes = readFile(file);
    const std::string name = file.filename().string();
    OpenTarget open(target);
    // With records of 128 bytes, a file of 300 bytes gives two rows and its last 44 bytes are
    // dropped; an empty file gives 0.
    const std::size_t count = bytes.size() / recordSize;
    for (std::size_t i = 0; i < count; ++i) {
        const Record record(name, static_cast<int>(i + 1),
                            std::string_view(bytes).substr(i * recordSize, recordSize));
        appendRow(target, record, [&] { fill(target, record); });
    }
    return static_cast<int>(count);
}

void setDigit(db::Table& t, const Record& r, std::size_t at, std::string_view field) {
    // A blank leaves the field unset rather than 0, so "not given" and "0" stay apart.
    if (const auto d = r.digit(at, field)) {
        t.field(field).setInteger(*d);
    }
}

}  // namespace

// Record 0 stands for the file as a whole, and an empty field name is left out of the message. The
// base class is built before the members, so `file` and `field` are still intact for the message
// when the members move them away.
DosFileError::DosFileError(std::string file, int record, std::string field, const std::string& cause)
    : std::runtime_error(file + (record > 0 ? ": レコード " + std::to_string(record) : std::string()) +
                         (field.empty() ? std::string() : " フィールド「" + field + "」") + ": " + cause),
      file_(std::move(file)),
      record_(record),
      field_(std::move(field)) {}

// Rounds to `digits` decimals: modes 0 and 1 round half up, 2 cuts off, 3 rounds any rest up, and
// other modes leave the value alone. Negative values are rounded by their magnitude, so mode 3
// moves them away from zero.
double RoundDecimal(unsigned mode, int digits, double value) {
    if (value < 0) {
        return -RoundDecimal(mode, digits, -value);
    }
    const double whole = std::trunc(value);
    const double frac = value - whole;
    double scale = 1;
    for (int i = 0; i < digits; ++i) {
        scale *= 10;
    }
    // Only the fraction is scaled; a carry still reaches the whole part. 1.9996 with three digits
    // and mode 1 gives 999.6, then 1000, then 1 + 1 = 2.
    double s = frac * scale;
    switch (mode) {
        case 0:
        case 1:
            s = s - std::trunc(s) >= 0.5 ? std::trunc(s) + 1 : std::trunc(s);
            break;
        case 2:
            s = std::trunc(s);
            break;
        case 3:
            s = s != std::trunc(s) ? std::trunc(s) + 1 : std::trunc(s);
            break;
        default:
            break;
    }
    return whole + s / scale;
}

// Reads one class of items in two passes: the slots create the rows, then the number records fill
// `fHinban` in them. The class, 1 to 24, is parsed from the file name after its first three
// characters and gives the thousands of each item code. The result counts the rows of the first
// pass.
int ReadDosItemFile(const fs::path& file, db::Table& TblHin) {
    const std::string name = file.filename().string();
    const auto classNumber = text::parseInt(name.size() > 3 ? std::string_view(name).substr(3) : "");
    if (!classNumber || *classNumber < 1 || *classNumber > 24) {
        throw DosFileError(name, 0, {}, "品名ファイルの分類番号が読めません");
    }
    const std::string bytes = readFile(file);
    // Demands all 179 records (45824 bytes) up front, so every cut below lies within the file;
    // anything after them is ignored.
    if (bytes.size() < kItemRecord * kItemRecords) {
        throw DosFileError(
            name, 0, {},
            "ファイルが短すぎます（" + std::to_string(bytes.size() / kItemRecord) + " レコード）");
    }
    const int base = *classNumber * 1000;
    OpenTarget open(TblHin);
    int rows = 0;
    for (int r = 1; r <= kSlotRecords; ++r) {
        const std::string_view recordBytes =
            std::string_view(bytes).substr((r - 1) * kItemRecord, kItemRecord);
        for (int s = 0; s < kSlotsPerRecord; ++s) {
            const Record slot(name, r, recordBytes.substr(s * kSlotSize, kSlotSize));
            const std::string mei = slot.text(0, 36, "fMei");
            const double tanka = slot.mbf8(40);
            const double genka = slot.mbf8(48);
            const int hinsyu = slot.raw16(62) == kTwoBlanks ? 0 : slot.le16(62);
            // An unused slot gets no row but keeps its code, since codes follow the position and
            // the second pass relies on that.
            if (mei.empty() && tanka == 0 && genka == 0 && hinsyu == 0) {
                continue;
            }
            // Class 5, record 2, third slot: 5000 + 1 * 4 + 2 + 1 = 5007. The highest is base +
            // 600, so classes never overlap.
            const int code = base + (r - 1) * kSlotsPerRecord + s + 1;
            appendRow(TblHin, slot, [&] {
                TblHin.field("fCD").setInteger(code);
                setText(TblHin, "fMei", mei);
                setText(TblHin, "fTani", slot.text(36, 4, "fTani"));
                TblHin.field("fTanka").setFloat(tanka);
                TblHin.field("fGenka").setFloat(genka);
                // Rounding removes the noise of widening a float: 0.85 arrives as 0.8500000238 and
                // is stored as 0.85. `fKake2` is kept in the file as whole thousandths instead, so
                // 850 becomes 0.85.
                TblHin.field("fKake1").setFloat(RoundDecimal(1, 3, static_cast<double>(slot.mbf4(56))));
                TblHin.field("fKake2").setFloat(slot.raw16(60) == kTwoBlanks ? 0.0 : slot.le16(60) / 1000.0);
                TblHin.field("fHinsyu").setInteger(hinsyu);
                // Runs after the assignments above, so it only fills numeric fields the file has
                // no value for. `fColor` is left null on purpose of the name test.
                for (int i = 0; i < TblHin.fieldCount(); ++i) {
                    const db::Field f = TblHin.field(i);
                    const db::FieldType type = f.type();
                    const bool numeric = type == db::FieldType::Int16 || type == db::FieldType::Int32 ||
                                         type == db::FieldType::Float || type == db::FieldType::Money;
                    if (numeric && f.name() != "fColor" && f.isNull()) {
                        f.setInteger(0);
                    }
                }
            });
            ++rows;
        }
    }
    // Item numbers: entry j of the records 151 to 179 belongs to item base + j.
    for (int r = kSlotRecords + 1; r <= kItemRecords; ++r) {
        const std::string_view recordBytes =
            std::string_view(bytes).substr((r - 1) * kItemRecord, kItemRecord);
        const Record record(name, r, recordBytes);
        for (int e = 0; e < kNumbersPerRecord; ++e) {
            // Record 152, first entry: (152 - 150 - 1) * 21 + 0 + 1 = 22, the item base + 22.
            // Entries past 600 and those whose slot gave no row are skipped.
            const int entry = (r - kSlotRecords - 1) * kNumbersPerRecord + e + 1;
            if (entry > kItemSlots || !TblHin.findKey({base + entry})) {
                continue;
            }
            // Decoded before edit(), so bad text raises its error with no edit pending.
            const std::string hinban = record.text(e * kNumberSize, kNumberSize, "fHinban");
            TblHin.edit();
            try {
                setText(TblHin, "fHinban", hinban);
                TblHin.post();
            } catch (const std::exception& err) {
                TblHin.cancel();
                record.fail("fHinban", err.what());
            }
        }
    }
    return rows;
}

// Codes follow the position, six to a record: the third entry of record 2 gets 6 + 2 + 1 = 9.
// Blank entries get a row too, so the result is six times the whole records.
int ReadDosClassFile(const fs::path& file, db::Table& TblMst) {
    const std::string bytes = readFile(file);
    const std::string name = file.filename().string();
    OpenTarget open(TblMst);
    const std::size_t records = bytes.size() / kItemRecord;
    int rows = 0;
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t e = 0; e < kClassEntries; ++e) {
            const Record entry(
                name, static_cast<int>(r + 1),
                std::string_view(bytes).substr(r * kItemRecord + e * kClassEntrySize, kClassEntrySize));
            const int code = static_cast<int>(r * kClassEntries + e + 1);
            appendRow(TblMst, entry, [&] {
                TblMst.field("fCD").setInteger(code);
                setText(TblMst, "fMei", entry.text(0, 30, "fMei"));
                TblMst.field("fHinsyu").setInteger(entry.le16(38));
            });
            ++rows;
        }
    }
    return rows;
}

// The two-byte numbers here are stored high byte first, unlike those of the item and class files,
// so be16 and le16 must not be swapped. Bytes 86 to 127 of a record are not read.
int ReadDosKisFile(const fs::path& file, db::Table& TblKis) {
    return readRecords(file, TblKis, 128, [](db::Table& t, const Record& r) {
        t.field("fCD1").setInteger(r.be16(0));
        t.field("fCD2").setInteger(r.be16(2));
        setText(t, "fMei", r.text(4, 14, "fMei"));
        t.field("fSyuTai").setInteger(r.signedByte(18));
        t.field("fHSyuS").setInteger(r.be16(19));
        t.field("fHSyuE").setInteger(r.be16(21));
        t.field("fHinS1").setInteger(r.be16(23));
        t.field("fHinE1").setInteger(r.be16(25));
        t.field("fHinS2").setInteger(r.be16(27));
        t.field("fHinE2").setInteger(r.be16(29));
        setText(t, "fSiki1", r.text(31, 26, "fSiki1"));
        setDigit(t, r, 57, "fMaru1");
        setText(t, "fSiki2", r.text(58, 26, "fSiki2"));
        setDigit(t, r, 84, "fMaru2");
        t.field("fKeiKu").setInteger(r.unsignedByte(85));
    });
}

// Uses the first 91 bytes of each record; its numbers are high byte first as well.
int ReadDosTisFile(const fs::path& file, db::Table& TblTis) {
    return readRecords(file, TblTis, 128, [](db::Table& t, const Record& r) {
        t.field("fTeiCD").setInteger(r.be16(0));
        setText(t, "fTei1", r.text(2, 42, "fTei1"));
        setText(t, "fTei2", r.text(44, 42, "fTei2"));
        t.field("fTRitsu").setInteger(r.be16(86));
        setDigit(t, r, 88, "fHasu");
        t.field("fPNo").setInteger(r.be16(89));
    });
}

int ReadDosTntFile(const fs::path& file, db::Table& TblTnt) {
    return readRecords(file, TblTnt, 14, [](db::Table& t, const Record& r) {
        t.field("fTanCD").setInteger(r.be16(0));
        setText(t, "fTMei", r.text(2, 12, "fTMei"));
    });
}

int ReadDosBcoFile(const fs::path& file, db::Table& TblBco) {
    return readRecords(file, TblBco, 36, [](db::Table& t, const Record& r) {
        // The file holds no code, so the record's position, from 1, becomes the code. A blank
        // record still gets a row.
        t.field("fBikCD").setInteger(r.number());
        setText(t, "fBikou", r.text(0, 36, "fBikou"));
    });
}

int ReadDosKomFile(const fs::path& file, db::Table& TblKom) {
    return readRecords(file, TblKom, 32, [](db::Table& t, const Record& r) {
        // Numbered by position too; the text fills the whole 32-byte record.
        t.field("fCD").setInteger(r.number());
        setText(t, "fMei", r.text(0, 32, "fMei"));
    });
}

int ReadDosJyokenFile(const fs::path& file, db::Table& TblJMei) {
    return readRecords(file, TblJMei, 64, [](db::Table& t, const Record& r) {
        // This code is stored low byte first, unlike the leading codes of the other files read
        // through readRecords.
        t.field("fCD").setInteger(r.le16(0));
        setText(t, "fMei", r.text(2, 20, "fMei"));
        setText(t, "fMei1", r.text(22, 10, "fMei1"));
        setText(t, "fMei2", r.text(32, 10, "fMei2"));
        setText(t, "fMei3", r.text(42, 10, "fMei3"));
        setText(t, "fMei4", r.text(52, 10, "fMei4"));
    });
}

// Reads a single record of 160 bytes holding 40 unit names of four bytes; bytes after it are
// ignored, and an error in any name is reported as record 1.
int ReadDosTaniFile(const fs::path& file, db::Table& TblTani) {
    const std::string bytes = readFile(file);
    const std::string name = file.filename().string();
    if (bytes.size() < kUnitRecord) {
        throw DosFileError(name, 0, {},
                           "ファイルが短すぎます（" + std::to_string(bytes.size()) + " バイト）");
    }
    OpenTarget open(TblTani);
    const Record record(name, 1, std::string_view(bytes).substr(0, kUnitRecord));
    int rows = 0;
    for (std::size_t i = 0; i < kUnitRecord / kUnitSize; ++i) {
        const std::string unit = record.text(i * kUnitSize, kUnitSize, "fMei");
        if (unit.empty()) {
            continue;
        }
        // Counted before the append because the count is also the code. Blanks use up no code:
        // names in places 1 and 3 alone get the codes 1 and 2, unlike items, whose codes keep the
        // gaps.
        ++rows;
        appendRow(TblTani, record, [&] {
            TblTani.field("fCode").setInteger(rows);
            setText(TblTani, "fMei", unit);
        });
    }
    return rows;
}

}  // namespace tools
