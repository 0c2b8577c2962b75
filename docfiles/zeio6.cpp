/*
 * Writes an estimate from the work tables as a .mi6 file and reads such a file back into them
 * under a given key. Writing goes through small functions that each turn one kind of row into
 * fixed-size records on a RecordSink; WriteMi6File calls them in file order under one read
 * transaction and commits the file last. Reading takes one record at a time and sends it by its
 * type both to a RecordTableCheck, which collects findings, and to a Mi6RowLoader, which stores
 * rows. The findings are settled before the transaction is committed.
 */
#include "docfiles/zeio6.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/linecode.h"
#include "core/schema.h"
#include "docfiles/mi6rows.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/filenames.h"
#include "platform/os/folders.h"
#include "platform/text/cp932.h"

namespace docfiles {
namespace {

void put(RecordSink& out, const Mi6Record& record) {
    out.write(record.data());
}

// Limits the table to the rows of one estimate. The range stays in force after the walk, so a
// table passed to the writers comes back narrowed to that key.
void rangeToKey(db::Table& table, const std::string& key) {
    table.setIndexName("");
    table.setRange({db::Value(key)}, {db::Value(key)});
}

std::string headerKey(db::Table& header) {
    return header.field("fMisNo").asString();
}

// Little-endian, signed: the bytes 34 12 give 0x1234 = 4660 and FF FF give -1. The casts to
// unsigned char keep a byte of 0x80 or more from being sign-extended and spoiling the other half.
std::int16_t int16At(const Mi6Record& r, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(r[at]) |
                                     (static_cast<unsigned char>(r[at + 1]) << 8));
}

// A field that was not decoded counts as 0; a present one goes through toInteger, with its name
// for the message.
std::int64_t integerOf(const FieldValues& values, std::string_view name) {
    const auto it = values.find(name);
    return it == values.end() ? 0 : toInteger(it->second, name);
}

}  // namespace

std::unique_ptr<db::Table> openTable(const WorkTables& tables, std::string_view name) {
    auto t = std::make_unique<db::Table>(tables.session, tables.database, std::string(name));
    t->open();
    return t;
}

// A key shorter than six characters is simply not a window key; substr shortens without throwing.
bool isWindowKey(std::string_view key) {
    return key.substr(0, 6) == "FrmMis";
}

// The extension is lowered first, so "A.MI6" is written at level 6 too. Any other extension gives
// level 0, which also leaves out the memo in WriteMi6File.
int mi6WriteLevel(std::string_view path) {
    return os::lowerPathExtension(path) == ".mi6" ? 6 : 0;
}

void WriteCoverRecord(RecordSink& out, db::Table& header, const Mi6WindowState& window) {
    put(out, encodeCover(readFields(header, coverFields()), window.treeHidden, window.displayPattern));
}

void WriteTermsRecord(RecordSink& out, db::Table& header) {
    put(out, encodeTerms(readFields(header, termsFields())));
}

void WriteTotalsRecord(RecordSink& out, db::Table& header) {
    put(out, encodeTotals(readFields(header, totalsFields())));
}

// A line without a picture produces no records at all, not an empty run.
void WritePictureChunks(RecordSink& out, db::Table& lines) {
    db::Field image = lines.field("fImage");
    if (image.isNull()) {
        return;
    }
    for (const Mi6Record& r : encodePictureChunks(image.asBlob())) {
        put(out, r);
    }
}

void WriteLineRecords(RecordSink& out, db::Table& header, db::Table& lines, int level) {
    // Column positions are looked up once and `values` is reused for each row, which spares a
    // lookup by name per field and line. Both are captured by reference, which holds because the
    // overload below calls the writer only before it returns.
    const std::vector<int> columns = layoutColumns(lines, lineFields());
    std::vector<FieldValue> values;
    WriteLineRecords(
        out, header, lines,
        [level, &columns, &values](RecordSink& sink, db::Table& line) {
            readFieldsAt(line, columns, values);
            put(sink, encodeLine(values, level));
            return true;
        },
        true);
}

