#pragma once

#include <string_view>

namespace shell {

// False when the name holds one of \ / : , ; * ? < > | or the double quote. Only whole characters
// count: the second byte of a double-byte CP932 character (ソ is 0x83 0x5C) is not a backslash.
bool isValidFileName(std::string_view utf8Name);

}  // namespace shell
