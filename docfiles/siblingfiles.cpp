/*
 * Writes one estimate from the work tables as a file of fixed-size records in one of three related
 * formats. The formats share one path through writeSibling; what differs lies mainly in the field
 * tables and in the SiblingLayout built from them, with a few steps reserved for .bk2. The header
 * row is looked up first and stays current while the record writers run, the records go out in a
 * fixed order, and the target file is replaced only by the final commit.
 */
#include "docfiles/siblingfiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/schema.h"
#include "docfiles/mi6rows.h"
#include "docfiles/olderfiles.h"
#include "docfiles/olderrecords.h"
#include "docfiles/recordfields.h"
#include "platform/db/table.h"
#include "platform/text/cp932.h"

namespace docfiles {
namespace {

using K = SlotKind;

// Selects the layout in siblingLayout and switches the steps that belong to a single format, such
// as the pattern list of .bk2.
enum class Sibling { Bk2, Bk1, Ne1 };

// The cover is the same in all three formats; unlike the current format, a reserved byte at 332
// moves the customer address one byte on.
constexpr RecordField kSiblingCover[] = {
    {"fMisNo2", 1, 12, K::Text},  {"fNengo1", 13, 4, K::Text},   {"fYY1", 17, 2, K::Int},
    {"fWa1", 19, 2, K::Int},      {"fMM1", 21, 1, K::Int},       {"fDD1", 22, 1, K::Int},
    {"fNengo2", 23, 4, K::Text},  {"fYY2", 27, 2, K::Int},       {"fWa2", 29, 2, K::Int},
    {"fMM2", 31, 1, K::Int},      {"fDD2", 32, 1, K::Int},       {"fTeiCD", 33, 2, K::Digits},
    {"fTei1", 35, 64, K::Text},   {"fTei2", 99, 64, K::Text},    {"fHKu", 163, 1, K::Digits},
    {"fTRitsu", 164, 2, K::Int},  {"fHasu", 166, 1, K::Int},     {"fJyo1", 167, 10, K::Text},
    {"fKMei", 177, 64, K::Text},  {"fKBasyo", 241, 64, K::Text}, {"fTanCD", 305, 2, K::Digits},
    {"fTMei", 307, 20, K::Text},  {"fPHyo", 327, 1, K::Digits},  {"fSyaCD", 330, 2, K::Int},
    {"fTAdd1", 333, 64, K::Text}, {"fTAdd2", 397, 64, K::Text},  {"fTTel1", 461, 15, K::Text},
    {"fTTel2", 476, 15, K::Text}, {"fTYubin", 491, 8, K::Text},
};

// Each entry gives a field's name, offset, width and kind. Offsets start at 1 because byte 0 holds
// the record type. Bytes 20 to 211 are left out here: kTermsPatterns fills them exactly with six
// names of 32 bytes (20 + 192 = 212).
constexpr RecordField kTermsCommon[] = {
    {"fHyodai", 1, 14, K::Text}, {"fJyuKu", 15, 1, K::Digits}, {"fZSyori", 16, 1, K::Digits},
    {"fZRitsu", 17, 2, K::Int},  {"fZHasu", 19, 1, K::Digits}, {"fJyo2", 212, 10, K::Text},
    {"fJyo3", 222, 10, K::Text}, {"fJyo4", 232, 10, K::Text},  {"fJyo5", 242, 10, K::Text},
    {"fJyo6", 252, 10, K::Text}, {"fKigen", 262, 64, K::Text},
};
constexpr RecordField kTermsPatterns[] = {
    {"fPPat1", 20, 32, K::Text},  {"fPPat2", 52, 32, K::Text},  {"fPPat3", 84, 32, K::Text},
    {"fPPat4", 116, 32, K::Text}, {"fPPat5", 148, 32, K::Text}, {"fPPat6", 180, 32, K::Text},
};
// These fields cover bytes 326 to 365 and so include the version word at 328. A layout that uses
// them must therefore keep termsVersion at 0, as .bk2 and .bk1 do.
constexpr RecordField kTermsRoumu[] = {
    {"fRoumu1", 326, 8, K::NumText}, {"fRoumu2", 334, 8, K::NumText}, {"fRoumu3", 342, 8, K::NumText},
    {"fRoumu4", 350, 8, K::NumText}, {"fRoumu5", 358, 8, K::NumText},
};
// Ten one-byte marks, followed by an amount at 376. They tell which print patterns are selected;
// the names of those patterns go out separately through writePatternList.
constexpr RecordField kTermsBk2[] = {
    {"fPPatS1", 366, 1, K::Bool},  {"fPPatS2", 367, 1, K::Bool}, {"fPPatS3", 368, 1, K::Bool},
    {"fPPatS4", 369, 1, K::Bool},  {"fPPatS5", 370, 1, K::Bool}, {"fPPatS6", 371, 1, K::Bool},
    {"fPPatS7", 372, 1, K::Bool},  {"fPPatS8", 373, 1, K::Bool}, {"fPPatS9", 374, 1, K::Bool},
    {"fPPatS10", 375, 1, K::Bool}, {"fSouKin", 376, 8, K::Real},
};

constexpr RecordField kTotalsCommon[] = {
    {"fKeiCD", 1, 1, K::Digits},  {"fKeisyo", 2, 6, K::Text},   {"fKeiKu", 8, 1, K::Digits},
    {"fBikou", 9, 64, K::Text},   {"fMemo", 73, 64, K::Text},   {"fSeiMei", 137, 42, K::Text},
    {"fGaiyo", 179, 64, K::Text}, {"fHarai", 243, 64, K::Text}, {"fKin", 307, 8, K::Real},
    {"fGenka", 315, 8, K::Real},  {"fZei", 323, 8, K::Real},    {"fID", 347, 10, K::Text},
    {"fPPatNo", 359, 1, K::Char}, {"fZPatNo", 360, 1, K::Char}, {"fGPatNo", 361, 1, K::Char},
};
// Fills the gap that kTotalsCommon leaves between fZei and fID, bytes 331 to 346. The .ne1 layout
// does without these two amounts.
constexpr RecordField kTotalsBuKin[] = {{"fBuKin", 331, 8, K::Real}, {"fBuGen", 339, 8, K::Real}};

// The lines of .bk2 and .bk1; .bk1 stops before the fields that only .bk2 has and keeps the
// amount of compensation one byte earlier. `fHinCD` is placed by writeLineRecord.
constexpr RecordField kBkLine[] = {
    {"fKouNo", 1, 4, K::Int},      {"fGyoNo", 5, 2, K::Int},      {"fGyoKu", 11, 1, K::Int},
    {"fHinsyu", 12, 2, K::Int},    {"fHinban", 14, 32, K::Text},  {"fMei", 46, 64, K::Text},
    {"fMSu", 110, 8, K::NumText},  {"fGSu", 118, 8, K::NumText},  {"fTani", 126, 5, K::Text},
    {"fKake", 131, 8, K::Real},    {"fMTan", 139, 8, K::NumText}, {"fMasTan", 147, 8, K::Real},
    {"fMGen", 155, 8, K::NumText}, {"fMasGen", 163, 8, K::Real},  {"fMKake1", 171, 8, K::Real},
    {"fMKake2", 179, 8, K::Real},  {"fKin", 187, 8, K::NumText},  {"fGen", 195, 8, K::Real},
    {"fBikou", 203, 30, K::Text},  {"fRitsu1", 233, 2, K::Int},   {"fRitsu2", 235, 2, K::Int},
    {"fKake1", 237, 1, K::Int},    {"fTanStr", 238, 12, K::Text}, {"fKinStr", 250, 12, K::Text},
    {"fHikCD", 262, 2, K::Int},    {"fHatCD", 264, 2, K::Int},    {"fKaMei0", 421, 30, K::Text},
};
// The last field ends at byte 538, the end of the 539-byte record, so nothing can be added behind
// it without a larger record size.
constexpr RecordField kBk2LineTail[] = {
    {"fMKake3", 299, 8, K::Real}, {"fMKake4", 307, 8, K::Real}, {"fHokyu", 507, 8, K::Real},
    {"fSouTan", 515, 8, K::Real}, {"fSouKin", 523, 8, K::Real}, {"fMKake5", 531, 8, K::Real},
};
// Bytes 506 to 513 are the last eight of the 514-byte record.
constexpr RecordField kBk1LineTail[] = {{"fHokyu", 506, 8, K::Real}};
// fHinban is 64 bytes wide here instead of 32, so the fields after it lie 32 bytes further on than
// in kBkLine: fMei moves from 46 to 78 and fKin from 187 to 219. The link code slot moves
// likewise, from 387 to 419. Fields of kBkLine that are missing here, such as fKake, leave their
// bytes unused.
constexpr RecordField kNe1Line[] = {
    {"fKouNo", 1, 4, K::Int},      {"fGyoNo", 5, 2, K::Int},      {"fGyoKu", 11, 1, K::Int},
    {"fHinsyu", 12, 2, K::Int},    {"fHinban", 14, 64, K::Text},  {"fMei", 78, 64, K::Text},
    {"fMSu", 142, 8, K::NumText},  {"fGSu", 150, 8, K::NumText},  {"fTani", 158, 5, K::Text},
    {"fMTan", 171, 8, K::NumText}, {"fMasTan", 179, 8, K::Real},  {"fMGen", 187, 8, K::NumText},
    {"fMasGen", 195, 8, K::Real},  {"fKin", 219, 8, K::NumText},  {"fGen", 227, 8, K::Real},
    {"fBikou", 235, 30, K::Text},  {"fRitsu1", 265, 2, K::Int},   {"fRitsu2", 267, 2, K::Int},
    {"fTanStr", 270, 12, K::Text}, {"fKinStr", 282, 12, K::Text}, {"fHikCD", 294, 2, K::Int},
    {"fHatCD", 296, 2, K::Int},
};

// Item fields at slot 0; slot s lies s * size further on.
constexpr RecordField kBkItem[] = {
    {"fKouNo", 1, 4, K::Int, kRequired},
    {"fFLG", 9, 1, K::Int, kRequired},
    {"fOKouNo", 11, 2, K::Int, kRequired},
    {"fTKin", 15, 8, K::Real},
    {"fTGen", 31, 8, K::Real},
    {"fTKake1", 47, 8, K::Real},
    {"fTKake2", 63, 8, K::Real},
    {"fTZei", 79, 8, K::Real},
    {"fPNo", 95, 2, K::Int, kRequired},
};
// With two slots of 8 bytes, fTSouKin lies at 137 for the first item and at 145 for the second.
constexpr RecordField kBk2ItemTail[] = {{"fLayout", 133, 2, K::Int}, {"fTSouKin", 137, 8, K::Real}};
// Laid out for four slots, so each offset leaves room for four values: fTKin takes 37 to 68 and
// fTGen starts at 69. Changing a width or the slot count in siblingLayout means moving the fields
// behind it.
constexpr RecordField kNe1Item[] = {
    {"fKouNo", 1, 4, K::Int, kRequired},
    {"fFLG", 17, 1, K::Int, kRequired},
    {"fOKouNo", 21, 4, K::Int, kRequired},
    {"fTKin", 37, 8, K::Real},
    {"fTGen", 69, 8, K::Real},
    {"fTZei", 165, 8, K::Real},
    {"fPNo", 197, 2, K::Int, kRequired},
};

// The distances between the offsets, 160, 40, 20, 80 and 80 bytes, are multiples of the closing
// 20.
constexpr GridSlots kNe1GridSlots{std::nullopt, 1, 161, 201, 221, 301, 381, 20};

// Grid columns that writeGrid leaves out, compared by exact field name. This is the shortest of
// the three lists; the other two contain it and add further names.
constexpr std::string_view kGridSkippedBk2[] = {"fZai",   "fZGen",  "fRoumu", "fRGen",  "fKeihi",
                                                "fKGen",  "fEKei",  "fEGen",  "fEKei1", "fEGen1",
                                                "fEKei2", "fEGen2", "fHokyu", "fDate",  "fTiiki"};
// Adds to the .bk2 list the link and picture columns, and fSouTan and fSouKin, whose line values
// are stored only by kBk2LineTail.
constexpr std::string_view kGridSkippedBk1[] = {
    "fURL",   "fImage", "fZai",   "fZGen",  "fRoumu",  "fRGen",   "fKeihi", "fKGen", "fEKei", "fEGen",
    "fEKei1", "fEGen1", "fEKei2", "fEGen2", "fSouTan", "fSouKin", "fHokyu", "fDate", "fTiiki"};
// Also drops fKake, for which kNe1Line has no field.
constexpr std::string_view kGridSkippedNe1[] = {
    "fURL",   "fImage", "fZai",   "fZGen",  "fRoumu", "fRGen",   "fKeihi",  "fKGen", "fEKei",  "fEGen",
    "fEKei1", "fEGen1", "fEKei2", "fEGen2", "fKake",  "fSouTan", "fSouKin", "fDate", "fTiiki", "fHokyu"};

// Offset of the two-byte version word, the same in the cover and the terms record. In the cover it
// lies between fPHyo at 327 and fSyaCD at 330.
constexpr std::size_t kVersionAt = 328;
// Takes bytes 7 to 10 of a line record, the gap between fGyoNo and fGyoKu in both line tables.
constexpr std::size_t kCodeAt = 7;
constexpr int kPaymentKind = 10;  // line kinds above this are payment lines
constexpr int kLinkCodeLimit = 1000;
constexpr std::size_t kRenPatterns = 10;

// Joins field tables in the order given. The array lengths are deduced from the arguments, so a
// table can grow without a count to keep in step.
template <std::size_t... N>
std::vector<RecordField> concat(const RecordField (&... parts)[N]) {
    std::vector<RecordField> all;
    (all.insert(all.end(), parts, parts + N), ...);
    return all;
}

// What sets one format apart from the others. siblingLayout fills it by position, so a member
// added or moved here must be added or moved in each of its three lists.
struct SiblingLayout {
    Sibling format;
    std::size_t recordSize;
    int coverVersion;  // the version word in the cover record (0: none)
    int termsVersion;  // ... in the terms record
    std::vector<RecordField> terms, totals, line, item;
    std::size_t linkCodeAt;
    std::size_t itemSlots;
    GridSlots grid;
    std::span<const std::string_view> gridSkipped;
    std::size_t memoPiece;
};

// Builds the description of one format. The numbers after the record size are the cover version
// and the terms version; those after the field tables are the link code offset and the item slots,
// and the closing one is the memo bytes per record.
SiblingLayout siblingLayout(Sibling format) {
    switch (format) {
        case Sibling::Bk2:
            return {format,
                    kBk2RecordSize,
                    200,
                    0,
                    concat(kTermsCommon, kTermsRoumu, kTermsBk2),
                    concat(kTotalsCommon, kTotalsBuKin),
                    concat(kBkLine, kBk2LineTail),
                    concat(kBkItem, kBk2ItemTail),
                    387,
                    2,
                    kOldGridSlots,
                    kGridSkippedBk2,
                    344};
        case Sibling::Bk1:
            return {format,
                    kBk1RecordSize,
                    100,
                    0,
                    concat(kTermsCommon, kTermsPatterns, kTermsRoumu),
                    concat(kTotalsCommon, kTotalsBuKin),
                    concat(kBkLine, kBk1LineTail),
                    concat(kBkItem),
                    387,
                    2,
                    kOldGridSlots,
                    kGridSkippedBk1,
                    344};
        // .ne1 takes the return behind the switch, so the function gives a layout on every path.
        case Sibling::Ne1:
            break;
    }
    return {format,
            kNe1RecordSize,
            0,
            100,
            concat(kTermsCommon, kTermsPatterns),
            concat(kTotalsCommon),
            concat(kNe1Line),
            concat(kNe1Item),
            419,
            4,
            kNe1GridSlots,
            kGridSkippedNe1,
            450};
}

// One record under construction. It starts zero-filled with its type in byte 0, so a field that is
// not written stays zero.
class SiblingRecord {
public:
    SiblingRecord(std::size_t size, int type) : bytes_(size, '\0') { bytes_[0] = static_cast<char>(type); }
    std::span<char> span() { return bytes_; }
    void putWord(std::size_t offset, int value) {
        bytes_[offset] = static_cast<char>(value & 0xFF);
        bytes_[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    // Stores the low 32 bits, lowest byte first: 1234 becomes D2 04 00 00. The caller must leave
    // four bytes of room behind the offset, as nothing is checked here.
    void putInt32(std::size_t offset, std::int64_t value) {
        const auto u = static_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i) {
            bytes_[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        }
    }
    // The sink receives a pointer without a length, so the record must be as large as the sink
    // expects.
    void writeTo(RecordSink& out) const { out.write(bytes_.data()); }

private:
    std::vector<char> bytes_;
};

// The URL and chunk records of .bk2 are those of the current format under other type numbers; the
// current format's record writers go through this sink, which renumbers them and cuts each to the
// sibling record size (the current records use no byte beyond 460).
class RenumberingSink : public RecordSink {
public:
    RenumberingSink(RecordSink& out, std::size_t recordSize) : out_(out), buffer_(recordSize) {}
    // `record` must have at least as many bytes as the sibling record size, since that many are
    // copied. The type is changed in the copy, which leaves the caller's record as it was. Other
    // record types, such as the line records of writeLineRecord, pass with their number unchanged.
    void write(const char* record) override {
        std::memcpy(buffer_.data(), record, buffer_.size());
        if (buffer_[0] == kUrlRecord) {
            buffer_[0] = static_cast<char>(kSiblingUrlRecord);
        } else if (buffer_[0] == kChunkRecord) {
            buffer_[0] = static_cast<char>(kSiblingChunkRecord);
        }
        out_.write(buffer_.data());
    }

private:
    RecordSink& out_;
    std::vector<char> buffer_;
};

OlderRecordLayout recordLayout(const SiblingLayout& layout) {
    return {layout.recordSize, kSiblingCover, layout.terms, layout.totals, layout.item, layout.itemSlots};
}

// Supplies the shared header writer with two callbacks: one changes field values by record type,
// the other puts bytes straight into a record.
void writeHeaderRecords(RecordSink& out, const SiblingLayout& layout, db::Table& header) {
    WriteOlderHeaderRecords(
        out, recordLayout(layout), header,
        [&](int type, FieldValues& values) {
            // Outside .bk2, a value of fZSyori above 2 is replaced by 1: 3 becomes 1, while 1 and
            // 2 stay.
            if (type == kTermsRecord && layout.format != Sibling::Bk2 &&
                toInteger(values["fZSyori"], "fZSyori") > 2) {
                values["fZSyori"] = std::string("1");
            }
        },
        [&](int type, std::span<char> record) {
            const int version = type == kCoverRecord   ? layout.coverVersion
                                : type == kTermsRecord ? layout.termsVersion
                                                       : 0;
            // A version of 0 writes nothing, which leaves the bytes to the record's own fields.
            // For .bk2 the cover gets 200, stored as C8 00.
            if (version) {
                record[kVersionAt] = static_cast<char>(version & 0xFF);
                record[kVersionAt + 1] = static_cast<char>((version >> 8) & 0xFF);
            }
        });
}

// False for the lines no sibling format keeps: payment lines.
bool writeLineRecord(RecordSink& out, const SiblingLayout& layout, db::Table& line) {
    FieldValues row = readFields(line, layout.line);
    if (toInteger(row["fGyoKu"], "fGyoKu") > kPaymentKind) {
        return false;
    }
    // Changes the row in place, so it has to run before encodeFields copies the values into the
    // record.
    zeroPriceWords(row, layout.line);
    SiblingRecord r(layout.recordSize, kLineRecord);
    encodeFields(r.span(), layout.line, row);
    // A link line (code 1 to 999) keeps its code only in the link slot.
    const std::int64_t code = toInteger(FieldValue(line.field("fHinCD").asString()), "fHinCD");
    // The line tables leave fHinCD out because its place depends on its value. Code 1500 goes to
    // byte 7 as DC 05 00 00; code 25 goes to linkCodeAt, which is 419 in .ne1. A code of 0 or
    // below is stored in neither place.
    if (code >= kLinkCodeLimit) {
        r.putInt32(kCodeAt, code);
    } else if (code > 0) {
        r.putInt32(layout.linkCodeAt, code);
    }
    r.writeTo(out);
    return true;
}

// Keeps the columns the format knows, in display order, and packs them into as many grid records
// as they need. With 20 columns to a record, 45 kept columns make records of 20, 20 and 5. If none
// is kept, no grid record is written.
void writeGrid(RecordSink& out, const SiblingLayout& layout, std::span<const GridColumn> gridColumns) {
    std::vector<GridColumn> kept;
    for (const GridColumn& c : gridColumns) {
        const auto& skipped = layout.gridSkipped;
        if (!c.fieldName.empty() && !IsNewerGridField(c.fieldName) &&
            std::find(skipped.begin(), skipped.end(), c.fieldName) == skipped.end()) {
            kept.push_back(c);
        }
    }
    const std::size_t perRecord = layout.grid.columns;
    for (std::size_t at = 0; at < kept.size(); at += perRecord) {
        SiblingRecord r(layout.recordSize, kGridRecord);
        encodeGridColumns(
            r.span(), std::span<const GridColumn>(kept).subspan(at, std::min(perRecord, kept.size() - at)),
            layout.grid);
        r.writeTo(out);
    }
}

void writeMemo(RecordSink& out, const SiblingLayout& layout, const WorkTables& tables, std::string_view key) {
    auto memo = openTable(tables, core::tablefile::M6memo);
    if (!memo->findKey({db::Value(key)})) {
        return;
    }
    // Converted before it is cut, because memoPiece counts CP932 bytes and not characters. A memo
    // of 800 bytes in pieces of 344 gives records with 344, 344 and 112 bytes. An empty memo
    // writes no record, just like a missing row.
    const std::string sjis = text::toSjisLossy(memo->field("fMemo").asString());
    for (std::size_t at = 0; at < sjis.size(); at += layout.memoPiece) {
        SiblingRecord r(layout.recordSize, kMemoRecord);
        CopyTextField(&r.span()[1], std::string_view(sjis).substr(at, layout.memoPiece), layout.memoPiece);
        r.writeTo(out);
    }
}

// The list of the selected print patterns: lines of the three-digit number, the name and CR LF,
// as 0-terminated texts in the data areas of "ren" chunks.
void writePatternList(RecordSink& out, std::size_t recordSize, db::Table& header) {
    std::string listText;
    const auto flush = [&] {
        SiblingRecord r(recordSize, kSiblingChunkRecord);
        CopyFieldName(&r.span()[1], "ren", 3);
        // One byte less than the data area is offered for the text, so the zero-filled record
        // always keeps a terminating 0.
        CopyTextField(&r.span()[9], listText, kChunkDataSize - 1);
        r.writeTo(out);
        listText.clear();
    };
    for (std::size_t n = 1; n <= kRenPatterns; ++n) {
        const std::string suffix = std::to_string(n);
        // Converted first so that the length test below counts the bytes as stored.
        const std::string name = text::toSjisLossy(header.field("fPPat" + suffix).asString());
        if (!header.field("fPPatS" + suffix).asBool() || name.empty()) {
            continue;
        }
        // The 6 stands for three digits, CR LF and the terminating 0. A line that no longer fits
        // starts a new chunk, so a line is not divided between two chunks; the second test keeps
        // an empty chunk from being written ahead of a long name.
        if (listText.size() + name.size() + 6 > kChunkDataSize && !listText.empty()) {
            flush();
        }
        char number[4];
        // The number is the pattern's own position, not a running count: if only patterns 2 and 7
        // are selected, the lines start with 002 and 007.
        std::snprintf(number, sizeof number, "%03zu", n);
        listText += number + name + "\r\n";
    }
    if (!listText.empty()) {
        flush();
    }
}

void writeSibling(Sibling format, const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns, const std::string& repDir) {
    const SiblingLayout layout = siblingLayout(format);
    auto header = openTable(tables, core::tablefile::M8KENMEI);
    // Done before the writer is created, so an unknown key throws without touching the target
    // path. It also places `header` on the row that the record writers below read.
    if (!header->findKey({db::Value(key)})) {
        throw std::runtime_error("見積書が見つかりません: " + std::string(key));
    }
    auto lines = openTable(tables, core::tablefile::M8MEISAI);

    ReplacingFileWriter out(path, layout.recordSize);
    RenumberingSink attachments(out, layout.recordSize);
    writeHeaderRecords(out, layout, *header);
    // Lines go through the renumbering sink because link and picture records can be written along
    // with them. The last argument allows those for .bk2 alone.
    WriteLineRecords(
        attachments, *header, *lines,
        [&layout](RecordSink& sink, db::Table& line) { return writeLineRecord(sink, layout, line); },
        format == Sibling::Bk2);
    WriteOlderItemRecords(out, recordLayout(layout), tables, key);
    writeGrid(out, layout, gridColumns);
    writeMemo(out, layout, tables, key);
    if (format == Sibling::Bk2) {
        writePatternList(out, layout.recordSize, *header);
        WriteReportLayouts(attachments, *header, repDir, kBk2LayoutExtensions);
    }
    // Must stay last: if a step above throws, the commit is not reached and an existing file at
    // `path` is kept.
    out.commit();
}

}  // namespace

void WriteBk2File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns, const std::string& repDir) {
    writeSibling(Sibling::Bk2, path, tables, key, gridColumns, repDir);
}

// Passes an empty report folder, which writeSibling reads for .bk2 only.
void WriteBk1File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns) {
    writeSibling(Sibling::Bk1, path, tables, key, gridColumns, {});
}

void WriteNe1File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns) {
    writeSibling(Sibling::Ne1, path, tables, key, gridColumns, {});
}

}  // namespace docfiles