// Walks the estimate's lines and leaves the encoding of each to `writeLine`. When that returns
// false the line was not written, and its picture and link address are left out with it.
void WriteLineRecords(RecordSink& out, db::Table& header, db::Table& lines, const LineWriter& writeLine,
                      bool attachments) {
    rangeToKey(lines, headerKey(header));
    std::optional<UrlEntry> pending;
    for (lines.first(); !lines.eof(); lines.next()) {
        // The order of the tests matters: a line with an empty fHinCD is skipped before
        // `writeLine` is called, so the callback never sees one.
        if (lines.field("fHinCD").asString().empty() || !writeLine(out, lines) || !attachments) {
            continue;
        }
        // The chunks must come directly after their line's record, before the next line is
        // written. A link address can come later because it carries its own fKouNo and fGyoNo.
        WritePictureChunks(out, lines);
        std::string url = lines.field("fURL").asString();
        if (url.empty()) {
            continue;
        }
        UrlEntry entry{static_cast<std::int16_t>(lines.field("fKouNo").asInteger()),
                       static_cast<std::int16_t>(lines.field("fGyoNo").asInteger()), "fURL", std::move(url)};
        if (pending) {
            put(out, encodeUrl(*pending, &entry));
            pending.reset();
        } else {
            pending = std::move(entry);
        }
    }
    // An odd number of addresses leaves one over; without this step the last would be lost.
    if (pending) {
        put(out, encodeUrl(*pending, nullptr));
    }
}

// A layout name that is not a plain file name is not looked up: it could name a file outside the
// report folder.
void WriteReportLayouts(RecordSink& out, db::Table& header, const std::string& repDir) {
    // The order is a preference, since the search for each name ends at the first file found.
    static constexpr std::string_view extensions[] = {".rp5", ".rp4", ".rp2", ".mrp"};
    WriteReportLayouts(out, header, repDir, extensions);
}

void WriteReportLayouts(RecordSink& out, db::Table& header, const std::string& repDir,
                        std::span<const std::string_view> extensions) {
    if (repDir.empty()) {
        return;
    }
    // The ten layout slots of the header: fPPatS1 to fPPatS10 say whether a slot is wanted, fPPat1
    // to fPPat10 give the name without extension.
    for (int n = 1; n <= 10; ++n) {
        const std::string suffix = std::to_string(n);
        if (!header.field("fPPatS" + suffix).asBool()) {
            continue;
        }
        const std::string name = header.field("fPPat" + suffix).asString();
        if (name.empty() || !isPlainReportName(text::toSjisLossy(name))) {
            continue;
        }
        for (std::string_view ext : extensions) {
            // With both "A.rp5" and "A.rp2" in the folder only "A.rp5" is embedded. A name with no
            // matching file is passed over silently, and the estimate is still written.
            if (auto found = os::findFile(repDir, name + std::string(ext))) {
                WriteReportFileChunks(out, *found);
                break;
            }
        }
    }
}

// Collects rows until a record is full. kItemsPerRecord + 1 items give one full record and one
// holding a single item; an estimate without items gives no record.
void WriteItemRecords(RecordSink& out, db::Table& header, db::Table& items) {
    rangeToKey(items, headerKey(header));
    std::vector<FieldValues> slots;
    for (items.first(); !items.eof(); items.next()) {
        slots.push_back(readFields(items, itemFields()));
        if (slots.size() == kItemsPerRecord) {
            put(out, encodeItems(slots));
            slots.clear();
        }
    }
    if (!slots.empty()) {
        put(out, encodeItems(slots));
    }
}

// An estimate without a memo row gets no memo record.
void WriteMemoRecords(RecordSink& out, const WorkTables& tables, std::string_view key) {
    auto memo = openTable(tables, core::tablefile::M6memo);
    if (!memo->findKey({db::Value(key)})) {
        return;
    }
    for (const Mi6Record& r : encodeMemo(text::toSjisLossy(memo->field("fMemo").asString()))) {
        put(out, r);
    }
}

void WriteGridRecords(RecordSink& out, std::span<const GridColumn> columns) {
    // The last record takes what remains: with two columns more than kGridColumnsPerRecord, the
    // second step covers just those two. The minimum keeps subspan inside the list, and an empty
    // list writes nothing.
    for (std::size_t at = 0; at < columns.size(); at += kGridColumnsPerRecord) {
        put(out,
            encodeGridColumns(columns.subspan(at, std::min(kGridColumnsPerRecord, columns.size() - at))));
    }
}

std::vector<GridColumn> StoredGridColumns(const WorkTables& tables, std::string_view key) {
    auto grid = openTable(tables, core::tablefile::M7Grid);
    rangeToKey(*grid, std::string(key));
    // A null in one of these columns stops the write with the field's name in the message, instead
    // of passing for 0 or false. fFldName is read without this test.
    auto required = [&grid](const char* name) {
        db::Field f = grid->field(name);
        if (f.isNull()) {
            throw ConversionError(std::string(name) + " に値がありません");
        }
        return f;
    };
    std::vector<GridColumn> columns;
    for (grid->first(); !grid->eof(); grid->next()) {
        GridColumn col;
        col.pattern = required("fPHyo").asInteger();
        col.fieldName = grid->field("fFldName").asString();
        col.width = required("fWidth").asInteger();
        col.readOnly = required("fRead").asBool();
        col.titleAlign = required("fTAlign").asInteger();
        columns.push_back(std::move(col));
    }
    return columns;
}

