/*
 * Writes an estimate into a workbook according to a layout description. Run prepares the tables,
 * checks the page-break limit, writes the cover on the first sheet, then takes the construction
 * items in table order: each item's lines are read, the planner distributes them over pages, and
 * the pages are written cell by cell. The steps share table cursors and line ranges, the current
 * sheet, the item name and the print header found for the item, so their order matters. The
 * planner object lives through the whole loop, so each item is planned after the ones before it.
 * The file is saved only at the end.
 */
#include "export/excelframe.h"

#include "core/amountrows.h"
#include "core/linecode.h"
#include "core/tfrmdbm.h"
#include "export/estimateexport.h"
#include "export/exportscope.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "platform/text/format.h"
#include "printing/estimatereport.h"

namespace exports {

namespace {

// Each seal box starts 36 after the previous one but is 37 wide, so neighbours overlap by 1 and
// their borders fall together: from a left of 320 the first two begin at 320 and 356.
constexpr double kSealSize = 37;
constexpr double kSealStep = 36;

// WriteNameSpecCells: the last column and the column offset of each layout of CbPaper.
constexpr int kHeadingLastColumn[kExcelLayoutCount] = {10, 10, 9, 8, 8, 9, 11, 9};

void setFontSizes(sheet::Worksheet& ws, const std::vector<ExcelFontRange>& ranges) {
    for (const ExcelFontRange& f : ranges) {
        ws.formatRange(f.range, [&f](sheet::Style& s) { s.fontSize = f.size; });
    }
}

// Reads a number out of a field's text. Blank or unreadable text gives 0, which callers treat as
// an ordinary value, for example as "no print header chosen" in fPNo.
int integerOf(const db::Field& field) {
    const std::optional<int> value = text::parseInt(text::trimBlanks(field.asString()));
    return value.value_or(0);
}

}  // namespace

// A detail line as the page writer needs it.
struct ExcelSheetFrame::Line {
    // The line's kind from fGyoKu, tested only through the core::Is...Line functions; it decides
    // which cells are filled and whether the amount is carried.
    int kind = 0;
    std::string mei;
    std::string quantity;  // fMSu
    std::string unit;      // fTani
    std::string price;     // fMTan, or fSouTan with prices including tax
    std::string amount;    // fKin, or fSouKin
    std::string remarks;   // fBikou
    // Words that stand in the price and amount cells of a price-word line instead of numbers.
    std::string tanStr, kinStr;
    core::Money carry;  // what the line adds to the carry total
};

ExcelSheetFrame::ExcelSheetFrame(const ExcelExportJob& job, const ExcelLayoutSpec& layout, int splitNameSpec)
    : job_(job), layout_(layout), splitNameSpec_(splitNameSpec) {
    if (job_.dbm == nullptr) {
        throw std::invalid_argument("ExcelSheetFrame: no data module");
    }
}

// The limit check comes before any sheet exists, and the save after all sheets are filled, so an
// exception on the way leaves the target file unwritten by this run.
void ExcelSheetFrame::Run() {
    const std::unique_ptr<BusyCursor> busy = job_.busy ? job_.busy() : nullptr;
    {
        Prepare();
        CheckPageBreakLimit();
        // The limit check may have left the range on the last item's lines; the progress total
        // needs the count of the whole estimate.
        read_->reader().RangeAllLines();
        ui::ProgressSteps steps(job_.progress, "エクセルファイルを作成しています", "行",
                                static_cast<std::size_t>(mei().recordCount()));
        steps_ = &steps;
        // steps_ points at a local object. This guard clears the pointer on every way out,
        // exceptions included, and being declared after the object it does so before the object is
        // destroyed.
        struct Forget {
            ui::ProgressSteps*& steps;
            ~Forget() { steps = nullptr; }
        } forget{steps_};
        sheet_ = &book_.addSheet("Sheet1");
        SetUp(*sheet_);
        WriteCover(*sheet_);
        PagePlanner planner(PlanParams());
        db::Table& kbn = read_->tables().kbn;
        for (kbn.first(); !kbn.eof(); kbn.next()) {
            WriteItem(planner);
        }
        for (std::size_t i = 0; i < book_.sheetCount(); ++i) {
            sheet::Worksheet& ws = book_.sheet(i);
            // Set after all items are written, because later items can still add rows to a sheet
            // that already exists.
            ws.pageSetup().scale = FitPrintScale(ws);
        }
        book_.save(job_.fileName);
    }
}

void ExcelSheetFrame::Prepare() {
    core::TFrmDbm& dbm = *job_.dbm;
    misNo_ = job_.window.misNo;
    read_ = std::make_unique<ExportRead>(ExportSourcesOf(dbm), core::CalcTablesOf(dbm), misNo_);
    zSyori_ = integerOf(ken().field("fZSyori"));
    // A table object of its own on the same table, so that looking up the company does not move
    // the data module's cursor.
    sya_ =
        std::make_unique<db::Table>(dbm.TblSya.session(), dbm.TblSya.databaseName(), dbm.TblSya.tableName());
    sya_->open();
    read_->reader().PrintHeaders();
    {
        db::OpenForScope drv(dbm.TblDrv);
        // True only when the settings table has a record and its fYusen is 1; it later influences
        // which default print header an item gets.
        itemsFirst_ = !dbm.TblDrv.isEmpty() && integerOf(dbm.TblDrv.field("fYusen")) == 1;
    }
    read_->tables().kbn.first();
}

// Both the limit check and the real planning take their parameters from here, which keeps the
// predicted breaks in line with the written ones. A non-empty zenyo text is what asks for carry-in
// rows.
PagePlanParams ExcelSheetFrame::PlanParams() const {
    const ExcelDetailLayout& d = layout_.detail;
    return {.firstHeadingRow = d.firstHeadingRow,
            .firstCapacity = d.firstCapacity,
            .laterCapacity = d.laterCapacity,
            .pageBreak = job_.options.pageBreak,
            .sheetPerItem = job_.options.sheetPerItem,
            .carryIn = !job_.options.zenyo.empty(),
            .coverOwnPage = layout_.cover.ownPageBreakRow != 0,
            .itemNameGap = d.itemNameGap};
}

// Plans the breaks of every sheet from the line counts alone and throws if one sheet would exceed
// the limit; exactly the limit is still accepted. It moves the item cursor and narrows the line
// range, so the caller must set both again before reading lines.
void ExcelSheetFrame::CheckPageBreakLimit() {
    if (!job_.options.pageBreak) {
        return;  // the cover's own break at most
    }
    db::Table& kbn = this->kbn();
    std::vector<std::pair<int, std::size_t>> lineCounts;
    std::size_t lines = 0;
    for (kbn.first(); !kbn.eof(); kbn.next()) {
        const int kouNo = integerOf(kbn.field("fKouNo"));
        read_->RangeItemLines(kouNo);
        const auto count = static_cast<std::size_t>(mei().recordCount());
        lineCounts.emplace_back(kouNo, count);
        lines += count;
    }
    kbn.first();
    const std::vector<int> breaks =
        PlannedBreakCounts(PlanParams(), lineCounts, layout_.cover.ownPageBreakRow > 0);
    // Entry i belongs to the sheet named "Sheet" and i + 1, the same numbering WriteItem uses when
    // it adds sheets.
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        if (breaks[i] > sheet::kMaxRowBreaks) {
            throw sheet::SheetError(
                "明細 " + std::to_string(lines) + " 行の見積は、ワークシート「Sheet" + std::to_string(i + 1) +
                "」の改ページが " + std::to_string(sheet::kMaxRowBreaks) +
                " を超えます。改ページなしで出力するか、工事項目をシート別に出力してください。");
        }
    }
}

