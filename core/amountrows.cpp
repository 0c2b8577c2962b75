/*
 * Helpers for calculations that read estimate rows. Fields are turned into numbers, and amount
 * columns are reached by their position after one lookup by name. ItemPath stops a walk that meets
 * an item still on its path, while the table helpers open cursors on demand and clear them after a
 * failure.
 */
#include "core/amountrows.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/linecode.h"
#include "core/tfrmdbm.h"
#include "platform/db/errors.h"

namespace core {

CalcTables CalcTablesOf(TFrmDbm& dbm) {
    return {dbm.Session0, std::string(kAliasIni), dbm.Session1, std::string(kAliasTbl)};
}

std::string NameOf(const EstimateNames& names, std::string_view key) {
    return names ? names(key) : std::string(key);
}

double NumberOf(const db::Field& field) {
    return field.asFloat();
}

int WholeNumberOf(const db::Field& field) {
    const double v = field.asFloat();
    // A range end far outside any line number behaves like the nearest representable one.
    if (!(v > std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (!(v < std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(std::trunc(v));
}

// Keeps a pointer and one index, so the table must outlive this object.
AmountColumns::AmountColumns(db::Table& table, std::string_view firstField)
    : table_(&table), first_(table.field(firstField).index()) {}

void ItemPath::enter(int kouNo, std::string_view estimate) {
    const std::string where = "見積 " + std::string(estimate) + " の工事項目 " + std::to_string(kouNo);
    // Must precede the bit test, which throws std::out_of_range for an index beyond the set.
    if (!IsItemNo(kouNo)) {
        throw ItemTreeError(where + " は工事項目番号の範囲外です。見積書が壊れています。");
    }
    if (passed_.test(static_cast<std::size_t>(kouNo))) {
        throw ItemTreeError(where +
                            " は自身の下位項目から参照されています（項目の親子関係が循環しています）。"
                            "見積書が壊れています。");
    }
    passed_.set(static_cast<std::size_t>(kouNo));
}

void EnsureOpen(db::Table& table) {
    if (!table.active()) {
        table.open();
    }
}

void ResetAfterFailure(std::initializer_list<db::Table*> tables) {
    for (db::Table* t : tables) {
        if (!t->active()) {
            continue;
        }
        if (t->state() == db::TableState::Edit || t->state() == db::TableState::Insert) {
            t->cancel();
        }
        if (t->hasRange()) {
            t->cancelRange();
        }
    }
}

}  // namespace core
