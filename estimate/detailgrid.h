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

class DetailEntryHost;
class MisDocument;

// The detail grid DBGrd1 of the estimate window: its two modes (row mode and editing mode), keys,
// character filters, what entering a column does, the painting of lines by kind, the line data
// source's events and the table-form input command. It installs itself on the grid (key
// handlers, an event filter, a painting delegate around the grid's own) and on the data source's
// signals, and connects the window's menu items MnDEdit, MnURL1, MnTou and MnAuto.
class DetailGrid : public QObject {
    Q_OBJECT

public:
    DetailGrid(TZEGrid* grid, ui::DataSource* source, MisDocument& document, DetailEntryHost& host,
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
    DetailEntryHost& host_;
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
