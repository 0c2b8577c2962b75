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

class MisDocument;

// What the posting needs of the estimate window.
class LinePostingHost {
public:
    virtual ~LinePostingHost() = default;

    // The window's state of typing lines (the window owns it).
    virtual DetailEntryState& entryState() = 0;

    // The construction item shown (`LKouNo`).
    virtual int ShownItem() = 0;
    // The check marks of ｵｰﾄﾏｽﾀ (`MnAuto`) and 表形式で入力 (`MnDEdit`).
    virtual bool MnAutoChecked() = 0;
    virtual bool MnDEditChecked() = 0;

    // The grid's row mode (cell editing off, row selection on); FGridEditing is set by the caller.
    virtual void SetGridRowMode() = 0;
    // `DBGrd1ColEnter`.
    virtual void DBGrd1ColEnter() = 0;
    // The grid's focus goes to the code column (`fHinCD`).
    virtual void FocusCodeColumn() = 0;
    // `ShowInputGuide`.
    virtual void ShowInputGuide(int fieldNo) = 0;
    // The line's category lookups (`fFTanCD`, `fFSiki1`, `fFSiki2`) show category `fHinsyu`.
    virtual void ShowLineCategory(int fHinsyu) = 0;

    // `RebuildItemTree` on the selected tree node for item `kouNo`, then, when `expand`, the node
    // is expanded.
    virtual void RebuildSelectedNode(int kouNo, bool expand) = 0;
    // Selects the first child of the selected node whose text's first three characters, trimmed,
    // are `code`; the tree's change handler then shows that item. False when there is none.
    virtual bool SelectChildNode(int code) = 0;
    // `ShowKouItem`.
    virtual void ShowKouItem(int kouNo) = 0;
    // `WriteRecoveryCopy` of the document.
    virtual void WriteRecoveryCopy() = 0;
    // The material guide follows a changed item master: its item table is refreshed and its two
    // item queries reopened, each when open.
    virtual void RefreshMaterialGuide() = 0;
    // The busy cursor, on during the recalculation after a post.
    virtual void SetBusy(bool on) = 0;
};

class LinePosting {
public:
    // `doc` is the estimate's table objects (open); `tables` its work folder and masters;
    // `itemSession` holds the alias "ZOLTHIN6" of the current item master; `totals` takes the
    // formulas' warnings and labour-factor questions of the recalculation and the tree-damage
    // warnings. All must outlive the object.
    LinePosting(MisDocument& doc, const core::CalcTables& tables, db::Session& itemSession,
                LinePostingHost& host, core::TotalsHost& totals);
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
    LinePostingHost& host_;
    core::TotalsHost& totalsHost_;
    std::unique_ptr<core::ItemTotals> totals_;
    db::Table lines_;  // "M8MEISAI.DB": stored lines, renumbering, heading lines
    db::Table items_;  // "M8KBN.DB": link bookkeeping, without moving the window's item table
    db::Table drv_;    // "M8drv.DB", the settings record
    db::Table hin_;    // "M8HINMEI.DB" of the current item master
};

}  // namespace estimate
