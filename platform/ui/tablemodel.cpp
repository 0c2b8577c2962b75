/*
 * Presents a table object's records as a Qt table by copying them into rows_, each with its
 * bookmark and the texts of the shown columns. Notifications from the data source drive it: a
 * changed data set posts a refresh, which walks the table once it is browsing with its controls
 * enabled. The current row and a row being inserted are read live from the table, other rows from
 * the copy. During an insert the view has one row more than rows_, so cacheIndex and rowOf convert
 * between the two numberings.
 */
#include "platform/ui/tablemodel.h"

#include <QCoreApplication>
#include <QFont>
#include <QTimer>
#include <algorithm>

#include "platform/db/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/qtconvert.h"

namespace ui {
namespace {

// Marks the model's own change of its rows while the views follow it.
class ModelReshaping {
public:
    // The earlier value is restored, not false, so a nested reshaping leaves the outer one marked.
    explicit ModelReshaping(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ModelReshaping() { flag_ = was_; }
    ModelReshaping(const ModelReshaping&) = delete;
    ModelReshaping& operator=(const ModelReshaping&) = delete;

private:
    bool& flag_;
    bool was_;
};

// How long a walk waits for a table object whose controls are disabled.
constexpr int kRetryMilliseconds = 100;

bool isNumeric(db::FieldCategory category) {
    return category == db::FieldCategory::Integer || category == db::FieldCategory::Float;
}

// Joins the parts with dashes: {"12", "3"} gives "12-3". No dash is written while the text is
// still empty, so {"", "3"} gives "3".
std::string keyText(const std::vector<std::string>& key) {
    std::string text;
    for (const std::string& part : key) {
        text += (text.empty() ? "" : "-") + part;
    }
    return text;
}

}  // namespace

// The base class is initialized before the members, so the message is built while key and name
// still hold their values; only then are they moved away.
RowDeletedElsewhere::RowDeletedElsewhere(std::string table, std::vector<std::string> key, std::string name)
    : std::runtime_error("\r\nｺｰﾄﾞ " + keyText(key) + (name.empty() ? "" : " 「" + name + "」") +
                         " は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。"),
      table_(std::move(table)),
      key_(std::move(key)),
      name_(std::move(name)) {}

TableModel::TableModel(DataSource* source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
    connect(source, &DataSource::Notified, this, &TableModel::onNotified);
    connect(source, &DataSource::DataSetChange, this, &TableModel::onDataSetChange);
    onDataSetChange();
}

TableModel::~TableModel() = default;

db::Table* TableModel::table() const {
    return source_ != nullptr ? source_->DataSet() : nullptr;
}

// --- columns ------------------------------------------------------------------------------------

void TableModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    updateShownColumns();
    // The rows read so far hold their texts by the places of the columns they were read under:
    // kept, they would show one field's text under another's title.
    for (Row& row : rows_) {
        row.texts.clear();
    }
    endResetModel();
    // CatchUp acts only on a posted refresh, so one is posted first. If the table cannot be walked
    // now, cells read from the copy stay empty until the refresh runs.
    if (!rows_.empty()) {
        scheduleRefresh();
        CatchUp();
    }
}

void TableModel::updateShownColumns() {
    if (!columns_.empty()) {
        shown_ = columns_;
        return;
    }
    shown_.clear();
    db::Table* t = table();
    if (t == nullptr || !t->active()) {
        return;
    }
    for (int i = 0; i < t->fieldCount(); ++i) {
        GridColumn column;
        column.FieldName = t->field(i).name();
        shown_.push_back(std::move(column));
    }
}

// --- rows ---------------------------------------------------------------------------------------

int TableModel::cacheIndex(int row) const {
    // With insertRow_ 2, view row 1 is cached row 1 and view row 3 is cached row 2. View row 2 is
    // the new row and has no cached row, so callers must rule it out first.
    return insertRow_ >= 0 && row > insertRow_ ? row - 1 : row;
}

db::Bookmark TableModel::bookmarkAt(int row) const {
    if (row < 0 || row >= rowCount() || row == insertRow_) {
        return {};
    }
    return rows_[static_cast<std::size_t>(cacheIndex(row))].mark;
}

// The reverse of cacheIndex: with insertRow_ 2, cached row 2 is shown as row 3. A null bookmark or
// a record that is not cached gives -1.
int TableModel::rowOf(const db::Bookmark& mark) const {
    if (mark.isNull()) {
        return -1;
    }
    auto it = rowOfMark_.find(mark.rowid);
    if (it == rowOfMark_.end()) {
        return -1;
    }
    return insertRow_ >= 0 && it->second >= insertRow_ ? it->second + 1 : it->second;
}

// Reads the record the cursor stands on. A column that names no field still gets an entry, because
// data() finds texts by column number. The table must not be null.
std::vector<QString> TableModel::currentTexts() const {
    std::vector<QString> texts;
    db::Table* t = table();
    texts.reserve(shown_.size());
    for (const GridColumn& column : shown_) {
        db::Field field = t->findField(column.FieldName);
        if (field) {
            texts.push_back(qs(field.displayText()));
        } else {
            texts.push_back(CalculatedText ? qs(CalculatedText(*t, column.FieldName)) : QString());
        }
    }
    return texts;
}

void TableModel::Refresh() {
    // Cleared before any return, so that a later change can post a refresh again, and a queued
    // call finds nothing left to do when CatchUp came first.
    refreshPosted_ = false;
    db::Table* t = table();
    if (t == nullptr || !t->active()) {
        beginResetModel();
        rows_.clear();
        rowOfMark_.clear();
        insertRow_ = -1;
        insertEnding_ = false;
        currentRow_ = -1;
        updateShownColumns();
        endResetModel();
        emit CurrentRowChanged(-1);
        return;
    }
    if (t->state() != db::TableState::Browse) {
        // Read again once the edit is posted or cancelled (the state change brings it here).
        return;
    }
    if (t->controlsDisabled()) {
        // If another refresh has been posted by then, the timer leaves the reading to it. With the
        // model as context object, the timer does nothing once the model is gone.
        QTimer::singleShot(kRetryMilliseconds, this, [this] {
            if (!refreshPosted_) {
                Refresh();
            }
        });
        return;
    }

    beginResetModel();
    rows_.clear();
    rowOfMark_.clear();
    insertRow_ = -1;
    insertEnding_ = false;
    updateShownColumns();
    // An error in the walk is held until endResetModel has run; leaving early would strand the
    // views in the middle of a reset. The rows read before the error stay.
    std::exception_ptr failure;
    try {
        QuietWalk quiet(*t);
        // The walk moves the table's own cursor, so its place is kept and restored; if that record
        // is no longer valid, the first one becomes current.
        const db::Bookmark mark = t->bookmark();
        for (t->first(); !t->eof(); t->next()) {
            rowOfMark_.emplace(t->bookmark().rowid, static_cast<int>(rows_.size()));
            rows_.push_back(
                Row{t->bookmark(), currentTexts(), RowTextColor ? RowTextColor(*t) : std::nullopt});
        }
        if (!mark.isNull() && t->bookmarkValid(mark)) {
            t->gotoBookmark(mark);
        } else {
            t->first();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    currentRow_ = rowOf(t->bookmark());
    lastState_ = t->state();
    endResetModel();
    emit CurrentRowChanged(currentRow_);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TableModel::CatchUp() {
    db::Table* t = table();
    if (refreshPosted_ && t != nullptr && t->active() && t->state() == db::TableState::Browse &&
        !t->controlsDisabled()) {
        Refresh();
    }
}

// Several changes in a row lead to one walk: the first sets the flag, the others return. The walk
// is queued so that it runs from the event loop, not inside the table call that sent the
// notification.
void TableModel::scheduleRefresh() {
    if (refreshPosted_) {
        return;
    }
    refreshPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPosted_) {
                Refresh();
            }
        },
        Qt::QueuedConnection);
}

// Moves the table's cursor only; currentRow_ follows through onRecordChanged. Where no move is
// made it returns silently, so a caller that depends on the row must compare currentRow_
// afterwards, as setData does.
void TableModel::moveTo(int row) {
    db::Table* t = table();
    // A view moves its current cell when the new row comes or goes; that is no move of the user's,
    // and the table object stays on the row it posted or cancelled for its after-events.
    if (t == nullptr || reshaping_ || row == currentRow_ || row == insertRow_) {
        return;
    }
    const db::Bookmark mark = bookmarkAt(row);
    if (mark.isNull()) {
        return;
    }
    try {
        t->gotoBookmark(mark);
    } catch (const db::Error&) {
        // A refused post keeps the edit, and its own error is the one to tell.
        if (t->state() != db::TableState::Browse || t->bookmarkValid(mark)) {
            throw;
        }
        // Built before the table is refreshed, because key and name come from the texts cached for
        // the row; the record itself can no longer be read.
        RowDeletedElsewhere gone = deletedRow(row);
        // Read from the server again, not from what the cursor holds; the rows follow.
        t->refresh();
        throw gone;
    }
}

RowDeletedElsewhere TableModel::deletedRow(int row) const {
    db::Table* t = table();
    const std::vector<QString>& texts = rows_[static_cast<std::size_t>(cacheIndex(row))].texts;
    const db::TableDef& def = t->definition();
    const auto textOf = [&](const std::string& field) -> std::optional<std::string> {
        for (std::size_t c = 0; c < shown_.size() && c < texts.size(); ++c) {
            if (QString::fromStdString(shown_[c].FieldName)
                    .compare(QString::fromStdString(field), Qt::CaseInsensitive) == 0) {
                return str(texts[c].trimmed());
            }
        }
        return std::nullopt;
    };
    std::vector<std::string> key;
    // Key fields are the first keyFieldCount fields of the definition. Those without a shown
    // column are left out; if that leaves none, the first column's text stands in.
    for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(def.fields.size()); ++i) {
        if (const auto text = textOf(def.fields[static_cast<std::size_t>(i)].name)) {
            key.push_back(*text);
        }
    }
    if (key.empty() && !texts.empty()) {
        key.push_back(str(texts.front().trimmed()));
    }
    std::string name;
    // The name is the first text field after the key that is not a memo. The search ends there
    // even if that field has no column, and the name is then empty.
    for (std::size_t i = static_cast<std::size_t>(std::max(def.keyFieldCount, 0)); i < def.fields.size();
         ++i) {
        if (db::categoryOf(def.fields[i].type) == db::FieldCategory::Text &&
            def.fields[i].type != db::FieldType::Memo) {
            name = textOf(def.fields[i].name).value_or(std::string());
            break;
        }
    }
    return RowDeletedElsewhere(t->tableName(), std::move(key), std::move(name));
}

