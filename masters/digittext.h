#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text/format.h"

namespace masters {

// The number of a box or grid cell that takes digits only (surrounding blanks aside); nullopt when
// it is empty or holds anything else.
inline std::optional<int> DigitsValue(std::string_view s) {
    const std::string_view t = text::trimBlanks(s);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return text::parseInt(t);
}

}  // namespace masters
