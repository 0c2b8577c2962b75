/*
 * Keeps the value of a numeric edit field as plain text and derives every shown form from it.
 * Pasted and program-set texts pass through FilterInput and TrimLeadingZeros before they are
 * stored, while typed keys build a candidate that must pass the digit limits or the fit test.
 * Grouping, padding and marks are added only on the way out, by FormatNumber and FormatDisplay, so
 * they never get into the stored value. Editing methods call SaveUndo before they replace the
 * value, because undo holds a single earlier text.
 */
#include "core/numedittext.h"

#include <algorithm>
#include <cstddef>

#include "platform/text/ascii.h"

namespace core {
namespace {

// Decodes the UTF-8 character at `text[pos]`; returns its code point and sets `length`. A
// malformed byte counts as one character of its own that matches nothing.
char32_t decodeAt(std::string_view text, std::size_t pos, std::size_t& length) {
    auto byte = static_cast<unsigned char>(text[pos]);
    // The lead byte tells the length; 0 marks a byte that cannot start a character, such as a
    // stray continuation byte. The test below also catches a character cut off by the end of the
    // text, before any byte past it is read.
    std::size_t count = byte < 0x80           ? 1
                        : (byte >> 5) == 0x6  ? 2
                        : (byte >> 4) == 0xE  ? 3
                        : (byte >> 3) == 0x1E ? 4
                                              : 0;
    if (count == 0 || pos + count > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    // The mask drops the length bits of the lead byte: for three bytes 0x7F >> 3 leaves the low
    // four. EF BC 91 gives 0xF, then 0x3FC, then 0xFF11, the full-width "1".
    char32_t cp = count == 1 ? byte : byte & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    length = count;
    return cp;
}

// The half-width form of a full-width number character, or 0 when it has none. The full-width
// minus of code page 932 (0x817C) reads as U+FF0D; U+2212 is the same key on other systems.
char halfWidthOf(char32_t cp) {
    if (cp >= 0xFF10 && cp <= 0xFF19) {
        return static_cast<char>('0' + (cp - 0xFF10));
    }
    if (cp == 0xFF0D || cp == 0x2212) {
        return '-';
    }
    if (cp == 0xFF0E) {
        return '.';
    }
    return 0;
}

// Kept out of halfWidthOf because the callers differ: FilterInput drops this comma, while
// HalfWidthNumberChars leaves it in the text.
constexpr char32_t kFullWidthComma = 0xFF0C;

int countDigits(std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), text::isDigit));
}

}  // namespace

// Splits at the first point and keeps the point as a piece of its own, so that a half-typed "12."
// differs from "12" and JoinNumber gives back exactly the same text.
NumberParts SplitNumber(std::string_view value) {
    NumberParts parts;
    if (!value.empty() && value.front() == '-') {
        parts.sign = "-";
        value.remove_prefix(1);
    }
    std::size_t point = value.find('.');
    if (point == std::string_view::npos) {
        parts.integer = std::string(value);
    } else {
        parts.integer = std::string(value.substr(0, point));
        parts.point = ".";
        parts.decimals = std::string(value.substr(point + 1));
    }
    return parts;
}

std::string JoinNumber(const NumberParts& parts) {
    return parts.sign + parts.integer + parts.point + parts.decimals;
}

std::string GroupThousands(std::string_view digits) {
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three. In "1234567" that is at index 1 (six left) and 4 (three left); i > 0 keeps "123"
        // from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string TrimLeadingZeros(std::string_view value) {
    NumberParts parts = SplitNumber(value);
    // With neither integer digits nor a point the text stays as it is, so an empty value and a
    // lone "-" survive while the user is still typing. Decimals are not touched: "-007.50" becomes
    // "-7.50".
    if (!parts.integer.empty()) {
        std::size_t first = parts.integer.find_first_not_of('0');
        parts.integer = first == std::string::npos ? "0" : parts.integer.substr(first);
    } else if (!parts.point.empty()) {
        parts.integer = "0";
    }
    return JoinNumber(parts);
}

