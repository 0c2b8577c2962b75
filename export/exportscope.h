#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/table.h"

// The frame every export writer runs in. The writers borrow the data module's table objects,
// which other commands use as they left them; whatever a writer does to them, and whether it ends
// normally or with an error, they are given back as they were found.
namespace exports {

// Remembers a table object's open state, index, range, filter, filter switch and current row, and
// puts them back when it is destroyed. A table that was closed is closed again with its index and
// filter as found; an edit left pending by the borrower is cancelled.
class TableStateKeeper {
public:
    explicit TableStateKeeper(db::Table& table);
    ~TableStateKeeper();
    TableStateKeeper(const TableStateKeeper&) = delete;
    TableStateKeeper& operator=(const TableStateKeeper&) = delete;

    // Puts the state back now; throws when the table cannot be reopened or repositioned. The
    // destructor does the same and reports a failure to the log instead.
    void restore();

private:
    db::Table& table_;
    bool restored_ = false;
    bool wasOpen_;
    std::string index_;
    bool hadRange_;
    std::vector<db::Value> low_;
    std::vector<db::Value> high_;
    std::function<bool(db::Table&)> filter_;
    bool filtered_;
    db::Bookmark mark_;
};

// Shows that a run is busy while it lives (the hour-glass in the program; nothing in tests).
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
};
using BusyCursorFactory = std::function<std::unique_ptr<BusyCursor>()>;

// The busy cursor and the states of the tables a writer touches, for one run. Tables are put back
// in the reverse order of the list.
class ExportScope {
public:
    ExportScope(const BusyCursorFactory& busy, const std::vector<db::Table*>& tables);
    ~ExportScope();
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

private:
    std::unique_ptr<BusyCursor> busy_;
    std::vector<std::unique_ptr<TableStateKeeper>> keepers_;
};

}  // namespace exports
