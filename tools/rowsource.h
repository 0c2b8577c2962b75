#pragma once

#include <string>
#include <vector>

#include "platform/db/tabledef.h"
#include "platform/db/value.h"

namespace db {
class Table;
}

// Rows to copy into a table of the current layout: an old table file read by the converters, or a
// table object of the table layer.
namespace tools {

class RowSource {
public:
    virtual ~RowSource() = default;
    // The table's name as messages show it (the file name for a table file).
    virtual std::string name() const = 0;
    // The fields in the table's order, their types as the table layer knows them.
    virtual const std::vector<db::FieldDef>& fields() const = 0;
    // The next row's values in field order; false after the last row. Numbers are integers or
    // reals, dates and times day counts, texts UTF-8, memo texts UTF-8 and other blobs their bytes.
    virtual bool next(std::vector<db::Value>& values) = 0;
};

// The rows of a table object in its current index order, from its first row. The object is opened
// when closed and closed again when the source is destroyed.
class TableRowSource : public RowSource {
public:
    explicit TableRowSource(db::Table& table);
    ~TableRowSource() override;
    TableRowSource(const TableRowSource&) = delete;
    TableRowSource& operator=(const TableRowSource&) = delete;

    std::string name() const override;
    const std::vector<db::FieldDef>& fields() const override { return fields_; }
    bool next(std::vector<db::Value>& values) override;

private:
    db::Table& table_;
    std::vector<db::FieldDef> fields_;
    bool started_ = false;
};

}  // namespace tools