std::string HalfWidthNumberChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        char32_t cp = decodeAt(text, pos, length);
        char half = halfWidthOf(cp);
        if (half != 0) {
            out += half;
        } else {
            // Copies the original bytes rather than the decoded character, so malformed bytes pass
            // through unchanged.
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

std::string FilterInput(std::string_view text, const NumEditFormat& format) {
    // Full-width number characters become half-width, the full-width comma goes, and any other
    // character outside ASCII ends the number.
    std::string single;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        char32_t cp = decodeAt(text, pos, length);
        pos += length;
        if (cp < 0x80) {
            single += static_cast<char>(cp);
        } else if (char half = halfWidthOf(cp); half != 0) {
            single += half;
        } else if (cp != kFullWidthComma) {
            break;
        }
    }

    std::string kept;
    bool hasPoint = false;
    // Stops at the first character that cannot continue the number: "1.2.3" gives "1.2", "12.7"
    // gives "12" when DecimalLength is 0, and a leading blank gives an empty text. ASCII commas
    // are skipped, so a grouped "1,234" can be pasted.
    for (std::size_t i = 0; i < single.size(); ++i) {
        char c = single[i];
        if (text::isDigit(c)) {
            kept += c;
        } else if (c == ',') {
            continue;
        } else if (c == '.' && format.DecimalLength > 0 && !hasPoint) {
            hasPoint = true;
            kept += c;
        } else if (c == '-' && format.Minus && i == 0) {
            kept += c;
        } else {
            break;
        }
    }

    NumberParts parts = SplitNumber(kept);
    const auto integerLength = static_cast<std::size_t>(std::max(format.IntegerLength, 0));
    // Too many integer digits are handled in two ways. With IntegerLength 3, "12345" is cut to
    // "123", but "12345.6" is refused whole and gives an empty text, since cutting digits before a
    // point would join the decimals to a different number.
    if (hasPoint) {
        if (parts.integer.size() > integerLength) {
            return {};
        }
        parts.decimals.resize(
            std::min(parts.decimals.size(), static_cast<std::size_t>(format.DecimalLength)));
    } else if (parts.integer.size() > integerLength) {
        parts.integer.resize(integerLength);
    }
    return JoinNumber(parts);
}

std::string FormatNumber(std::string_view value, const NumEditFormat& format) {
    NumberParts parts = SplitNumber(value);
    if (format.Comma) {
        parts.integer = GroupThousands(parts.integer);
    }
    if (format.DecimalFixed) {
        const auto decimalLength = static_cast<std::size_t>(std::max(format.DecimalLength, 0));
        // Pads or cuts without rounding: at three decimals "1.5" becomes "1.500" and "1.2345"
        // becomes "1.234".
        parts.decimals.resize(decimalLength, '0');
        if (decimalLength > 0) {
            parts.point = ".";
        }
    }
    // A fixed format shows a number even for an empty value, such as "0.000" at three fixed
    // decimals. The display can therefore be non-empty, and selectable, while the value is empty.
    if ((format.IntegerFixed || format.DecimalFixed) && parts.integer.empty()) {
        parts.integer = "0";
    }
    return JoinNumber(parts);
}

std::string FormatDisplay(std::string_view value, const NumEditFormat& format) {
    std::string number = FormatNumber(value, format);
    if (number.empty()) {
        return {};
    }
    return format.LeftMark + number + format.RightMark;
}

