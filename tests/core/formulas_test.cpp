/*
 * Checks the price formulas of an estimate line against fixtures with results worked out by hand.
 * A composite formula reads its letters from a line, a header and a settings record, while an
 * automatic formula also reads sums over the lines above it and fills fMTan, fMGen and fSouTan in
 * one call. Both report through a FormulaHost, which takes the warnings and, for automatic
 * formulas, picks the labour factor that T stands for. Rounding also depends on the global
 * core::PriceDecimals, so a test that writes it changes the results of the calls that follow.
 */
#include "core/formulas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/calcsettingsguard.h"

namespace {

using core::AutoFormula;
using core::AutoFormulaLine;
using core::CompositeLine;
using core::FormulaHeader;
using core::FormulaSettings;
using core::FormulaSumLine;

// Stands in for the user: it records what it is shown and answers with a preset choice, so a test
// can check both the effect of the answer and whether a question was asked at all.
class FormulaChoiceHost : public core::FormulaHost {
public:
    void warn(const std::string& message) override { warnings.push_back(message); }
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows& rows, const std::string& message1,
                                          const std::string& message2) override {
        ++choices;
        shownRows = rows;
        shownMessage1 = message1;
        shownMessage2 = message2;
        return choice;
    }

    std::vector<std::string> warnings;
    int choices = 0;
    // Empty stands for a cancelled choice; the prices are then worked out with factor 1.
    std::optional<int> choice;
    core::LabourFactorRows shownRows;
    std::string shownMessage1;
    std::string shownMessage2;
};

using testsupport::CalcSettingsGuard;

// A small master fixture: one line, its estimate header and the settings record.
CompositeLine compositeLine() {
    // fMasTan and fMTan differ, as do fMasGen and fMGen, so the result shows which one a mode
    // read. The zeros at factors 2 and 5 are there for the fallback to fKake.
    CompositeLine line;
    line.fMasTan = 1000;
    line.fMTan = 1200;
    line.fMasGen = 700;
    line.fMGen = 650;
    line.fMKake = {0.5, 0, 1.5, 2, 0};
    line.fKake = 3;
    line.fRitsu1 = 80;
    line.fRitsu2 = 120;
    line.fHokyu = 1.05;
    line.fTeiTan = 1500;
    return line;
}

FormulaHeader header() {
    // fHasu 1 rounds to the nearest and fZHasu 2 truncates, so a mix-up of the two would show in
    // the last digit. The five fRoumu entries are the values of letters E to I.
    FormulaHeader h;
    h.fHasu = 1;
    h.fZHasu = 2;
    h.fZRitsu = 10;
    h.fTRitsu = 90;
    h.fRoumu = {10000, 11000, 12000, 13000, 14000};
    return h;
}

FormulaSettings settings() {
    FormulaSettings s;
    s.fFLSu1 = 1.2;
    s.fFMSu1 = 0.8;
    return s;  // no price bands: formula prices round to PriceDecimals places
}