db::Table& ExcelSheetFrame::ken() {
    return read_->tables().ken;
}
db::Table& ExcelSheetFrame::kbn() {
    return read_->tables().kbn;
}
db::Table& ExcelSheetFrame::mei() {
    return read_->tables().mei;
}
db::Table& ExcelSheetFrame::prh() {
    return read_->reader().PrintHeaders();
}

// Needed on every new worksheet, as page set-up, widths and font size belong to a sheet and not to
// the workbook. A sheetFontSize of 0 keeps the sheet's default.
void ExcelSheetFrame::SetUp(sheet::Worksheet& ws) const {
    sheet::PageSetup& page = ws.pageSetup();
    page.paper = layout_.paper;
    page.orientation = layout_.orientation;
    page.leftMargin = layout_.leftMargin;
    page.rightMargin = layout_.rightMargin;
    page.topMargin = layout_.topMargin;
    page.bottomMargin = layout_.bottomMargin;
    page.headerMargin = layout_.headerMargin;
    page.footerMargin = layout_.footerMargin;
    for (const auto& [col, width] : layout_.columnWidths) {
        ws.setColumnWidth(col, width);
    }
    if (layout_.sheetFontSize > 0) {
        ws.setFontSize(layout_.sheetFontSize);
    }
}

// Row 0 marks a cell the layout does not have, so callers can offer every text without asking
// first. Size 0 and General alignment leave the style untouched, and speed1 suppresses the merge.
void ExcelSheetFrame::put(sheet::Worksheet& ws, const ExcelPlaced& at, const std::string& text) const {
    if (at.row == 0) {
        return;
    }
    ws.setText(at.row, at.col, text);
    sheet::Style& style = ws.style(at.row, at.col);
    if (at.fontSize > 0) {
        style.fontSize = at.fontSize;
    }
    if (at.align != sheet::HAlign::General) {
        style.hAlign = at.align;
    }
    if (at.merge && !job_.options.speed1) {
        ws.merge(*at.merge);
    }
}

