#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/estimatereader.h"
#include "platform/db/table.h"
#include "printing/itempicture.h"
#include "printing/tfrmqr0.h"

namespace core {
class TFrmDbm;
}

// The cost-detail report (原価明細書): the estimate's detail lines item by item, with the estimate
// and the cost side of every line, their differences and ratios, master-price comparisons,
// labour-factor products, surcharges, the amount breakdown and the item's running totals in the
// page footer.
namespace printing {

// The tables the report reads, prepared by whoever runs it (the print dialog's run: the estimate
// reader's cursors and cursors of its own on the masters).
struct CostReportTables {
    // "M8KBN.DB" with the index and filter of the run (print order or item numbers, linked items
    // only); ranged here to the estimate.
    db::Table& Kbn;
    // "M8MEISAI.DB"; ranged here to one item at a time, its current row the line being printed.
    db::Table& Mei;
    // "M6HAT.db" (supplier names), "M7HIMST.DB" (item classes), "M7HINCD.DB" (item categories),
    // "M8PRH.db" (column titles from its first row). A table that is closed and cannot be opened
    // leaves its items blank.
    db::Table& Hat;
    db::Table& Hme;
    db::Table& Hsy;
    db::Table& Prh;
    // Where the report opens its own second table object on the detail lines (subtotal ranges).
    db::Session& WorkSession;
    std::string WorkDatabase;  // "ZOLTINI6"
    // The estimate printed (`fMisNo`).
    std::string MisNo;
    // "品名ﾏｽﾀNo." of the settings record (`fHikCD`); unset prints nothing.
    std::optional<int> HikCD;
};

// What a run of the report reads besides the estimate's reader: where the item classes and
// categories live (the run opens its own cursors there) and the settings' item master number.
struct CostReportSources {
    core::TablePlace Hme;  // "M7HIMST.DB"
    core::TablePlace Hsy;  // "M7HINCD.DB"
    std::optional<int> HikCD;
};
// The data module's places and its settings record's `fHikCD`.
CostReportSources CostReportSourcesOf(core::TFrmDbm& dbm);

// Where ItemTotals keeps each running total.
enum ItemTotal {
    kTotalKin,
    kTotalGen,
    kTotalBreakdown,  // twelve: fZai, fZGen, fRoumu, fRGen, fKeihi, fKGen, fEKei1 .. fEGen2, fEKei, fEGen
    kTotalTeiKin = kTotalBreakdown + 12,
    kTotalFactorEst,   // 074 歩掛×見積数
    kTotalFactorCost,  // 075 歩掛×原価数
    kTotalSurcharge1,  // 077 雑材額1
    kTotalSurcharge2,  // 079 雑材額2
    kTotalMasterEst,   // 092 見積数×ﾏｽﾀ単価
    kTotalMasterCost,  // 093 原価数×ﾏｽﾀ原価
    kTotalDiffEst,     // 096 見積数×(単価-ﾏｽﾀ単価)
    kTotalDiffCost,    // 097 原価数×(原価-ﾏｽﾀ原価)
    kItemTotalCount
};

class TFrmQr3 : public TFrmQr0 {
public:
    // Runs FormCreate. Tables must outlive the form; the item-class table's controls stay disabled
    // until the form is destroyed.
    explicit TFrmQr3(const CostReportTables& tables);
    ~TFrmQr3();

    // 0 "複合単価行の歩掛を含まない", 1 "複合単価行の歩掛を含む": which labour-factor totals of a
    // link line are printed and summed.
    std::int16_t LabourFactorMode = 0;
    std::array<double, kItemTotalCount> ItemTotals{};
    // Of the subtotal line being printed: 074, 075, 077, 079, 092, 093, 096, 097 before rounding.
    std::array<double, 8> SubtotalRangeSums{};

    // The whole report; Tag afterwards: 0 done, kRunCancelled, kPrintFromPreview.
    void PrintPages();
    // Moves to the next construction item with lines (from the current one) and prepares its pages;
    // false when there is none.
    bool OpenNextItem();
    // Tops in tenths of a millimetre from the page's top.
    void PrintPageHeader(long double top);
    void PrintDetailRow(long double top);
    void FillDetailLabels();
    void SumSubtotalRange();
    void PrintPageFooter(long double top);
    void FillRunningTotals();

    // The form's own table object on the detail lines, for subtotal ranges only.
    db::Table TblMei9;

private:
    void FormCreate();
    // The page kind index of the current page.
    int PageKindOfCurrentPage() const;
    void addTotal(int index, double value);
    void fillLineIdentity(int c);
    void fillItemName(int c);
    void fillPicture(int c);
    bool lookUp(db::Table& table, int code);

    CostReportTables tables_;
    db::ControlsDisabled classControls_;
    int itemNo_ = 0;
};

}  // namespace printing
