#include "layouteditor/pagefit.h"

#include <cmath>

#include "layouteditor/layoutpage.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

// Tenths of a millimetre as "338.0mm".
std::string millimetres(long double tenths) {
    const long long t = printables::RoundHalfAway(tenths);
    const long long whole = t / 10;
    const long long tenth = std::llabs(t % 10);
    return (t < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(tenth) + "mm";
}

std::string listedName(const LayoutDocument& layout, int d) {
    const std::string& name = layout.Page.LayoutTable[static_cast<std::size_t>(d - 1)][kNameColumn];
    return d <= 2 ? name : std::to_string(d) + ". " + name;
}

}  // namespace

std::vector<PageOverflow> PageOverflows(const LayoutDocument& layout) {
    const PageValues v = PageValuesOf(layout);
    // The page length in tenths, as exact as the margins are stored.
    const long double available = v.pageLength * 10 - v.margins[1] - v.margins[3];
    std::vector<PageOverflow> overflows;
    for (int d = 1; d <= kLayoutCount; ++d) {
        const LayoutRow& row = layout.Page.LayoutTable[static_cast<std::size_t>(d - 1)];
        if (row[kNameColumn].empty()) {
            continue;
        }
        const auto& h = v.heights[static_cast<std::size_t>(d)];
        const int rows = std::max(v.rows[static_cast<std::size_t>(d)], 0);
        const long double others = static_cast<long double>(h[kHeaderSlot]) + h[kTitleSlot] + h[kFooterSlot];
        const long double needed = others + static_cast<long double>(rows) * h[kDetailSlot];
        if (needed <= available) {
            continue;
        }
        PageOverflow o;
        o.Layout = d;
        o.Name = listedName(layout, d);
        o.Needed = needed / 10;
        o.Available = available / 10;
        o.Rows = rows;
        if (rows > 0 && h[kDetailSlot] > 0 && available > others) {
            o.FittingRows = static_cast<int>(std::trunc((available - others) / h[kDetailSlot]));
        }
        overflows.push_back(std::move(o));
    }
    return overflows;
}

std::string PageOverflowMessage(const PageOverflow& o) {
    return "ﾚｲｱｳﾄ「" + o.Name + "」は用紙に収まりません。\r\nﾍｯﾀﾞｰ、明細ﾀｲﾄﾙ、明細 " +
           std::to_string(o.Rows) + " 行、ﾌｯﾀｰ で " + millimetres(o.Needed * 10) +
           " あり、用紙の縦から上下の余白を除いた " + millimetres(o.Available * 10) + " を " +
           millimetres((o.Needed - o.Available) * 10) + " 超えています。";
}

}  // namespace layouteditor
