#include "docfiles/mi6rows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/money.h"
#include "core/schema.h"
#include "docfiles/valuecaptions.h"
#include "platform/db/errors.h"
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

std::vector<int> layoutColumns(db::Table& table, std::span<const RecordField> layout) {
    std::vector<int> columns;
    columns.reserve(layout.size());
    for (const auto& f : layout) {
        const db::Field field = table.findField(f.name);
        columns.push_back(field ? field.index() : -1);
    }
    return columns;
}

void readFieldsAt(db::Table& table, std::span<const int> columns, std::vector<FieldValue>& values) {
    values.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        values[i] = columns[i] >= 0 ? readField(table.field(columns[i])) : FieldValue();
    }
}

namespace {

// The value as a field setter of its kind takes it (storeField below).
db::Value dbValueOf(const FieldValue& value) {
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return db::Value();
            } else {
                return db::Value(v);
            }
        },
        value);
}

db::Value dbValueOf(FieldValue&& value) {
    if (auto* text = std::get_if<std::string>(&value)) {
        return db::Value(std::move(*text));
    }
    return dbValueOf(std::as_const(value));
}

}  // namespace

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

namespace {

// A real beyond the money range is refused before it reaches a money field.
void checkMoney(std::string_view name, double real) {
    try {
        core::Money::fromReal(real);
    } catch (const core::MoneyRangeError&) {
        throw RecordValueError(ValueCaption(name) + " の値が範囲を超えています");
    }
}

void checkMoney(std::string_view name, const FieldValue& value) {
    if (const double* real = std::get_if<double>(&value)) {
        checkMoney(name, *real);
    }
}

// Where a header's values go: the table's insert or edit buffer through the fields' setters, or a
// row being built by position (the setters' conversions, without the buffer and its events).
class BufferStore {
public:
    explicit BufferStore(db::Table& table) : table_(table) {}
    db::Table& table() const { return table_; }
    bool isNull(int column) const { return table_.field(column).isNull(); }
    void set(int column, db::Value&& value) const { table_.field(column).setValue(std::move(value)); }

private:
    db::Table& table_;
};

class RowStore {
public:
    RowStore(db::Table& table, std::vector<db::Value>& row) : table_(table), row_(row) {}
    db::Table& table() const { return table_; }
    bool isNull(int column) const { return row_[static_cast<std::size_t>(column)].isNull(); }
    void set(int column, db::Value&& value) const {
        row_[static_cast<std::size_t>(column)] = table_.storedValue(column, std::move(value));
    }

private:
    db::Table& table_;
    std::vector<db::Value>& row_;
};

// storeField(field, *decodeField(record, f)) with a money field's check (nothing when decodeField
// gives nothing), without a value made for most of a header's fields: an empty text is the blank
// that "" makes in a field of any kind, and a text is moved in.
// `inserting`: the field is of a row being inserted, on the reader's own table object (no handler
// hears it), where a field still blank needs no blank set.
template <class Store>
void storeDecoded(const Store& store, int column, std::string_view name, std::span<const char> record,
                  const RecordField& f, bool inserting) {
    if (f.kind == SlotKind::Text && isEmptyText(record, f)) {
        if (!inserting || !store.isNull(column)) {
            store.set(column, db::Value());
        }
        return;
    }
    const bool money = store.table().field(column).type() == db::FieldType::Money;
    if (f.kind == SlotKind::Real) {
        const double real = decodeReal(record, f);
        if ((f.flags & kReadNonZero) != 0 && real == 0) {
            return;
        }
        if (money) {
            checkMoney(name, real);
        }
        store.set(column, db::Value(real));
        return;
    }
    std::optional<FieldValue> value = decodeField(record, f);
    if (!value) {
        return;
    }
    if (money) {
        checkMoney(name, *value);
    }
    store.set(column, dbValueOf(std::move(*value)));
}

// storeField(table.field(name), value) with a money field's check, into `store`.
template <class Store>
void storeNamedIn(const Store& store, std::string_view name, const FieldValue& value) {
    const db::Field field = store.table().field(name);
    if (field.type() == db::FieldType::Money) {
        checkMoney(name, value);
    }
    store.set(field.index(), dbValueOf(value));
}

void storeNamed(db::Table& table, std::string_view name, const FieldValue& value) {
    storeNamedIn(BufferStore(table), name, value);
}

}  // namespace

void storeFields(db::Table& table, const FieldValues& values) {
    for (const auto& [name, value] : values) {
        storeNamed(table, name, value);
    }
}

