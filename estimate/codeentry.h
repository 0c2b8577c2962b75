#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/amountrows.h"
#include "core/labourfactorrows.h"
#include "core/linecode.h"
#include "core/setitems.h"
#include "core/totals.h"
#include "estimate/detailentryhost.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"

// The code column of the detail grid: what a typed code means (TblMeifHinCDSetText) and what an
// assigned code fills into the line (TblMeifHinCDValidate, the item lookup), with the labour-factor
// choice that the lookup and the menu command 歩掛切換 share.
// The code space of `fHinCD` is in core/linecode.h.
//
// The lookup only writes fields of the line in edit or insert state; it never posts, and it never
// computes the amounts itself: the validate events of the quantities and prices do that on every
// assignment, so the tax-included unit price is always written before the unit price.
namespace estimate {

class MisDocument;
class RecalcEngine;

namespace code = core::code;

// Where the item master is: the data module's session on the alias "ZOLTHIN6" (classes
// "M7HIMST.DB", items "M8HINMEI.DB", set rows "M6HINSET.db").
using ItemMasterTables = core::ItemMasterTables;

class CodeEntry {
public:
    // `doc`'s table objects must be open. `tables` names the work folder and the master folder
    // ("M7HINCD.DB", "M6KIS.DB", "M6FUK.DB"); `items` the item master; `totalsHost` takes the
    // formulas' warnings and labour-factor questions. Everything passed must outlive the object.
    // Attaches the set-text and validate events of `fHinCD`.
    CodeEntry(MisDocument& doc, const core::CalcTables& tables, const ItemMasterTables& items,
              DetailEntryHost& host, core::TotalsHost& totalsHost);
    ~CodeEntry();
    CodeEntry(const CodeEntry&) = delete;
    CodeEntry& operator=(const CodeEntry&) = delete;

    void attach();
    void detach();

    // The set-text event of fHinCD: the text the user confirmed in the code cell.
    void TblMeifHinCDSetText(db::Field f, std::string_view text);
    // The validate event of fHinCD: fills the line for the code just assigned.
    void TblMeifHinCDValidate(db::Field f);

    // Assigns a code to the current line (in edit or insert state), which runs the item lookup.
    // Every caller outside the line table's own events assigns codes through here: a set item
    // refuses its own code with ui::Abort after it has posted its members, and only this
    // re-reads the line table afterwards, so the refused assignment leaves nothing behind.
    void AssignCode(std::string_view code);

    // TFrmMis.ChooseFactor: the labour-factor choice for the current line; the kind chosen (1-5),
    // 0 when cancelled (the line unchanged) or when the chosen row has no value.
    int ChooseFactor();
    // 歩掛切換: chooses the factor of the current line (put into edit state when browsing); in
    // composite-price bulk edit mode a composite line's price is re-evaluated from master values.
    void MnKakeClick();
    // TFrmMis.CopyItemImage: the line's picture := the current item record's picture.
    void CopyItemImage();

private:
    void reject(std::string text, ui::MessageKind kind);
    bool itemNumberInUse(int number);
    void linkLine(int number);
    void specialLine(int number);
    void itemLine(std::int32_t number);
    int factorKind(bool& fromLine);
    void compositePrice(int chosen);
    void setItem(std::int32_t number);
    int lineNumber();
    void clearFields(std::string_view first, std::string_view last);

    MisDocument& doc_;
    core::CalcTables tables_;
    ItemMasterTables items_;
    DetailEntryHost& host_;
    core::TotalsHost& totalsHost_;
    std::unique_ptr<core::ItemTotals> totals_;
    std::unique_ptr<RecalcEngine> engine_;
    db::Table kbn_;           // "M8KBN.DB": items of the estimate, without moving TblKbn
    db::Table drv_;           // "M8drv.DB", the settings record
    db::Table lines_;         // "M8MEISAI.DB": the lines above a formula line
    db::Table headers_;       // "M8KENMEI.DB": the header as formulas read it
    db::Table categories_;    // "M7HINCD.DB"
    db::Table formulas_;      // "M6KIS.DB"
    db::Table composites_;    // "M6FUK.DB"
    db::Table classes_;       // "M7HIMST.DB"
    db::Table hin_;           // "M8HINMEI.DB"
    bool expanded_ = false;   // the last assignment expanded a set item
    bool expanding_ = false;  // a set item is being expanded: its members are looked up as items
};

}  // namespace estimate
