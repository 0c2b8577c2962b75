#pragma once

#include <string>
#include <string_view>

// ASCII letters and digits of byte texts. Only the 7-bit letters and digits count; every other byte
// (a Shift-JIS or UTF-8 character included) is kept and compared as it is, whatever the C locale.
// Names of tables, fields, files and keys are matched this way throughout.
namespace text {

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when every byte of `s` is a digit, and for the empty text.
bool allDigits(std::string_view s);

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

// Equality without regard to the case of ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace text
