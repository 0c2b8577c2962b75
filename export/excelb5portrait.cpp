/*
 * Describes one fixed layout as data and hands it to the shared sheet frame, which does all the
 * writing. The description has three parts: page set-up with column widths, the places of the
 * cover's cells, and the geometry of the detail pages. Cells, merges, font ranges and rules are
 * separate entries tied together only by their row and column numbers, so moving a cell means
 * moving its companions as well.
 */
#include "export/excelb5portrait.h"

namespace exports {

ExcelLayoutSpec SetupB5Portrait() {
    using sheet::HAlign;
    using sheet::Range;
    constexpr int kB = 2, kC = 3, kD = 4, kE = 5, kF = 6, kG = 7, kH = 8;
    // Size 0 and General alignment mean "nothing of its own": the frame then leaves the cell's
    // font size and alignment as they are.
    const auto cell = [](int row, int col, double size = 0, HAlign align = HAlign::General,
                         std::optional<Range> merge = std::nullopt) {
        return ExcelPlaced{row, col, size, align, merge};
    };
    ExcelLayoutSpec l;
    l.paper = 13;
    l.orientation = sheet::Orientation::Portrait;
    l.headerMargin = 0;
    l.topMargin = 57;
    l.leftMargin = 28;
    l.rightMargin = 28;
    l.footerMargin = 0;
    l.bottomMargin = 57;
    l.columnWidths = {{1, 1.13}, {kB, 10.5}, {kC, 17.5}, {kD, 10}, {kE, 7.5}, {kF, 4}, {kG, 7.5}, {kH, 14.5}};

    ExcelCoverLayout& c = l.cover;
    c.rowHeights = {{1, 13.5},  {2, 26.25}, {3, 14.25}, {4, 15.75},  {5, 15.75}, {6, 13.5},
                    {7, 13.5},  {8, 13.5},  {9, 18},    {10, 17.25}, {11, 21},   {12, 13.5},
                    {13, 13.5}, {14, 13.5}, {15, 13.5}, {16, 13.5},  {17, 13.5}, {18, 13.5}};
    // Applied by the frame's cover step, so it reaches the first worksheet only; sheets added
    // later for other items do not get it.
    c.firstSheetFontSize = 10;
    c.pageNumberCol = kH;
    c.title = cell(2, kD, 22, HAlign::Center, Range{2, kC, 2, kG});
    c.date = cell(2, kH, 0, HAlign::Right);
    c.customer1 = cell(4, kB);
    c.customer2 = cell(5, kB);
    c.customerMerges = {{4, kB, 4, kD}, {5, kB, 5, kD}, {6, kB, 6, kD}, {7, kB, 7, kD}, {8, kB, 8, kD}};
    c.misNoLabel = cell(4, kG, 0, HAlign::Right);
    c.misNo = cell(4, kH, 0, HAlign::Left);
    c.greetings = {cell(6, kB), cell(7, kB), cell(8, kB)};
    c.amountLabels = {cell(9, kB), cell(10, kB), cell(11, kB, 12)};
    c.amounts = {cell(9, kC, 15), cell(10, kC, 14), cell(11, kC, 18)};
    c.mei2 = cell(8, kE);
    c.mei1 = cell(9, kE, 14);
    c.mei3 = cell(10, kE);
    c.yubin = cell(11, kD, 9, HAlign::Right);
    c.add1 = cell(11, kE);
    c.add2 = cell(12, kG);
    c.tel = cell(13, kE);  // "TEL … FAX …" in one cell
    // With no separate fax cell the frame joins both numbers in the telephone cell with this text
    // between them, as in "TEL 1 FAX 2".
    c.telFaxJoin = " ";
    c.companyMerges = {{8, kE, 8, kH},   {9, kE, 9, kH},   {10, kE, 10, kH},
                       {11, kE, 11, kH}, {12, kG, 12, kH}, {13, kE, 13, kH}};
    c.companyFontRanges = {{{13, kE, 13, kG}, 9}};
    c.tantoLabel = cell(14, kF, 0, HAlign::Right);
    c.tanto = cell(14, kG, 0, HAlign::General, Range{14, kG, 14, kH});
    for (int i = 0; i < 6; ++i) {
        // The six conditions take rows 15 to 20, title in B and value merged over C:E.
        const int row = 15 + i;
        c.conditionTitles[static_cast<std::size_t>(i)] = cell(row, kB);
        c.conditionValues[static_cast<std::size_t>(i)] =
            cell(row, kC, 11, HAlign::General, Range{row, kC, row, kE});
    }
    c.fontRanges = {{{4, kB, 5, kB}, 12}};
    c.sealLeft = 320;
    c.sealTop = 225;
    // The border codes line style 0/2 with weights 3 and 2 are drawn as medium and thin lines.
    c.rules = {{{5, kB, 5, kD}, sheet::Edge::Bottom, 3},
               {{9, kB, 11, kC}, sheet::Edge::Bottom, 2},
               {{15, kB, 19, kE}, sheet::Edge::Bottom, 2}};
    c.textRanges = {{4, kB, 8, kB},   {4, kH, 4, kH},   {8, kE, 11, kE},
                    {12, kG, 12, kG}, {14, kG, 14, kG}, {15, kC, 20, kC}};

    ExcelDetailLayout& d = l.detail;
    // The row right below the cover's last condition row (15 + 5 = 20). A longer cover has to push
    // this down too, or the first detail heading lands on cover cells.
    d.firstHeadingRow = 21;
    d.firstCapacity = 17;
    d.laterCapacity = 30;
    d.lastColumn = kH;
    d.pageNumberCol = kH;
    d.titleCol = kD;
    d.titleMerge = {kC, kG};
    d.titleFontSize = 22;
    d.titleRowHeight = 26.25;
    d.itemNameGap = 1;
    d.itemNameCol = kB;
    d.itemNameMerge = {kB, kC};
    d.nameCol = kB;
    d.qtyCol = kE;
    d.unitCol = kF;
    d.priceCol = kG;
    d.amountCol = kH;
    // B:D is merged on every row from the heading row to the foot row, the foot row included.
    d.nameMerge = {kB, kD};
    d.footLabelCol = kB;
    d.footLabelMerge = {kB, kD};
    d.footBox = {kB, kH};
    d.footHairlineCols = {kH};
    d.ruleFirstCol = kB;
    d.innerFirstCol = kE;
    d.bodyRowHeight = 18.75;
    // The body height ends with the foot row itself.
    d.bodyRowsBelowFoot = 0;
    d.textColumns = {kB, kF};
    d.bodyFontSize = 11;
    d.footAmountFontSize = 11;
    return l;
}

void WriteB5Portrait(const ExcelExportJob& job, int /*splitNameSpec*/) {
    const ExcelLayoutSpec layout = SetupB5Portrait();
    ExcelSheetFrame frame(job, layout);
    frame.Run();
}

}  // namespace exports
