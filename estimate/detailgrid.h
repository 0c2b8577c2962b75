#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "estimate/detailentrystate.h"
#include "platform/ui/deferredexit.h"

class QAbstractItemDelegate;
class QAction;
class QKeyEvent;
class QStyleOptionViewItem;
class QModelIndex;
class TZEGrid;

namespace db {
class Table;
}
namespace ui {
class DataSource;
}

namespace estimate {

class MisDocument;

// What the detail grid needs of the estimate window and, through it, of the main window and the
// guides. The window implements it; the references are the window's own state fields.
class DetailGridHost {
public:
    virtual ~DetailGridHost() = default;

    // The window's state of typing lines (the window owns it).
    virtual DetailEntryState& entryState() = 0;

    // --- the window ---
    // The construction item shown (the number in LKouNo).
    virtual int shownItem() = 0;
    // The detail page (明細) is the page shown.
    virtual bool detailPageShown() = 0;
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

    // --- the guides ---
    // The code guide switched to list `kind` (TFrmGid.ChangeKind); refreshed when it is visible or
    // guides are automatic, and then shown without activation when guides are automatic.
    virtual void setCodeGuideKind(int kind) = 0;
    // The code guide hidden (called only with automatic guides).
    virtual void hideCodeGuide() = 0;
    // F1: the code guide shown when hidden, refreshed for list `kind`, its list DBCtrGrd1 focused.
    virtual void focusCodeGuide(int kind) = 0;
    // The material guide shows its class list (TFrmGid2.ShowCode with 0).
    virtual void showMaterialClasses() = 0;
    // The material guide is showing its class list.
    virtual bool materialGuideShowsClasses() = 0;
    // The material guide shown without activation, or hidden.
    virtual void showMaterialGuide() = 0;
    virtual void hideMaterialGuide() = 0;
    // F1 in the code column: the material guide shown when hidden, its visible list focused.
    virtual void focusMaterialGuide() = 0;
    // F5: the material guide's view button SpChg clicked.
    virtual void clickMaterialGuideView() = 0;

    // --- operations of other parts of the window ---
    virtual void DeleteSelectedLines(bool confirm) = 0;
    virtual void MnSitaKaiClick() = 0;
    virtual void MnUeKaiClick() = 0;
    // The range dialog TFrmHani1 with `maximum` lines and the range `first`..`last`; the range
    // chosen, or nothing when cancelled.
    virtual std::optional<std::pair<int, int>> rangeDialog(int maximum, int first, int last) = 0;
    // Refills the current line (in edit or insert state) of kind 4 (TFrmDbm.CalcTaxLine) or kind 5
    // (TFrmDbm.CalcSubtotalLine) for its range fMSu..fGSu.
    virtual void calcRangeLine(int kind, int first, int last) = 0;
    // Opens a URL with the desktop ("open").
    virtual void openUrl(const std::string& url) = 0;
    // The item registration dialog TFrmHen1, modal.
    virtual void showItemRegistration() = 0;
};

// The detail grid DBGrd1 of the estimate window: its two modes (row mode and editing mode), keys,
// character filters, what entering a column does, the painting of lines by kind, the line data
// source's events and the table-form input command. It installs itself on the grid (key
// handlers, an event filter, a painting delegate around the grid's own) and on the data source's
// signals, and connects the window's menu items MnDEdit, MnURL1, MnTou and MnAuto.
class DetailGrid : public QObject {
    Q_OBJECT

public:
    DetailGrid(TZEGrid* grid, ui::DataSource* source, MisDocument& document, DetailGridHost& host,
               QObject* parent = nullptr);
    ~DetailGrid() override;

    // --- handlers ---
    // Returns true when the key is swallowed.
    bool DBGrd1KeyDown(QKeyEvent* key);
    bool DBGrd1KeyPress(QKeyEvent* key);
    void DBGrd1ColEnter();
    void DBGrd1DblClick();
    void DBGrd1Enter();
    void DBGrd1Exit();
    void DsrMeiStateChange();
    void DsrMeiDataChange();
    void MnDEditClick();
    void MnURL1Click();
    void MnTouClick();
    void MnAutoClick();

