#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/tabledef.h"
#include "platform/db/value.h"

namespace db {

class Field;
class Table;

// Field events of one table object, per field.
struct FieldEvents {
    // Runs when a value is stored into the field; the field already reads the new value. Throwing
    // refuses the value: the old one is put back and the exception passes on.
    std::function<void(Field)> onValidate;
    // Supplies the field's text for display (displayText true) or editing (false).
    std::function<void(Field, std::string& text, bool displayText)> onGetText;
    // Takes a text typed by the user in place of the default conversion (setText).
    std::function<void(Field, std::string_view text)> onSetText;
};

// A handle on one field of a table object's current row (or its edit buffer). Cheap to copy; valid
// while the table object is open. Setters need the edit or insert state.
//
// Conversions follow the original run-time library: blank reads as "" / 0 / false; a text read as a
// number must be a number (db::Error otherwise); a real stored into an integer field is rounded;
// a text set to "" is blank; a longer text is cut to the field's width in CP932 bytes.
class Field {
public:
    Field() = default;
    explicit operator bool() const { return table_ != nullptr; }

    Table& table() const { return *table_; }
    int index() const { return index_; }  // position in the table, from 0
    const std::string& name() const;
    FieldType type() const;
    FieldCategory category() const { return categoryOf(type()); }
    int size() const;

    bool isNull() const;
    Value value() const;
    std::string asString() const;
    int asInteger() const;
    std::int64_t asLargeInt() const;
    double asFloat() const;  // also dates and times: days since 1899-12-30
    bool asBool() const;
    std::string asBlob() const;  // the bytes of a blob (or the text)

    // The display and edit texts: the onGetText handler's text when one is set, else the default
    // (money as currency "¥1,234" for display; dates "yyyy/mm/dd", times "h:nn:ss").
    std::string displayText() const;
    std::string editText() const;

    void setValue(const Value& v) const;
    void setValue(Value&& v) const;  // a text is moved into the field rather than copied
    void setString(std::string_view v) const;
    void setInteger(std::int64_t v) const;
    void setFloat(double v) const;
    void setBool(bool v) const;
    void setBlob(std::string_view bytes) const;
    void clear() const;  // blank
    // A text typed by the user: the onSetText handler when one is set, else setString.
    void setText(std::string_view text) const;

    FieldEvents& events() const;

private:
    friend class Table;
    Field(Table* table, int index) : table_(table), index_(index) {}
    Table* table_ = nullptr;
    int index_ = -1;
};

}  // namespace db
