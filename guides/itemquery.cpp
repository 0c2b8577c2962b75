/*
 * Presents the rows of a MaterialQuery to a Qt view. The base query supplies the rows and reports
 * changes through callbacks, which the constructor turns into model resets and a signal; the
 * column layout alone is kept here.
 */
#include "guides/itemquery.h"

#include <utility>

namespace guides {

// Qt requires beginResetModel before the rows change and endResetModel after, so the two callbacks
// must come in pairs.
ItemQuery::ItemQuery(db::Table& items, QObject* parent) : QAbstractTableModel(parent), MaterialQuery(items) {
    onRowsChanging = [this] { beginResetModel(); };
    onRowsChanged = [this] { endResetModel(); };
    onCurrentChanged = [this](int row) { emit CurrentChanged(row); };
}

void ItemQuery::setColumns(std::vector<ui::GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

int ItemQuery::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : RecordCount();
}

int ItemQuery::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ItemQuery::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RecordCount() || index.column() >= columnCount()) {
        return {};
    }
    const ui::GridColumn& column = columns_[index.column()];
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(ItemFieldText(Rows()[index.row()], column.FieldName));
    }
    if (role == Qt::TextAlignmentRole) {
        // The column's own alignment wins; otherwise number fields go right and the rest left.
        if (column.Alignment) {
            return static_cast<int>(*column.Alignment);
        }
        return static_cast<int>((IsItemNumberField(column.FieldName) ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignVCenter);
    }
    return {};
}

QVariant ItemQuery::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ui::GridColumn& column = columns_[section];
    if (role == Qt::DisplayRole) {
        // A column without a title shows its field name.
        return QString::fromStdString(column.Title.empty() ? column.FieldName : column.Title);
    }
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(column.TitleAlignment);
    }
    return {};
}

}  // namespace guides