void ZeroNullNumbers(db::Table& table) {
    for (int i = 0; i < table.fieldCount(); ++i) {
        db::Field f = table.field(i);
        if (!f.isNull()) {
            continue;
        }
        switch (f.type()) {
            case db::FieldType::Int16:
            case db::FieldType::Int32:
                f.setInteger(0);
                break;
            case db::FieldType::Float:
            case db::FieldType::Money:
                f.setFloat(0);
                break;
            default:
                break;
        }
    }
}

Mi6RowLoader::Mi6RowLoader(const WorkTables& tables, std::string key, bool zeroNullNumbers, ReadRows rows,
                           ReadTables* kept)
    : tables_(tables),
      key_(std::move(key)),
      zeroNullNumbers_(zeroNullNumbers),
      keepsAll_(rows == ReadRows::All) {
    if (kept != nullptr) {
        if (!kept->tables_) {
            kept->tables_ = std::make_unique<Tables>();
            kept->session_ = &tables.session;
            kept->database_ = tables.database;
        } else if (kept->session_ != &tables.session || kept->database_ != tables.database) {
            throw std::logic_error("the kept tables are of another work folder");
        }
        t_ = kept->tables_.get();
        t_->headerRead = false;
        t_->memoRead = false;
    } else {
        own_ = std::make_unique<Tables>();
        t_ = own_.get();
    }
}

Mi6RowLoader::~Mi6RowLoader() {
    if (own_) {
        return;  // closing the tables cancels a row not posted
    }
    for (const auto* table : {&t_->header, &t_->lines, &t_->items, &t_->memo, &t_->grid}) {
        if (*table &&
            ((*table)->state() == db::TableState::Insert || (*table)->state() == db::TableState::Edit)) {
            (*table)->cancel();
        }
    }
    // An older format's layout is built for its read: a later read's may come at the same address.
    std::erase_if(t_->linePlans, [](const LinePlan& plan) {
        return plan.layout != lineFields().data() || plan.size != lineFields().size();
    });
}

ReadTables::ReadTables() = default;
ReadTables::~ReadTables() = default;

db::Table* ReadTables::headerRow() const {
    return tables_ && tables_->headerRead ? tables_->header.get() : nullptr;
}

db::Table* ReadTables::memoRow() const {
    return tables_ && tables_->memoRead ? tables_->memo.get() : nullptr;
}

void ReadTables::forgetHeaderRow() {
    if (tables_) {
        tables_->headerRead = false;
        tables_->memoRead = false;
    }
}

std::shared_ptr<db::Database> ReadTables::database(const WorkTables& tables) {
    if (!workDatabase_ || workSession_ != &tables.session || workName_ != tables.database) {
        workDatabase_ = tables.session.database(tables.database);
        workSession_ = &tables.session;
        workName_ = tables.database;
    }
    return workDatabase_;
}

db::Table& Mi6RowLoader::open(std::unique_ptr<db::Table>& table, std::string_view name) {
    if (!table) {
        table = std::make_unique<db::Table>(tables_.session, tables_.database, std::string(name));
        table->open();
    }
    return *table;
}

db::Table& Mi6RowLoader::headerTable() {
    return open(t_->header, core::tablefile::M8KENMEI);
}
db::Table& Mi6RowLoader::lineTable() {
    return open(t_->lines, core::tablefile::M8MEISAI);
}
db::Table& Mi6RowLoader::itemTable() {
    return open(t_->items, core::tablefile::M8KBN);
}
db::Table& Mi6RowLoader::memoTable() {
    return open(t_->memo, core::tablefile::M6memo);
}
db::Table& Mi6RowLoader::gridTable() {
    return open(t_->grid, core::tablefile::M7Grid);
}

namespace {

// A header layout's fields in the order of their names, the first position of a name the layout
// repeats: the order in which storeFields stores the values decodeFields gives.
struct NamedField {
    std::string_view name;
    std::size_t field;
};

std::vector<NamedField> fieldsByName(std::span<const RecordField> fields) {
    std::vector<NamedField> named;
    named.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        named.push_back({fields[i].name, i});
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const NamedField& a, const NamedField& b) { return a.name < b.name; });
    named.erase(std::unique(named.begin(), named.end(),
                            [](const NamedField& a, const NamedField& b) { return a.name == b.name; }),
                named.end());
    return named;
}

bool sameLayout(std::span<const RecordField> a, std::span<const RecordField> b) {
    return a.data() == b.data() && a.size() == b.size();
}

