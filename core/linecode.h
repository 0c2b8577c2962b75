#pragma once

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

// The construction item a line stands for, or nullopt for any other line: a link line's code reads
// as a whole number from 1 to 999. An empty code is never item 0, and "0" or "-5" link nothing.
std::optional<int> LinkedItemNo(std::string_view code);
std::optional<int> LinkedItemNo(const db::Field& code);

}  // namespace core
