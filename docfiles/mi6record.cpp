/*
 * Converts estimate data between named field rows and the fixed-size binary records of an estimate
 * file, where byte 0 holds the record type. Cover, terms, totals, line and item records are driven
 * by field tables giving name, offset, size, kind and read flags, which encodeField and
 * decodeField interpret. Grid layouts, memos, URLs and embedded files use fixed offsets instead.
 * Record encoders start from blankRecord, so whatever they leave unwritten is zero, and the
 * decoders rely on that to find the end of slots and text. Values that cannot be stored or read
 * are refused by exception.
 */
#include "docfiles/mi6record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "core/money.h"
#include "docfiles/recordfields.h"
#include "docfiles/valuecaptions.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace docfiles {
namespace {

using K = SlotKind;

// Offsets count from the start of the record, so the first field lies at 1, behind the type byte.
// Bytes that no entry covers are not touched by encodeFields; some of them are written separately
// by encodeCover.
constexpr RecordField kCover[] = {
    {"fMisNo2", 1, 12, K::Text},
    {"fNengo1", 13, 4, K::Text},
    {"fYY1", 17, 2, K::Int},
    {"fWa1", 19, 2, K::Int},
    {"fMM1", 21, 1, K::Int},
    {"fDD1", 22, 1, K::Int},
    {"fNengo2", 23, 4, K::Text},
    {"fYY2", 27, 2, K::Int},
    {"fWa2", 29, 2, K::Int},
    {"fMM2", 31, 1, K::Int},
    {"fDD2", 32, 1, K::Int},
    {"fTeiCD", 33, 2, K::Digits, kReadNonZero},
    {"fTei1", 35, 64, K::Text},
    {"fTei2", 99, 64, K::Text},
    {"fHKu", 163, 1, K::Digits},
    {"fTRitsu", 164, 2, K::Int},
    {"fHasu", 166, 1, K::Int, kReadNonZero},
    {"fJyo1", 167, 10, K::Text},
    {"fKMei", 177, 64, K::Text},
    {"fKBasyo", 241, 64, K::Text},
    {"fTanCD", 305, 2, K::Digits, kReadNonZero},
    {"fTMei", 307, 20, K::Text},
    {"fPHyo", 327, 1, K::Digits, kReadNonZero},
    {"fSyaCD", 330, 2, K::Int},
    {"fTAdd1", 332, 64, K::Text},
    {"fTAdd2", 396, 64, K::Text},
    {"fTTel1", 460, 15, K::Text},
    {"fTTel2", 475, 15, K::Text},
    {"fTYubin", 490, 8, K::Text},
    {"fGrpCD", 498, 2, K::Int},
    {"fGrpMei", 500, 64, K::Text},
    {"fYusen", 567, 1, K::Digits},
};
// These three bytes fill the gap between fGrpMei, which ends at 564, and fYusen at 567: a one-byte
// flag and a two-byte signed number. They are not header fields, so they travel beside the row as
// arguments of encodeCover and members of CoverRecord.
constexpr std::size_t kTreeHiddenOffset = 564;
constexpr std::size_t kDisplayPatternOffset = 565;

// The fields lie back to back, each starting where the one before ends. The offset of fJyuKu is
// repeated as a literal in termsReadValues, so the two must change together.
constexpr RecordField kTerms[] = {
    {"fHyodai", 1, 14, K::Text},
    {"fJyuKu", 15, 1, K::Digits},
    {"fZSyori", 16, 1, K::Digits, kReadNonZero},
    {"fZRitsu", 17, 2, K::Int},
    {"fZHasu", 19, 1, K::Digits},
    {"fPPat1", 20, 32, K::Text},
    {"fPPat2", 52, 32, K::Text},
    {"fPPat3", 84, 32, K::Text},
    {"fPPat4", 116, 32, K::Text},
    {"fPPat5", 148, 32, K::Text},
    {"fPPat6", 180, 32, K::Text},
    {"fJyo2", 212, 10, K::Text},
    {"fJyo3", 222, 10, K::Text},
    {"fJyo4", 232, 10, K::Text},
    {"fJyo5", 242, 10, K::Text},
    {"fJyo6", 252, 10, K::Text},
    {"fKigen", 262, 64, K::Text},
    {"fRoumu1", 326, 8, K::NumText},
    {"fRoumu2", 334, 8, K::NumText},
    {"fRoumu3", 342, 8, K::NumText},
    {"fRoumu4", 350, 8, K::NumText},
    {"fRoumu5", 358, 8, K::NumText},
    {"fPPatS1", 366, 1, K::Bool},
    {"fPPatS2", 367, 1, K::Bool},
    {"fPPatS3", 368, 1, K::Bool},
    {"fPPatS4", 369, 1, K::Bool},
    {"fPPatS5", 370, 1, K::Bool},
    {"fPPatS6", 371, 1, K::Bool},
    {"fPPatS7", 372, 1, K::Bool},
    {"fPPatS8", 373, 1, K::Bool},
    {"fPPatS9", 374, 1, K::Bool},
    {"fPPatS10", 375, 1, K::Bool},
    {"fSouKin", 376, 8, K::Real},
    {"fZenSei", 384, 8, K::Real},
    {"fNyukin", 392, 8, K::Real},
    {"fCrDate", 400, 8, K::Real},
    {"fEdDate", 408, 8, K::Real},
    {"fPrDate", 416, 8, K::Real},
    {"fNyuKu", 424, 1, K::Int},
    {"fBuKin2", 425, 8, K::Real},
    {"fBuGen2", 433, 8, K::Real},
    {"fTeiKin", 441, 8, K::Real},
    {"fTanKu", 449, 1, K::Digits},
};

constexpr RecordField kTotals[] = {
    {"fKeiCD", 1, 1, K::Digits, kReadNonZero},
    {"fKeisyo", 2, 6, K::Text},
    {"fKeiKu", 8, 1, K::Digits},
    {"fBikou", 9, 64, K::Text},
    {"fMemo", 73, 64, K::Text},
    {"fSeiMei", 137, 42, K::Text},
    {"fGaiyo", 179, 64, K::Text},
    {"fHarai", 243, 64, K::Text},
    {"fKin", 307, 8, K::Real},
    {"fGenka", 315, 8, K::Real},
    {"fZai", 323, 8, K::Real},
    {"fZGen", 331, 8, K::Real},
    {"fRKin", 339, 8, K::Real},
    {"fRGen", 347, 8, K::Real},
    {"fKKin", 355, 8, K::Real},
    {"fKGen", 363, 8, K::Real},
    {"fTa0Kin", 371, 8, K::Real},
    {"fTa0Gen", 379, 8, K::Real},
    {"fTa1Kin", 387, 8, K::Real},
    {"fTa1Gen", 395, 8, K::Real},
    {"fTa2Kin", 403, 8, K::Real},
    {"fTa2Gen", 411, 8, K::Real},
    {"fZei", 419, 8, K::Real},
    {"fBuKin", 427, 8, K::Real},
    {"fBuGen", 435, 8, K::Real},
    {"fID", 443, 10, K::Text},
    {"fPPatNo", 455, 1, K::Char},
    {"fZPatNo", 456, 1, K::Char},
    {"fGPatNo", 457, 1, K::Char},
    {"fPPat7", 458, 32, K::Text},
    {"fPPat8", 490, 32, K::Text},
    {"fPPat9", 522, 32, K::Text},
    {"fPPat10", 554, 32, K::Text},
};
// The two bytes between the end of fID (443 + 10 = 453) and fPPatNo at 455. The version is not
// part of the header row: encodeTotals stamps it and totalsVersion reads it.
constexpr std::size_t kVersionOffset = 453;

// The order of the entries matters as well as the offsets: the span overload of encodeLine pairs
// value i with entry i. The positions of fHinCD (5) and fGyoKu (9) are also read directly by
// lineCodeNumber and isTaxLine.
constexpr RecordField kLine[] = {
    {"fKouNo", 1, 2, K::Int},      {"fGyoNo", 3, 2, K::Int},      {"fHinCD", 5, 4, K::Digits},
    {"fGyoKu", 9, 1, K::Int},      {"fHinsyu", 10, 2, K::Int},    {"fHinban", 12, 64, K::Text},
    {"fMei", 76, 80, K::Text},     {"fMSu", 156, 8, K::NumText},  {"fGSu", 164, 8, K::NumText},
    {"fTani", 172, 5, K::Text},    {"fKake", 177, 8, K::Real},    {"fMTan", 185, 8, K::NumText},
    {"fMasTan", 193, 8, K::Real},  {"fMGen", 201, 8, K::NumText}, {"fMasGen", 209, 8, K::Real},
    {"fMKake1", 217, 8, K::Real},  {"fMKake2", 225, 8, K::Real},  {"fKin", 233, 8, K::NumText},
    {"fGen", 241, 8, K::Real},     {"fZai", 249, 8, K::Real},     {"fZGen", 257, 8, K::Real},
    {"fRoumu", 265, 8, K::Real},   {"fRGen", 273, 8, K::Real},    {"fKeihi", 281, 8, K::Real},
    {"fKGen", 289, 8, K::Real},    {"fEKei", 297, 8, K::Real},    {"fEGen", 305, 8, K::Real},
    {"fEKei1", 313, 8, K::Real},   {"fEGen1", 321, 8, K::Real},   {"fEKei2", 329, 8, K::Real},
    {"fEGen2", 337, 8, K::Real},   {"fBikou", 345, 30, K::Text},  {"fRitsu1", 375, 2, K::Int},
    {"fRitsu2", 377, 2, K::Int},   {"fKake1", 379, 1, K::Int},    {"fTanStr", 380, 12, K::Text},
    {"fKinStr", 392, 12, K::Text}, {"fHikCD", 404, 2, K::Int},    {"fHatCD", 406, 2, K::Int},
    {"fSouTan", 408, 8, K::Real},  {"fSouKin", 416, 8, K::Real},  {"fDate", 424, 8, K::Real, kReadNonZero},
    {"fMKake3", 432, 8, K::Real},  {"fMKake4", 440, 8, K::Real},  {"fMKake5", 448, 8, K::Real},
    {"fTiiki", 456, 20, K::Text},  {"fHokyu", 476, 8, K::Real},   {"fBikou2", 484, 30, K::Text},
    {"fKaMei0", 514, 32, K::Text}, {"fKaMei1", 546, 32, K::Text}, {"fKaMei2", 578, 32, K::Text},
    {"fKaMei3", 610, 32, K::Text}, {"fKaMei4", 642, 32, K::Text}, {"fKaMei5", 674, 32, K::Text},
    {"fExpCD1", 706, 32, K::Text}, {"fExpCD2", 738, 18, K::Text}, {"fTeiTan", 756, 8, K::Real},
    {"fTeiKin", 764, 8, K::Real},  {"fRouTan", 772, 8, K::Real},  {"fRouGen", 780, 8, K::Real},
};
// Fields that decodeLineFields sets to 0 on a tax line, whatever the record stores there. fKin is
// not among them, so a tax line keeps its own amount.
constexpr std::string_view kTaxLineZeroed[] = {"fGen",   "fZai",   "fZGen", "fRoumu", "fRGen",
                                               "fKeihi", "fKGen",  "fEKei", "fEGen",  "fEKei1",
                                               "fEGen1", "fEKei2", "fEGen2"};

// Item fields at slot 0; slot s lies s * size further on.
constexpr RecordField kItem[] = {
    {"fKouNo", 1, 2, K::Int, kRequired},
    {"fFLG", 7, 1, K::Int, kRequired},
    {"fOKouNo", 10, 2, K::Int, kRequired},
    {"fTKin", 16, 8, K::Real},
    {"fTGen", 40, 8, K::Real},
    {"fTZai", 64, 8, K::Real},
    {"fTZGen", 88, 8, K::Real},
    {"fTRou", 112, 8, K::Real},
    {"fTRGen", 136, 8, K::Real},
    {"fTKei", 160, 8, K::Real},
    {"fTKGen", 184, 8, K::Real},
    {"fTEKei", 208, 8, K::Real},
    {"fTEGen", 232, 8, K::Real},
    {"fTEKei1", 256, 8, K::Real},
    {"fTEGen1", 280, 8, K::Real},
    {"fTEKei2", 304, 8, K::Real},
    {"fTEGen2", 328, 8, K::Real},
    {"fTKake1", 352, 8, K::Real},
    {"fTKake2", 376, 8, K::Real},
    {"fTZei", 400, 8, K::Real},
    {"fPNo", 424, 2, K::Int, kRequired},
    {"fRouTan", 430, 8, K::Real},
    {"fRouGen", 454, 8, K::Real},
    {"fLayout", 478, 2, K::Int},
    {"fTSouKin", 484, 8, K::Real},
    {"fTNyukin", 508, 8, K::Real},
    {"fTKakeF1", 532, 8, K::Real},
    {"fTKakeF2", 556, 8, K::Real},
    {"fTTeiKin", 580, 8, K::Real},
    {"fPrtFlg", 604, 1, K::Int, kRequired},
};

constexpr std::size_t kGridNameSize = 8;

constexpr std::size_t kMemoOffset = 1;
// The most bytes decodeMemoPiece takes when it finds no zero byte; a shorter record lowers the
// limit further.
constexpr std::size_t kMemoReadLimit = 459;

// A record holds two entries, A and B, with their parts interleaved: both item numbers, both line
// numbers, both names, then both addresses. The sizes close up exactly: 9 + 13 = 22, 22 + 13 = 35
// and 35 + 129 = 164.
constexpr std::size_t kUrlKouNoA = 1, kUrlKouNoB = 3, kUrlGyoNoA = 5, kUrlGyoNoB = 7;
constexpr std::size_t kUrlNameA = 9, kUrlNameB = 22, kUrlNameSize = 13;
constexpr std::size_t kUrlAddressA = 35, kUrlAddressB = 164, kUrlAddressSize = 129;

constexpr std::size_t kChunkTagOffset = 1, kChunkTagSize = 4, kChunkSizeOffset = 5, kChunkDataOffset = 9;

// Little-endian integers of 1, 2 or 4 bytes; values out of range keep their low bytes, as a
// two's-complement store does.
void putInt(std::span<char> r, std::size_t offset, std::size_t size, std::int64_t value) {
    // The shifts work on an unsigned copy, so negative values are stored as their two's-complement
    // bytes: -2 in two bytes becomes FE FF.
    auto u = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < size; ++i) {
        r[offset + i] = static_cast<char>(static_cast<std::uint8_t>(u >> (8 * i)));
    }
}