TEST(CompositePrice, ReadsEveryLetterOfTheLegendByMode) {
    struct Case {
        const char* formula;
        int mode;
        double expected;
        int factorNo;
    };
    // Modes 0 and 1 read fMasTan and the line's own factors, mode 2 reads fMTan and fKake. Thus A
    // is 1000 × 90 % = 900 or 1200 × 90 % = 1080. The last column is the number of the factor
    // letter evaluated last, with C, D, Q, R, S as 1 to 5 and 0 for none; C*(D) ends at 1 because
    // D sits in a group and is read before C.
    const Case cases[] = {
        {"A", 0, 900, 0},         {"A", 1, 900, 0},         {"A", 2, 1080, 0},  // fMasTan or fMTan × 90 %
        {"B", 0, 700, 0},         {"B", 1, 700, 0},         {"B", 2, 650, 0},      {"C*10", 0, 5, 1},
        {"C*10", 1, 5, 1},        {"C*10", 2, 30, 1},       {"D*10", 0, 0, 2},     {"D*10", 1, 30, 2},
        {"D*10", 2, 30, 2},  // 0 falls back to fKake in mode 1
        {"Q*10", 0, 15, 3},       {"Q*10", 1, 15, 3},       {"Q*10", 2, 30, 3},    {"R*10", 0, 20, 4},
        {"R*10", 1, 20, 4},       {"R*10", 2, 30, 4},       {"S*10", 0, 0, 5},     {"S*10", 1, 30, 5},
        {"S*10", 2, 30, 5},       {"E", 0, 10000, 0},       {"F", 1, 11000, 0},    {"G", 2, 12000, 0},
        {"H", 0, 13000, 0},       {"I", 0, 14000, 0},       {"J*1000", 0, 800, 0},  // line rate 1 / 100
        {"K*1000", 0, 1200, 0},   {"L*100", 0, 120, 0},  // constants L and M of the settings record
        {"M*100", 0, 80, 0},      {"U*1000", 0, 1050, 0},   {"V", 2, 1500, 0},     {"A*C+B*D", 0, 450, 2},
        {"C*D", 1, 1.5, 2},    // the last factor evaluated
        {"C*(D)", 1, 1.5, 1},  // groups are evaluated before the stretch around them
        {"(C+R)*E", 0, 25000, 4}, {"(A+B)*J/2", 0, 640, 0},
    };
    CalcSettingsGuard guard;
    for (const auto& c : cases) {
        FormulaChoiceHost host;
        int factorNo = -1;
        const double price = core::CalcCompositePrice(c.formula, std::nullopt, c.mode, factorNo,
                                                      compositeLine(), header(), settings(), host);
        EXPECT_DOUBLE_EQ(price, c.expected) << c.formula << " mode " << c.mode;
        EXPECT_EQ(factorNo, c.factorNo) << c.formula << " mode " << c.mode;
        EXPECT_TRUE(host.warnings.empty());
    }
}

TEST(CompositePrice, RoundsTheRatedPriceAndTheResult) {
    CalcSettingsGuard guard;
    FormulaChoiceHost host;
    int factorNo = 0;
    // A*C with fMasTan 1000, fMKake1 0.5, rate 80 %: A = 800.0, the price 400 in band 2 (units).
    CompositeLine line = compositeLine();
    FormulaHeader h = header();
    h.fTRitsu = 80;
    FormulaSettings s = settings();
    // A band entry of 1 means units, 2 tens, and 0 leaves the price at PriceDecimals places. A
    // formula's own digit counts one step differently: there 0 means units and 2 hundreds.
    s.bands = {0, 1, 0, 0, 0, 0};
    EXPECT_EQ(core::CalcCompositePrice("A*C", std::nullopt, 0, factorNo, line, h, s, host), 400);
    EXPECT_EQ(factorNo, 1);
    line.fMasTan = 0;
    EXPECT_EQ(core::CalcCompositePrice("A", std::nullopt, 1, factorNo, line, h, s, host), 960);  // fMTan 1200
    EXPECT_EQ(factorNo, 0);

    // Letter A is rounded by fHasu to PriceDecimals places before it is used.
    line.fMasTan = 333.33;
    h.fTRitsu = 90;  // 299.997
    // The factor 1000 brings the rounding of A to light: 299.997 becomes 300.0, so the result is
    // 300000 and not 299997. Truncated by fHasu 2 it is 299.9, and with no decimals 299.
    EXPECT_EQ(core::CalcCompositePrice("A*1000", 0, 0, factorNo, line, h, s, host), 300000);
    h.fHasu = 2;
    EXPECT_EQ(core::CalcCompositePrice("A*1000", 0, 0, factorNo, line, h, s, host), 299900);
    core::PriceDecimals = 0;
    EXPECT_EQ(core::CalcCompositePrice("A*1000", 0, 0, factorNo, line, h, s, host), 299000);

    // The formula's own digit against the band.
    core::PriceDecimals = 1;
    h.fHasu = 1;
    // 12345.6 falls in a band whose entry is 0, so it stays as it is; the digit 0 rounds it to
    // 12346 and the digit 2 to 12300, whatever the band.
    EXPECT_EQ(core::CalcCompositePrice("12345.6", std::nullopt, 0, factorNo, line, h, s, host), 12345.6);
    EXPECT_EQ(core::CalcCompositePrice("12345.6", 0, 0, factorNo, line, h, s, host), 12346);
    EXPECT_EQ(core::CalcCompositePrice("12345.6", 2, 0, factorNo, line, h, s, host), 12300);
}