void TableModel::insertRow(bool atEnd) {
    db::Table* t = table();
    if (t == nullptr || !t->active()) {
        return;
    }
    // The row being edited is posted first, as the insert would post it, and what that post
    // changed of the rows (another range, a row added) is read now: the new row is typed among
    // the rows it will go among.
    if (t->state() == db::TableState::Edit || t->state() == db::TableState::Insert) {
        if (t->modified()) {
            t->post();
        } else {
            t->cancel();
        }
    }
    CatchUp();
    // onStateChanged reads this while append or insert is still running, to place the new row at
    // the end or before the current one.
    appendPending_ = atEnd;
    if (atEnd) {
        t->append();
    } else {
        t->insert();
    }
    appendPending_ = false;
}

// --- notifications ------------------------------------------------------------------------------

void TableModel::onDataSetChange() {
    // The cached rows and bookmarks belong to the data set before the change, so they are dropped
    // at once; only the new read is queued.
    db::Table* t = table();
    lastState_ = t != nullptr ? t->state() : db::TableState::Inactive;
    beginResetModel();
    rows_.clear();
    rowOfMark_.clear();
    insertRow_ = -1;
    insertEnding_ = false;
    currentRow_ = -1;
    updateShownColumns();
    endResetModel();
    scheduleRefresh();
}

