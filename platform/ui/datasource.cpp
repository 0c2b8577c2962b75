/*
 * Passes a table object's notifications on as Qt signals, and keeps them quiet while a control
 * walks the rows. A QuietWalk enters its table in a set shared by the whole program, and each
 * DataSource handler looks there before emitting, so one walk silences every source bound to that
 * table. Binding announces itself with the same signals, so controls need no separate first load.
 */
#include "platform/ui/datasource.h"

#include <set>
#include <utility>

namespace ui {
namespace {

// A multiset, because walks of one table may nest: with two alive it holds two entries, and the
// table stays quiet until both are gone.
std::multiset<const db::Table*>& tablesBeingWalked() {
    static std::multiset<const db::Table*> tables;
    return tables;
}

}  // namespace

QuietWalk::QuietWalk(db::Table& table)
    : table_(table),
      afterScroll_(std::exchange(table.afterScroll, nullptr)),
      onStateChange_(std::exchange(table.onStateChange, nullptr)),
      onDataChange_(std::exchange(table.onDataChange, nullptr)) {
    tablesBeingWalked().insert(&table_);
    table_.disableControls();
}

QuietWalk::~QuietWalk() {
    // Enabling sends its notification while the events are still detached and the walk known.
    table_.enableControls();
    table_.afterScroll = std::move(afterScroll_);
    table_.onStateChange = std::move(onStateChange_);
    table_.onDataChange = std::move(onDataChange_);
    // Erases one entry through its iterator; erasing by value would also remove those of an outer
    // walk.
    tablesBeingWalked().erase(tablesBeingWalked().find(&table_));
}

bool QuietWalk::walking(const db::Table* table) {
    return tablesBeingWalked().count(table) != 0;
}

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource() = default;

void DataSource::setDataSet(db::Table* table) {
    if (table == table_) {
        return;
    }
    subscription_ = {};
    table_ = table;
    if (table_ != nullptr) {
        subscription_ = table_->subscribe([this](db::Notify what, db::Field field) {
            if (QuietWalk::walking(table_)) {
                return;
            }
            emit Notified(what, field);
            if (what == db::Notify::StateChanged) {
                emit StateChange();
            } else {
                emit DataChange(what == db::Notify::FieldChanged ? field : db::Field());
            }
        });
    }
    emit DataSetChange();
    // With controls disabled, the refresh is left to the notification that enabling them sends.
    if (table_ == nullptr || !table_->controlsDisabled()) {
        emit StateChange();
        emit DataChange(db::Field());
    }
}

db::TableState DataSource::State() const {
    return table_ != nullptr ? table_->state() : db::TableState::Inactive;
}

bool DataSource::Edit() {
    switch (State()) {
        case db::TableState::Edit:
        case db::TableState::Insert:
            return true;
        case db::TableState::Browse:
            if (!autoEdit_) {
                return false;
            }
            table_->edit();
            return true;
        case db::TableState::Inactive:
            break;
    }
    return false;
}

}  // namespace ui