std::string WidestNumber(std::string_view value, const NumEditFormat& format) {
    NumberParts parts = SplitNumber(value);
    // Unlike FormatNumber, which only makes sure of one integer digit, this fills the integer part
    // to its limit. Grouping has to follow the filling: with four integer and two decimal digits,
    // both fixed, Minus and Comma give "-0,000.00" for every value.
    if (format.IntegerFixed) {
        parts.integer.assign(static_cast<std::size_t>(std::max(format.IntegerLength, 0)), '0');
        parts.sign = format.Minus ? "-" : "";
    }
    if (format.DecimalFixed) {
        const auto decimalLength = static_cast<std::size_t>(std::max(format.DecimalLength, 0));
        parts.decimals.assign(decimalLength, '0');
        parts.point = decimalLength > 0 ? "." : "";
    }
    if ((format.IntegerFixed || format.DecimalFixed) && parts.integer.empty()) {
        parts.integer = "0";
    }
    if (format.Comma) {
        parts.integer = GroupThousands(parts.integer);
    }
    return JoinNumber(parts);
}

// The default format gives "-000,000,000.000". The point is part of the result even when
// DecimalLength is 0.
std::string TemplateNumber(const NumEditFormat& format) {
    std::string zeros(static_cast<std::size_t>(std::max(format.IntegerLength, 0)), '0');
    return (format.Minus ? "-" : "") + (format.Comma ? GroupThousands(zeros) : zeros) + "." +
           std::string(static_cast<std::size_t>(std::max(format.DecimalLength, 0)), '0');
}

std::string CaretText(std::string_view value, const NumEditFormat& format) {
    NumberParts parts = SplitNumber(value);
    std::string text = parts.sign + (format.Comma ? GroupThousands(parts.integer) : parts.integer);
    // Fixed zeros that were not typed are left out: "12.5" shown as "12.500" puts the caret after
    // "12.5".
    if (!parts.decimals.empty()) {
        text += "." + parts.decimals;
    }
    return text;
}

void NumEditText::setFormat(NumEditFormat format) {
    // Compared before format_ is overwritten. The marks, Comma and the fixed flags change only the
    // display, so the value needs no new filtering for them.
    const bool refilter = format.IntegerLength != format_.IntegerLength ||
                          format.DecimalLength != format_.DecimalLength || format.Minus != format_.Minus;
    format_ = std::move(format);
    if (refilter) {
        store(TrimLeadingZeros(FilterInput(value_, format_)));
    }
}

bool NumEditText::fits(const std::string& candidate) const {
    // Measures the display with commas and marks, as the control draws it, not the bare value.
    // Without a callback every candidate fits.
    return !fits_ || fits_(FormatDisplay(candidate, format_));
}

bool NumEditText::SetText(std::string_view text) {
    if (text == value_) {
        return false;
    }
    std::string filtered = TrimLeadingZeros(FilterInput(text, format_));
    // The second comparison catches texts that differ only in form, such as "007" set over "7",
    // which count as no change.
    if (filtered == value_) {
        return false;
    }
    store(std::move(filtered));
    return true;
}

NumEditText::Outcome NumEditText::InputDigit(char digit) {
    if (selected()) {
        ClearValue();
    }
    NumberParts parts = SplitNumber(value_);
    // Once there is a point, new digits land in the decimals, so only that limit applies; before
    // it, the integer limit does. At DecimalLength 3, "1.250" takes no further digit.
    if (!parts.point.empty() ? countDigits(parts.decimals) >= format_.DecimalLength
                             : countDigits(parts.integer) >= format_.IntegerLength) {
        return Outcome::Refused;
    }
    std::string candidate = TrimLeadingZeros(value_ + digit);
    if (!fits(candidate)) {
        return Outcome::Refused;
    }
    SaveUndo();
    store(std::move(candidate));
    return Outcome::Changed;
}

NumEditText::Outcome NumEditText::InputPoint() {
    if (format_.DecimalLength <= 0 || value_.find('.') != std::string::npos) {
        return Outcome::Refused;
    }
    if (selected()) {
        ClearValue();
    }
    // Trimming supplies the missing zero, so a point typed into an empty value gives "0." and
    // after a lone "-" gives "-0.".
    std::string candidate = TrimLeadingZeros(value_ + '.');
    if (!fits(candidate)) {
        return Outcome::Refused;
    }
    SaveUndo();
    store(std::move(candidate));
    return Outcome::Changed;
}

