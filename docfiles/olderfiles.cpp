/*
 * Writes and reads estimate files in three older fixed-size record layouts, and lists what the
 * smallest of them would lose. An OlderLayout, built once per format, holds the record size,
 * version word and field tables, and the shared writer and reader are driven by it, so most format
 * differences are table entries or tests on the format. Writing goes from the database tables
 * through field values into records, in the order header, lines, items, grid, memos, report
 * layouts. Reading decodes the records one by one inside a transaction, lets a RecordTableCheck
 * judge them, and commits only after the damage found has been settled. The field tables, the
 * writer's omissions and OldFormatLeftOut describe the same format and have to change together.
 */
#include "docfiles/olderfiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/money.h"
#include "core/schema.h"
#include "docfiles/filedamage.h"
#include "docfiles/mi6rows.h"
#include "docfiles/olderrecords.h"
#include "docfiles/recordfields.h"
#include "docfiles/valuecaptions.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/filenames.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"

namespace docfiles {
namespace {

using K = SlotKind;

// Items of versions 5 and 4 and of the 346-byte format, at slot 0 of two; each format keeps the
// fields before its limit (287, 339, 387).
constexpr RecordField kItems[] = {
    {"fKouNo", 1, 2, K::Int, kRequired},
    {"fFLG", 5, 1, K::Int, kRequired},
    {"fOKouNo", 7, 2, K::Int, kRequired},
    {"fTKin", 11, 8, K::Real},
    {"fTGen", 27, 8, K::Real},
    {"fTZai", 43, 8, K::Real},
    {"fTZGen", 59, 8, K::Real},
    {"fTRou", 75, 8, K::Real},
    {"fTRGen", 91, 8, K::Real},
    {"fTKei", 107, 8, K::Real},
    {"fTKGen", 123, 8, K::Real},
    {"fTEKei", 139, 8, K::Real},
    {"fTEGen", 155, 8, K::Real},
    {"fTEKei1", 171, 8, K::Real},
    {"fTEGen1", 187, 8, K::Real},
    {"fTEKei2", 203, 8, K::Real},
    {"fTEGen2", 219, 8, K::Real},
    {"fTKake1", 235, 8, K::Real},
    {"fTKake2", 251, 8, K::Real},
    {"fTZei", 267, 8, K::Real},
    {"fPNo", 283, 2, K::Int, kRequired},
    {"fRouTan", 287, 8, K::Real},
    {"fRouGen", 303, 8, K::Real},
    {"fLayout", 319, 2, K::Int},
    {"fTSouKin", 323, 8, K::Real},
    {"fTNyukin", 339, 8, K::Real},
    {"fTKakeF1", 355, 8, K::Real},
    {"fTKakeF2", 371, 8, K::Real},
};

// Version 4 keeps 64 bytes of the name and moves everything after it.
constexpr RecordField kMi4Line[] = {
    {"fKouNo", 1, 2, K::Int},      {"fGyoNo", 3, 2, K::Int},      {"fHinCD", 5, 4, K::Digits},
    {"fGyoKu", 9, 1, K::Int},      {"fHinsyu", 10, 2, K::Int},    {"fHinban", 12, 64, K::Text},
    {"fMei", 76, 64, K::Text},     {"fMSu", 140, 8, K::NumText},  {"fGSu", 148, 8, K::NumText},
    {"fTani", 156, 5, K::Text},    {"fKake", 161, 8, K::Real},    {"fMTan", 169, 8, K::NumText},
    {"fMasTan", 177, 8, K::Real},  {"fMGen", 185, 8, K::NumText}, {"fMasGen", 193, 8, K::Real},
    {"fMKake1", 201, 8, K::Real},  {"fMKake2", 209, 8, K::Real},  {"fKin", 217, 8, K::NumText},
    {"fGen", 225, 8, K::Real},     {"fZai", 233, 8, K::Real},     {"fZGen", 241, 8, K::Real},
    {"fRoumu", 249, 8, K::Real},   {"fRGen", 257, 8, K::Real},    {"fKeihi", 265, 8, K::Real},
    {"fKGen", 273, 8, K::Real},    {"fEKei", 281, 8, K::Real},    {"fEGen", 289, 8, K::Real},
    {"fEKei1", 297, 8, K::Real},   {"fEGen1", 305, 8, K::Real},   {"fEKei2", 313, 8, K::Real},
    {"fEGen2", 321, 8, K::Real},   {"fBikou", 329, 30, K::Text},  {"fRitsu1", 359, 2, K::Int},
    {"fRitsu2", 361, 2, K::Int},   {"fKake1", 363, 1, K::Int},    {"fTanStr", 364, 12, K::Text},
    {"fKinStr", 376, 12, K::Text}, {"fHikCD", 388, 2, K::Int},    {"fHatCD", 390, 2, K::Int},
    {"fSouTan", 392, 8, K::Real},  {"fSouKin", 400, 8, K::Real},
};

// The 346-byte format reads its multipliers and master prices as money (four decimals).
constexpr auto R4 = kReadRounded;

// Types 1 and 2 agree with the current header records B and C up to `fJyo4` and `fSeiMei`.
constexpr RecordField kOldTermsTail[] = {
    {"fKigen", 242, 64, K::Text},    {"fRoumu1", 306, 8, K::NumText}, {"fRoumu2", 314, 8, K::NumText},
    {"fRoumu3", 322, 8, K::NumText}, {"fRoumu4", 330, 8, K::NumText}, {"fRoumu5", 338, 8, K::NumText},
};

// Continues the current totals fields from byte 179. Bytes 325 and 326, between the end of `fID`
// and `fPPatNo`, belong to no field here: the version word is put there after the fields are
// encoded.
constexpr RecordField kOldTotalsTail[] = {
    {"fKin", 179, 8, K::Real},       {"fGenka", 187, 8, K::Real},     {"fZai", 195, 8, K::Real},
    {"fZGen", 203, 8, K::Real},      {"fRKin", 211, 8, K::Real},      {"fRGen", 219, 8, K::Real},
    {"fKKin", 227, 8, K::Real},      {"fKGen", 235, 8, K::Real},      {"fTa0Kin", 243, 8, K::Real},
    {"fTa0Gen", 251, 8, K::Real},    {"fTa1Kin", 259, 8, K::Real},    {"fTa1Gen", 267, 8, K::Real},
    {"fTa2Kin", 275, 8, K::Real},    {"fTa2Gen", 283, 8, K::Real},    {"fZei", 291, 8, K::Real},
    {"fBuKin", 299, 8, K::Real, R4}, {"fBuGen", 307, 8, K::Real, R4}, {"fID", 315, 10, K::Text},
    {"fPPatNo", 327, 1, K::Char},    {"fZPatNo", 328, 1, K::Char},    {"fGPatNo", 329, 1, K::Char},
};

// The item number has 16 bytes instead of the 64 of version 4, so the fields after it lie 48 bytes
// lower than in kMi4Line: `fMSu` is at 92 instead of 140. The widths of `fMei` and `fHinban` and
// the set of R4 fields are repeated in kOldNameSlot, kOldItemNumberSlot and kRoundedLineReals,
// which OldFormatLeftOut uses, so a change here needs the same change there.
constexpr RecordField kOldLine[] = {
    {"fKouNo", 1, 2, K::Int},         {"fGyoNo", 3, 2, K::Int},         {"fHinCD", 5, 4, K::Digits},
    {"fGyoKu", 9, 1, K::Int},         {"fHinsyu", 10, 2, K::Int},       {"fHinban", 12, 16, K::Text},
    {"fMei", 28, 64, K::Text},        {"fMSu", 92, 8, K::NumText},      {"fGSu", 100, 8, K::NumText},
    {"fTani", 108, 5, K::Text},       {"fKake", 113, 8, K::Real, R4},   {"fMTan", 121, 8, K::NumText},
    {"fMasTan", 129, 8, K::Real, R4}, {"fMGen", 137, 8, K::NumText},    {"fMasGen", 145, 8, K::Real, R4},
    {"fMKake1", 153, 8, K::Real, R4}, {"fMKake2", 161, 8, K::Real, R4}, {"fKin", 169, 8, K::NumText},
    {"fGen", 177, 8, K::Real},        {"fZai", 185, 8, K::Real},        {"fZGen", 193, 8, K::Real},
    {"fRoumu", 201, 8, K::Real},      {"fRGen", 209, 8, K::Real},       {"fKeihi", 217, 8, K::Real},
    {"fKGen", 225, 8, K::Real},       {"fEKei", 233, 8, K::Real},       {"fEGen", 241, 8, K::Real},
    {"fEKei1", 249, 8, K::Real},      {"fEGen1", 257, 8, K::Real},      {"fEKei2", 265, 8, K::Real},
    {"fEGen2", 273, 8, K::Real},      {"fBikou", 281, 30, K::Text},     {"fRitsu1", 311, 2, K::Int},
    {"fRitsu2", 313, 2, K::Int},      {"fKake1", 315, 1, K::Int},       {"fTanStr", 316, 12, K::Text},
    {"fKinStr", 328, 12, K::Text},    {"fHikCD", 340, 2, K::Int},       {"fHatCD", 342, 2, K::Int},
};

// Place of the two-byte version word in the totals record of versions 5 and 4, low byte first.
constexpr std::size_t kMi6VersionOffset = 453;
constexpr std::size_t kOldVersionOffset = 325;
// A zero in this byte of the terms record is read as `fJyuKu` 1.
constexpr std::size_t kTermsJyuKuOffset = 15;
// The two slots of a field lie side by side, not as two whole items one after the other: `fTKin`
// is at 11 for the first item and at 11 + 8 = 19 for the second.
constexpr std::size_t kItemSlots = 2;
constexpr int kPaymentKinds = 10;               // line kinds above this are payment lines
constexpr int kWordLineKind = 7;                // its price columns may hold a word
constexpr std::size_t kOldNameSlot = 64;        // fMei of the 346-byte line record
constexpr std::size_t kOldItemNumberSlot = 16;  // fHinban of the 346-byte line record
// The line reals the format reads back as money (four decimals).
constexpr const char* kRoundedLineReals[] = {"fKake", "fMasTan", "fMasGen", "fMKake1", "fMKake2"};
// A line with several of these filled still counts as one line in OldFormatLeftOut.
constexpr const char* kFactorNames[] = {"fKaMei0", "fKaMei1", "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5"};

// Copies a complete table, for the line records whose table already belongs to a single format.
template <std::size_t N>
std::vector<RecordField> all(const RecordField (&fields)[N]) {
    return {fields, fields + N};
}

// Takes the head by value so that it can grow in place. The tail has to begin where the head was
// cut: 242 for the terms and 179 for the totals.
template <std::size_t N>
std::vector<RecordField> joined(std::vector<RecordField> head, const RecordField (&tail)[N]) {
    head.insert(head.end(), tail, tail + N);
    return head;
}

// Adds the flags to the named fields and keeps those already set. A name that matches no field is
// passed over silently, so a misspelt one has no effect.
std::vector<RecordField> withFlags(std::vector<RecordField> fields,
                                   std::initializer_list<std::string_view> names, std::uint8_t flags) {
    for (auto& f : fields) {
        if (std::find(names.begin(), names.end(), f.name) != names.end()) {
            f.flags |= flags;
        }
    }
    return fields;
}

// The 346-byte format stores its one-byte numbers unsigned, where the newer formats sign them.
std::vector<RecordField> withUnsignedBytes(std::vector<RecordField> fields) {
    // Only one-byte fields of the kinds Int and Digits change; one-byte Char fields such as
    // `fPPatNo` and wider numbers keep their flags.
    for (auto& f : fields) {
        if (f.size == 1 && (f.kind == K::Int || f.kind == K::Digits)) {
            f.flags |= kReadUnsigned;
        }
    }
    return fields;
}

// The values are given by position: format, record size, version, version offset, then the cover,
// terms, totals, line and item fields, and the grid slots. Two neighbours of the same type can be
// swapped without an error from the compiler.
OlderLayout makeLayout(OlderFormat format) {
    switch (format) {
        case OlderFormat::Mi5:
            // The limit 387 takes in the whole of kItems, since the two slots of `fTKakeF2` end at
            // 371 + 16 = 387.
            return {format,
                    kMi5RecordSize,
                    kMi5Version,
                    kMi6VersionOffset,
                    fieldsBefore(coverFields(), 498),
                    fieldsBefore(termsFields(), 441),
                    fieldsBefore(totalsFields(), kMi5RecordSize),
                    fieldsBefore(lineFields(), 484),
                    fieldsBefore(kItems, 387, kItemSlots),
                    kMi6GridSlots};
        // Shares the record size and the version offset with version 5, but cuts the terms at 384
        // instead of 441. The item limit 339 keeps `fTSouKin`, whose slots end at 323 + 16 = 339,
        // and drops the three fields after it.
        case OlderFormat::Mi4:
            return {format,
                    kMi5RecordSize,
                    kMi4Version,
                    kMi6VersionOffset,
                    fieldsBefore(coverFields(), 498),
                    fieldsBefore(termsFields(), 384),
                    fieldsBefore(totalsFields(), kMi5RecordSize),
                    all(kMi4Line),
                    fieldsBefore(kItems, 339, kItemSlots),
                    kOldGridSlots};
        case OlderFormat::Old:
            break;
    }
    // Reached by leaving the switch, so a value that is none of the named cases would also get
    // this layout. The item limit 287 ends after `fPNo`, which leaves out `fRouTan`, `fRouGen`,
    // `fLayout` and the later fields. The unsigned flag is put on last, over the joined tables, so
    // that the fields of the tails get it too.
    return {format,
            kOldRecordSize,
            kOldVersion,
            kOldVersionOffset,
            withUnsignedBytes(fieldsBefore(coverFields(), 332)),
            withUnsignedBytes(joined(fieldsBefore(termsFields(), 242), kOldTermsTail)),
            withUnsignedBytes(joined(fieldsBefore(totalsFields(), 179), kOldTotalsTail)),
            withUnsignedBytes(all(kOldLine)),
            withUnsignedBytes(withFlags(fieldsBefore(kItems, 287, kItemSlots), {"fTKake1", "fTKake2"}, R4)),
            kOldGridSlots};
}

// A record of the format's size; the bytes not set stay 0.
class Record {
public:
    // Byte 0 holds the record type, and the field tables here start at offset 1, so encoding
    // fields does not disturb it. The size must be at least 1.
    Record(std::size_t size, int type) : bytes_(size, '\0') { bytes_[0] = static_cast<char>(type); }
    std::span<char> span() { return bytes_; }
    // Hands over a bare pointer without a length, so the sink has to expect records of this same
    // size. writeOlder ensures it by opening the file with the layout's record size.
    void writeTo(RecordSink& out) const { out.write(bytes_.data()); }

private:
    std::vector<char> bytes_;
};

// Builds the record afresh for each call, so no bytes of an earlier row can remain in places that
// the field table doesn't cover.
void writeRecord(RecordSink& out, const OlderLayout& layout, int type, std::span<const RecordField> fields,
                 const FieldValues& row) {
    Record r(layout.recordSize, type);
    encodeFields(r.span(), fields, row);
    r.writeTo(out);
}

// Picks out the parts that the header and item writers shared with other code need. The line and
// grid fields stay behind because this file writes those records itself.
OlderRecordLayout recordLayout(const OlderLayout& layout) {
    return {layout.recordSize, layout.cover, layout.terms, layout.totals, layout.item, kItemSlots};
}

// The two callbacks adapt the shared writer: the first changes field values by name, the second
// changes bytes of the record itself, which is how the version word gets in although it is not in
// the field tables.
void writeHeaderRecords(RecordSink& out, const OlderLayout& layout, db::Table& header, int level) {
    const bool old = layout.format == OlderFormat::Old;
    WriteOlderHeaderRecords(
        out, recordLayout(layout), header,
        [&](int type, FieldValues& values) {
            // Level 2 stands for the extensions .zlt and .zlv, so the same 346-byte format keeps
            // `fSyaCD` under other extensions.
            if (type == kCoverRecord && old && level <= 2) {
                values.erase("fSyaCD");
            }
            // The format knows tax modes 1 and 2 only, so a 3 is stored as 1. OldFormatLeftOut
            // tells the user about this replacement by the same test, above 2.
            if (type == kTermsRecord && old && toInteger(values["fZSyori"], "fZSyori") > 2) {
                values["fZSyori"] = std::string("1");
            }
        },
        [&](int type, std::span<char> record) {
            if (type == kTotalsRecord) {
                // Low byte first, the order in which readOlder puts the word together again. A
                // version of 500, which is 0x01F4, would be stored as 0xF4 followed by 0x01.
                record[layout.versionOffset] = static_cast<char>(layout.version & 0xFF);
                record[layout.versionOffset + 1] = static_cast<char>(layout.version >> 8);
            }
        });
}

void writeLines(RecordSink& out, const OlderLayout& layout, db::Table& header, db::Table& lines, int level) {
    const bool old = layout.format == OlderFormat::Old;
    WriteLineRecords(
        out, header, lines,
        [&](RecordSink& sink, db::Table& line) {
            FieldValues row = readFields(line, layout.line);
            // Returning false leaves the line out of the file. A line of kind 10 is still written,
            // one of kind 11 is not; OldFormatLeftOut counts the latter with the same limit.
            if (old && toInteger(row["fGyoKu"], "fGyoKu") > kPaymentKinds) {
                return false;
            }
            // Has to come before the encoding, because the NumText columns are stored as numbers
            // and a word in them has no numeric value.
            zeroPriceWords(row, layout.line);
            // Besides .zlt and .zlv this also applies to versions 5 and 4 when the path lacks
            // their own extension, as their level is then 0.
            if (level <= 2) {
                row.erase("fHatCD");
            }
            writeRecord(sink, layout, kLineRecord, layout.line, row);
            return true;
        },
        !old);
}

// Version 4 leaves out the columns of newer fields; the 346-byte format also those of the link
// address, the picture and the tax-inclusive prices.
bool keepsGridColumn(OlderFormat format, std::string_view name) {
    static constexpr std::array<std::string_view, 3> v4Skipped = {"fDate", "fTiiki", "fHokyu"};
    static constexpr std::array<std::string_view, 4> oldSkipped = {"fURL", "fImage", "fSouTan", "fSouKin"};
    // These names are left out for version 4 as well as for the 346-byte format; the second list
    // is tested for the latter alone.
    if (IsNewerGridField(name) || std::find(v4Skipped.begin(), v4Skipped.end(), name) != v4Skipped.end()) {
        return false;
    }
    return format != OlderFormat::Old ||
           std::find(oldSkipped.begin(), oldSkipped.end(), name) == oldSkipped.end();
}

// Filters first and splits afterwards, so the records are filled without gaps where columns were
// dropped. If three columns went into a record, seven kept columns would give records of 3, 3 and
// 1. With nothing kept, no grid record is written.
void writeLiveGrid(RecordSink& out, const OlderLayout& layout, std::span<const GridColumn> gridColumns) {
    std::vector<GridColumn> kept;
    for (const GridColumn& c : gridColumns) {
        // A column without a field name is dropped, since the name is what decides whether the
        // format knows it.
        if (!c.fieldName.empty() && keepsGridColumn(layout.format, c.fieldName)) {
            kept.push_back(c);
        }
    }
    for (std::size_t at = 0; at < kept.size(); at += kGridColumnsPerRecord) {
        Record r(layout.recordSize, kGridRecord);
        encodeGridColumns(
            r.span(),
            std::span<const GridColumn>(kept).subspan(at, std::min(kGridColumnsPerRecord, kept.size() - at)),
            layout.grid);
        r.writeTo(out);
    }
}

// The URL, memo, chunk and version-5 grid records use only their first 460 bytes, so the smaller
// formats write the first bytes of the current format's records (WriteMemoRecords and the like).
void writeOlder(const OlderLayout& layout, const std::string& path, const WorkTables& tables,
                std::string_view key, std::span<const GridColumn> gridColumns, const std::string& repDir) {
    // The level depends on the extension of the path, so the same estimate can give different
    // content under another file name.
    const int level = olderWriteLevel(layout.format, path);
    auto header = openTable(tables, core::tablefile::M8KENMEI);
    // The search also places the header table on the estimate's row, which the later steps read
    // from. It comes before the output is opened, so an unknown key ends the call without starting
    // a file.
    if (!header->findKey({db::Value(key)})) {
        throw std::runtime_error("見積書が見つかりません: " + std::string(key));
    }
    auto lines = openTable(tables, core::tablefile::M8MEISAI);

    ReplacingFileWriter out(path, layout.recordSize);
    // The order of these steps is the order of the records in the file. Lines go before items, and
    // readOlder tells its check to expect just that.
    writeHeaderRecords(out, layout, *header, level);
    writeLines(out, layout, *header, *lines, level);
    WriteOlderItemRecords(out, recordLayout(layout), tables, key);
    // Version 5 takes its columns from the database and ignores `gridColumns`; the other two
    // formats store the columns the caller passes, which are those of the live grid.
    if (layout.format == OlderFormat::Mi5) {
        WriteStoredGridRecords(out, tables, key);
    } else {
        writeLiveGrid(out, layout, gridColumns);
    }
    // Memos are written at level 5 for .mi5, 4 for .mi4 and 3 for the 346-byte format, but not for
    // .zlt, .zlv or a version 5 or 4 file with a foreign extension.
    if (level > 2) {
        WriteMemoRecords(out, tables, key);
    }
    // The 346-byte format has no record kind for them: its reader treats kinds above the memo
    // record as unknown.
    if (layout.format != OlderFormat::Old) {
        WriteReportLayouts(out, *header, repDir);
    }
    // Stays the last step, so an exception from any of the writers above leaves the output
    // uncommitted.
    out.commit();
}

// A stored real that the estimate computes with as money: beyond the money range it would stop
// the first recalculation, so the file is refused where the value is read.
void checkMoneyRange(std::span<const char> r, std::span<const RecordField> fields, std::size_t slots = 1) {
    for (const RecordField& f : fields) {
        // These two kinds are the ones stored as eight-byte reals; integers and texts need no
        // range test.
        if (f.kind != K::Real && f.kind != K::NumText) {
            continue;
        }
        // Steps through the slots by the field's own size. For single-slot records the default of
        // 1 reads just the offset itself.
        for (std::size_t s = 0; s < slots; ++s) {
            double v;
            // Copied rather than read through a cast pointer, because the offsets, such as 11 or
            // 283, are not aligned for a double. Fields of both kinds have to be eight bytes wide.
            std::memcpy(&v, &r[f.offset + s * f.size], sizeof v);
            try {
                // Called only for the exception it throws beyond the range; the converted amount
                // is not used.
                core::Money::fromReal(v);
            } catch (const core::MoneyRangeError&) {
                throw RecordValueError(ValueCaption(f.name) + " の値が範囲を超えています");
            }
        }
    }
}

// The name has to be in the table, as the result of the search is dereferenced directly. The
// reference points into the layout, so it is valid as long as the layout is.
const RecordField& fieldNamed(std::span<const RecordField> fields, std::string_view name) {
    return *std::find_if(fields.begin(), fields.end(),
                         [name](const RecordField& f) { return f.name == name; });
}

int readOlder(const OlderLayout& layout, const std::string& path, const WorkTables& tables,
              std::string_view key, const ReadOptions& options) {
    const std::string bytes = readWholeFile(path);
    // The format first, then the length: a file that does not begin with the cover record's type
    // (a text, random bytes) is no estimate file at all, whatever its length; a file laid out as
    // one that ends early or has lost records is a damaged estimate.
    if (bytes.empty() || static_cast<std::uint8_t>(bytes[0]) != kCoverRecord) {
        // Leaves before the transaction is opened, so nothing in the database changes. The result
        // 1 tells the caller that this is not an estimate file.
        if (options.warn) {
            options.warn(kNotOurFileMessage);
        }
        return 1;
    }
    const bool old = layout.format == OlderFormat::Old;
    // The 346-byte format has no URL records nor chunks.
    const int lastKind = old ? kMemoRecord : kChunkRecord;
    // Cuts the bytes into records of the layout's size. Bytes left over at the end don't make a
    // record and are judged after the loop.
    RecordBuffer in(bytes, layout.recordSize);
    // Grid columns are taken over only for a window key; for other keys the records are still
    // checked.
    const bool takesGrid = isWindowKey(key);
    const RecordField& lineItem = fieldNamed(layout.line, "fKouNo");
    const RecordField& lineNumber = fieldNamed(layout.line, "fGyoNo");
    // Filled by version 4 and the 346-byte format only, and given to the caller after the commit.
    std::vector<GridColumn> liveGrid;
    // Becomes the version word once the totals record has been accepted and stored. Until then it
    // is 0, which is also returned for a file without totals if the caller did not ask for the
    // damage findings.
    int result = 0;
    // The opening adds a missing root item; these versions marked an unlinked item by parent 999.
    RecordTableCheck check(path, {.rootWritten = false, .linesBeforeItems = true, .oldUnlinkedParent = 999},
                           kItemSlots);
    bool unreadVersion = false;

    // Opened before the first row is added, so that the rows of a file that fails halfway are not
    // committed. The inner block ends the life of the row loader before the transaction is
    // committed.
    db::Transaction transaction(tables.session.database(tables.database));
    {
        Mi6RowLoader rows(tables, std::string(key), true, options.rows, options.kept);
        // Zero beyond the record size, so the current format's decoders of the record kinds that
        // fit in the first bytes read these records too.
        Mi6Record buffer{};
        // A view of the buffer, not a copy: it shows each newly read record without being set
        // again. It is cut to the format's own size, while the URL and chunk decoders below get
        // the full zero-padded buffer.
        const std::span<const char> r(buffer.data(), layout.recordSize);
        // Both lists live outside the loop so that their storage is reused, which is why they are
        // cleared for each item record.
        std::vector<FieldValues> newItems;
        std::vector<std::pair<int, int>> slotNumbers;
        while (in.next(buffer.data())) {
            // Counted from the source: a picture's run takes several records in one step.
            const std::size_t number = in.recordCount() - in.remaining();
            const int type = recordType(buffer);
            check.next();
            // An unknown kind is noted for the survey and skipped, and the rest of the file is
            // still read.
            if (type > lastKind) {
                check.survey().unknownKind(number, type);
                continue;
            }
            try {
                switch (type) {
                    case kCoverRecord:
                        // The row is added only if the check accepts this cover record. The terms
                        // and totals records below update that same header row instead of adding
                        // another.
                        if (check.cover(number)) {
                            // The raw bytes are tested before they are decoded, here and for the
                            // terms, totals, lines and items, so that no value outside the money
                            // range reaches the database.
                            checkMoneyRange(r, layout.cover);
                            rows.appendHeader(decodeFields(r, layout.cover));
                        }
                        break;
                    case kTermsRecord: {
                        if (!check.terms(number)) {
                            break;
                        }
                        checkMoneyRange(r, layout.terms);
                        FieldValues terms = decodeFields(r, layout.terms);
                        // Tests the byte in the record, not the decoded value, and replaces what
                        // decoding gave.
                        if (r[kTermsJyuKuOffset] == 0) {
                            terms["fJyuKu"] = std::string("1");
                        }
                        rows.setHeader(terms, false);
                        break;
                    }
                    case kTotalsRecord: {
                        if (!check.totals(number)) {
                            break;
                        }
                        checkMoneyRange(r, layout.totals);
                        FieldValues totals = decodeFields(r, layout.totals);
                        // The estimate remembers the path it was opened from, not one stored in
                        // the file.
                        totals["fPass"] = path;
                        if (old) {
                            // kOldTotalsTail has no such column, so the total starts from a plain
                            // zero.
                            totals["fSouKin"] = 0.0;
                        }
                        // The version is taken only if the header row could be updated, so a
                        // failed update leaves the result as it was.
                        if (rows.setHeader(totals, true)) {
                            // The bytes are made unsigned first: a char of 0xF4 could otherwise be
                            // extended with its sign and spoil the upper byte. The bytes 0xF4 and
                            // 0x01 give 500.
                            result = static_cast<std::uint8_t>(r[layout.versionOffset]) |
                                     static_cast<std::uint8_t>(r[layout.versionOffset + 1]) << 8;
                            // The 346-byte files carry the words of the versions that wrote
                            // them, which the reader hands on whatever they are.
                            if (!old) {
                                check.version(result);
                                unreadVersion = check.unreadVersion();
                            }
                        }
                        break;
                    }
                    case kLineRecord: {
                        checkMoneyRange(r, layout.line);
                        // The item and line number are decoded separately because appendLineRecord
                        // takes the raw record and returns only whether the line was read, while
                        // the check needs the numbers to describe the line.
                        const auto kouNo =
                            static_cast<int>(std::get<std::int64_t>(*decodeField(r, lineItem)));
                        const auto gyoNo =
                            static_cast<int>(std::get<std::int64_t>(*decodeField(r, lineNumber)));
                        // The check is told afterwards, since whether the line could be read is
                        // part of what it records.
                        const bool read = rows.appendLineRecord(r, layout.line);
                        check.line(number, kouNo, gyoNo, static_cast<int>(lineCodeNumber(r)), read);
                        break;
                    }
                    case kItemRecord: {
                        checkMoneyRange(r, layout.item, kItemSlots);
                        std::vector<FieldValues> slots = decodeItemSlots(r, layout.item, kItemSlots);
                        slotNumbers.clear();
                        // Collects the own number and the parent number of both slots, so that the
                        // check sees the record as a whole before any of its items is stored.
                        for (const FieldValues& item : slots) {
                            slotNumbers.emplace_back(
                                static_cast<int>(toInteger(item.at("fKouNo"), "fKouNo")),
                                static_cast<int>(toInteger(item.at("fOKouNo"), "fOKouNo")));
                        }
                        // One answer for each slot, in slot order. If only the second is fresh,
                        // newItems holds one item and the first is dropped.
                        const std::vector<bool> fresh = check.items(number, slotNumbers);
                        newItems.clear();
                        for (std::size_t s = 0; s < slots.size(); ++s) {
                            if (fresh[s]) {
                                // Moving is possible because the numbers were already copied into
                                // slotNumbers and the slot is not read again.
                                newItems.push_back(std::move(slots[s]));
                            }
                        }
                        rows.appendItems(newItems);
                        break;
                    }
                    case kGridRecord: {
                        std::vector<GridColumn> columns = decodeGridColumns(r, layout.grid);
                        // Comes before the key test, so damage in grid records is found even when
                        // the columns themselves are not wanted.
                        check.grid(number, columns);
                        if (!takesGrid) {
                            break;
                        }
                        if (layout.format == OlderFormat::Mi5) {
                            // Version 5 columns go into the database, matching its writer, which
                            // takes them from there.
                            rows.storeGridColumns(columns, Mi6RowLoader::GridTrim::OneRow);
                            break;
                        }
                        for (GridColumn& c : columns) {
                            // The amount column `fKin` loses its read-only mark whatever the file
                            // says; the other columns keep theirs.
                            c.readOnly = c.readOnly && c.fieldName != "fKin";
                            liveGrid.push_back(std::move(c));
                        }
                        break;
                    }
                    case kMemoRecord:
                        // The memo text is stored only if the check accepts the piece, whereas a
                        // URL record below is passed on without such a condition.
                        if (check.memo(number, r, decodeMemoPiece(r))) {
                            rows.ReadMemoRecord(r);
                        }
                        break;
                    case kUrlRecord:
                        check.url(number, decodeUrl(buffer));
                        rows.ReadUrlRecord(buffer);
                        break;
                    case kChunkRecord:
                        // Also gets the record buffer, because a picture can run over several
                        // records and the function takes the following ones itself.
                        ReadChunkRecord(check, number, buffer, rows, in);
                        break;
                    default:
                        break;
                }
            } catch (const RecordValueError& e) {
                // A value that cannot be used ends the reading altogether, unlike an unknown
                // record kind. The new exception adds the path and the record number, and the
                // commit is not reached.
                throw DamagedFileError({path, {RecordFormatError(number, e.what()).what()}});
            }
        }
        // Runs inside the block, while the loader still exists, and before the damage is judged.
        rows.finish();
    }
    const bool hasCover = check.survey().hasCover();
    const bool hasTotals = check.survey().hasTotals();
    // The remainder is what is left of a cut-off record: with records of 346 bytes, a file of 1000
    // bytes holds two and leaves 308. Stands before the commit, so that an exception from here
    // keeps the rows from being committed.
    settleDamage(check.finish(bytes.size() % layout.recordSize), options, hasCover);
    transaction.commit();
    // Delivered only after the commit, so the caller's list is not changed by a failed reading.
    // For version 5, and for a key that is no window key, it is set to an empty list.
    if (options.gridColumns) {
        *options.gridColumns = std::move(liveGrid);
    }
    // Asked for the findings of a file whose totals record never came, or whose version word the
    // callers would take for a refusal: it is still this format.
    return (hasTotals && !unreadVersion) || options.damage == nullptr ? result : layout.version;
}

}  // namespace

// Changes only lines of kind 7, and in them only NumText columns that the row really has. A price
// of "1200" stays as it is, while a word in the same column becomes an empty text.
void zeroPriceWords(FieldValues& row, std::span<const RecordField> fields) {
    if (toInteger(row["fGyoKu"], "fGyoKu") != kWordLineKind) {
        return;
    }
    for (const auto& f : fields) {
        auto it = row.find(f.name);
        if (f.kind != K::NumText || it == row.end()) {
            continue;
        }
        try {
            // The conversion serves as the test; its result is dropped, and the exception marks
            // the value as a word.
            toReal(it->second, f.name);
        } catch (const ConversionError&) {
            it->second = std::string();
        }
    }
}

// The three layouts are built together on the first call and then live until the program ends, so
// references to them and to their fields can be kept.
const OlderLayout& olderLayout(OlderFormat format) {
    static const OlderLayout mi5 = makeLayout(OlderFormat::Mi5);
    static const OlderLayout mi4 = makeLayout(OlderFormat::Mi4);
    static const OlderLayout old = makeLayout(OlderFormat::Old);
    switch (format) {
        case OlderFormat::Mi5:
            return mi5;
        case OlderFormat::Mi4:
            return mi4;
        case OlderFormat::Old:
            break;
    }
    return old;
}

// The level decides about content, not layout: at 2 or below the writer leaves out `fHatCD` and
// the memos. The extension is compared in lower case, so .MI5 counts as .mi5. Versions 5 and 4
// fall to 0 under a foreign extension, while the 346-byte format has 3 as its usual level.
int olderWriteLevel(OlderFormat format, std::string_view path) {
    const std::string ext = os::lowerPathExtension(path);
    switch (format) {
        case OlderFormat::Mi5:
            return ext == ".mi5" ? 5 : 0;
        case OlderFormat::Mi4:
            return ext == ".mi4" ? 4 : 0;
        case OlderFormat::Old:
            break;
    }
    return ext == ".zlt" || ext == ".zlv" ? 2 : 3;
}

void WriteMi5File(const std::string& path, const WorkTables& tables, std::string_view key,
                  const std::string& repDir) {
    // Needs no live columns from the caller, because the version 5 branch takes the stored ones.
    writeOlder(olderLayout(OlderFormat::Mi5), path, tables, key, {}, repDir);
}

void WriteMi4File(const std::string& path, const WorkTables& tables, std::string_view key,
                  std::span<const GridColumn> gridColumns, const std::string& repDir) {
    writeOlder(olderLayout(OlderFormat::Mi4), path, tables, key, gridColumns, repDir);
}

void WriteOldEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                          std::span<const GridColumn> gridColumns) {
    // The empty directory is never used, since this format skips the report layouts.
    writeOlder(olderLayout(OlderFormat::Old), path, tables, key, gridColumns, {});
}

