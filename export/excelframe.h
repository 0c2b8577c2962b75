#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/estimateexport.h"
#include "export/excellayouts.h"
#include "export/excelpages.h"
#include "platform/sheet/workbook.h"

// The frame every fixed-layout sheet writer follows: the estimate's tables opened and ordered, the
// cover block, the detail pages of every construction item with their heads, carry and total rows,
// and the workbook saved. A layout only describes where things go (ExcelLayoutSpec).
namespace exports {

// A text cell of a layout: where it goes, its font size (0 the sheet's), alignment and the merge
// made unless CbSpeed1. Row 0: the layout has no such cell.
struct ExcelPlaced {
    int row = 0;
    int col = 0;
    double fontSize = 0;
    sheet::HAlign align = sheet::HAlign::General;
    std::optional<sheet::Range> merge;
};

// Columns first to last of one row (first 0: none).
struct ExcelColumns {
    int first = 0;
    int last = 0;
};

// One edge of every cell of a range in a weight (1 hair, 2 thin, 3 medium).
struct ExcelEdgeRule {
    sheet::Range range;
    sheet::Edge edge = sheet::Edge::Bottom;
    std::uint8_t weight = 2;
};

// A font size over every cell of a range.
struct ExcelFontRange {
    sheet::Range range;
    double size = 0;
};

// Layout parameter 2: the cover block on the first worksheet.
struct ExcelCoverLayout {
    std::map<int, double> rowHeights;
    int pageNumberCol = 0;  // "P. 1" in row 1 with page breaks
    ExcelPlaced title;      // fHyodai
    ExcelPlaced date;
    ExcelPlaced customer1, customer2;
    std::vector<sheet::Range> customerMerges;
    ExcelPlaced misNoLabel, misNo;
    std::array<ExcelPlaced, 3> greetings;
    std::array<ExcelPlaced, 3> amountLabels;  // 金額, 消費税, 合計
    std::array<ExcelPlaced, 3> amounts;
    // The own company; without a fax cell the fax number follows the telephone in its cell.
    ExcelPlaced mei2, mei1, mei3, yubin, add1, add2, tel, fax;
    std::vector<sheet::Range> companyMerges;
    ExcelPlaced tantoLabel, tanto;
    std::array<ExcelPlaced, 6> conditionTitles, conditionValues;
    double sealLeft = 0, sealTop = 0;  // the first of the three seal boxes, in points
    std::vector<ExcelEdgeRule> rules;  // with CbKeisen
    std::vector<sheet::Range> textRanges;
    // The cover fills a page of its own: a manual break above this row, and the first detail
    // page gets a page head (0: the first page continues below the cover).
    int ownPageBreakRow = 0;
    // A sheet-wide font size for the first worksheet only, set after the row heights and before
    // any cell (0: none); worksheets added later keep the layout's own size.
    double firstSheetFontSize = 0;
    // The amount labels where a layout words them apart (empty: 金　　額, 消費税, 合　　計).
    std::array<std::string, 3> amountLabelTexts;
    // Telephone and fax in the one cell of a layout without a fax cell are joined by this.
    std::string telFaxJoin = "  ";
    // An empty fTei2 moves fTei1 to the second customer row; false writes both rows as they are.
    bool customerMovesDown = true;
    int sealCount = 3;
    // Font sizes set over whole ranges: always (after the cover's cells), and only when the own
    // company is found (right after its cells, so the cells written later keep them).
    std::vector<ExcelFontRange> fontRanges;
    std::vector<ExcelFontRange> companyFontRanges;
    // Merges made also with CbSpeed1, and text formats "@" made only without it.
    std::vector<sheet::Range> fixedMerges;
    std::vector<sheet::Range> textRangesUnlessSpeed;
};

// Layout parameters 3 to 11: the detail pages.
struct ExcelDetailLayout {
    int firstHeadingRow = 1;
    int firstCapacity = 1;
    int laterCapacity = 1;
    int lastColumn = 8;
    int pageNumberCol = 8;
    int titleCol = 0;
    ExcelColumns titleMerge;
    double titleFontSize = 0;
    double titleRowHeight = 0;
    int itemNameGap = 1;  // rows from the title row to the item-name row
    int itemNameCol = 2;
    ExcelColumns itemNameMerge;
    int nameCol = 2, specCol = 0, qtyCol = 0, unitCol = 0, priceCol = 0, amountCol = 0, remarksCol = 0;
    ExcelColumns nameMerge, remarksMerge;
    int footLabelCol = 2;
    ExcelColumns footLabelMerge;
    ExcelColumns footBox;
    std::vector<int> footHairlineCols;
    int ruleFirstCol = 2;   // its left edge and the bottom edges start here
    int innerFirstCol = 0;  // left hairlines of the inner columns from here to the last column
    double bodyRowHeight = 0;
    int bodyRowsBelowFoot = 1;  // rows below the foot row that take the body height
    std::vector<int> textColumns;
    // Font sizes of a page's parts (0: the sheet's): the heading row from B to the last column,
    // the rows from the first line row to the row above the foot row (B to the last column), and
    // the foot row's label and amount cells.
    double headingFontSize = 0;
    double bodyFontSize = 0;
    double footLabelFontSize = 0;
    double footAmountFontSize = 0;
    // The inner left hairlines end at this column (0: the last column); a remarks cell merged over
    // the last two columns has no separator inside it.
    int innerLastCol = 0;
    // The vertical centring of a page ends at this column (0: the last column).
    int centredLastCol = 0;
};

struct ExcelLayoutSpec {
    // Layout parameter 1.
    int paper = 9;
    sheet::Orientation orientation = sheet::Orientation::Portrait;
    std::optional<double> leftMargin, rightMargin, topMargin, bottomMargin;
    std::map<int, double> columnWidths;
    double sheetFontSize = 0;
    ExcelCoverLayout cover;
    ExcelDetailLayout detail;
    // Header and footer margins in points; unset ones keep the workbook's defaults.
    std::optional<double> headerMargin, footerMargin;
};

// The cover's amount format: yen amounts, minus after the yen mark.
inline constexpr std::string_view kCoverAmountFormat = "\"¥\"#,##0;\"¥\"\\-#,##0";
inline constexpr std::string_view kDefaultDetailTitle = "内訳明細書";

// One run of a sheet writer. It reads the estimate through an ExportRead on cursors of its own, so
// the data module's tables stay as they are; the print order it numbers (fJyun "0") stays. The
// workbook is written only when every page was laid out, so a failure or a stop leaves no file and
// an existing one whole.
class ExcelSheetFrame {
public:
    ExcelSheetFrame(const ExcelExportJob& job, const ExcelLayoutSpec& layout, int splitNameSpec = -1);

