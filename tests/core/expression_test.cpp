/*
 * Checks the arithmetic evaluator in three forms: whole texts, a range of a text, and parsed
 * expressions whose letters get their values from a callback. A text is taken as groups in
 * parentheses and flat stretches around them; a group is worked out first and its value then
 * stands in its stretch. This order decides which warnings appear, which letters are asked for and
 * how far a division by zero reaches. Malformed text ends in ExpressionError with a position,
 * while a division by zero only warns and gives 0.
 */
#include "core/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the warnings of an evaluation. The sink captures this object's address, so the object
// has to stay in place until the evaluation is over.
struct Warnings {
    std::vector<std::string> seen;
    core::WarningSink sink() {
        return [this](const std::string& message) { seen.push_back(message); };
    }
};

TEST(EvalExpression, FollowsPrecedenceAssociativityAndSigns) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"2+3*4", 14},
        {"2*3+4*5", 26},
        {"10-4-3", 3},
        {"8/4/2", 1},
        {"2*3/4*8", 12},
        {"1-2+3-4+5", 3},
        {"-5+3", -2},
        {"+5-3", 2},
        {"-2*3+1", -5},
        {"(1.5+2.3)*4", 15.2},
        {"((2+3)*4)/5", 4},
        {"(1234567.891)", 1234567.891},
        {"2*(3+4)*(1+1)", 28},
        {"10-(2-3)", 11},
        {"(-5+3)*2", -4},
        {"(((((1+1)))))", 2},
        {"(1+(2*(3+(4*(5+1)))))", 55},
        {"-(3+4)*2", -14},  // a sign before a group at the start of a stretch negates it
        {"2*(-(3+4))", -14},
        {".5+5.", 5.5},
        {" 1 + 2 * 3 ", 7},
        {"0.1+0.2", 0.1 + 0.2},
        {"7", 7},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(core::ExpressionHasError(c.text)) << c.text;
        EXPECT_DOUBLE_EQ(core::EvalExpression(c.text), c.expected) << c.text;
    }
}

TEST(EvalExpression, HoldsMoreThanTenGroups) {
    std::string text = "0";
    for (int i = 1; i <= 25; ++i) {
        text += "+(" + std::to_string(i) + ")";
    }
    EXPECT_FALSE(core::ExpressionHasError(text));
    EXPECT_EQ(core::EvalExpression(text), 325);
    // Deep nesting does not exhaust the stack.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(core::EvalExpression(deep), 1);
}

TEST(EvalExpression, DivisionByZeroWarnsAndZeroesOnlyItsStretch) {
    struct Case {
        const char* text;
        double expected;
        std::size_t warnings;
    };
    // For 2*(1+7/0)+3 the group gives 0 and the rest still counts: 2*0+3 = 3. In 7/0+(1/0) the
    // group warns first and the stretch warns again at 7/0, hence two warnings for one text.
    const Case cases[] = {
        {"7/0", 0, 1},         {"0/0", 0, 1},      // no longer an unhandled invalid operation
        {"1+7/0", 0, 1},                           // the whole stretch yields 0, not just the quotient
        {"(7/0)+1", 1, 1},                         // only the group yields 0
        {"2*(1+7/0)+3", 3, 1}, {"7/0+8/0", 0, 1},  // the stretch is abandoned at the first division
        {"7/0+(1/0)", 0, 2},                       // the group was evaluated before its stretch
        {"7/(2-2)", 0, 1},     {"(0)/(-0)", 0, 1},
    };
    for (const auto& c : cases) {
        Warnings w;
        EXPECT_EQ(core::EvalExpression(c.text, w.sink()), c.expected) << c.text;
        ASSERT_EQ(w.seen.size(), c.warnings) << c.text;
        for (const auto& message : w.seen) {
            EXPECT_EQ(message, "ぜろで割ろうとした");
        }
    }
    EXPECT_EQ(core::EvalExpression("1/0"), 0);  // no sink: no warning, same value
}

TEST(ExpressionHasError, RefusesMalformedTextsWithoutEvaluating) {
    // A sign is accepted only at the start of a stretch, so 2*-3 is refused while 2*(-(3+4)) above
    // is valid. A number beside a group, as in 2(3), is no implied multiplication.
    const char* malformed[] = {
        "(1+2", "1+2)", "5)+(3", ")(",   "2*-3", "5+-1", "4//2", "--5",  "3*-2",  "()",  "2*()",
        "(1+)", "1+",   "*2",    "",     "   ",  "2(3)", "(2)3", "1 2",  "1.2.3", "1e3", "1,5",
        "A0",   "a",    "2*x",   "1..2", ".",    "+",    "(-)",  "((1)", "1+2*",  "-(",
    };
    for (const char* text : malformed) {
        EXPECT_TRUE(core::ExpressionHasError(text)) << text;
        Warnings w;
        EXPECT_THROW(core::EvalExpression(text, w.sink()), core::ExpressionError) << text;
        EXPECT_TRUE(w.seen.empty()) << text;
    }
    // 1/0 counts as well formed: a zero divisor is a matter of evaluation, not of syntax.
    const char* wellFormed[] = {"1+2", "(1+2)*3", "-5+3", "(-5)", "((1))", "1/0"};
    for (const char* text : wellFormed) {
        EXPECT_FALSE(core::ExpressionHasError(text)) << text;
    }
}

