#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "docfiles/gridrows.h"
#include "docfiles/mi6record.h"

// Display patterns of the detail grid: the numbers the stored column layouts are keyed by.
namespace estimate {

inline constexpr int kPatternNormal = 1;
inline constexpr int kPatternInvoice = 2;
inline constexpr int kPatternCompositeEdit = 4;
inline constexpr int kFirstUserPattern = 11;  // user patterns 1-5 are 11-15

// The pattern of the menu item MnPat0..MnPat5 by its name: the normal pattern for "MnPat0",
// 10 + n for "MnPatn"; 0 for any other name.
int PatternOfMenuItem(std::string_view name);

// Where a tax-included column goes among the grid's columns `fields`: right after the column on
// `anchor`, or at the end when the anchor is absent.
std::size_t TaxColumnPosition(const std::vector<std::string>& fields, std::string_view anchor);

// The grid-layout records an estimate file keeps of the grid's layout `rows`, all of display
// pattern `pattern`. The file has no use for colours; their numbers only fill the record, 0 where
// a row has none.
std::vector<docfiles::GridColumn> FileGridColumns(int pattern, const std::vector<docfiles::LayoutRow>& rows);

}  // namespace estimate
