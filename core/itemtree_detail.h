#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/amountrows.h"
#include "core/linecode.h"
#include "platform/db/table.h"

// Helpers shared by the walks of the item tree (itemtree.cpp) and the row operations (rowops.cpp).
namespace core::itemtree_detail {

// A table object of the work folder of `tables`, open.
class WorkTable : public db::Table {
public:
    WorkTable(const CalcTables& tables, std::string_view file, std::string index = {})
        : db::Table(tables.work, tables.workDatabase, std::string(file), std::move(index)) {
        open();
    }
};

// Whether the walk meets `kouNo` for the first time. An item met again, or a number outside 0 to
// 999 (a damaged file), is noted in `repeated` and must not be walked.
inline bool FirstVisit(ItemPath& path, int kouNo, std::string_view misNo, std::vector<int>& repeated) {
    if (!IsItemNo(kouNo) || path.contains(kouNo)) {
        repeated.push_back(kouNo);
        return false;
    }
    path.enter(kouNo, misNo);
    return true;
}

// A whole number stored as decimal text (the ends of a subtotal or tax range).
inline std::string WholeNumberText(long long n) {
    return std::to_string(n);
}

}  // namespace core::itemtree_detail
