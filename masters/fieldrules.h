#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/table.h"

// What every master dialog applies to its table object, without a window: the limits and required
// fields of its numeric fields, the record count text and the posting of a typed row before its
// table is left.
namespace masters {

// "登録件数 " + count + " 件": the record count every master dialog shows.
std::string RecordCountText(int count);

// The limits of one numeric field of a master table. A stored value outside them is refused when it
// is typed; a required field left blank is refused when the row is posted. Both refusals throw
// std::runtime_error with a message that names the field by its label, which the application's
// error handler shows; the row stays in edit.
struct FieldRule {
    std::string field;
    std::string label;
    int min = std::numeric_limits<int>::min();  // the lowest value: no lower limit
    int max = std::numeric_limits<int>::max();
    bool required = false;
    // A coded field's values with their meanings, "1 (四捨五入)、2 (切り捨て)、3 (切り上げ)":
    // a refusal lists them. Empty: the range is named.
    std::string choices;
    // A field of real numbers: no range, decimals allowed.
    bool decimal = false;
};

// What the field takes, as the second line of a refusal: the choices of a coded field, else whole
// numbers within the rule's range (the stored type's range where the rule sets none), or a number
// for a real field.
std::string AllowedText(const FieldRule& rule, const db::Field& field);
// Sets a typed text into the field as the table converts it; a text that is no value of the
// field, or lies beyond the stored type, is refused with the table's message and then what the
// field takes.
void SetRuleText(const FieldRule& rule, const db::Field& field, std::string_view text);

// Leaving a table (a page changed, a view switched): a row typed but not yet posted is posted (a
// refusal throws, the row stays in edit); an untouched new or edited row is dropped.
void PostTypedRow(db::Table& table);

// Sets the rules' validate and set-text events on the table object (replacing handlers the fields
// had): a refused value says what the field takes.
void InstallFieldRules(db::Table& table, const std::vector<FieldRule>& rules);
// Throws for the first required field of the current row (or edit buffer) that is blank. A field
// of the table's primary key is always required: no row is stored without its code, even where
// the rule leaves the code optional for typing.
void CheckRequiredFields(db::Table& table, const std::vector<FieldRule>& rules);

}  // namespace masters
