#include "core/numedittext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::NumEditFormat;
using core::NumEditText;

NumEditFormat formatOf(int integerLength, int decimalLength, bool minus = true) {
    NumEditFormat format;
    format.IntegerLength = integerLength;
    format.DecimalLength = decimalLength;
    format.Minus = minus;
    return format;
}

struct Typed {
    std::string value;
    std::string display;
    int changes = 0;
    int refusals = 0;
};

// Plays a key sequence: digits, "." and "-" are typed; "<" is Backspace, "*" selects the whole
// number, "u" is undo, "x" cut, "d" the menu's delete, "l" leaves the control; anything else is an
// ordinary refused character.
Typed play(NumEditText& edit, std::string_view keys) {
    Typed result;
    auto count = [&](NumEditText::Outcome outcome) {
        result.changes += outcome == NumEditText::Outcome::Changed;
        result.refusals += outcome == NumEditText::Outcome::Refused;
    };
    for (char key : keys) {
        switch (key) {
            case '<':
                count(edit.DeleteLast());
                break;
            case '*':
                edit.SelectAllText();
                break;
            case 'u':
                count(edit.UndoEdit());
                break;
            case 'x':
                count(edit.CutValue());
                break;
            case 'd':
                count(edit.DeleteValue());
                break;
            case 'l':
                edit.Leave(false, true);
                break;
            default:
                count(edit.InputChar(key));
                break;
        }
    }
    result.value = edit.value();
    result.display = edit.display();
    return result;
}

TEST(NumEditTextTest, TypingRules) {
    struct Case {
        const char* name;
        NumEditFormat format;
        const char* keys;
        const char* value;
        const char* display;
        int changes;
        int refusals;
    };
    const std::vector<Case> cases = {
        {"fourth digit over the limit", formatOf(3, 0), "1234", "123", "123", 3, 1},
        {"minus toggles the sign", formatOf(3, 0), "123-", "-123", "-123", 4, 0},
        {"minus twice", formatOf(3, 0), "123--", "123", "123", 5, 0},
        {"minus first, then digits", formatOf(9, 3), "-12", "-12", "-12", 3, 0},
        {"no point without decimals", formatOf(3, 0), "1.2", "12", "12", 2, 1},
        {"one point only", formatOf(9, 3), "1..2", "1.2", "1.2", 3, 1},
        {"decimals limited", formatOf(9, 2), "1.2345", "1.23", "1.23", 4, 2},
        {"integer limit holds once a point is typed", formatOf(2, 2), "12.34", "12.34", "12.34", 5, 0},
        {"point first gets a zero", formatOf(9, 3), ".5", "0.5", "0.5", 2, 0},
        {"minus then point", formatOf(9, 3), "-.5", "-0.5", "-0.5", 3, 0},
        {"leading zeros trimmed", formatOf(9, 3), "0007", "7", "7", 4, 0},
        {"zeros stay one zero", formatOf(9, 3), "000", "0", "0", 3, 0},
        {"grouping on display only", formatOf(9, 3), "1234567", "1234567", "1,234,567", 7, 0},
        {"minus refused when not allowed", formatOf(9, 3, false), "-5", "5", "5", 1, 1},
        {"other characters refused", formatOf(9, 3), "1a+ 2", "12", "12", 2, 3},
        {"backspace drops the point with the last decimal", formatOf(9, 3), "12.5<", "12", "12", 5, 0},
        {"backspace on an empty value does nothing", formatOf(9, 3), "<", "", "", 0, 0},
        {"backspace on a whole selection empties quietly", formatOf(9, 3), "12.5*<", "", "", 4, 0},
        {"digit replaces a whole selection", formatOf(9, 3), "123*4", "4", "4", 4, 0},
        {"minus on a whole selection starts a negative", formatOf(9, 3), "123*-", "-", "-", 4, 0},
        {"undo swaps back", formatOf(9, 3), "12u", "1", "1", 3, 0},
        {"undo twice returns to before the first undo", formatOf(9, 3), "12uu", "12", "12", 4, 0},
        {"undo with nothing to undo", formatOf(9, 3), "u", "", "", 0, 0},
        {"cut needs a selection", formatOf(9, 3), "12x", "12", "12", 2, 0},
        {"cut empties a selected value", formatOf(9, 3), "12*x", "", "", 3, 0},
        {"menu delete empties a selected value without a change event", formatOf(9, 3), "12*d", "", "", 2, 0},
        {"menu delete needs a selection", formatOf(9, 3), "12d", "12", "12", 2, 0},
        {"lone minus emptied on leaving", formatOf(9, 3), "-l", "", "", 1, 0},
        {"a number with a sign survives leaving", formatOf(9, 3), "-1l", "-1", "-1", 2, 0},
    };
    for (const Case& c : cases) {
        NumEditText edit(c.format);
        Typed typed = play(edit, c.keys);
        EXPECT_EQ(typed.value, c.value) << c.name;
        EXPECT_EQ(typed.display, c.display) << c.name;
        EXPECT_EQ(typed.changes, c.changes) << c.name;
        EXPECT_EQ(typed.refusals, c.refusals) << c.name;
    }
}

