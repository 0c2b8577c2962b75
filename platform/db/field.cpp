#include "platform/db/field.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/db/convert.h"
#include "platform/db/tableimpl.h"
#include "platform/text/ascii.h"

namespace db {

void Table::Impl::setField(int c, const Value& v) {
    requireEditing(c);
    setStored(c, convert::toStored(col(c), v));
}

void Table::Impl::setField(int c, Value&& v) {
    requireEditing(c);
    setStored(c, convert::toStored(col(c), std::move(v)));
}

void Table::Impl::setStored(int c, Value&& stored) {
    auto uc = static_cast<std::size_t>(c);
    if (FieldEvents* ev = events[uc]; ev && ev->onValidate) {
        // A refusal puts the value back as it was.
        Value old = value(c);
        char oldChanged = changed[uc];
        buf[uc] = std::move(stored);
        changed[uc] = 1;
        try {
            ev->onValidate(Field(self, c));
        } catch (...) {
            buf[uc] = std::move(old);
            changed[uc] = oldChanged;
            throw;
        }
    } else {
        buf[uc] = std::move(stored);
        changed[uc] = 1;
    }
    modified = true;
    notify(Notify::FieldChanged, Field(self, c));
}

// --- fields -----------------------------------------------------------------------------------

int Table::fieldCount() const {
    d_->requireOpen();
    return d_->ncols;
}

namespace {

[[noreturn]] void throwNoField(std::string_view name, const std::string& table) {
    throw Error("フィールドが見つかりません: " + std::string(name) + " (" + table + ")");
}

}  // namespace

Field Table::field(std::string_view name) {
    // A walk asks for the same few names on every row: they are found here, and the rest (the
    // first ask, a long name, a closed table, an unknown field) out of line.
    const Impl& d = *d_;
    if (d.state != TableState::Inactive) [[likely]] {
        const int c = d.rememberedColumn(name);
        if (c >= 0) [[likely]]
            return Field(this, c);
    }
    return fieldNotRemembered(name);
}

Field Table::fieldNotRemembered(std::string_view name) {
    Impl& d = *d_;
    d.requireOpen();
    const int c = d.findColumnCached(name);
    if (c < 0) [[unlikely]]
        throwNoField(name, d.tableName);
    return Field(this, c);
}

Field Table::field(int index) {
    Impl& d = *d_;
    d.requireOpen();
    if (index < 0 || index >= d.ncols)
        throw Error("フィールドの位置が範囲外です: " + std::to_string(index) + " (" + d.tableName + ")");
    return Field(this, index);
}

Field Table::findField(std::string_view name) {
    Impl& d = *d_;
    d.requireOpen();
    int c = d.info->findColumn(name);
    return c < 0 ? Field() : Field(this, c);
}

FieldEvents& Table::fieldEvents(std::string_view name) {
    Impl& d = *d_;
    int c = -1;
    if (d.state != TableState::Inactive) {
        c = d.info->findColumn(name);
        if (c < 0)
            throw Error("フィールドが見つかりません: " + std::string(name) + " (" + d.tableName + ")");
    }
    std::string key = text::lowerAscii(name);
    FieldEvents& ev = d.eventsByName[key];
    if (c >= 0)
        d.events[static_cast<std::size_t>(c)] = &ev;
    return ev;
}

// --- Field ------------------------------------------------------------------------------------

const std::string& Field::name() const {
    table_->d_->requireOpen();
    return table_->d_->col(index_).name;
}

FieldType Field::type() const {
    table_->d_->requireOpen();
    return table_->d_->col(index_).type;
}

int Field::size() const {
    table_->d_->requireOpen();
    return table_->d_->col(index_).size;
}

bool Field::isNull() const {
    return table_->d_->value(index_).isNull();
}
Value Field::value() const {
    return table_->d_->value(index_);
}

std::string Field::asString() const {
    auto& d = *table_->d_;
    const Value& v = d.value(index_);
    if (v.isText())
        return v.text();  // what the conversion gives a text of any field
    return convert::asString(d.col(index_), v);
}

int Field::asInteger() const {
    auto& d = *table_->d_;
    std::int64_t v = convert::asInteger(d.col(index_), d.value(index_));
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw FieldValueError(std::to_string(v) + " は範囲外の値です", d.col(index_).name);
    return static_cast<int>(v);
}

std::int64_t Field::asLargeInt() const {
    auto& d = *table_->d_;
    return convert::asInteger(d.col(index_), d.value(index_));
}

double Field::asFloat() const {
    auto& d = *table_->d_;
    const Value& v = d.value(index_);
    if (v.isReal())
        return v.real();  // what the conversion gives a real of any field
    return convert::asFloat(d.col(index_), v);
}

bool Field::asBool() const {
    auto& d = *table_->d_;
    return convert::asBool(d.col(index_), d.value(index_));
}

std::string Field::asBlob() const {
    auto& d = *table_->d_;
    const Value& v = d.value(index_);
    return v.isText() ? v.text() : convert::asString(d.col(index_), v);
}

std::string Field::displayText() const {
    auto& d = *table_->d_;
    d.requireOpen();
    if (FieldEvents* ev = d.events[static_cast<std::size_t>(index_)]; ev && ev->onGetText) {
        std::string text = convert::displayText(d.col(index_), d.value(index_));
        ev->onGetText(*this, text, true);
        return text;
    }
    return convert::displayText(d.col(index_), d.value(index_));
}

std::string Field::editText() const {
    auto& d = *table_->d_;
    d.requireOpen();
    std::string text = convert::asString(d.col(index_), d.value(index_));
    if (FieldEvents* ev = d.events[static_cast<std::size_t>(index_)]; ev && ev->onGetText)
        ev->onGetText(*this, text, false);
    return text;
}

void Field::setValue(const Value& v) const {
    table_->d_->setField(index_, v);
}
void Field::setValue(Value&& v) const {
    table_->d_->setField(index_, std::move(v));
}
void Field::setString(std::string_view v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::setInteger(std::int64_t v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::setFloat(double v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::setBool(bool v) const {
    table_->d_->setField(index_, Value(v));
}
void Field::clear() const {
    table_->d_->setField(index_, Value());
}

void Field::setBlob(std::string_view bytes) const {
    auto& d = *table_->d_;
    d.requireEditing(index_);
    if (categoryOf(d.col(index_).type) != FieldCategory::Binary &&
        categoryOf(d.col(index_).type) != FieldCategory::Text)
        throw Error("ブロブではないフィールドです: " + d.col(index_).name);
    d.setField(index_, Value(bytes));
}

void Field::setText(std::string_view text) const {
    auto& d = *table_->d_;
    d.requireOpen();
    if (FieldEvents* ev = d.events[static_cast<std::size_t>(index_)]; ev && ev->onSetText) {
        ev->onSetText(*this, text);
        return;
    }
    setString(text);
}

FieldEvents& Field::events() const {
    auto& d = *table_->d_;
    d.requireOpen();
    return table_->fieldEvents(d.col(index_).name);
}

}  // namespace db
