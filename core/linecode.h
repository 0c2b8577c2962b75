#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace db {
class Field;
}

// What a detail line is, read from its code `fHinCD` (a text field) and its kind `fGyoKu`. Every
// routine that classifies lines reads them here, so that a code means the same to all of them.
namespace core {

// The code space of `fHinCD`.
namespace code {
inline constexpr int kFirstLink = 1;  // 1-999: a link line standing for the construction item of that number
inline constexpr int kLastLink = 999;
inline constexpr int kFirstItem = 1001;  // 1001-90999: item codes, class × 1000 + running number
inline constexpr int kLastItem = 90999;
inline constexpr int kClassSize = 1000;  // item codes of one class (class = code / kClassSize)
inline constexpr int kLastClass = 90;
inline constexpr int kHeading = 91000;  // a heading line carrying a sub-item's name
inline constexpr int kSubtotal = 91001;
inline constexpr int kTax = 91002;  // consumption tax
inline constexpr int kComment = 91003;
inline constexpr int kPayment = 91004;
}  // namespace code

// Line kinds (`fGyoKu`).
namespace linekind {
inline constexpr int kNormal = 0;
inline constexpr int kComposite = 1;
inline constexpr int kFormula = 2;
inline constexpr int kAutoFormula = 3;
inline constexpr int kTax = 4;
inline constexpr int kSubtotal = 5;
inline constexpr int kComment = 6;
inline constexpr int kPriceWord = 7;
inline constexpr int kItemName = 8;
inline constexpr int kPayment = 11;
}  // namespace linekind

// --- groups of line kinds ------------------------------------------------------------------------
// Every output and command asks these, never the numbers.

// A line with a quantity and a price of its own: normal, composite, formula, automatic formula (0-3).
constexpr bool IsPricedLine(int kind) {
    return kind >= linekind::kNormal && kind <= linekind::kAutoFormula;
}
// The lines a subtotal adds up: the priced lines and the tax line (0-4).
constexpr bool IsAmountLine(int kind) {
    return kind >= linekind::kNormal && kind <= linekind::kTax;
}
constexpr bool IsCompositeLine(int kind) {
    return kind == linekind::kComposite;
}
constexpr bool IsTaxLine(int kind) {
    return kind == linekind::kTax;
}
constexpr bool IsSubtotalLine(int kind) {
    return kind == linekind::kSubtotal;
}
constexpr bool IsCommentLine(int kind) {
    return kind == linekind::kComment;
}
// A line whose price and amount are words (`fTanStr`, `fKinStr`) in place of numbers.
constexpr bool IsPriceWordLine(int kind) {
    return kind == linekind::kPriceWord;
}
constexpr bool IsItemNameLine(int kind) {
    return kind == linekind::kItemName;
}
constexpr bool IsPaymentLine(int kind) {
    return kind == linekind::kPayment;
}
// The item-name line and every kind after it (the payment line among them): a name, no amount.
constexpr bool IsNameOnlyLine(int kind) {
    return kind >= linekind::kItemName;
}

// --- the code space --------------------------------------------------------------------------------

enum class CodeKind { None, Link, Item, Heading, Subtotal, Tax, Comment, Payment };

// The code as a number: blanks around it ignored, an optional sign, decimal digits only; nullopt for
// an empty (or null) code or any other text.
std::optional<int> ReadCode(std::string_view text);
std::optional<int> ReadCode(const db::Field& code);

// What a code number stands for; None for numbers outside the code space (0, negatives, 1000).
CodeKind KindOfCode(int code);
// The same for a code text; an empty text or one that is no number is None.
CodeKind KindOfCode(std::string_view text);

inline bool IsLinkCode(int code) {
    return code >= code::kFirstLink && code <= code::kLastLink;
}
inline bool IsItemCode(int code) {
    return code >= code::kFirstItem && code <= code::kLastItem;
}
// Above the link codes: an item code, or one of the special lines (91000 ...) above them.
inline bool IsAboveLinkCodes(int code) {
    return code > code::kLastLink;
}

// Construction item numbers (`fKouNo`, `fOKouNo`): 0 is the whole estimate, 1-999 the items, the
// numbers a link line's code names.
inline constexpr int kItemNoCount = code::kLastLink + 1;
inline bool IsItemNo(std::int64_t n) {
    return n >= 0 && n <= code::kLastLink;
}

// Item classes: an item code is class × 1000 + a running number 1-999. The class's own number
// (running number 0, such as 5000) names the class and is no item. The classes 1-90 span the
// codes 1000-90999.
inline int ClassOfCode(std::int64_t code) {
    return static_cast<int>(code / code::kClassSize);
}
inline int RunningNumberOf(std::int64_t code) {
    return static_cast<int>(code % code::kClassSize);
}
inline bool IsClassNumberCode(std::int64_t code) {
    return RunningNumberOf(code) == 0;
}
inline int ClassBaseCode(int c) {
    return c * code::kClassSize;
}
inline int FirstCodeOfClass(int c) {
    return ClassBaseCode(c) + 1;
}
inline int LastCodeOfClass(int c) {
    return ClassBaseCode(c) + code::kClassSize - 1;
}
// Within the span of the item classes (1000-90999), a class's own number included.
inline bool InItemClasses(std::int64_t code) {
    return code >= ClassBaseCode(1) && code <= code::kLastItem;
}

// The construction item a line stands for, or nullopt for any other line: a link line's code reads
// as a whole number from 1 to 999. An empty code is never item 0, and "0" or "-5" link nothing.
std::optional<int> LinkedItemNo(std::string_view code);
std::optional<int> LinkedItemNo(const db::Field& code);

}  // namespace core
