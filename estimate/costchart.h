#pragma once

#include <string>
#include <vector>

#include "estimate/materialsummary.h"

// The cost breakdown chart of a material summary as plain data: the pie's slices (one per major
// category of materials, one per expense group) and the bar that splits the total into materials
// and expenses. The chart window draws it; nothing here knows a widget.
namespace estimate {

struct ChartSlice {
    std::string label;
    double value = 0;
};

struct CostChart {
    std::vector<ChartSlice> pie;
    // Series2 (red) and Series3 (green) of the bar: "材料費　" / "経費　" and the share in percent.
    ChartSlice materials;
    ChartSlice expenses;
};

// The chart of `summary`: a slice per major-category heading row before the first "9900" row,
// valued from the major-category list in turn; a slice per expense group that occurred, named from
// `groups`; the bar from the group list's amounts. Amounts of the lists are read as whole numbers;
// a total of 0 gives shares of 0.
CostChart CostChartOf(const MaterialSummary& summary, const ExpenseGroups& groups);

// A slice's percentage as the pie's marks show it ("##0.# %"); 0 when the pie's total is 0.
std::string SlicePercent(double value, double total);

// The four places of the legend, in the order the legend button moves it through.
enum class LegendPlace { Left, Right, Top, Bottom };
LegendPlace NextLegendPlace(LegendPlace place);

}  // namespace estimate
