/*
 * Builds the A4 landscape estimate sheet, columns A to J with the remarks in I:J, and has it
 * written. The set-up function writes no cells itself: it fills an ExcelLayoutSpec with a cover
 * block down to row 20 and the geometry of the detail pages from row 21 on. The write function
 * hands that spec, the job and the split flag to ExcelSheetFrame, whose Run does the work.
 * Positions are repeated between cells, merges, rules and text ranges, so a moved cell has to be
 * followed through all of them.
 */
#include "export/excela4landscape.h"

#include <optional>

namespace exports {

ExcelLayoutSpec SetupA4Landscape(int splitNameSpec) {
    enum Column { kA = 1, kB, kC, kD, kE, kF, kG, kH, kI, kJ };
    // A cell of the layout: font size 0 keeps the sheet's, the merge is made unless CbSpeed1.
    const auto at = [](int row, int col, double size = 0, sheet::HAlign align = sheet::HAlign::General,
                       std::optional<sheet::Range> merge = std::nullopt) {
        return ExcelPlaced{row, col, size, align, merge};
    };
    using sheet::HAlign;
    using sheet::Range;
    // Any value but 1 counts as no split, so -1 gives the wide name cell just as 0 does.
    const bool split = splitNameSpec == 1;
    ExcelLayoutSpec l;
    l.paper = 9;
    l.orientation = sheet::Orientation::Landscape;
    l.headerMargin = 0;
    l.topMargin = 40;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.footerMargin = 0;
    l.bottomMargin = 57;
    l.columnWidths = {{kA, 1.13}, {kB, 11}, {kC, 23}, {kD, 28}, {kE, 11},
                      {kF, 5},    {kG, 10}, {kH, 14}, {kI, 4},  {kJ, 19.13}};

    ExcelCoverLayout& c = l.cover;
    // Row 31 is the empty row below the first page's foot row.
    c.rowHeights = {{1, 10.5}, {2, 30.75}, {3, 13.5},  {4, 17.25},  {5, 18},  {6, 15},
                    {7, 13.5}, {8, 14.25}, {9, 19.5},  {10, 18.75}, {11, 24}, {12, 13.5},
                    {13, 15},  {14, 19.5}, {15, 13.5}, {16, 13.5},  {17, 21}, {31, 10.5}};
    c.pageNumberCol = kJ;
    c.title = at(2, kD, 26, HAlign::Center, Range{2, kD, 2, kG});
    c.date = at(2, kJ, 0, HAlign::Right);
    c.customer1 = at(4, kB, 14);
    c.customer2 = at(5, kB, 14);
    // These merges span both customer rows (4 and 5) and the three greetings (6 to 8), which is
    // why those cells carry no merge of their own.
    for (int row = 4; row <= 8; ++row) {
        c.customerMerges.push_back({row, kB, row, kD});
    }
    c.misNoLabel = at(4, kI, 0, HAlign::Right);
    c.misNo = at(4, kJ, 0, HAlign::Left);
    c.greetings = {at(6, kB), at(7, kB), at(8, kB)};
    c.amountLabels = {at(9, kB), at(10, kB), at(11, kB)};
    c.amounts = {at(9, kC, 16), at(10, kC, 16), at(11, kC, 20)};
    c.mei2 = at(8, kH);
    c.mei1 = at(9, kH, 14);
    c.mei3 = at(10, kH);
    c.yubin = at(11, kG, 10, HAlign::Right);
    c.add1 = at(11, kH);
    c.add2 = at(12, kI);
    c.tel = at(13, kH, 10);
    c.fax = at(13, kJ, 10);
    c.companyMerges = {{8, kH, 8, kJ},   {9, kH, 9, kJ},   {10, kH, 10, kJ},
                       {11, kH, 11, kJ}, {12, kI, 12, kJ}, {13, kH, 13, kI}};
    c.tantoLabel = at(14, kH, 0, HAlign::Right);
    c.tanto = at(14, kI, 0, HAlign::General, Range{14, kI, 14, kJ});
    // Six conditions share three rows: i = 0 puts conditions 0 and 3 in row 18, i = 2 puts 2 and 5
    // in row 20. A fourth row would run into the heading in row 21.
    for (int i = 0; i < 3; ++i) {
        const int row = 18 + i;
        c.conditionTitles[i] = at(row, kB);
        c.conditionValues[i] = at(row, kC, 0, HAlign::General, Range{row, kC, row, kD});
        c.conditionTitles[i + 3] = at(row, kE);
        c.conditionValues[i + 3] = at(row, kF, 0, HAlign::General, Range{row, kF, row, kJ});
    }
    c.sealLeft = 640;
    c.sealTop = 248;
    // The condition rules were dashed; the sheet layer draws every rule as a continuous line.
    c.rules = {{{5, kB, 5, kD}, sheet::Edge::Bottom, 3},
               {{9, kB, 11, kC}, sheet::Edge::Bottom, 2},
               {{18, kB, 18, kJ}, sheet::Edge::Bottom, 2},
               {{19, kB, 19, kJ}, sheet::Edge::Bottom, 2}};
    c.textRanges = {{4, kB, 8, kB},   {4, kJ, 4, kJ},   {8, kH, 11, kH}, {12, kI, 12, kI},
                    {14, kI, 14, kI}, {18, kC, 20, kC}, {18, kF, 20, kF}};

    ExcelDetailLayout& d = l.detail;
    // Heading in row 21, eight lines in rows 22 to 29, foot in row 30; another capacity would also
    // move the empty row 31 that has its own height above.
    d.firstHeadingRow = 21;
    d.firstCapacity = 8;
    d.laterCapacity = 24;
    d.lastColumn = kJ;
    d.pageNumberCol = kJ;
    d.titleCol = kD;
    d.titleMerge = {kD, kG};
    d.titleFontSize = 26;
    d.titleRowHeight = 30.75;
    d.itemNameGap = 1;
    d.itemNameCol = kB;
    d.itemNameMerge = {kB, kC};
    d.nameCol = kB;
    // Columns count from 1, so 0 means no specification column; the name merge then takes in D,
    // and the first inner separator moves from D to E.
    d.specCol = split ? kD : 0;
    d.qtyCol = kE;
    d.unitCol = kF;
    d.priceCol = kG;
    d.amountCol = kH;
    d.remarksCol = kI;
    d.nameMerge = {kB, split ? kC : kD};
    d.remarksMerge = {kI, kJ};
    d.footLabelCol = kB;
    d.footLabelMerge = {kB, kD};
    d.footBox = {kB, kJ};
    d.footHairlineCols = {kH, kI};
    d.ruleFirstCol = kB;
    d.innerFirstCol = split ? kD : kE;
    d.innerLastCol = kI;
    d.bodyRowHeight = 17.25;
    d.bodyRowsBelowFoot = 1;
    d.textColumns = {kB, kD, kF, kI};
    return l;
}

void WriteA4Landscape(const ExcelExportJob& job, int splitNameSpec) {
    const ExcelLayoutSpec layout = SetupA4Landscape(splitNameSpec);
    ExcelSheetFrame(job, layout, splitNameSpec).Run();
}

}  // namespace exports
