#pragma once

#include "platform/db/table.h"

namespace db {

// Opens a table object for one scope when it is closed, and closes it again at the end of the scope;
// a table that was open already (one a list is showing) stays open.
class OpenForScope {
public:
    explicit OpenForScope(Table& table) : table_(table), opened_(!table.active()) {
        if (opened_) {
            table_.open();
        }
    }
    ~OpenForScope() {
        if (opened_) {
            table_.close();
        }
    }
    OpenForScope(const OpenForScope&) = delete;
    OpenForScope& operator=(const OpenForScope&) = delete;

private:
    Table& table_;
    bool opened_;
};

}  // namespace db