void TableModel::onNotified(db::Notify what, db::Field field) {
    db::Table* t = table();
    if (t == nullptr) {
        return;
    }
    // An insert has ended and this notification tells how. Field changes say nothing about that,
    // and a further state change settles it in onStateChanged.
    if (insertEnding_ && what != db::Notify::StateChanged && what != db::Notify::FieldChanged) {
        endInsertRow(what);
        // endInsertRow has already called onRecordChanged for this notification; going on would
        // handle it twice.
        if (what == db::Notify::RecordChanged) {
            return;
        }
    }
    switch (what) {
        case db::Notify::StateChanged:
            onStateChanged();
            break;
        case db::Notify::RecordChanged:
            onRecordChanged();
            break;
        case db::Notify::FieldChanged:
            emitRowChanged(currentRow_);
            break;
        case db::Notify::DataSetChanged:
            scheduleRefresh();
            break;
    }
    (void)field;
}

void TableModel::onStateChanged() {
    db::Table* t = table();
    // The state changed again before a notification told how the insert ended. It is settled
    // first, because a new insert gets its row below only if insertRow_ is free.
    if (insertEnding_) {
        endInsertRow(db::Notify::DataSetChanged);
    }
    const db::TableState state = t->state();
    const db::TableState was = lastState_;
    lastState_ = state;
    if (state == was) {
        return;
    }
    if (state == db::TableState::Inactive) {
        beginResetModel();
        rows_.clear();
        rowOfMark_.clear();
        insertRow_ = -1;
        insertEnding_ = false;
        currentRow_ = -1;
        endResetModel();
        emit CurrentRowChanged(-1);
        return;
    }
    if (was == db::TableState::Inactive) {
        updateShownColumns();
        scheduleRefresh();
        return;
    }
    if (state == db::TableState::Insert && insertRow_ < 0) {
        // The new row stands where the grid asked for it: after the last row for an append,
        // else before the row that was current.
        const int rows = static_cast<int>(rows_.size());
        // With 5 rows and row 2 current, an insert goes to 2 and an append to 5. With no current
        // row both go to the end.
        const int at = appendPending_ || currentRow_ < 0 ? rows : currentRow_;
        const ModelReshaping reshaping(reshaping_);
        beginInsertRows({}, at, at);
        // Set between begin and end, because rowCount must already include the row when
        // endInsertRows lets the views ask.
        insertRow_ = at;
        endInsertRows();
        // The row that was current moved down by one; the new row is current now.
        currentRow_ = -1;
        // An insert before row 2 makes row 2 current again. Without the reset to -1, setCurrent
        // would see no change and not emit CurrentRowChanged.
        setCurrent(at);
        return;
    }
    if (state == db::TableState::Browse && insertRow_ >= 0) {
        // Posted or cancelled: the notification that follows tells which.
        insertEnding_ = true;
        scheduleRefresh();
        return;
    }
    if (state != db::TableState::Insert && insertRow_ >= 0) {
        dropInsertRow();
    }
    if (state == db::TableState::Browse) {
        // A post may have moved the row or added one; a cancel put the old values back.
        scheduleRefresh();
    }
    emitRowChanged(currentRow_);
}