std::string ExcelSheetFrame::kenText(const char* field) {
    return ken().field(field).asString();
}

std::string ExcelSheetFrame::prhText(const char* field) {
    db::Table& prh = this->prh();
    // A null bookmark means the table stands on no record, and the text is then empty.
    return prh.bookmark().isNull() ? std::string() : prh.field(field).asString();
}

// Cells are written first; font ranges, rules and text formats follow and so override what the
// single cells set. With speed1 most merges are left out.
void ExcelSheetFrame::WriteCover(sheet::Worksheet& ws) {
    const ExcelCoverLayout& c = layout_.cover;
    db::Table& ken = this->ken();
    const ExcelEstimateWindow& w = job_.window;
    const bool speed = job_.options.speed1;
    for (const auto& [row, height] : c.rowHeights) {
        ws.setRowHeight(row, height);
    }
    if (c.firstSheetFontSize > 0) {
        ws.setFontSize(c.firstSheetFontSize);
    }
    if (job_.options.pageBreak && c.pageNumberCol > 0) {
        ws.setText(1, c.pageNumberCol, "P. 1");
        ws.style(1, c.pageNumberCol).hAlign = sheet::HAlign::Right;
    }
    put(ws, c.title, kenText("fHyodai"));
    put(ws, c.date, w.dateText);
    // A customer with one name line moves down in layouts that allow it: the name and fKeisyo
    // share the second line and the first stays unwritten. Otherwise fKeisyo follows the second
    // name, even when that name is empty.
    if (w.fTei2.empty() && c.customerMovesDown) {
        put(ws, c.customer2, w.fTei1 + " " + w.fKeisyo);
    } else {
        put(ws, c.customer1, w.fTei1);
        put(ws, c.customer2, w.fTei2 + " " + w.fKeisyo);
    }
    if (!speed) {
        for (const sheet::Range& m : c.customerMerges) {
            ws.merge(m);
        }
    }
    put(ws, c.misNoLabel, "No.");
    put(ws, c.misNo, w.fMisNo2);
    const std::string greetings[] = {job_.options.mMoji1, job_.options.mMoji2, job_.options.mMoji3};
    for (std::size_t i = 0; i < 3; ++i) {
        put(ws, c.greetings[i], greetings[i]);
    }
    const std::string labels[] = {
        c.amountLabelTexts[0].empty() ? std::string("金　　額") : c.amountLabelTexts[0],
        c.amountLabelTexts[1].empty() ? std::string("消費税") : c.amountLabelTexts[1],
        c.amountLabelTexts[2].empty() ? std::string("合　　計") : c.amountLabelTexts[2]};
    const core::TaxTotals amounts = CoverAmountsOf(
        zSyori_, integerOf(ken.field("fZHasu")), integerOf(ken.field("fZRitsu")), ken.field("fKin").asFloat(),
        ken.field("fZei").asFloat(), ken.field("fSouKin").asFloat());
    const core::Money values[] = {amounts.excluding, amounts.tax, amounts.including};
    for (std::size_t i = 0; i < 3; ++i) {
        put(ws, c.amountLabels[i], labels[i]);
        const ExcelPlaced& at = c.amounts[i];
        if (at.row != 0) {
            // The empty text only serves to apply the font, alignment and merge of the place; the
            // number written next takes over the cell.
            put(ws, at, "");
            ws.setNumber(at.row, at.col, values[i].toReal());
            ws.style(at.row, at.col).numberFormat = std::string(kCoverAmountFormat);
        }
    }
    // Unlike the customer, company and single-cell merges, these are made with speed1 too.
    for (const sheet::Range& m : c.fixedMerges) {
        ws.merge(m);
    }
    // Without a matching company record the whole block stays out, its merges and font ranges
    // included.
    if (sya_->locate("fCD", w.fSyaCD)) {
        const auto sya = [this](const char* f) { return sya_->field(f).asString(); };
        put(ws, c.mei2, sya("fMei2"));
        put(ws, c.mei1, sya("fMei1"));
        put(ws, c.mei3, sya("fMei3"));
        const std::string yubin = sya("fYubin");
        put(ws, c.yubin, "〒" + (yubin.empty() ? std::string(8, ' ') : yubin));
        put(ws, c.add1, sya("fAdd1"));
        put(ws, c.add2, sya("fAdd2"));
        if (c.fax.row != 0) {
            put(ws, c.tel, "TEL " + sya("fTel1"));
            put(ws, c.fax, "FAX " + sya("fTel2"));
        } else {
            put(ws, c.tel, "TEL " + sya("fTel1") + c.telFaxJoin + "FAX " + sya("fTel2"));
        }
        if (!speed) {
            for (const sheet::Range& m : c.companyMerges) {
                ws.merge(m);
            }
        }
        // After the cells, so that these sizes win over the ones set with each text.
        setFontSizes(ws, c.companyFontRanges);
    }
    put(ws, c.tantoLabel, "担当：");
    put(ws, c.tanto, kenText("fTMei"));
    const char* values6[] = {"fKMei", "fKBasyo", "fKigen", "fBikou", "fGaiyo", "fHarai"};
    for (std::size_t i = 0; i < 6; ++i) {
        put(ws, c.conditionTitles[i], kenText(("fJyo" + std::to_string(i + 1)).c_str()));
        put(ws, c.conditionValues[i], kenText(values6[i]));
    }
    setFontSizes(ws, c.fontRanges);
    if (c.sealTop > 0 || c.sealLeft > 0) {
        for (int i = 0; i < c.sealCount; ++i) {
            ws.addRectangle({c.sealLeft + kSealStep * i, c.sealTop, kSealSize, kSealSize});
        }
    }
    if (job_.options.keisen) {
        for (const ExcelEdgeRule& rule : c.rules) {
            ws.formatRange(rule.range, [&rule](sheet::Style& s) { s.edge(rule.edge) = rule.weight; });
        }
    }
    // "@" is the spreadsheet's text format: it keeps digits typed into these cells later from
    // turning into numbers or dates.
    for (const sheet::Range& r : c.textRanges) {
        ws.formatRange(r, [](sheet::Style& s) { s.numberFormat = "@"; });
    }
    if (!speed) {
        for (const sheet::Range& r : c.textRangesUnlessSpeed) {
            ws.formatRange(r, [](sheet::Style& s) { s.numberFormat = "@"; });
        }
    }
    // Depends on the layout alone; the cover's break is set even when the pageBreak option is off.
    if (c.ownPageBreakRow > 0) {
        ws.addRowBreak(c.ownPageBreakRow);
    }
}