TEST(CompositePrice, EmptyFormulaLeavesTheFactorNumber) {
    FormulaChoiceHost host;
    // An empty formula gives the price 0 and leaves the caller's number alone, unlike the formula
    // A, which sets it to 0.
    int factorNo = 7;
    EXPECT_EQ(
        core::CalcCompositePrice("", std::nullopt, 0, factorNo, compositeLine(), header(), settings(), host),
        0);
    EXPECT_EQ(factorNo, 7);
}

TEST(CompositePrice, DivisionByZeroWarnsAndZeroesTheStretch) {
    // D is 0 in mode 0, so D/D is 0/0 and ends like a zero written in the text. Without
    // parentheses the +5 is lost with its stretch; behind a group it survives.
    const char* formulas[] = {"A/0+5", "(A/0)+5", "D/D+5", "(0/0)*2+5"};
    const double expected[] = {0, 5, 0, 5};
    for (int i = 0; i < 4; ++i) {
        FormulaChoiceHost host;
        int factorNo = 0;
        EXPECT_EQ(core::CalcCompositePrice(formulas[i], std::nullopt, 0, factorNo, compositeLine(), header(),
                                           settings(), host),
                  expected[i])
            << formulas[i];
        ASSERT_EQ(host.warnings.size(), 1u) << formulas[i];
        EXPECT_EQ(host.warnings[0], "ぜろで割ろうとした");
    }
}

TEST(CompositePrice, ALetterOutsideTheLegendIsAnErrorNamingTheFormula) {
    // Unknown letters and plain syntax errors end in the same FormulaError. T is among them
    // because CalcCompositePrice does not resolve it, and factorNo has to keep its 9 on each
    // failure.
    const char* wrong[] = {"T*A", "N", "A*O", "P", "W", "Z0", "A+", "(A", "A*-B", "AB", "a"};
    for (const char* formula : wrong) {
        FormulaChoiceHost host;
        int factorNo = 9;
        try {
            core::CalcCompositePrice(formula, std::nullopt, 0, factorNo, compositeLine(), header(),
                                     settings(), host);
            ADD_FAILURE() << formula;
        } catch (const core::FormulaError& e) {
            EXPECT_NE(std::string(e.what()).find(formula), std::string::npos) << e.what();
        }
        EXPECT_EQ(factorNo, 9) << formula;
    }
    // The caller replaces T by the line's chosen factor first.
    FormulaChoiceHost host;
    int factorNo = 0;
    EXPECT_EQ(core::CalcCompositePrice(core::SubstituteLabourFactor("T*100", 4), std::nullopt, 0, factorNo,
                                       compositeLine(), header(), settings(), host),
              200);
    EXPECT_EQ(factorNo, 4);
    // This product is about 1e22; a result that large is refused as an error instead of being
    // returned as a price.
    EXPECT_THROW(core::CalcCompositePrice("99999999999*99999999999", std::nullopt, 0, factorNo,
                                          compositeLine(), header(), settings(), host),
                 core::FormulaError);
}

TEST(FormulaHelpers, RoundingDigitAndTaxIncludedPrice) {
    EXPECT_EQ(core::RoundingDigit(std::nullopt), std::nullopt);
    EXPECT_EQ(core::RoundingDigit(0), 0);
    EXPECT_EQ(core::RoundingDigit(2), 2);
    EXPECT_EQ(core::RoundingDigit(6), 6);
    EXPECT_EQ(core::RoundingDigit(12), 1);  // the first character of the text
    EXPECT_EQ(core::RoundingDigit(-1), std::nullopt);
    EXPECT_EQ(core::SubstituteLabourFactor("T*A+(T)", 3), "Q*A+(Q)");
    EXPECT_THROW(core::SubstituteLabourFactor("T", 0), std::invalid_argument);

    CalcSettingsGuard guard;
    FormulaHeader h = header();  // truncate, 10 %
    // 123.45 plus 10 % is 135.795: truncated to one decimal 135.7, rounded 135.8, and rounded to
    // whole units 136.
    EXPECT_EQ(core::TaxIncludedPrice(h, 123.45), 135.7);
    h.fZHasu = 1;
    EXPECT_EQ(core::TaxIncludedPrice(h, 123.45), 135.8);
    core::PriceDecimals = 0;
    EXPECT_EQ(core::TaxIncludedPrice(h, 123.45), 136);
}