void WriteStoredGridRecords(RecordSink& out, const WorkTables& tables, std::string_view key) {
    WriteGridRecords(out, StoredGridColumns(tables, key));
}

// The name stored in the file is the bare file name in Shift-JIS, without its folder. A name that
// fails isPlainReportName writes nothing and returns false, before the file is read.
bool WriteReportFileChunks(RecordSink& out, const std::string& filePath) {
    const std::string name = text::toSjisLossy(std::filesystem::path(filePath).filename().string());
    if (!isPlainReportName(name)) {
        return false;
    }
    for (const Mi6Record& r : encodeReportChunks(name, readWholeFile(filePath))) {
        put(out, r);
    }
    return true;
}

// The path's extension sets the level, and `options.calls` must point to an object, as it is
// dereferenced without a test. An unknown key throws before the writer is created, so an existing
// file at `path` is not touched.
void WriteMi6File(const std::string& path, const WorkTables& tables, std::string_view key,
                  const Mi6WriteOptions& options) {
    const int level = mi6WriteLevel(path);
    // One snapshot for every table read: the walks' statements share its read lock.
    db::ReadTransaction snapshot(*tables.session.database(tables.database));
    auto header = openTable(tables, core::tablefile::M8KENMEI);
    if (!header->findKey({db::Value(key)})) {
        throw std::runtime_error("見積書が見つかりません: " + std::string(key));
    }
    auto lines = openTable(tables, core::tablefile::M8MEISAI);
    auto items = openTable(tables, core::tablefile::M8KBN);

    ReplacingFileWriter out(path, kMi6RecordSize, *options.calls);
    WriteCoverRecord(out, *header, options.window);
    WriteTermsRecord(out, *header);
    WriteTotalsRecord(out, *header);
    WriteLineRecords(out, *header, *lines, level);
    WriteItemRecords(out, *header, *items);
    WriteStoredGridRecords(out, tables, key);
    // mi6WriteLevel gives only 6 or 0, so here this means a ".mi6" path.
    if (level > 2) {
        WriteMemoRecords(out, tables, key);
    }
    WriteReportLayouts(out, *header, options.repDir);
    // Has to stay last: an exception in one of the steps above leaves the writer uncommitted.
    out.commit();
}

