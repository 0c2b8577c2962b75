#include "docfiles/zeio6.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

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

std::int16_t int16At(const Mi6Record& r, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(r[at]) |
                                     (static_cast<unsigned char>(r[at + 1]) << 8));
}

std::string numberList(const std::set<int>& numbers) {
    std::string out;
    for (const int n : numbers) {
        out += (out.empty() ? "" : ", ") + std::to_string(n);
    }
    return out;
}

// What a read has seen of the file's structure, to tell a cut or incomplete file from a whole one.
// The writer's order makes this possible: the header records, then the lines in item order, then
// the items, the grid layouts, the memo and the embedded report layouts.
class Mi6Survey {
public:
    void cover() { cover_ = true; }
    bool hasCover() const { return cover_; }
    void terms() { terms_ = true; }
    void totals() { totals_ = true; }
    void line(const Mi6Record& r) {
        const int item = int16At(r, 1);
        linesOf_.insert(item);
        lastLineItem_ = item;
        lastLineNumber_ = int16At(r, 3);
        const auto code = static_cast<int>(lineCodeNumber(r));  // four bytes in the record
        if (core::IsLinkCode(code)) {
            linked_.insert(code);
        }
    }
    void items(const Mi6Record& r) {
        ++itemRecords_;
        for (std::size_t s = 0; s < kItemsPerRecord; ++s) {
            const int item = int16At(r, 1 + 2 * s);
            if (s > 0 && item == 0) {
                break;
            }
            items_.insert(item);
            const int parent = int16At(r, 10 + 2 * s);
            // A parent outside the item numbers (1000) means "not linked"; item 0, the estimate
            // itself, has none.
            if (item != 0 && parent != item && (parent == 0 || core::IsLinkCode(parent))) {
                parents_.insert(parent);
            }
        }
    }
    // The "jpg" run read after the last line.
    void picture(bool whole) {
        if (!whole) {
            cutPictures_.emplace_back(lastLineItem_, lastLineNumber_);
        }
    }
    // A "rep" chunk: the first of a run carries the name and the file's size.
    void report(const Mi6Record& r) {
        const Chunk chunk = decodeChunk(r);
        if (reportLeft_ <= 0) {
            const std::size_t n = static_cast<unsigned char>(chunk.data[0]);
            reportName_ = text::fromSjis(std::string(chunk.data.substr(1, n)));
            const std::int64_t room =
                static_cast<std::int64_t>(kChunkDataSize) - 1 - static_cast<std::int64_t>(n);
            reportLeft_ = static_cast<std::int64_t>(chunk.size) - std::min<std::int64_t>(room, chunk.size);
            return;
        }
        reportLeft_ -= std::min<std::int64_t>(reportLeft_, kChunkDataSize);
    }

    FileDamage damage(std::size_t trailingBytes) const {
        FileDamage d;
        if (trailingBytes > 0) {
            d.findings.emplace_back(kCutShortMessage);
        }
        if (!cover_) {
            d.findings.emplace_back(kNoHeaderMessage);
        }
        if (!terms_) {
            d.findings.emplace_back(kNoTermsMessage);
        }
        if (!totals_) {
            d.findings.emplace_back(kNoTotalsMessage);
        }
        if (itemRecords_ == 0 && !linesOf_.empty()) {
            // Every line belongs to an item, whose record comes after the lines.
            d.findings.emplace_back(kNoItemsMessage);
            // The lines come in item order before the items: a linked item after the last line
            // read had its lines still to come.
            std::set<int> unread;
            for (const int item : linked_) {
                if (item > lastLineItem_ && !linesOf_.contains(item)) {
                    unread.insert(item);
                }
            }
            if (!unread.empty()) {
                d.findings.push_back("工事項目 " + numberList(unread) + " の明細がありません");
            }
        } else if (itemRecords_ > 0) {
            std::set<int> missing;
            for (const std::set<int>* named : {&linesOf_, &linked_, &parents_}) {
                for (const int item : *named) {
                    if (!items_.contains(item)) {
                        missing.insert(item);
                    }
                }
            }
            if (!missing.empty()) {
                d.findings.push_back("工事項目 " + numberList(missing) + " のレコードがありません");
            }
        }
        for (const auto& [item, line] : cutPictures_) {
            d.findings.push_back("工事項目 " + std::to_string(item) + " の " + std::to_string(line) +
                                 " 行目の画像が途中で切れています");
        }
        if (reportLeft_ > 0) {
            d.findings.push_back("埋め込まれたレポート " + reportName_ + " が途中で切れています");
        }
        return d;
    }

private:
    bool cover_ = false, terms_ = false, totals_ = false;
    std::size_t itemRecords_ = 0;
    std::set<int> items_, linesOf_, linked_, parents_;
    int lastLineItem_ = -1;
    int lastLineNumber_ = 0;
    std::vector<std::pair<int, int>> cutPictures_;
    std::int64_t reportLeft_ = 0;
    std::string reportName_;
};

}  // namespace

