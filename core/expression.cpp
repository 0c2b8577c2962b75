/*
 * Parses arithmetic text into a list of flat stretches, one for each pair of parentheses and one
 * for the whole, and evaluates them in order. A stretch holds operands, each with the operator
 * before it; a group operand refers to an earlier stretch by index. Parsing reports errors by
 * throwing with a position counted from 1, while a division by zero shows up only in evaluation,
 * through the warning sink. The free functions at the end wrap both steps for text without a
 * letter table.
 */
#include "core/expression.h"

#include <charconv>
#include <utility>

#include "platform/text/ascii.h"

namespace core {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/';
}

[[noreturn]] void fail(const std::string& message, std::size_t position) {
    throw ExpressionError(message, position);
}

}  // namespace

// Alternates between reading one operand and reading what may follow it. For "2*(3+4)" the inner
// stretch 3, +4 is stored as index 0 when its parenthesis closes, and the outer stretch 2, *group
// 0 follows as index 1. Inner stretches are thus stored before those that use them, and the whole
// expression comes last.
Expression Expression::parse(std::string_view text, std::string_view letters) {
    // An explicit stack of the stretches still open, so that deep nesting cannot exhaust the
    // call stack. Each open group remembers the operator and sign that stand before its "(".
    struct Frame {
        Stretch operands;
        char op = 0;
        bool negate = false;
    };
    Expression result;
    std::vector<Frame> open(1);
    const std::size_t n = text.size();
    std::size_t i = 0;
    char pendingOp = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i])) {
            ++i;
        }
    };

    for (;;) {
        // An operand, with a sign only at the start of a stretch.
        skipBlanks();
        bool negate = false;
        // No pending operator means the start of the text or of a group, so "-3" and "2*(-3)" pass
        // but "2*-3" fails as two operators in a row.
        if (pendingOp == 0 && i < n && (text[i] == '+' || text[i] == '-')) {
            negate = text[i] == '-';
            ++i;
            skipBlanks();
        }
        if (i >= n) {
            fail("式が途中で終わっています", i + 1);
        }
        const char c = text[i];
        if (c == '(') {
            // The operator and sign wait in the frame until the group closes; clearing pendingOp
            // lets the group begin with a sign of its own.
            open.push_back(Frame{{}, pendingOp, negate});
            pendingOp = 0;
            ++i;
            continue;
        }
        Operand operand;
        operand.op = pendingOp;
        operand.negate = negate;
        if (::text::isDigit(c) || c == '.') {
            const std::size_t start = i;
            bool digits = false;
            while (i < n && ::text::isDigit(text[i])) {
                ++i;
                digits = true;
            }
            if (i < n && text[i] == '.') {
                ++i;
                while (i < n && ::text::isDigit(text[i])) {
                    ++i;
                    digits = true;
                }
            }
            // A lone "." gets here without any digit, while ".5" and "5." are both accepted.
            if (!digits) {
                fail("数値が正しくありません", start + 1);
            }
            operand.kind = Kind::Number;
            // The fixed format takes no exponent, and the check below also rejects a number too
            // large for a double.
            const auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, operand.number,
                                                   std::chars_format::fixed);
            if (ec != std::errc() || end != text.data() + i) {
                fail("数値が正しくありません", start + 1);
            }
        } else if (c >= 'A' && c <= 'Z') {
            // Only capitals the caller listed are accepted, and the rest fail while parsing
            // instead of at evaluation.
            if (letters.find(c) == std::string_view::npos) {
                fail(std::string("式に使えない文字「") + c + "」があります", i + 1);
            }
            operand.kind = Kind::Letter;
            operand.letter = c;
            ++i;
        } else if (c == ')') {
            fail("括弧の中が空です", i + 1);
        } else if (isOperator(c)) {
            fail("演算子が続いています", i + 1);
        } else {
            fail("式に使えない文字があります", i + 1);
        }
        open.back().operands.push_back(operand);

        // Closing parentheses, then an operator or the end.
        for (;;) {
            skipBlanks();
            if (i >= n) {
                if (open.size() > 1) {
                    fail("「)」が足りません", i + 1);
                }
                // Only the outermost stretch is still open here, so it becomes the last entry, the
                // one evaluate returns.
                result.stretches_.push_back(std::move(open.back().operands));
                return result;
            }
            if (text[i] == ')') {
                if (open.size() == 1) {
                    fail("「(」のない「)」があります", i + 1);
                }
                // The frame is moved out before the pop, after which open.back() is the enclosing
                // stretch that receives the group as an ordinary operand.
                Frame closed = std::move(open.back());
                open.pop_back();
                result.stretches_.push_back(std::move(closed.operands));
                Operand group;
                group.op = closed.op;
                group.negate = closed.negate;
                group.kind = Kind::Group;
                group.group = result.stretches_.size() - 1;
                open.back().operands.push_back(group);
                ++i;
                continue;
            }
            if (isOperator(text[i])) {
                pendingOp = text[i];
                ++i;
                break;
            }
            fail("演算子がありません", i + 1);
        }
    }
}