// The lowest byte comes first: 34 12 gives 0x1234. Each char passes through uint8_t, as a signed
// char above 0x7F would otherwise extend its sign over the higher bytes.
std::uint64_t getUnsigned(std::span<const char> r, std::size_t offset, std::size_t size) {
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < size; ++i) {
        u |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(r[offset + i])) << (8 * i);
    }
    return u;
}

std::int64_t getInt(std::span<const char> r, std::size_t offset, std::size_t size) {
    std::uint64_t u = getUnsigned(r, offset, size);
    // Flipping the sign bit and subtracting it again extends the sign from any width. For the
    // bytes FE FF, u is 0xFFFE and sign 0x8000; the xor gives 0x7FFE, and taking off 0x8000 leaves
    // -2.
    std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    return static_cast<std::int64_t>((u ^ sign) - sign);
}

void putReal(std::span<char> r, std::size_t offset, double value) {
    putInt(r, offset, 8, static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value)));
}

double getReal(std::span<const char> r, std::size_t offset) {
    // The files' reals are little-endian, as the host's: a copy rather than a byte at a time, as
    // a line of forty reals is checked whole before it is read.
    static_assert(std::endian::native == std::endian::little);
    double v = 0;
    // Copied with memcpy because field offsets such as 177 are not aligned for a double.
    std::memcpy(&v, r.subspan(offset, sizeof v).data(), sizeof v);
    return v;
}

