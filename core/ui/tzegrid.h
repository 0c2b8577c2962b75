#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/db/table.h"
#include "platform/ui/datasource.h"
#include "platform/ui/deferredexit.h"
#include "platform/ui/tablemodel.h"

class TZEGridDelegate;

// The data grid of the estimate window, the item master, the master dialogs and the guides: a
// grid over a data source whose rows are the rows its table object walks. It follows the table
// object's current row and moves it, edits through it (so its field and post events run), moves
// one row per wheel step as the cursor keys do, and offers the in-place editor's clipboard and
// undo commands to the forms' Edit menus.
class TZEGrid : public QTableView {
    Q_OBJECT

public:
    enum TGridOption {
        dgEditing,
        dgAlwaysShowEditor,
        dgTitles,
        dgIndicator,
        dgColumnResize,
        dgColLines,
        dgRowLines,
        dgTabs,
        dgRowSelect,
        dgAlwaysShowSelection,
        dgConfirmDelete,
        dgCancelOnExit,
        dgMultiSelect,
    };
    using TGridOptions = std::set<TGridOption>;
    // The keys went from a cell editor to a widget outside it (not to a part of the editor
    // itself), as an item delegate sees it before committing on focus-out.
    static bool EditorLeft(const QWidget* editor);

    explicit TZEGrid(QWidget* parent = nullptr);
    ~TZEGrid() override;

    ui::DataSource* DataSource() const { return source_; }
    void setDataSource(ui::DataSource* source);
    ui::TableModel* Model() const { return model_.get(); }

    // Run-time columns: field, title, width in pixels, read-only, colours, title alignment,
    // input-method mode. Without columns the grid shows every field.
    const std::vector<ui::GridColumn>& Columns() const { return columns_; }
    void setColumns(std::vector<ui::GridColumn> columns);
    void addColumn(ui::GridColumn column);
    void clearColumns() { setColumns({}); }

    const TGridOptions& Options() const { return options_; }
    void setOptions(TGridOptions options);
    // Editing mode (cells edited in place, one row at a time) or row mode (whole rows selected,
    // several at once).
    void setEditingMode(bool on);
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool value);
    void setTitleFont(const QFont& font);
    // Master lists: the keys of a new or edited row never land in a stored row. Tab from the row's
    // last cell posts it and starts a new row after the last one, instead of walking on into the
    // next stored row, where the next keys would overwrite it; a new row is typed from its first
    // column that takes input. A value the row refuses keeps the cursor in its cell, the text
    // typed there selected for the correction, whichever key or move was to leave it.
    bool KeepsStoredRows() const { return keepsStoredRows_; }
    void setKeepsStoredRows(bool on) { keepsStoredRows_ = on; }

    // The column of the current cell (from 0) and its field's name.
    int SelectedIndex() const;
    void setSelectedIndex(int column);
    std::string SelectedField() const;

    // The selected rows as bookmarks of the table object, in row order.
    std::vector<db::Bookmark> SelectedRows() const;
    // Selects exactly the rows of these bookmarks (those the grid holds).
    void setSelectedRows(const std::vector<db::Bookmark>& marks);

    // Whether a cell is being edited; opening the editor on the current cell, or closing it.
    bool EditorMode() const;
    void setEditorMode(bool on);
    // Closes the cell editor without putting its text into the row, as Esc gives a cell up; the
    // text of an editor left and not written yet is forgotten too.
    void DiscardEditor();
    using QTableView::edit;
    QLineEdit* InplaceEditor() const;

    // Commands of the in-place editor; each does nothing outside editor mode.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;  // false outside editor mode
    void ClearSelection();
    void SelectAll();
    int GetSelLength() const;  // -1 outside editor mode

    // After a refused post: the cursor goes to the cell of the row the refusal is about (a field
    // left empty, a duplicate key), when this grid shows it.
    void ShowRefusedField(const std::exception_ptr& error);

    // Form handlers that see keys before the grid does; returning true swallows the key.
    // OnKeyPress sees the characters, also those typed into the cell editor.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<bool(QKeyEvent*)> OnKeyPress;

signals:
    // The current cell moved to another column.
    void ColEnter();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TZEGridDelegate;

    void applyColumns();
    void keepIndicatorRoom();
    int titleWidth(const ui::GridColumn& column) const;
    void followCurrentRow(int row);
    QItemSelectionModel::SelectionFlags followFlags() const;
    void rememberSelection();
    void restoreSelection();
    void report(std::exception_ptr error);
    // Rows are left downwards as the cursor key and Tab leave them: the cell being edited goes
    // into the row, and on the last row a new row is started after it unless the row is a new
    // one that nothing was typed into. False when it stayed where it was.
    bool leaveRowDownwards();
    bool atLastColumn() const;
    int firstShownColumn() const;
    int firstEntryColumn() const;
    // A cell editor that lost the keys to another widget (or, by a click, to another cell) has its
    // text written once that focus change is over: what the row's rules do with it may show a box.
    bool commitEditorLater(QLineEdit* editor, Qt::FocusReason reason);
    bool commitLeftEditor(const QPointer<QLineEdit>& editor, const QPersistentModelIndex& cell);
    // A master list's cell whose value was refused stays open: the cursor goes back to it (from
    // the cell a key or click was moving it to) and the text typed is selected. False when the
    // editor is gone meanwhile.
    bool keepRefusedEditor();
    // Esc in the cell editor of a new row with nothing typed into it: closes the cell and cancels
    // the row. False for any other key or row (the cell alone is given up).
    bool escapeGivesUpNewRow(const QKeyEvent* key, QLineEdit* editor);
    // Commits the open cell editor and closes it; a refused value keeps it open only with
    // `keepRefused` (the grid's own moves). False when it stays open.
    bool takeEditor(bool keepRefused);

    QPointer<ui::DataSource> source_;
    std::unique_ptr<ui::TableModel> model_;
    TZEGridDelegate* delegate_ = nullptr;  // owned as a child
    std::vector<ui::GridColumn> columns_;
    TGridOptions options_;
    bool readOnly_ = false;
    bool keepsStoredRows_ = false;
    bool following_ = false;
    const QKeyEvent* keyPressed_ = nullptr;  // the key the form has already seen in keyPressEvent
    int lastColumn_ = -1;
    std::vector<db::Bookmark> selectionAcrossReset_;
    ui::DeferredExit leftEditor_;
    // The cell whose value the last commit refused, until its editor is to close.
    struct RefusedCell {
        QPointer<QLineEdit> editor;
        QPersistentModelIndex cell;
        QString typed;
    };
    std::optional<RefusedCell> refused_;
    bool keepsRefused_ = true;  // false while a form takes the cell (setEditorMode(false))
    bool newRowTyped_ = false;  // a value was typed into a cell of the new row being entered
};
