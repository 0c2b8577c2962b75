#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/table.h"
#include "platform/ui/datasource.h"

namespace ui {

// What the input method does while a column's cell is edited.
enum class ImeMode { DontCare, Disable, Close, Open, Hira, Kata, SKata, Alpha, SAlpha };

// One column of a data grid.
struct GridColumn {
    std::string FieldName;
    std::string Title;  // empty: the field name
    int Width = 64;     // pixels
    bool ReadOnly = false;
    bool Visible = true;
    std::optional<QColor> Color;      // cell background
    std::optional<QColor> FontColor;  // cell text
    bool Bold = false;                // cell text in bold
    // Cell text placement; by default numbers to the right, everything else to the left.
    std::optional<Qt::Alignment> Alignment;
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    ImeMode Ime = ImeMode::DontCare;
};

// A row of a list that another workstation deleted after the list was read: a move to it is
// refused with this, and the list is read again. key() and name() are the row's code and name as
// the list showed them (name() empty when the list shows none).
class RowDeletedElsewhere : public std::runtime_error {
public:
    RowDeletedElsewhere(std::string table, std::vector<std::string> key, std::string name);
    const std::string& table() const { return table_; }
    const std::vector<std::string>& key() const { return key_; }
    const std::string& name() const { return name_; }

private:
    std::string table_;
    std::vector<std::string> key_;
    std::string name_;
};

// The rows a table object walks (its range, index order and filter), as a Qt table model.
//
// The rows are read in one walk of the table object and kept; the current row is always shown
// from the table object's own fields, so an edit shows as it is typed. The walk never runs inside
// a notification of the table object (it would move the cursor under the operation that sent it):
// a change of the rows schedules it for the event loop, and it waits while the table object is
// editing or its controls are disabled. During the walk the controls are disabled and afterScroll
// is detached, so the forms' handlers see nothing of it.
//
// Edits go through the table object: setData makes the row current (posting a pending edit),
// puts the table object into edit state and sets the field's text, so validation, set-text and,
// on post, the before-post and after-post events run.
class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableModel(DataSource* source, QObject* parent = nullptr);
    ~TableModel() override;

    DataSource* dataSource() const { return source_; }
    db::Table* table() const;

    // The columns shown: those set, or one per field of the table object when none are set.
    const std::vector<GridColumn>& columns() const { return shown_; }
    void setColumns(std::vector<GridColumn> columns);
    bool hasOwnColumns() const { return !columns_.empty(); }

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }

    // The row of the table object's current row; -1 when there is none.
    int currentRow() const { return currentRow_; }
    // The row's bookmark; null for the row being inserted and outside the rows.
    db::Bookmark bookmarkAt(int row) const;
    // -1 when the rows do not hold it.
    int rowOf(const db::Bookmark& mark) const;
    bool isInsertRow(int row) const { return row >= 0 && row == insertRow_; }
    // Makes `row` the table object's current row; a pending edit is posted first. A row another
    // workstation deleted throws RowDeletedElsewhere, after the rows are read again.
    void moveTo(int row);

    // Starts a new row: before the current row, or after the last with `atEnd`.
    void insertRow(bool atEnd);
    // Reads the rows again now. Not to be called from inside a notification of the table object.
    void Refresh();
    // Reads the rows again now when a change of them waits to be read and the table object is
    // browsing: before a new row is started. Likewise not from inside a notification.
    void CatchUp();

    // The text of a column whose field the table has not (a lookup such as a code's name), from
    // the current row; such columns are read-only. Unset: they stay empty.
    std::function<std::string(db::Table& table, const std::string& field)> CalculatedText;

    // The text colour of a whole row, from its fields (a column's own FontColor comes first). Read
    // with the rows; after a change of what it depends on, Refresh().
    std::function<std::optional<QColor>(db::Table& table)> RowTextColor;

    // The last failure of an edit, when no application error handler took it.
    std::exception_ptr lastError() const { return lastError_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void CurrentRowChanged(int row);
    // An edit was refused (validation, key violation); see lastError().
    void EditFailed();

private:
    struct Row {
        db::Bookmark mark;
        std::vector<QString> texts;
        std::optional<QColor> textColor;
    };

    void onNotified(db::Notify what, db::Field field);
    void onDataSetChange();
    void onStateChanged();
    void onRecordChanged();
    void keepPostedRow(int at, const db::Bookmark& mark);
    void dropInsertRow();
    void endInsertRow(db::Notify what);
    void scheduleRefresh();
    void updateShownColumns();
    std::vector<QString> currentTexts() const;
    int cacheIndex(int row) const;
    void setCurrent(int row);
    void emitRowChanged(int row);
    void report(std::exception_ptr error);
    RowDeletedElsewhere deletedRow(int row) const;

    QPointer<DataSource> source_;
    std::vector<GridColumn> columns_;
    std::vector<GridColumn> shown_;
    std::vector<Row> rows_;
    std::unordered_map<std::int64_t, int> rowOfMark_;
    int currentRow_ = -1;
    int insertRow_ = -1;
    bool appendPending_ = false;
    bool insertEnding_ = false;  // the new row was posted or cancelled: the next notification tells
    bool reshaping_ = false;     // the new row comes or goes: views' moves are not the user's
    bool refreshPosted_ = false;
    bool readOnly_ = false;
    db::TableState lastState_ = db::TableState::Inactive;
    std::exception_ptr lastError_;
};

}  // namespace ui
