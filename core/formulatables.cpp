/*
 * Copies database rows into the plain structs that the formula calculation takes, and writes the
 * resulting prices back to a line. The converters read the current row of the table they are
 * given, so the caller positions it first. CalcAutoFormulaLine is the complete path for an
 * automatic line: it finds the estimate's header, gathers formula, factors and, if needed, the
 * lines above, calculates, and only then sets the three price fields. Formula and database errors
 * on that path leave as FormulaError with the line's position in front.
 */
#include "core/formulatables.h"

#include <stdexcept>
#include <vector>

#include "core/linecode.h"
#include "core/settingsrecord.h"
#include "platform/db/errors.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"

namespace core {

namespace {

double real(db::Table& table, const std::string& name) {
    return table.field(name).asFloat();
}

// Keeps an empty field apart from 0. For fMaru the difference matters: 0 is a rounding digit,
// while empty lets the price band decide.
std::optional<int> integer(db::Table& table, const std::string& name) {
    const db::Field field = table.field(name);
    if (field.isNull()) {
        return std::nullopt;
    }
    return field.asInteger();
}

// An empty code bound must stay empty, because it switches its whole range off; as 0 it would be a
// real bound.
std::optional<long long> largeInteger(db::Table& table, const std::string& name) {
    const db::Field field = table.field(name);
    if (field.isNull()) {
        return std::nullopt;
    }
    return field.asLargeInt();
}

std::string numbered(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

std::vector<FormulaSumLine> readLinesAbove(db::Table& lines, std::string_view misNo, int kouNo, int lineNo) {
    db::OpenForScope open(lines);
    lines.setIndexName("");
    // Start and end are the same key, which limits the walk to one item of one estimate.
    lines.setRange({std::string(misNo), kouNo}, {std::string(misNo), kouNo});
    std::vector<FormulaSumLine> above;
    try {
        for (lines.first(); !lines.eof(); lines.next()) {
            if (lines.field("fGyoNo").asInteger() >= lineNo) {
                break;
            }
            FormulaSumLine line;
            line.fGyoKu = static_cast<int>(lines.field("fGyoKu").asInteger());
            line.fHinsyu = static_cast<int>(lines.field("fHinsyu").asInteger());
            // Only lines that can be selected have their code and numbers read, so that a word in
            // the number fields of another kind of line stops nothing.
            if (line.fHinsyu >= 1 &&
                (line.fGyoKu <= linekind::kAutoFormula || IsPriceWordLine(line.fGyoKu))) {
                line.code = lines.field("fHinCD").asLargeInt();
                line.fKin = real(lines, "fKin");
                line.fGen = real(lines, "fGen");
                line.fMSu = real(lines, "fMSu");
                line.fGSu = real(lines, "fGSu");
                line.fKake = real(lines, "fKake");
            }
            // Lines that failed the test are kept too, with zero numbers; SumFormulaLines drops
            // them by the same test.
            above.push_back(line);
        }
    } catch (...) {
        // The range is lifted on failure as well as on success, so it does not stay on the shared
        // table object. The rethrow keeps the error's type for the handlers in
        // CalcAutoFormulaLine.
        lines.cancelRange();
        throw;
    }
    lines.cancelRange();
    return above;
}

}  // namespace

FormulaHeader FormulaHeaderOf(db::Table& header) {
    FormulaHeader h;
    h.fHasu = integer(header, "fHasu").value_or(0);
    h.fZHasu = integer(header, "fZHasu").value_or(0);
    h.fZRitsu = integer(header, "fZRitsu").value_or(0);
    h.fTRitsu = integer(header, "fTRitsu").value_or(0);
    for (int i = 0; i < 5; ++i) {
        // Field numbers start at 1 and indexes at 0, so fRoumu1 lands in index 0, which formulas
        // read as E.
        h.fRoumu[i] = real(header, numbered("fRoumu", i + 1));
    }
    return h;
}

FormulaSettings FormulaSettingsOf(const SettingsRecord& record) {
    FormulaSettings s;
    s.bands = record.priceBands();
    s.fFLSu1 = record.fFLSu1();
    s.fFMSu1 = record.fFMSu1();
    return s;
}

CompositeLine CompositeLineOf(db::Table& line) {
    CompositeLine c;
    c.fMasTan = real(line, "fMasTan");
    c.fMTan = real(line, "fMTan");
    c.fMasGen = real(line, "fMasGen");
    c.fMGen = real(line, "fMGen");
    for (int i = 0; i < 5; ++i) {
        c.fMKake[i] = real(line, numbered("fMKake", i + 1));
    }
    c.fKake = real(line, "fKake");
    c.fRitsu1 = real(line, "fRitsu1");
    c.fRitsu2 = real(line, "fRitsu2");
    c.fHokyu = real(line, "fHokyu");
    c.fTeiTan = real(line, "fTeiTan");
    return c;
}

CompositeFormula CompositeFormulaOf(db::Table& formula) {
    CompositeFormula f;
    f.fCD = integer(formula, "fCD").value_or(0);
    f.fMei = formula.field("fMei").asString();
    f.fSiki1 = formula.field("fSiki1").asString();
    // Passed on as an optional, without a default, because an empty digit and the digit 0 round
    // differently.
    f.fMaru1 = integer(formula, "fMaru1");
    f.fSiki2 = formula.field("fSiki2").asString();
    f.fMaru2 = integer(formula, "fMaru2");
    return f;
}

AutoFormula AutoFormulaOf(db::Table& formula) {
    AutoFormula f;
    f.fSiki1 = formula.field("fSiki1").asString();
    f.fMaru1 = integer(formula, "fMaru1");
    f.fSiki2 = formula.field("fSiki2").asString();
    f.fMaru2 = integer(formula, "fMaru2");
    // An empty selector becomes 0, which matches no case in SumFormulaLines, so the sums K to P
    // stay 0.
    f.fSyuTai = integer(formula, "fSyuTai").value_or(0);
    f.fHSyuS = integer(formula, "fHSyuS");
    f.fHSyuE = integer(formula, "fHSyuE");
    f.fHinS1 = largeInteger(formula, "fHinS1");
    f.fHinE1 = largeInteger(formula, "fHinE1");
    f.fHinS2 = largeInteger(formula, "fHinS2");
    f.fHinE2 = largeInteger(formula, "fHinE2");
    return f;
}

LabourFactorRows LabourFactorRowsOf(db::Table& line, db::Table& categories) {
    LabourFactorRows rows;
    rows.code = line.field("fHinCD").asString();
    rows.name = line.field("fMei").asString();
    for (int i = 0; i < 5; ++i) {
        const db::Field value = line.field(numbered("fMKake", i + 1));
        // An empty factor stays unset in the rows for the choice, although the price calculation
        // treats unset and 0 alike.
        if (!value.isNull()) {
            rows.factorValues[i] = value.asFloat();
        }
    }
    db::OpenForScope open(categories);
    // Without a matching category the names keep their initial values, and the factors are still
    // returned.
    if (categories.locate("fCD", db::Value(line.field("fHinsyu").asInteger()))) {
        for (int i = 0; i < 5; ++i) {
            rows.factorNames[i] = categories.field(numbered("fKakeMei", i + 1)).asString();
        }
    }
    return rows;
}

void CalcAutoFormulaLine(const AutoFormulaTables& tables, std::string_view misNo, int kouNo, int lineNo,
                         db::Table& lineTable, FormulaHost& host) {
    // Reading the lines above sets a range and moves the cursor. On the same table object that
    // would lose the row whose prices are to be written.
    if (&tables.lines == &lineTable) {
        throw std::invalid_argument("the lines above are read through another table object than the line's");
    }
    const std::string where = "工事項目" + std::to_string(kouNo) + "の" + std::to_string(lineNo) + "行目: ";
    AutoFormulaPrices prices;
    try {
        FormulaHeader header;
        {
            db::OpenForScope open(tables.headers);
            if (!tables.headers.locate("fMisNo", db::Value(std::string(misNo)))) {
                // An estimate without a header row ends the call quietly: no error is thrown and
                // the line keeps its prices.
                return;
            }
            header = FormulaHeaderOf(tables.headers);
        }
        const AutoFormula formula = AutoFormulaOf(tables.formula);
        AutoFormulaLine line;
        line.fMasTan = real(lineTable, "fMasTan");
        line.fMasGen = real(lineTable, "fMasGen");
        line.fTeiTan = real(lineTable, "fTeiTan");
        line.factors = LabourFactorRowsOf(lineTable, tables.categories);
        std::vector<FormulaSumLine> above;
        // The walk over the item's lines is made only for formulas that use a letter from K to P;
        // otherwise `above` stays empty and is not read.
        if (FormulaNeedsSums(formula)) {
            above = readLinesAbove(tables.lines, misNo, kouNo, lineNo);
        }
        prices =
            CalcAutoFormulaPrices(formula, line, above, header, FormulaSettingsOf(tables.settings), host);
    } catch (const FormulaError& e) {
        throw FormulaError(where + e.what());
    } catch (const db::Error& e) {
        // Database errors are rewrapped so that the caller gets one error type, with item and line
        // number in front. Other exceptions, such as std::invalid_argument for a factor outside 1
        // to 5, pass through unchanged.
        throw FormulaError(where + e.what());
    }
    // Every price is known before the line is touched.
    lineTable.field("fSouTan").setFloat(prices.fSouTan);
    lineTable.field("fMTan").setFloat(prices.fMTan);
    // Only field values are set here. This function makes no edit or post call on the line's
    // table, so both are left to the caller.
    lineTable.field("fMGen").setFloat(prices.fMGen);
}

}  // namespace core
