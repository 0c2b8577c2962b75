#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/text/format.h"

namespace masters {

// The number of a box or grid cell that takes digits only (surrounding blanks aside); nullopt when
// it is empty or holds anything else.
inline std::optional<int> DigitsValue(std::string_view s) {
    const std::string_view t = text::trimBlanks(s);
    if (t.empty() || !text::allDigits(t)) {
        return std::nullopt;
    }
    return text::parseInt(t);
}

}  // namespace masters