// The current format's header layouts, sorted once for the program as a list reads many files.
const std::vector<NamedField>* currentHeaderByName(std::span<const RecordField> fields) {
    static const std::vector<NamedField> cover = fieldsByName(coverFields());
    static const std::vector<NamedField> terms = fieldsByName(termsFields());
    static const std::vector<NamedField> totals = fieldsByName(totalsFields());
    return sameLayout(fields, coverFields())    ? &cover
           : sameLayout(fields, termsFields())  ? &terms
           : sameLayout(fields, totalsFields()) ? &totals
                                                : nullptr;
}

// The table's columns of a header layout's names (in the order of currentHeaderByName), -1 where
// it has none.
std::vector<int> headerColumns(db::Table& table, const std::vector<NamedField>& byName) {
    std::vector<int> columns;
    columns.reserve(byName.size());
    for (const NamedField& named : byName) {
        const db::Field field = table.findField(named.name);
        columns.push_back(field ? field.index() : -1);
    }
    return columns;
}

// storeFields(table, decodeFields(record, fields) with `values` put in), each field decoded where
// its name comes. The reals are checked first, in layout order, as decodeFields refuses them.
// `columns`: the table's columns of a current layout's names (headerColumns), or null.
// `inserting`: `store` holds a row not yet inserted.
template <class Store>
void storeRecordFields(const Store& store, std::span<const char> record, std::span<const RecordField> fields,
                       const FieldValues& values, const std::vector<int>* columns, bool inserting) {
    std::vector<NamedField> own;
    const std::vector<NamedField>* byName = currentHeaderByName(fields);
    if (byName == nullptr) {
        own = fieldsByName(fields);
        byName = &own;
        columns = nullptr;
    }
    auto given = values.begin();
    for (std::size_t at = 0; at < byName->size(); ++at) {
        const NamedField& named = (*byName)[at];
        for (; given != values.end() && std::string_view(given->first) < named.name; ++given) {
            storeNamedIn(store, given->first, given->second);
        }
        if (given != values.end() && std::string_view(given->first) == named.name) {
            storeNamedIn(store, given->first, given->second);
            ++given;
        } else if (columns != nullptr && (*columns)[at] >= 0) {
            storeDecoded(store, (*columns)[at], named.name, record, fields[named.field], inserting);
        } else if (const std::optional<FieldValue> value = decodeField(record, fields[named.field])) {
            storeNamedIn(store, named.name, *value);
        }
    }
    for (; given != values.end(); ++given) {
        storeNamedIn(store, given->first, given->second);
    }
}

// The same into the table's buffer: the loader's own header table, where a row it appends is
// blank and heard by no handler.
void storeRecordFields(db::Table& table, std::span<const char> record, std::span<const RecordField> fields,
                       const FieldValues& values, const std::vector<int>* columns) {
    storeRecordFields(BufferStore(table), record, fields, values, columns,
                      table.state() == db::TableState::Insert);
}

}  // namespace

void Mi6RowLoader::refuseSecondHeader() const {
    if (headerAppended_) {
        throw Mi6FormatError("ファイルの内容が正しくありません（見出しが二つあります）");
    }
}

template <class Store>
void Mi6RowLoader::appendHeaderWith(Store store) {
    refuseSecondHeader();
    db::Table& t = headerTable();
    t.append();
    t.field("fMisNo").setString(key_);
    store(t);
    headerAppended_ = true;
}

template <class Store>
bool Mi6RowLoader::setHeaderWith(bool post, Store store) {
    if (!headerAppended_) {
        return false;
    }
    db::Table& t = headerTable();
    // A record after the one that posted the row (header records out of order) posts it again.
    const bool posted = t.state() == db::TableState::Browse;
    if (posted) {
        if (!t.findKey({db::Value(key_)})) {
            throw Mi6FormatError("見出しが見つかりません: " + key_);
        }
        t.edit();
    }
    store(t);
    if (post || posted) {
        t.post();
    }
    return true;
}

void Mi6RowLoader::appendHeader(const FieldValues& fields) {
    appendHeaderWith([&fields](db::Table& t) { storeFields(t, fields); });
}

bool Mi6RowLoader::setHeader(const FieldValues& fields, bool post) {
    return setHeaderWith(post, [&fields](db::Table& t) { storeFields(t, fields); });
}

