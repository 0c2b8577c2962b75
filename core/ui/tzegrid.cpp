#include "core/ui/tzegrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <set>
#include <vector>

#include "platform/db/errors.h"
#include "platform/db/tabledef.h"
#include "platform/ui/application.h"

// The cell editor of the grid: remembers the open editor for the editing commands, gives it the
// column's input-method mode and lets the form see the characters typed into it.
class TZEGridDelegate : public QStyledItemDelegate {
public:
    explicit TZEGridDelegate(TZEGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* widget = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            editor_ = line;
            editorCell_ = index;
            const auto& columns = grid_->model_->columns();
            const auto column = static_cast<std::size_t>(index.column());
            switch (column < columns.size() ? columns[column].Ime : ui::ImeMode::DontCare) {
                case ui::ImeMode::Disable:
                    line->setAttribute(Qt::WA_InputMethodEnabled, false);
                    break;
                case ui::ImeMode::Close:
                case ui::ImeMode::Alpha:
                case ui::ImeMode::SAlpha:
                    line->setInputMethodHints(Qt::ImhPreferLatin);
                    break;
                default:
                    break;
            }
        }
        return widget;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (editor == editor_) {
            editor_ = nullptr;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        // The keys leaving the editor for another widget would commit it inside that focus
        // change; the grid commits it once the change is over. (A grid whose delegate wraps this
        // one decides that itself.)
        if (event->type() == QEvent::FocusOut && object == editor_ && grid_->itemDelegate() == this &&
            TZEGrid::EditorLeft(editor_) &&
            grid_->commitEditorLater(editor_, static_cast<QFocusEvent*>(event)->reason())) {
            return false;
        }
        if (event->type() == QEvent::KeyPress && object == editor_ && grid_->itemDelegate() == this &&
            grid_->escapeGivesUpNewRow(static_cast<QKeyEvent*>(event), editor_)) {
            return true;
        }
        if (event->type() == QEvent::KeyPress && object == editor_ && grid_->OnKeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key that opened the editor is passed on to it: the form has seen it already.
            if (key != grid_->keyPressed_ && !key->text().isEmpty() && grid_->OnKeyPress(key)) {
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    QLineEdit* editor() const { return editor_; }
    // The cell the editor was opened on (the cursor may have moved on when it is committed).
    QModelIndex editorCell() const { return editorCell_; }

private:
    TZEGrid* grid_;
    mutable QPointer<QLineEdit> editor_;
    mutable QPersistentModelIndex editorCell_;
};

TZEGrid::TZEGrid(QWidget* parent) : QTableView(parent) {
    delegate_ = new TZEGridDelegate(this);
    setItemDelegate(delegate_);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setOptions({dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                dgConfirmDelete, dgCancelOnExit});
    keepIndicatorRoom();
}

TZEGrid::~TZEGrid() {
    // The model goes before the view's members that refer to it.
    setModel(nullptr);
}

void TZEGrid::setDataSource(ui::DataSource* source) {
    if (source == source_) {
        return;
    }
    setModel(nullptr);
    model_.reset();
    source_ = source;
    if (source == nullptr) {
        return;
    }
    model_ = std::make_unique<ui::TableModel>(source);
    model_->setReadOnly(readOnly_);
    model_->setColumns(columns_);
    setModel(model_.get());
    connect(model_.get(), &ui::TableModel::CurrentRowChanged, this, &TZEGrid::followCurrentRow);
    connect(source, &ui::DataSource::StateChange, this, [this] {
        const db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
        if (table == nullptr || table->state() != db::TableState::Insert) {
            newRowTyped_ = false;
        }
    });
    connect(model_.get(), &QAbstractItemModel::modelAboutToBeReset, this, &TZEGrid::rememberSelection);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        restoreSelection();
        followCurrentRow(model_->currentRow());
    });
    applyColumns();
}

// --- columns and options ------------------------------------------------------------------------

void TZEGrid::setColumns(std::vector<ui::GridColumn> columns) {
    columns_ = std::move(columns);
    if (model_) {
        model_->setColumns(columns_);
    }
}

void TZEGrid::addColumn(ui::GridColumn column) {
    std::vector<ui::GridColumn> columns = columns_;
    columns.push_back(std::move(column));
    setColumns(std::move(columns));
}

void TZEGrid::applyColumns() {
    if (!model_) {
        return;
    }
    const auto& columns = model_->columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int width =
            columns[i].Width > 0 ? std::max(columns[i].Width, titleWidth(columns[i])) : columns[i].Width;
        setColumnWidth(static_cast<int>(i), width);
        setColumnHidden(static_cast<int>(i), !columns[i].Visible);
    }
}

