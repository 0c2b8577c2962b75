/*
 * Prints an estimate's detail lines item by item, each row with its estimate side, its cost side
 * and the ratios and differences between them. PrintPages drives the run: OpenNextItem picks an
 * item, ranges the line table to it and clears ItemTotals, then each page gets a header, a fixed
 * number of rows and a footer. The steps share the line table's current row, which the page loop
 * moves and FillDetailLabels reads. FillDetailLabels sets captions and adds to ItemTotals in one
 * pass, so a footer shows the item's sums up to that page's last row. Labels are found by band,
 * design and item number, and a value whose label the layout lacks is skipped.
 */
#include "printing/tfrmqr3.h"

#include <string>
#include <string_view>
#include <utility>

#include "core/amountrows.h"
#include "core/linecode.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "printables/tzeprintablesize.h"
#include "printing/estimatereport.h"
#include "printing/itempicture.h"
#include "printing/layoutslots.h"
#include "printing/numberitems.h"
#include "printing/zeqrio.h"

namespace printing {

namespace {

using printables::TAlignment;
using printables::TZEQRLabel;

// The twelve breakdown fields, read by position from three anchors of the line table's field
// order: fZai .. fKGen, fEKei1 .. fEGen2, fEKei, fEGen (items 080-091, totals 111-122).
struct CostBreakdownRun {
    // Only this field is found by name; the rest of the run is read from the following field
    // positions, so the line table's field order matters.
    const char* first;
    int count;
};
// The item number counts on across the runs: fZai starts at 80, fEKei1 at 86 (80 + 6), fEKei at
// 90, and the last is 91. The breakdown totals use the same order, so changing a run here shifts
// both the row items and the footer.
constexpr CostBreakdownRun kCostBreakdownRuns[] = {{"fZai", 6}, {"fEKei1", 4}, {"fEKei", 2}};

// Column titles of the header and column-header bands from the print-header table.
struct CostTitleItem {
    int item;
    const char* field;
};
constexpr CostTitleItem kCostColumnTitles[] = {
    {133, "fGyoM"}, {134, "fHBanM"}, {135, "fHinM"}, {136, "fSuM"},  {137, "fTaniM"},
    {138, "fTanM"}, {139, "fKinM"},  {140, "fBiM"},  {294, "fImgM"}, {308, "fYMDM"}};

// The footer items of the running totals that print as amounts, with their total.
struct CostFooterAmount {
    int item;
    int total;
};
// Items 105 to 108 and the breakdown 111 to 122 are not listed, because FillRunningTotals derives
// or formats those itself.
constexpr CostFooterAmount kCostFooterAmounts[] = {
    {103, kTotalKin},        {104, kTotalGen},       {109, kTotalSurcharge1},
    {110, kTotalSurcharge2}, {123, kTotalMasterEst}, {124, kTotalMasterCost},
    {125, kTotalDiffEst},    {126, kTotalDiffCost},  {328, kTotalTeiKin},
};

// Four places, the same precision costRoundedFactor keeps, so the printed factor is the one that
// was added to the total.
constexpr const char* kCostFactorFormat = "0.0000";
constexpr const char* kCostRatioFormat = "0.0";

// Exact sum of two values of the money form.
double costMoneySum(double a, double b) {
    // Adding in the money form keeps binary fractions from piling up over a long item; the result
    // goes back to double because ItemTotals holds doubles.
    return (core::Money::fromReal(a) + core::Money::fromReal(b)).toReal();
}

double costMoneyDifference(double a, double b) {
    return (core::Money::fromReal(a) - core::Money::fromReal(b)).toReal();
}

// A product of line values as an amount: to the money form, then rounded to whole units in the
// settings' amount rounding.
double costRoundedAmount(double product) {
    return core::RoundAmount(core::AmountRounding, 0, product);
}

// A labour-factor product of a line: half away from zero to four places.
double costRoundedFactor(double product) {
    return core::RoundAmount(1, 4, product);
}

}  // namespace

CostReportSources CostReportSourcesOf(core::TFrmDbm& dbm) {
    std::optional<int> hikCD;
    // The settings record is read only from an open table that has a row; otherwise the number
    // stays unset and item 98 is not filled.
    if (dbm.TblDrv.active() && !dbm.TblDrv.isEmpty()) {
        hikCD = core::SettingsRecord(dbm.TblDrv).fHikCD();
    }
    return {core::TablePlace::Of(dbm.TblHme), core::TablePlace::Of(dbm.TblHsy), hikCD};
}

// TblMei9 is a separate object on the same detail lines, so summing a subtotal range does not move
// the cursor the page loop is printing from. The item-class table's controls are held disabled
// because lookUp moves that table's current row during the run.
TFrmQr3::TFrmQr3(const CostReportTables& tables)
    : TblMei9(tables.WorkSession, tables.WorkDatabase, "M8meisai.DB"),
      tables_(tables),
      classControls_(tables.Hme) {
    ReportKind = 3;
    FormCreate();
}

TFrmQr3::~TFrmQr3() = default;

void TFrmQr3::FormCreate() {
    db::Table& kbn = tables_.Kbn;
    kbn.open();
    // Start and end key are equal, which leaves just this estimate's items; OpenNextItem then
    // walks them from the first row.
    kbn.setRange({db::Value(tables_.MisNo)}, {db::Value(tables_.MisNo)});
    kbn.first();
    tables_.Mei.open();
    if (!tables_.Hat.active() && tables_.Hat.exists()) {
        tables_.Hat.open();
    }
}

// A kind outside 1 to kPageDesigns falls back to 2, so callers can use the result directly as an
// index into DetailRows and BandHeights.
int TFrmQr3::PageKindOfCurrentPage() const {
    const int k = PageKindOfPage(SectionPageNo <= 1, PageKind);
    return k >= 1 && k <= kPageDesigns ? k : 2;
}

// The index must be an ItemTotal value below kItemTotalCount, as it goes straight into the array.
void TFrmQr3::addTotal(int index, double value) {
    double& total = ItemTotals[static_cast<std::size_t>(index)];
    total = costMoneySum(total, value);
}

// Opens a closed table on demand and returns false both when the table does not exist and when no
// row has the code. After true the table stands on the match, so the caller must read its field
// before the next lookup in that table.
bool TFrmQr3::lookUp(db::Table& table, int code) {
    if (!table.active()) {
        if (!table.exists()) {
            return false;
        }
        table.open();
    }
    return table.locate("fCD", db::Value(code));
}

// The outer loop takes one item per pass, the inner loop one page per pass. startPage runs before
// the inner loop for an item's first page and inside it for the later ones; firstOfItem keeps the
// first page from being started twice.
void TFrmQr3::PrintPages() {
    DetailLines = &tables_.Mei;
    BeginRun();
    LastItemName = "?";
    bool firstPage = true;
    bool ended = false;
    // A page of the run: the print range's end, a new sheet from the second page on, the header.
    const auto startPage = [&] {
        // False from here ends the whole report, not just the item: the outer loop breaks, and the
        // inner one sets ended before it leaves.
        if (PastPrintRange()) {
            return false;
        }
        if (!firstPage) {
            StartNextPage();
        }
        firstPage = false;
        PrintPageHeader(printables::RoundHalfAway(QR0.Page.TopMargin));
        return true;
    };
    // The order of the tests matters: OpenNextItem comes last because it changes the line table's
    // range and clears the totals, which must not happen once the run has ended.
    while (!ended && !CancelCheck() && OpenNextItem()) {
        if (!startPage()) {
            break;
        }
        // OpenNextItem returned true here without opening an item. Clearing the flag lets the next
        // pass open the first one, and the continue also bypasses the move in the item table, so
        // that item is not lost.
        if (FirstPageWithoutRows) {
            // The cover: the header and the page-level objects only; the first item follows on the
            // next page.
            FirstPageWithoutRows = false;
            EndPage();
            continue;
        }
        db::Table& mei = tables_.Mei;
        // With 25 lines and 10 rows a page, counted is 11 after the first page, 21 after the
        // second and 26 after the third, which exceeds 25 and ends the item. With exactly 20 lines
        // it is 21 after the second page, so no empty third page follows.
        const int lineCount = mei.recordCount();
        int counted = 1;  // lines moved past, from 1: the item ends when it exceeds the count
        bool firstOfItem = true;
        while (true) {
            if (!firstOfItem && !startPage()) {
                ended = true;
                break;
            }
            firstOfItem = false;
            // Worked out again for each page, since PageKind can change at the end of the page
            // before.
            const int k = PageKindOfCurrentPage();
            const int rows = DetailRows[static_cast<std::size_t>(k)];
            // Rows begin below both header bands. The heights are the ones stored under the page
            // kind itself, not under the design that DesignFor may substitute for it.
            long double top = printables::RoundHalfAway(QR0.Page.TopMargin) +
                              BandHeights[kPageHeaderSlot][static_cast<std::size_t>(k)] +
                              BandHeights[kColumnHeaderSlot][static_cast<std::size_t>(k)];
            for (int row = 0; row < rows; ++row) {
                // This break leaves only the row loop; the footer and EndPage still run, so a page
                // that was begun is also closed, and the Tag test further down decides whether the
                // report stops.
                if (CancelCheck()) {
                    break;
                }
                // The row is printed even past the last line, where FillDetailLabels leaves it
                // empty; that fills the page down to the footer. Only the move and the count
                // depend on there being a line.
                PrintDetailRow(top);
                if (!mei.eof()) {
                    mei.next();
                    ++counted;
                }
                top += DetailRowHeight;
            }
            PrintPageFooter(top);
            EndPage();
            // Pages after a kind 1 or 2 page use the row height of design 2. Other kinds keep the
            // height OpenNextItem chose for the item.
            if (PageKind == 1 || PageKind == 2) {
                DetailRowHeight = BandHeights[kDetailSlot][2];
            }
            // Only item 0 has a first page of its own kind and goes on with kind 2; the other
            // items keep their layout on every page.
            if (itemNo_ == 0) {
                PageKind = 2;
            }
            // Past the last line the item is done even when its line count changed meanwhile.
            if (Tag != 0 || counted > lineCount || mei.eof()) {
                // A Tag other than 0 stops the report; otherwise just this item is finished and
                // the outer loop looks for the next.
                ended = Tag != 0;
                break;
            }
            if (rows <= 0) {
                // A page kind without rows would never use a line: the report ends here.
                ended = true;
                break;
            }
        }
        if (!ended) {
            // OpenNextItem searches from the current row onwards, so without this move the same
            // item would be found and printed again without end.
            tables_.Kbn.next();
        }
    }
    EndRun();
}

bool TFrmQr3::OpenNextItem() {
    // The cover comes before any item, so the cursors, the range and the totals are left as they
    // are.
    if (FirstPageWithoutRows) {
        return true;
    }
    db::Table& kbn = tables_.Kbn;
    db::Table& mei = tables_.Mei;
    // The previous item's range has to go first, since the search below looks for lines of other
    // items.
    mei.cancelRange();
    mei.setIndexName("");
    while (true) {
        if (kbn.eof()) {
            return false;
        }
        // Line numbers of an item run from 1 without gaps: an item without line 1 has no lines.
        if (mei.findKey(
                {db::Value(tables_.MisNo), db::Value(kbn.field("fKouNo").asInteger()), db::Value(1)})) {
            break;
        }
        kbn.next();
    }
    itemNo_ = kbn.field("fKouNo").asInteger();
    if (itemNo_ == 0) {
        PageKind = SectionPageKind(0, PageNo <= 1, 0);
    } else {
        // The item's own fLayout selects its page design; a value of 0 or beyond kPageDesigns
        // becomes 2, so PageKind stays usable as an index.
        const int layout = kbn.field("fLayout").asInteger();
        PageKind = layout >= 1 && layout <= kPageDesigns ? layout : 2;
    }
    DetailRowHeight = BandHeights[kDetailSlot][static_cast<std::size_t>(DesignFor(kDetailSlot, PageKind))];
    if (itemNo_ != 0) {
        mei.setIndexName("MeiIX2");
        // The item's title is the fMei of the line found through MeiIX2 under the estimate and the
        // item number written as text. It goes to item 35 in every band and design, because the
        // item's pages may draw from more than one design.
        if (mei.findKey({db::Value(tables_.MisNo), db::Value(std::to_string(itemNo_))})) {
            const std::string name = mei.field("fMei").asString();
            for (int band = 1; band <= 3; ++band) {
                for (int design = 1; design <= kPageDesigns; ++design) {
                    // The label prefix is band times ten plus design: band 1 with design 2 gives
                    // 12.
                    if (auto* l = Find<TZEQRLabel>(ItemLabelName(band * 10 + design, 35))) {
                        l->SetCaption(name);
                    }
                }
            }
        }
        // The index is switched back before the range is set, because the range keys are the
        // estimate and the item number, as in the key search above.
        mei.setIndexName("");
    }
    mei.setRange({db::Value(tables_.MisNo), db::Value(itemNo_)},
                 {db::Value(tables_.MisNo), db::Value(itemNo_)});
    mei.first();
    // Totals belong to an item and run on across its pages, so they are cleared here and not in
    // the page header.
    ItemTotals.fill(0);
    return true;
}

void TFrmQr3::PrintPageHeader(long double top) {
    // Forgetting the last name at the top of a page makes its first row print the name in full,
    // even when it repeats the last row of the page before.
    LastItemName = "?";
    const int k = PageKindOfCurrentPage();
    const int a = DesignFor(kPageHeaderSlot, k);
    const int b = DesignFor(kColumnHeaderSlot, k);
    const int c = DesignFor(kDetailSlot, k);
    if (const std::optional<std::string> number = PageNumberText(*this, SectionPageNo)) {
        for (int band = 1; band <= 3; ++band) {
            for (int design = 1; design <= kPageDesigns; ++design) {
                if (auto* l = Find<TZEQRLabel>(ItemLabelName(band * 10 + design, 2))) {
                    l->SetCaption(*number);
                }
            }
        }
    }
    db::Table& prh = tables_.Prh;
    if (!prh.active() && prh.exists()) {
        prh.open();
    }
    if (prh.active()) {
        prh.first();
        if (!prh.eof()) {
            for (const CostTitleItem& t : kCostColumnTitles) {
                const std::string title = prh.field(t.field).asString();
                // The same title goes to the page header and to the column header, as a layout may
                // hold it in either band: with a = 1 and b = 2, item 133 is looked for under the
                // prefixes 11 and 42.
                for (const int prefix : {10 + a, 40 + b}) {
                    if (auto* l = Find<TZEQRLabel>(ItemLabelName(prefix, t.item))) {
                        l->SetCaption(title);
                    }
                }
            }
        }
    }
    // The captions above are set even when nothing is drawn; a page outside the print range skips
    // only the drawing.
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const int clipTop = TenthMmToPixelY(DpiY, top) - PageOffsetY;
    // The clip starts 10 tenths of a millimetre left of the margin and a rule's overhang above the
    // band, so border lines on the edge are not cut off. It reaches down over the page header and
    // the column header together.
    PageCanvas->setClipRect(print::Rect{
        TenthMmToPixelX(DpiX, QR0.Page.LeftMargin - 10) - PageOffsetX,
        clipTop - RuleOverhang(DpiY),
        PageWidth,
        clipTop + TenthMmToPixelY(DpiY, static_cast<long double>(BandHeights[kPageHeaderSlot][a]) +
                                            BandHeights[kColumnHeaderSlot][b]),
    });
    PrintBand(QRBand1, 1, top, a);
    long double columnTop = top;
    // The column header moves by the difference of the two page header heights. With a top margin
    // of 100, an own header of 200 and 500 in design b, columnTop is 100 + 200 - 500 = -200.
    if (SectionPageNo > 1 && OwnDesignFlags[kColumnHeaderSlot][static_cast<std::size_t>(k)] == 0) {
        // The later pages' own header is drawn; the column header sits right under it.
        columnTop = printables::RoundHalfAway(static_cast<long double>(QR0.Page.TopMargin) +
                                              BandHeights[kPageHeaderSlot][static_cast<std::size_t>(k)] -
                                              BandHeights[kPageHeaderSlot][b]);
    }
    PrintBand(QRBand1, 4, columnTop, b);
    // The clip is lifted again, as it covers only the two header bands and would cut off the row
    // backgrounds filled next.
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
    FillGridBackgrounds(2, c, top);
}

void TFrmQr3::PrintDetailRow(long double top) {
    FillDetailLabels();
    // FillDetailLabels runs before this test on purpose: it also adds the line to the totals, so
    // the footer of the first page in the print range includes the lines of the pages skipped
    // before it.
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const int c = DesignFor(kDetailSlot, PageKindOfCurrentPage());
    const int rowTop = TenthMmToPixelY(DpiY, top) - PageOffsetY;
    // Each row is clipped to its own height, so long text or a tall object does not run into the
    // row below.
    PageCanvas->setClipRect(print::Rect{
        TenthMmToPixelX(DpiX, QR0.Page.LeftMargin - 10) - PageOffsetX,
        rowTop - RuleOverhang(DpiY),
        PageWidth,
        TenthMmToPixelY(DpiY, top + DetailRowHeight) - PageOffsetY,
    });
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    PrintDetailBand(QRBand2, 2, top, c);
    if (PageCanvas != nullptr) {
        PageCanvas->setClipRect(std::nullopt);
    }
}

void TFrmQr3::fillLineIdentity(int c) {
    db::Table& mei = tables_.Mei;
    const int prefix = 20 + c;
    const auto set = [&](int item, const std::string& s) {
        if (auto* l = Find<TZEQRLabel>(ItemLabelName(prefix, item))) {
            l->SetCaption(s);
        }
    };
    set(24, mei.field("fGyoNo").asString());
    // The class stored in the line wins. Only when it is not positive, and the layout has the
    // label, is the class worked out from the item code, which spares the lookup when nobody would
    // see it.
    if (const int hinsyu = mei.field("fHinsyu").asInteger(); hinsyu > 0) {
        set(67, std::to_string(hinsyu));
    } else if (Find<TZEQRLabel>(ItemLabelName(prefix, 67)) != nullptr) {
        const std::optional<int> code = core::ReadCode(mei.field("fHinCD"));
        // The integer division drops the item's own part of the code and leaves the class number,
        // the key of the item-class table.
        if (code && lookUp(tables_.Hme, *code / core::code::kClassSize)) {
            set(67, tables_.Hme.field("fHinsyu").asString());
        }
    }
    if (const db::Field date = mei.field("fDate"); !date.isNull()) {
        const double when = date.asFloat();
        set(299, text::formatDateTime(DateFormat, when));
        set(302, text::formatDateTime(YearFormat, when));
        set(303, text::formatDateTime("mm", when));
        set(304, text::formatDateTime("dd", when));
    }
    set(68, mei.field("fHinCD").asString());
    set(25, mei.field("fHinban").asString());
    set(28, mei.field("fTani").asString());
}

void TFrmQr3::fillItemName(int c) {
    const std::string name026 = ItemLabelName(20 + c, 26);
    TComponent* nameItem = FindComponent(name026);
    auto* name = nameItem != nullptr ? nameItem->As<TZEQRLabel>() : nullptr;
    auto* name2 = Find<TZEQRLabel>(ItemLabelName(20 + c, 150));
    auto* name3 = Find<TZEQRLabel>(ItemLabelName(20 + c, 323));
    // The two flags tell SplitItemName whether the layout has labels for the second and third part
    // of the name.
    const ItemNameParts parts =
        SplitItemName(tables_.Mei.field("fMei").asString(), name2 != nullptr, name3 != nullptr, HinUBFlg);
    if (name2 != nullptr && !parts.name2.empty()) {
        name2->SetCaption(parts.name2);
    }
    if (name3 != nullptr && !parts.name3.empty()) {
        name3->SetCaption(parts.name3);
    }
    if (name == nullptr) {
        return;
    }
    name->SetCaption(parts.name);
    // The designed alignment is restored from the label's Tag first, because a repeated name on an
    // earlier row may have left the label aligned to the left.
    name->SetAlignment(DesignedAlignment(nameItem->Tag));
    if (!GroupItemNames) {
        LastItemName = "?";
    } else if (parts.name == LastItemName) {
        name->SetCaption(RepString);
        name->SetAlignment(TAlignment::taLeftJustify);
    } else {
        LastItemName = parts.name;
    }
}

void TFrmQr3::fillPicture(int c) {
    SetItemPicture(*this, 20 + c, tables_.Mei.field("fImage").asBlob());
}

// The line's kind decides which items are printed. Values are added to ItemTotals where they are
// printed, so this must run exactly once for each line; a second call on the same row would count
// it twice.
void TFrmQr3::FillDetailLabels() {
    const int c = DesignFor(kDetailSlot, PageKindOfCurrentPage());
    const int prefix = 20 + c;
    // Clearing comes before the end test, so rows after the last line come out empty instead of
    // repeating the last one.
    ClearDetailRow(*this);
    db::Table& mei = tables_.Mei;
    if (mei.eof()) {
        return;
    }

    const auto label = [&](int item) { return Find<TZEQRLabel>(ItemLabelName(prefix, item)); };
    const auto set = [&](int item, const std::string& s) {
        if (auto* l = label(item)) {
            l->SetCaption(s);
        }
    };
    // With "#" a zero amount prints nothing, with "#0" it prints 0.
    const std::string amountFormat = ReportOptions[4] != 0 ? "#" : "#0";
    const auto amount = [&](int item, double v) { set(item, text::formatFloat(amountFormat, v)); };
    const auto fixed = [&](int item, const char* format, double v) {
        set(item, text::formatFloat(format, v));
    };
    const bool dropZeroDecimals = ReportOptions[1] != 0;
    const auto quantity = [&](int item) {
        FormatQuantityItem(*this, mei, prefix, item, DecimalAlign, dropZeroDecimals, ReportOptions[2] != 0);
    };
    const auto price = [&](int item) {
        FormatPriceItem(*this, mei, prefix, item, DecimalAlign, 0, dropZeroDecimals, ReportOptions[0],
                        ReportOptions[3] != 0);
    };
    const auto number = [&](const char* field) { return core::NumberOf(mei.field(field)); };

    fillLineIdentity(c);
    fillItemName(c);

    const int kind = mei.field("fGyoKu").asInteger();
    const bool link = core::LinkedItemNo(mei.field("fHinCD")).has_value();
    const bool priced = core::IsPricedLine(kind);  // 通常, 複合単価, 計算式, 自動計算式
    const bool priceWord = core::IsPriceWordLine(kind);
    const bool comment = core::IsCommentLine(kind);
    const bool payment = core::IsPaymentLine(kind);
    const bool subtotal = core::IsSubtotalLine(kind);
    const double mSu = number("fMSu");
    const double gSu = number("fGSu");
    const double mTan = number("fMTan");
    const double mGen = number("fMGen");
    const double masTan = number("fMasTan");
    const double masGen = number("fMasGen");
    const double kin = number("fKin");
    const double gen = number("fGen");
    const double teiKin = number("fTeiKin");
    const double kake = number("fKake");
    // A comment line shows its quantities and prices only when it carries an estimate quantity.
    const bool commentWithoutQuantity = comment && mSu == 0;

    if ((priced || comment || priceWord || payment) && !commentWithoutQuantity) {
        quantity(27);
        quantity(45);
    }
    if ((priced || comment || payment) && !commentWithoutQuantity) {
        price(29);
        price(46);
        price(325);
    }
    if (priced) {
        price(71);
        // The estimate price as a percentage of the cost price: 1200 against 800 prints 150.0.
        // Without a cost price there is nothing to divide by and the item is not set.
        if (mGen != 0) {
            fixed(72, kCostRatioFormat, mTan / mGen * 100);
        }
        if (!link) {
            price(94);
            price(95);
            // Each side uses its own quantity and is rounded after the multiplication: 10 pieces
            // at 1200 against a master price of 1000 give 10 * 200 = 2000. The rounded value is
            // also what enters the total, so the footer agrees with the rows.
            const double diffEst = costRoundedAmount(mSu * (mTan - masTan));
            const double diffCost = costRoundedAmount(gSu * (mGen - masGen));
            amount(96, diffEst);
            amount(97, diffCost);
            addTotal(kTotalDiffEst, diffEst);
            addTotal(kTotalDiffCost, diffCost);
        }
    }
    if (priced || priceWord) {
        quantity(69);
        if (gSu != 0) {
            fixed(70, kCostRatioFormat, mSu / gSu * 100);
        }
        double factorEst = 0;
        double factorCost = 0;
        if (!link) {
            price(51);
            price(52);
            const double masterEst = costRoundedAmount(mSu * masTan);
            const double masterCost = costRoundedAmount(gSu * masGen);
            amount(92, masterEst);
            amount(93, masterCost);
            addTotal(kTotalMasterEst, masterEst);
            addTotal(kTotalMasterCost, masterCost);
            factorEst = costRoundedFactor(kake * mSu);
            factorCost = costRoundedFactor(kake * gSu);
        } else if (LabourFactorMode == 1) {
            // SumSubtotalRange makes the same choice by LabourFactorMode, so both places have to
            // change together.
            factorEst = number("fMKake4");
            factorCost = number("fMKake5");
        } else {
            // On a link line these two master fields serve as labour factors and not as prices,
            // which is why the master price comparisons above leave link lines out.
            factorEst = masTan;
            factorCost = masGen;
        }
        fixed(74, kCostFactorFormat, factorEst);
        fixed(75, kCostFactorFormat, factorCost);
        addTotal(kTotalFactorEst, factorEst);
        addTotal(kTotalFactorCost, factorCost);
    }
    if (!(comment && kin == 0)) {
        amount(30, kin);
        amount(47, gen);
    }
    if (!(comment && teiKin == 0)) {
        amount(326, teiKin);
    }
    // An amount of 1000 with a cost of 700 gives 300 and 30.0; a zero amount has no ratio.
    if (!comment && !payment) {
        amount(48, costMoneyDifference(kin, gen));
        if (kin != 0) {
            fixed(49, kCostRatioFormat, (kin - gen) / kin * 100);
        }
    }
    if (!subtotal && !comment && !payment) {
        fixed(73, kCostFactorFormat, kake);
        const double ritsu1 = number("fRitsu1");
        const double ritsu2 = number("fRitsu2");
        amount(76, ritsu1);
        amount(78, ritsu2);
        // The rates are percentages of the estimate amount: a rate of 5 on 20000 gives 1000.
        const double surcharge1 = costRoundedAmount(ritsu1 * kin / 100);
        const double surcharge2 = costRoundedAmount(ritsu2 * kin / 100);
        amount(77, surcharge1);
        amount(79, surcharge2);
        addTotal(kTotalSurcharge1, surcharge1);
        addTotal(kTotalSurcharge2, surcharge2);
        int item = 80;
        for (const CostBreakdownRun& run : kCostBreakdownRuns) {
            const int first = mei.field(run.first).index();
            for (int i = 0; i < run.count; ++i, ++item) {
                amount(item, core::NumberOf(mei.field(first + i)));
            }
        }
    }
    // The sums are rounded here, after the addition. Entries 0 and 1 are the factors; entries 2 to
    // 7 go to amountItems in order, so entry 2 lands in item 77 and entry 7 in item 97. Nothing is
    // added to ItemTotals, because the lines of the range were already counted on their own.
    if (subtotal) {
        SumSubtotalRange();
        fixed(74, kCostFactorFormat, costRoundedFactor(SubtotalRangeSums[0]));
        fixed(75, kCostFactorFormat, costRoundedFactor(SubtotalRangeSums[1]));
        const int amountItems[] = {77, 79, 92, 93, 96, 97};
        for (std::size_t i = 0; i < std::size(amountItems); ++i) {
            amount(amountItems[i], costRoundedAmount(SubtotalRangeSums[i + 2]));
        }
    }
    // Only priced lines count here; a price-word line has added its factors and master amounts
    // above but not its amount or breakdown.
    if (priced) {
        addTotal(kTotalKin, kin);
        addTotal(kTotalGen, gen);
        int total = kTotalBreakdown;
        for (const CostBreakdownRun& run : kCostBreakdownRuns) {
            const int first = mei.field(run.first).index();
            for (int i = 0; i < run.count; ++i, ++total) {
                addTotal(total, core::NumberOf(mei.field(first + i)));
            }
        }
        addTotal(kTotalTeiKin, teiKin);
    }

    set(31, mei.field("fBikou").asString());
    if (tables_.HikCD) {
        set(98, std::to_string(*tables_.HikCD));
    }
    // The label is tested before the lookup, so the category table is searched only when the
    // layout shows item 99.
    if (core::IsCompositeLine(kind) && label(99) != nullptr &&
        lookUp(tables_.Hsy, mei.field("fHinsyu").asInteger())) {
        set(99, tables_.Hsy.field("fFTanCD").asString());
    }
    if (priceWord) {
        for (const auto& [item, field] : {std::pair{29, "fTanStr"}, std::pair{30, "fKinStr"}}) {
            // The words go to companion labels, named like those of items 29 and 30 with a C at
            // the end.
            if (auto* l = Find<TZEQRLabel>(ItemLabelName(prefix, item) + "C")) {
                l->SetCaption(mei.field(field).asString());
            }
        }
    }
    fillPicture(c);
    set(306, mei.field("fURL").asString());
    set(177, mei.field("fExpCD1").asString());
    set(301, mei.field("fExpCD2").asString());
    set(313, mei.field("fBikou2").asString());
    set(290, mei.field("fKake1").asString());
    set(291, mei.field("fKaMei0").asString());
    set(277, text::formatFloat("0.##;;#", number("fHokyu")));
    const db::Field supplier = mei.field("fHatCD");
    set(142, supplier.asString());
    // The supplier's code prints in any case; the name needs a code, the label and a matching row
    // in the supplier table.
    if (!supplier.isNull() && label(143) != nullptr && lookUp(tables_.Hat, supplier.asInteger())) {
        set(143, tables_.Hat.field("fMei").asString());
    }
    set(333, std::to_string(kind));
}

void TFrmQr3::SumSubtotalRange() {
    SubtotalRangeSums.fill(0);
    db::Table& mei = tables_.Mei;
    const db::Value misNo(tables_.MisNo);
    const db::Value kouNo(mei.field("fKouNo").asInteger());
    const int from = core::WholeNumberOf(mei.field("fMSu"));
    const int to = core::WholeNumberOf(mei.field("fGSu"));
    // Closes the table on every way out, also when reading a field throws, so the next subtotal
    // line starts with a closed table.
    struct Closer {
        db::Table& t;
        ~Closer() { t.close(); }
    } closer{TblMei9};
    TblMei9.open();
    TblMei9.setRange({misNo, kouNo, db::Value(from)}, {misNo, kouNo, db::Value(to)});
    const auto add = [this](std::size_t sum, double v) {
        SubtotalRangeSums[sum] = costMoneySum(SubtotalRangeSums[sum], v);
    };
    const auto number = [this](const char* field) { return core::NumberOf(TblMei9.field(field)); };
    for (TblMei9.first(); !TblMei9.eof(); TblMei9.next()) {
        const int kind = TblMei9.field("fGyoKu").asInteger();
        // Comments, payments and other subtotals inside the range are passed over, so an inner
        // subtotal does not count its lines a second time.
        if (!core::IsPricedLine(kind) && !core::IsPriceWordLine(kind)) {
            continue;
        }
        if (core::LinkedItemNo(TblMei9.field("fHinCD"))) {
            add(0, number(LabourFactorMode == 1 ? "fMKake4" : "fMasTan"));
            add(1, number(LabourFactorMode == 1 ? "fMKake5" : "fMasGen"));
        } else {
            const double kake = number("fKake");
            const double mSu = number("fMSu");
            const double gSu = number("fGSu");
            const double mTan = number("fMTan");
            const double mGen = number("fMGen");
            const double masTan = number("fMasTan");
            const double masGen = number("fMasGen");
            add(0, core::RoundAmount(1, 3, kake * mSu));
            add(1, core::RoundAmount(1, 3, kake * gSu));
            // Rounded line by line before adding, so that the subtotal equals the sum of the
            // amounts printed in the rows.
            add(4, costRoundedAmount(mSu * masTan));
            add(5, costRoundedAmount(gSu * masGen));
            add(6, costRoundedAmount(mSu * (mTan - masTan)));
            add(7, costRoundedAmount(gSu * (mGen - masGen)));
        }
        // Surcharges stand outside the branch because link lines carry them too, just as
        // FillDetailLabels prints them.
        const double kin = number("fKin");
        add(2, costRoundedAmount(number("fRitsu1") * kin / 100));
        add(3, costRoundedAmount(number("fRitsu2") * kin / 100));
    }
}

void TFrmQr3::PrintPageFooter(long double top) {
    // The labels are filled before the test below, so they are current even when the page is not
    // drawn.
    FillRunningTotals();
    if (Tag != 0 || PageCanvas == nullptr || SkippingPage()) {
        return;
    }
    const int f = DesignFor(kPageFooterSlot, PageKindOfCurrentPage());
    PageCanvas->setBrush({print::kWhite, print::BrushStyle::Solid});
    // Everything from the footer's top to the bottom of the page is painted white first; grids and
    // labels must follow, or they would be covered.
    PageCanvas->fillRect({0, TenthMmToPixelY(DpiY, top) - PageOffsetY, PageWidth, PageHeight});
    FillGridBackgrounds(3, f, top);
    PrintBand(QRBand2, 3, top, f);
}

// Only the labels of the footer design in use are filled, so this has to run again for each page,
// after its last row has been added.
void TFrmQr3::FillRunningTotals() {
    const int f = DesignFor(kPageFooterSlot, PageKindOfCurrentPage());
    const int prefix = 30 + f;
    const std::string amountFormat = ReportOptions[4] != 0 ? "#" : "#0";
    const auto set = [&](int item, const char* format, double v) {
        if (auto* l = Find<TZEQRLabel>(ItemLabelName(prefix, item))) {
            l->SetCaption(text::formatFloat(format, v));
        }
    };
    const auto total = [this](int index) { return ItemTotals[static_cast<std::size_t>(index)]; };
    for (const CostFooterAmount& a : kCostFooterAmounts) {
        set(a.item, amountFormat.c_str(), total(a.total));
    }
    const double kin = total(kTotalKin);
    set(105, amountFormat.c_str(), costMoneyDifference(kin, total(kTotalGen)));
    // An amount of 50000 with a cost of 40000 prints 20.0.
    if (kin != 0) {
        set(106, kCostRatioFormat, (kin - total(kTotalGen)) / kin * 100);
    } else if (auto* ratio = Find<TZEQRLabel>(ItemLabelName(prefix, 106))) {
        // No ratio without an amount; the label would otherwise keep an earlier item's.
        ratio->SetCaption(" ");
    }
    set(107, kCostFactorFormat, total(kTotalFactorEst));
    set(108, kCostFactorFormat, total(kTotalFactorCost));
    // Items 111 to 122 follow the order of the breakdown totals: index 0 goes to 111, index 11 to
    // 122.
    for (int i = 0; i < 12; ++i) {
        set(111 + i, amountFormat.c_str(), total(kTotalBreakdown + i));
    }
}

}  // namespace printing
