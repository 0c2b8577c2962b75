/*
 * Lays out the estimate on a B5 landscape sheet of nine columns, with the remarks in I, and runs
 * the export. The set-up function fills an ExcelLayoutSpec: the cover down to row 18, then the
 * detail pages from row 19 on, where the split flag changes the name cell, the separators and the
 * text columns. The write function first reduces the flag to 0 or 1, then gives the same value to
 * the set-up and to ExcelSheetFrame before calling Run. Most cover cells carry their merge
 * themselves instead of relying on separate merge lists.
 */
#include "export/excelb5landscape.h"

namespace exports {

ExcelLayoutSpec SetupB5Landscape(int splitNameSpec) {
    using sheet::HAlign;
    using sheet::Range;
    constexpr int kB = 2, kC = 3, kD = 4, kE = 5, kF = 6, kG = 7, kH = 8, kI = 9;
    const auto cell = [](int row, int col, double size = 0, HAlign align = HAlign::General,
                         std::optional<Range> merge = std::nullopt) {
        return ExcelPlaced{row, col, size, align, merge};
    };
    const bool split = splitNameSpec == 1;

    ExcelLayoutSpec l;
    l.paper = 13;
    l.orientation = sheet::Orientation::Landscape;
    l.headerMargin = 0;
    l.topMargin = 34;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.footerMargin = 0;
    l.bottomMargin = 28;
    // Cells placed with size 0 keep this 11, so the smaller texts of the cover have to name their
    // 10 or 9 themselves.
    l.sheetFontSize = 11;
    l.columnWidths = {{1, 1.13},  {kB, 8},    {kC, 19},   {kD, 27},  {kE, 8.25},
                      {kF, 4.25}, {kG, 9.38}, {kH, 11.5}, {kI, 21.5}};

    ExcelCoverLayout& c = l.cover;
    c.rowHeights = {{2, 28.5}, {3, 17.25}, {4, 17.25}, {5, 15}, {6, 13.5},
                    {7, 13.5}, {8, 18.75}, {9, 18.75}, {10, 24}};
    c.pageNumberCol = kI;
    c.title = cell(2, kD, 24, HAlign::Center, Range{2, kD, 2, kG});
    c.date = cell(2, kI, 10, HAlign::Right);
    // Both customer rows as they stand, also when fTei2 is empty.
    c.customerMovesDown = false;
    c.customer1 = cell(3, kB, 14, HAlign::General, Range{3, kB, 3, kD});
    c.customer2 = cell(4, kB, 14, HAlign::General, Range{4, kB, 4, kD});
    c.misNoLabel = cell(3, kH, 10, HAlign::Right);
    c.misNo = cell(3, kI, 10, HAlign::Left);
    // Greetings take rows 5 to 7, straight after the customer rows 3 and 4, each with its own
    // merge B:D.
    for (int i = 0; i < 3; ++i) {
        const int row = 5 + i;
        c.greetings[static_cast<std::size_t>(i)] =
            cell(row, kB, 10, HAlign::General, Range{row, kB, row, kD});
    }
    // The full-width spaces even out the labels: the first two are five characters at size 11
    // (55), the third four characters at size 14 (56). Changing a text or the size in amountLabels
    // upsets that.
    c.amountLabelTexts = {"金　　　額", "消　費　税", "合　　計"};
    c.amountLabels = {cell(8, kB), cell(9, kB), cell(10, kB, 14)};
    c.amounts = {cell(8, kC, 16), cell(9, kC, 16), cell(10, kC, 20)};
    // On the page mei2 stands above mei1, in rows 7 and 8; the numbers in the names do not give
    // the order of the rows.
    c.mei2 = cell(7, kG, 10, HAlign::General, Range{7, kG, 7, kI});
    c.mei1 = cell(8, kG, 14, HAlign::General, Range{8, kG, 8, kI});
    c.mei3 = cell(9, kG, 10, HAlign::General, Range{9, kG, 9, kI});
    c.yubin = cell(10, kF, 9, HAlign::Right, Range{10, kE, 10, kF});
    c.add1 = cell(10, kG, 10, HAlign::General, Range{10, kG, 10, kI});
    c.add2 = cell(11, kH, 10, HAlign::General, Range{11, kH, 11, kI});
    c.tel = cell(12, kG, 9, HAlign::General, Range{12, kG, 12, kH});
    c.fax = cell(12, kI, 9);
    // Only with the company found: the rows of person in charge and the first two conditions get
    // size 10 too; without it they keep the sheet's 11.
    c.companyFontRanges = {
        {{9, kG, 11, kI}, 10}, {{12, kG, 12, kI}, 9}, {{13, kG, 13, kH}, 10}, {{16, kB, 17, kI}, 10}};
    c.tantoLabel = cell(13, kG, 0, HAlign::Right);
    c.tanto = cell(13, kH, 0, HAlign::General, Range{13, kH, 13, kI});
    // Row 16 takes conditions 0 and 3, row 17 takes 1 and 4, row 18 takes 2 and 5: the left half
    // in B:D, the right half in E:I. Row 19 is already the detail heading.
    for (int i = 0; i < 3; ++i) {
        const int row = 16 + i;
        const auto at = [](int n) { return static_cast<std::size_t>(n); };
        c.conditionTitles[at(i)] = cell(row, kB);
        c.conditionValues[at(i)] = cell(row, kC, 0, HAlign::General, Range{row, kC, row, kD});
        c.conditionTitles[at(i + 3)] = cell(row, kE);
        c.conditionValues[at(i + 3)] = cell(row, kF, 0, HAlign::General, Range{row, kF, row, kI});
    }
    c.sealCount = 2;
    c.sealLeft = 600;
    c.sealTop = 210;
    // The border codes line style 0/2 with weights 3 and 2 are drawn as medium and thin lines.
    c.rules = {{{4, kB, 4, kD}, sheet::Edge::Bottom, 3},
               {{8, kB, 10, kC}, sheet::Edge::Bottom, 2},
               {{16, kB, 17, kI}, sheet::Edge::Bottom, 2}};
    // Follows the cells placed above, for example H11 for add2 and H13 for the person in charge; a
    // cell moved there needs its range moved here.
    c.textRanges = {{3, kB, 7, kB},   {3, kI, 3, kI},   {7, kG, 10, kG}, {11, kH, 11, kH},
                    {13, kH, 13, kH}, {16, kC, 18, kC}, {16, kF, 18, kF}};

    ExcelDetailLayout& d = l.detail;
    // Heading in row 19, six lines in rows 20 to 25, foot in row 26.
    d.firstHeadingRow = 19;
    d.firstCapacity = 6;
    d.laterCapacity = 21;
    d.lastColumn = kI;
    d.pageNumberCol = kI;
    d.titleCol = kD;
    d.titleMerge = {kD, kG};
    d.titleFontSize = 24;
    d.titleRowHeight = 28.5;
    d.itemNameGap = 1;
    d.itemNameCol = kB;
    d.itemNameMerge = {kB, kC};
    d.nameCol = kB;
    d.specCol = kD;
    d.qtyCol = kE;
    d.unitCol = kF;
    d.priceCol = kG;
    d.amountCol = kH;
    d.remarksCol = kI;
    // With the split the name keeps B:C and D is free for the specification; without it one cell
    // runs over B:D.
    d.nameMerge = split ? ExcelColumns{kB, kC} : ExcelColumns{kB, kD};
    d.footLabelCol = kB;
    d.footLabelMerge = {kB, kD};
    d.footBox = {kB, kI};
    d.footHairlineCols = {kH, kI};
    d.ruleFirstCol = kB;
    // The separators of E:I are always drawn; the split adds the one left of the specification.
    d.innerFirstCol = split ? kD : kE;
    d.bodyRowHeight = 17.25;
    d.bodyRowsBelowFoot = 1;
    // D is listed only with the split, since otherwise it lies inside the merged name cell.
    d.textColumns = split ? std::vector<int>{kB, kD, kF, kI} : std::vector<int>{kB, kF, kI};
    // One size below the sheet's 11, for the column headings and the foot label.
    d.headingFontSize = 10;
    d.footLabelFontSize = 10;
    return l;
}

void WriteB5Landscape(const ExcelExportJob& job, int splitNameSpec) {
    // Any value other than 1 becomes 0, so the layout and the frame cannot disagree about the
    // split when a caller passes something like -1.
    const int split = splitNameSpec == 1 ? 1 : 0;
    const ExcelLayoutSpec layout = SetupB5Landscape(split);
    ExcelSheetFrame frame(job, layout, split);
    frame.Run();
}

}  // namespace exports
