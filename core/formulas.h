#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/labourfactorrows.h"
#include "core/rounding.h"

// Unit prices from formulas: composite unit prices ("M6FUK.DB") and automatic formula lines
// ("M6KIS.DB"). Both use the cell-expression grammar with capital letters for values of the line,
// the estimate and the settings record. Everything here works on plain values; the estimate's own
// header row and the line are read by the caller (see formulatables.h), and what needs a window
// (warnings, the labour-factor choice) goes through FormulaHost.
namespace core {

// The warning of a division by zero in an automatic formula (composite formulas use
// kZeroDivideMessage).
inline constexpr std::string_view kAutoZeroDivideMessage = "0 による除算.";
// The messages of the labour-factor choice opened for a formula with T.
inline constexpr std::string_view kFormulaFactorMessage =
    "設定された式に選択歩掛があります。歩掛を選択してください。";
inline constexpr std::string_view kFormulaTextPrefix = "式：";

// A formula that cannot be evaluated for a line: a letter outside its legend, a text that does not
// parse, a field that holds no number, a price beyond the money range. Nothing of the line has
// been changed when it is thrown.
class FormulaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What only the window can do for a formula.
class FormulaHost {
public:
    virtual ~FormulaHost() = default;
    // A warning box with an OK button.
    virtual void warn(const std::string& message) = 0;
    // The labour-factor choice for a line, with the two message lines; the chosen row (1 to 5), or
    // nullopt when it was cancelled.
    virtual std::optional<int> chooseLabourFactor(const LabourFactorRows& rows, const std::string& message1,
                                                  const std::string& message2) = 0;
};

// Values of the estimate's own header row ("M8KENMEI.DB") that formulas use. Empty fields read 0.
struct FormulaHeader {
    int fHasu = 0;                   // rounding of formula prices and of letter A
    int fZHasu = 0;                  // rounding of tax-included prices
    int fZRitsu = 0;                 // tax rate, whole percent
    int fTRitsu = 0;                 // unit-price rate, whole percent
    std::array<double, 5> fRoumu{};  // labour unit prices A to E (letters E to I)
};

// Values of the settings record ("M8drv.DB").
struct FormulaSettings {
    PriceBands bands{};  // fTHasu1 to fTHasu6
    double fFLSu1 = 0;   // constant L of composite formulas
    double fFMSu1 = 0;   // constant M
};

// The rounding digit of a formula's `fMaru` field: the first character of its text when that is a
// digit, else none (an empty field gives none, so the price band decides).
std::optional<int> RoundingDigit(std::optional<int> fMaru);

// Replaces every "T" of `formula` by the letter of labour factor 1 to 5 (C, D, Q, R, S).
std::string SubstituteLabourFactor(std::string formula, int factor);

// The tax-included unit price `fSouTan` beside a unit price: RoundWithRate(fZHasu, PriceDecimals,
// fZRitsu, price).
double TaxIncludedPrice(const FormulaHeader& header, double price);

// --- composite unit prices ---

// The line whose composite price is computed (the estimate window's current line). Empty fields
// read 0.
struct CompositeLine {
    double fMasTan = 0;
    double fMTan = 0;
    double fMasGen = 0;
    double fMGen = 0;
    std::array<double, 5> fMKake{};  // master labour factors 1 to 5
    double fKake = 0;
    double fRitsu1 = 0;
    double fRitsu2 = 0;
    double fHokyu = 0;
    double fTeiTan = 0;
};

// The rounded price of a composite formula. `mode` 0 reads the master price, cost and factors of
// the line, 1 those or, where they are 0, the line's own, 2 (and above) the line's own. An empty
// formula gives 0 and leaves `factorNo` alone; otherwise `factorNo` receives the number (1 to 5)
// of the last of the letters C, D, Q, R, S evaluated, or 0. A "T" must have been replaced by the
// caller (SubstituteLabourFactor); a T left, or any other letter outside the legend, throws
// FormulaError. A division by zero warns "ぜろで割ろうとした" and makes its stretch yield 0.
double CalcCompositePrice(std::string_view formula, std::optional<int> roundingDigit, int mode, int& factorNo,
                          const CompositeLine& line, const FormulaHeader& header,
                          const FormulaSettings& settings, FormulaHost& host);

// --- automatic formula lines ---

// A formula record of "M6KIS.DB". Empty integer fields are nullopt.
struct AutoFormula {
    std::string fSiki1;  // unit-price formula
    std::optional<int> fMaru1;
    std::string fSiki2;  // cost formula
    std::optional<int> fMaru2;
    int fSyuTai = 0;  // which lines the sums take: 1 category and code ranges, 2 materials, 3 expenses
    std::optional<int> fHSyuS;
    std::optional<int> fHSyuE;
    std::optional<long long> fHinS1;
    std::optional<long long> fHinE1;
    std::optional<long long> fHinS2;
    std::optional<long long> fHinE2;
};

// The formula line being computed. Empty fields read 0.
struct AutoFormulaLine {
    double fMasTan = 0;
    double fMasGen = 0;
    double fTeiTan = 0;
    // The line's code, name, factor names and master factors fMKake1 to fMKake5, as the
    // labour-factor choice lists them.
    LabourFactorRows factors;
};

// A line of the same item above the formula line, for the sums K to P. Empty fields read 0.
struct FormulaSumLine {
    int fGyoKu = 0;
    int fHinsyu = 0;
    long long code = 0;  // fHinCD as a number
    double fKin = 0;
    double fGen = 0;
    double fMSu = 0;
    double fGSu = 0;
    double fKake = 0;
};

// The six sums of the selected lines: K estimate amounts, L cost amounts, M and N labour-factor
// totals by estimate and cost quantity, O and P quantity totals.
struct FormulaSums {
    double K = 0, L = 0, M = 0, N = 0, O = 0, P = 0;
};

// Whether either formula uses one of the sums K to P (only then are the lines above read).
bool FormulaNeedsSums(const AutoFormula& formula);

// Sums the lines that the formula's fSyuTai selects among `linesAbove` (the lines of the item
// numbered below the formula line, in line order).
FormulaSums SumFormulaLines(const AutoFormula& formula, const std::vector<FormulaSumLine>& linesAbove);

// What an automatic formula line gets.
struct AutoFormulaPrices {
    double fMTan = 0;
    double fSouTan = 0;
    double fMGen = 0;
};

// The prices of an automatic formula line. A formula with T takes the line's only non-zero master
// factor, factor 1 when it has none, and asks `host` when it has several (factor 1 when the choice
// is cancelled). `linesAbove` is read only when a formula uses K to P. Throws FormulaError naming
// the formula; both prices are computed before anything is returned, so a failing cost formula
// leaves the unit price unchanged too.
AutoFormulaPrices CalcAutoFormulaPrices(const AutoFormula& formula, const AutoFormulaLine& line,
                                        const std::vector<FormulaSumLine>& linesAbove,
                                        const FormulaHeader& header, const FormulaSettings& settings,
                                        FormulaHost& host);

}  // namespace core
