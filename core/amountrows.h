#pragma once

#include <bitset>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/linecode.h"
#include "platform/db/field.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

// Row access shared by the item totals (totals.h) and the whole-estimate recalculation
// (recalc.h): where their tables are, how a line's texts read as numbers, which lines are link
// lines, the fourteen amount columns by position, and the guard that keeps a damaged item tree
// from being walked without end.
namespace core {

class TFrmDbm;

// Where the calculations find their tables: the work folder's estimate tables and settings
// record, and the master folder's formulas and item categories, each through a session and an
// alias (or a folder path). The calculations open table objects of their own on them, so that no
// caller's cursor, range or edit is moved.
// The name messages give the estimate of a key (its window's caption); none: the key itself.
using EstimateNames = std::function<std::string(std::string_view key)>;
std::string NameOf(const EstimateNames& names, std::string_view key);

struct CalcTables {
    db::Session& work;
    std::string workDatabase;  // "ZOLTINI6"
    db::Session& masters;
    std::string masterDatabase;  // "ZOLTTBL6"
    EstimateNames estimateName{};
};

// The data module's sessions and aliases.
CalcTables CalcTablesOf(TFrmDbm& dbm);

// A damaged item tree: a parent chain or a walk of link lines that comes back to an item it has
// already passed. Nothing has been changed when it reaches the caller (the call's transaction is
// rolled back).
class ItemTreeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number field, or a text field holding a number: blank reads 0; a text that is no number
// throws db::Error naming the field.
double NumberOf(const db::Field& field);
// The same read as a whole number (the line numbers of a subtotal or tax range).
int WholeNumberOf(const db::Field& field);

// The fourteen amount columns of a table, found from the first column's name; the other thirteen
// are the next thirteen fields.
class AmountColumns {
public:
    AmountColumns(db::Table& table, std::string_view firstField);
    db::Field operator[](int i) const { return table_->field(first_ + i); }

private:
    db::Table* table_;
    int first_;
};

// Items already passed on one climb or walk of the item tree (items 0 to 999). enter() throws
// ItemTreeError when `kouNo` was passed before, or lies outside 0 to 999; its message names the
// estimate by `estimate`, best its caption.
class ItemPath {
public:
    void enter(int kouNo, std::string_view estimate);
    void leave(int kouNo) { passed_.reset(static_cast<std::size_t>(kouNo)); }
    bool contains(int kouNo) const {
        return IsItemNo(kouNo) && passed_.test(static_cast<std::size_t>(kouNo));
    }

private:
    std::bitset<kItemNoCount> passed_;
};

// A table object opened on first use; reopened when a session closed it in between.
void EnsureOpen(db::Table& table);

// Cancels the edit or insert that a failed calculation left pending on its own table objects and
// lifts their ranges, so that the rollback of its transaction is all that remains of it and the
// next call finds every row.
void ResetAfterFailure(std::initializer_list<db::Table*> tables);

}  // namespace core