// Leaves the print header table on the item's record and notes in FPrhFound whether there is one;
// headings, title and foot labels of all the item's pages rely on both. The line range must
// already be the item's, because the first line's code helps to choose the default. A chosen fPNo
// that does not exist falls back to that default as well.
void ExcelSheetFrame::FindPrintHeader() {
    db::Table& prh = this->prh();
    db::Table& mei = this->mei();
    FPrhFound = false;
    const int pNo = integerOf(kbn().field("fPNo"));
    if (pNo != 0 && prh.locate("fCD", pNo)) {
        FPrhFound = true;
        return;
    }
    std::optional<int> firstLine;
    // An item without lines passes no value at all, which differs from a first line whose code
    // reads as 0.
    if (!mei.isEmpty()) {
        mei.first();
        firstLine = text::parseInt(text::trimBlanks(mei.field("fHinCD").asString())).value_or(0);
    }
    const int code =
        printing::DefaultPrintHeaderCode(integerOf(kbn().field("fKouNo")), firstLine, itemsFirst_);
    FPrhFound = prh.locate("fCD", code);
}

// Columns come from the layout index here, not from the layout description, so the two must agree.
// Layout 6 shifts quantity, unit and price by two: they stand in columns 7, 8 and 9 instead of 5,
// 6 and 7, with the amount in 10. The index must lie within 0 to 7, since it selects from the
// table of last columns.
void ExcelSheetFrame::WriteNameSpecCells(sheet::Worksheet& ws, int row) {
    const int index = job_.layout;
    const int last = kHeadingLastColumn[index];
    const int offset = index == 6 ? 2 : 0;
    // Without a print header the headings stay empty, whatever record the table stands on.
    const auto heading = [this](const char* field) { return FPrhFound ? prhText(field) : std::string(); };
    ws.setText(row, 2, heading("fHinM"));
    if (index == 0 || index == 7) {
        ws.setText(row, 4, "仕 様");
    }
    ws.formatRange({row, 2, row, last}, [](sheet::Style& s) { s.hAlign = sheet::HAlign::Center; });
    // The name cells are not merged with speed1, so the heading goes to the left of its single
    // column.
    if (job_.options.speed1) {
        ws.style(row, 2).hAlign = sheet::HAlign::Left;
    }
    ws.setText(row, 5 + offset, heading("fSuM"));
    ws.setText(row, 6 + offset, heading("fTaniM"));
    ws.setText(row, 7 + offset, heading("fTanM"));
    ws.setText(row, index == 6 ? 10 : 8, heading("fKinM"));
    // In layouts 3 and 4 the last column is 8, the amount column, and a remarks heading there
    // would overwrite the amount heading.
    if (index != 3 && index != 4) {
        ws.setText(row, last, heading("fBiM"));
    }
    if (job_.options.keisen) {
        ws.borderAround({row, 2, row, last}, 2);
    }
}

