/*
 * Small stateless helpers for the detail grid's column layouts: menu item name to pattern number,
 * insertion place of a column, and layout rows to file records.
 */
#include "estimate/gridpatterns.h"

#include <algorithm>

namespace estimate {

int PatternOfMenuItem(std::string_view name) {
    constexpr std::string_view prefix = "MnPat";
    // The length test admits exactly one character after the prefix, so "MnPat" and "MnPat12" both
    // give 0.
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix)) {
        return 0;
    }
    const char digit = name.back();
    if (digit < '0' || digit > '5') {
        return 0;
    }
    // "MnPat3" gives 10 + 3 = 13.
    return digit == '0' ? kPatternNormal : 10 + (digit - '0');
}

std::size_t TaxColumnPosition(const std::vector<std::string>& fields, std::string_view anchor) {
    const auto it = std::find(fields.begin(), fields.end(), anchor);
    // The result is an insertion index, so it may equal the size: an anchor at index 2 of 5 gives
    // 3, a missing one gives 5.
    return it == fields.end() ? fields.size() : static_cast<std::size_t>(it - fields.begin()) + 1;
}

std::vector<docfiles::GridColumn> FileGridColumns(int pattern, const std::vector<docfiles::LayoutRow>& rows) {
    std::vector<docfiles::GridColumn> out;
    out.reserve(rows.size());
    for (const docfiles::LayoutRow& r : rows) {
        docfiles::GridColumn g;
        g.pattern = pattern;
        g.fieldName = r.fieldName;
        g.width = r.width;
        g.readOnly = r.readOnly;
        g.color = r.cellColor.value_or(0);
        g.fontColor = r.fontColor.value_or(0);
        g.titleAlign = r.titleAlign;
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace estimate