const std::vector<int>* Mi6RowLoader::headerColumnsOf(std::span<const RecordField> fields) {
    const std::vector<NamedField>* byName = currentHeaderByName(fields);
    if (byName == nullptr) {
        return nullptr;
    }
    for (const auto& [layout, columns] : t_->headerColumns) {
        if (layout == fields.data()) {
            return &columns;
        }
    }
    t_->headerColumns.emplace_back(fields.data(), headerColumns(headerTable(), *byName));
    return &t_->headerColumns.back().second;
}

void Mi6RowLoader::appendHeaderRecord(std::span<const char> record, std::span<const RecordField> fields) {
    checkReals(record, fields);
    refuseSecondHeader();
    db::Table& t = headerTable();
    const std::vector<int>* columns = headerColumnsOf(fields);
    if (columns == nullptr) {
        appendHeaderWith([&](db::Table& table) { storeRecordFields(table, record, fields, {}, nullptr); });
        return;
    }
    // The current format's header is built by position and inserted whole when it is complete:
    // the same conversions in the same order as through the insert buffer, without the setters'
    // events and the insert begun for a row a list reads by the hundred.
    std::vector<db::Value> row(static_cast<std::size_t>(t.fieldCount()));
    const RowStore store(t, row);
    store.set(t.field("fMisNo").index(), db::Value(key_));
    storeRecordFields(store, record, fields, {}, columns, true);
    pendingHeader_ = std::move(row);
    headerAppended_ = true;
}

bool Mi6RowLoader::setHeaderRecord(std::span<const char> record, std::span<const RecordField> fields,
                                   const FieldValues& values, bool post) {
    checkReals(record, fields);
    if (pendingHeader_) {
        if (const std::vector<int>* columns = headerColumnsOf(fields)) {
            storeRecordFields(RowStore(headerTable(), *pendingHeader_), record, fields, values, columns,
                              true);
            if (post) {
                insertPendingHeader();
            }
            return true;
        }
        // Another layout's record goes through the fields: the row so far into the insert buffer.
        db::Table& t = headerTable();
        t.append();
        t.setBufferValues(std::move(*pendingHeader_));
        pendingHeader_.reset();
    }
    return setHeaderWith(
        post, [&](db::Table& t) { storeRecordFields(t, record, fields, values, headerColumnsOf(fields)); });
}

void Mi6RowLoader::insertPendingHeader() {
    std::vector<db::Value> row = std::move(*pendingHeader_);
    pendingHeader_.reset();
    headerTable().insertStoredRow(std::move(row));
}

void Mi6RowLoader::finish() {
    if (pendingHeader_) {
        insertPendingHeader();
    } else if (t_->header && t_->header->state() == db::TableState::Insert) {
        t_->header->post();
    }
    // A post leaves the row it posted current.
    t_->headerRead = headerAppended_;
    insertPendingLines();
    if (!memoRead_) {
        return;
    }
    db::Table& t = memoTable();
    // The pieces are joined as bytes first: a piece may end inside a double-byte character.
    const std::string memo = text::fromSjis(memoBytes_);
    // The key mostly has no memo yet: its row is inserted without a look first. Only a key that
    // has one already (the key is the memo table's primary key) takes the text after its own.
    t.append();
    t.field("fMisNo").setString(key_);
    t.field("fMemo").setString(memo);
    try {
        t.post();
    } catch (const db::KeyViolation&) {
        t.cancel();
        if (!t.findKey({db::Value(key_)})) {
            throw;
        }
        const std::string before = t.field("fMemo").asString();
        t.edit();
        t.field("fMemo").setString(before + memo);
        t.post();
    }
    t_->memoRead = headerAppended_;
    memoRead_ = false;
    memoBytes_.clear();
}

bool Mi6RowLoader::ReadLineRecord(const Mi6Record& record) {
    return appendLineRecord(record, lineFields());
}

bool Mi6RowLoader::appendLine(const FieldValues& row) {
    // The table's insert buffer converts the values as the row will store them (and refuses a
    // value out of range here, at its record); the row is kept and inserted by finish().
    db::Table& t = lineTable();
    t.append();
    t.field("fMisNo").setString(key_);
    storeFields(t, row);
    return keepPendingLine(t);
}