TEST(ExpressionHasError, ReportsWhereTheTextWentWrong) {
    struct Case {
        const char* text;
        std::size_t position;
    };
    // Positions count from 1 and name the character that does not fit. When the text ends too
    // early the position is one past the end: (1+2 has 4 characters and reports 5.
    const Case cases[] = {
        {"5)+(3", 2}, {"2*-3", 3}, {"(1+2", 5}, {"12a", 3}, {"1+()", 4},
    };
    for (const auto& c : cases) {
        try {
            core::EvalExpression(c.text);
            ADD_FAILURE() << c.text;
        } catch (const core::ExpressionError& e) {
            EXPECT_EQ(e.position(), c.position) << c.text;
            EXPECT_NE(std::string(e.what()).find(std::to_string(c.position) + "文字目"), std::string::npos);
        }
    }
}

TEST(EvalFlatExpression, EvaluatesARangeOfTheText) {
    // Both bounds count from 1 and are inclusive: 2 to 6 picks 2+3*4 = 14, and 9 to 9 the last
    // digit.
    const std::string text = "(2+3*4)-1";
    EXPECT_EQ(core::EvalFlatExpression(text, 2, 6), 14);
    EXPECT_EQ(core::EvalFlatExpression(text, 9, 9), 1);
    EXPECT_EQ(core::EvalFlatExpression("x-5+3y", 2, 5), -2);
    Warnings w;
    EXPECT_EQ(core::EvalFlatExpression("1+6/0", 1, 5, w.sink()), 0);
    EXPECT_EQ(w.seen.size(), 1u);

    EXPECT_THROW(core::EvalFlatExpression(text, 1, 6), core::ExpressionError);  // a parenthesis
    // Position 0 lies before the text, 5 to 4 runs backwards and 10 is past its 9 characters.
    EXPECT_THROW(core::EvalFlatExpression(text, 0, 3), core::ExpressionError);
    EXPECT_THROW(core::EvalFlatExpression(text, 5, 4), core::ExpressionError);
    EXPECT_THROW(core::EvalFlatExpression(text, 2, 10), core::ExpressionError);
    try {
        core::EvalFlatExpression("(2+*4)", 2, 5);
        ADD_FAILURE();
    } catch (const core::ExpressionError& e) {
        EXPECT_EQ(e.position(), 4u);  // counted in the whole text
    }
}

TEST(Expression, EvaluatesLettersInTheOrderOfTheGroupTechnique) {
    // Groups first, by their closing parenthesis, then the stretch around them.
    const auto expression = core::Expression::parse("C*(D+(Q))-R/(S)", "CDQRS");
    std::string order;
    // With C = 2 and the others 1, D+(Q) is 2, so the value is 2*2 - 1/1 = 3.
    const double value = expression.evaluate(
        [&](char letter) {
            order += letter;
            return letter == 'C' ? 2.0 : 1.0;
        },
        {});
    EXPECT_EQ(order, "QDSCR");
    EXPECT_EQ(value, 3);

    // A stretch abandoned at a division by zero evaluates none of its later letters.
    std::string abandoned;
    Warnings w;
    // Q is read first as a group, then C/0 ends the stretch before D. The last argument replaces
    // the default warning text.
    const double zero = core::Expression::parse("C/0+D*(Q)", "CDQ")
                            .evaluate(
                                [&](char letter) {
                                    abandoned += letter;
                                    return 1.0;
                                },
                                w.sink(), "0 による除算.");
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(abandoned, "QC");
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0], "0 による除算.");

    EXPECT_EQ(core::Expression::parse("-A*2", "A").evaluate([](char) { return 3.0; }, {}), -6);
    // B is not among the letters passed to parse, and AB lacks an operator; both fail before a
    // value is asked for.
    EXPECT_THROW(core::Expression::parse("A+B", "A"), core::ExpressionError);
    EXPECT_THROW(core::Expression::parse("AB", "AB"), core::ExpressionError);
}

}  // namespace