TEST(NumEditTextTest, WidthLimitRefusesWhatDoesNotFit) {
    NumEditText edit(formatOf(9, 3));
    edit.setFits([](const std::string& display) { return display.size() <= 5; });
    // "1,234" is five characters; the fifth digit would need "12,345".
    Typed typed = play(edit, "12345");
    EXPECT_EQ(typed.value, "1234");
    EXPECT_EQ(typed.refusals, 1);
    // The sign does not fit either, and a refused sign leaves the value alone.
    typed = play(edit, "-");
    EXPECT_EQ(typed.value, "1234");
    EXPECT_EQ(typed.refusals, 1);
    // Pasted text is not held to the width.
    EXPECT_EQ(edit.PasteText("5678"), NumEditText::Outcome::Changed);
    EXPECT_EQ(edit.value(), "12345678");
}

TEST(NumEditTextTest, MarksCountInTheWidth) {
    NumEditFormat format = formatOf(9, 3);
    format.LeftMark = "¥";
    format.RightMark = "円";
    NumEditText edit(format);
    std::vector<std::string> measured;
    edit.setFits([&](const std::string& display) {
        measured.push_back(display);
        return true;
    });
    play(edit, "1234");
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured.back(), "¥1,234円");
    EXPECT_EQ(edit.display(), "¥1,234円");
}

TEST(NumEditTextTest, SetTextFiltersAndTrims) {
    struct Case {
        NumEditFormat format;
        const char* text;
        const char* value;
    };
    const std::vector<Case> cases = {
        {formatOf(9, 3), "１２，３４５．６７８９", "12345.678"},
        {formatOf(3, 3), "-12345", "-123"},
        {formatOf(3, 3), "12345.5", ""},
        {formatOf(9, 3), "12,345", "12345"},
        {formatOf(9, 3), "－１", "-1"},
        {formatOf(9, 3), "−１", "-1"},
        {formatOf(9, 3), "12円", "12"},
        {formatOf(9, 3), "１２万", "12"},
        {formatOf(9, 3), "1-2", "1"},
        {formatOf(9, 3, false), "-12", ""},
        {formatOf(9, 0), "12.5", "12"},
        {formatOf(9, 3), "1.2.3", "1.2"},
        {formatOf(9, 3), "007.50", "7.50"},
        {formatOf(9, 3), ".5", "0.5"},
        {formatOf(9, 3), "-.5", "-0.5"},
        {formatOf(9, 3), "abc", ""},
        {formatOf(9, 3),
         "\xff\xfe"
         "12",
         ""},
    };
    for (const Case& c : cases) {
        NumEditText edit(c.format);
        edit.SetText(c.text);
        EXPECT_EQ(edit.value(), c.value) << c.text;
    }
}

TEST(NumEditTextTest, SetTextKeepsUndoAndReportsChange) {
    NumEditText edit;
    play(edit, "12");
    EXPECT_TRUE(edit.SetText("99"));
    EXPECT_FALSE(edit.SetText("99"));
    EXPECT_FALSE(edit.SetText("0099"));
    // The undo text is still the one typing left: "1".
    EXPECT_EQ(edit.UndoEdit(), NumEditText::Outcome::Changed);
    EXPECT_EQ(edit.value(), "1");
    EXPECT_TRUE(edit.selected());
}

TEST(NumEditTextTest, FormattingOptions) {
    struct Case {
        const char* name;
        bool comma;
        bool integerFixed;
        bool decimalFixed;
        int decimalLength;
        const char* value;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"fixed decimals pad", false, false, true, 2, "5", "5.00"},
        {"fixed decimals on an empty value", false, false, true, 2, "", "0.00"},
        {"fixed decimals on a typed point", false, false, true, 2, "5.", "5.00"},
        {"fixed decimals cut nothing typed", false, false, true, 2, "5.1", "5.10"},
        {"fixed integer on an empty value", false, true, false, 2, "", "0"},
        {"fixed integer on a point", false, true, false, 2, ".", "0."},
        {"fixed integer on a lone sign", false, true, false, 2, "-", "-0"},
        {"no fixing on an empty value", true, false, false, 2, "", ""},
        {"grouping of a negative", true, false, false, 2, "-1234567.25", "-1,234,567.25"},
        {"no grouping", false, false, false, 2, "1234567", "1234567"},
        {"fixed decimals with no decimals allowed", true, false, true, 0, "1234", "1,234"},
    };
    for (const Case& c : cases) {
        NumEditFormat format = formatOf(9, c.decimalLength);
        format.Comma = c.comma;
        format.IntegerFixed = c.integerFixed;
        format.DecimalFixed = c.decimalFixed;
        EXPECT_EQ(core::FormatNumber(c.value, format), c.shown) << c.name;
    }
}

