#include "estimate/gridpatterns.h"

#include <algorithm>

namespace estimate {

int PatternOfMenuItem(std::string_view name) {
    constexpr std::string_view prefix = "MnPat";
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix)) {
        return 0;
    }
    const char digit = name.back();
    if (digit < '0' || digit > '5') {
        return 0;
    }
    return digit == '0' ? kPatternNormal : 10 + (digit - '0');
}

std::size_t TaxColumnPosition(const std::vector<std::string>& fields, std::string_view anchor) {
    const auto it = std::find(fields.begin(), fields.end(), anchor);
    return it == fields.end() ? fields.size() : static_cast<std::size_t>(it - fields.begin()) + 1;
}

}  // namespace estimate
