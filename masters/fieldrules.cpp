/*
 * Turns a list of FieldRule entries into checks on a table object. InstallFieldRules hangs two
 * handlers on each ruled field: one converts typed text and explains a failed conversion, the
 * other holds the value to the rule's limits. Blank values pass the range check, so
 * CheckRequiredFields has to run before a row is posted to catch them. PostTypedRow settles an
 * open edit when its table is about to be left.
 */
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

// A null field passes here, since blanks are left to CheckRequiredFields, and so does a decimal
// rule, which has no range. Both limits are inclusive: with 1 and 3, a 3 is kept and a 4 throws.
void checkRange(const FieldRule& rule, db::Field field) {
    if (field.isNull() || rule.decimal) {
        return;
    }
    const std::int64_t v = field.asLargeInt();
    if (v >= rule.min && v <= rule.max) {
        return;
    }
    // A coded field also lists what its codes mean.
    const std::string choices = rule.choices.empty() ? std::string() : "\r\n" + AllowedText(rule, field);
    if (rule.min == std::numeric_limits<int>::min()) {
        throw std::runtime_error(rule.label + " には " + std::to_string(rule.max) +
                                 " 以下の値を入力してください。" + choices);
    }
    throw std::runtime_error(rule.label + " には " + std::to_string(rule.min) + "～" +
                             std::to_string(rule.max) + " の値を入力してください。" + choices);
}

}  // namespace

std::string AllowedText(const FieldRule& rule, const db::Field& field) {
    if (!rule.choices.empty()) {
        return rule.label + " は " + rule.choices + " のいずれかを入力してください。";
    }
    if (rule.decimal || field.category() == db::FieldCategory::Float) {
        return rule.label + " は数値で入力してください（小数も入力できます）。";
    }
    const bool noLow = rule.min == std::numeric_limits<int>::min();
    if (noLow && rule.max != std::numeric_limits<int>::max()) {
        return rule.label + " は " + std::to_string(rule.max) + " 以下の整数で入力してください。";
    }
    const bool small = field.type() == db::FieldType::Int16;
    // A limit the rule leaves open is filled from the stored type, so a minimum of 0 without a
    // maximum on an Int16 field reads 0～32767.
    const std::int64_t low = !noLow ? rule.min : small ? INT16_MIN : INT32_MIN;
    const std::int64_t high = rule.max != std::numeric_limits<int>::max() ? rule.max
                              : small                                     ? INT16_MAX
                                                                          : INT32_MAX;
    return rule.label + " は " + std::to_string(low) + "～" + std::to_string(high) +
           " の整数で入力してください。";
}

void SetRuleText(const FieldRule& rule, const db::Field& field, std::string_view text) {
    try {
        field.setString(std::string(text));
    } catch (const db::FieldValueError& e) {
        // The rethrow keeps the type and the field, so a caller catching FieldValueError can still
        // tell which field was refused.
        throw db::FieldValueError(std::string(e.what()) + "\r\n" + AllowedText(rule, field), e.field());
    }
}

void InstallFieldRules(db::Table& table, const std::vector<FieldRule>& rules) {
    for (const FieldRule& rule : rules) {
        db::FieldEvents& events = table.fieldEvents(rule.field);
        // The lambdas copy the rule, so the events stay valid after the caller's vector is gone.
        events.onValidate = [rule](db::Field field) { checkRange(rule, field); };
        events.onSetText = [rule](db::Field field, std::string_view text) { SetRuleText(rule, field, text); };
    }
}

void CheckRequiredFields(db::Table& table, const std::vector<FieldRule>& rules) {
    const db::TableDef& def = table.definition();
    const auto isKey = [&def](const std::string& field) {
        // The key is the first keyFieldCount fields of the definition; the second bound stops the
        // loop when fewer fields are defined.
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
