#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/formulas.h"

namespace db {
class Table;
}  // namespace db

// Formula prices on the tables: the readers that turn table rows into the plain values of
// formulas.h, and the automatic formula line, which reads the estimate's own header row and the
// lines above it and writes the line's prices. Fields are read by name; an empty field reads 0.
namespace core {

class SettingsRecord;

// A composite unit-price formula record of "M6FUK.DB".
struct CompositeFormula {
    int fCD = 0;
    std::string fMei;
    std::string fSiki1;  // unit-price formula
    std::optional<int> fMaru1;
    std::string fSiki2;  // cost formula
    std::optional<int> fMaru2;
};

// The current row of a header table ("M8KENMEI.DB").
FormulaHeader FormulaHeaderOf(db::Table& header);
// The settings record's price bands and the constants L and M.
FormulaSettings FormulaSettingsOf(const SettingsRecord& record);
// The current row (or edit buffer) of a line table ("M8MEISAI.DB").
CompositeLine CompositeLineOf(db::Table& line);
// The current row of "M6FUK.DB" and of "M6KIS.DB".
CompositeFormula CompositeFormulaOf(db::Table& formula);
AutoFormula AutoFormulaOf(db::Table& formula);
// The labour-factor rows of a line: its code, name and master factors, and the factor names of its
// category, looked up in `categories` ("M7HINCD.DB"; moved to that row). A category without a row
// gives empty names.
LabourFactorRows LabourFactorRowsOf(db::Table& line, db::Table& categories);

// The tables an automatic formula line reads besides the line itself (the data module's
// `TblKen`, `TblMei`, `TblKis`, `TblHsy` and the settings record on `TblDrv`).
struct AutoFormulaTables {
    db::Table& headers;     // "M8KENMEI.DB"; moved to the estimate's header row
    db::Table& lines;       // "M8MEISAI.DB", not the line's own table object; left on the primary index
                            // without a range
    db::Table& formula;     // "M6KIS.DB", standing on the line's formula record
    db::Table& categories;  // "M7HINCD.DB"
    const SettingsRecord& settings;
};

// Sets `fMTan`, `fSouTan` and `fMGen` of the current record of `lineTable` (in edit state; the
// caller computes the amounts and posts) from the formula `tables.formula` stands on. The line is
// line `lineNo` of item `kouNo` of estimate `misNo`; the sums K to P take the item's lines numbered
// below it. Without a header row for `misNo` nothing changes. A formula that cannot be evaluated
// for the line (or a line above whose numbers are no numbers) throws FormulaError naming the item
// and line, with the line unchanged.
void CalcAutoFormulaLine(const AutoFormulaTables& tables, std::string_view misNo, int kouNo, int lineNo,
                         db::Table& lineTable, FormulaHost& host);

}  // namespace core