// Lines 1 to 9 of an item above an automatic formula line.
std::vector<FormulaSumLine> linesAbove() {
    //  kind category code     fKin     fGen    fMSu  fGSu  fKake
    return {
        {0, 100, 1001, 50000, 40000, 10, 12, 0.5}, {0, 120, 2005, 150000, 90000, 5, 5, 1},
        {6, 100, 91003, 99999, 99999, 1, 1, 1},  // comment line: never counted
        {0, 0, 1002, 77777, 77777, 1, 1, 1},     // category 0: never counted
        {7, 130, 3001, 88888, 88888, 2, 3, 2},   // price-word line: factors and quantities only
        {0, 9900, 4001, 30000, 20000, 1, 1, 0},  // expense
        {4, 150, 91002, 15000, 0, 1, 9, 0},      // tax line: never counted
        {1, 9950, 5001, 10000, 8000, 2, 2, 1},   // composite expense
        {5, 100, 91001, 250000, 0, 1, 9, 0},     // subtotal line: never counted
    };
}

TEST(FormulaSums, SelectTheLinesBySumRange) {
    struct Case {
        int fSyuTai;
        std::optional<int> fHSyuS, fHSyuE;
        std::optional<long long> fHinS1, fHinE1, fHinS2, fHinE2;
        core::FormulaSums expected;
    };
    // The expected values run from K to P: the sums of fKin, fGen, fMSu × fKake, fGSu × fKake,
    // fMSu and fGSu. For the materials M is 10 × 0.5 + 5 × 1 + 2 × 2 = 14 and O is 10 + 5 + 2 =
    // 17. The price-word line adds nothing to K and L, which is why they stay at 200000 and
    // 130000.
    const Case cases[] = {
        // materials: lines 1, 2 and the price-word line
        {2, {}, {}, {}, {}, {}, {}, {200000, 130000, 14, 17, 17, 20}},
        // expenses
        {3, {}, {}, {}, {}, {}, {}, {40000, 28000, 2, 2, 3, 3}},
        // categories 100-130, codes 1001-2999: lines 1 and 2
        {1, 100, 130, 1001, 2999, {}, {}, {200000, 130000, 10, 11, 15, 17}},
        // a second code range takes the price-word line too
        {1, 100, 130, 1001, 1999, 3000, 3999, {50000, 40000, 9, 12, 12, 15}},
        // a range with an empty end is not used
        {1, 100, 130, 1001, {}, 3000, 3999, {0, 0, 4, 6, 2, 3}},
        // an empty lower category bound counts 0
        {1, {}, 120, 1, 9999, {}, {}, {200000, 130000, 10, 11, 15, 17}},
        {1, {}, {}, 1, 9999, {}, {}, {}},
        {0, {}, {}, {}, {}, {}, {}, {}},  // selects nothing
    };
    for (const auto& c : cases) {
        AutoFormula f;
        f.fSyuTai = c.fSyuTai;
        f.fHSyuS = c.fHSyuS;
        f.fHSyuE = c.fHSyuE;
        f.fHinS1 = c.fHinS1;
        f.fHinE1 = c.fHinE1;
        f.fHinS2 = c.fHinS2;
        f.fHinE2 = c.fHinE2;
        const core::FormulaSums s = core::SumFormulaLines(f, linesAbove());
        const core::FormulaSums& e = c.expected;
        EXPECT_DOUBLE_EQ(s.K, e.K) << "fSyuTai " << c.fSyuTai;
        EXPECT_DOUBLE_EQ(s.L, e.L) << "fSyuTai " << c.fSyuTai;
        EXPECT_DOUBLE_EQ(s.M, e.M) << "fSyuTai " << c.fSyuTai;
        EXPECT_DOUBLE_EQ(s.N, e.N) << "fSyuTai " << c.fSyuTai;
        EXPECT_DOUBLE_EQ(s.O, e.O) << "fSyuTai " << c.fSyuTai;
        EXPECT_DOUBLE_EQ(s.P, e.P) << "fSyuTai " << c.fSyuTai;
    }
}

