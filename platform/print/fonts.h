#pragma once

#include <string>
#include <string_view>

class QFont;

// Fonts by the family names that layouts store. Layouts name Windows fonts; fontconfig would give a
// Latin font for them, so the Japanese ones are mapped to the CJK families installed with the suite.
// The stored name itself never changes.
namespace print {

struct Font;

inline constexpr std::string_view kSerifCjkFamily = "Noto Serif CJK JP";
inline constexpr std::string_view kSansCjkFamily = "Noto Sans CJK JP";

// The family that draws a stored font name: 明朝 (Mincho) names the serif CJK family, ゴシック
// (Gothic) names the sans one, every other name is left to fontconfig as it is.
std::string fontFamily(std::string_view storedName);

// A Qt font for `font` on a device of `dpi` dots per inch, sized in device pixels so that it has the
// same size on every device, with `characterExtra` pixels after every character.
QFont toQFont(const Font& font, int dpi, int characterExtra);

}  // namespace print