// Null is refused only for fields flagged kRequired; for the others it goes on to the conversion
// functions.
void requireValue(const RecordField& field, const FieldValue& value) {
    if ((field.flags & kRequired) && isNull(value)) {
        throw ConversionError(std::string(field.name) + " に値がありません");
    }
}

// A name missing from the row counts as null. The null object is static so that the returned
// reference stays valid; a reference to a found value lives only as long as the row.
const FieldValue& valueOf(const FieldValues& row, std::string_view name) {
    static const FieldValue null;
    auto it = row.find(name);
    return it == row.end() ? null : it->second;
}

// A text slot as the reader takes it: up to the first zero byte, without a lead byte that the
// slot's end cut from its trail byte.
std::string readTextSlot(const char* slot, std::size_t size) {
    const void* zero = std::memchr(slot, 0, size);
    std::string_view bytes(slot,
                           zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - slot) : size);
    if (!bytes.empty()) {
        // Steps character by character to learn whether the last byte starts a character or ends
        // one; its value alone cannot tell, as the trail range overlaps the lead range. For 82 A0
        // 82 the walk stops at index 2, the last byte, which is a lead without its trail and is
        // dropped. For 83 83 it steps past the end and both bytes stay.
        std::size_t at = 0;
        while (at + 1 < bytes.size()) {
            at += text::sjisCharLength(bytes, at);
        }
        const auto last = static_cast<unsigned char>(bytes.back());
        const bool lead = (last >= 0x81 && last <= 0x9F) || (last >= 0xE0 && last <= 0xFC);
        if (at == bytes.size() - 1 && lead) {
            bytes.remove_suffix(1);
        }
    }
    return text::fromSjis(bytes);
}

