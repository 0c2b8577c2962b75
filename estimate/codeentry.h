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
#include "estimate/detailentrystate.h"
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

// What the material guide's search for a text found: the number of items it lists, and the item
// number and code of the first.
struct GuideSearchResult {
    int count = 0;
    std::string fHinban;
    std::int32_t fCD = 0;
};

// What the labour-factor dialog (TFrSelKake in its single-value mode) returned after OK.
struct FactorChoice {
    int row = 0;                  // 1-5
    std::optional<double> value;  // column 2 of the row; nullopt when that cell is empty
    std::string name;             // column 1 of the row
    bool makeDefault = false;     // "ﾃﾞﾌｫﾙﾄにする" was checked
};

// What code entry and set expansion need of the estimate window.
class CodeEntryHost {
public:
    virtual ~CodeEntryHost() = default;

    // The window's state of typing lines (the window owns it).
    virtual DetailEntryState& entryState() = 0;
    // The index of the detail grid's current column.
    virtual int currentGridColumn() = 0;
    // The construction item shown (LKouNo).
    virtual int shownItem() = 0;

    // --- menu checks ---
    virtual bool tableFormInput() = 0;     // 表形式で入力 (MnDEdit)
    virtual bool compositeView() = 0;      // 複合単価 (MnFuk)
    virtual bool compositeEditMode() = 0;  // 複合単価一括修正 (MnFuEdit)

    // --- boxes, guidance and guides ---
    // A message box (its beep included); returns the button pressed.
    virtual ui::Answer message(const ui::Message& box) = 0;
    // ShowInputGuide: the status bar's guidance of an input field.
    virtual void showInputGuide(int fieldNo) = 0;
    // TFrmGid2.ShowCode: 0 the class list, 1-90 the items of a class, an item code its class with
    // the item selected.
    virtual void guideShowCode(int code) = 0;
    // Types `text` into the material guide's search field and presses 検索開始 (its list frozen
    // while it searches).
    virtual GuideSearchResult guideSearch(const std::string& text) = 0;
    // The material guide shown without taking the keys, when it is hidden: what a class number or
    // a search typed into the code cell lists is seen there.
    virtual void showMaterialGuide() = 0;

    // --- labour factors ---
    // The labour-factor dialog in its single-value mode for the rows given; nullopt unless OK.
    virtual std::optional<FactorChoice> chooseFactor(const core::LabourFactorRows& rows) = 0;
    // The main window's KakeKu: the factor kind every line takes (0: chosen per line).
    virtual int kakeKu() = 0;
    // Makes `kind` the default: the main window's KakeKu, the registry value "Kakeku" of section
    // "6.0" and the status bar (TFrmMain.ShowKakeKuStatus).
    virtual void setDefaultKakeKu(int kind) = 0;
    // The registry value "SumStr" (core::SettingsRegistry::SumStr, its default included).
    virtual std::string sumStr() = 0;

    // --- set items ---
    // The set-count dialog TFrmSetSu after an information beep; the count, or nullopt when cancelled.
    virtual std::optional<double> askSetCount() = 0;
    // TFrmMis.ShowKouItem: shows the item's lines, labels and totals again.
    virtual void ShowKouItem(int item) = 0;
    // The grid goes to row mode (FGridEditing is already false).
    virtual void gridToRowMode() = 0;
    // The grid repaints its cells.
    virtual void repaintGrid() = 0;
};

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
              CodeEntryHost& host, core::TotalsHost& totalsHost);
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
    CodeEntryHost& host_;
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
