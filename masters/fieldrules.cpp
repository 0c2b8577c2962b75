#include "masters/fieldrules.h"

#include <cstdint>
#include <stdexcept>

#include "platform/db/errors.h"
#include "platform/db/tabledef.h"
#include "platform/text/ascii.h"

namespace masters {

std::string RecordCountText(int count) {
    return "登録件数 " + std::to_string(count) + " 件";
}

namespace {

void checkRange(const FieldRule& rule, db::Field field) {
    if (field.isNull()) {
        return;
    }
    const std::int64_t v = field.asLargeInt();
    if (v >= rule.min && v <= rule.max) {
        return;
    }
    if (rule.min == std::numeric_limits<int>::min()) {
        throw std::runtime_error(rule.label + " には " + std::to_string(rule.max) +
                                 " 以下の値を入力してください。");
    }
    throw std::runtime_error(rule.label + " には " + std::to_string(rule.min) + "～" +
                             std::to_string(rule.max) + " の値を入力してください。");
}

}  // namespace

void InstallFieldRules(db::Table& table, const std::vector<FieldRule>& rules) {
    for (const FieldRule& rule : rules) {
        table.fieldEvents(rule.field).onValidate = [rule](db::Field field) { checkRange(rule, field); };
    }
}

void CheckRequiredFields(db::Table& table, const std::vector<FieldRule>& rules) {
    const db::TableDef& def = table.definition();
    const auto isKey = [&def](const std::string& field) {
        for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(def.fields.size()); ++i) {
            if (text::equalsNoCase(def.fields[static_cast<std::size_t>(i)].name, field)) {
                return true;
            }
        }
        return false;
    };
    for (const FieldRule& rule : rules) {
        if ((rule.required || isKey(rule.field)) && table.field(rule.field).isNull()) {
            throw db::FieldRefusal(rule.label + " を入力してください。", rule.field);
        }
    }
}

void PostTypedRow(db::Table& table) {
    if (table.active() &&
        (table.state() == db::TableState::Edit || table.state() == db::TableState::Insert)) {
        if (table.modified()) {
            table.post();
        } else {
            table.cancel();
        }
    }
}

}  // namespace masters