int TZEGrid::titleWidth(const ui::GridColumn& column) const {
    // The widths were laid out for narrower fonts than the ones drawn here: a column is at least
    // as wide as its title, in the title's font and in the cells' (so "単位" and its two-character
    // units show whole).
    const QString title = QString::fromStdString(column.Title.empty() ? column.FieldName : column.Title);
    const QHeaderView* header = horizontalHeader();
    const int inTitle = header->fontMetrics().horizontalAdvance(title) +
                        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    const int inCell = fontMetrics().horizontalAdvance(title) +
                       2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    return std::max(inTitle, inCell);
}

void TZEGrid::setEditingMode(bool on) {
    TGridOptions options = Options();
    if (on) {
        options.erase(dgRowSelect);
        options.erase(dgMultiSelect);
        options.insert(dgEditing);
    } else {
        options.insert(dgRowSelect);
        options.insert(dgMultiSelect);
        options.erase(dgEditing);
    }
    setOptions(options);
}

void TZEGrid::setOptions(TGridOptions options) {
    options_ = std::move(options);
    auto has = [this](TGridOption option) { return options_.count(option) != 0; };
    setEditTriggers(has(dgEditing) ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(has(dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(has(dgMultiSelect) ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
    horizontalHeader()->setVisible(has(dgTitles));
    verticalHeader()->setVisible(has(dgIndicator));
    horizontalHeader()->setSectionResizeMode(has(dgColumnResize) ? QHeaderView::Interactive
                                                                 : QHeaderView::Fixed);
    setShowGrid(has(dgColLines) || has(dgRowLines));
    setTabKeyNavigation(has(dgTabs));
    if (!has(dgEditing) && EditorMode()) {
        setEditorMode(false);
    }
}

void TZEGrid::setReadOnly(bool value) {
    readOnly_ = value;
    if (model_) {
        model_->setReadOnly(value);
    }
}

void TZEGrid::setTitleFont(const QFont& font) {
    horizontalHeader()->setFont(font);
    applyColumns();
}

void TZEGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyColumns();
        keepIndicatorRoom();
    }
}

// The row indicator is measured by its marks only when rows come or go: a mark set later (the
// current row of an item just shown) would find it without room.
void TZEGrid::keepIndicatorRoom() {
    QHeaderView* rows = verticalHeader();
    const QFontMetrics metrics = rows->fontMetrics();
    int mark = 0;
    for (const QString& text : {QStringLiteral("*"), QStringLiteral("I"), QString::fromUtf8("▶")}) {
        mark = std::max(mark, metrics.horizontalAdvance(text));
    }
    rows->setMinimumWidth(mark + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows) + 2);
}

int TZEGrid::SelectedIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : std::max(lastColumn_, 0);
}

void TZEGrid::setSelectedIndex(int column) {
    if (!model_ || column < 0 || column >= model_->columnCount()) {
        return;
    }
    const int row = currentIndex().isValid() ? currentIndex().row() : model_->currentRow();
    if (row >= 0) {
        // The mark moves with the cursor: a column handler sending it on past a column to skip
        // runs after the view has marked the cell it moved to.
        selectionModel()->setCurrentIndex(model_->index(row, column), followFlags());
    } else {
        lastColumn_ = column;
    }
}

std::string TZEGrid::SelectedField() const {
    if (!model_) {
        return {};
    }
    const auto column = static_cast<std::size_t>(SelectedIndex());
    const auto& columns = model_->columns();
    return column < columns.size() ? columns[column].FieldName : std::string();
}

// --- rows ---------------------------------------------------------------------------------------

void TZEGrid::followCurrentRow(int row) {
    if (!model_ || row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row) {
        return;
    }
    int column = std::clamp(current.isValid() ? current.column() : lastColumn_, 0, model_->columnCount() - 1);
    const db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    if (keepsStoredRows_ && table != nullptr && table->state() == db::TableState::Insert) {
        // A new row (Insert, the navigator's insert, Tab or Down past the last row) is typed from
        // its first cell that takes input.
        column = firstEntryColumn();
    }
    following_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, column), followFlags());
    following_ = false;
}

