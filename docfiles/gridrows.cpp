/*
 * Keeps the column layout of a display pattern as rows of one table, found by key, pattern and a
 * column number that counts from 1 in the order of the caller's list. Storing overwrites rows in
 * place and then trims the numbers after the last column, while reading turns a pattern's rows
 * back into the same structure. Each function opens its own table object, and only storing runs in
 * a transaction.
 */
#include "docfiles/gridrows.h"

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

namespace docfiles {
namespace {

db::Table gridTable(const WorkTables& tables) {
    return db::Table(tables.session, tables.database, std::string(kGridTable));
}

bool locateColumn(db::Table& grid, std::string_view key, int pattern, int no) {
    return grid.findKey({db::Value(key), db::Value(pattern), db::Value(no)});
}

// Edits the row (key, pattern, no) or appends it with its key.
void editOrAppend(db::Table& grid, std::string_view key, int pattern, int no) {
    // Either branch leaves the row unposted: the caller fills in the other fields and must call
    // post().
    if (locateColumn(grid, key, pattern, no)) {
        grid.edit();
        return;
    }
    grid.append();
    grid.field("fMisNo").setString(key);
    grid.field("fPHyo").setInteger(pattern);
    grid.field("fNo").setInteger(no);
}

// Null stands for no colour, which keeps it apart from a stored colour 0.
void setColour(const db::Field& field, const std::optional<std::int32_t>& colour) {
    if (colour) {
        field.setInteger(*colour);
    } else {
        field.clear();
    }
}

std::optional<std::int32_t> colourOf(const db::Field& field) {
    if (field.isNull()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(field.asLargeInt());
}

}  // namespace

void StoreGridLayoutRows(const WorkTables& tables, std::string_view key, int pattern,
                         std::span<const LayoutRow> columns) {
    db::Transaction transaction(tables.session.database(tables.database));
    {
        // The inner block destroys the table object before the commit below.
        db::Table grid = gridTable(tables);
        grid.open();
        int i = 1;
        for (const LayoutRow& c : columns) {
            editOrAppend(grid, key, pattern, i);
            grid.field("fFldName").setString(c.fieldName);
            grid.field("fWidth").setInteger(c.width);
            grid.field("fRead").setBool(c.readOnly);
            setColour(grid.field("fFColor"), c.fontColor);
            setColour(grid.field("fCColor"), c.cellColor);
            grid.field("fTAlign").setInteger(c.titleAlign);
            grid.post();
            ++i;
        }
        // The loop above leaves i one past the last column written. With 3 columns over 5 stored
        // rows it is 4, so rows 4 and 5 go and the missing 6 ends the loop. An empty list starts
        // deleting at 1.
        for (int m = i; locateColumn(grid, key, pattern, m); ++m) {
            grid.del();
        }
    }
    transaction.commit();
}

std::vector<LayoutRow> ReadGridLayoutRows(const WorkTables& tables, std::string_view key, int pattern) {
    db::Table grid = gridTable(tables);
    grid.open();
    // Both bounds give only key and pattern, so the column number is left open.
    grid.setRange({db::Value(key), db::Value(pattern)}, {db::Value(key), db::Value(pattern)});
    std::vector<LayoutRow> rows;
    for (grid.first(); !grid.eof(); grid.next()) {
        LayoutRow row;
        row.fieldName = grid.field("fFldName").asString();
        row.width = grid.field("fWidth").asInteger();
        row.readOnly = grid.field("fRead").asBool();
        row.fontColor = colourOf(grid.field("fFColor"));
        row.cellColor = colourOf(grid.field("fCColor"));
        row.titleAlign = grid.field("fTAlign").asInteger();
        rows.push_back(std::move(row));
    }
    return rows;
}

// The remaining rows keep their numbers; false means there was no such row.
bool DeleteGridLayoutRow(const WorkTables& tables, std::string_view key, int pattern, int no) {
    db::Table grid = gridTable(tables);
    grid.open();
    if (!locateColumn(grid, key, pattern, no)) {
        return false;
    }
    grid.del();
    return true;
}

}  // namespace docfiles
