#include "docfiles/zeio6.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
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

void rangeToKey(db::Table& table, const std::string& key) {
    table.setIndexName("");
    table.setRange({db::Value(key)}, {db::Value(key)});
}

std::string headerKey(db::Table& header) {
    return header.field("fMisNo").asString();
}

// What a reader's result means besides a version word: 1 refused after a warning, 2 a file of
// another version.
constexpr int kLastReaderResult = 2;

std::int16_t int16At(const Mi6Record& r, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(r[at]) |
                                     (static_cast<unsigned char>(r[at + 1]) << 8));
}

// What the embedded pictures and report layouts of a read show of a cut: a "jpg" run or a "rep"
// run that ends before the size its first chunk gives.
class AttachmentSurvey {
public:
    explicit AttachmentSurvey(DamageSurvey& survey) : survey_(survey) {}
    void line(const Mi6Record& r) {
        lastLineItem_ = int16At(r, 1);
        lastLineNumber_ = int16At(r, 3);
    }
    // The "jpg" run read after the last line.
    void picture(bool whole) {
        if (!whole) {
            survey_.add("工事項目 " + std::to_string(lastLineItem_) + " の " +
                        std::to_string(lastLineNumber_) + " 行目の画像が途中で切れています");
        }
    }
    // A "rep" chunk: the first of a run carries the name and the file's size.
    void report(const Mi6Record& r) {
        const Chunk chunk = decodeChunk(r);
        if (reportLeft_ <= 0) {
            const std::size_t n = static_cast<unsigned char>(chunk.data[0]);
            reportName_ = std::string(chunk.data.substr(1, n));
            const std::int64_t room =
                static_cast<std::int64_t>(kChunkDataSize) - 1 - static_cast<std::int64_t>(n);
            reportLeft_ = static_cast<std::int64_t>(chunk.size) - std::min<std::int64_t>(room, chunk.size);
            return;
        }
        reportLeft_ -= std::min<std::int64_t>(reportLeft_, kChunkDataSize);
    }
    void finish() {
        if (reportLeft_ > 0) {
            const std::optional<std::string> name = reportName();
            survey_.add(name ? "埋め込まれたレポート " + *name + " が途中で切れています"
                             : std::string("埋め込まれたレポートが途中で切れています"));
        }
    }

private:
    // The layout's name when the chunk's bytes are one: a plain CP932 file name without control
    // characters and with a layout extension. A damaged chunk's bytes are not shown to the user.
    std::optional<std::string> reportName() const {
        if (!isPlainReportName(reportName_)) {
            return std::nullopt;
        }
        std::optional<std::string> name = text::fromSjisStrict(reportName_);
        if (!name || std::any_of(name->begin(), name->end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            return std::nullopt;
        }
        const std::string ext = os::lowerExtension(*name);
        if (ext != ".rp5" && ext != ".rp4" && ext != ".rp2" && ext != ".mrp") {
            return std::nullopt;
        }
        return name;
    }

    DamageSurvey& survey_;
    int lastLineItem_ = -1;
    int lastLineNumber_ = 0;
    std::int64_t reportLeft_ = 0;
    std::string reportName_;  // CP932, as the chunk holds it
};

// Where the writers put each kind of record, and what only the last record of a run may lack:
// header records A, B and C; the lines in key order, each followed by its picture's "jpg" run,
// with the URL records among them (each after the second line it names, the last one perhaps
// naming one line); the item records in ascending item number, three a record but the last; the
// grid records, 17 columns a record but the last, the patterns in ascending order and each field
// once in its pattern; the memo pieces; the "rep" runs. A record out of that order, or a run
// going on after its short last record, is no file the writers wrote.
class Mi6Placement {
public:
    enum Stage : std::uint8_t { Cover, Terms, Totals, Lines, Items, Grid, Memo, Reports };

    explicit Mi6Placement(DamageSurvey& survey) : survey_(survey) {}

