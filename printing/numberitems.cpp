/*
 * Turns the quantities and prices of a detail row into label captions, and grid texts back into
 * amounts. FormatQuantityItem and FormatPriceItem first let putWord print a field that holds a
 * word, then pick the value through AmountOf, apply their blanking rules and hand it to
 * FormatNumberItem, which finds the labels and chooses between split and whole text.
 * ParseAmountText goes the other way, checking the text before decimalTicks rounds its digits.
 * Nothing is kept between calls.
 */
#include "printing/numberitems.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "core/rounding.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace printing {

namespace {

using core::Money;
using printables::TZEQRLabel;

std::int64_t tenPower(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// Whether the value has places beyond `decimals`, on the exact four-place value.
bool hasMoreDecimals(Money value, int decimals) {
    // The remainder below the last wanted place decides: 1.2345 is 12345 ticks, so with 2 decimals
    // 12345 % 100 = 45 and there is more, while 1.23 leaves 0. A negative count is taken as 0.
    return decimals < 4 && value.ticks() % tenPower(4 - std::max(decimals, 0)) != 0;
}

std::string formatMoney(std::string_view format, Money value) {
    return text::formatFloat(format, value.toReal());
}

// The integer part, truncated toward zero; a negative value keeps its sign even when that part
// is 0, or -0.5 would print as 0 and .50.
std::string integerPartText(Money value) {
    const std::int64_t whole = value.ticks() / Money::kScale;
    std::string text = std::to_string(whole);
    if (whole == 0 && value.isNegative()) {
        text.insert(0, "-");
    }
    return text;
}

std::string_view trimLeftBlanks(std::string_view s) {
    std::size_t i = 0;
    // Bytes of multi-byte characters are above 0x7F; as signed char they would be negative, pass
    // this test and be stripped.
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') {
        ++i;
    }
    return s.substr(i);
}

// A checked decimal text ("-12.34567") to ten-thousandths, worked out on its digits so that a tie
// in the fifth place goes to the even digit as written, not as a binary double happens to fall.
Money decimalTicks(std::string_view digits) {
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) {
        digits.remove_prefix(1);
    }
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max());
    __int128 ticks = 0;
    for (const char c : whole) {
        ticks = ticks * 10 + (c - '0');
        // Tested after each digit, so a long text is refused before the accumulator can wrap; four
        // more places still fit in 128 bits.
        if (ticks > limit) {
            throw core::MoneyRangeError("金額の範囲を超えています。");
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        ticks = ticks * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
    if (fraction.size() > 4) {
        const char next = fraction[4];
        // "1.00005" stays at 10000 ticks because 10000 is even, "1.00015" goes from 10001 to
        // 10002, and "1.000051" rounds up since a digit past the five breaks the tie.
        const bool beyond = fraction.find_first_not_of('0', 5) != std::string_view::npos;
        if (next > '5' || (next == '5' && (beyond || ticks % 2 != 0))) {
            ++ticks;
        }
    }
    if (ticks > limit) {
        throw core::MoneyRangeError("金額の範囲を超えています。");
    }
    // The magnitude is at most the int64 maximum here, so negating it cannot overflow.
    const auto value = static_cast<std::int64_t>(ticks);
    return Money::fromTicks(negative ? -value : value);
}

bool inRanges(int item, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [low, high] : ranges) {
        if (item >= low && item <= high) {
            return true;
        }
    }
    return false;
}

// The text of a quantity or price field that holds no number (a price word of a 単価文字 line, a
// word an import left there); nothing for a number or a blank.
std::optional<std::string> wordIn(const db::Field& f) {
    if (f.isNull() || f.category() != db::FieldCategory::Text) {
        return std::nullopt;
    }
    const std::string stored = f.asString();
    if (text::trimBlanks(stored).empty() || text::parseFloat(text::trimBlanks(stored))) {
        return std::nullopt;
    }
    return stored;
}