AutoFormulaLine autoLine() {
    AutoFormulaLine line;
    line.fMasTan = 1000;
    line.fMasGen = 700;
    line.fTeiTan = 1500;
    line.factors.code = "90001";
    line.factors.name = "雑材料";
    // Factors 1, 3 and 4 count as set; the empty factor 2 and the zero factor 5 do not. With more
    // than one set, a T in the formula leads to a question.
    line.factors.factorValues = {0.5, std::nullopt, 1.5, 2, 0};
    return line;
}

TEST(AutoFormula, ReadsEveryLetterOfTheLegend) {
    struct Case {
        const char* formula;
        double expected;
    };
    // Unlike in a composite formula, A is not multiplied by the header's rate, so it stays 1000,
    // and J is that rate, 0.9. K to P are the sums over the material lines;
    // (200000-130000)/(17+20)*2 is about 3783.78 and is rounded to 3783.8.
    const Case cases[] = {
        {"A", 1000},       {"B", 700},    {"C*10", 5},  {"D*10", 0},
        {"Q*10", 15},      {"R*10", 20},  {"S*10", 0},  {"E", 10000},
        {"F", 11000},      {"G", 12000},  {"H", 13000}, {"I", 14000},
        {"J*1000", 900},  // the header's unit-price rate
        {"K*0.05", 10000}, {"L", 130000}, {"M", 14},    {"N", 17},
        {"O", 17},         {"P", 20},     {"V", 1500},  {"(K-L)/(O+P)*2", 3783.8},
        {"", 0},
    };
    CalcSettingsGuard guard;
    for (const auto& c : cases) {
        FormulaChoiceHost host;
        AutoFormula f;
        f.fSyuTai = 2;
        f.fSiki1 = c.formula;
        f.fSiki2 = c.formula;
        const auto prices =
            core::CalcAutoFormulaPrices(f, autoLine(), linesAbove(), header(), settings(), host);
        EXPECT_DOUBLE_EQ(prices.fMTan, c.expected) << c.formula;
        EXPECT_DOUBLE_EQ(prices.fMGen, c.expected) << c.formula;
        EXPECT_DOUBLE_EQ(prices.fSouTan, core::RoundWithRate(2, 1, 10, c.expected)) << c.formula;
        EXPECT_EQ(host.choices, 0);
    }
}

TEST(AutoFormula, RoundsEachFormulaByItsOwnDigitOrTheBand) {
    CalcSettingsGuard guard;
    FormulaChoiceHost host;
    AutoFormula f;
    f.fSyuTai = 2;
    f.fSiki1 = "K*0.0617";  // 12340
    f.fMaru1 = 2;           // hundreds, whatever the bands say
    f.fSiki2 = "L*0.0617";  // 8021
    FormulaSettings s = settings();
    s.bands = {0, 0, 0, 2, 0, 0};  // 10,000-99,999 to tens
    auto prices = core::CalcAutoFormulaPrices(f, autoLine(), linesAbove(), header(), s, host);
    EXPECT_EQ(prices.fMTan, 12300);
    // Tax is added to the rounded 12300, giving 13530; from the unrounded 12340 it would be 13574.
    EXPECT_EQ(prices.fSouTan, 13530);
    EXPECT_EQ(prices.fMGen, 8021);
    f.fMaru1.reset();
    prices = core::CalcAutoFormulaPrices(f, autoLine(), linesAbove(), header(), s, host);
    EXPECT_EQ(prices.fMTan, 12340);
}

