/*
 * Two lists feed the result: the summary rows give the major-category slices, and the group list
 * gives both the expense slices and the bar. Group amounts sit at every third index, materials at
 * 0 and expense groups at 3 to 15, so the group list needs at least 16 entries. Unreadable amounts
 * count as 0 throughout.
 */
#include "estimate/costchart.h"

#include <cmath>

#include "platform/text/format.h"

namespace estimate {

namespace {

// A list entry read as a whole number; an empty or unreadable entry is 0.
double wholeNumber(const std::string& entry) {
    return std::trunc(text::parseFloat(entry).value_or(0));
}

// A share in percent as the bar labels show it ("#.#"); a share of 0 reads "0" rather than nothing.
std::string shareText(double percent) {
    const std::string s = text::formatFloat("#.#", percent);
    return s.empty() ? "0" : s;
}

}  // namespace

CostChart CostChartOf(const MaterialSummary& summary, const ExpenseGroups& groups) {
    CostChart chart;
    std::size_t major = 0;
    for (const SummaryRow& row : summary.rows) {
        const std::string& code = row[kSumCode];
        if (code == "9900") {
            break;
        }
        // A heading row has a code but neither quantity nor price. Its code must also divide by
        // 100: 0300 gives a slice, 0310 does not.
        if (code.empty() || !row[kSumQty].empty() || !row[kSumPrice].empty()) {
            continue;
        }
        const std::optional<int> n = text::parseInt(code);
        if (!n || *n % 100 != 0) {
            continue;
        }
        // Headings and amounts are paired by position, not by code. The third accepted heading
        // reads index 6, and a heading beyond the end of the list gets 0.
        const std::size_t at = major * 3;
        chart.pie.push_back(
            {row[kSumName], at < summary.majors.size() ? wholeNumber(summary.majors[at]) : 0});
        ++major;
    }
    for (int group = 1; group <= 5; ++group) {
        const std::string& amount = summary.groups[static_cast<std::size_t>(group) * 3];
        if (!amount.empty()) {
            chart.pie.push_back({ExpenseGroupName(groups, group), wholeNumber(amount)});
        }
    }
    double total = 0;
    for (int group = 0; group <= 5; ++group) {
        total += wholeNumber(summary.groups[static_cast<std::size_t>(group) * 3]);
    }
    const double materials = wholeNumber(summary.groups[0]);
    const double share = total == 0 ? 0 : materials / total * 100;
    chart.materials = {"材料費　" + shareText(share) + "%", materials};
    // Taking the rest of 100 keeps both shares consistent: materials 300 of 800 give 37.5 and
    // 62.5.
    chart.expenses = {"経費　" + shareText(total == 0 ? 0 : 100 - share) + "%", total - materials};
    return chart;
}

std::string SlicePercent(double value, double total) {
    return text::formatFloat("##0.# %", total == 0 ? 0 : value / total * 100);
}

LegendPlace NextLegendPlace(LegendPlace place) {
    switch (place) {
        case LegendPlace::Left:
            return LegendPlace::Right;
        case LegendPlace::Right:
            return LegendPlace::Top;
        case LegendPlace::Top:
            return LegendPlace::Bottom;
        case LegendPlace::Bottom:
            return LegendPlace::Left;
    }
    return LegendPlace::Left;
}

}  // namespace estimate
