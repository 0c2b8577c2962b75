#pragma once

#include <string>

namespace core {

// Removes every full-width blank (U+3000, 0x8140 in code page 932) and every half-width blank
// from a UTF-8 text, in place. Field labels are stripped with it before they are listed.
void DeleteSpaces(std::string& text);

}  // namespace core
