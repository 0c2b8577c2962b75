#include "shell/filename.h"

namespace shell {

bool isValidFileName(std::string_view utf8Name) {
    // In UTF-8 every byte of a multi-byte character is 0x80 or above, so an ASCII byte is always a
    // whole character; the CP932 trail-byte case cannot arise.
    constexpr std::string_view kRefused = "\\/:,;*?<>|\"";
    return utf8Name.find_first_of(kRefused) == std::string_view::npos;
}

}  // namespace shell