// Takes away the view row only; rows_ does not hold it. No row is current afterwards until
// onRecordChanged or a refresh finds the cursor's row.
void TableModel::dropInsertRow() {
    insertEnding_ = false;
    if (insertRow_ < 0) {
        return;
    }
    const int at = insertRow_;
    const ModelReshaping reshaping(reshaping_);
    beginRemoveRows({}, at, at);
    insertRow_ = -1;
    endRemoveRows();
    currentRow_ = -1;
}

// Decides between post and cancel: after DataSetChanged, a cursor on a record that is not cached
// means a posted row. Otherwise the row is removed, and after RecordChanged the cursor's record
// becomes current.
void TableModel::endInsertRow(db::Notify what) {
    db::Table* t = table();
    const db::Bookmark mark = t->bookmark();
    if (what == db::Notify::DataSetChanged && !mark.isNull() && rowOfMark_.count(mark.rowid) == 0) {
        // Posted: the new row stays where it was typed, with what it holds now, until the rows are
        // read again; a row started at once after it (Enter or ↓ at the end of a row) finds the
        // rows above it in place.
        keepPostedRow(insertRow_, mark);
        return;
    }
    dropInsertRow();
    if (what == db::Notify::RecordChanged) {
        onRecordChanged();
    }
    emitRowChanged(currentRow_);
}

