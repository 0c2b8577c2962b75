/*
 * Holds the column catalogue and converts column layouts to and from fixed-size binary records.
 * Reading goes from a kind to a path, then ReadPatternFile loads the whole records and
 * DecodePatternRecords splits them into columns; writing runs the other way through
 * EncodePatternRecords. Both directions share the slot offsets of the header, so they must change
 * together. A round trip loses name bytes after the eighth and widths beyond 16 bits, and an empty
 * field name hides the columns after it in its record.
 */
#include "shell/gridpattern.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "docfiles/recordfile.h"
#include "platform/os/folders.h"

namespace shell {
namespace {

// Width tables are indexed by position here, so inserting or moving an entry shifts the widths of
// those after it. Keep kCatalogueSize equal to the number of entries: too many do not compile, too
// few leave entries with null names at the end, which the searches below would compare.
constexpr std::array<CatalogueEntry, kCatalogueSize> kCatalogue = {{
    {"行番号", "fGyoNo", 28},
    {"品ｺｰﾄﾞ", "fHinCD", 46},
    {"名称", "fMei", 244},
    {"見積数", "fMSu", 58},
    {"原価数", "fGSu", 58},
    {"単位", "fTani", 28},
    {"単価", "fMTan", 70},
    {"原価", "fMGen", 70},
    {"金額", "fKin", 70},
    {"原価金額", "fGen", 70},
    {"歩掛", "fKake", 46},
    {"歩区", "fKake1", 30},
    {"歩掛名称", "fKaMei0", 92},
    {"品番", "fHinban", 100},
    {"品種", "fHinsyu", 34},
    {"行区分", "fGyoKu", 22},
    {"備考", "fBikou", 184},
    {"備考２", "fBikou2", 184},
    {"材料費", "fZai", 64},
    {"材料費原価", "fZGen", 64},
    {"労務費", "fRoumu", 64},
    {"労務費原価", "fRGen", 64},
    {"諸経費", "fKeihi", 64},
    {"諸経費原価", "fKGen", 64},
    {"その他", "fEKei", 64},
    {"その他原価", "fEGen", 64},
    {"その他１", "fEKei1", 64},
    {"その他１原価", "fEGen1", 64},
    {"その他２", "fEKei2", 64},
    {"その他２原価", "fEGen2", 64},
    {"発注先ｺｰﾄﾞ", "fHatCD", 34},
    {"発注先名", "fHatMei", 184},
    {"率１", "fRitsu1", 34},
    {"率２", "fRitsu2", 34},
    {"URL", "fURL", 244},
    {"画像", "fImage", 28},
    {"税込単価", "fSouTan", 70},
    {"税込金額", "fSouKin", 70},
    {"日付", "fDate", 70},
    {"単価地域名", "fTiiki", 70},
    {"補給率", "fHokyu", 46},
    {"ﾏｽﾀ単価", "fMasTan", 70},
    {"ﾏｽﾀ原価", "fMasGen", 70},
    {"ﾏｽﾀ歩掛１", "fMKake1", 60},
    {"ﾏｽﾀ歩掛２", "fMKake2", 60},
    {"ﾏｽﾀ歩掛３", "fMKake3", 60},
    {"ﾏｽﾀ歩掛４", "fMKake4", 60},
    {"ﾏｽﾀ歩掛５", "fMKake5", 60},
    {"ﾏｽﾀ歩掛名称１", "fKaMei1", 92},
    {"ﾏｽﾀ歩掛名称２", "fKaMei2", 92},
    {"ﾏｽﾀ歩掛名称３", "fKaMei3", 92},
    {"ﾏｽﾀ歩掛名称４", "fKaMei4", 92},
    {"ﾏｽﾀ歩掛名称５", "fKaMei5", 92},
    {"外部ｺｰﾄﾞ１", "fExpCD1", 92},
    {"外部ｺｰﾄﾞ２", "fExpCD2", 92},
    {"複合単価ｺｰﾄﾞ", "fFTanCD", 46},
    {"複合単価式(単価)", "fFSiki1", 184},
    {"複合単価式(原価)", "fFSiki2", 184},
    {"定価", "fTeiTan", 70},
    {"定価金額", "fTeiKin", 70},
}};

// Clamps first, then stores the low byte first whatever the machine's byte order: 300 (0x012C)
// becomes 2C 01, and 40000 is stored as 32767.
void putInt16(char* at, int value) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768, 32767)));
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>(v >> 8);
}

// The bytes go through unsigned char because a plain char may be signed: 0xC8 would then widen to
// a negative number and spoil the high byte. C8 00 gives 200, and the last cast turns FF FF into
// -1.
int getInt16(const char* at) {
    const auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) |
                                              (static_cast<unsigned char>(at[1]) << 8));
    return static_cast<std::int16_t>(v);
}