// The kReadUnsigned flag decides how a set top bit counts: a one-byte FF reads as 255 with the
// flag and as -1 without it.
std::int64_t readInteger(std::span<const char> r, const RecordField& f, std::size_t at) {
    if ((f.flags & kReadUnsigned) != 0) {
        return static_cast<std::int64_t>(getUnsigned(r, at, f.size));
    }
    return getInt(r, at, f.size);
}

// Every real that is decoded passes through here. NaN and the infinities are refused, and a field
// flagged kReadRounded comes back as the value Money holds for it, not as the stored bits.
double checkedReal(double v, const RecordField& f) {
    if (!std::isfinite(v)) {
        throw RecordValueError(ValueCaption(f.name) + " の値が数値ではありません");
    }
    if (f.flags & kReadRounded) {
        try {
            return core::Money::fromReal(v).toReal();
        } catch (const core::MoneyRangeError&) {
            // The range error becomes a RecordValueError, so a caller handles one exception type
            // for both refusals and the message carries the field's caption.
            throw RecordValueError(ValueCaption(f.name) + " の値が範囲を超えています");
        }
    }
    return v;
}

}  // namespace

// The spans returned here and below view constants with static storage, so they stay valid for the
// whole run.
std::span<const RecordField> coverFields() {
    return kCover;
}
std::span<const RecordField> termsFields() {
    return kTerms;
}
std::span<const RecordField> totalsFields() {
    return kTotals;
}
std::span<const RecordField> lineFields() {
    return kLine;
}
std::span<const RecordField> itemFields() {
    return kItem;
}

// The slots of one field lie side by side, so slot s is shifted by s times that field's own size:
// fTKin in slot 2 is at 16 + 2 * 8 = 32, while the two-byte fKouNo is at 1 + 2 * 2 = 5. Records
// with a single set of fields use slot 0.
void encodeFields(std::span<char> r, std::span<const RecordField> fields, const FieldValues& row,
                  std::size_t slot) {
    for (const auto& f : fields) {
        encodeField(r, f, valueOf(row, f.name), slot * f.size);
    }
}

// A field that decodeField reports as having no value is left out of the row altogether, so
// callers must expect missing names and not only null values.
FieldValues decodeFields(std::span<const char> r, std::span<const RecordField> fields, std::size_t slot) {
    FieldValues row;
    for (const auto& f : fields) {
        if (auto v = decodeField(r, f, slot * f.size)) {
            row.emplace(f.name, std::move(*v));
        }
    }
    return row;
}

std::vector<RecordField> fieldsBefore(std::span<const RecordField> fields, std::size_t end,
                                      std::size_t slots) {
    std::vector<RecordField> kept;
    for (const auto& f : fields) {
        // Keeps a field only when all its slots end within the first `end` bytes. With one slot
        // and an end of 764, fTeiTan (756 + 8 = 764) stays and fTeiKin (764 + 8 = 772) goes.
        if (f.offset + f.size * slots <= end) {
            kept.push_back(f);
        }
    }
    return kept;
}

// `shift` is a byte distance, not a slot number. The null check comes first, so a refused field
// leaves the record as it was.
void encodeField(std::span<char> r, const RecordField& f, const FieldValue& value, std::size_t shift) {
    requireValue(f, value);
    const std::size_t at = f.offset + shift;
    switch (f.kind) {
        case K::Int:
        case K::Unsigned:
        // Digits are text in the row but an integer in the record; decodeField turns them back
        // with to_string, so leading zeros do not survive a round trip. NumText likewise is text
        // in the row and a double in the record.
        case K::Digits:
            putInt(r, at, f.size, toInteger(value, f.name));
            break;
        case K::Real:
        case K::NumText:
            putReal(r, at, toReal(value, f.name));
            break;
        case K::Bool:
            r[at] = toInteger(value, f.name) != 0 ? 1 : 0;
            break;
        case K::Text:
            text::writeSlot(&r[at], f.size, toText(value));
            break;
        case K::Char: {
            std::string sjis = text::toSjisLossy(toText(value));
            // The slot is one byte: only the first byte of the converted text is stored, and empty
            // text becomes 0, which decodeField reads back as an empty string.
            r[at] = sjis.empty() ? 0 : sjis.front();
            break;
        }
    }
}