// Turns the view row into a cached one at the same place. The row count stays the same, so no
// insert signals are needed: 5 cached rows and the new one make 6 before, 6 cached rows make 6
// after.
void TableModel::keepPostedRow(int at, const db::Bookmark& mark) {
    insertEnding_ = false;
    db::Table* t = table();
    const auto index = static_cast<std::size_t>(at);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index),
                 Row{mark, currentTexts(), RowTextColor ? RowTextColor(*t) : std::nullopt});
    insertRow_ = -1;
    rowOfMark_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rowOfMark_.emplace(rows_[i].mark.rowid, static_cast<int>(i));
    }
    currentRow_ = at;
    emitRowChanged(at);
}

void TableModel::onRecordChanged() {
    db::Table* t = table();
    if (t->state() == db::TableState::Insert && insertRow_ >= 0) {
        setCurrent(insertRow_);
        emitRowChanged(insertRow_);
        return;
    }
    const db::Bookmark mark = t->bookmark();
    const int row = rowOf(mark);
    // A record that is not cached, such as one added since the last walk, calls for a new read,
    // and no row is current until then.
    if (row < 0) {
        if (!mark.isNull()) {
            scheduleRefresh();
        }
        setCurrent(-1);
        return;
    }
    // The row may have been read again: keep its texts for when it is no longer current.
    Row& cached = rows_[static_cast<std::size_t>(cacheIndex(row))];
    cached.texts = currentTexts();
    if (RowTextColor) {
        cached.textColor = RowTextColor(*t);
    }
    setCurrent(row);
    emitRowChanged(row);
}

// The old row is announced here so that it loses its indicator and goes back to its cached texts.
void TableModel::setCurrent(int row) {
    if (row == currentRow_) {
        return;
    }
    const int old = currentRow_;
    currentRow_ = row;
    emitRowChanged(old);
    emit CurrentRowChanged(row);
}

// Rows out of range, -1 among them, are ignored, so callers can pass currentRow_ untested. The
// header is announced too because it carries the row indicator.
void TableModel::emitRowChanged(int row) {
    if (row >= 0 && row < rowCount() && !shown_.empty()) {
        emit headerDataChanged(Qt::Vertical, row, row);
        emit dataChanged(index(row, 0), index(row, static_cast<int>(shown_.size()) - 1));
    }
}

