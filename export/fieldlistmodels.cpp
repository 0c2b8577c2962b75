/*
 * Shows the export field lists in Qt views: a read-only catalogue, and a chosen list that wraps a
 * ChosenFieldList and tells the views about each change to it. The wrapped list keeps one blank
 * row when nothing is chosen, so adding to or removing from that state changes a row instead of
 * the row count, and the signals differ accordingly. A drag carries the source row number as text;
 * the drop turns it into a call of move() and then informs the owner through rowMoved.
 */
#include "export/fieldlistmodels.h"

#include <QMimeData>
#include <algorithm>
#include <utility>

#include "platform/ui/qtconvert.h"

namespace exports {

namespace {

constexpr const char* kRowMime = "application/x-zolt-export-row";

}  // namespace

void CatalogueModel::setFields(std::vector<ExportField> fields) {
    beginResetModel();
    fields_ = std::move(fields);
    endResetModel();
}

int CatalogueModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells of a table have no children, hence 0.
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

int CatalogueModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return ui::qs(fields_[static_cast<std::size_t>(index.row())].caption);
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) {
        return QStringLiteral("項目名");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ChosenListModel::setList(ChosenFieldList list) {
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

bool ChosenListModel::add(const ExportField& field) {
    const int before = list_.rowCount();
    // The blank row of an empty list is overwritten by the first field, so the row count stays 1
    // and no insertion may be announced.
    const bool wasBlank = before == 1 && list_.rows().front().id.empty();
    if (wasBlank) {
        if (!list_.add(field)) {
            return false;
        }
        emit dataChanged(index(0, 0), index(0, 1));
        return true;
    }
    // Checked before beginInsertRows, because an announced insertion must really happen or the
    // views lose count of the rows.
    if (list_.contains(field.id)) {
        return false;
    }
    beginInsertRows({}, before, before);
    list_.add(field);
    endInsertRows();
    return true;
}

void ChosenListModel::remove(int row) {
    if (row < 0 || row >= list_.rowCount()) {
        return;
    }
    // The last row is blanked, not removed, so the views get a data change for both columns.
    if (list_.rowCount() == 1) {
        list_.remove(row);
        emit dataChanged(index(0, 0), index(0, 1));
        return;
    }
    beginRemoveRows({}, row, row);
    list_.remove(row);
    endRemoveRows();
}

// `to` is the index the row has after the move. Equal indexes are turned away first, since Qt
// refuses to begin a move of a row onto itself. With rows A B C D, moving 0 to 2 announces
// destination 3 and gives B C A D.
void ChosenListModel::move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= list_.rowCount() || to >= list_.rowCount()) {
        return;
    }
    // Qt counts the destination before the move: a row moved down goes before the row after `to`.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    list_.move(from, to);
    endMoveRows();
}

void ChosenListModel::renumber() {
    if (list_.rowCount() > 0) {
        emit dataChanged(index(0, OrderColumn), index(list_.rowCount() - 1, OrderColumn));
    }
}

int ChosenListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.rowCount();
}

int ChosenListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ChosenListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    if (index.column() == OrderColumn) {
        return QString::number(index.row() + 1);
    }
    return ui::qs(list_.rows()[static_cast<std::size_t>(index.row())].caption);
}

QVariant ChosenListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == OrderColumn ? QStringLiteral("出力順") : QStringLiteral("項目名");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ChosenListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        // The area outside the rows accepts drops too, which is how a row gets dragged below the
        // last one.
        return Qt::ItemIsDropEnabled;
    }
    // Only the caption column takes the selection; both carry a drag.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == CaptionColumn) {
        f |= Qt::ItemIsSelectable;
    }
    return f;
}

Qt::DropActions ChosenListModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QStringList ChosenListModel::mimeTypes() const {
    return {QString::fromLatin1(kRowMime)};
}

QMimeData* ChosenListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) {
        return nullptr;
    }
    auto* data = new QMimeData;
    // Only the first index counts: a drag moves one row, and both of its cells lead to the same
    // number.
    data->setData(QString::fromLatin1(kRowMime), QByteArray::number(indexes.front().row()));
    return data;
}

bool ChosenListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int /*column*/,
                                   const QModelIndex& parent) {
    if (data == nullptr || action != Qt::MoveAction || !data->hasFormat(QString::fromLatin1(kRowMime))) {
        return false;
    }
    bool ok = false;
    const int from = data->data(QString::fromLatin1(kRowMime)).toInt(&ok);
    // The number comes from the drag data, so it is checked against the current list before use.
    if (!ok || from < 0 || from >= list_.rowCount()) {
        return false;
    }
    // Dropped between rows (`row`), on a row (`parent`) or below the last one.
    int target = row >= 0 ? row : parent.isValid() ? parent.row() : list_.rowCount();
    // Taking the row out shifts those below it up by one. Row 0 dropped in the gap before row 3
    // ends at index 2; row 3 dropped before row 1 ends at 1 with no correction.
    if (target > from) {
        --target;
    }
    target = std::clamp(target, 0, list_.rowCount() - 1);
    move(from, target);
    // Runs for every accepted drop, even one that leaves the row where it was and for which move()
    // did nothing.
    if (rowMoved) {
        rowMoved(from, target);
    }
    // The row is moved here; the view must not remove a source row after the drop (the model has
    // no removeRows, so its attempt does nothing).
    return true;
}

}  // namespace exports
