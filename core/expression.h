#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The arithmetic of cells and formulas: numbers, "+", "-", "*", "/" and parentheses, plus, in
// formulas, single capital letters that stand for values of the line or the estimate.
//
// Evaluation keeps the observable order of the original group technique: every parenthesised
// group is evaluated before the stretch that contains it, groups in the order of their closing
// parentheses, and the outermost stretch last. Inside a stretch "*" and "/" bind tighter than "+"
// and "-", each level left to right. A sign is allowed only at the start of a stretch (of the
// whole text or right after "("), where it belongs to the first operand. A division by zero
// (0/0 included) warns once and makes the stretch being evaluated yield 0; the evaluation goes on
// with the stretches around it.
namespace core {

// The warning of a division by zero in a cell expression or a composite formula.
inline constexpr std::string_view kZeroDivideMessage = "ぜろで割ろうとした";

// Receives a warning text; the window shows it in a warning box with an OK button. An empty
// function shows nothing.
using WarningSink = std::function<void(const std::string& message)>;

// A text that is not a well-formed expression (or formula). `position` is the 1-based character
// position where the text went wrong (one past the end for a text that stops too early).
// what() is the message followed by the position.
class ExpressionError : public std::runtime_error {
public:
    ExpressionError(const std::string& message, std::size_t position)
        : std::runtime_error(message + "（" + std::to_string(position) + "文字目）"),
          message_(message),
          position_(position) {}
    const std::string& message() const { return message_; }
    std::size_t position() const { return position_; }

private:
    std::string message_;
    std::size_t position_;
};

// A parsed expression, evaluated any number of times.
class Expression {
public:
    // Parses `text`. `letters` are the capital letters that the formula kind knows (empty for
    // cell expressions); any other letter, a misplaced operator or parenthesis, an empty group or
    // a number that is not a plain decimal ("." as the decimal point, no exponent) throws
    // ExpressionError. Blanks between operands and operators are ignored.
    static Expression parse(std::string_view text, std::string_view letters = {});

    // The value. `letterValue` is called once for every letter as it is evaluated, in evaluation
    // order (so a caller can note, say, the last labour factor used); a stretch abandoned after a
    // division by zero evaluates none of its later letters. `zeroDivideMessage` goes to `warn`.
    double evaluate(const std::function<double(char)>& letterValue, const WarningSink& warn,
                    std::string_view zeroDivideMessage = kZeroDivideMessage) const;

private:
    enum class Kind : unsigned char { Number, Letter, Group };
    struct Operand {
        char op = 0;  // the operator before it: 0 for the first of a stretch, else + - * /
        Kind kind = Kind::Number;
        bool negate = false;  // a sign at the start of the stretch
        char letter = 0;
        std::size_t group = 0;  // index into stretches_
        double number = 0;
    };
    using Stretch = std::vector<Operand>;

    double evaluateStretch(const Stretch& stretch, const std::vector<double>& groupValues,
                           const std::function<double(char)>& letterValue, const WarningSink& warn,
                           std::string_view zeroDivideMessage) const;

    // Every stretch, in the order of its closing parenthesis; the whole text is the last.
    std::vector<Stretch> stretches_;
};

// True when `text` is not a well-formed cell expression: unbalanced or misordered parentheses,
// two operators side by side (2*-3, 5+-1, 4//2; -5+3 is fine), an empty group, a letter, or a
// token that is not a decimal number. Evaluates nothing.
bool ExpressionHasError(std::string_view text);

// The value of a cell expression. Throws ExpressionError for a text for which ExpressionHasError
// is true; a division by zero sends kZeroDivideMessage to `warn` and makes its stretch yield 0.
double EvalExpression(std::string_view text, const WarningSink& warn = {});

// The value of the characters `from` to `to` (1-based, inclusive) of `text`, read as an
// expression without parentheses. Throws ExpressionError for a range outside the text or a
// stretch that is not well formed (parentheses included).
double EvalFlatExpression(std::string_view text, std::size_t from, std::size_t to,
                          const WarningSink& warn = {});

}  // namespace core