// Appends the columns of one record to `out`; `record` must point at kPatternRecordSize readable
// bytes. An empty slot ends this record only, and DecodePatternRecords goes on with the next.
void decodeRecord(const char* record, std::vector<PatternColumn>& out) {
    for (std::size_t k = 0; k < kPatternSlots; ++k) {
        const char* slot = record + k * kPatternNameSize;
        // The search is bounded by the slot, so a name without a zero byte comes out nine
        // characters long instead of running into the next slot.
        const std::size_t length = std::find(slot, slot + kPatternNameSize, '\0') - slot;
        if (length == 0) {
            return;
        }
        // For slot 3 the name starts at byte 27 and the width at 180 + 6 = 186.
        out.push_back({std::string(slot, length), getInt16(record + kPatternWidthsOffset + 2 * k)});
    }
}

}  // namespace

std::span<const CatalogueEntry> ColumnCatalogue() {
    return kCatalogue;
}

// Callers must test for -1 before using the result as an index.
int CatalogueIndexOfField(std::string_view field) {
    const auto it = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                                 [&](const CatalogueEntry& e) { return field == e.field; });
    return it == kCatalogue.end() ? -1 : static_cast<int>(it - kCatalogue.begin());
}

// Compares bytes, so half-width and full-width forms differ: "品ｺｰﾄﾞ" is found, "品コード" is not.
int CatalogueIndexOfName(std::string_view displayName) {
    const auto it = std::find_if(kCatalogue.begin(), kCatalogue.end(),
                                 [&](const CatalogueEntry& e) { return displayName == e.displayName; });
    return it == kCatalogue.end() ? -1 : static_cast<int>(it - kCatalogue.begin());
}

// Must accept exactly the kinds for which PatternFileName has a name; 3 and 5 to 10 are in
// neither.
bool IsPatternKind(int kind) {
    return kind == kPatternEstimate || kind == kPatternInvoice || kind == kPatternComposite ||
           (kind >= kFirstUserPattern && kind <= kLastUserPattern);
}

std::string PatternFileName(int kind) {
    switch (kind) {
        case kPatternEstimate:
            return "M8DRV2B.DAT";
        case kPatternInvoice:
            return "M8DRV2C.DAT";
        case kPatternComposite:
            return "M8DRV2E.DAT";
        default:
            if (kind >= kFirstUserPattern && kind <= kLastUserPattern) {
                return "M8DRV2B" + std::to_string(kind) + ".DAT";
            }
            throw std::invalid_argument("no column pattern file for display pattern " + std::to_string(kind));
    }
}

std::optional<std::string> FindPatternFile(std::string_view folder, int kind) {
    return os::findFile(folder, PatternFileName(kind));
}

std::string PatternFilePath(std::string_view folder, int kind) {
    if (auto found = FindPatternFile(folder, kind)) {
        return *found;
    }
    // Reached when the search found nothing, so the path serves as a target for a new file, and
    // ImportGridPattern's file check on it turns false.
    return os::includeTrailingSeparator(folder) + PatternFileName(kind);
}

std::vector<PatternColumn> DecodePatternRecords(std::string_view bytes) {
    std::vector<PatternColumn> columns;
    // Testing the record's end, not its start, drops an incomplete tail: 450 bytes give records at
    // 0 and 220, and the last 10 bytes are skipped.
    for (std::size_t at = 0; at + kPatternRecordSize <= bytes.size(); at += kPatternRecordSize) {
        decodeRecord(bytes.data() + at, columns);
    }
    return columns;
}

std::string EncodePatternRecords(std::span<const PatternColumn> columns) {
    std::string bytes;
    // 45 columns make records of 20, 20 and 5, together 660 bytes.
    for (std::size_t first = 0; first < columns.size(); first += kPatternSlots) {
        // The zero fill supplies the name padding and, in a record with fewer than 20 columns, the
        // empty slot at which decoding stops.
        std::string record(kPatternRecordSize, '\0');
        const std::size_t n = std::min(kPatternSlots, columns.size() - first);
        for (std::size_t k = 0; k < n; ++k) {
            const PatternColumn& c = columns[first + k];
            // copy writes no terminator and stops after 8 bytes, so the slot's ninth byte stays
            // zero from the fill.
            c.field.copy(record.data() + k * kPatternNameSize, kPatternNameBytes);
            putInt16(record.data() + kPatternWidthsOffset + 2 * k, c.width);
        }
        bytes += record;
    }
    return bytes;
}

std::vector<PatternColumn> ReadPatternFile(const std::string& path) {
    docfiles::RecordFileReader in(path, kPatternRecordSize);
    // Sized in full beforehand, since readAll gets only a pointer and no length.
    std::string bytes(in.recordCount() * kPatternRecordSize, '\0');
    in.readAll(bytes.data());
    return DecodePatternRecords(bytes);
}

void WritePatternFile(const std::string& path, std::span<const PatternColumn> columns) {
    docfiles::ReplacingFileWriter out(path, kPatternRecordSize);
    out.writeBytes(EncodePatternRecords(columns));
    // Last on purpose: if the encoding or the write throws, the commit is not reached.
    out.commit();
}

}  // namespace shell