std::vector<Mi6RowLoader::LineSlot> Mi6RowLoader::slotsByName(std::span<const RecordField> fields) {
    // A sorted vector rather than a map, merged by name (a name the layout repeats keeps its last
    // position).
    std::vector<LineSlot> named;
    named.reserve(fields.size() + 1 + taxLineZeroedFields().size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        named.push_back(LineSlot{.name = fields[i].name, .field = static_cast<int>(i)});
    }
    named.push_back(LineSlot{.name = "fSHin", .codeNumber = true});
    for (std::string_view name : taxLineZeroedFields()) {
        named.push_back(LineSlot{.name = name, .taxZeroed = true});
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const LineSlot& a, const LineSlot& b) { return a.name < b.name; });
    std::vector<LineSlot> slots;
    slots.reserve(named.size());
    for (const LineSlot& one : named) {
        if (slots.empty() || slots.back().name != one.name) {
            slots.push_back(LineSlot{.name = one.name});
        }
        LineSlot& slot = slots.back();
        slot.field = std::max(slot.field, one.field);
        slot.codeNumber = slot.codeNumber || one.codeNumber;
        slot.taxZeroed = slot.taxZeroed || one.taxZeroed;
    }
    return slots;
}

const Mi6RowLoader::LinePlan& Mi6RowLoader::linePlan(std::span<const RecordField> fields) {
    for (const LinePlan& plan : t_->linePlans) {
        if (plan.layout == fields.data() && plan.size == fields.size()) {
            return plan;
        }
    }
    // The current format's layout is sorted once for the program, as a list reads many files;
    // an older format's (built for its read) is sorted for each read.
    static const std::vector<LineSlot> current = slotsByName(lineFields());
    const bool isCurrent = fields.data() == lineFields().data() && fields.size() == lineFields().size();
    LinePlan plan{
        fields.data(), fields.size(), isCurrent ? current : slotsByName(fields), {}, realFields(fields)};
    db::Table& t = lineTable();
    const int kouNo = t.field("fKouNo").index();
    const int gyoNo = t.field("fGyoNo").index();
    for (std::size_t at = 0; at < plan.named.size(); ++at) {
        LineSlot& slot = plan.named[at];
        if (db::Field field = t.findField(slot.name)) {
            slot.column = field.index();
            slot.money = field.type() == db::FieldType::Money;
            slot.real = slot.money || field.type() == db::FieldType::Float;
            slot.text = field.type() == db::FieldType::Text || field.type() == db::FieldType::Memo;
        }
        // A text column stores any text (cut to its width), and a real column any real that
        // checkReals let through; a money column still refuses a real beyond its range.
        const SlotKind kind =
            slot.field >= 0 ? fields[static_cast<std::size_t>(slot.field)].kind : SlotKind::Int;
        const bool textValue = kind == SlotKind::Text || kind == SlotKind::Char || kind == SlotKind::Digits ||
                               kind == SlotKind::NumText;
        const bool takesAny =
            slot.column >= 0 && !slot.codeNumber && slot.field >= 0 &&
            ((slot.text && textValue) || (slot.real && !slot.money && kind == SlotKind::Real));
        const bool key = slot.column == kouNo || slot.column == gyoNo;
        const bool takesEvery = takesAny || slotTakesEveryValue(slot, fields, t);
        slot.wholeKey = key && takesEvery && (kind == SlotKind::Int || kind == SlotKind::Unsigned);
        if (key || !takesEvery) {
            plan.refusable.push_back(at);
        }
    }
    t_->linePlans.push_back(std::move(plan));
    return t_->linePlans.back();
}

namespace {

// True when a column of `type` stores every value the record field can hold without refusal,
// reals taken as already found finite (checkReals, decodeReal).
bool columnTakesEveryValue(const RecordField& f, db::FieldType type) {
    if (f.kind == SlotKind::Int || f.kind == SlotKind::Unsigned) {
        if ((type != db::FieldType::Int16 && type != db::FieldType::Int32) || f.size > 4) {
            return false;
        }
        // Every value of the slot's width is inside the column's range.
        const bool unsignedValue = f.kind == SlotKind::Unsigned || (f.flags & kReadUnsigned) != 0;
        const int bits = static_cast<int>(f.size) * 8 - (unsignedValue ? 0 : 1);
        return bits <= (type == db::FieldType::Int16 ? 15 : 31);
    }
    if (f.kind == SlotKind::Real) {
        // A money column checks its range, an integer column rounds into its own.
        return type == db::FieldType::Float || type == db::FieldType::Date || type == db::FieldType::Time ||
               type == db::FieldType::Timestamp;
    }
    return false;
}

}  // namespace

