/*
 * Describes the A4 portrait sheet with a remarks column and runs the export with it. The set-up
 * function collects the page settings, the cover cells down to row 20 and the detail geometry from
 * row 21 on in one ExcelLayoutSpec, with no variants: the same spec comes out on each call. The
 * write function passes it with the job to ExcelSheetFrame and calls Run. Row and column numbers
 * are absolute, so cells, merges, rules and text ranges have to be changed together.
 */
#include "export/excela4portraitremarks.h"

#include <optional>

namespace exports {

namespace {

using sheet::HAlign;
using sheet::Range;

// A text cell of this layout.
ExcelPlaced remarksCell(int row, int col, double fontSize = 0, HAlign align = HAlign::General,
                        std::optional<Range> merge = std::nullopt) {
    // Filled by position, so the values must stay in the order ExcelPlaced takes them. A cell
    // without a merge here can still be covered by the customer or company merges of the cover.
    return {row, col, fontSize, align, merge};
}

// Sheet columns count from 1. Column A has no constant because only its width is set; all cells
// start at B or further right.
constexpr int kColB = 2, kColC = 3, kColD = 4, kColE = 5, kColF = 6, kColG = 7, kColH = 8, kColI = 9;

}  // namespace

ExcelLayoutSpec SetupA4PortraitRemarksPage() {
    ExcelLayoutSpec l;
    l.paper = 9;
    l.orientation = sheet::Orientation::Portrait;
    l.headerMargin = 0;
    l.topMargin = 57;
    l.leftMargin = 40;
    l.rightMargin = 40;
    l.footerMargin = 0;
    l.bottomMargin = 57;
    l.columnWidths = {{1, 1.13},     {kColB, 10.25}, {kColC, 18.5}, {kColD, 15.5}, {kColE, 7.38},
                      {kColF, 4.25}, {kColG, 8},     {kColH, 9.88}, {kColI, 11.5}};

    ExcelCoverLayout& c = l.cover;
    // Rows 12, 13, 19 and 20 keep the sheet's default height.
    c.rowHeights = {{1, 13.5},  {2, 28.5},  {3, 13.5},  {4, 17.25},  {5, 18},  {6, 13.5},
                    {7, 13.5},  {8, 13.5},  {9, 18.75}, {10, 18.75}, {11, 24}, {14, 18},
                    {15, 13.5}, {16, 13.5}, {17, 13.5}, {18, 13.5}};
    c.pageNumberCol = kColI;
    c.title = remarksCell(2, kColD, 24, HAlign::Center, Range{2, kColD, 2, kColE});
    c.date = remarksCell(2, kColI, 0, HAlign::Right);
    c.customer1 = remarksCell(4, kColB, 14);
    c.customer2 = remarksCell(5, kColB, 14);
    // Rows 4 and 5 hold the customer, 6 to 8 the greetings; one merge B:D per row gives each text
    // the same width.
    for (int row = 4; row <= 8; ++row) {
        c.customerMerges.push_back({row, kColB, row, kColD});
    }
    c.misNoLabel = remarksCell(4, kColH, 0, HAlign::Right);
    c.misNo = remarksCell(4, kColI, 0, HAlign::Left);
    c.greetings = {remarksCell(6, kColB), remarksCell(7, kColB), remarksCell(8, kColB)};
    c.amountLabels = {remarksCell(9, kColB), remarksCell(10, kColB), remarksCell(11, kColB, 14)};
    c.amounts = {remarksCell(9, kColC, 16), remarksCell(10, kColC, 16), remarksCell(11, kColC, 20)};
    c.mei2 = remarksCell(8, kColE);
    c.mei1 = remarksCell(9, kColE, 14);
    c.mei3 = remarksCell(10, kColE);
    c.yubin = remarksCell(11, kColD, 10, HAlign::Right);
    c.add1 = remarksCell(11, kColE);
    c.add2 = remarksCell(12, kColG);
    c.tel = remarksCell(13, kColE, 10);
    c.fax = remarksCell(13, kColH, 10);
    // Only rows 8 to 11 run from E to I. Row 12, where add2 stands in G, gets no merge.
    for (int row = 8; row <= 11; ++row) {
        c.companyMerges.push_back({row, kColE, row, kColI});
    }
    c.companyMerges.push_back({13, kColE, 13, kColG});
    c.companyMerges.push_back({13, kColH, 13, kColI});
    c.tantoLabel = remarksCell(14, kColF, 0, HAlign::Right);
    c.tanto = remarksCell(14, kColG, 0, HAlign::General, Range{14, kColG, 14, kColH});
    // One condition per row, from row 15 (i = 0) to row 20 (i = 5), directly above the first
    // heading row; a seventh would collide with it.
    for (int i = 0; i < 6; ++i) {
        const int row = 15 + i;
        c.conditionTitles[static_cast<std::size_t>(i)] = remarksCell(row, kColB);
        c.conditionValues[static_cast<std::size_t>(i)] =
            remarksCell(row, kColC, 0, HAlign::General, Range{row, kColC, row, kColE});
    }
    c.sealLeft = 385;
    c.sealTop = 245;
    c.rules = {{{5, kColB, 5, kColD}, sheet::Edge::Bottom, 3},
               {{9, kColB, 11, kColC}, sheet::Edge::Bottom, 2},
               {{15, kColB, 19, kColE}, sheet::Edge::Bottom, 2}};
    // Lists again the positions of the customer, greeting, number, company, person in charge and
    // condition value cells; amounts, date and telephone numbers are left out.
    c.textRanges = {{4, kColB, 8, kColB},   {4, kColI, 4, kColI},   {8, kColE, 11, kColE},
                    {12, kColG, 12, kColG}, {14, kColG, 14, kColG}, {15, kColC, 20, kColC}};

    ExcelDetailLayout& d = l.detail;
    // Heading in row 21, 24 lines in rows 22 to 45, foot in row 46.
    d.firstHeadingRow = 21;
    d.firstCapacity = 24;
    d.laterCapacity = 39;
    d.lastColumn = kColI;
    d.pageNumberCol = kColI;
    d.titleCol = kColD;
    d.titleMerge = {kColD, kColE};
    d.titleFontSize = 24;
    d.titleRowHeight = 28.5;
    // Two rows down from the title, which leaves one empty row between title and item name.
    d.itemNameGap = 2;
    d.itemNameCol = kColB;
    d.itemNameMerge = {kColB, kColC};
    d.nameCol = kColB;
    d.qtyCol = kColE;
    d.unitCol = kColF;
    d.priceCol = kColG;
    d.amountCol = kColH;
    d.remarksCol = kColI;
    d.nameMerge = {kColB, kColD};
    d.footLabelCol = kColB;
    d.footLabelMerge = {kColB, kColD};
    d.footBox = {kColB, kColI};
    d.footHairlineCols = {kColH, kColI};
    d.ruleFirstCol = kColB;
    // The name cell covers B:D and no specification column is set, so the first separator falls at
    // E, where the quantity starts.
    d.innerFirstCol = kColE;
    d.bodyRowHeight = 17.25;
    // The body height covers the heading row through the foot row and no row beyond.
    d.bodyRowsBelowFoot = 0;
    d.textColumns = {kColB, kColF, kColI};
    return l;
}

// The frame is built without a split argument, so its own default applies whatever the caller
// passes.
void WriteA4PortraitRemarks(const ExcelExportJob& job, int /*splitNameSpec*/) {
    const ExcelLayoutSpec layout = SetupA4PortraitRemarksPage();
    ExcelSheetFrame frame(job, layout);
    frame.Run();
}

}  // namespace exports
