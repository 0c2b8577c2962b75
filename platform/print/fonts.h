#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QFontMetricsF;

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

// A character whose width alone is its width in any text: not one that joins, marks or selects
// the form of its neighbours (those are laid out with the text around them), nor a control,
// format or separator character.
bool standsAlone(char32_t c);

// The narrowest a figure is drawn to fit its box, in percent of its face's width.
inline constexpr int kMinFitStretch = 50;

// The face's own (unhinted) widths of texts, the same on every device, where a device's widths
// round each character to its pixels and differ from one resolution to another by several percent.
// A report measures thousands of texts in a handful of faces made of a few dozen characters: each
// character is measured once per face and a text's width is the sum of its characters' (the
// families standing in for the layouts' faces do not kern, so the sum is the width shaping the
// whole text gives; a text in any other face is measured whole, once). Canvases of one run share
// one (Canvas::designWidths).
class DesignWidths {
public:
    DesignWidths();
    ~DesignWidths();
    DesignWidths(const DesignWidths&) = delete;
    DesignWidths& operator=(const DesignWidths&) = delete;

    // Width of `text` drawn in `font` as toQFont(font, dpi, 0, text) draws it, in points.
    double textWidth(const Font& font, std::string_view text);
    // The stretch at which `text` in `font`, with `extraPoints` after each of its characters, is at
    // most `roomPoints` wide, measured as textWidth measures: font.stretch when it fits already,
    // never below kMinFitStretch. Every device that decides from it condenses a figure alike.
    int fittingStretch(const Font& font, std::string_view text, double extraPoints, double roomPoints);
    // The bytes of the longest beginning of `text`, whole characters, that is at most `roomPoints`
    // wide in `font` with `extraPoints` after each character, measured as textWidth measures: every
    // device that cuts a text by it cuts at the same character.
    std::size_t fittingLength(const Font& font, std::string_view text, double extraPoints, double roomPoints);

    // Bounds what a long run keeps: past this, the faces are measured again.
    static constexpr std::size_t kMaxFaces = 256;
    static constexpr std::size_t kMaxTexts = 8192;

private:
    struct Face;
    struct Family;
    // The stretch a text is drawn at in `font` (figures condensed in some faces), 100 for none.
    int drawnStretch(const Font& font, std::string_view text);
    Face& face(const Font& font, int stretch);
    double advance(Face& face, char32_t c);
    // The characters' widths summed at the reference size, as the face lays the text out.
    double referenceAdvance(Face& face, std::string_view text);

    std::vector<std::unique_ptr<Face>> faces_;
    std::vector<std::unique_ptr<Family>> families_;
    Face* last_ = nullptr;
};

// DesignWidths::textWidth and fittingStretch of a one-off measure (a caller that measures many
// texts keeps a DesignWidths, or uses its canvas's).
double designTextWidth(const Font& font, std::string_view text);
int fittingStretch(const Font& font, std::string_view text, double extraPoints, double roomPoints);

}  // namespace print
