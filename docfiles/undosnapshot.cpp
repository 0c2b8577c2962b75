/*
 * Saves the open estimate's rows as record files in the .mi6 format and puts an undo snapshot back
 * into the work tables. Snapshots and recovery copies share the zeio6 record writers and go
 * through a ReplacingFileWriter that is committed last. Restoring runs the other way: the file is
 * read into memory, its record structure is checked, and then the old rows are deleted and the
 * records loaded inside one transaction. The check has to come first, because the loading loop
 * trusts the record order and the picture run lengths.
 */
#include "docfiles/undosnapshot.h"

#include "core/schema.h"
#include "docfiles/mi6rows.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/folders.h"

namespace docfiles {

namespace {

// Header fields an undo takes from record B; whatever else that record carries is dropped, so the
// header keeps its present values there.
constexpr std::string_view kRestoredTermsFields[] = {"fSouKin", "fNyukin", "fBuKin2", "fBuGen2", "fTeiKin"};
constexpr std::string_view kRestoredTotalsFields[] = {
    "fKin",    "fGenka",  "fZai",    "fZGen",   "fRKin",   "fRGen", "fKKin",  "fKGen", "fTa0Kin",
    "fTa0Gen", "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fZei",  "fBuKin", "fBuGen"};

// Keeps the named fields that are present in `all`. A name that was not decoded is skipped rather
// than added empty, so storeFields leaves that header field alone.
FieldValues only(const FieldValues& all, std::span<const std::string_view> names) {
    FieldValues picked;
    for (auto name : names) {
        if (auto it = all.find(name); it != all.end()) {
            picked.emplace(it->first, it->second);
        }
    }
    return picked;
}

void writeSnapshot(const WorkTables& tables, std::string_view key, std::int16_t n) {
    auto header = openTable(tables, core::tablefile::M8KENMEI);
    // Looked up before the writer is created: an unknown key throws while the previous snapshot is
    // still untouched.
    if (!header->findKey({db::Value(key)})) {
        throw std::runtime_error("見積書が見つかりません: " + std::string(key));
    }
    auto lines = openTable(tables, core::tablefile::M8MEISAI);
    auto items = openTable(tables, core::tablefile::M8KBN);
    ReplacingFileWriter out(undoSnapshotPath(tables, n), kMi6RecordSize);
    WriteTermsRecord(out, *header);
    WriteTotalsRecord(out, *header);
    // Level 6 is the one mi6WriteLevel gives for ".mi6". It is fixed here because the snapshot's
    // ".dat" name would give level 0.
    WriteLineRecords(out, *header, *lines, 6);
    WriteItemRecords(out, *header, *items);
    out.commit();
}

// A snapshot is whole records, header records B and C first, then only lines, items, URL records
// and complete "jpg" runs.
void checkSnapshot(const std::string& bytes, const std::string& path) {
    auto damaged = [&path] { throw Mi6FormatError("元に戻すファイルが壊れています: " + path); };
    // At least the two header records and no partial record at the end: a file of 2.5 record sizes
    // fails the second test, a file of one record the first.
    if (bytes.size() < 2 * kMi6RecordSize || bytes.size() % kMi6RecordSize != 0) {
        damaged();
    }
    RecordBuffer records(bytes, kMi6RecordSize);
    Mi6Record r;
    for (std::size_t i = 0; records.next(r.data()); ++i) {
        const int type = recordType(r);
        if ((i == 0 && type != kTermsRecord) || (i == 1 && type != kTotalsRecord)) {
            damaged();
        }
        if (i < 2) {
            continue;
        }
        if (type == kChunkRecord) {
            Chunk chunk = decodeChunk(r);
            // The run length comes from the first chunk's size, rounded up: a size of 2 *
            // kChunkDataSize + 1 gives count 3, so two more records must follow. A zero or
            // negative size gives count 0 and is refused, and that test also keeps count - 1 from
            // wrapping around.
            const std::size_t size = chunk.size > 0 ? static_cast<std::size_t>(chunk.size) : 0;
            const std::size_t count = (size + kChunkDataSize - 1) / kChunkDataSize;
            if (chunk.tag != "jpg" || count == 0 || count - 1 > records.remaining()) {
                damaged();
            }
            // Steps over the rest of the run, so the outer loop continues with the record after
            // the picture. Each piece must again be a "jpg" chunk; a line record in the middle
            // means damage.
            for (std::size_t k = 1; k < count; ++k) {
                records.next(r.data());
                if (recordType(r) != kChunkRecord || decodeChunk(r).tag != "jpg") {
                    damaged();
                }
            }
        } else if (type != kLineRecord && type != kItemRecord && type != kUrlRecord) {
            damaged();
        }
    }
}

// Deletes the first row of the range until none is left, which avoids stepping through rows that
// are vanishing. The range stays set afterwards; the caller has to cancel it before using the
// table for other work.
void deleteRowsOfKey(db::Table& table, const std::string& key) {
    table.setIndexName("");
    table.setRange({db::Value(key)}, {db::Value(key)});
    while (!table.isEmpty()) {
        table.first();
        table.del();
    }
}

}  // namespace

std::string undoSnapshotPath(const WorkTables& tables, int n) {
    return os::includeTrailingSeparator(tables.session.resolveFolder(tables.database)) + "temp00" +
           std::to_string(n) + ".dat";
}

void WriteUndoSnapshot(const WorkTables& tables, std::string_view key, std::int16_t n) {
    writeSnapshot(tables, key, n);
}

void WriteWorkTableSnapshot(const WorkTables& tables, std::string_view key, std::int16_t n) {
    writeSnapshot(tables, key, n);
}

void CopyUndoSnapshot(const WorkTables& tables, int from, int to) {
    copyFileReplacing(undoSnapshotPath(tables, from), undoSnapshotPath(tables, to));
}

// Always reads snapshot 1. To undo to another state, that snapshot must first be copied over 1
// with CopyUndoSnapshot.
bool RestoreUndoSnapshot(const WorkTables& tables, std::string_view key) {
    const std::string path = undoSnapshotPath(tables, 1);
    std::string bytes = readWholeFile(path);
    // Done before the transaction starts, so a damaged file throws with no row deleted.
    checkSnapshot(bytes, path);
    RecordBuffer records(std::move(bytes), kMi6RecordSize);

    db::Transaction transaction(tables.session.database(tables.database));
    {
        // The loader lives in an inner block so that its tables are gone before the commit below.
        Mi6RowLoader rows(tables, std::string(key));
        db::Table& header = rows.headerTable();
        if (!header.findKey({db::Value(key)})) {
            transaction.commit();  // nothing written yet
            return false;
        }
        deleteRowsOfKey(rows.itemTable(), rows.key());
        deleteRowsOfKey(rows.lineTable(), rows.key());
        // Lifts the ranges left by deleteRowsOfKey before the loader adds rows through the same
        // tables.
        rows.lineTable().cancelRange();
        rows.itemTable().cancelRange();

        Mi6Record r;
        while (records.next(r.data())) {
            switch (recordType(r)) {
                case kTermsRecord:
                    // The header row is edited in place, not deleted and added again: fields
                    // outside the two restored lists keep what the user has now.
                    header.edit();
                    storeFields(header, only(decodeTerms(r), kRestoredTermsFields));
                    header.post();
                    break;
                case kTotalsRecord:
                    header.edit();
                    storeFields(header, only(decodeTotals(r).fields, kRestoredTotalsFields));
                    header.post();
                    break;
                case kLineRecord:
                    rows.ReadLineRecord(r);
                    break;
                case kItemRecord:
                    rows.ReadItemRecord(r);
                    break;
                case kChunkRecord:
                    // Takes the following chunks from `records` itself, so the loop's next record
                    // is the one after the picture. checkSnapshot has already made sure that the
                    // whole run is there.
                    rows.ReadPictureChunks(r, records);
                    break;
                case kUrlRecord:
                    rows.ReadUrlRecord(r);
                    break;
                default:
                    break;
            }
        }
        rows.finish();
    }
    transaction.commit();
    return true;
}

std::string recoveryCopyPath(const RecoveryWindow& window) {
    std::string name = window.workName;
    // A "/" would be read as a folder separator: the work name "A/B" gives "~=A_B.mi6" in the
    // backup folder.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return os::includeTrailingSeparator(window.backupDir) + "~=" + name + ".mi6";
}

bool WriteRecoveryCopy(const WorkTables& tables, std::string_view key, const RecoveryWindow& window) {
    // A name with this prefix is already that of a recovery copy; going on would produce "~=~="
    // names.
    if (window.workName.starts_with("~=")) {
        return false;
    }
    auto header = openTable(tables, core::tablefile::M8KENMEI);
    // Unlike writeSnapshot, a missing header row is an ordinary result here and not an exception.
    if (!header->findKey({db::Value(key)})) {
        return false;
    }
    auto lines = openTable(tables, core::tablefile::M8MEISAI);
    auto items = openTable(tables, core::tablefile::M8KBN);

    // Works on a copy because the window is const. All columns get the displayed pattern, the same
    // number that the cover record stores, so the layout and the cover agree.
    std::vector<GridColumn> columns = window.columns;
    for (GridColumn& col : columns) {
        col.pattern = window.state.displayPattern;
    }
    ReplacingFileWriter out(recoveryCopyPath(window), kMi6RecordSize);
    WriteCoverRecord(out, *header, window.state);
    WriteTermsRecord(out, *header);
    WriteTotalsRecord(out, *header);
    WriteLineRecords(out, *header, *lines, 6);
    WriteItemRecords(out, *header, *items);
    WriteGridRecords(out, columns);
    WriteMemoRecords(out, tables, key);
    out.commit();
    return true;
}

}  // namespace docfiles