double decodeReal(std::span<const char> r, const RecordField& f, std::size_t shift) {
    return checkedReal(getReal(r, f.offset + shift), f);
}

// Looks at the fields in the order given, so the first bad one in that order is the one reported.
// It takes no slot and therefore checks slot 0 only.
void checkReals(std::span<const char> r, std::span<const RecordField> fields) {
    for (const auto& f : fields) {
        // Most reals are finite and not read as money: nothing to refuse or round.
        if ((f.kind == K::Real || f.kind == K::NumText) &&
            (!std::isfinite(getReal(r, f.offset)) || (f.flags & kReadRounded) != 0)) {
            // Called for its exception alone; the decoded value is not needed.
            decodeReal(r, f);
        }
    }
}

// Prepares a table once for the fast check below: the real fields in table order, whether any is
// read as money, and the stretches of adjacent reals as offset and count.
RealFields realFields(std::span<const RecordField> fields) {
    RealFields reals;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(reals.fields),
                 [](const RecordField& f) { return f.kind == K::Real || f.kind == K::NumText; });
    for (const RecordField& f : reals.fields) {
        reals.rounded = reals.rounded || (f.flags & kReadRounded) != 0;
        // A real that starts where the last run ends lengthens it; anything else opens a new run.
        // In the line table fMSu at 156 and fGSu at 164 form the run (156, 2), which ends at 156 +
        // 2 * 8 = 172; fKake at 177 does not meet that end and starts the next.
        if (!reals.runs.empty() &&
            reals.runs.back().first + reals.runs.back().second * sizeof(double) == f.offset) {
            ++reals.runs.back().second;
        } else {
            reals.runs.emplace_back(f.offset, 1);
        }
    }
    return reals;
}

void checkReals(std::span<const char> r, const RealFields& reals) {
    // Rounded fields can fail on range even when finite, which the exponent test cannot see, so a
    // table with any of them goes straight to the full check.
    if (!reals.rounded) {
        // Most records' reals are all finite: their exponents are looked at run by run (a line
        // has forty reals in a few runs), and only a record with a value to refuse is gone through
        // again in layout order.
        // A real is no number when every bit of its exponent is set: then, and only then, the
        // exponent bits it lacks are none and one less wraps round to set the top bit.
        constexpr std::uint64_t kExponent = 0x7FF0'0000'0000'0000;
        std::uint64_t lacking = 0;
        for (const auto& [offset, count] : reals.runs) {
            const char* run = r.subspan(offset, count * sizeof(double)).data();
            for (std::size_t i = 0; i < count; ++i) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, run + i * sizeof bits, sizeof bits);
                // For 1.0 the exponent lacks 0x4000000000000000, and one less leaves the top bit
                // clear. For infinity it lacks nothing, and 0 - 1 sets all bits. Or-ing the
                // results keeps a set top bit from any value, so one test after the loops is
                // enough.
                lacking |= (~bits & kExponent) - 1;
            }
        }
        const bool notFinite = (lacking >> 63) != 0;
        if (!notFinite) {
            return;
        }
    }
    // Goes field by field so that the exception names the field concerned.
    checkReals(r, reals.fields);
}

// An empty optional means the field is to be left out of the row, which happens for a zero in a
// field flagged kReadNonZero. Int, Digits and Real honour that flag; the other kinds return a
// value even for zero.
std::optional<FieldValue> decodeField(std::span<const char> r, const RecordField& f, std::size_t shift) {
    const std::size_t at = f.offset + shift;
    const bool nonZeroOnly = (f.flags & kReadNonZero) != 0;
    switch (f.kind) {
        case K::Int: {
            const std::int64_t v = readInteger(r, f, at);
            if (nonZeroOnly && v == 0) {
                return std::nullopt;
            }
            return FieldValue(v);
        }
        case K::Unsigned:
            return FieldValue(static_cast<std::int64_t>(getUnsigned(r, at, f.size)));
        case K::Digits: {
            const std::int64_t v = readInteger(r, f, at);
            if (nonZeroOnly && v == 0) {
                return std::nullopt;
            }
            return FieldValue(std::to_string(v));
        }
        case K::Real: {
            const double v = decodeReal(r, f, shift);
            // The comparison also holds for negative zero, so that is left out too.
            if (nonZeroOnly && v == 0) {
                return std::nullopt;
            }
            return FieldValue(v);
        }
        case K::NumText:
            return FieldValue(text::floatToStr(decodeReal(r, f, shift)));
        case K::Bool:
            return FieldValue(r[at] != 0);
        case K::Text:
            return FieldValue(readTextSlot(&r[at], f.size));
        case K::Char:
            return FieldValue(r[at] == 0 ? std::string() : text::fromSjis(std::string_view(&r[at], 1)));
    }
    return std::nullopt;
}

// The braces zero the whole record. Unused bytes, skipped fields and unfilled slots then read as 0
// or empty text.
Mi6Record blankRecord(Mi6RecordType type) {
    Mi6Record r{};
    r[0] = static_cast<char>(type);
    return r;
}

Mi6Record encodeCover(const FieldValues& header, bool treeHidden, std::int16_t displayPattern) {
    Mi6Record r = blankRecord(kCoverRecord);
    encodeFields(r, kCover, header);
    r[kTreeHiddenOffset] = treeHidden ? 1 : 0;
    putInt(r, kDisplayPatternOffset, 2, displayPattern);
    return r;
}

