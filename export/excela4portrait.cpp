#include "export/excela4portrait.h"

#include <optional>

namespace exports {

ExcelLayoutSpec SetupA4Portrait() {
    enum Column { kA = 1, kB, kC, kD, kE, kF, kG, kH };
    // A cell of the layout: font size 0 keeps the sheet's, the merge is made unless CbSpeed1.
    const auto at = [](int row, int col, double size = 0, sheet::HAlign align = sheet::HAlign::General,
                       std::optional<sheet::Range> merge = std::nullopt) {
        return ExcelPlaced{row, col, size, align, merge};
    };
    using sheet::HAlign;
    using sheet::Range;
    ExcelLayoutSpec l;
    l.paper = 9;
    l.orientation = sheet::Orientation::Portrait;
    l.headerMargin = 0;
    l.topMargin = 57;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.footerMargin = 0;
    l.bottomMargin = 57;
    l.columnWidths = {{kA, 1.13}, {kB, 10.25}, {kC, 21}, {kD, 18}, {kE, 8}, {kF, 5}, {kG, 9.25}, {kH, 13.88}};

    ExcelCoverLayout& c = l.cover;
    // Rows 12, 13, 19 and 20 keep the standard height.
    c.rowHeights = {{1, 13.5},  {2, 28.5},  {3, 13.5},  {4, 17.25},  {5, 18},  {6, 13.5},
                    {7, 13.5},  {8, 13.5},  {9, 21},    {10, 18.75}, {11, 24}, {14, 18},
                    {15, 13.5}, {16, 13.5}, {17, 13.5}, {18, 13.5}};
    c.pageNumberCol = kH;
    c.title = at(2, kD, 24, HAlign::Center, Range{2, kD, 2, kE});
    c.date = at(2, kH, 0, HAlign::Right);
    c.customer1 = at(4, kB, 14);
    c.customer2 = at(5, kB, 14);
    for (int row = 4; row <= 8; ++row) {
        c.customerMerges.push_back({row, kB, row, kD});
    }
    c.misNoLabel = at(4, kG, 0, HAlign::Right);
    c.misNo = at(4, kH, 0, HAlign::Left);
    c.greetings = {at(6, kB), at(7, kB), at(8, kB)};
    c.amountLabels = {at(9, kB), at(10, kB), at(11, kB, 14)};
    c.amounts = {at(9, kC, 16), at(10, kC, 16), at(11, kC, 20)};
    c.mei2 = at(8, kE);
    c.mei1 = at(9, kE, 14);
    c.mei3 = at(10, kE);
    c.yubin = at(11, kD, 10, HAlign::Right);
    c.add1 = at(11, kE);
    c.add2 = at(12, kG);
    c.tel = at(13, kE, 10);  // no fax cell: "TEL … FAX …" in one
    // One merge over the telephone row: E13:G13 and G13:H13 would overlap in G13.
    c.companyMerges = {{8, kE, 8, kH},   {9, kE, 9, kH},   {10, kE, 10, kH},
                       {11, kE, 11, kH}, {12, kG, 12, kH}, {13, kE, 13, kH}};
    c.tantoLabel = at(14, kF, 0, HAlign::Right);
    c.tanto = at(14, kG, 0, HAlign::General, Range{14, kG, 14, kH});
    for (int i = 0; i < 6; ++i) {
        const int row = 15 + i;
        c.conditionTitles[i] = at(row, kB);
        c.conditionValues[i] = at(row, kC, 0, HAlign::General, Range{row, kC, row, kE});
    }
    c.sealLeft = 415;
    c.sealTop = 245;
    // The condition rules were dashed; the sheet layer draws every rule as a continuous line.
    c.rules = {{{5, kB, 5, kD}, sheet::Edge::Bottom, 3},
               {{9, kB, 11, kC}, sheet::Edge::Bottom, 2},
               {{15, kB, 19, kE}, sheet::Edge::Bottom, 2}};
    c.textRanges = {{4, kB, 8, kB},   {4, kH, 4, kH},   {8, kE, 11, kE},
                    {12, kG, 12, kG}, {14, kG, 14, kG}, {15, kC, 20, kC}};

    ExcelDetailLayout& d = l.detail;
    d.firstHeadingRow = 21;
    d.firstCapacity = 24;
    d.laterCapacity = 39;
    d.lastColumn = kH;
    d.pageNumberCol = kH;
    d.titleCol = kD;
    d.titleMerge = {kD, kE};
    d.titleFontSize = 24;
    d.titleRowHeight = 28.5;
    d.itemNameGap = 2;  // an empty row between title and item name
    d.itemNameCol = kB;
    d.itemNameMerge = {kB, kC};
    d.nameCol = kB;
    d.qtyCol = kE;
    d.unitCol = kF;
    d.priceCol = kG;
    d.amountCol = kH;
    // The foot row is merged B:D like the rows above it.
    d.nameMerge = {kB, kD};
    d.footLabelCol = kB;
    d.footLabelMerge = {kB, kD};
    d.footBox = {kB, kH};
    d.footHairlineCols = {kH};
    d.ruleFirstCol = kB;
    d.innerFirstCol = kE;
    d.bodyRowHeight = 17.25;
    d.bodyRowsBelowFoot = 0;
    d.textColumns = {kB, kF};
    return l;
}

void WriteA4Portrait(const ExcelExportJob& job) {
    const ExcelLayoutSpec layout = SetupA4Portrait();
    ExcelSheetFrame(job, layout).Run();
}

}  // namespace exports
