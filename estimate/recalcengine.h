#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/amountrows.h"
#include "core/formulas.h"
#include "core/totals.h"
#include "platform/db/table.h"
#include "platform/ui/runprogress.h"

// The estimate window's recalculation: re-prices every line of an estimate, refills its formula,
// subtotal and tax lines and sums every construction item and the header, walking the item tree
// depth first so that a link line always takes the fresh totals of the item it stands for.
//
// The engine works on the document's own table objects: the header `TblKen`, the items `TblKbn`
// and the lines `TblMei` (on its primary index). RecalcItem cancels the line table's range and
// leaves it cancelled; the caller ranges it again. Formula, subtotal and tax lines are refilled
// through core::ItemTotals, which opens table objects of its own on the same work folder.
namespace estimate {

class MisDocument;

class RecalcEngine {
public:
    // `doc`'s table objects must be open. `tables` names the work folder (its estimate tables and
    // settings record) and the master folder ("M6FUK.DB", "M7HINCD.DB", "M6KIS.DB"); `host` takes
    // the formulas' warnings and labour-factor questions. All three must outlive the engine.
    RecalcEngine(MisDocument& doc, const core::CalcTables& tables, core::TotalsHost& host);
    ~RecalcEngine();
    RecalcEngine(const RecalcEngine&) = delete;
    RecalcEngine& operator=(const RecalcEngine&) = delete;

    // Recalculates construction item `kouNo` (0: the whole estimate) of the document and, first,
    // every item its link lines stand for. `taxMode` 3 derives the unit prices of ordinary and
    // composite lines from their tax-included prices, any other value the tax-included prices from
    // the unit prices; link lines take their item's totals as their prices in every mode. `option`
    // 0 keeps composite prices; 1, 2 and 3 re-evaluate them from master values, master-or-entered
    // values and entered values. Without a header row for the document nothing happens.
    //
    // Pending edits of the document are posted first, by their own rules (PostPendingEdits); then
    // the line table's before-post and after-post events are detached and its controls disabled
    // for the run. The run is one transaction: on any failure (core::FormulaError,
    // core::ItemTreeError, core::MoneyRangeError, db::Error) the estimate is as it was before the
    // run, the run's own pending edits are cancelled and the exception passes on. An item met again
    // on its own link path (a circle) throws core::ItemTreeError; an item linked from two lines is
    // recalculated once per link.
    void RecalcItem(int kouNo, int taxMode, int option);
    // RecalcItem counts the lines on `progress` (null: none); a stop there throws ui::RunStopped
    // with the estimate as it was before the run.
    void setProgress(ui::RunProgress* progress) { progress_ = progress; }

    // The current line of `TblMei` (in edit or insert state): its composite unit price and cost from
    // the formula of its category's composite code, `mode` 0 master values, 1 master or entered
    // values, 2 entered values; then its tax-included price and amounts. Without a formula row for
    // the code nothing changes. A formula that cannot be evaluated throws core::FormulaError with
    // the line unchanged.
    void CalcCompositePrice(int mode);

    // The current line of `TblMei` (in edit or insert state): its amount, tax-included and
    // list-price amounts and cost amount from its quantities and prices; a link line also takes the
    // category amounts and the carried totals of its item scaled by its quantities, any other line
    // has its amounts split by category. Nothing for a line without a code.
    void CalcLineAmounts();

private:
    struct Header;
    struct Sums;

    void recalcItem(int kouNo, int taxMode, int option, core::ItemPath& path, const Header& header);
    void repriceLines(int kouNo, int taxMode, int option, core::ItemPath& path, const Header& header);
    void repriceLine(std::optional<int> link, int taxMode, int option, const Header& header);
    Sums sumLines(int kouNo);
    static void addLine(db::Table& mei, const core::AmountColumns& amounts, Sums& s);
    void storeSums(int kouNo, const Sums& sums);
    Header readHeader();
    bool onHeaderRow();
    void failed();

    MisDocument& doc_;
    core::TotalsHost& host_;
    ui::RunProgress* progress_ = nullptr;
    ui::ProgressSteps* steps_ = nullptr;  // the run's count while RecalcItem runs
    std::unique_ptr<core::ItemTotals> totals_;
    db::Table itemLookup_;  // "M8KBN.DB": the item of a link line, without moving `TblKbn`
    db::Table drv_;         // "M8drv.DB", the settings record
    db::Table categories_;  // "M7HINCD.DB": the composite code of a line's category
    db::Table composites_;  // "M6FUK.DB", composite formulas
};

}  // namespace estimate
