#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "export/fieldlists.h"

// The table models the export dialogs show their field lists through: a catalogue of the fields
// that can be exported and a list of those chosen, in the order they are written.
namespace exports {

// A catalogue: one column "項目名", read only. The ids stay in the model.
class CatalogueModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CatalogueModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setFields(std::vector<ExportField> fields);
    const std::vector<ExportField>& fields() const { return fields_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ExportField> fields_;
};

// A chosen list: "出力順" (the row's position from 1) and "項目名". Rows are dragged within the
// list to reorder them; `rowMoved` runs after a drag moved a row.
class ChosenListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { OrderColumn = 0, CaptionColumn = 1 };

    explicit ChosenListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    const ChosenFieldList& list() const { return list_; }
    void setList(ChosenFieldList list);
    bool add(const ExportField& field);
    void remove(int row);
    void move(int from, int to);
    // Shows the order numbers anew (they follow the rows' positions).
    void renumber();

    std::function<void(int from, int to)> rowMoved;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    ChosenFieldList list_;
};

}  // namespace exports