TEST(NumEditTextTest, MarksOnlyAroundANumber) {
    NumEditFormat format = formatOf(9, 2);
    format.LeftMark = "¥";
    format.RightMark = "-";
    EXPECT_EQ(core::FormatDisplay("", format), "");
    EXPECT_EQ(core::FormatDisplay("1000", format), "¥1,000-");
    format.IntegerFixed = true;
    EXPECT_EQ(core::FormatDisplay("", format), "¥0-");
}

TEST(NumEditTextTest, LayoutTexts) {
    NumEditFormat format = formatOf(5, 2);
    EXPECT_EQ(core::TemplateNumber(format), "-00,000.00");
    format.Minus = false;
    format.Comma = false;
    EXPECT_EQ(core::TemplateNumber(format), "00000.00");

    format = formatOf(5, 2);
    format.IntegerFixed = true;
    format.DecimalFixed = true;
    EXPECT_EQ(core::WidestNumber("12", format), "-00,000.00");
    format.IntegerFixed = false;
    EXPECT_EQ(core::WidestNumber("1234", format), "1,234.00");
    format.DecimalFixed = false;
    EXPECT_EQ(core::WidestNumber("1234.5", format), "1,234.5");

    // The caret stands after what was typed: a point alone does not move it.
    format = formatOf(9, 2);
    format.DecimalFixed = true;
    EXPECT_EQ(core::CaretText("-1234", format), "-1,234");
    EXPECT_EQ(core::CaretText("-1234.", format), "-1,234");
    EXPECT_EQ(core::CaretText("-1234.5", format), "-1,234.5");
    EXPECT_EQ(core::CaretText("", format), "");
}

TEST(NumEditTextTest, ChangingLimitsRefilters) {
    NumEditText edit;
    edit.SetText("-12345.678");
    NumEditFormat format = edit.format();
    format.DecimalLength = 1;
    edit.setFormat(format);
    EXPECT_EQ(edit.value(), "-12345.6");
    format.Minus = false;
    edit.setFormat(format);
    EXPECT_EQ(edit.value(), "");

    edit.SetText("12345");
    format.IntegerLength = 3;
    edit.setFormat(format);
    EXPECT_EQ(edit.value(), "123");
    // Display settings reformat only.
    format.Comma = false;
    format.DecimalFixed = true;
    edit.setFormat(format);
    EXPECT_EQ(edit.value(), "123");
    EXPECT_EQ(edit.display(), "123.0");
}

TEST(NumEditTextTest, PasteAndCopy) {
    NumEditFormat format = formatOf(9, 2);
    format.LeftMark = "¥";
    NumEditText edit(format);
    play(edit, "12");
    EXPECT_EQ(edit.CopyText(false), "") << "copy needs a selection";
    // Pasted after the value, filtered as a whole.
    edit.PasteText("3.456abc");
    EXPECT_EQ(edit.value(), "123.45");
    // Pasted over a whole selection, an invalid text empties the value.
    edit.SelectAllText();
    EXPECT_EQ(edit.CopyText(false), "123.45");
    EXPECT_EQ(edit.CopyText(true), "¥123.45");
    edit.PasteText("abc");
    EXPECT_EQ(edit.value(), "");
    EXPECT_FALSE(edit.selected());
    // Undo brings the value from before the paste back.
    edit.UndoEdit();
    EXPECT_EQ(edit.value(), "123.45");
}

TEST(NumEditTextTest, SelectionNeedsSomethingShown) {
    NumEditText edit;
    edit.SelectAllText();
    EXPECT_FALSE(edit.selected());
    edit.SetText("5");
    EXPECT_FALSE(edit.selected());
    edit.SelectAllText();
    EXPECT_TRUE(edit.selected());
    edit.Enter(false);
    edit.Leave(false, false);
    EXPECT_TRUE(edit.selected());
    edit.Leave(false, true);
    EXPECT_FALSE(edit.selected());
    edit.Enter(true);
    EXPECT_TRUE(edit.selected());
}

TEST(NumEditTextTest, LoneMinusMayStay) {
    NumEditText edit;
    edit.InputMinus();
    edit.Leave(true, true);
    EXPECT_EQ(edit.value(), "-");
}

TEST(NumEditTextTest, HalfWidthNumberChars) {
    EXPECT_EQ(core::HalfWidthNumberChars("１２．３－"), "12.3-");
    EXPECT_EQ(core::HalfWidthNumberChars("ａ１，"), "ａ1，");
}

}  // namespace
