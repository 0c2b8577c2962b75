#pragma once

#include <cstdint>
#include <memory>

#include "core/amountrows.h"
#include "core/totals.h"
#include "estimate/detailentrystate.h"
#include "platform/db/table.h"

namespace db {
class Session;
}

// Posting a detail line of the estimate window: the events of the window's line table `TblMei`.
// Before the post the line is completed (keys, zeros, the numeric copy of its code) and the item
// hierarchy follows its link: a line that starts or stops standing for a sub-item links or
// unlinks that sub-item's row. After the post a new line takes its place among the item's lines,
// the item and everything above it are recalculated, a newly linked sub-item gets its heading
// line, the recovery copy is rewritten and the grid goes on to the next line or back to row mode.
namespace estimate {

class DetailEntryHost;
class MisDocument;

class LinePosting {
public:
    // `doc` is the estimate's table objects (open); `tables` its work folder and masters;
    // `itemSession` holds the alias "ZOLTHIN6" of the current item master; `totals` takes the
    // formulas' warnings and labour-factor questions of the recalculation and the tree-damage
    // warnings. All must outlive the object.
    LinePosting(MisDocument& doc, const core::CalcTables& tables, db::Session& itemSession,
                DetailEntryHost& host, core::TotalsHost& totals);
    ~LinePosting();
    LinePosting(const LinePosting&) = delete;
    LinePosting& operator=(const LinePosting&) = delete;

    // Attaches the handlers below to `doc.TblMei`: beforePost, afterPost, afterCancel, afterInsert.
    void Attach();

    // Throws ui::Abort to refuse the post (a pending rejection; a new line without a code, whose
    // insert is cancelled first).
    void TblMeiBeforePost();
    void TblMeiAfterPost();
    void TblMeiAfterCancel();
    void TblMeiAfterInsert();

    // ｵｰﾄﾏｽﾀ for the line being posted.
    void AutoRegisterItem();

private:
    void linkBookkeeping();
    // The item a line being posted belongs to: an edited line's own, a new line's the table is
    // ranged on (the item it was typed in), else the item shown.
    int lineItem();
    int insertLineNumber(int item);
    void renumberFrom(int item, int at);
    void addHeadingLine(int subItem);
    int settingsHikCD();

    MisDocument& doc_;
    core::CalcTables tables_;
    DetailEntryHost& host_;
    core::TotalsHost& totalsHost_;
    std::unique_ptr<core::ItemTotals> totals_;
    db::Table lines_;  // "M8MEISAI.DB": stored lines, renumbering, heading lines
    db::Table items_;  // "M8KBN.DB": link bookkeeping, without moving the window's item table
    db::Table drv_;    // "M8drv.DB", the settings record
    db::Table hin_;    // "M8HINMEI.DB" of the current item master
};

}  // namespace estimate