CoverRecord decodeCover(const Mi6Record& r) {
    // The window state comes first because decodeCoverWindow returns a whole CoverRecord; the
    // fields are then filled into it.
    CoverRecord c = decodeCoverWindow(r);
    c.fields = decodeFields(r, kCover);
    return c;
}

CoverRecord decodeCoverWindow(const Mi6Record& r) {
    CoverRecord c;
    // Only the exact value 1 counts as hidden; any other byte reads as shown.
    c.treeHidden = r[kTreeHiddenOffset] == 1;
    c.displayPattern = static_cast<std::int16_t>(getInt(r, kDisplayPatternOffset, 2));
    return c;
}

Mi6Record encodeTerms(const FieldValues& header) {
    Mi6Record r = blankRecord(kTermsRecord);
    encodeFields(r, kTerms, header);
    return r;
}

FieldValues decodeTerms(const Mi6Record& r) {
    FieldValues row = decodeFields(r, kTerms);
    // The replacements are laid over the decoded fields, so they must come after decodeFields.
    for (auto& [name, value] : termsReadValues(r)) {
        row[name] = std::move(value);
    }
    return row;
}

// Returns only the values that reading changes: a stored 0 in fJyuKu, at offset 15, is read as
// "1". For any other number the result is empty and the decoded value stands.
FieldValues termsReadValues(const Mi6Record& r) {
    if (getInt(r, 15, 1) == 0) {
        return {{"fJyuKu", std::string("1")}};
    }
    return {};
}

Mi6Record encodeTotals(const FieldValues& header) {
    Mi6Record r = blankRecord(kTotalsRecord);
    encodeFields(r, kTotals, header);
    // The version comes from the constant and not from the row, so a record that is encoded again
    // carries kMi6Version whatever version it was read with.
    putInt(r, kVersionOffset, 2, kMi6Version);
    return r;
}

TotalsRecord decodeTotals(const Mi6Record& r) {
    return {decodeFields(r, kTotals), totalsVersion(r)};
}

std::uint16_t totalsVersion(const Mi6Record& r) {
    return static_cast<std::uint16_t>(getUnsigned(r, kVersionOffset, 2));
}

Mi6Record encodeLine(const FieldValues& line, int level) {
    Mi6Record r = blankRecord(kLineRecord);
    for (const auto& f : kLine) {
        // At level 2 and below fHatCD is not written and its bytes stay 0, even if the row has a
        // value. The overload below applies the same rule, and the two must agree.
        if (f.name == "fHatCD" && level <= 2) {
            continue;
        }
        encodeField(r, f, valueOf(line, f.name), 0);
    }
    return r;
}

// Takes the values by position, in the order of lineFields(). A row that is too short counts as
// null from its end on, and surplus values are ignored.
Mi6Record encodeLine(std::span<const FieldValue> line, int level) {
    static const FieldValue null;
    Mi6Record r = blankRecord(kLineRecord);
    for (std::size_t i = 0; i < std::size(kLine); ++i) {
        const RecordField& f = kLine[i];
        if (level <= 2 && f.name == "fHatCD") {
            continue;
        }
        encodeField(r, f, i < line.size() ? line[i] : null, 0);
    }
    return r;
}

FieldValues decodeLine(const Mi6Record& r) {
    return decodeLineFields(r, kLine);
}

FieldValues decodeLineFields(std::span<const char> r, std::span<const RecordField> fields) {
    FieldValues row = decodeFields(r, fields);
    // fSHin has no slot of its own: it is the number in the bytes of fHinCD, which itself decodes
    // to text. It is set even when `fields` leaves out fHinCD, so `r` must reach at least to byte
    // 9, and to byte 10 for the tax test.
    row["fSHin"] = lineCodeNumber(r);
    if (isTaxLine(r)) {
        for (auto name : kTaxLineZeroed) {
            // Assigning through the index also adds names that `fields` did not contain, so a tax
            // line has all these amounts, each 0.
            row[std::string(name)] = 0.0;
        }
    }
    return row;
}

std::int64_t lineCodeNumber(std::span<const char> r) {
    return getInt(r, 5, 4);
}

// A line is a tax line when the byte of fGyoKu is 4.
bool isTaxLine(std::span<const char> r) {
    return getInt(r, 9, 1) == 4;
}

std::span<const std::string_view> taxLineZeroedFields() {
    return kTaxLineZeroed;
}

Mi6Record encodeItems(std::span<const FieldValues> items) {
    // At least one item is needed because the decoder takes slot 0 without looking at its number.
    // Slots past the last item keep a zero fKouNo, which ends the list on reading.
    if (items.empty() || items.size() > kItemsPerRecord) {
        throw std::invalid_argument("an item record holds one to three items");
    }
    Mi6Record r = blankRecord(kItemRecord);
    for (std::size_t s = 0; s < items.size(); ++s) {
        encodeFields(r, kItem, items[s], s);
    }
    return r;
}

std::vector<FieldValues> decodeItems(const Mi6Record& r) {
    return decodeItemSlots(r, kItem, kItemsPerRecord);
}

std::vector<FieldValues> decodeItemSlots(std::span<const char> r, std::span<const RecordField> fields,
                                         std::size_t slots) {
    std::vector<FieldValues> items;
    for (std::size_t s = 0; s < slots; ++s) {
        // Tests fKouNo of the slot, at 3 for slot 1 and 5 for slot 2. A zero ends the list, so
        // slots behind it are not looked at; slot 0 is decoded even when its number is 0.
        if (s > 0 && getInt(r, 1 + 2 * s, 2) == 0) {
            break;
        }
        items.push_back(decodeFields(r, fields, s));
    }
    return items;
}

