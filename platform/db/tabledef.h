#pragma once

#include <string>
#include <vector>

// The stored layout of one table: its fields in order, its primary key and its named secondary
// indexes. The schema modules describe every table of the system with these; the table layer
// creates, checks and copies tables from them.
namespace db {

enum class FieldType {
    Text,  // size = width in CP932 bytes; longer values are cut at a character boundary
    Int16,
    Int32,
    Float,  // 8-byte floating point
    Money,  // 8-byte floating point, shown as currency
    Logical,
    Date,       // days since 1899-12-30, whole days
    Time,       // fraction of a day
    Timestamp,  // days since 1899-12-30 with the time as the fraction
    Memo,       // text blob of any length; size = bytes kept in the row by the original engine
    Binary,     // binary blob of any length; size as for Memo
    AutoInc,    // 32-bit counter assigned on insert
};

// The kind of value a field type holds, for code that treats every numeric field alike
// ("every still-blank integer, float or money field := 0").
enum class FieldCategory {
    Text,      // Text, Memo
    Integer,   // Int16, Int32, AutoInc
    Float,     // Float, Money
    Logical,   // Logical
    DateTime,  // Date, Time, Timestamp
    Binary,    // Binary
};

constexpr FieldCategory categoryOf(FieldType type) {
    switch (type) {
        case FieldType::Text:
        case FieldType::Memo:
            return FieldCategory::Text;
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::AutoInc:
            return FieldCategory::Integer;
        case FieldType::Float:
        case FieldType::Money:
            return FieldCategory::Float;
        case FieldType::Logical:
            return FieldCategory::Logical;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Timestamp:
            return FieldCategory::DateTime;
        case FieldType::Binary:
            return FieldCategory::Binary;
    }
    return FieldCategory::Text;
}

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0;
};

struct IndexDef {
    std::string name;
    std::vector<std::string> fields;
    bool unique = false;
    bool caseInsensitive = false;  // text parts compare without regard to case
    bool descending = false;
};

struct TableDef {
    std::string name;  // the table file's name as the system spells it, e.g. "M8MEISAI.DB"
    std::vector<FieldDef> fields;
    int keyFieldCount = 0;  // the primary key is the first keyFieldCount fields (unique); 0 = none
    std::vector<IndexDef> indexes;
};

}  // namespace db
