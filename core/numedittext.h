#pragma once

#include <functional>
#include <string>
#include <string_view>

// The typing rules of the numeric edit control, without a widget: the value text, how it is shown,
// and what every key, paste and undo does to it. The control (core/ui/tsanumedit.h) draws what this
// holds and measures widths for it.
//
// Texts are UTF-8. A value text is digits with at most one leading "-" and at most one "."; it is
// never grouped and never padded.
namespace core {

// The four pieces of a value text: "-" or "", integer digits, "." or "", decimal digits.
struct NumberParts {
    std::string sign;
    std::string integer;
    std::string point;
    std::string decimals;
};

// The settings of the control that decide what a value may be and how it is shown.
struct NumEditFormat {
    int IntegerLength = 9;  // integer digits allowed, the sign not counted
    int DecimalLength = 3;  // decimal digits allowed; 0 forbids the point
    bool Minus = true;      // a leading "-" is allowed
    bool Comma = true;      // integer digits shown grouped by three
    bool IntegerFixed = false;
    bool DecimalFixed = false;
    std::string LeftMark;
    std::string RightMark;
};

NumberParts SplitNumber(std::string_view value);
std::string JoinNumber(const NumberParts& parts);
// "1234567" -> "1,234,567".
std::string GroupThousands(std::string_view digits);
// "007" -> "7", "000" -> "0", ".5" -> "0.5", "-.5" -> "-0.5".
std::string TrimLeadingZeros(std::string_view value);
// Full-width digits, minus and point to their half-width forms (what the input method delivers);
// every other character is kept.
std::string HalfWidthNumberChars(std::string_view text);
// The longest number that `text` starts with, within the limits of `format` (pasted and set texts).
std::string FilterInput(std::string_view text, const NumEditFormat& format);
// The value as shown, without the marks.
std::string FormatNumber(std::string_view value, const NumEditFormat& format);
// The value as shown with the marks; empty when the shown number is empty.
std::string FormatDisplay(std::string_view value, const NumEditFormat& format);
// The widest text the number area must hold for this value (fixed parts at their full length).
std::string WidestNumber(std::string_view value, const NumEditFormat& format);
// The number that sizes a control to its digit limits.
std::string TemplateNumber(const NumEditFormat& format);
// The part of the shown number that the caret stands after: sign, grouped integer digits and,
// once decimals are typed, the point and those decimals.
std::string CaretText(std::string_view value, const NumEditFormat& format);

// The value of one control with its whole-number selection and its one-step undo.
class NumEditText {
public:
    // What an input did: Changed fires the control's change event, Refused beeps.
    enum class Outcome { None, Changed, Refused };
    // Whether a value shown as `display` fits the control.
    using Fits = std::function<bool(const std::string& display)>;

    NumEditText() = default;
    explicit NumEditText(NumEditFormat format) : format_(std::move(format)) {}

    const NumEditFormat& format() const { return format_; }
    // Takes new settings; a change of the digit limits or of the sign rule refilters the value.
    void setFormat(NumEditFormat format);
    void setFits(Fits fits) { fits_ = std::move(fits); }

    const std::string& value() const { return value_; }
    std::string display() const { return FormatDisplay(value_, format_); }
    // The control knows only a whole selection; an empty display has none.
    bool selected() const { return selected_ && !display().empty(); }
    bool undoAvailable() const { return undoAvailable_; }

    // Stores a text given by the program: filtered and trimmed, no change event, undo kept.
    // Returns whether the value changed.
    bool SetText(std::string_view text);

    Outcome InputDigit(char digit);
    Outcome InputPoint();
    Outcome InputMinus();
    // Dispatches a typed character: a digit, "." or "-"; every other character is refused.
    Outcome InputChar(char c);
    Outcome DeleteLast();
    Outcome PasteText(std::string_view clipboard);
    // The text that copy puts on the clipboard; empty without a selection.
    std::string CopyText(bool imageCopy) const;
    // Empties a selected value (the caller has copied it first).
    Outcome CutValue();
    Outcome DeleteValue();
    Outcome UndoEdit();
    void ClearValue();
    void SaveUndo();
    void SelectAllText() { selected_ = !display().empty(); }
    void Deselect() { selected_ = false; }
    // Focus arrives: the whole number is selected with auto-select.
    void Enter(bool autoSelect);
    // Focus leaves: a lone "-" is emptied unless it may stay; the selection goes with hide-selection.
    void Leave(bool minusOnly, bool hideSelection);

private:
    bool fits(const std::string& candidate) const;
    void store(std::string value) { value_ = std::move(value); }

    NumEditFormat format_;
    Fits fits_;
    std::string value_;
    bool selected_ = false;
    std::string undoText_;
    bool undoAvailable_ = false;
};

}  // namespace core