    // The status bar's guidance of row mode or of the column the cursor is in, without what
    // entering the column does.
    void showGuidance();
    // The cursor goes to the code column of the current line, and what entering a column does runs
    // even when it was there already.
    void enterCodeColumn();
    // The grid's options for editing mode (cell editing) or row mode (row and multi selection).
    void setEditingMode(bool on);
    // Table-form input (the check of MnDEdit).
    bool tableInput() const;
    // The grid column of a field; -1 when it is not shown.
    int columnOf(std::string_view field) const;

    // The cell editor the keys left for a widget outside the grid, or for a click on another cell,
    // is committed and closed once the focus change has been handled; until then the clicks of its
    // window wait (a click on another cell moves there after the commit), and any other input
    // commits it first. False when the grid itself took the keys, which closes the editor itself.
    bool commitEditorLater(QWidget* editor, Qt::FocusReason reason);

    // Re-reads the line colours from the settings record.
    void loadLineColours();

    struct CellLook {
        std::optional<std::int32_t> fontColour;  // 0x00BBGGRR
        std::optional<std::int32_t> background;
        bool bold = false;
        bool black = false;  // a marked row in row mode
    };
    // How a cell of row `row`, column `column` is painted besides the grid's default painting;
    // `focused` and `selected` as the grid paints it. Writes FEditRow for the focused cell of a
    // line being edited.
    CellLook DBGrd1DrawColumnCell(int row, int column, bool focused, bool selected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LineInfo {
        int gyoNo = 0;
        int kind = 0;
        long long code = 0;
    };
    struct Colours {
        std::optional<std::int32_t> font;
        std::optional<std::int32_t> background;
        bool bold = false;
    };

    bool editing() const;  // the line table is in edit or insert state
    bool browsing() const;
    int lineCount();
    int currentLine();
    long long currentCode();
    int currentKind();
    std::string fieldAt(int column) const;
    bool autoGuides();
    void enableMain(const char* name, bool on);
    void sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool guarded(const std::function<bool()>& body);
    bool editingKeys(QKeyEvent* key, const std::string& field);
    bool rowModeKeys(QKeyEvent* key);
    void startFirstLine(const std::function<void()>& start);
    bool skipped(const std::string& field, int column);
    void columnMenus(const std::string& field);
    void otherColumn(const std::string& field);
    bool commitEditor(const QPointer<QWidget>& editor, const QPersistentModelIndex& cell, int line);
    void askRangeLater();
    void askRange(int column, int line);
    void codeColumn();
    void takeCodeModeOfLine();
    LineInfo lineOfRow(int row);
    void readLines();

    // The grid and the data source belong to the window; either may go before this object.
    QPointer<TZEGrid> grid_;
    QPointer<ui::DataSource> source_;
    QAbstractItemDelegate* innerDelegate_ = nullptr;  // the grid's own, painted around
    QAbstractItemDelegate* painter_ = nullptr;        // owned by the grid
    MisDocument& doc_;
    db::Table& lines_;
    DetailGridHost& host_;
    bool redispatching_ = false;  // an editor's key passed on after its key-down handling
    int skipDepth_ = 0;
    bool paintingOff_ = false;
    bool focusInside_ = false;
    ui::DeferredExit leftEditor_;  // the commit of a cell editor the keys left
    bool rangePending_ = false;    // the range question is queued
    bool rangeAsking_ = false;     // the range dialog is open
    bool quietEntry_ = false;      // the grid takes the keys back with its window's activation
    bool linesRead_ = false;
    std::unordered_map<std::int64_t, LineInfo> linesByMark_;
    std::unordered_map<int, Colours> colours_;  // by line kind; 8 also for link lines
};

// Imported quantities keep every decimal of the file: a quantity column (fMSu, fGSu) of `grid` too
// narrow for one widens to show it whole rather than cut it to "1,…". The column list keeps the
// new width, so the next read of the rows and the stored layout keep it too.
void WidenQuantityColumns(TZEGrid& grid);

}  // namespace estimate
