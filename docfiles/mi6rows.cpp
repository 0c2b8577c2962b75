#include "docfiles/mi6rows.h"

#include <algorithm>
#include <type_traits>

#include "core/schema.h"
#include "platform/db/session.h"
#include "platform/text/cp932.h"

namespace docfiles {

FieldValue readField(const db::Field& field) {
    if (field.isNull()) {
        return {};
    }
    switch (field.category()) {
        case db::FieldCategory::Text:
            return field.asString();
        case db::FieldCategory::Integer:
            return field.asLargeInt();
        case db::FieldCategory::Float:
        case db::FieldCategory::DateTime:
            return field.asFloat();
        case db::FieldCategory::Logical:
            return field.asBool();
        case db::FieldCategory::Binary:
            return field.asBlob();
    }
    return {};
}

FieldValues readFields(db::Table& table, std::span<const RecordField> layout) {
    FieldValues values;
    for (const auto& f : layout) {
        if (db::Field field = table.findField(f.name)) {
            values.emplace(f.name, readField(field));
        }
    }
    return values;
}

void storeField(const db::Field& field, const FieldValue& value) {
    std::visit(
        [&field](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                field.clear();
            } else if constexpr (std::is_same_v<T, bool>) {
                field.setBool(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                field.setInteger(v);
            } else if constexpr (std::is_same_v<T, double>) {
                field.setFloat(v);
            } else {
                field.setString(v);
            }
        },
        value);
}

void storeFields(db::Table& table, const FieldValues& values) {
    for (const auto& [name, value] : values) {
        storeField(table.field(name), value);
    }
}

Mi6RowLoader::Mi6RowLoader(const WorkTables& tables, std::string key)
    : tables_(tables), key_(std::move(key)) {}

Mi6RowLoader::~Mi6RowLoader() = default;

db::Table& Mi6RowLoader::open(std::unique_ptr<db::Table>& table, std::string_view name) {
    if (!table) {
        table = std::make_unique<db::Table>(tables_.session, tables_.database, std::string(name));
        table->open();
    }
    return *table;
}

db::Table& Mi6RowLoader::headerTable() {
    return open(header_, core::tablefile::M8KENMEI);
}
db::Table& Mi6RowLoader::lineTable() {
    return open(lines_, core::tablefile::M8MEISAI);
}
db::Table& Mi6RowLoader::itemTable() {
    return open(items_, core::tablefile::M8KBN);
}
db::Table& Mi6RowLoader::memoTable() {
    return open(memo_, core::tablefile::M6memo);
}
db::Table& Mi6RowLoader::gridTable() {
    return open(grid_, core::tablefile::M7Grid);
}

void Mi6RowLoader::appendHeader(const FieldValues& fields) {
    if (headerAppended_) {
        throw Mi6FormatError("ファイルの内容が正しくありません（見出しが二つあります）");
    }
    db::Table& t = headerTable();
    t.append();
    t.field("fMisNo").setString(key_);
    storeFields(t, fields);
    headerAppended_ = true;
}

bool Mi6RowLoader::setHeader(const FieldValues& fields, bool post) {
    if (!headerAppended_) {
        return false;
    }
    db::Table& t = headerTable();
    if (t.state() == db::TableState::Browse) {
        if (!t.findKey({db::Value(key_)})) {
            throw Mi6FormatError("見出しが見つかりません: " + key_);
        }
        t.edit();
    }
    storeFields(t, fields);
    if (post) {
        t.post();
    }
    return true;
}

void Mi6RowLoader::finish() {
    if (header_ && header_->state() == db::TableState::Insert) {
        header_->post();
    }
}

void Mi6RowLoader::ReadLineRecord(const Mi6Record& record) {
    FieldValues row = decodeLine(record);
    db::Table& t = lineTable();
    t.append();
    t.field("fMisNo").setString(key_);
    storeFields(t, row);
    t.post();
    lastLine_ = LineKey{toInteger(row["fKouNo"], "fKouNo"), toInteger(row["fGyoNo"], "fGyoNo")};
}

void Mi6RowLoader::ReadItemRecord(const Mi6Record& record) {
    db::Table& t = itemTable();
    for (const FieldValues& row : decodeItems(record)) {
        t.append();
        t.field("fMisNo").setString(key_);
        storeFields(t, row);
        t.post();
    }
}

void Mi6RowLoader::ReadPictureChunks(const Mi6Record& first, RecordSource& in) {
    Chunk chunk = decodeChunk(first);
    const std::size_t size = chunk.size > 0 ? static_cast<std::size_t>(chunk.size) : 0;
    // Grows only by the bytes actually read, so a damaged size cannot make it allocate more than
    // the file holds.
    std::string picture(chunk.data.substr(0, std::min(size, kChunkDataSize)));
    Mi6Record next;
    while (picture.size() < size && in.next(next.data())) {
        Chunk more = decodeChunk(next);
        if (recordType(next) != kChunkRecord || more.tag != "jpg") {
            in.putBack();
            break;
        }
        picture.append(more.data.substr(0, std::min(size - picture.size(), kChunkDataSize)));
    }
    if (!lastLine_) {
        return;  // no line of this read to carry it
    }
    db::Table& t = lineTable();
    if (t.findKey({db::Value(key_), db::Value(lastLine_->kouNo), db::Value(lastLine_->gyoNo)})) {
        t.edit();
        t.field("fImage").setBlob(picture);
        t.post();
    }
}

void Mi6RowLoader::ReadUrlRecord(const Mi6Record& record) {
    db::Table& t = lineTable();
    for (const UrlEntry& e : decodeUrl(record)) {
        // Only the link address: a name from the file never chooses another field of the line.
        if (e.fieldName != "fURL") {
            continue;
        }
        if (t.findKey({db::Value(key_), db::Value(e.kouNo), db::Value(e.gyoNo)})) {
            t.edit();
            t.field("fURL").setString(e.address);
            t.post();
        }
    }
}

void Mi6RowLoader::deleteGridRows(int pattern, int from) {
    db::Table& t = gridTable();
    for (int n = from; t.findKey({db::Value(key_), db::Value(pattern), db::Value(n)}); ++n) {
        t.del();
    }
}

void Mi6RowLoader::ReadGridRecord(const Mi6Record& record) {
    db::Table& t = gridTable();
    for (const GridColumn& col : decodeGridColumns(record)) {
        if (col.pattern != gridPattern_) {
            deleteGridRows(gridPattern_, gridColumn_);
            gridPattern_ = col.pattern;
            gridColumn_ = 1;
        }
        if (t.findKey({db::Value(key_), db::Value(gridPattern_), db::Value(gridColumn_)})) {
            t.edit();
        } else {
            t.append();
            t.field("fMisNo").setString(key_);
            t.field("fPHyo").setInteger(gridPattern_);
            t.field("fNo").setInteger(gridColumn_);
        }
        t.field("fFldName").setString(col.fieldName);
        t.field("fWidth").setInteger(col.width);
        // The amount column is never read-only.
        t.field("fRead").setBool(col.readOnly && col.fieldName != "fKin");
        t.field("fTAlign").setInteger(col.titleAlign);
        t.post();
        ++gridColumn_;
    }
    deleteGridRows(gridPattern_, gridColumn_);
}

void Mi6RowLoader::ReadMemoRecord(const Mi6Record& record) {
    db::Table& t = memoTable();
    memoBytes_ += decodeMemoPiece(record);
    if (t.findKey({db::Value(key_)})) {
        if (!memoBefore_) {
            memoBefore_ = t.field("fMemo").asString();
        }
        t.edit();
    } else {
        memoBefore_ = std::string();
        t.append();
        t.field("fMisNo").setString(key_);
    }
    // The pieces are joined as bytes first: a piece may end inside a double-byte character.
    t.field("fMemo").setString(*memoBefore_ + text::fromSjis(memoBytes_));
    t.post();
}

}  // namespace docfiles
