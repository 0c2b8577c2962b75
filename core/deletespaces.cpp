#include "core/deletespaces.h"

#include <string_view>
#include <utility>

namespace core {

void DeleteSpaces(std::string& text) {
    // UTF-8 never puts an ASCII byte inside a longer character, so neither search can hit the
    // middle of another character.
    constexpr std::string_view kFullWidthBlank = "\u3000";
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (text.compare(pos, kFullWidthBlank.size(), kFullWidthBlank) == 0) {
            pos += kFullWidthBlank.size();
        } else if (text[pos] == ' ') {
            ++pos;
        } else {
            kept += text[pos++];
        }
    }
    text = std::move(kept);
}

}  // namespace core
