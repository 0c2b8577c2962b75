/*
 * Measures each named page layout against its paper and words the result for the user. Every check
 * takes its numbers afresh from PageValuesOf and works in tenths of a millimetre, in long double
 * so that sums and products cannot overflow an int. Nothing here changes the layout: the checks
 * return what they found, and the caller decides what to do. PageOverflows reports every layout
 * that is too long, while the limit checks stop at the first problem.
 */
#include "layouteditor/pagefit.h"

#include <cmath>
#include <cstdint>

#include "layouteditor/layoutpage.h"
#include "layouteditor/objectnames.h"
#include "printables/tzeprintablesize.h"

namespace layouteditor {

namespace {

// A grid on the detail band keeps the page's rows in one byte and its height, rows × detail
// height, in 0.1 mm of 16 bits.
constexpr int kGridRows = 255;

// Tenths of a millimetre as "338.0mm".
std::string millimetres(long double tenths) {
    // Rounding comes before the split, so 9.96 tenths become 10 and print as 1.0mm. For -4 tenths
    // the whole part is 0 and would lose the sign, so it is put in front by hand (-0.4mm); -14
    // gets its sign from the whole part -1.
    const long long t = printables::RoundHalfAway(tenths);
    const long long whole = t / 10;
    const long long tenth = std::llabs(t % 10);
    return (t < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(tenth) + "mm";
}

std::string listedName(const LayoutDocument& layout, int d) {
    // Layouts count from 1 and the table from 0. The first two names stand as stored; from layout
    // 3 on the number is put in front.
    const std::string& name = layout.Page.LayoutTable[static_cast<std::size_t>(d - 1)][kNameColumn];
    return d <= 2 ? name : std::to_string(d) + ". " + name;
}

constexpr const char* kSlotNames[] = {"ﾍｯﾀﾞｰ", "明細ﾀｲﾄﾙ", "明細", "ﾌｯﾀｰ"};

// The layout whose band a layout prints in each slot: its own where it has objects there, else
// layout 2's choice (layout 1 for layout 2).
std::array<int, 4> heightsFrom(const PageValues& v, int d) {
    std::array<int, 4> from{};
    for (std::size_t s = 0; s < 4; ++s) {
        const int second = v.used[2][s] ? 2 : 1;
        // For layout 4 without footer objects this gives 2 if layout 2 has some, otherwise 1,
        // without asking whether layout 1 has any.
        from[s] = d == 1 || v.used[static_cast<std::size_t>(d)][s] ? d : d == 2 ? 1 : second;
    }
    return from;
}

bool hasDetailGrid(const LayoutDocument& layout, int d) {
    const std::string& autoRows = layout.Page.LayoutTable[static_cast<std::size_t>(d - 1)][kAutoColumn];
    for (const auto& item : layout.Components()) {
        const std::string& n = item->Name;
        if (item->Band != kDetailBand || LayoutDigitOf(n) != d) {
            continue;
        }
        // A take-off grid takes the page's rows only with 自動.
        if (n.starts_with("GPrt") || n.starts_with("MPrt") || (n.starts_with("HPrt") && autoRows == "1")) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Adds up the four bands of each named layout, with the detail height multiplied by the rows, and
// reports those whose sum exceeds the length between the margins. Layouts without a name are
// passed over.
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
        // A negative row count is treated as no rows, so it cannot shorten the sum.
        const int rows = std::max(v.rows[static_cast<std::size_t>(d)], 0);
        const long double others = static_cast<long double>(h[kHeaderSlot]) + h[kTitleSlot] + h[kFooterSlot];
        const long double needed = others + static_cast<long double>(rows) * h[kDetailSlot];
        // Bands that fill the length exactly still fit.
        if (needed <= available) {
            continue;
        }
        PageOverflow o;
        o.Layout = d;
        o.Name = listedName(layout, d);
        // Needed and Available leave here in millimetres; PageOverflowMessage multiplies them by
        // 10 again for millimetres().
        o.Needed = needed / 10;
        o.Available = available / 10;
        o.Rows = rows;
        // The guards keep the division from a zero height and leave FittingRows at 0 when the
        // other bands already fill the page. With 2770 tenths available, 500 for the other bands
        // and a detail height of 80, 2270 / 80 = 28.375 gives 28 rows.
        if (rows > 0 && h[kDetailSlot] > 0 && available > others) {
            o.FittingRows = static_cast<int>(std::trunc((available - others) / h[kDetailSlot]));
        }
        o.HeightsFrom = heightsFrom(v, d);
        if (!layout.Page.CbGHead) {
            o.HeightsFrom[kTitleSlot] = d;  // no title band: nothing borrowed
        }
        overflows.push_back(std::move(o));
    }
    return overflows;
}

std::string PageOverflowMessage(const PageOverflow& o) {
    std::string message = "ﾚｲｱｳﾄ「" + o.Name + "」は用紙に収まりません。\r\nﾍｯﾀﾞｰ、明細ﾀｲﾄﾙ、明細 " +
                          std::to_string(o.Rows) + " 行、ﾌｯﾀｰ で " + millimetres(o.Needed * 10) +
                          " あり、用紙の縦から上下の余白を除いた " + millimetres(o.Available * 10) + " を " +
                          millimetres((o.Needed - o.Available) * 10) + " 超えています。";
    // A band without objects of its own prints another layout's objects at that layout's height,
    // whatever height the page dialog shows for it.
    for (int from = 1; from < o.Layout; ++from) {
        std::string bands;
        for (std::size_t s = 0; s < 4; ++s) {
            if (o.HeightsFrom[s] == from) {
                bands += (bands.empty() ? "" : "、") + std::string(kSlotNames[s]);
            }
        }
        if (!bands.empty()) {
            message += "\r\nﾚｲｱｳﾄ " + std::to_string(o.Layout) + " に部品のない " + bands + " はﾚｲｱｳﾄ " +
                       std::to_string(from) + " の部品と高さで印刷されます。";
        }
    }
    return message;
}

// Tests the width before the length, so a paper that fails both is reported for its width only.
// Margins that use up the paper exactly are refused too, since nothing is left to print on.
std::optional<PageLimit> PaperLimitExceeded(const LayoutDocument& layout) {
    const PageValues v = PageValuesOf(layout);
    const long double width = v.pageWidth * 10 - v.margins[0] - v.margins[2];
    if (width <= 0) {
        return PageLimit{
            PageLimit::Width, 0,
            "用紙の横 " + millimetres(v.pageWidth * 10) + " から左右の余白 " +
                millimetres(static_cast<long double>(v.margins[0]) + v.margins[2]) +
                " を除くと、印刷できる幅が残りません。\r\n用紙を大きくするか、余白を小さくしてください。"};
    }
    const long double length = v.pageLength * 10 - v.margins[1] - v.margins[3];
    if (length <= 0) {
        return PageLimit{
            PageLimit::Length, 0,
            "用紙の縦 " + millimetres(v.pageLength * 10) + " から上下の余白 " +
                millimetres(static_cast<long double>(v.margins[1]) + v.margins[3]) +
                " を除くと、印刷できる高さが残りません。\r\n用紙を大きくするか、余白を小さくしてください。"};
    }
    return std::nullopt;
}

std::optional<PageLimit> GridRowsExceeded(const LayoutDocument& layout) {
    const PageValues v = PageValuesOf(layout);
    for (int d = 1; d <= kLayoutCount; ++d) {
        // Layouts without a name or without a grid that takes the page's rows are not bound by the
        // grid limits.
        if (layout.Page.LayoutTable[static_cast<std::size_t>(d - 1)][kNameColumn].empty() ||
            !hasDetailGrid(layout, d)) {
            continue;
        }
        const int rows = v.rows[static_cast<std::size_t>(d)];
        const int detail = v.heights[static_cast<std::size_t>(d)][kDetailSlot];
        if (!GridHoldsRows(rows, detail)) {
            return PageLimit{PageLimit::Rows, d, GridRowsMessage(layout, d, rows)};
        }
    }
    return std::nullopt;
}

std::optional<PageLimit> RowsWithoutDetailHeight(const LayoutDocument& layout) {
    const PageValues v = PageValuesOf(layout);
    const int rows = v.rows[1];
    // This looks at layout 1's own height, where the checks above use v.heights, which can come
    // from another layout.
    if (v.ownHeights[1][kDetailSlot] != 0 || rows == 0) {
        return std::nullopt;
    }
    return PageLimit{PageLimit::Rows, 1,
                     "ﾚｲｱｳﾄ「" + listedName(layout, 1) + "」は明細の高さが 0 mm のため、明細 " +
                         std::to_string(rows) +
                         " 行を置けません（ﾌｧｲﾙには 0 行として保存されます）。\r\n明細の行数を 0 "
                         "にするか、明細の高さを入力してください。"};
}

bool GridHoldsRows(int rows, int detailTenths) {
    // The product is formed in long double, so large arguments cannot overflow before the
    // comparison. With 255 rows a detail height of 128 tenths passes (32640), while 129 gives
    // 32895 and exceeds 32767.
    return rows >= 0 && rows <= kGridRows &&
           std::abs(static_cast<long double>(rows) * detailTenths) <= static_cast<long double>(INT16_MAX);
}

// The row count is the caller's and is not read from the layout. The 255 in the text follows
// kGridRows, but 3276.7mm is written out and must be kept in step with the limit in GridHoldsRows.
std::string GridRowsMessage(const LayoutDocument& layout, int layoutNo, int rows) {
    return "ﾚｲｱｳﾄ「" + listedName(layout, layoutNo) + "」の明細 " + std::to_string(rows) +
           " 行は、明細のｸﾞﾘｯﾄﾞに入りません。\r\n明細にｸﾞﾘｯﾄﾞのあるﾚｲｱｳﾄは、明細 " +
           std::to_string(kGridRows) + " 行まで、明細の高さ × 行数 3276.7mm までです。";
}

}  // namespace layouteditor