// --- Qt model -----------------------------------------------------------------------------------

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(rows_.size()) + (insertRow_ >= 0 ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= static_cast<int>(shown_.size()) || index.row() >= rowCount()) {
        return {};
    }
    const GridColumn& column = shown_[static_cast<std::size_t>(index.column())];
    db::Table* t = table();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            // The cursor stands on the new or current row, so its cells are read from the table
            // and show values not yet posted.
            const bool live = t != nullptr && t->active() &&
                              (index.row() == insertRow_ ||
                               (index.row() == currentRow_ && t->state() != db::TableState::Inactive));
            if (live) {
                try {
                    db::Field field = t->findField(column.FieldName);
                    if (!field) {
                        return CalculatedText ? qs(CalculatedText(*t, column.FieldName)) : QString();
                    }
                    return qs(role == Qt::EditRole ? field.editText() : field.displayText());
                } catch (const std::exception&) {
                    // Views ask for data while painting, and an exception must not pass through
                    // Qt's event handling; the cell is left empty instead.
                    return QString();
                }
            }
            const Row& row = rows_[static_cast<std::size_t>(cacheIndex(index.row()))];
            return index.column() < static_cast<int>(row.texts.size())
                       ? row.texts[static_cast<std::size_t>(index.column())]
                       : QString();
        }
        case Qt::BackgroundRole:
            return column.Color ? QVariant(*column.Color) : QVariant();
        case Qt::ForegroundRole: {
            if (column.FontColor) {
                return QVariant(*column.FontColor);
            }
            if (!RowTextColor || index.row() == insertRow_) {
                return {};
            }
            const Row& row = rows_[static_cast<std::size_t>(cacheIndex(index.row()))];
            return row.textColor ? QVariant(*row.textColor) : QVariant();
        }
        case Qt::FontRole: {
            if (!column.Bold) {
                return {};
            }
            QFont font;
            font.setBold(true);
            return font;
        }
        case Qt::TextAlignmentRole: {
            if (column.Alignment) {
                return QVariant::fromValue(*column.Alignment);
            }
            // Without an alignment of its own, a column of integers or floats stands right, any
            // other left; a calculated column has no field and stands left.
            db::Field field = t != nullptr && t->active() ? t->findField(column.FieldName) : db::Field();
            const bool right = field && isNumeric(field.category());
            return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        }
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The row indicator: the current row, "I" while it is edited, "*" for a new row.
        if (role != Qt::DisplayRole || section != currentRow_ || table() == nullptr) {
            return {};
        }
        switch (table()->state()) {
            case db::TableState::Insert:
                return QStringLiteral("*");
            case db::TableState::Edit:
                return QStringLiteral("I");
            default:
                return QString::fromUtf8("▶");
        }
    }
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(shown_.size())) {
        return {};
    }
    const GridColumn& column = shown_[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return qs(column.Title.empty() ? column.FieldName : column.Title);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.TitleAlignment);
        default:
            return {};
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& column = shown_[static_cast<std::size_t>(index.column())];
    db::Table* t = table();
    // A calculated column names no field, so it is not editable even when its ReadOnly is off.
    if (!readOnly_ && !column.ReadOnly && t != nullptr && t->active() && t->findField(column.FieldName)) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

// Moves the cursor to the row, puts the table in edit mode through the source and sets the field's
// text; the changed row is not posted here. Errors on the way are reported and answered with false
// rather than thrown into the calling view.
bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const GridColumn& column = shown_[static_cast<std::size_t>(index.column())];
    try {
        moveTo(index.row());
        // moveTo can return without moving; writing then would change another record.
        if (index.row() != currentRow_) {
            return false;
        }
        db::Field field = table()->field(column.FieldName);
        const std::string text = value.toString().toStdString();
        if (field.editText() == text) {
            // An editor closed without a change leaves the row browsing.
            return true;
        }
        if (!source_->Edit()) {
            return false;
        }
        table()->field(column.FieldName).setText(text);
    } catch (const db::FieldValueError& e) {
        // The value is named by the column's title, as the user knows the field, on the line
        // that refuses it; lines after it say what the field takes.
        std::string message = e.what();
        if (!column.Title.empty()) {
            const std::size_t lead = message.starts_with("\r\n") ? 2 : 0;
            // "\r\nBad value\r\nDigits only" for a column titled Price becomes "\r\nBad value
            // (Price)\r\nDigits only". The search skips a leading line break; when there is no
            // later one, find gives npos and min turns that into the end of the message.
            message.insert(std::min(message.find("\r\n", lead), message.size()), " (" + column.Title + ")");
        }
        report(std::make_exception_ptr(db::FieldValueError(message, e.field())));
        return false;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
    emitRowChanged(currentRow_);
    return true;
}

void TableModel::report(std::exception_ptr error) {
    // Stored before the signal, so that lastError_ is already set when the slots of EditFailed
    // run.
    lastError_ = error;
    emit EditFailed();
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance())) {
        app->handleException(error);
    }
}

}  // namespace ui
