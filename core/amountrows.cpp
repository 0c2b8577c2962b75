#include "core/amountrows.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/tfrmdbm.h"
#include "platform/db/errors.h"

namespace core {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

CalcTables CalcTablesOf(TFrmDbm& dbm) {
    return {dbm.Session0, std::string(kAliasIni), dbm.Session1, std::string(kAliasTbl)};
}

std::optional<int> LinkedItemNo(std::string_view code) {
    code = trimmed(code);
    if (code.empty()) {
        return std::nullopt;
    }
    long long n = 0;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), n);
    if (ec != std::errc() || end != code.data() + code.size() || n < 1 || n > 999) {
        return std::nullopt;
    }
    return static_cast<int>(n);
}

std::optional<int> LinkedItemNo(const db::Field& code) {
    if (code.isNull()) {
        return std::nullopt;
    }
    return LinkedItemNo(code.asString());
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

AmountColumns::AmountColumns(db::Table& table, std::string_view firstField)
    : table_(&table), first_(table.field(firstField).index()) {}

void ItemPath::enter(int kouNo, std::string_view misNo) {
    const std::string where = "見積 " + std::string(misNo) + " の工事項目 " + std::to_string(kouNo);
    if (kouNo < 0 || kouNo > 999) {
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
