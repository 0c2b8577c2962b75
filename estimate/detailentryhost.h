#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/labourfactorrows.h"
#include "estimate/detailentrystate.h"
#include "platform/ui/messagebox.h"

class QAction;

namespace db {
class Table;
}

// What typing detail lines needs of the estimate window around it. The blocks that type a line
// (the field rules, the code column's entry and set expansion, posting, the grid's modes and keys)
// all ask the window through this one interface, each question under one name; the window answers
// from its fields, menus and the program's guides (windowdetailentryhost.h), a test from a fake.
namespace estimate {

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

// Lists of the code guide (TFrmGid kinds) that follow a code the rules accepted.
enum class LineGuideKind { Categories = 5, Suppliers = 7 };

class DetailEntryHost {
public:
    virtual ~DetailEntryHost() = default;

    // --- the window ---
    // The window's state of typing lines (the window owns it): FErrCol, FInsRow, FCodeMode,
    // FGridEditing and the rest.
    virtual DetailEntryState& entryState() = 0;
    // The construction item shown (the number in LKouNo).
    virtual int shownItem() = 0;
    // The detail page (明細) is the page shown.
    virtual bool detailPageShown() = 0;
    // The index of the detail grid's current column (DBGrd1's SelectedIndex).
    virtual int currentGridColumn() = 0;
    // A menu item of the estimate window by name (MnDEdit, MnTan, MnTMoji, MnKake, MnToksyu,
    // MnAuto, MnURL1, MnTou); null when it has none.
    virtual QAction* windowAction(std::string_view name) = 0;
    // A tool button or menu item of the main window by name (SpUekai, SpSitakai, SpPEdit, SpDEdit,
    // SpFuEdit, SpAuto, SBKake1, SpSum, SpZei, SpRem, SpNyu, MnAutoG); null when it has none.
    virtual QAction* mainAction(std::string_view name) = 0;
    // The main window's tool bars 3 (range), 4 (prices) and 5 (special lines) as a whole.
    virtual bool toolBarEnabled(int bar) = 0;
    virtual void setToolBarEnabled(int bar, bool on) = 0;
    // The program-wide UndoAvailable.
    virtual void setUndoAvailable(bool value) = 0;
    // The settings record (M8drv.DB, open); null when there is none. Read for the line colours.
    virtual db::Table* settingsTable() = 0;
    // The busy cursor, on during the recalculation after a post.
    virtual void setBusy(bool on) = 0;

    // --- menu checks ---
    virtual bool tableFormInput() = 0;     // 表形式で入力 (MnDEdit)
    virtual bool compositeView() = 0;      // 複合単価 (MnFuk)
    virtual bool compositeEditMode() = 0;  // 複合単価一括修正 (MnFuEdit)
    virtual bool autoMaster() = 0;         // ｵｰﾄﾏｽﾀ (MnAuto)

    // --- boxes and guidance ---
    // A message box (its beep included); returns the button pressed.
    virtual ui::Answer message(const ui::Message& box) = 0;
    // ShowInputGuide: the status bar's guidance of an input field.
    virtual void showInputGuide(int fieldNo) = 0;

    // --- the grid ---
    // The grid's row mode (cell editing off, row selection on); FGridEditing is set by the caller.
    virtual void setGridRowMode() = 0;
    // The grid's cells painted again.
    virtual void repaintGrid() = 0;
    // The line's category lookups (`fFTanCD`, `fFSiki1`, `fFSiki2`) show category `fHinsyu`.
    virtual void showLineCategory(int fHinsyu) = 0;
    // `DBGrd1ColEnter`.
    virtual void DBGrd1ColEnter() = 0;
    // The grid's focus goes to the code column (`fHinCD`).
    virtual void focusCodeColumn() = 0;

    // --- the item tree ---
    // TFrmMis.ShowKouItem: shows the item's lines, labels and totals again.
    virtual void ShowKouItem(int kouNo) = 0;
    // `RebuildItemTree` on the selected tree node for item `kouNo`, then, when `expand`, the node
    // is expanded.
    virtual void rebuildSelectedNode(int kouNo, bool expand) = 0;
    // Selects the first child of the selected node whose text's first three characters, trimmed,
    // are `code`; the tree's change handler then shows that item. False when there is none.
    virtual bool selectChildNode(int code) = 0;
    // `WriteRecoveryCopy` of the document.
    virtual void writeRecoveryCopy() = 0;