bool Mi6RowLoader::slotTakesEveryValue(const LineSlot& slot, std::span<const RecordField> fields,
                                       db::Table& lines) {
    if (slot.column < 0) {
        return false;  // storing it throws
    }
    // A tax line's zeroed value: 0 goes into a column of any kind.
    if (slot.field < 0 && !slot.codeNumber) {
        return true;
    }
    const db::FieldType type = lines.field(slot.column).type();
    if (slot.codeNumber) {
        return type == db::FieldType::Int32;  // a 4-byte signed number
    }
    return columnTakesEveryValue(fields[static_cast<std::size_t>(slot.field)], type);
}

bool Mi6RowLoader::itemsPassUnstored() {
    if (keepsAll_) {
        return false;
    }
    if (!t_->itemsTakeAll) {
        db::Table& t = itemTable();
        t_->itemsTakeAll = std::ranges::all_of(itemFields(), [&t](const RecordField& f) {
            const db::Field field = t.findField(f.name);
            return field && columnTakesEveryValue(f, field.type());
        });
    }
    return *t_->itemsTakeAll;
}

std::optional<FieldValue> Mi6RowLoader::slotValue(const LineSlot& slot, std::span<const char> record,
                                                  std::span<const RecordField> fields, bool tax) {
    if (slot.codeNumber) {
        return lineCodeNumber(record);
    }
    if (tax && slot.taxZeroed) {
        return 0.0;
    }
    if (slot.field < 0) {
        return std::nullopt;
    }
    const RecordField& f = fields[static_cast<std::size_t>(slot.field)];
    if (f.kind == SlotKind::Real) {
        const double real = decodeReal(record, f);
        if ((f.flags & kReadNonZero) != 0 && real == 0) {
            return std::nullopt;
        }
        return real;
    }
    if (f.kind == SlotKind::Text && slot.column >= 0 && isEmptyText(record, f)) {
        // Most of a line's texts are empty, and "" is stored as null in a column of any kind.
        return FieldValue();
    }
    return decodeField(record, f);
}

bool Mi6RowLoader::appendLineRecord(std::span<const char> record, std::span<const RecordField> fields) {
    const LinePlan& plan = linePlan(fields);
    // Refused first in layout order, as decodeLineFields refuses: a record with two bad values is
    // refused for the same one. Each field is then decoded where its slot comes.
    checkReals(record, plan.reals);
    const bool tax = isTaxLine(record);
    db::Table& t = lineTable();
    const LineColumns& columns = lineColumns();
    if (!keepsAll_) {
        return checkLineRecord(plan, record, fields, tax);
    }
    // Built by position rather than through the table's insert buffer: the same conversions, in
    // the same order, without an insert begun and cancelled per line.
    std::vector<db::Value> row(static_cast<std::size_t>(columns.count));
    row[static_cast<std::size_t>(columns.key)] = t.storedValue(columns.key, db::Value(key_));
    for (const LineSlot& slot : plan.named) {
        std::optional<FieldValue> value = slotValue(slot, record, fields, tax);
        if (!value) {
            continue;
        }
        if (std::holds_alternative<std::monostate>(*value)) {
            row[static_cast<std::size_t>(slot.column)] = db::Value();
            continue;
        }
        if (slot.column < 0) {
            t.field(slot.name);  // throws: the line table has no such field
        }
        if (slot.money) {
            checkMoney(slot.name, *value);
        }
        // Most of a line is reals: stored as the setter would store them, without its dispatch.
        if (const double* real = std::get_if<double>(&*value); real && slot.real && std::isfinite(*real)) {
            row[static_cast<std::size_t>(slot.column)] = db::Value(*real);
            continue;
        }
        row[static_cast<std::size_t>(slot.column)] = t.storedValue(slot.column, dbValueOf(std::move(*value)));
    }
    return keepPendingRow(std::move(row));
}

bool Mi6RowLoader::checkLineRecord(const LinePlan& plan, std::span<const char> record,
                                   std::span<const RecordField> fields, bool tax) {
    db::Table& t = lineTable();
    const LineColumns& columns = lineColumns();
    // Only the slots whose value the line table could refuse are decoded, in the order in which
    // appendLineRecord stores them, so that the first value refused is the same; the others (a
    // text into a text column, a real already checked into a real column) take any value.
    db::Value kouNo, gyoNo;
    for (const std::size_t at : plan.refusable) {
        const LineSlot& slot = plan.named[at];
        std::optional<FieldValue> value = slotValue(slot, record, fields, tax);
        if (!value || std::holds_alternative<std::monostate>(*value)) {
            continue;
        }
        if (slot.column < 0) {
            t.field(slot.name);  // throws: the line table has no such field
        }
        if (slot.money) {
            checkMoney(slot.name, *value);
        }
        db::Value stored;
        if (const std::int64_t* number = std::get_if<std::int64_t>(&*value); number && slot.wholeKey) {
            stored = db::Value(*number);
        } else if (const double* real = std::get_if<double>(&*value);
                   real && slot.real && std::isfinite(*real)) {
            stored = db::Value(*real);
        } else {
            stored = t.storedValue(slot.column, dbValueOf(std::move(*value)));
        }
        if (slot.column == columns.kouNo) {
            kouNo = std::move(stored);
        } else if (slot.column == columns.gyoNo) {
            gyoNo = std::move(stored);
        }
    }
    return keepLineKey(kouNo, gyoNo);
}

