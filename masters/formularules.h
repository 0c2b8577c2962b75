#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masters/fieldrules.h"
#include "platform/db/table.h"
#include "platform/ui/messagebox.h"

// The field rules of the two formula masters, without a window: the formulas of the automatically
// calculated items "M6KIS.DB" and the composite unit-price formulas "M6FUK.DB" (syntax check, key
// filter, formula entry, pick lists, range checks, limits and guidance).
namespace masters {

// --- what both formula masters share ------------------------------------------------------------

// The letters a formula of "M6KIS.DB" may hold, and those of "M6FUK.DB". The composite formulas
// pass any letter A-V through the check but only their legend letters through the keyboard.
inline constexpr std::string_view kKisLetters = "ABCDEFGHIJKLMNOPQRSTV";
inline constexpr std::string_view kFukCheckLetters = "ABCDEFGHIJKLMNOPQRSTUV";
inline constexpr std::string_view kFukKeyLetters = "ABCDEFGHIJKLMQRSTUV";

// True when `text` breaks the formula syntax: a character outside the operators, digits and
// `letters`, unbalanced parentheses, a first character that is an operator, a closing parenthesis
// or a point, a forbidden pair of neighbours, or a division by a literal zero. `text` is upper-cased
// and not empty. Nothing is required after the last character, and the order of the parentheses
// is not examined: evaluation (core/formulas.h) reports what the check lets through.
bool FormulaHasError(std::string_view text, std::string_view letters);

// Whether a typed character may go into a formula cell: Backspace, Tab, Enter, Escape, the
// operators, digits and point, and `letters` in either case.
bool FormulaKeyAccepted(char32_t key, std::string_view letters);

// The set-text rule of a formula field: empty clears it; otherwise the text upper-cased is stored,
// unless it breaks the syntax of `letters` or is longer than the field (cutting it would make it
// another formula): then FormulaRefusal is shown and the silent abort thrown.
// "\r\n" + `label` + "入力の誤り", then what the field takes: `width` characters of `letters`,
// digits, the point, the four operators and brackets.
std::string FormulaRefusal(const std::string& label, std::string_view letters, int width);
void SetFormulaText(db::Field field, std::string_view text, std::string_view letters,
                    const std::string& label);

// --- the auto-calculated item formulas "M6KIS.DB" -----------------------------------------------

// The number of grid columns of the auto-calculated item formulas: the fields in table order.
inline constexpr int kKisColumnCount = 15;

// The pick lists of the range kind ("範 囲") and of the recalculation choice ("ｵｰﾄ").
inline constexpr std::array<std::string_view, 3> kSyuTaiPickList = {"1.ｺｰﾄﾞ", "2.材料", "3.経費"};
inline constexpr std::array<std::string_view, 3> kKeiKuPickList = {"1.再計算しない", "2.再計算する",
                                                                   "3.自動計算"};

// The value a typed text stores: 1 for an empty text, the position of a pick-list entry, else the
// text as an integer (std::runtime_error when it is none; the field's limits apply afterwards).
int PickListValue(std::string_view text, const std::array<std::string_view, 3>& list);
// The list's items as a refusal names them: "1.ｺｰﾄﾞ、2.材料、3.経費".
std::string PickListChoices(const std::array<std::string_view, 3>& list);
// The text a stored value shows: its pick-list entry for 1-3, else nothing.
std::string PickListText(const db::Field& field, const std::array<std::string_view, 3>& list);

// The range fields (開始品種 to 終了品番２), cleared when the range kind becomes 2 or 3, and those
// of them that range kind 1 requires.
inline constexpr std::array<const char*, 6> kKisRangeFields = {"fHSyuS", "fHSyuE", "fHinS1",
                                                               "fHinE1", "fHinS2", "fHinE2"};
inline constexpr std::array<const char*, 4> kKisKind1Required = {"fHSyuS", "fHSyuE", "fHinS1", "fHinE1"};

// The limits and the always required fields of "M6KIS.DB", labelled with their column titles.
std::vector<FieldRule> KisFieldRules();

// The first failing range test of a "M6KIS.DB" row of range kind 1 (empty numbers count as 0);
// nothing for other kinds.
struct RangeFailure {
    std::string message;
    ui::MessageKind kind = ui::MessageKind::Error;
    std::string field;  // where the focus goes
};
std::optional<RangeFailure> CheckKisRanges(db::Table& tblKis);

// The guidance text of a grid column of the auto-calculated item formulas (status panel 0).
std::string KisGuidance(int column);

// --- the composite unit-price formulas "M6FUK.DB" -----------------------------------------------

// The number of grid columns of the composite formulas: the fields in table order.
inline constexpr int kFukColumnCount = 6;

// The limits and the required code of "M6FUK.DB".
std::vector<FieldRule> FukFieldRules();

// The guidance text of a grid column of the composite formulas (status panel 0).
std::string FukGuidance(int column);

// The caption of the legend row of a constant: "定数＝ " and the value; "定数（未設定）" while it is
// blank.
std::string ConstantCaption(const db::Field& field);

}  // namespace masters
