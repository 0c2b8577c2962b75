#pragma once

#include <cstdint>

class QKeyEvent;

// The window keeps the last key pressed as the platform's virtual-key code (FLastKey), which the
// main window's key hook and the grid's handlers compare.
namespace estimate {

inline constexpr std::uint16_t kVkTab = 9;
inline constexpr std::uint16_t kVkReturn = 13;
inline constexpr std::uint16_t kVkLeft = 37;
inline constexpr std::uint16_t kVkUp = 38;
inline constexpr std::uint16_t kVkDown = 40;

// The virtual-key code of a key; 0 for a key without one.
std::uint16_t virtualKey(const QKeyEvent* k);

}  // namespace estimate