    // A record read at `stage`; a step back is told once, at the record that takes it.
    void place(std::size_t number, Stage stage, std::string_view what) {
        if (stage < stage_) {
            survey_.add(MisplacedRecordFinding(number, what));
        }
        stage_ = stage;
    }
    // A line read (not a repeat): the lines come in key order.
    void line(std::size_t number, int kouNo, int gyoNo) {
        place(number, Lines, "明細行");
        const std::pair key{kouNo, gyoNo};
        if (lastLine_ && key < *lastLine_) {
            survey_.add(MisplacedRecordFinding(number, LineWhat(kouNo, gyoNo)));
        }
        lastLine_ = key;
        lines_.insert(key);
    }
    // An item record: the new items of it in the order they came, and how many slots it holds.
    void items(std::size_t number, const std::vector<int>& newItems, std::size_t slots) {
        if (newItems.empty()) {
            return;  // a repeat, told as such
        }
        place(number, Items, "工事項目");
        if (itemRunEnded_) {
            survey_.add(MisplacedRecordFinding(number, "工事項目の最後のレコードの後の工事項目"));
        }
        itemRunEnded_ = slots < kItemsPerRecord;
        for (const int kouNo : newItems) {
            if (lastItem_ && kouNo < *lastItem_) {
                survey_.add(MisplacedRecordFinding(number, ItemWhat(kouNo)));
            }
            lastItem_ = kouNo;
        }
    }
    void grid(std::size_t number, const std::vector<GridColumn>& columns) {
        place(number, Grid, "明細の列の設定");
        if (columns.empty()) {
            survey_.add(RecordFormatError(number, "明細の列の設定がありません").what());
        } else if (gridRunEnded_) {
            survey_.add(MisplacedRecordFinding(number, "明細の列の設定の最後のレコードの後の列の設定"));
        }
        gridRunEnded_ = columns.size() < kGridColumnsPerRecord;
        // One finding a record: a repeated record repeats all its columns.
        std::optional<std::string> back, twice;
        for (const GridColumn& c : columns) {
            const std::string pattern = "明細の列の設定 " + std::to_string(c.pattern);
            if (c.pattern < gridPattern_ && !back) {
                back = pattern;
            }
            gridPattern_ = c.pattern;
            if (!gridFields_.insert({c.pattern, c.fieldName}).second && !twice) {
                twice = pattern + " の列 " + c.fieldName;
            }
        }
        if (back) {
            survey_.add(MisplacedRecordFinding(number, *back));
        }
        if (twice) {
            survey_.add(RepeatedRecordFinding(number, *twice));
        }
    }
    // A URL record: every line it names was read before it, and gets its address once.
    void url(std::size_t number, const std::vector<UrlEntry>& entries) {
        place(number, Lines, "リンク先");
        const bool named =
            !entries.empty() && std::all_of(entries.begin(), entries.end(),
                                            [](const UrlEntry& e) { return e.fieldName == "fURL"; });
        if (!named) {
            survey_.add(RecordFormatError(number, "リンク先のレコードの形ではありません").what());
            return;
        }
        if (urlRunEnded_) {
            survey_.add(MisplacedRecordFinding(number, "リンク先の最後のレコードの後のリンク先"));
        }
        urlRunEnded_ = entries.size() < 2;
        for (const UrlEntry& e : entries) {
            const std::pair key{static_cast<int>(e.kouNo), static_cast<int>(e.gyoNo)};
            const std::string what = LineWhat(key.first, key.second) + " のリンク先";
            if (!lines_.contains(key)) {
                survey_.add(MisplacedRecordFinding(number, what));
            } else if (!linked_.insert(key).second) {
                survey_.add(RepeatedRecordFinding(number, what));
            }
        }
    }
    void memo(std::size_t number) { place(number, Memo, "メモ"); }
    void report(std::size_t number) { place(number, Reports, "埋め込まれたレポート"); }

private:
    DamageSurvey& survey_;
    Stage stage_ = Cover;
    std::optional<std::pair<int, int>> lastLine_;
    std::set<std::pair<int, int>> lines_, linked_;
    std::optional<int> lastItem_;
    bool itemRunEnded_ = false;
    bool gridRunEnded_ = false;
    int gridPattern_ = std::numeric_limits<int>::min();
    std::set<std::pair<int, std::string>> gridFields_;
    bool urlRunEnded_ = false;
};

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

bool isWindowKey(std::string_view key) {
    return key.substr(0, 6) == "FrmMis";
}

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

void WriteLineRecords(RecordSink& out, db::Table& header, db::Table& lines, const LineWriter& writeLine,
                      bool attachments) {
    rangeToKey(lines, headerKey(header));
    std::optional<UrlEntry> pending;
    for (lines.first(); !lines.eof(); lines.next()) {
        if (lines.field("fHinCD").asString().empty() || !writeLine(out, lines) || !attachments) {
            continue;
        }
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
    if (pending) {
        put(out, encodeUrl(*pending, nullptr));
    }
}

// A layout name that is not a plain file name is not looked up: it could name a file outside the
// report folder.
void WriteReportLayouts(RecordSink& out, db::Table& header, const std::string& repDir) {
    static constexpr std::string_view extensions[] = {".rp5", ".rp4", ".rp2", ".mrp"};
    WriteReportLayouts(out, header, repDir, extensions);
}

void WriteReportLayouts(RecordSink& out, db::Table& header, const std::string& repDir,
                        std::span<const std::string_view> extensions) {
    if (repDir.empty()) {
        return;
    }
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
            if (auto found = os::findFile(repDir, name + std::string(ext))) {
                WriteReportFileChunks(out, *found);
                break;
            }
        }
    }
}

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
    for (std::size_t at = 0; at < columns.size(); at += kGridColumnsPerRecord) {
        put(out,
            encodeGridColumns(columns.subspan(at, std::min(kGridColumnsPerRecord, columns.size() - at))));
    }
}

