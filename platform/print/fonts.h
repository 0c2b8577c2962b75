#pragma once

#include <string>
#include <string_view>
#include <vector>

class QFont;

// Fonts by the family names that layouts store. Layouts and the fixed list forms name Windows
// Japanese fonts and are sized for their metrics (a line of 1.0 em, full-width characters 1 em
// wide, half-width ones 0.5 em in the fixed-pitch faces). Each is drawn with the installed family
// made to the same metrics: fixed-pitch for fixed-pitch, proportional for proportional, gothic for
// gothic, mincho for mincho. Those families lack a few characters; the broader CJK family of the
// same style draws them. The stored name itself never changes.
namespace print {

struct Font;

inline constexpr std::string_view kGothicFamily = "IPAGothic";            // fixed-pitch gothic
inline constexpr std::string_view kPGothicFamily = "IPAPGothic";          // proportional gothic
inline constexpr std::string_view kMinchoFamily = "IPAMincho";            // fixed-pitch mincho
inline constexpr std::string_view kPMinchoFamily = "IPAPMincho";          // proportional mincho
inline constexpr std::string_view kSerifCjkFamily = "Noto Serif CJK JP";  // fallback of the minchos
inline constexpr std::string_view kSansCjkFamily = "Noto Sans CJK JP";    // fallback of the gothics

// The family that draws a stored font name: a 明朝 (Mincho) name one of the minchos, a ゴシック
// (Gothic) name one of the gothics, the proportional one where the name says so (a "P" before the
// family word, or a "UI" face); every other name is left to fontconfig as it is.
std::string fontFamily(std::string_view storedName);

// The families that draw a stored font name, in the order they are tried for each character: the
// one of fontFamily, then the fallback of its style (none for names that are not mapped).
std::vector<std::string> fontFamilies(std::string_view storedName);

// A Qt font for `font` on a device of `dpi` dots per inch, sized in device pixels so that it has the
// same size on every device, with `characterExtra` pixels after every character.
QFont toQFont(const Font& font, int dpi, int characterExtra);

// True for a text that prints as a number: digits with their signs, separators, decimal point,
// currency mark, date, time and telephone separators and blanks, at least one digit.
bool isNumberText(std::string_view text);

// The font that draws `text`. The families standing in for the Japanese faces draw digits wider
// than the faces the layouts were designed with (the proportional gothic 0.63 em where half an em
// was designed), so a code, amount, postcode or telephone number would run past its box or into its
// neighbour: a number in one of them is drawn condensed until its digits are half an em wide, as
// the fixed-pitch faces draw them. Every other text, and every other face, as toQFont above.
QFont toQFont(const Font& font, int dpi, int characterExtra, std::string_view text);

// The narrowest a figure is drawn to fit its box, in percent of its face's width.
inline constexpr int kMinFitStretch = 50;

// Width of `text` drawn in `font` as toQFont(font, dpi, 0, text) draws it, in points, from the
// face's own (unhinted) widths: the same on every device, where a device's widths round each
// character to its pixels and differ from one resolution to another by several percent.
double designTextWidth(const Font& font, std::string_view text);

// The stretch at which `text` in `font`, with `extraPoints` after each of its characters, is at
// most `roomPoints` wide, measured as designTextWidth measures: font.stretch when it fits already,
// never below kMinFitStretch. Every device that decides from it condenses a figure alike.
int fittingStretch(const Font& font, std::string_view text, double extraPoints, double roomPoints);

}  // namespace print