// Validates the items without building rows and returns (fKouNo, fOKouNo) for each. It stops at
// the same slot as decodeItemSlots, so the two give the same count; that condition must be kept
// alike in both.
std::vector<std::pair<int, int>> checkedItemNumbers(std::span<const char> r,
                                                    std::span<const RecordField> fields, std::size_t slots) {
    std::vector<std::pair<int, int>> numbers;
    for (std::size_t s = 0; s < slots; ++s) {
        if (s > 0 && getInt(r, 1 + 2 * s, 2) == 0) {
            break;
        }
        std::pair<int, int> item;
        for (const RecordField& f : fields) {
            const std::size_t shift = s * f.size;
            if (f.kind == K::Real || f.kind == K::NumText) {
                // Decoded only so that a bad real throws. The numbers are picked out below, and
                // one whose field is not in `fields` stays 0.
                decodeReal(r, f, shift);
            } else if (f.name == "fKouNo" || f.name == "fOKouNo") {
                const auto value = decodeField(r, f, shift);
                (f.name == "fKouNo" ? item.first : item.second) =
                    value ? static_cast<int>(toInteger(*value, f.name)) : 0;
            }
        }
        numbers.push_back(item);
    }
    return numbers;
}

Mi6Record encodeGridColumns(std::span<const GridColumn> columns) {
    Mi6Record r = blankRecord(kGridRecord);
    encodeGridColumns(r, columns, kMi6GridSlots);
    return r;
}

std::vector<GridColumn> decodeGridColumns(const Mi6Record& r) {
    return decodeGridColumns(std::span<const char>(r), kMi6GridSlots);
}

// Each property has its own array, indexed by column: the width of column 2 is at slots.width + 4
// and its colour at slots.color + 8. Slots after the last column are not cleared, so `r` should
// arrive zeroed for the reader to find the end.
void encodeGridColumns(std::span<char> r, std::span<const GridColumn> columns, const GridSlots& slots) {
    if (columns.size() > slots.columns) {
        throw std::invalid_argument("too many columns for one grid-layout record");
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const GridColumn& col = columns[c];
        if (slots.pattern) {
            putInt(r, *slots.pattern + c, 1, col.pattern);
        }
        CopyFieldName(&r[slots.name + kGridNameSize * c], col.fieldName, kGridNameSize);
        putInt(r, slots.width + 2 * c, 2, col.width);
        r[slots.readOnly + c] = col.readOnly ? 1 : 0;
        putInt(r, slots.color + 4 * c, 4, col.color);
        putInt(r, slots.fontColor + 4 * c, 4, col.fontColor);
        putInt(r, slots.align + c, 1, col.titleAlign);
    }
}

std::vector<GridColumn> decodeGridColumns(std::span<const char> r, const GridSlots& slots) {
    std::vector<GridColumn> columns;
    for (std::size_t c = 0; c < slots.columns; ++c) {
        std::string name = readTextSlot(&r[slots.name + kGridNameSize * c], kGridNameSize);
        // An empty name marks the end of the columns, so no count is stored.
        if (name.empty()) {
            break;
        }
        GridColumn col;
        // A layout without a pattern array gives each column pattern 1. Where the array exists its
        // bytes are signed, unlike the title alignment below, which is read unsigned.
        col.pattern = slots.pattern ? static_cast<int>(getInt(r, *slots.pattern + c, 1)) : 1;
        col.fieldName = std::move(name);
        col.width = static_cast<int>(getInt(r, slots.width + 2 * c, 2));
        col.readOnly = r[slots.readOnly + c] != 0;
        col.color = static_cast<std::int32_t>(getInt(r, slots.color + 4 * c, 4));
        col.fontColor = static_cast<std::int32_t>(getInt(r, slots.fontColor + 4 * c, 4));
        col.titleAlign = static_cast<int>(getUnsigned(r, slots.align + c, 1));
        columns.push_back(std::move(col));
    }
    return columns;
}

// Cuts the memo at fixed byte counts, so a double-byte character may be split between two records.
// Empty text gives no records.
std::vector<Mi6Record> encodeMemo(std::string_view memoSjis) {
    std::vector<Mi6Record> records;
    for (std::size_t at = 0; at < memoSjis.size(); at += kMemoPieceSize) {
        Mi6Record r = blankRecord(kMemoRecord);
        CopyTextField(&r[kMemoOffset], memoSjis.substr(at, kMemoPieceSize), kMemoPieceSize);
        records.push_back(r);
    }
    return records;
}

// Returns the bytes unconverted: the pieces have to be joined before conversion from Shift_JIS, as
// a character may run on into the next one.
std::string decodeMemoPiece(std::span<const char> r) {
    const char* p = &r[kMemoOffset];
    const std::size_t limit = std::min(kMemoReadLimit, r.size() - kMemoOffset);
    const void* zero = std::memchr(p, 0, limit);
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : limit;
    return std::string(p, n);
}

Mi6Record encodeUrl(const UrlEntry& a, const UrlEntry* b) {
    Mi6Record r = blankRecord(kUrlRecord);
    auto put = [&r](const UrlEntry& e, std::size_t kou, std::size_t gyo, std::size_t name, std::size_t addr) {
        putInt(r, kou, 2, e.kouNo);
        putInt(r, gyo, 2, e.gyoNo);
        CopyFieldName(&r[name], e.fieldName, kUrlNameSize);
        // The last byte of the address slot stays 0: the address is zero-terminated.
        text::writeSlot(&r[addr], kUrlAddressSize - 1, e.address);
    };
    put(a, kUrlKouNoA, kUrlGyoNoA, kUrlNameA, kUrlAddressA);
    // Without a second entry its slot stays zero, and decodeUrl takes the empty address as the
    // end.
    if (b) {
        put(*b, kUrlKouNoB, kUrlGyoNoB, kUrlNameB, kUrlAddressB);
    }
    return r;
}