QItemSelectionModel::SelectionFlags TZEGrid::followFlags() const {
    // Several rows marked by the user stay marked; otherwise the mark is the cursor's cell or row.
    if (options_.count(dgMultiSelect) != 0) {
        return QItemSelectionModel::NoUpdate;
    }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (options_.count(dgRowSelect) != 0) {
        flags |= QItemSelectionModel::Rows;
    }
    return flags;
}

void TZEGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid() || !model_) {
        return;
    }
    if (currentIndex() != current) {
        // Sent back meanwhile, to a cell whose value was refused: nothing is left.
        return;
    }
    if (!following_ && current.row() != model_->currentRow()) {
        try {
            // Leaving a row posts it; a refused post keeps the table object where it was.
            model_->moveTo(current.row());
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // The mark goes back to the refused row before the box asks about it: the box names
            // that row, and its answer acts on it. A click's own marking, done after this handler,
            // is put right once it is over.
            followCurrentRow(model_->currentRow());
            report(error);
            QTimer::singleShot(0, this, [this, error] {
                if (model_) {
                    followCurrentRow(model_->currentRow());
                    ShowRefusedField(error);
                }
            });
            if (currentIndex() != current) {
                // Sent back to the refused row, whose cell has been entered (and announced) then.
                return;
            }
        }
    }
    if (current.column() != lastColumn_) {
        lastColumn_ = current.column();
        emit ColEnter();
    }
}

std::vector<db::Bookmark> TZEGrid::SelectedRows() const {
    std::vector<db::Bookmark> marks;
    if (!model_) {
        return marks;
    }
    // By the selection's ranges, not its cells: a grid of every row selected holds one range, and
    // tens of thousands of rows times their columns of cells.
    std::set<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.insert(row);
        }
    }
    for (int row : rows) {
        const db::Bookmark mark = model_->bookmarkAt(row);
        if (!mark.isNull()) {
            marks.push_back(mark);
        }
    }
    return marks;
}

void TZEGrid::setSelectedRows(const std::vector<db::Bookmark>& marks) {
    if (!model_ || model_->columnCount() == 0) {
        return;
    }
    std::vector<int> rows;
    rows.reserve(marks.size());
    for (const db::Bookmark& mark : marks) {
        if (const int row = model_->rowOf(mark); row >= 0) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Neighbouring rows make one range: the view asks the selection about every row and column it
    // paints, and each question walks the ranges, so every row selected on its own (tens of
    // thousands of ranges) would take minutes to paint.
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) {
            ++last;
        }
        selection.append(
            QItemSelectionRange(model_->index(rows[first], 0), model_->index(rows[last], lastColumn)));
        first = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TZEGrid::rememberSelection() {
    // The rows are read again, and the view releases its editor: the keys go to the grid first, or
    // hiding the editor would hand them down the window's chain of controls (in a multi-document
    // window, maybe to another document's).
    if (QLineEdit* editor = delegate_->editor(); editor != nullptr && editor->hasFocus()) {
        // The editor goes as the view drops it, its text not taken again on the way out.
        editor->removeEventFilter(delegate_);
        setFocus(Qt::OtherFocusReason);
    }
    selectionAcrossReset_ = SelectedRows();
}

void TZEGrid::restoreSelection() {
    if (!selectionAcrossReset_.empty()) {
        setSelectedRows(selectionAcrossReset_);
        selectionAcrossReset_.clear();
    }
}

// --- keys and wheel -----------------------------------------------------------------------------

void TZEGrid::wheelEvent(QWheelEvent* event) {
    // One row per wheel message, whatever its distance, as the cursor keys move it.
    const int key = event->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    event->accept();
}

void TZEGrid::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(event)) {
        return;
    }
    if (OnKeyPress && !event->text().isEmpty() && OnKeyPress(event)) {
        return;
    }
    db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (model_ && table != nullptr && table->active() && mods == Qt::NoModifier) {
        const bool editing =
            table->state() == db::TableState::Edit || table->state() == db::TableState::Insert;
        const bool editable = options_.count(dgEditing) != 0 && !readOnly_ && !model_->readOnly();
        // A cursor key leaving a master list's cell being typed takes its text first: the view
        // would take the keys from the editor before it moves, and the editor's commit would then
        // run (and a refusal be said) inside that focus change. A refused text keeps its cell, the
        // keys and the row where they are; the key is spent.
        const int key = event->key();
        if (keepsStoredRows_ && EditorMode() &&
            (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
            !takeEditor(true)) {
            return;
        }
        switch (event->key()) {
            case Qt::Key_Escape:
                if (editing) {
                    table->cancel();
                    return;
                }
                break;
            case Qt::Key_Insert:
                if (editable) {
                    model_->insertRow(false);
                    return;
                }
                break;
            case Qt::Key_Down:
                if (editable && currentIndex().row() == model_->rowCount() - 1) {
                    leaveRowDownwards();
                    return;
                }
                break;
            case Qt::Key_Tab:
                if (keepsStoredRows_ && editing && editable && tabKeyNavigation() && atLastColumn()) {
                    leaveRowDownwards();
                    return;
                }
                // Tab past the last column goes on to the next row's first column.
                if (tabKeyNavigation() && atLastColumn() && currentIndex().row() < model_->rowCount() - 1) {
                    setCurrentIndex(model_->index(currentIndex().row() + 1, firstShownColumn()));
                    return;
                }
                if (tabKeyNavigation() && atLastColumn() && editable) {
                    if (leaveRowDownwards()) {
                        setSelectedIndex(keepsStoredRows_ ? firstEntryColumn() : firstShownColumn());
                    }
                    return;
                }
                break;
            default:
                break;
        }
    }
    keyPressed_ = event;
    QTableView::keyPressEvent(event);
    keyPressed_ = nullptr;
}