std::string FileDamage::text() const {
    std::string out;
    for (const std::string& f : findings) {
        out += (out.empty() ? "" : "\r\n") + f;
    }
    return out;
}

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
                const FileWarning& warn, Mi6WindowState* window, FileDamage* damage) {
    RecordFileReader in(path, kMi6RecordSize);
    if (in.recordCount() == 0) {
        if (warn) {
            warn(kNotOurFileMessage);
        }
        return 1;
    }
    // Everything the file adds under the key is one transaction: a read that fails halfway leaves
    // none of its rows behind. The loader's table objects close before the transaction ends.
    db::Transaction transaction(tables.session.database(tables.database));
    int result = 0;
    Mi6Survey survey;
    {
        Mi6RowLoader rows(tables, std::string(key));
        const bool keepsGrid = isWindowKey(key);
        Mi6Record r;
        for (std::size_t number = 1; in.next(r.data()); ++number) {
            try {
                switch (recordType(r)) {
                    case kCoverRecord: {
                        survey.cover();
                        CoverRecord cover = decodeCover(r);
                        rows.appendHeader(cover.fields);
                        if (window) {
                            *window = {cover.treeHidden, cover.displayPattern};
                        }
                        break;
                    }
                    case kTermsRecord:
                        survey.terms();
                        rows.setHeader(decodeTerms(r), false);
                        break;
                    case kTotalsRecord: {
                        survey.totals();
                        TotalsRecord totals = decodeTotals(r);
                        totals.fields["fPass"] = path;
                        if (rows.setHeader(totals.fields, true)) {
                            result = totals.version;
                        }
                        break;
                    }
                    case kLineRecord:
                        survey.line(r);
                        rows.ReadLineRecord(r);
                        break;
                    case kItemRecord:
                        survey.items(r);
                        rows.ReadItemRecord(r);
                        break;
                    case kGridRecord:
                        if (keepsGrid) {
                            rows.ReadGridRecord(r);
                        }
                        break;
                    case kMemoRecord:
                        rows.ReadMemoRecord(r);
                        break;
                    case kUrlRecord:
                        rows.ReadUrlRecord(r);
                        break;
                    case kChunkRecord: {
                        const std::string tag = decodeChunk(r).tag;
                        if (tag == "jpg") {
                            survey.picture(rows.ReadPictureChunks(r, in));
                        } else if (tag == "rep") {
                            survey.report(r);
                        }
                        break;
                    }
                    default:
                        break;
                }
            } catch (const RecordValueError& e) {
                throw RecordFormatError(number, e.what());
            }
        }
        rows.finish();
    }
    FileDamage found = survey.damage(in.trailingBytes());
    // Without header record A there is no estimate to open; other damage is the caller's to weigh
    // when it asks for the findings.
    if (found.damaged() && (damage == nullptr || !survey.hasCover())) {
        throw Mi6FormatError(found.text());
    }
    transaction.commit();
    if (damage != nullptr) {
        *damage = std::move(found);
    }
    return result;
}

Mi6FormatError RecordFormatError(std::size_t number, std::string_view what) {
    return Mi6FormatError("ファイルの " + std::to_string(number) +
                          " 番目のレコードが正しくありません: " + std::string(what));
}

}  // namespace docfiles