// A single-field item whose field holds a word prints the word as it stands.
bool putWord(TFrmQr0& form, int prefix, int item, db::Table& mei, const char* field) {
    const std::optional<std::string> word = wordIn(mei.field(field));
    if (!word) {
        return false;
    }
    // The word counts as dealt with even when the layout has no such label, so the caller stops
    // instead of formatting a 0 for it.
    if (TZEQRLabel* label = form.ItemLabel(prefix, item)) {
        label->SetCaption(*word);
    }
    return true;
}

}  // namespace

Money AmountOf(db::Table& Table, const char* Field) {
    return AmountOf(Table.field(Field));
}

Money AmountOf(const db::Field& Field) {
    // A word counts 0 in sums and differences.
    if (wordIn(Field)) {
        return Money{};
    }
    return Money::fromReal(Field.asFloat());
}

// Item has to stay below 1000, or two pairs share a name: 1 with 1005 and 2 with 5 both give
// "KPr2005".
std::string ItemLabelName(int Prefix, int Item) {
    return "KPr" + std::to_string(Prefix * 1000 + Item);
}

void FormatNumberItem(TFrmQr0& Form, int Prefix, int Item, Money Value, bool Align, int Decimals,
                      bool DropZero, bool BlankZero) {
    const std::string name = ItemLabelName(Prefix, Item);
    TZEQRLabel* label = Form.Find<TZEQRLabel>(name);
    if (label == nullptr || (BlankZero && Value.ticks() == 0)) {
        return;
    }
    const bool more = hasMoreDecimals(Value, Decimals);
    TZEQRLabel* fraction = Form.Find<TZEQRLabel>(name + "B");
    TZEQRLabel* whole = Form.Find<TZEQRLabel>(name + "C");
    // Without both companions the split has nowhere to put the fraction or the long value: the
    // label then takes the value unaligned rather than print a part of it.
    if (Align && label->Alignment() == printables::TAlignment::taRightJustify && Decimals > 0 &&
        fraction != nullptr && whole != nullptr) {
        if (more) {
            // The label and "B" keep the captions they had. With Decimals 1, 1.25 comes here, as
            // 12500 % 1000 leaves 500.
            whole->SetCaption(formatMoney("#0.###", Value));
            return;
        }
        label->SetCaption(integerPartText(Value));
        // The sign is already in the integer part, so the fraction comes from the magnitude: -12.5
        // with Decimals 2 is -125000 ticks, giving "-12" in the label and a rest of 5000, printed
        // as ".50" in "B".
        const std::int64_t rest = std::llabs(Value.ticks()) % Money::kScale;
        if (DropZero && rest == 0) {
            return;
        }
        const std::string format = DropZero ? std::string(".###") : "." + std::string(Decimals, '0');
        fraction->SetCaption(formatMoney(format, Money::fromTicks(rest)));
        return;
    }
    // Extra places override the fixed count, so 0.125 with Decimals 2 is not rounded to two
    // places.
    if (DropZero || more) {
        label->SetCaption(formatMoney("#0.###", Value));
    } else {
        label->SetCaption(formatMoney(Decimals > 0 ? "#0." + std::string(Decimals, '0') : "#0", Value));
    }
}

void FormatQuantityItem(TFrmQr0& Form, db::Table& Mei, int Prefix, int Item, bool Align, bool DropZero,
                        bool BlankZero) {
    Money value;
    // Item 69 is left out because it is a difference, where a word counts 0: a word in fMSu
    // against 2 in fGSu gives -2.
    if ((Item == 27 && putWord(Form, Prefix, Item, Mei, "fMSu")) ||
        (Item == 45 && putWord(Form, Prefix, Item, Mei, "fGSu"))) {
        return;
    }
    switch (Item) {
        case 27:
            value = AmountOf(Mei, "fMSu");
            break;
        case 45:
            value = AmountOf(Mei, "fGSu");
            break;
        case 69:
            value = AmountOf(Mei, "fMSu") - AmountOf(Mei, "fGSu");
            break;
        default:
            return;
    }
    if (BlankZero && value.ticks() == 0) {
        return;
    }
    FormatNumberItem(Form, Prefix, Item, value, Align, core::QtyDecimals, DropZero, BlankZero);
}