void ExcelSheetFrame::WriteItem(PagePlanner& planner) {
    db::Table& mei = this->mei();
    const int kouNo = integerOf(kbn().field("fKouNo"));
    if (kouNo != 0) {
        itemName_.clear();
        // The line that links the item may stand in any item of the estimate.
        read_->reader().RangeAllLines();
        if (mei.locate("fMisNo;fHinCD", {misNo_, std::to_string(kouNo)})) {
            itemName_ = mei.field("fMei").asString();
        }
    }
    // Narrows the range again after the search over all lines, and has to come before
    // FindPrintHeader and the reading loop, which both work on the current range.
    read_->RangeItemLines(kouNo);
    FindPrintHeader();

    std::vector<Line> lines;
    const bool withTax = zSyori_ == 3;
    // Fields found by name once: they follow the cursor from line to line.
    const db::Field gyoKu = mei.field("fGyoKu"), name = mei.field("fMei"), quantity = mei.field("fMSu"),
                    unit = mei.field("fTani"), price = mei.field(withTax ? "fSouTan" : "fMTan"),
                    amount = mei.field(withTax ? "fSouKin" : "fKin"), remarks = mei.field("fBikou"),
                    tanStr = mei.field("fTanStr"), kinStr = mei.field("fKinStr");
    for (mei.first(); !mei.eof(); mei.next()) {
        Line line;
        line.kind = integerOf(gyoKu);
        line.mei = name.asString();
        line.quantity = quantity.asString();
        line.unit = unit.asString();
        // Tax-inclusive values go through a number and back to text; the others keep the text as
        // the field gives it.
        line.price = withTax ? text::floatToStr(price.asFloat()) : price.asString();
        line.amount = withTax ? text::floatToStr(amount.asFloat()) : amount.asString();
        line.remarks = remarks.asString();
        line.tanStr = tanStr.asString();
        line.kinStr = kinStr.asString();
        // Subtotals repeat amounts already counted: 1000, 500 and a subtotal of 1500 must carry
        // 1500, not 3000. Comment and name-only lines add nothing either.
        if (!core::IsSubtotalLine(line.kind) && !core::IsCommentLine(line.kind) &&
            !core::IsNameOnlyLine(line.kind)) {
            line.carry = CarryAmountOf(line.amount);
        }
        lines.push_back(std::move(line));
    }
    std::vector<core::Money> carry;
    for (const Line& l : lines) {
        carry.push_back(l.carry);
    }
    // The amounts are in the same order as the lines, so the line indexes in the returned pages
    // point straight into `lines`.
    const PlannedItem plan = planner.planItem(kouNo, carry);
    if (plan.newSheet) {
        // The count is taken before the sheet is added: with one sheet present the new one is
        // "Sheet2". sheet_ then stays on it, so following items go there until the planner asks
        // for another.
        sheet_ = &book_.addSheet("Sheet" + std::to_string(book_.sheetCount() + 1));
        SetUp(*sheet_);
    }
    for (const PlannedPage& page : plan.pages) {
        WritePage(*sheet_, page, lines);
    }
}