TEST(AutoFormula, TStandsForTheLinesLabourFactor) {
    CalcSettingsGuard guard;
    AutoFormula f;
    f.fSiki1 = "T*1000";
    f.fSiki2 = "B+T";

    // Several factors set: the choice is asked, with the formula that holds T.
    FormulaChoiceHost host;
    host.choice = 3;
    auto prices = core::CalcAutoFormulaPrices(f, autoLine(), {}, header(), settings(), host);
    // Both formulas hold T, yet the question comes once and its answer serves both: 1.5*1000 =
    // 1500 and 700+1.5 = 701.5.
    EXPECT_EQ(host.choices, 1);
    EXPECT_EQ(host.shownMessage1, "設定された式に選択歩掛があります。歩掛を選択してください。");
    EXPECT_EQ(host.shownMessage2, "式：T*1000");
    EXPECT_EQ(host.shownRows.code, "90001");
    EXPECT_EQ(prices.fMTan, 1500);
    EXPECT_EQ(prices.fMGen, 701.5);

    // Cancelled: factor 1.
    FormulaChoiceHost cancelled;
    prices = core::CalcAutoFormulaPrices(f, autoLine(), {}, header(), settings(), cancelled);
    EXPECT_EQ(cancelled.choices, 1);
    EXPECT_EQ(prices.fMTan, 500);

    // One factor set: that one, without asking; none: factor 1.
    AutoFormulaLine line = autoLine();
    // Zeros and empty entries both count as not set, which leaves factor 4 as the single one.
    line.factors.factorValues = {0, std::nullopt, 0, 2, std::nullopt};
    FormulaChoiceHost one;
    prices = core::CalcAutoFormulaPrices(f, line, {}, header(), settings(), one);
    EXPECT_EQ(one.choices, 0);
    EXPECT_EQ(prices.fMTan, 2000);  // R
    line.factors.factorValues = {};
    FormulaChoiceHost none;
    prices = core::CalcAutoFormulaPrices(f, line, {}, header(), settings(), none);
    EXPECT_EQ(none.choices, 0);
    EXPECT_EQ(prices.fMTan, 0);  // C, empty

    // T only in the cost formula: the message shows that one.
    f.fSiki1 = "A";
    FormulaChoiceHost second;
    second.choice = 4;
    prices = core::CalcAutoFormulaPrices(f, autoLine(), {}, header(), settings(), second);
    EXPECT_EQ(second.shownMessage2, "式：B+T");
    EXPECT_EQ(prices.fMGen, 702);
}

TEST(AutoFormula, ErrorsAndDivisionByZero) {
    CalcSettingsGuard guard;
    FormulaChoiceHost host;
    AutoFormula f;
    f.fSyuTai = 2;
    // O is 17 over the material lines, so the divisor becomes 0 only through the sums. The inner
    // division zeroes its group and the +1 outside remains.
    f.fSiki1 = "(K/(O-17))+1";
    f.fSiki2 = "5/0";
    const auto prices = core::CalcAutoFormulaPrices(f, autoLine(), linesAbove(), header(), settings(), host);
    EXPECT_EQ(prices.fMTan, 1);
    EXPECT_EQ(prices.fMGen, 0);
    ASSERT_EQ(host.warnings.size(), 2u);
    EXPECT_EQ(host.warnings[0], "0 による除算.");

    const char* wrong[] = {"U", "W*2", "A+", "Z1", "X"};
    // Each wrong text is tried in both places beside a valid partner, since an error in either
    // formula has to fail the whole call. U is wrong here although composite formulas read it.
    for (const char* formula : wrong) {
        f.fSiki1 = "A";
        f.fSiki2 = formula;
        EXPECT_THROW(core::CalcAutoFormulaPrices(f, autoLine(), {}, header(), settings(), host),
                     core::FormulaError)
            << formula;
        f.fSiki1 = formula;
        f.fSiki2 = "B";
        EXPECT_THROW(core::CalcAutoFormulaPrices(f, autoLine(), {}, header(), settings(), host),
                     core::FormulaError)
            << formula;
    }
}

}  // namespace