const Mi6RowLoader::LineColumns& Mi6RowLoader::lineColumns() {
    if (t_->lineColumns) {
        return *t_->lineColumns;
    }
    db::Table& t = lineTable();
    LineColumns c;
    c.count = t.fieldCount();
    c.key = t.field("fMisNo").index();
    c.kouNo = t.field("fKouNo").index();
    c.gyoNo = t.field("fGyoNo").index();
    for (int i = 0; i < c.count; ++i) {
        switch (t.field(i).type()) {
            case db::FieldType::Int16:
            case db::FieldType::Int32:
                c.zeros.emplace_back(i, t.storedValue(i, db::Value(std::int64_t{0})));
                break;
            case db::FieldType::Float:
            case db::FieldType::Money:
                c.zeros.emplace_back(i, t.storedValue(i, db::Value(0.0)));
                break;
            default:
                break;
        }
    }
    t_->lineColumns = std::move(c);
    return *t_->lineColumns;
}

bool Mi6RowLoader::keepPendingRow(std::vector<db::Value>&& row) {
    const LineColumns& columns = lineColumns();
    if (zeroNullNumbers_) {
        for (const auto& [column, zero] : columns.zeros) {
            if (row[static_cast<std::size_t>(column)].isNull()) {
                row[static_cast<std::size_t>(column)] = zero;
            }
        }
    }
    if (!keepLineKey(row[static_cast<std::size_t>(columns.kouNo)],
                     row[static_cast<std::size_t>(columns.gyoNo)])) {
        return false;
    }
    pendingLines_.back().values = std::move(row);
    return true;
}

bool Mi6RowLoader::keepLineKey(const db::Value& kouNo, const db::Value& gyoNo) {
    const LineColumns& columns = lineColumns();
    db::Table& t = lineTable();
    // A null number reads as 0, as ZeroNullNumbers would make it.
    const LineKey key{t.storedInteger(columns.kouNo, kouNo), t.storedInteger(columns.gyoNo, gyoNo)};
    if (!keepsAll_) {
        // Only the keys are kept; the lines of a file mostly come in the order of their keys.
        const std::pair number{key.kouNo, key.gyoNo};
        const auto at = keysRead_.empty() || keysRead_.back() < number
                            ? keysRead_.end()
                            : std::lower_bound(keysRead_.begin(), keysRead_.end(), number);
        if (at != keysRead_.end() && *at == number) {
            lastLine_.reset();
            return false;
        }
        keysRead_.insert(at, number);
        lastLine_ = key;
        return true;
    }
    if (!pendingByKey_.emplace(std::pair{key.kouNo, key.gyoNo}, pendingLines_.size()).second) {
        // A picture that follows the repeat belongs to no line of this read.
        lastLine_.reset();
        return false;
    }
    pendingLines_.emplace_back();
    lastLine_ = key;
    return true;
}

bool Mi6RowLoader::keepPendingLine(db::Table& t) {
    if (zeroNullNumbers_) {
        ZeroNullNumbers(t);
    }
    const LineKey key{t.field("fKouNo").asLargeInt(), t.field("fGyoNo").asLargeInt()};
    if (!pendingByKey_.emplace(std::pair{key.kouNo, key.gyoNo}, pendingLines_.size()).second) {
        t.cancel();
        // A picture that follows the repeat belongs to no line of this read.
        lastLine_.reset();
        return false;
    }
    PendingLine line;
    line.values = t.takeInsertValues();
    pendingLines_.push_back(std::move(line));
    lastLine_ = key;
    return true;
}

Mi6RowLoader::PendingLine* Mi6RowLoader::pendingLine(std::int64_t kouNo, std::int64_t gyoNo) {
    const auto it = pendingByKey_.find({kouNo, gyoNo});
    return it == pendingByKey_.end() ? nullptr : &pendingLines_[it->second];
}