double Expression::evaluate(const std::function<double(char)>& letterValue, const WarningSink& warn,
                            std::string_view zeroDivideMessage) const {
    // One pass is enough, because a group's index is always lower than that of the stretch using
    // it.
    std::vector<double> values(stretches_.size());
    for (std::size_t k = 0; k < stretches_.size(); ++k) {
        values[k] = evaluateStretch(stretches_[k], values, letterValue, warn, zeroDivideMessage);
    }
    return values.empty() ? 0.0 : values.back();
}

// Multiplication and division work on the current term, and a plus or minus first adds the
// finished term to the total. For 10-4/2 the minus moves 10 into the total and starts the term 4,
// the division makes it 2, and the end gives 10 - 2 = 8.
double Expression::evaluateStretch(const Stretch& stretch, const std::vector<double>& groupValues,
                                   const std::function<double(char)>& letterValue, const WarningSink& warn,
                                   std::string_view zeroDivideMessage) const {
    double total = 0;
    double term = 0;
    bool negativeTerm = false;
    for (const Operand& operand : stretch) {
        double value = 0;
        switch (operand.kind) {
            case Kind::Number:
                value = operand.number;
                break;
            case Kind::Letter:
                if (!letterValue) {
                    throw std::logic_error("formula letter evaluated without a letter table");
                }
                value = letterValue(operand.letter);
                break;
            case Kind::Group:
                value = groupValues[operand.group];
                break;
        }
        if (operand.negate) {
            value = -value;
        }
        switch (operand.op) {
            case 0:
                term = value;
                break;
            case '+':
            case '-':
                // negativeTerm still belongs to the term being finished, so it may change only
                // after this addition.
                total += negativeTerm ? -term : term;
                term = value;
                negativeTerm = operand.op == '-';
                break;
            case '*':
                term *= value;
                break;
            case '/':
                if (value == 0) {
                    if (warn) {
                        warn(std::string(zeroDivideMessage));
                    }
                    // The whole stretch becomes 0, not just the term: 5+1/0 gives 0. An enclosing
                    // stretch carries on with that 0, so (1/0)+3 gives 3.
                    return 0;
                }
                term /= value;
                break;
            default:
                break;
        }
    }
    total += negativeTerm ? -term : term;
    return total;
}

// Checks the form only; "1/0" parses and so counts as having no error.
bool ExpressionHasError(std::string_view text) {
    try {
        Expression::parse(text);
        return false;
    } catch (const ExpressionError&) {
        return true;
    }
}

double EvalExpression(std::string_view text, const WarningSink& warn) {
    // No letter table is passed, so a letter operand would end in std::logic_error.
    return Expression::parse(text).evaluate({}, warn);
}

// Evaluates the characters `from` to `to`, counted from 1 with both ends included: 3 to 5 of
// "1+2*3" is "2*3", giving 6.
double EvalFlatExpression(std::string_view text, std::size_t from, std::size_t to, const WarningSink& warn) {
    if (from < 1 || to < from || to > text.size()) {
        throw ExpressionError("式の範囲が正しくありません", from);
    }
    const std::string_view stretch = text.substr(from - 1, to - from + 1);
    const std::size_t paren = stretch.find_first_of("()");
    if (paren != std::string_view::npos) {
        // `paren` counts from 0 and `from` from 1, so their sum is already a position in the whole
        // text; thrown outside the try block, it is not shifted again.
        fail("括弧は使えません", from + paren);
    }
    try {
        return Expression::parse(stretch).evaluate({}, warn);
    } catch (const ExpressionError& e) {
        // Positions relative to the whole text.
        throw ExpressionError(e.message(), e.position() + from - 1);
    }
}

}  // namespace core
