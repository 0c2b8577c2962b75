#pragma once

#include <optional>
#include <string>
#include <string_view>

// Number texts as the original run-time library wrote and read them, independent of the C locale:
// "." is always the decimal point and "," the thousands separator.
//
// Digits come from the shortest text that reads back as the same double, rounded once, half away
// from zero, to the places shown and to at most 15 significant digits.
// Amounts in this system are already rounded values, so 2.675 under "0.00" gives "2.68" and 1.005
// gives "1.01", where rounding the binary value would give 2.67 and 1.00.
namespace text {

// Formats `value` with a picture of the classic float formatter:
//   "0"  a digit, or 0 when the value has none in that place;
//   "#"  a digit only when the value has one there (so "#" of 0 is empty, 0.25 under "#.##" is ".25");
//   "."  the first one places the decimal point, written only when a decimal digit follows it;
//   ","  anywhere in the picture: group the integer digits by thousands;
//   '..' and ".." literal text; every other character (including "%", "\" and "-") is literal.
// Integer digits beyond the placeholders go before the first placeholder; the placeholders from the
// first "0" before the point up to the point set the minimum integer digits, those up to the last
// "0" after the point the minimum decimals, all those after the point the maximum.
// Sections "positive;negative;zero": a value is first rounded in the section of its sign and takes
// the zero section when nothing but zeros is left. A missing or empty negative section means the
// positive one with "-" at the very start; a missing or empty zero section means the positive one.
// An empty positive section, or a value of 10^18 or more, gives floatToStr(value). NaN and the
// infinities give "NAN", "INF" and "-INF". Exponent pictures ("0.0E+00") are not supported.
std::string formatFloat(std::string_view format, double value);

// The general 15-digit text of `value`: no trailing zeros, a point only when there are decimals,
// fixed notation for 0.0001 <= |value| < 10^15 and exponent notation otherwise ("1E15", "1.5E-5",
// "-2.25E20"). NaN and the infinities give "NAN", "INF" and "-INF".
std::string floatToStr(double value);

// Reads a decimal number: surrounding blanks (spaces, tabs) are ignored, then an optional "+" or
// "-", digits with an optional "." ("5.", ".5"), an optional exponent ("1.5E-3"). Grouping commas,
// "inf", "nan", hexadecimal and anything trailing are refused, as is a value beyond the range of
// double. Full-width digits are the caller's business (toHalfWidthNumber).
std::optional<double> parseFloat(std::string_view text);

// Reads a 32-bit integer: surrounding blanks ignored, optional sign, decimal digits only; refuses
// anything else and values out of range.
std::optional<int> parseInt(std::string_view text);

// `s` without the blanks (spaces and tabs) at its ends: the rule of the number readers above, of
// ini files and of field conversions.
std::string_view trimBlanks(std::string_view s);
// `s` without the characters up to and including the space (control characters among them) at its
// ends, as the original run-time library's Trim.
std::string_view trimControls(std::string_view s);

}  // namespace text