// Writes the page from head to foot, then lays merges, heights, borders and formats over the
// finished rows. All row numbers come from the planner; the layout supplies the columns.
void ExcelSheetFrame::WritePage(sheet::Worksheet& ws, const PlannedPage& page,
                                const std::vector<Line>& lines) {
    const ExcelDetailLayout& d = layout_.detail;
    const ExcelExportOptions& o = job_.options;
    // Makes no merge with speed1, for a column pair that is not set, or for one column alone.
    const auto mergeCols = [&ws, &o](int row, const ExcelColumns& cols) {
        if (!o.speed1 && cols.first > 0 && cols.last > cols.first) {
            ws.merge({row, cols.first, row, cols.last});
        }
    };
    if (page.pageNumberRow) {
        ws.setText(*page.pageNumberRow, d.pageNumberCol, "P. " + std::to_string(page.pageNumber));
        ws.style(*page.pageNumberRow, d.pageNumberCol).hAlign = sheet::HAlign::Right;
    }
    if (page.titleRow) {
        std::string title(kDefaultDetailTitle);
        // The default title remains when no source is chosen, or when the print header's title is
        // asked for and none was found. A chosen text that is empty is used as it is.
        if (o.hyodai == 0) {
            title = o.hyodaiText;
        } else if (o.hyodai == 1) {
            title = kenText("fHyodai");
        } else if (o.hyodai == 2 && FPrhFound) {
            title = prhText("fHyoM");
        }
        const int row = *page.titleRow;
        ws.setText(row, d.titleCol, title);
        ws.style(row, d.titleCol).fontSize = d.titleFontSize;
        ws.style(row, d.titleCol).hAlign = sheet::HAlign::Center;
        if (d.titleRowHeight > 0) {
            ws.setRowHeight(row, d.titleRowHeight);
        }
        mergeCols(row, d.titleMerge);
        // Read without a test of its own: the planner has to set the item name row wherever it
        // sets a title row.
        ws.setText(*page.itemNameRow, d.itemNameCol, itemName_);
        mergeCols(*page.itemNameRow, d.itemNameMerge);
    }
    WriteNameSpecCells(ws, page.headingRow);
    if (d.headingFontSize > 0) {
        ws.formatRange({page.headingRow, 2, page.headingRow, d.lastColumn},
                       [&d](sheet::Style& s) { s.fontSize = d.headingFontSize; });
    }
    // Repeats the total brought forward at the top of the page, under the zenyo text.
    if (page.carryInRow) {
        ws.setText(*page.carryInRow, d.footLabelCol, o.zenyo);
        ws.style(*page.carryInRow, d.footLabelCol).hAlign = sheet::HAlign::Center;
        PutNumberCell(ws, *page.carryInRow, d.amountCol,
                      ExcelNumberCellOf(kAmountPattern, page.carryIn.toReal()));
    }
    for (const auto& [index, row] : page.lines) {
        WriteLine(ws, row, lines[index]);
        if (steps_ != nullptr) {
            steps_->step();
        }
    }

    const int foot = page.footRow;
    mergeCols(foot, d.footLabelMerge);
    // A page on which the item ends gets the total label, the others the carry-forward label. A
    // non-empty fMoji2 or fMoji1 of the print header takes precedence over the dialog's text.
    std::string label = page.itemEnds ? o.kei : o.jiyo;
    if (FPrhFound) {
        const std::string own = prhText(page.itemEnds ? "fMoji2" : "fMoji1");
        if (!own.empty()) {
            label = own;
        }
    }
    ws.setText(foot, d.footLabelCol, label);
    ws.style(foot, d.footLabelCol).hAlign = sheet::HAlign::Center;
    PutNumberCell(ws, foot, d.amountCol, ExcelNumberCellOf(kAmountPattern, page.footTotal.toReal()));
    if (d.footLabelFontSize > 0) {
        ws.style(foot, d.footLabelCol).fontSize = d.footLabelFontSize;
    }
    if (d.footAmountFontSize > 0) {
        ws.style(foot, d.amountCol).fontSize = d.footAmountFontSize;
    }
    if (o.keisen) {
        if (d.footBox.first > 0) {
            ws.borderAround({foot, d.footBox.first, foot, d.footBox.last}, 2);
        }
        for (const int col : d.footHairlineCols) {
            ws.style(foot, col).left = 1;
        }
    }
    const int heading = page.headingRow;
    const int firstLine = heading + 1;
    // Stops before the foot row, whose label was merged above with columns of its own.
    for (int row = heading; row < foot; ++row) {
        mergeCols(row, d.nameMerge);
        mergeCols(row, d.remarksMerge);
    }
    if (d.bodyRowHeight > 0) {
        for (int row = heading; row <= foot + d.bodyRowsBelowFoot; ++row) {
            ws.setRowHeight(row, d.bodyRowHeight);
        }
    }
    // Skipped when no row lies between heading and foot, where the range would run backwards.
    if (d.bodyFontSize > 0 && foot - 1 >= firstLine) {
        ws.formatRange({firstLine, 2, foot - 1, d.lastColumn},
                       [&d](sheet::Style& s) { s.fontSize = d.bodyFontSize; });
    }
    if (o.keisen) {
        // Only the rows between heading and foot need their outer sides here: the heading has its
        // own frame and the foot gets one from footBox.
        for (int row = firstLine; row < foot; ++row) {
            ws.style(row, d.ruleFirstCol).left = 2;
            ws.style(row, d.lastColumn).right = 2;
        }
        const int innerLast = d.innerLastCol > 0 ? d.innerLastCol : d.lastColumn;
        if (d.innerFirstCol > 0 && foot - 1 >= heading) {
            ws.formatRange({heading, d.innerFirstCol, foot - 1, innerLast},
                           [](sheet::Style& s) { s.left = 1; });
        }
        // Ends one row early, leaving the lower edge of the last body row to the foot's frame.
        // With the heading in row 21 and the foot in row 39, hairlines run under rows 22 to 37 and
        // not under 38.
        if (foot - 2 >= firstLine) {
            ws.formatRange({firstLine, d.ruleFirstCol, foot - 2, d.lastColumn},
                           [](sheet::Style& s) { s.bottom = 1; });
        }
    }
    ws.formatRange({heading, 2, foot, d.centredLastCol > 0 ? d.centredLastCol : d.lastColumn},
                   [](sheet::Style& s) { s.vAlign = sheet::VAlign::Center; });
    // Covers heading and foot as well as the lines, and comes after the texts since it changes
    // only the number format.
    for (const int col : d.textColumns) {
        ws.formatRange({heading, col, foot, col}, [](sheet::Style& s) { s.numberFormat = "@"; });
    }
    if (page.breakRow) {
        ws.addRowBreak(*page.breakRow);
    }
}

