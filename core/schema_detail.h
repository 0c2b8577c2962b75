#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/db/tabledef.h"

// Building blocks of the layout definitions, shared by the schema sources only.
namespace core::detail {

inline db::FieldDef text(std::string name, int width) {
    return {std::move(name), db::FieldType::Text, width};
}
inline db::FieldDef int16(std::string name) {
    return {std::move(name), db::FieldType::Int16, 0};
}
inline db::FieldDef int32(std::string name) {
    return {std::move(name), db::FieldType::Int32, 0};
}
inline db::FieldDef real(std::string name) {
    return {std::move(name), db::FieldType::Float, 0};
}
inline db::FieldDef money(std::string name) {
    return {std::move(name), db::FieldType::Money, 0};
}
inline db::FieldDef logical(std::string name) {
    return {std::move(name), db::FieldType::Logical, 0};
}
inline db::FieldDef timestamp(std::string name) {
    return {std::move(name), db::FieldType::Timestamp, 0};
}
// Blobs: `inRow` is the number of bytes the original engine kept in the row itself.
inline db::FieldDef binary(std::string name, int inRow) {
    return {std::move(name), db::FieldType::Binary, inRow};
}
inline db::FieldDef memo(std::string name, int inRow) {
    return {std::move(name), db::FieldType::Memo, inRow};
}

// A maintained secondary index: ascending, not unique.
inline db::IndexDef index(std::string name, std::vector<std::string> fields, bool caseInsensitive = false) {
    db::IndexDef def;
    def.name = std::move(name);
    def.fields = std::move(fields);
    def.caseInsensitive = caseInsensitive;
    return def;
}

// Work folder layouts; the copy tables share the layout of the table they copy.
db::TableDef headerLayout(std::string fileName);
db::TableDef itemLayout(std::string fileName);
db::TableDef lineLayout(std::string fileName);
db::TableDef memoLayout();
db::TableDef gridLayout();
db::TableDef settingsLayout();
db::TableDef itemMasterLocationLayout();

// Masters, in the order of masterTableDefs().
std::vector<db::TableDef> masterLayouts();
// Item-master tables, in the order of itemMasterTableDefs().
std::vector<db::TableDef> itemMasterLayouts();

}  // namespace core::detail