bool TZEGrid::leaveRowDownwards() {
    db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    if (!model_ || table == nullptr) {
        return false;
    }
    if (leftEditor_.pending() && !leftEditor_.runPending()) {
        return false;
    }
    if (EditorMode() && !takeEditor(true)) {
        return false;  // the cell's value was refused; the row is not left
    }
    if (table->state() == db::TableState::Insert && !table->modified()) {
        return false;
    }
    // Starting the new row posts this one; a refused post keeps the row and its edit.
    try {
        model_->insertRow(true);
    } catch (...) {
        ShowRefusedField(std::current_exception());
        throw;
    }
    return true;
}

int TZEGrid::firstShownColumn() const {
    const int columns = model_ ? model_->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        if (!isColumnHidden(column)) {
            return column;
        }
    }
    return 0;
}

int TZEGrid::firstEntryColumn() const {
    if (!model_) {
        return 0;
    }
    const auto& columns = model_->columns();
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (!isColumnHidden(static_cast<int>(column)) && !columns[column].ReadOnly) {
            return static_cast<int>(column);
        }
    }
    return firstShownColumn();
}

bool TZEGrid::atLastColumn() const {
    const int columns = model_ ? model_->columnCount() : 0;
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return false;
    }
    for (int column = current.column() + 1; column < columns; ++column) {
        if (!isColumnHidden(column)) {
            return false;
        }
    }
    return true;
}

void TZEGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    // Editing one cell at a time, the cell marked is the current one: a column handler may have
    // moved the cursor on (over a column to skip) before the view marks the cell it moved to.
    if (options_.count(dgEditing) != 0 && options_.count(dgRowSelect) == 0 &&
        options_.count(dgMultiSelect) == 0 && currentIndex().isValid()) {
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        return;
    }
    QTableView::setSelection(rect, flags);
}

bool TZEGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // An editor opens on the current cell only: a column-enter handler may have sent the cursor
    // on (over a column to skip) or back (to a refused cell) while the view was about to edit the
    // cell it had moved to. The editor the view asked for (Tab, Enter) opens where the cursor
    // stands, when that cell takes one; the cell left behind is no refused edit.
    const QModelIndex current = currentIndex();
    if (index.isValid() && current.isValid() && index != current) {
        if (trigger != AllEditTriggers) {
            // A click asks about the cell under the mouse before the cursor moves there: not
            // handled here, so the click goes on to move the cursor.
            return false;
        }
        // Sent on past a column to skip, the editor follows; sent back to a refused cell, it
        // stays closed until the user types there again.
        if (state() != EditingState && model() != nullptr && current.row() == index.row() &&
            current.column() > index.column() && (model()->flags(current) & Qt::ItemIsEditable)) {
            QTableView::edit(current, trigger, event);
        }
        return true;
    }
    return QTableView::edit(index, trigger, event);
}

void TZEGrid::commitData(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QModelIndex cell =
        line != nullptr && line == delegate_->editor() ? delegate_->editorCell() : currentIndex();
    const std::exception_ptr before = model_ ? model_->lastError() : nullptr;
    const QString typed = line != nullptr ? line->text() : QString();
    const bool changed = line != nullptr && line->isModified();
    refused_.reset();
    QTableView::commitData(editor);
    const db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    // A value refused counts too: Esc then gives up the refused cell first, the row only after.
    if (changed && table != nullptr && table->state() == db::TableState::Insert) {
        newRowTyped_ = true;
    }
    if (keepsStoredRows_ && keepsRefused_ && line != nullptr && model_ && model_->lastError() != before &&
        cell.isValid() && indexWidget(cell) == line) {
        refused_ = RefusedCell{line, QPersistentModelIndex(cell), typed};
    }
}

void TZEGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The rows were read again while the editor's text went into its row (a set item's code
    // expands into lines): the view has released the editor already, and nothing is left to close.
    if (qobject_cast<QLineEdit*>(editor) != nullptr && editor != delegate_->editor()) {
        return;
    }
    // Escape gives the cell up; every other way out of a refused cell is held back there.
    if (refused_ && refused_->editor == editor && hint != QAbstractItemDelegate::RevertModelCache &&
        keepRefusedEditor()) {
        return;
    }
    refused_.reset();
    if (hint != QAbstractItemDelegate::EditNextItem || !model_ || !atLastColumn()) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab out of the last cell: on to the next row as Tab does without an editor.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    keyPressEvent(&tab);
}

// Esc in a cell of a new row nothing has been typed into (as ↓ or Tab past the last row starts
// one) gives the row up as Esc does without a cell open: closing the cell alone would leave the
// empty row in insert state, and the next move or click would post it and be refused. In a row
// with something typed (taken or refused), the first Esc gives up the cell only and the second the
// row.
bool TZEGrid::escapeGivesUpNewRow(const QKeyEvent* key, QLineEdit* editor) {
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        newRowTyped_ || !model_) {
        return false;
    }
    db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    if (table == nullptr || !table->active() || table->state() != db::TableState::Insert) {
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    table->cancel();
    return true;
}

bool TZEGrid::keepRefusedEditor() {
    const RefusedCell refused = *refused_;
    refused_.reset();
    if (!refused.editor || !refused.cell.isValid() || indexWidget(refused.cell) != refused.editor) {
        return false;
    }
    if (currentIndex() != refused.cell) {
        // The move that was to leave the cell (a cursor key, a click) goes back: the row stays
        // where it is, not posted without the value.
        selectionModel()->setCurrentIndex(refused.cell, followFlags());
    }
    refused.editor->setText(refused.typed);
    refused.editor->selectAll();
    refused.editor->setFocus(Qt::OtherFocusReason);
    return true;
}

// --- the in-place editor ------------------------------------------------------------------------

bool TZEGrid::EditorMode() const {
    return state() == QAbstractItemView::EditingState && delegate_->editor() != nullptr;
}

bool TZEGrid::EditorLeft(const QWidget* editor) {
    const QWidget* now = QApplication::focusWidget();
    for (const QWidget* w = now; w != nullptr; w = w->parentWidget()) {
        if (w == editor) {
            return false;
        }
    }
    return !editor->isActiveWindow() || now != editor;
}

bool TZEGrid::commitEditorLater(QLineEdit* editor, Qt::FocusReason reason) {
    QWidget* now = QApplication::focusWidget();
    // Within the grid only a click on another cell takes the keys from the editor; the grid's own
    // moves close it themselves.
    if (now != nullptr && (now == this || isAncestorOf(now)) && reason != Qt::MouseFocusReason) {
        return false;
    }
    // Hidden with its page or window, the editor goes now, its text taken as it goes; the forms
    // take an open cell before they hide it.
    if (!editor->isVisible()) {
        return false;
    }
    if (leftEditor_.pendingFor(editor)) {
        return true;
    }
    const QModelIndex cell = currentIndex();
    if (!cell.isValid() || indexWidget(cell) != editor) {
        return false;
    }
    leftEditor_.later(editor,
                      [this, editor = QPointer<QLineEdit>(editor), cell = QPersistentModelIndex(cell)] {
                          return commitLeftEditor(editor, cell);
                      });
    return true;
}