NumEditText::Outcome NumEditText::InputMinus() {
    if (!format_.Minus) {
        return Outcome::Refused;
    }
    if (selected()) {
        ClearValue();
    }
    std::string candidate;
    // The key toggles the sign. Only adding it is tested for fit, because removing it takes a
    // character away from the display.
    if (!value_.empty() && value_.front() == '-') {
        candidate = value_.substr(1);
    } else {
        candidate = "-" + value_;
        if (!fits(candidate)) {
            return Outcome::Refused;
        }
    }
    SaveUndo();
    store(std::move(candidate));
    return Outcome::Changed;
}

NumEditText::Outcome NumEditText::InputChar(char c) {
    if (text::isDigit(c)) {
        return InputDigit(c);
    }
    if (c == '.') {
        return InputPoint();
    }
    if (c == '-') {
        return InputMinus();
    }
    return Outcome::Refused;
}

NumEditText::Outcome NumEditText::DeleteLast() {
    if (value_.empty()) {
        return Outcome::None;
    }
    if (selected()) {
        ClearValue();
        return Outcome::None;
    }
    std::string candidate = value_.substr(0, value_.size() - 1);
    // A point left without decimals goes together with the last one, so "1.5" becomes "1" in a
    // single step.
    if (!candidate.empty() && candidate.back() == '.') {
        candidate.pop_back();
    }
    SaveUndo();
    store(std::move(candidate));
    return Outcome::Changed;
}

NumEditText::Outcome NumEditText::PasteText(std::string_view clipboard) {
    SaveUndo();
    // Without a selection the clipboard is appended and the joined text filtered as a whole, which
    // keeps the limits and the single point: "1.2" with "3.4" pasted gives "1.23", as the second
    // point ends the number.
    std::string source = selected() ? std::string(clipboard) : value_ + std::string(clipboard);
    store(TrimLeadingZeros(FilterInput(source, format_)));
    selected_ = false;
    return Outcome::Changed;
}

std::string NumEditText::CopyText(bool imageCopy) const {
    if (!selected()) {
        return {};
    }
    // An image copy takes the text as shown, such as "1,234.5" with its marks; otherwise the plain
    // "1234.5" is copied.
    return imageCopy ? display() : value_;
}

NumEditText::Outcome NumEditText::CutValue() {
    if (!selected()) {
        return Outcome::None;
    }
    ClearValue();
    return Outcome::Changed;
}

NumEditText::Outcome NumEditText::DeleteValue() {
    if (value_.empty() || !selected()) {
        return Outcome::None;
    }
    ClearValue();
    return Outcome::None;
}

NumEditText::Outcome NumEditText::UndoEdit() {
    if (!undoAvailable_) {
        return Outcome::None;
    }
    // Swapping makes a second undo a redo: after "12" became "123", undo brings back "12" and the
    // next one "123". The selection is set afterwards because it depends on the new display.
    std::swap(value_, undoText_);
    SelectAllText();
    return Outcome::Changed;
}

void NumEditText::ClearValue() {
    // Must come before the clearing, or undo would only bring back an empty text.
    SaveUndo();
    value_.clear();
    selected_ = false;
}

void NumEditText::SaveUndo() {
    undoText_ = value_;
    undoAvailable_ = true;
}

void NumEditText::Enter(bool autoSelect) {
    if (autoSelect) {
        SelectAllText();
    }
}

void NumEditText::Leave(bool minusOnly, bool hideSelection) {
    // Goes through ClearValue, so the dropped "-" becomes the undo text.
    if (value_ == "-" && !minusOnly) {
        ClearValue();
    }
    if (hideSelection) {
        selected_ = false;
    }
}

}  // namespace core
