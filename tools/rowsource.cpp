/*
 * Walks a table object as a row source: the constructor opens it and copies its field definitions,
 * then next() goes to the first row once and steps on until the end.
 */
#include "tools/rowsource.h"

#include "platform/db/table.h"

namespace tools {

TableRowSource::TableRowSource(db::Table& table) : table_(table) {
    table_.open();
    fields_ = table_.definition().fields;
}

TableRowSource::~TableRowSource() {
    table_.close();
}

std::string TableRowSource::name() const {
    return table_.tableName();
}

bool TableRowSource::next(std::vector<db::Value>& values) {
    if (!started_) {
        table_.first();
        started_ = true;
    } else {
        table_.next();
    }
    if (table_.eof()) {
        return false;
    }
    // Cleared only when a row exists, so the last call leaves the caller's values alone.
    values.clear();
    for (int i = 0; i < table_.fieldCount(); ++i) {
        values.push_back(table_.field(i).value());
    }
    return true;
}

}  // namespace tools