    // --- the code guide (TFrmGid) ---
    // The code guide switched to list `kind` (TFrmGid.ChangeKind; below 0: a column without a
    // guide); refreshed when it is visible or guides are automatic, and then shown without
    // activation when guides are automatic.
    virtual void setCodeGuideKind(int kind) = 0;
    // The code guide hidden (called only with automatic guides).
    virtual void hideCodeGuide() = 0;
    // F1: the code guide shown when hidden, refreshed for list `kind`, its list DBCtrGrd1 focused.
    virtual void focusCodeGuide(int kind) = 0;
    // The code guide, when it is visible and lists `kind`, moves its list to `code`.
    virtual void guideFollow(LineGuideKind kind, int code) = 0;

    // --- the material guide (TFrmGid2) ---
    // TFrmGid2.ShowCode: 0 the class list, 1-90 the items of a class, an item code its class with
    // the item selected.
    virtual void materialGuideShowCode(int code) = 0;
    // The material guide is showing its class list.
    virtual bool materialGuideShowsClasses() = 0;
    // The material guide shown without taking the keys when it is hidden, or hidden.
    virtual void showMaterialGuide() = 0;
    virtual void hideMaterialGuide() = 0;
    // F1 in the code column: the material guide shown when hidden, its visible list focused.
    virtual void focusMaterialGuide() = 0;
    // F5: the material guide's view button SpChg clicked.
    virtual void clickMaterialGuideView() = 0;
    // Types `text` into the material guide's search field and presses 検索開始 (its list frozen
    // while it searches).
    virtual GuideSearchResult materialGuideSearch(const std::string& text) = 0;
    // The material guide follows a changed item master: its item table is refreshed and its two
    // item queries reopened, each when open.
    virtual void refreshMaterialGuide() = 0;

    // --- dialogs ---
    // The line property dialog (FrMeiEd1), when it is open, shows the category name (EdHsyMei);
    // empty for a category that is not in the master.
    virtual void propertyCategoryName(std::string_view name) = 0;
    // The labour-factor dialog in its single-value mode for the rows given; nullopt unless OK.
    virtual std::optional<FactorChoice> chooseFactor(const core::LabourFactorRows& rows) = 0;
    // The set-count dialog TFrmSetSu after an information beep; the count, or nullopt when cancelled.
    virtual std::optional<double> askSetCount() = 0;
    // The range dialog TFrmHani1 with `maximum` lines and the range `first`..`last`; the range
    // chosen, or nothing when cancelled.
    virtual std::optional<std::pair<int, int>> rangeDialog(int maximum, int first, int last) = 0;
    // The item registration dialog TFrmHen1, modal.
    virtual void showItemRegistration() = 0;
    // Opens a URL with the desktop ("open").
    virtual void openUrl(const std::string& url) = 0;

    // --- labour factors ---
    // The main window's KakeKu: the factor kind every line takes (0: chosen per line).
    virtual int kakeKu() = 0;
    // Makes `kind` the default: the main window's KakeKu, the registry value "Kakeku" of section
    // "6.0" and the status bar (TFrmMain.ShowKakeKuStatus).
    virtual void setDefaultKakeKu(int kind) = 0;
    // The registry value "SumStr" (core::SettingsRegistry::SumStr, its default included).
    virtual std::string sumStr() = 0;

    // --- operations of other parts of the window ---
    virtual void DeleteSelectedLines(bool confirm) = 0;
    virtual void MnSitaKaiClick() = 0;
    virtual void MnUeKaiClick() = 0;
    // Refills the current line (in edit or insert state) of kind 4 (TFrmDbm.CalcTaxLine) or kind 5
    // (TFrmDbm.CalcSubtotalLine) for its range fMSu..fGSu.
    virtual void calcRangeLine(int kind, int first, int last) = 0;
};

}  // namespace estimate
