#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/filedamage.h"
#include "docfiles/mi6record.h"
#include "docfiles/recordfile.h"

namespace db {
class Session;
class Table;
}  // namespace db

// The current estimate file (.mi6): the writer, the reader and the record writers that the undo
// snapshots and recovery copies share.
namespace docfiles {

// The work tables an estimate is read from or written into: "M8KENMEI.DB", "M8MEISAI.DB",
// "M8KBN.DB", "M6memo.db" and "M7Grid.DB" of one folder. Every routine opens table objects of its
// own on them, so no caller's table object loses its row or range.
struct WorkTables {
    db::Session& session;
    std::string database;  // alias ("ZOLTINI6") or folder
};

struct Mi6WriteOptions {
    Mi6WindowState window;
    // "RepDir" of section "Path" of the settings file: the folder of the report layouts that the
    // header selects for embedding. Empty: nothing is embedded.
    std::string repDir;
    // The system calls the file's write makes (a test's may fail).
    const settings::FileCalls* calls = &settings::systemFileCalls();
};

// Writes the estimate `key` to `path`: header records A, B, C, the lines with their pictures and
// link addresses, the items, the stored grid layouts, the memo (only when the extension is ".mi6",
// in any case) and the selected report layouts. The file is written beside `path` and renamed over
// it when complete. Throws FileError, ConversionError, db::Error; std::runtime_error when the
// estimate has no header row.
void WriteMi6File(const std::string& path, const WorkTables& tables, std::string_view key,
                  const Mi6WriteOptions& options);

// Appends the content of the file at `path` to the work tables under the estimate key `key`.
// Returns the version word of the first header record C (600); 1 for a file that is no estimate
// file (an empty one, or one whose first byte is not header record A's type), after
// `options.warn`. Every row goes under `key`. The whole read is one transaction: when it fails (an
// unreadable file, a key violation, a real that is not finite or a money field beyond the money
// range), no row of `key` is left behind and the error passes on. The file is opened read-only.
// What a .mi6 file shows of having been cut or garbled (FileDamage, see ReadOptions.damage): bytes
// after the last whole record, a missing header record, no item record (the writer always writes
// the root item's), items that hold lines or are named by a link line or as a parent but whose
// records never came, the lines of linked items after the last line read when the file ends
// before its items, a record of a kind or a chunk of a tag the format has not, a header record,
// line, item, memo piece, grid column or link address that comes twice (the repeat is not read), a
// record where the writer never puts it (see RecordTableCheck: the order of the record kinds,
// lines and items in key order, a picture run not right after its line, a run going on after its
// short last record, an address for a line not read), a memo record whose bytes after its text
// are not zero (it is not read), a memo whose pieces join into no text, a picture or embedded
// report layout that ends early, and a version word the callers would take for a refusal (0 to 2). When the
// findings are asked for and the totals record never came, or its version word is such a one, the result is
// 600.
int ReadMi6File(const std::string& path, const WorkTables& tables, std::string_view key,
                const ReadOptions& options = {});

// --- record writers (shared with the undo snapshots and recovery copies) ---
// `header` stands on the estimate's header row; `lines` and `items` are table objects on the
// line and item tables, which the writers range to the header's `fMisNo`.
void WriteCoverRecord(RecordSink& out, db::Table& header, const Mi6WindowState& window);
void WriteTermsRecord(RecordSink& out, db::Table& header);
void WriteTotalsRecord(RecordSink& out, db::Table& header);
// Line records with their "jpg" runs and the URL records; `fHatCD` is stored above level 2.
// Lines with an empty code are not written.
void WriteLineRecords(RecordSink& out, db::Table& header, db::Table& lines, int level);
// Writes the record of the current line of `lines`; false when the line is not written.
using LineWriter = std::function<bool(RecordSink& out, db::Table& lines)>;
// The walk of the line records of every format: the lines of the header's key in key order,
// without those with an empty code; with `attachments`, each written line's "jpg" run and the URL
// records pairing the link addresses.
void WriteLineRecords(RecordSink& out, db::Table& header, db::Table& lines, const LineWriter& writeLine,
                      bool attachments);
void WriteItemRecords(RecordSink& out, db::Table& header, db::Table& items);
void WriteMemoRecords(RecordSink& out, const WorkTables& tables, std::string_view key);
// The estimate's stored layout rows ("M7Grid.DB") as columns, in key order.
std::vector<GridColumn> StoredGridColumns(const WorkTables& tables, std::string_view key);
// Grid-layout records of the estimate's stored layout rows, in key order.
void WriteStoredGridRecords(RecordSink& out, const WorkTables& tables, std::string_view key);
// Grid-layout records of the given columns, 17 per record.
void WriteGridRecords(RecordSink& out, std::span<const GridColumn> columns);
// The "jpg" run of the current line's picture `fImage` (nothing when it is null).
void WritePictureChunks(RecordSink& out, db::Table& lines);
// The "rep" run of one report layout file. Returns false, writing nothing, when the file's name is
// no plain name. Throws FileError when the file cannot be read.
bool WriteReportFileChunks(RecordSink& out, const std::string& filePath);

// The report layouts that the header selects, from the folder `repDir`, embedded in pattern order
// (".rp5", ".rp4", ".rp2", ".mrp", the first that exists). Nothing when `repDir` is empty.
void WriteReportLayouts(RecordSink& out, db::Table& header, const std::string& repDir);
// The same with the extensions to look for, in order.
void WriteReportLayouts(RecordSink& out, db::Table& header, const std::string& repDir,
                        std::span<const std::string_view> extensions);

// A table object of its own on one of the work tables, open.
std::unique_ptr<db::Table> openTable(const WorkTables& tables, std::string_view name);
// Keys of estimate windows ("FrmMis", "FrmMis_1", ...) take a file's grid layouts; other readers'
// keys ("zzz" of the list print) never touch a grid.
bool isWindowKey(std::string_view key);

// The level of a write to `path`: 6 for the extension ".mi6" in any case, else 0.
int mi6WriteLevel(std::string_view path);

}  // namespace docfiles
