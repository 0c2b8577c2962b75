#pragma once

#include <stdexcept>
#include <string>

#include "tools/rowsource.h"

namespace db {
class Table;
}

// Copying the rows of an older table into a table of the current layout by field name. Each
// routine opens the target when it is closed, appends one row per source row (fields matched
// without regard to case), sets every still-blank 16-bit, 32-bit, float and money field of the new
// row to 0, posts it, and closes the target at the end, also on error. Returns the rows added.
//
// The routines open no transaction: the caller runs them inside its own db::Transaction on the
// target's database, so that a failure leaves the target as it was.
//
// Values are converted to the target field's kind: a real into an integer field to the nearest
// whole number (ties to even), a number into a text as its shortest decimal text, a text cut to
// the target's width at a character boundary. A value the target cannot take (out of range, a
// text that is no number) is refused.
namespace tools {

// A row that could not be copied: the source as the user knows it (the old file), the target
// table, the source row (from 1) and the field concerned (empty for the row as a whole, as for a
// duplicate key). The message names the source and its row first: that is where the user looks.
class RowCopyError : public std::runtime_error {
public:
    RowCopyError(std::string source, std::string table, int row, std::string field, const std::string& cause);
    const std::string& source() const { return source_; }
    const std::string& table() const { return table_; }
    int row() const { return row_; }
    const std::string& field() const { return field_; }

private:
    std::string source_;
    std::string table_;
    int row_;
    std::string field_;
};

// Items ("M8HINMEI.DB"): the field named exactly "fColor" stays blank when the source has none.
int CopyHinRows(RowSource& TblWok, db::Table& TblHin);
// Any table the caller names.
int CopyDisRows(RowSource& TblWok, db::Table& TblDis);
// Calculation formulas ("M6KIS.DB").
int CopyKisRows(RowSource& TblWok, db::Table& TblKis);
// Composite unit-price formulas ("M6FUK.DB").
int CopyFukRows(RowSource& TblWok, db::Table& TblFuk);
// Item classes ("M7HIMST.DB"): a source field named exactly "fMei2" is not matched by name; its
// text, when not empty, goes into "fMei". Fields are visited in the source's order, so a later
// "fMei" overwrites it again.
int CopyMstRows(RowSource& TblWok, db::Table& TblMst);

}  // namespace tools