std::vector<GridColumn> StoredGridColumns(const WorkTables& tables, std::string_view key) {
    auto grid = openTable(tables, core::tablefile::M7Grid);
    rangeToKey(*grid, std::string(key));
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

    ReplacingFileWriter out(path, kMi6RecordSize);
    WriteCoverRecord(out, *header, options.window);
    WriteTermsRecord(out, *header);
    WriteTotalsRecord(out, *header);
    WriteLineRecords(out, *header, *lines, level);
    WriteItemRecords(out, *header, *items);
    WriteStoredGridRecords(out, tables, key);
    if (level > 2) {
        WriteMemoRecords(out, tables, key);
    }
    WriteReportLayouts(out, *header, options.repDir);
    out.commit();
}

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
    // Everything the file adds under the key is one transaction: a read that fails halfway leaves
    // none of its rows behind. The loader's table objects close before the transaction ends.
    db::Transaction transaction(tables.session.database(tables.database));
    int result = 0;
    DamageSurvey survey(path,
                        {.rootWritten = true, .linesBeforeItems = true, .oldUnlinkedParent = std::nullopt});
    AttachmentSurvey attachments(survey);
    Mi6Placement placement(survey);
    std::optional<int> unreadVersion;
    {
        Mi6RowLoader rows(tables, std::string(key));
        const bool keepsGrid = isWindowKey(key);
        Mi6Record r;
        std::vector<FieldValues> newItems;
        std::vector<int> newNumbers;
        // Whether the record before was a line of this read: its picture's run follows it.
        bool afterLine = false;
        while (in.next(r.data())) {
            // Counted from the file: a picture's run takes several records in one step.
            const std::size_t number = in.recordCount() - in.remaining();
            const int type = recordType(r);
            const bool lineBefore = std::exchange(afterLine, false);
            try {
                switch (type) {
                    case kCoverRecord: {
                        if (!survey.cover(number)) {
                            break;
                        }
                        placement.place(number, Mi6Placement::Cover, "見積書のヘッダ");
                        rows.appendHeaderRecord(r, coverFields());
                        if (options.window) {
                            const CoverRecord cover = decodeCoverWindow(r);
                            *options.window = {cover.treeHidden, cover.displayPattern};
                        }
                        break;
                    }
                    case kTermsRecord:
                        if (survey.terms(number)) {
                            placement.place(number, Mi6Placement::Terms, "見積書のヘッダの2番目のレコード");
                            rows.setHeaderRecord(r, termsFields(), termsReadValues(r), false);
                        }
                        break;
                    case kTotalsRecord: {
                        if (!survey.totals(number)) {
                            break;
                        }
                        placement.place(number, Mi6Placement::Totals, "見積書の合計とバージョン");
                        if (rows.setHeaderRecord(r, totalsFields(), {{"fPass", path}}, true)) {
                            result = totalsVersion(r);
                            // The callers take 0 to 2 for what a reader says of a file, never for
                            // a version of it.
                            if (result <= kLastReaderResult) {
                                unreadVersion = result;
                            }
                        }
                        break;
                    }
                    case kLineRecord:
                        attachments.line(r);
                        if (rows.ReadLineRecord(r)) {
                            survey.tree().line(int16At(r, 1), static_cast<int>(lineCodeNumber(r)));
                            placement.line(number, int16At(r, 1), int16At(r, 3));
                            afterLine = true;
                        } else {
                            survey.add(RepeatedRecordFinding(number, LineWhat(int16At(r, 1), int16At(r, 3))));
                        }
                        break;
                    case kItemRecord: {
                        newItems.clear();
                        newNumbers.clear();
                        std::vector<FieldValues> slots = decodeItems(r);
                        const std::size_t filled = slots.size();
                        for (FieldValues& item : slots) {
                            const int kouNo = static_cast<int>(integerOf(item, "fKouNo"));
                            if (survey.tree().item(kouNo, static_cast<int>(integerOf(item, "fOKouNo")))) {
                                newNumbers.push_back(kouNo);
                                newItems.push_back(std::move(item));
                            } else {
                                survey.add(RepeatedRecordFinding(number, ItemWhat(kouNo)));
                            }
                        }
                        placement.items(number, newNumbers, filled);
                        rows.appendItems(newItems);
                        break;
                    }
                    case kGridRecord:
                        placement.grid(number, decodeGridColumns(r));
                        if (keepsGrid) {
                            rows.ReadGridRecord(r);
                        }
                        break;
                    case kMemoRecord:
                        if (survey.memoPiece(number, r, decodeMemoPiece(r))) {
                            placement.memo(number);
                            rows.ReadMemoRecord(r);
                        }
                        break;
                    case kUrlRecord: {
                        const std::vector<UrlEntry> entries = decodeUrl(r);
                        placement.url(number, entries);
                        rows.ReadUrlRecord(r);
                        break;
                    }
                    case kChunkRecord: {
                        const std::string tag = decodeChunk(r).tag;
                        if (tag == "jpg") {
                            // A run that does not follow its line belongs to none: it is read
                            // past, and no line takes it.
                            if (!lineBefore) {
                                survey.add(MisplacedRecordFinding(number, "画像"));
                                rows.endLine();
                            }
                            attachments.picture(rows.ReadPictureChunks(r, in));
                        } else if (tag == "rep") {
                            placement.report(number);
                            attachments.report(r);
                        } else {
                            survey.add(UnknownChunkFinding(number));
                        }
                        break;
                    }
                    default:
                        survey.unknownKind(number, type);
                        break;
                }
            } catch (const RecordValueError& e) {
                throw DamagedFileError({path, {RecordFormatError(number, e.what()).what()}});
            }
        }
        rows.finish();
    }
    attachments.finish();
    if (unreadVersion) {
        survey.add(UnreadVersionFinding(*unreadVersion));
    }
    const bool hasTotals = survey.hasTotals();
    const bool hasCover = survey.hasCover();
    settleDamage(survey.finish(in.trailingBytes()), options, hasCover);
    transaction.commit();
    // Asked for the findings of a file whose totals record never came, or whose version word
    // the callers would take for a refusal: it is still this format.
    return hasTotals && !unreadVersion ? result : options.damage != nullptr ? kMi6Version : result;
}

}  // namespace docfiles
