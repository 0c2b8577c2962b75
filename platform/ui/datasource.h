#pragma once

#include <QObject>
#include <functional>

#include "platform/db/table.h"

namespace ui {

// The link between a table object and the controls that show it. It hears the table object's
// notifications and passes them on as Qt signals; the table object holds them back while its
// controls are disabled (db::Table::disableControls) and sends one data-set change when they are
// enabled again, so bound controls never repaint inside bulk work.
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    // The table object shown (not owned; it must outlive its binding or be unbound first).
    db::Table* DataSet() const { return table_; }
    void setDataSet(db::Table* table);

    // Inactive without a table object.
    db::TableState State() const;
    // Whether typing into a bound control puts a browsing table object into edit state.
    bool AutoEdit() const { return autoEdit_; }
    void setAutoEdit(bool value) { autoEdit_ = value; }
    // Starts editing the current row for a bound control; false when the table object cannot be
    // edited now (inactive, or browsing without AutoEdit).
    bool Edit();

signals:
    // The table object's state changed (browse, edit, insert, inactive).
    void StateChange();
    // A field of the current row changed (the field), or another row became current, or the rows
    // changed (a null field).
    void DataChange(db::Field field);
    // Every notification as the table object sent it, for controls that tell them apart.
    void Notified(db::Notify what, db::Field field);
    // The table object was replaced.
    void DataSetChange();

private:
    db::Table* table_ = nullptr;
    db::Table::Subscription subscription_;
    bool autoEdit_ = true;
};

// A bound control reading the rows of a table object by moving its cursor. For the life of the
// object the table object's controls are disabled and its afterScroll, onStateChange and
// onDataChange events are detached, and no data source passes on its notifications, including the
// data-set change that enabling the controls sends at the end: the rows did not change, so
// nothing bound to the table object needs to hear of the walk.
class QuietWalk {
public:
    explicit QuietWalk(db::Table& table);
    ~QuietWalk();
    QuietWalk(const QuietWalk&) = delete;
    QuietWalk& operator=(const QuietWalk&) = delete;

    static bool walking(const db::Table* table);

private:
    db::Table& table_;
    std::function<void(db::Table&)> afterScroll_;
    std::function<void(db::Table&)> onStateChange_;
    std::function<void(db::Table&, db::Field)> onDataChange_;
};

}  // namespace ui

Q_DECLARE_METATYPE(db::Field)
Q_DECLARE_METATYPE(db::Notify)
