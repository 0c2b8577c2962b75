#include "export/excelb5landscapecover.h"

namespace exports {

// Named rather than anonymous: the library is compiled as one unit, beside the other layouts.
namespace b5cover {

// Columns of the layout.
enum Col : int { A = 1, B, C, D, E, F, G, H, I, J, K, L };

using sheet::HAlign;
using sheet::Range;

constexpr Range row(int r, int first, int last) {
    return {r, first, r, last};
}

void coverOf(ExcelCoverLayout& c) {
    struct Heights {
        int first, last;
        double points;
    };
    const Heights heights[] = {{1, 1, 30.75},   {2, 2, 13.5}, {3, 4, 17.25},   {5, 7, 15},
                               {8, 9, 18},      {10, 10, 27}, {11, 11, 12},    {12, 12, 13.5},
                               {13, 18, 18},    {19, 19, 15}, {20, 20, 14.25}, {21, 21, 18.75},
                               {22, 22, 14.25}, {23, 23, 8},  {24, 27, 14.25}};
    for (const Heights& h : heights) {
        for (int r = h.first; r <= h.last; ++r) {
            c.rowHeights[r] = h.points;
        }
    }
    // No page number on the cover: the first detail page, below the cover's break, gets "P. 1".
    c.pageNumberCol = 0;
    c.title = {1, H, 26, HAlign::Center, row(1, E, J)};
    c.date = {1, K, 0, HAlign::Right, {}};
    c.customer1 = {3, B};
    c.customer2 = {4, B};
    for (int r = 3; r <= 7; ++r) {
        c.customerMerges.push_back(row(r, B, G));
    }
    c.misNoLabel = {12, B, 0, HAlign::Right, {}};
    c.misNo = {12, C, 0, HAlign::Left, {}};
    c.greetings = {{{5, B, 10}, {6, B, 10}, {7, B, 10}}};
    c.amountLabelTexts = {"金　　額", "消 費 税", "合　　計"};
    c.amountLabels = {{{8, E, 12}, {9, E, 12}, {10, E, 14}}};
    c.amounts = {{{8, G, 16}, {9, G, 16}, {10, G, 20}}};
    c.fixedMerges = {row(8, G, I), row(9, G, I), row(10, G, I)};

    // The company's texts stand inside the merges, not at their first cells, and show there with
    // their own fonts and alignments. The postcode is right-aligned as on every layout, which is
    // what right-aligning D24, the first cell of its merge, is for.
    c.mei2 = {20, H, 0, HAlign::Center, {}};
    c.mei1 = {21, H, 14, HAlign::Center, {}};
    c.mei3 = {22, H, 0, HAlign::Center, {}};
    c.yubin = {24, E, 10, HAlign::Right, {}};
    c.add1 = {24, I, 0, HAlign::Center, {}};
    c.add2 = {25, I, 0, HAlign::Center, {}};
    c.tel = {26, F, 0, HAlign::Center, {}};
    c.fax = {26, I, 0, HAlign::Center, {}};
    c.companyMerges = {row(20, E, J), row(21, E, J), row(22, E, J), row(24, D, E),
                       row(24, F, J), row(25, G, J), row(26, E, G), row(26, H, J)};
    c.companyFontRanges = {{row(26, E, H), 10}};

    c.tantoLabel = {27, F, 0, HAlign::Right, {}};
    c.tanto = {27, G, 0, HAlign::General, row(27, G, I)};
    for (std::size_t i = 0; i < 6; ++i) {
        const int r = 13 + static_cast<int>(i);
        c.conditionTitles[i] = {r, C};
        c.conditionValues[i] = {r, E, 0, HAlign::General, row(r, E, J)};
    }
    c.sealLeft = 500;
    c.sealTop = 375;
    c.rules = {{Range{4, B, 4, G}, sheet::Edge::Bottom, 3},
               {Range{8, E, 10, I}, sheet::Edge::Bottom, 2},
               {Range{13, C, 18, J}, sheet::Edge::Bottom, 2}};
    c.fontRanges = {{Range{3, B, 4, B}, 14}};
    c.textRanges = {Range{3, B, 7, B},   row(12, C, C),       Range{13, E, 18, E},
                    Range{20, H, 22, H}, Range{24, I, 25, I}, row(27, G, G)};
    c.textRangesUnlessSpeed = {Range{20, E, 22, E}, row(24, F, F), row(25, G, G)};
    c.ownPageBreakRow = 29;
}

void detailOf(ExcelDetailLayout& d) {
    // Every page, the first below the cover included, has its head: page number in row 29,
    // title in row 30, and 20 body rows with the carry-in row.
    d.firstHeadingRow = 30;
    d.firstCapacity = 20;
    d.laterCapacity = 20;
    d.lastColumn = K;
    d.pageNumberCol = K;
    d.titleCol = H;
    d.titleMerge = {E, J};
    d.titleFontSize = 24;
    d.titleRowHeight = 28.5;
    d.itemNameGap = 1;
    d.itemNameCol = B;
    d.itemNameMerge = {B, C};
    d.nameCol = B;
    d.qtyCol = G;
    d.unitCol = H;
    d.priceCol = I;
    d.amountCol = J;
    d.remarksCol = K;
    // B:F merged from the heading row down to the foot row, the foot row included.
    d.nameMerge = {B, F};
    d.footLabelCol = B;
    d.footLabelMerge = {B, F};
    d.footBox = {B, K};
    d.footHairlineCols = {J, K};
    d.ruleFirstCol = B;
    d.innerFirstCol = G;
    d.bodyRowHeight = 18.75;
    d.bodyRowsBelowFoot = 0;
    d.textColumns = {B, H, K};
    d.centredLastCol = L;
}

}  // namespace b5cover

ExcelLayoutSpec SetupB5LandscapeCover() {
    ExcelLayoutSpec l;
    l.paper = 13;
    l.orientation = sheet::Orientation::Landscape;
    l.headerMargin = 0;
    l.topMargin = 34;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.footerMargin = 0;
    l.bottomMargin = 28;
    l.sheetFontSize = 11;
    using namespace b5cover;
    l.columnWidths = {{A, 1.13}, {B, 14.25}, {C, 10.75}, {D, 1.75}, {E, 9},   {F, 6},
                      {G, 8.5},  {H, 4},     {I, 11},    {J, 13.5}, {K, 26.5}};
    coverOf(l.cover);
    detailOf(l.detail);
    return l;
}

void WriteB5LandscapeCover(const ExcelExportJob& job, int /*splitNameSpec*/) {
    const ExcelLayoutSpec layout = SetupB5LandscapeCover();
    ExcelSheetFrame frame(job, layout);
    frame.Run();
}

}  // namespace exports