std::vector<UrlEntry> decodeUrl(const Mi6Record& r) {
    std::vector<UrlEntry> entries;
    const std::size_t slots[2][4] = {{kUrlKouNoA, kUrlGyoNoA, kUrlNameA, kUrlAddressA},
                                     {kUrlKouNoB, kUrlGyoNoB, kUrlNameB, kUrlAddressB}};
    for (const auto& s : slots) {
        UrlEntry e;
        e.address = readTextSlot(&r[s[3]], kUrlAddressSize);
        // The address decides whether a slot is in use; if the first is empty, the second is not
        // read.
        if (e.address.empty()) {
            break;
        }
        e.kouNo = static_cast<std::int16_t>(getInt(r, s[0], 2));
        e.gyoNo = static_cast<std::int16_t>(getInt(r, s[1], 2));
        e.fieldName = readTextSlot(&r[s[2]], kUrlNameSize);
        entries.push_back(std::move(e));
    }
    return entries;
}

Chunk decodeChunk(const Mi6Record& r) {
    Chunk c;
    const char* tag = &r[kChunkTagOffset];
    const void* zero = std::memchr(tag, 0, kChunkTagSize);
    c.tag.assign(tag, zero ? static_cast<const char*>(zero) - tag : kChunkTagSize);
    // This is the size of the whole embedded file, as chunkRecord stores it, not of this piece.
    // `data` below spans the full data area, so on the last record the padding has to be cut off
    // by that total.
    c.size = static_cast<std::int32_t>(getInt(r, kChunkSizeOffset, 4));
    c.data = std::string_view(&r[kChunkDataOffset], kChunkDataSize);
    return c;
}

namespace {

// Each record of a file repeats the tag and the total size. The tag has three characters and the
// fourth byte of its slot stays 0.
Mi6Record chunkRecord(std::string_view tag, std::size_t totalSize) {
    Mi6Record r = blankRecord(kChunkRecord);
    CopyFieldName(&r[kChunkTagOffset], tag, 3);
    putInt(r, kChunkSizeOffset, 4, static_cast<std::int64_t>(totalSize));
    return r;
}

// The size is stored in four bytes and read back signed, so 2147483647 is the largest that
// survives.
void checkChunkSize(std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("埋め込むファイルが大きすぎます");
    }
}

}  // namespace

// Each record carries up to kChunkDataSize bytes; the last is padded with zeros. An empty picture
// gives no records.
std::vector<Mi6Record> encodePictureChunks(std::string_view picture) {
    checkChunkSize(picture.size());
    std::vector<Mi6Record> records;
    for (std::size_t at = 0; at < picture.size(); at += kChunkDataSize) {
        Mi6Record r = chunkRecord("jpg", picture.size());
        std::string_view piece = picture.substr(at, kChunkDataSize);
        std::memcpy(&r[kChunkDataOffset], piece.data(), piece.size());
        records.push_back(r);
    }
    return records;
}

// Accepts a bare file name only, with neither separators nor "..". The limit of 255 bytes is what
// the one-byte length in encodeReportChunks can hold.
bool isPlainReportName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name.find("..") != std::string_view::npos) {
        return false;
    }
    // Walk characters, not bytes: 0x5C is the trail byte of many double-byte characters.
    for (std::size_t at = 0; at < name.size();) {
        std::size_t n = text::sjisCharLength(name, at);
        if (n == 1 && (name[at] == '/' || name[at] == '\\')) {
            return false;
        }
        at += n;
    }
    return true;
}

std::vector<Mi6Record> encodeReportChunks(std::string_view name, std::string_view content) {
    if (!isPlainReportName(name)) {
        throw std::invalid_argument("レイアウト名にフォルダは指定できません");
    }
    checkChunkSize(content.size());
    std::vector<Mi6Record> records;
    Mi6Record first = chunkRecord("rep", content.size());
    // The data of the first record begins with the name's length in one byte, then the name
    // without a terminator. Lengths above 127 need the byte read as unsigned.
    first[kChunkDataOffset] = static_cast<char>(name.size());
    std::memcpy(&first[kChunkDataOffset + 1], name.data(), name.size());
    // What the length byte and the name leave for content: a ten-byte name takes 11 bytes. As
    // names have at most 255 bytes, this cannot wrap while kChunkDataSize is at least 256.
    std::size_t room = kChunkDataSize - 1 - name.size();
    std::string_view head = content.substr(0, room);
    std::memcpy(&first[kChunkDataOffset + 1 + name.size()], head.data(), head.size());
    records.push_back(first);
    // Continues where the first record stopped and gives the whole data area to content. If
    // everything fitted there the loop does not run, and empty content still yields one record,
    // which carries the name.
    for (std::size_t at = head.size(); at < content.size(); at += kChunkDataSize) {
        Mi6Record r = chunkRecord("rep", content.size());
        std::string_view piece = content.substr(at, kChunkDataSize);
        std::memcpy(&r[kChunkDataOffset], piece.data(), piece.size());
        records.push_back(r);
    }
    return records;
}

}  // namespace docfiles