void Mi6RowLoader::insertPendingLines() {
    if (pendingLines_.empty() && keysRead_.empty()) {
        return;
    }
    if (!keepsAll_) {
        pendingLines_.clear();
        pendingByKey_.clear();
        keysRead_.clear();
        return;
    }
    db::Table& t = lineTable();
    const int image = t.field("fImage").index();
    const int url = t.field("fURL").index();
    for (PendingLine& line : pendingLines_) {
        // The values were converted when the line was read: they go in as stored, with the
        // picture and the address converted as their setters would.
        if (line.picture) {
            line.values[static_cast<std::size_t>(image)] =
                t.storedValue(image, db::Value(std::move(*line.picture)));
        }
        if (line.url) {
            line.values[static_cast<std::size_t>(url)] = t.storedValue(url, db::Value(std::move(*line.url)));
        }
        t.insertStoredRow(std::move(line.values));
    }
    pendingLines_.clear();
    pendingByKey_.clear();
}

void Mi6RowLoader::ReadItemRecord(const Mi6Record& record) {
    appendItems(decodeItems(record));
}

void Mi6RowLoader::appendItems(const std::vector<FieldValues>& rows) {
    db::Table& t = itemTable();
    for (const FieldValues& row : rows) {
        t.append();
        t.field("fMisNo").setString(key_);
        storeFields(t, row);
        if (zeroNullNumbers_) {
            ZeroNullNumbers(t);
        }
        if (keepsAll_) {
            t.post();
        } else {
            t.cancel();  // its values were refused or taken as an item's would be
        }
    }
}

bool Mi6RowLoader::ReadPictureChunks(const Mi6Record& first, RecordSource& in) {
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
    const bool whole = picture.size() >= size;
    if (!lastLine_ || !keepsAll_) {
        return whole;  // no line of this read to carry it
    }
    if (PendingLine* line = pendingLine(lastLine_->kouNo, lastLine_->gyoNo)) {
        line->picture = std::move(picture);
    }
    return whole;
}

void Mi6RowLoader::ReadUrlRecord(const Mi6Record& record) {
    db::Table& t = lineTable();
    for (const UrlEntry& e : decodeUrl(record)) {
        // Only the link address: a name from the file never chooses another field of the line.
        if (e.fieldName != "fURL") {
            continue;
        }
        if (PendingLine* line = pendingLine(e.kouNo, e.gyoNo)) {
            line->url = e.address;
        } else if (keepsAll_ && t.findKey({db::Value(key_), db::Value(e.kouNo), db::Value(e.gyoNo)})) {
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

bool Mi6RowLoader::deleteGridRow(int pattern, int number) {
    db::Table& t = gridTable();
    if (!t.findKey({db::Value(key_), db::Value(pattern), db::Value(number)})) {
        return false;
    }
    t.del();
    return true;
}

void Mi6RowLoader::ReadGridRecord(const Mi6Record& record) {
    storeGridColumns(decodeGridColumns(record));
}

void Mi6RowLoader::storeGridColumns(const std::vector<GridColumn>& columns, GridTrim trim) {
    if (!keepsAll_) {
        return;
    }
    db::Table& t = gridTable();
    for (const GridColumn& col : columns) {
        if (col.pattern != gridPattern_) {
            if (trim == GridTrim::Rest) {
                deleteGridRows(gridPattern_, gridColumn_);
            } else {
                deleteGridRow(gridPattern_, gridColumn_);
            }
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
    if (trim == GridTrim::Rest) {
        deleteGridRows(gridPattern_, gridColumn_);
    } else if (deleteGridRow(gridPattern_, gridColumn_)) {
        // Only a row taken out moves the number on; otherwise the next record's columns follow
        // on without a gap.
        ++gridColumn_;
    }
}

void Mi6RowLoader::ReadMemoRecord(std::span<const char> record) {
    memoBytes_ += decodeMemoPiece(record);
    memoRead_ = true;
}

void ReadChunkRecord(RecordTableCheck& check, std::size_t number, const Mi6Record& record, Mi6RowLoader& rows,
                     RecordSource& in) {
    switch (check.chunk(number, record)) {
        case RecordTableCheck::ChunkUse::LostPicture:
            rows.endLine();
            [[fallthrough]];
        case RecordTableCheck::ChunkUse::Picture:
            check.picture(rows.ReadPictureChunks(record, in));
            break;
        case RecordTableCheck::ChunkUse::Report:
        case RecordTableCheck::ChunkUse::None:
            break;
    }
}

}  // namespace docfiles
