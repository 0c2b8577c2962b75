#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "guides/materialquery.h"
#include "platform/ui/tablemodel.h"

namespace guides {

// The category view's query as the grid DbGrdHin1 shows it: the rows of a MaterialQuery under the
// columns the user has laid out.
class ItemQuery : public QAbstractTableModel, public MaterialQuery {
    Q_OBJECT

public:
    explicit ItemQuery(db::Table& items, QObject* parent = nullptr);

    // The columns shown (field name, title, width, alignment, visibility).
    const std::vector<ui::GridColumn>& Columns() const { return columns_; }
    void setColumns(std::vector<ui::GridColumn> columns);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void CurrentChanged(int row);

private:
    std::vector<ui::GridColumn> columns_;
};

}  // namespace guides