// Returns 1 after the warning for a file of another format, otherwise the version taken from the
// totals record. Damage is reported through settleDamage or as a DamagedFileError.
int ReadMi6File(const std::string& path, const WorkTables& tables, std::string_view key,
                const ReadOptions& options) {
    RecordFileReader in(path, kMi6RecordSize);
    // The format first: a file that does not begin with header record A's type (a text, random
    // bytes) is no estimate file, whatever its length; one that does and ends early is a damaged one.
    if (in.firstByte() != kCoverRecord) {
        if (options.warn) {
            options.warn(kNotOurFileMessage);
        }
        return 1;
    }
    // Everything the file adds under the key is one transaction (the caller's, when it rolls that
    // back whatever happens): a read that fails halfway leaves none of its rows behind. The loader's table
    // objects close (kept ones: leave their rows) before the transaction ends.
    std::optional<db::Transaction> transaction;
    // With callerRollsBack set, the caller owns the transaction and nothing is committed here.
    // Otherwise it is opened on the kept connection if there is one, since the loader then works
    // through that one.
    if (!options.callerRollsBack) {
        transaction.emplace(options.kept != nullptr ? options.kept->database(tables)
                                                    : tables.session.database(tables.database));
    }
    // Stays 0 until a totals record has been accepted by both the check and the loader.
    int result = 0;
    RecordTableCheck check(path,
                           {.rootWritten = true, .linesBeforeItems = true, .oldUnlinkedParent = std::nullopt},
                           kItemsPerRecord);
    bool unreadVersion = false;
    {
        Mi6RowLoader rows(tables, std::string(key), false, options.rows, options.kept);
        // Grid records are checked for every key but stored only under a window key.
        const bool keepsGrid = isWindowKey(key);
        Mi6Record r;
        std::vector<FieldValues> newItems;
        std::vector<std::pair<int, int>> slotNumbers;
        while (in.next(r.data())) {
            // Counted from the file: a picture's run takes several records in one step.
            const std::size_t number = in.recordCount() - in.remaining();
            const int type = recordType(r);
            check.next();
            try {
                switch (type) {
                    case kCoverRecord: {
                        // A refused cover record is skipped, so neither the header row nor the
                        // caller's window state is taken from it.
                        if (!check.cover(number)) {
                            break;
                        }
                        rows.appendHeaderRecord(r, coverFields());
                        if (options.window) {
                            const CoverRecord cover = decodeCoverWindow(r);
                            *options.window = {cover.treeHidden, cover.displayPattern};
                        }
                        break;
                    }
                    case kTermsRecord:
                        if (check.terms(number)) {
                            rows.setHeaderRecord(r, termsFields(), termsReadValues(r), false);
                        }
                        break;
                    case kTotalsRecord: {
                        // The check comes first and cuts the condition short: a refused totals
                        // record does not reach the header. The path being read is stored as fPass
                        // along with the totals.
                        if (check.totals(number) &&
                            rows.setHeaderRecord(r, totalsFields(), {{"fPass", path}}, true)) {
                            result = totalsVersion(r);
                            check.version(result);
                            unreadVersion = check.unreadVersion();
                        }
                        break;
                    }
                    case kLineRecord: {
                        // The line is offered to the loader first, because the check is also told
                        // whether it was read. The two numbers passed on are the 16-bit words
                        // right after the type byte.
                        const bool read = rows.ReadLineRecord(r);
                        check.line(number, int16At(r, 1), int16At(r, 3), static_cast<int>(lineCodeNumber(r)),
                                   read);
                        break;
                    }
                    case kItemRecord: {
                        // When the loader does not store items, only their numbers are taken from
                        // the record and checked, without decoding whole slots.
                        if (rows.itemsPassUnstored()) {
                            check.items(number, checkedItemNumbers(r, itemFields(), kItemsPerRecord));
                            break;
                        }
                        std::vector<FieldValues> slots = decodeItems(r);
                        slotNumbers.clear();
                        for (const FieldValues& item : slots) {
                            slotNumbers.emplace_back(static_cast<int>(integerOf(item, "fKouNo")),
                                                     static_cast<int>(integerOf(item, "fOKouNo")));
                        }
                        // One flag per slot, in the order of slotNumbers, so both lists must keep
                        // the order of `slots`. With flags true, false, true the first and third
                        // items are appended and the second is left out.
                        const std::vector<bool> fresh = check.items(number, slotNumbers);
                        newItems.clear();
                        for (std::size_t s = 0; s < slots.size(); ++s) {
                            if (fresh[s]) {
                                newItems.push_back(std::move(slots[s]));
                            }
                        }
                        rows.appendItems(newItems);
                        break;
                    }
                    case kGridRecord:
                        check.grid(number, decodeGridColumns(r));
                        if (keepsGrid) {
                            rows.ReadGridRecord(r);
                        }
                        break;
                    case kMemoRecord:
                        if (check.memo(number, r, decodeMemoPiece(r))) {
                            rows.ReadMemoRecord(r);
                        }
                        break;
                    case kUrlRecord:
                        check.url(number, decodeUrl(r));
                        rows.ReadUrlRecord(r);
                        break;
                    case kChunkRecord:
                        // Gets the reader itself, because a run continues over the following
                        // records; the loop goes on after those it has consumed.
                        ReadChunkRecord(check, number, r, rows, in);
                        break;
                    default:
                        check.survey().unknownKind(number, type);
                        break;
                }
            } catch (const RecordValueError& e) {
                // Adds the path and the record number, which the code that decodes a single value
                // does not know. Leaving by exception skips the commit below.
                throw DamagedFileError({path, {RecordFormatError(number, e.what()).what()}});
            }
        }
        // Must run while the loader still exists, after the last record and before the findings
        // are settled.
        rows.finish();
    }
    const bool hasTotals = check.survey().hasTotals();
    const bool hasCover = check.survey().hasCover();
    // Placed before the commit so that an exception from here leaves the rows of a damaged file
    // uncommitted.
    settleDamage(check.finish(in.trailingBytes()), options, hasCover);
    if (transaction) {
        transaction->commit();
    }
    // Asked for the findings of a file whose totals record never came, or whose version word
    // the callers would take for a refusal: it is still this format.
    return hasTotals && !unreadVersion ? result : options.damage != nullptr ? kMi6Version : result;
}

}  // namespace docfiles
