#pragma once

#include <cstdint>

// Colours as the settings stores keep them: a 32-bit colour number 0x00BBGGRR (red in the low
// byte), or a system colour (the high bit set, the low byte naming the system element) that the
// user interface maps to the palette of the running desktop.
namespace core {

using Colour = std::int32_t;

namespace colour {
inline constexpr Colour Red = 0x0000FF;
inline constexpr Colour White = 0xFFFFFF;
inline constexpr Colour Maroon = 0x000080;
inline constexpr Colour Teal = 0x808000;
inline constexpr Colour Yellow = 0x00FFFF;
// System colours.
inline constexpr Colour Window = static_cast<Colour>(0x80000005u);
inline constexpr Colour WindowText = static_cast<Colour>(0x80000008u);

inline constexpr bool isSystemColour(Colour c) {
    return (static_cast<std::uint32_t>(c) & 0x80000000u) != 0;
}
}  // namespace colour

}  // namespace core