// Fills one row according to the line's kind. The name is written for all kinds, and a name-only
// line ends there.
void ExcelSheetFrame::WriteLine(sheet::Worksheet& ws, int row, const Line& line) {
    const ExcelDetailLayout& d = layout_.detail;
    const NameSpec cells = NameSpecCells(line.mei, splitNameSpec_, job_.FHinUBFlg);
    ws.setText(row, d.nameCol, cells.name);
    // The specification needs both the split option and a column for it in the layout.
    if (splitNameSpec_ == 1 && d.specCol > 0) {
        ws.setText(row, d.specCol, cells.spec);
    }
    if (core::IsNameOnlyLine(line.kind)) {
        return;
    }
    // A price-word line shows its words in the price and amount cells.
    const bool words = core::IsPriceWordLine(line.kind);
    if (words) {
        ws.setText(row, d.amountCol, line.kinStr);
    } else {
        PutNumberCell(ws, row, d.amountCol, DetailNumberCellOf(kAmountPattern, line.amount));
    }
    if (d.remarksCol > 0) {
        ws.setText(row, d.remarksCol, line.remarks);
    }
    // Tax and subtotal lines show an amount but no quantity, unit or price.
    if (!core::IsTaxLine(line.kind) && !core::IsSubtotalLine(line.kind)) {
        PutNumberCell(ws, row, d.qtyCol, DetailNumberCellOf(kQuantityPattern, line.quantity));
        ws.setText(row, d.unitCol, line.unit);
        if (words) {
            ws.setText(row, d.priceCol, line.tanStr);
        } else if (!BlankUnitPrice(job_.options.siki, line.quantity, line.unit)) {
            PutNumberCell(ws, row, d.priceCol, DetailNumberCellOf(kPricePattern, line.price));
        }
    }
}

}  // namespace exports