// The text goes into the row it was typed in. Should the cursor have gone elsewhere meanwhile, or
// the window be closed, the editor goes without it rather than write it into another row.
bool TZEGrid::commitLeftEditor(const QPointer<QLineEdit>& editor, const QPersistentModelIndex& cell) {
    if (!editor || !model_ || !cell.isValid() || indexWidget(cell) != editor) {
        return true;
    }
    const db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    if (currentIndex() != cell || table == nullptr || !table->active()) {
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }
    // Left for another window, the grid keeps the keys of its own window for when it comes back.
    const bool windowKeys = window()->focusWidget() == editor;
    const QString typed = editor->text();
    const std::exception_ptr before = model_->lastError();
    commitData(editor);
    if (model_ && model_->lastError() != before) {
        // Refused (the box has said why): the text typed stays in the editor to be corrected,
        // also where the row shown again has put the stored value into it.
        refused_.reset();
        if (editor && indexWidget(cell) == editor) {
            editor->setText(typed);
            editor->selectAll();
            editor->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    if (editor && indexWidget(cell) == editor) {
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (windowKeys) {
        setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void TZEGrid::setEditorMode(bool on) {
    // An editor left for another widget and not written yet is written now; refused, it stays.
    if (!on && leftEditor_.pending() && !leftEditor_.runPending()) {
        return;
    }
    // A cell that cannot be edited (read-only, or one the cursor has just been sent away from)
    // simply opens no editor.
    if (on && !EditorMode() && model_ && currentIndex().isValid() &&
        (model_->flags(currentIndex()) & Qt::ItemIsEditable)) {
        edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr);
    } else if (!on && EditorMode()) {
        takeEditor(false);
    }
}

void TZEGrid::DiscardEditor() {
    leftEditor_.drop();
    refused_.reset();
    if (EditorMode()) {
        closeEditor(delegate_->editor(), QAbstractItemDelegate::RevertModelCache);
    }
}

bool TZEGrid::takeEditor(bool keepRefused) {
    QLineEdit* editor = delegate_->editor();
    // A form taking the cell (to post the row, change the page, close) goes on with what it does:
    // the refusal has been said, and the editor goes as it always went.
    const bool keeps = keepsRefused_;
    keepsRefused_ = keepRefused;
    commitData(editor);
    keepsRefused_ = keeps;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !EditorMode();
}

QLineEdit* TZEGrid::InplaceEditor() const {
    return EditorMode() ? delegate_->editor() : nullptr;
}

void TZEGrid::CopyToClipboard() {
    if (QLineEdit* editor = InplaceEditor()) {
        editor->copy();
    }
}

void TZEGrid::CutToClipboard() {
    if (QLineEdit* editor = InplaceEditor()) {
        editor->cut();
    }
}

void TZEGrid::PasteFromClipboard() {
    if (QLineEdit* editor = InplaceEditor()) {
        editor->paste();
    }
}

void TZEGrid::Undo() {
    if (QLineEdit* editor = InplaceEditor()) {
        editor->undo();
    }
}

bool TZEGrid::CanUndo() const {
    QLineEdit* editor = InplaceEditor();
    return editor != nullptr && editor->isUndoAvailable();
}

void TZEGrid::ClearSelection() {
    QLineEdit* editor = InplaceEditor();
    if (editor != nullptr && editor->hasSelectedText()) {
        editor->del();
    }
}

void TZEGrid::SelectAll() {
    if (QLineEdit* editor = InplaceEditor()) {
        editor->selectAll();
    }
}

int TZEGrid::GetSelLength() const {
    QLineEdit* editor = InplaceEditor();
    return editor != nullptr ? static_cast<int>(editor->selectedText().size()) : -1;
}

void TZEGrid::ShowRefusedField(const std::exception_ptr& error) {
    db::Table* table = source_ != nullptr ? source_->DataSet() : nullptr;
    if (!model_ || table == nullptr || !table->active() || !error) {
        return;
    }
    std::vector<std::string> fields;
    try {
        std::rethrow_exception(error);
    } catch (const db::FieldRefusal& e) {
        fields.push_back(e.field());
    } catch (const db::KeyViolation&) {
        // The key's fields, the first shown one taken.
        const db::TableDef& def = table->definition();
        for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(def.fields.size()); ++i) {
            fields.push_back(def.fields[static_cast<std::size_t>(i)].name);
        }
    } catch (...) {
        return;
    }
    const auto& columns = model_->columns();
    for (const std::string& field : fields) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            if (!isColumnHidden(static_cast<int>(column)) &&
                QString::fromStdString(columns[column].FieldName)
                        .compare(QString::fromStdString(field), Qt::CaseInsensitive) == 0) {
                setSelectedIndex(static_cast<int>(column));
                return;
            }
        }
    }
}

void TZEGrid::report(std::exception_ptr error) {
    if (auto* app = qobject_cast<ui::Application*>(QCoreApplication::instance())) {
        app->handleException(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("TZEGrid: %s", e.what());
    } catch (...) {
        qWarning("TZEGrid: the row could not be left");
    }
}
