/*
 * Remembers how a table stood (open or closed, index, range, filter, bookmark) and puts it back
 * once, on destruction or earlier through restore(). ExportScope does this for a list of tables:
 * the busy display starts before the first table is recorded and ends after the last is restored,
 * and the tables are put back in reverse order.
 */
#include "export/exportscope.h"

#include <exception>
#include <iostream>

namespace exports {

TableStateKeeper::TableStateKeeper(db::Table& table)
    : table_(table),
      wasOpen_(table.active()),
      index_(table.indexName()),
      hadRange_(table.active() && table.hasRange()),
      low_(hadRange_ ? table.rangeLow() : std::vector<db::Value>{}),
      high_(hadRange_ ? table.rangeHigh() : std::vector<db::Value>{}),
      filter_(table.filter()),
      filtered_(table.filtered()),
      mark_(table.active() ? table.bookmark() : db::Bookmark{}) {}

TableStateKeeper::~TableStateKeeper() {
    // An exception leaving a destructor would end the program, so a failed restore is only logged.
    try {
        restore();
    } catch (const std::exception& e) {
        std::cerr << "export: table " << table_.tableName() << " not put back: " << e.what() << '\n';
    }
}

void TableStateKeeper::restore() {
    if (restored_) {
        return;
    }
    // Set before the work, so a restore that throws halfway is not tried again by the destructor.
    restored_ = true;
    if (table_.active() && table_.editing()) {
        table_.cancel();
    }
    if (!wasOpen_) {
        if (table_.active()) {
            table_.close();
        }
        table_.setIndexName(index_);
        table_.setFilter(filter_);
        table_.setFiltered(filtered_);
        return;
    }
    if (!table_.active()) {
        table_.open();
    }
    // Setting the index drops a range, so the index goes first and the range after it.
    if (table_.indexName() != index_) {
        table_.setIndexName(index_);
    }
    if (hadRange_) {
        table_.setRange(low_, high_);
    } else if (table_.hasRange()) {
        table_.cancelRange();
    }
    table_.setFilter(filter_);
    table_.setFiltered(filtered_);
    // The marked record may be gone by now; the cursor then stays where the steps above left it.
    if (!mark_.isNull() && table_.bookmarkValid(mark_)) {
        table_.gotoBookmark(mark_);
    }
}

ExportScope::ExportScope(const BusyCursorFactory& busy, const std::vector<db::Table*>& tables) {
    if (busy) {
        busy_ = busy();
    }
    for (db::Table* t : tables) {
        keepers_.push_back(std::make_unique<TableStateKeeper>(*t));
    }
}

ExportScope::~ExportScope() {
    while (!keepers_.empty()) {
        keepers_.pop_back();
    }
    busy_.reset();
}

}  // namespace exports