// Looks at the stored estimate without writing anything and returns one caption for each kind of
// loss, so an empty list means that none of these was found. An unknown key gives an empty list
// too.
std::vector<std::string> OldFormatLeftOut(const WorkTables& tables, std::string_view key) {
    std::vector<std::string> out;
    // Counts of zero give no entry. Three lines with pictures become "明細行の画像 (3行)".
    const auto counted = [&out](const std::string& what, int count, const char* unit) {
        if (count > 0) {
            out.push_back(what + " (" + std::to_string(count) + unit + ")");
        }
    };
    auto header = openTable(tables, core::tablefile::M8KENMEI);
    if (!header->findKey({db::Value(key)})) {
        return out;
    }
    const auto filled = [](db::Table& t, const char* name) { return !t.field(name).asString().empty(); };
    // Null is tested first and counts the same as zero, which also serves for dates that were
    // never set.
    const auto nonZero = [](db::Table& t, const char* name) {
        return !t.field(name).isNull() && t.field(name).asFloat() != 0;
    };
    // Wider than the format's slot: the bytes after it are cut off.
    const auto wider = [](db::Table& t, const char* name, std::size_t slot) {
        return text::sjisWidth(t.field(name).asString()) > slot;
    };

    // The cover sheet: the customer's details and the group are not in the format, nor the
    // invoice's account and the list-price total.
    std::string customer;
    // Each group gives its caption once, however many of its fields are filled: both address
    // fields together still give one "住所". With postcode and telephone number filled the entry
    // reads "提出先の郵便番号、電話番号".
    for (const auto& [names, what] : {std::pair{std::vector<const char*>{"fTYubin"}, "郵便番号"},
                                      std::pair{std::vector<const char*>{"fTAdd1", "fTAdd2"}, "住所"},
                                      std::pair{std::vector<const char*>{"fTTel1", "fTTel2"}, "電話番号"}}) {
        if (std::any_of(names.begin(), names.end(), [&](const char* n) { return filled(*header, n); })) {
            customer += (customer.empty() ? "" : "、") + std::string(what);
        }
    }
    if (!customer.empty()) {
        out.push_back("提出先の" + customer);
    }
    if (header->field("fGrpCD").asInteger() != 0 || filled(*header, "fGrpMei")) {
        out.push_back("グループ");
    }
    std::string account;
    for (const auto& [name, what] :
         {std::pair{"fZenSei", "前月請求額"}, std::pair{"fNyukin", "当月入金額"}}) {
        if (nonZero(*header, name)) {
            account += (account.empty() ? "" : "、") + std::string(what);
        }
    }
    if (!account.empty()) {
        out.push_back("請求書の" + account);
    }
    if (nonZero(*header, "fTeiKin")) {
        out.push_back("定価合計");
    }
    // The format knows the tax modes 1 and 2 only; the writer stores 税込 (3) as 1.
    const std::optional<double> taxMode = text::parseFloat(header->field("fZSyori").asString());
    // A text that is no number gives no value and so no entry. Mode 3 is reported, modes 1 and 2
    // are not.
    if (taxMode && *taxMode > 2) {
        out.push_back("消費税処理の税込（1 として保存）");
    }
    std::string headerDates;
    for (const auto& [name, what] :
         {std::pair{"fCrDate", "作成日"}, std::pair{"fEdDate", "更新日"}, std::pair{"fPrDate", "印刷日"}}) {
        if (nonZero(*header, name)) {
            headerDates += (headerDates.empty() ? "" : "、") + std::string(what);
        }
    }
    if (!headerDates.empty()) {
        out.push_back(headerDates);
    }
    if (header->field("fNyuKu").asInteger() != 0) {
        out.push_back("入金区分");
    }

    // These count lines, not fields: a line adds at most one to each, but can add to several of
    // them.
    int pictures = 0;
    int links = 0;
    int payments = 0;
    int notes2 = 0;
    int factorNames = 0;
    int externalCodes = 0;
    int listPrices = 0;
    int longNames = 0;
    int longNumbers = 0;
    int dates = 0;
    int regions = 0;
    int supplyRates = 0;
    int factors35 = 0;
    int fineFactors = 0;
    // Read back as money: what lies beyond four decimals is lost.
    const auto finer = [](db::Table& t, const char* name) {
        if (t.field(name).isNull()) {
            return false;
        }
        // Shifts four decimals before the point and looks at what remains. 1.23456 becomes
        // 12345.6, which is 0.4 from the nearest whole number and counts; 1.2345 becomes 12345,
        // and the tolerance absorbs the tiny error of binary fractions.
        const double v = t.field(name).asFloat() * 10000;
        return std::abs(v - std::round(v)) > 1e-6;
    };
    auto lines = openTable(tables, core::tablefile::M8MEISAI);
    // The same key as lower and upper end limits the loop to the lines of this estimate.
    lines->setRange({db::Value(key)}, {db::Value(key)});
    for (lines->first(); !lines->eof(); lines->next()) {
        db::Table& l = *lines;
        if (l.field("fHinCD").asString().empty()) {
            continue;  // not written in any format
        }
        if (l.field("fGyoKu").asInteger() > kPaymentKinds) {
            ++payments;  // not written at all, so nothing else of it counts
            continue;
        }
        // The condition covers both tests joined by "or", so a null field and an empty picture
        // each count as none. Null is tested first, and the content is then not fetched.
        pictures += l.field("fImage").isNull() || l.field("fImage").asBlob().empty() ? 0 : 1;
        links += filled(l, "fURL") ? 1 : 0;
        notes2 += filled(l, "fBikou2") ? 1 : 0;
        factorNames += std::any_of(std::begin(kFactorNames), std::end(kFactorNames),
                                   [&](const char* n) { return filled(l, n); })
                           ? 1
                           : 0;
        externalCodes += filled(l, "fExpCD1") || filled(l, "fExpCD2") ? 1 : 0;
        listPrices += nonZero(l, "fTeiTan") || nonZero(l, "fTeiKin") ? 1 : 0;
        // A name that fills its 64 bytes exactly still fits; only from 65 on is the line counted.
        longNames += wider(l, "fMei", kOldNameSlot) ? 1 : 0;
        longNumbers += wider(l, "fHinban", kOldItemNumberSlot) ? 1 : 0;
        dates += nonZero(l, "fDate") ? 1 : 0;
        regions += filled(l, "fTiiki") ? 1 : 0;
        supplyRates += nonZero(l, "fHokyu") ? 1 : 0;
        // kOldLine has places for `fMKake1` and `fMKake2` only, so the three later factors are
        // lost.
        factors35 += nonZero(l, "fMKake3") || nonZero(l, "fMKake4") || nonZero(l, "fMKake5") ? 1 : 0;
        fineFactors += std::any_of(std::begin(kRoundedLineReals), std::end(kRoundedLineReals),
                                   [&](const char* n) { return finer(l, n); })
                           ? 1
                           : 0;
    }
    counted("明細行の画像", pictures, "行");
    counted("明細行のURL", links, "行");
    counted("入金行", payments, "行");
    counted("明細行の備考２", notes2, "行");
    counted("明細行の歩掛名称", factorNames, "行");
    counted("明細行の外部ｺｰﾄﾞ", externalCodes, "行");
    counted("明細行の定価", listPrices, "行");
    // The width in the caption comes from the same constant as the test, so the two cannot drift
    // apart.
    counted("明細行の名称の" + std::to_string(kOldNameSlot) + "ﾊﾞｲﾄを超える部分", longNames, "行");
    counted("明細行の品番の" + std::to_string(kOldItemNumberSlot) + "ﾊﾞｲﾄを超える部分", longNumbers, "行");
    counted("明細行の日付", dates, "行");
    counted("明細行の単価地域名", regions, "行");
    counted("明細行の補給率", supplyRates, "行");
    counted("明細行の歩掛３～５", factors35, "行");
    counted("明細行の掛率・ﾏｽﾀ単価・歩掛の小数4桁を超える部分", fineFactors, "行");

    int layouts = 0;
    auto items = openTable(tables, core::tablefile::M8KBN);
    items->setRange({db::Value(key)}, {db::Value(key)});
    for (items->first(); !items->eof(); items->next()) {
        // `fLayout` lies at 319 in kItems, beyond the limit of 287 up to which this format keeps
        // the item fields.
        layouts += items->field("fLayout").asInteger() != 0 ? 1 : 0;
    }
    counted("工事項目の明細ﾚｲｱｳﾄ", layouts, "項目");

    // Conditions 5 and 6: the format holds four condition names and no texts of the last two.
    std::string conditions;
    struct Condition {
        const char* name;
        const char* text;
        const char* usualName;
    };
    for (const Condition& c :
         {Condition{"fJyo5", "fGaiyo", "概　要"}, Condition{"fJyo6", "fHarai", "支払条件"}}) {
        const std::string caption = header->field(c.name).asString();
        if (!caption.empty() || !header->field(c.text).asString().empty()) {
            conditions +=
                (conditions.empty() ? "" : "、") + (caption.empty() ? std::string(c.usualName) : caption);
        }
    }
    if (!conditions.empty()) {
        out.push_back("条件名５・６とその内容 (" + conditions + ")");
    }

    int reports = 0;
    // A report counts only if its flag is set and its name is filled; the truth value is added as
    // 0 or 1.
    for (int n = 1; n <= 10; ++n) {
        const std::string suffix = std::to_string(n);
        reports +=
            header->field("fPPatS" + suffix).asBool() && !header->field("fPPat" + suffix).asString().empty();
    }
    counted("保存するﾚﾎﾟｰﾄﾌｧｲﾙ", reports, "個");
    int laterPatterns = 0;
    // Ignores the flag tested above, so a pattern in places 7 to 10 that is flagged is included in
    // both counts.
    for (int n = 7; n <= 10; ++n) {
        laterPatterns += header->field("fPPat" + std::to_string(n)).asString().empty() ? 0 : 1;
    }
    counted("帳票ﾊﾟﾀｰﾝ７～１０", laterPatterns, "個");
    return out;
}

// Returns 1 if the file does not begin with a cover record, otherwise the version word found in
// the totals. When the caller asked for the damage findings, the layout's own version stands in
// for a word that is missing or was not accepted.
int ReadMi5File(const std::string& path, const WorkTables& tables, std::string_view key,
                const ReadOptions& options) {
    return readOlder(olderLayout(OlderFormat::Mi5), path, tables, key, options);
}

int ReadMi4File(const std::string& path, const WorkTables& tables, std::string_view key,
                const ReadOptions& options) {
    return readOlder(olderLayout(OlderFormat::Mi4), path, tables, key, options);
}

// The version word returned here is not checked, so callers must be ready for values other than
// the one this format is written with.
int ReadOldEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                        const ReadOptions& options) {
    return readOlder(olderLayout(OlderFormat::Old), path, tables, key, options);
}

}  // namespace docfiles
