#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "masters/fieldrules.h"
#include "platform/db/table.h"

// The field rules of the customers "M8TIS.DB" and their groups "M8GRP.DB", without a window: the
// limits and required fields, the texts of the rounding field, the default per cent and the
// guidance of each field.
namespace masters {

// The per cent `fTRitsu` of a new customer, and what a blank entry stores.
inline constexpr int kDefaultTRitsu = 100;

// コード 1-9999 (required), 単価率 0-300, 端数処理 1-3, 印刷表題No 0-255, グループ 0-999.
const std::vector<FieldRule>& CustomerFieldRules();
// The group code: at most 999 (required).
const std::vector<FieldRule>& GroupFieldRules();

// The display text of the rounding field `fHasu`: "１ 四捨五入", "２ 切り捨て", "３ 切り上げ"; any
// other value and a blank field show nothing.
std::string HasuText(const db::Field& field);
// Entry of `fHasu`: "" and "１ 四捨五入" store 1, "２ 切り捨て" 2, "３ 切り上げ" 3; any other text
// is taken as an integer. Throws std::runtime_error for a text that is no integer.
void SetHasuText(const db::Field& field, std::string_view text);
// Entry of `fTRitsu`: "" stores 100, any other text is taken as an integer (throws as above).
void SetTRitsuText(const db::Field& field, std::string_view text);

// Sets the field rules and the text events of `fHasu` and `fTRitsu` on a customer table object,
// and the field rules on a group table object.
void InstallCustomerFieldEvents(db::Table& tis);
void InstallGroupFieldEvents(db::Table& grp);

// Before a customer row posts: throws for a blank required field; a blank group code becomes 0,
// the customers without a group.
void PrepareCustomerPost(db::Table& tis);

// The guidance of a customer field and of a group field, by the field's position in its table;
// empty for positions without one.
std::string CustomerGuidance(int fieldIndex);
std::string GroupGuidance(int fieldIndex);

}  // namespace masters