    void Run();
    // Opens the run's read of the estimate (the items on the first, the print headers and own
    // companies open); Run does it first.
    void Prepare();
    // Throws sheet::SheetError, naming the estimate's line count, when a worksheet would get more
    // manual page breaks than a worksheet holds; Run checks it before it writes anything.
    void CheckPageBreakLimit();
    // The run's read, once prepared.
    ExportRead& Read() { return *read_; }

    // Positions the print headers on the print header of the item the walk stands on (the lines
    // ranged to it) and sets FPrhFound.
    void FindPrintHeader();
    // The column-heading row of the dialog's layout at `row`.
    void WriteNameSpecCells(sheet::Worksheet& ws, int row);

    bool FPrhFound = false;
    const sheet::Workbook& workbook() const { return book_; }

private:
    struct Line;

    PagePlanParams PlanParams() const;
    void SetUp(sheet::Worksheet& ws) const;
    void WriteCover(sheet::Worksheet& ws);
    void WriteItem(PagePlanner& planner);
    void WritePage(sheet::Worksheet& ws, const PlannedPage& page, const std::vector<Line>& lines);
    void WriteLine(sheet::Worksheet& ws, int row, const Line& line);
    void put(sheet::Worksheet& ws, const ExcelPlaced& at, const std::string& text) const;
    std::string prhText(const char* field);
    std::string kenText(const char* field);
    // The read's cursors: header, items, lines, print headers.
    db::Table& ken();
    db::Table& kbn();
    db::Table& mei();
    db::Table& prh();

    const ExcelExportJob& job_;
    const ExcelLayoutSpec& layout_;
    int splitNameSpec_;
    sheet::Workbook book_;
    sheet::Worksheet* sheet_ = nullptr;
    std::string misNo_;
    int zSyori_ = 0;
    std::string itemName_;
    std::unique_ptr<ExportRead> read_;
    // The lines written, counted on the job's progress while Run goes.
    ui::ProgressSteps* steps_ = nullptr;
    std::unique_ptr<db::Table> sya_;  // the own companies, a cursor of the run's own
    bool itemsFirst_ = false;         // the settings record's fYusen 1
};

}  // namespace exports
