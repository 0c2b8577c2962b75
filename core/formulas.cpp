/*
 * Turns formula text into rounded unit prices, for composite formulas and for automatic formula
 * lines. Both paths build a lambda that maps a letter to a number, pass it to one shared
 * evaluation step and round the result in one shared rounding step; parse and money-range failures
 * come out of both steps as FormulaError. An automatic line first settles its labour factor and
 * the sums of the lines above, then computes price, tax-included price and cost in that order. T
 * must be replaced before parsing, since neither legend contains it. No state survives a call.
 */
#include "core/formulas.h"

#include "core/expression.h"
#include "core/linecode.h"

namespace core {

namespace {

// The letters each formula kind knows. "T" is replaced before evaluation; the group references of
// the original technique are internal and never typed.
constexpr std::string_view kCompositeLetters = "ABCDEFGHIJKLMQRSUV";
// N, O and P exist only here and U only in composite formulas. K, L and M are in both legends with
// different meanings, so a formula cannot be moved from one kind to the other unchecked.
constexpr std::string_view kAutoLetters = "ABCDEFGHIJKLMNOPQRSV";
// The order matters: a letter's position is its index into the factor arrays, and position plus
// one is the factor number, so Q is index 2 and factor 3.
constexpr std::string_view kFactorLetters = "CDQRS";
constexpr std::string_view kSumLetters = "KLMNOP";

int factorIndex(char letter) {
    const auto at = kFactorLetters.find(letter);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// True as soon as one of the letters occurs; `letters` is a set, not a substring to find.
bool contains(std::string_view text, std::string_view letters) {
    return text.find_first_of(letters) != std::string_view::npos;
}

// Parses and evaluates one formula, turning every failure into a FormulaError that names it.
template <class LetterValue>
double evaluateFormula(std::string_view formula, std::string_view letters, LetterValue&& letterValue,
                       FormulaHost& host, std::string_view zeroDivideMessage) {
    // Letters are looked up inside this try, so a MoneyRangeError raised while one is being read
    // is also reported with the formula. A std::logic_error passes through unchanged.
    try {
        const Expression expression = Expression::parse(formula, letters);
        return expression.evaluate(
            letterValue, [&host](const std::string& message) { host.warn(message); }, zeroDivideMessage);
    } catch (const ExpressionError& e) {
        throw FormulaError("計算式「" + std::string(formula) + "」: " + e.what());
    } catch (const MoneyRangeError& e) {
        throw FormulaError("計算式「" + std::string(formula) + "」: " + e.what());
    }
}

double roundPrice(std::string_view formula, double value, std::optional<int> digit,
                  const FormulaHeader& header, const FormulaSettings& settings) {
    try {
        return RoundFormulaPrice(value, digit, header.fHasu, settings.bands);
    } catch (const MoneyRangeError& e) {
        throw FormulaError("計算式「" + std::string(formula) + "」: " + e.what());
    }
}

// Both ends are inclusive, and a range with either end missing matches nothing. Codes 100 to 200
// take 100 and 200; a first code above the last takes none.
bool inCodeRange(long long code, const std::optional<long long>& first,
                 const std::optional<long long>& last) {
    return first && last && *first <= code && code <= *last;
}

}  // namespace

std::optional<int> RoundingDigit(std::optional<int> fMaru) {
    if (!fMaru) {
        return std::nullopt;
    }
    // Only the leading character counts: 25 gives 2, 0 gives 0, and -3 gives none because its text
    // starts with the minus sign.
    const std::string text = std::to_string(*fMaru);
    if (text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    return text[0] - '0';
}

std::string SubstituteLabourFactor(std::string formula, int factor) {
    // The check guards the index into kFactorLetters below. It throws std::invalid_argument, which
    // a handler for FormulaError does not catch.
    if (factor < 1 || factor > 5) {
        throw std::invalid_argument("labour factor outside 1 to 5");
    }
    // Factor 4 turns "A*T+T" into "A*R+R"; a formula without T comes back unchanged.
    for (char& c : formula) {
        if (c == 'T') {
            c = kFactorLetters[factor - 1];
        }
    }
    return formula;
}

double TaxIncludedPrice(const FormulaHeader& header, double price) {
    return RoundWithRate(header.fZHasu, PriceDecimals, header.fZRitsu, price);
}

double CalcCompositePrice(std::string_view formula, std::optional<int> roundingDigit, int mode, int& factorNo,
                          const CompositeLine& line, const FormulaHeader& header,
                          const FormulaSettings& settings, FormulaHost& host) {
    if (formula.empty()) {
        return 0;
    }
    // The division must be in floating point: 85 gives 0.85, where integer division would give 0.
    const double rate = header.fTRitsu / 100.0;
    // With master 0 and own 1200, mode 0 gives 0 and mode 1 gives 1200. Any mode other than 0 and
    // 1, negative ones included, takes the own value.
    const auto pick = [mode](double master, double own) {
        if (mode == 0) {
            return master;
        }
        if (mode == 1) {
            return master != 0 ? master : own;
        }
        return own;
    };
    // Each factor letter overwrites this as it is evaluated, so "C*A+R" ends with 4. Letters
    // skipped after a division by zero leave no trace here.
    int factor = 0;
    const auto letterValue = [&](char letter) -> double {
        if (const int i = factorIndex(letter); i >= 0) {
            factor = i + 1;
            return pick(line.fMKake[i], line.fKake);
        }
        switch (letter) {
            case 'A':
                // The chosen price is scaled by the rate and rounded before the formula uses it,
                // so the rest of the formula works on the rounded amount. Cost B gets neither
                // step.
                return RoundAmount(header.fHasu, PriceDecimals, pick(line.fMasTan, line.fMTan) * rate);
            case 'B':
                return pick(line.fMasGen, line.fMGen);
            case 'E':
            case 'F':
            case 'G':
            case 'H':
            case 'I':
                return header.fRoumu[letter - 'E'];
            case 'J':
                return line.fRitsu1 / 100;
            case 'K':
                return line.fRitsu2 / 100;
            case 'L':
                return settings.fFLSu1;
            case 'M':
                return settings.fFMSu1;
            case 'U':
                return line.fHokyu;
            case 'V':
                return line.fTeiTan;
            default:
                // Parsing already rejects letters outside kCompositeLetters, so this is reached
                // only if that legend gains a letter without a case here.
                throw std::logic_error("composite letter outside the legend");
        }
    };
    const double value = evaluateFormula(formula, kCompositeLetters, letterValue, host, kZeroDivideMessage);
    const double price = roundPrice(formula, value, roundingDigit, header, settings);
    // Assigned only after evaluation and rounding have succeeded, so a FormulaError leaves the
    // caller's number as it was.
    factorNo = factor;
    return price;
}

bool FormulaNeedsSums(const AutoFormula& formula) {
    return contains(formula.fSiki1, kSumLetters) || contains(formula.fSiki2, kSumLetters);
}

FormulaSums SumFormulaLines(const AutoFormula& formula, const std::vector<FormulaSumLine>& linesAbove) {
    FormulaSums sums;
    for (const FormulaSumLine& line : linesAbove) {
        // readLinesAbove applies the same test before it reads a line's numbers. The two must stay
        // in step, or a line would be summed with zeros.
        if (line.fHinsyu < 1 || (line.fGyoKu > linekind::kAutoFormula && !IsPriceWordLine(line.fGyoKu))) {
            continue;
        }
        bool selected = false;
        switch (formula.fSyuTai) {
            case 1:
                // A missing category bound reads 0: without a lower bound categories start at 1,
                // without an upper bound nothing matches. A code inside both code ranges still
                // counts once, because the ranges are joined by "or".
                selected = formula.fHSyuS.value_or(0) <= line.fHinsyu &&
                           line.fHinsyu <= formula.fHSyuE.value_or(0) &&
                           (inCodeRange(line.code, formula.fHinS1, formula.fHinE1) ||
                            inCodeRange(line.code, formula.fHinS2, formula.fHinE2));
                break;
            case 2:
                // Category 9899 falls here and 9900 in the next case, so no line belongs to both.
                selected = line.fHinsyu < 9900;
                break;
            case 3:
                selected = line.fHinsyu >= 9900;
                break;
            default:
                break;
        }
        if (!selected) {
            continue;
        }
        // Amounts come only from priced lines, while the quantity and factor sums below take every
        // selected line.
        if (IsPricedLine(line.fGyoKu)) {
            sums.K += line.fKin;
            sums.L += line.fGen;
        }
        // A line with fMSu 10 and fKake 0.5 adds 5 to M and 10 to O.
        sums.M += line.fMSu * line.fKake;
        sums.N += line.fGSu * line.fKake;
        sums.O += line.fMSu;
        sums.P += line.fGSu;
    }
    return sums;
}

AutoFormulaPrices CalcAutoFormulaPrices(const AutoFormula& formula, const AutoFormulaLine& line,
                                        const std::vector<FormulaSumLine>& linesAbove,
                                        const FormulaHeader& header, const FormulaSettings& settings,
                                        FormulaHost& host) {
    // The labour factor that T stands for.
    std::optional<int> factor;
    // Remembered so that the choice shows the first formula when both contain T. One factor then
    // serves both formulas.
    const bool tInFirst = formula.fSiki1.find('T') != std::string::npos;
    if (tInFirst || formula.fSiki2.find('T') != std::string::npos) {
        int set = 0;
        int only = 1;
        for (int i = 0; i < 5; ++i) {
            // Empty and zero factors count alike as unset. With only the third factor at 1.5,
            // `set` is 1, `only` is 3 and T becomes Q.
            const auto& value = line.factors.factorValues[i];
            if (value && *value != 0) {
                ++set;
                only = i + 1;
            }
        }
        if (set <= 1) {
            factor = set == 0 ? 1 : only;
        } else {
            const std::string& withT = tInFirst ? formula.fSiki1 : formula.fSiki2;
            factor = host.chooseLabourFactor(line.factors, std::string(kFormulaFactorMessage),
                                             std::string(kFormulaTextPrefix) + withT)
                         .value_or(1);
        }
    }

    const FormulaSums sums = FormulaNeedsSums(formula) ? SumFormulaLines(formula, linesAbove) : FormulaSums{};
    // Shared by both formulas. Unlike in a composite formula, A is the master price as it stands,
    // and the rate is available separately as J.
    const auto letterValue = [&](char letter) -> double {
        if (const int i = factorIndex(letter); i >= 0) {
            return line.factors.factorValues[i].value_or(0);
        }
        switch (letter) {
            case 'A':
                return line.fMasTan;
            case 'B':
                return line.fMasGen;
            case 'E':
            case 'F':
            case 'G':
            case 'H':
            case 'I':
                return header.fRoumu[letter - 'E'];
            case 'J':
                return header.fTRitsu / 100.0;
            case 'K':
                return sums.K;
            case 'L':
                return sums.L;
            case 'M':
                return sums.M;
            case 'N':
                return sums.N;
            case 'O':
                return sums.O;
            case 'P':
                return sums.P;
            case 'V':
                return line.fTeiTan;
            default:
                throw std::logic_error("automatic-formula letter outside the legend");
        }
    };
    const auto price = [&](const std::string& text, std::optional<int> fMaru) {
        // An empty formula is evaluated as "0" and still goes through rounding, whereas an empty
        // composite formula returns 0 at once.
        std::string source = text.empty() ? std::string("0") : text;
        if (factor) {
            source = SubstituteLabourFactor(std::move(source), *factor);
        }
        // Errors name the substituted text: "A*T" with factor 2 is reported as "A*D".
        const double value = evaluateFormula(source, kAutoLetters, letterValue, host, kAutoZeroDivideMessage);
        return roundPrice(source, value, RoundingDigit(fMaru), header, settings);
    };

    AutoFormulaPrices prices;
    prices.fMTan = price(formula.fSiki1, formula.fMaru1);
    // The tax is applied to the already rounded unit price. TaxIncludedPrice does not translate
    // range errors itself, so that happens here, naming the price formula as written, with any T
    // kept.
    try {
        prices.fSouTan = TaxIncludedPrice(header, prices.fMTan);
    } catch (const MoneyRangeError& e) {
        throw FormulaError("計算式「" + formula.fSiki1 + "」: " + e.what());
    }
    prices.fMGen = price(formula.fSiki2, formula.fMaru2);
    return prices;
}

}  // namespace core