void FormatPriceItem(TFrmQr0& Form, db::Table& Mei, int Prefix, int Item, bool Align, int TaxMode,
                     bool DropZero, int QtyOneRule, bool BlankZero) {
    Money value;
    // This comes ahead of BlankZero and QtyOneRule, so a price word is printed even on a line
    // whose quantities are both 1. The field tested must be the one item 29 reads below, which
    // TaxMode 3 switches to fSouTan.
    if ((Item == 29 && putWord(Form, Prefix, Item, Mei, TaxMode == 3 ? "fSouTan" : "fMTan")) ||
        (Item == 46 && putWord(Form, Prefix, Item, Mei, "fMGen"))) {
        return;
    }
    switch (Item) {
        case 29:
            value = AmountOf(Mei, TaxMode == 3 ? "fSouTan" : "fMTan");
            break;
        case 46:
            value = AmountOf(Mei, "fMGen");
            break;
        case 51:
            value = AmountOf(Mei, "fMasTan");
            break;
        case 52:
            value = AmountOf(Mei, "fMasGen");
            break;
        case 71:
            value = AmountOf(Mei, "fMTan") - AmountOf(Mei, "fMGen");
            break;
        case 94:
            value = AmountOf(Mei, "fMTan") - AmountOf(Mei, "fMasTan");
            break;
        case 95:
            value = AmountOf(Mei, "fMGen") - AmountOf(Mei, "fMasGen");
            break;
        case 325:
            value = AmountOf(Mei, "fTeiTan");
            break;
        default:
            return;
    }
    if (BlankZero && value.ticks() == 0) {
        return;
    }
    if (QtyOneRule == 1 || QtyOneRule == 2) {
        const Money one = Money::fromTicks(Money::kScale);
        // A blank quantity or a word in its place counts 0, so neither rule holds back the price
        // of such a line.
        const bool bothOne = AmountOf(Mei, "fMSu") == one && AmountOf(Mei, "fGSu") == one;
        if (bothOne && (QtyOneRule == 1 || trimLeftBlanks(Mei.field("fTani").asString()) == "式")) {
            return;
        }
    }
    FormatNumberItem(Form, Prefix, Item, value, Align, core::PriceDecimals, DropZero, BlankZero);
}

bool IsNumericItem(int Item) {
    return inRanges(Item, {{11, 14},
                           {27, 27},
                           {29, 30},
                           {33, 34},
                           {44, 48},
                           {51, 65},
                           {69, 69},
                           {71, 71},
                           {74, 75},
                           {77, 77},
                           {79, 97},
                           {103, 126},
                           {141, 141}});
}

bool IsAmountItem(int Item) {
    // Every range here lies inside those of IsNumericItem, so an amount item is a numeric item as
    // well.
    return inRanges(Item, {{11, 14}, {44, 44}, {53, 65}});
}

Money ParseAmountText(std::string_view Text) {
    std::string digits;
    for (const char c : Text.empty() ? std::string_view("0") : Text) {
        if (c != ',') {
            digits += c;
        }
    }
    for (const char c : digits) {
        // Any other character ends it at 0 before the parse, so "1e5" yields 0 and not an error,
        // and no exponent reaches decimalTicks.
        if (c != '-' && c != '.' && (c < '0' || c > '9')) {
            return Money();
        }
    }
    // The parsed double serves only as a check, since decimalTicks subtracts '0' from each
    // character untested. "1,234.5" passes as "1234.5" and becomes 12345000 ticks; too large a
    // number throws MoneyRangeError from there.
    if (!text::parseFloat(digits)) {
        throw AmountTextError("'" + std::string(Text) + "' は有効な数値ではありません。");
    }
    return decimalTicks(digits);
}

}  // namespace printing
