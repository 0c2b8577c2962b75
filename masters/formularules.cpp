/*
 * Checks and stores formula text, and holds the field rules, range checks and guidance of the two
 * formula tables. FormulaKeyAccepted screens single keys; SetFormulaText then upper-cases the
 * whole text, has FormulaHasError judge it and stores it if it also fits the field. The caller
 * passes in the allowed letters, so the same checks serve different letter sets. CheckKisRanges
 * compares fields with each other, which a single field's rule can't do.
 */
#include "masters/formularules.h"

#include <cstdint>
#include <stdexcept>

#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"

namespace masters {

// --- formula texts ------------------------------------------------------------------------------

namespace {

bool isFormulaUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// Whether `next` may follow `c` in a formula (c is a character the first rule let through).
bool pairAllowed(char c, char next) {
    // Multiplication must be written out: 2A, A(B and )( are all refused. A minus may follow (, *
    // or /, so A*-B passes while A+-B does not.
    switch (c) {
        case '(':
            return !isOneOf(next, ")*+./");
        case ')':
            return !isOneOf(next, "(.") && !text::isDigit(next) && !isFormulaUpper(next);
        case '*':
        case '/':
            return !isOneOf(next, ")*/");
        case '+':
        case '-':
            return !isOneOf(next, ")*+-./");
        case '.':
            return text::isDigit(next);
        default:
            if (text::isDigit(c)) {
                return next != '(' && !isFormulaUpper(next);
            }
            // a letter
            return !isOneOf(next, "(.") && !text::isDigit(next) && !isFormulaUpper(next);
    }
}

}  // namespace

// The character test runs first because pairAllowed relies on each character being a known one.
// Letters match in upper case only, so the caller must upper-case the text beforehand.
bool FormulaHasError(std::string_view text, std::string_view letters) {
    if (text.empty()) {
        return true;
    }
    int depth = 0;
    for (char c : text) {
        if (!isOneOf(c, "()*+-./") && !text::isDigit(c) && !(isFormulaUpper(c) && isOneOf(c, letters))) {
            return true;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
    if (depth != 0) {
        return true;
    }
    // A leading minus is refused too: -A fails, but (-A) passes.
    if (isOneOf(text.front(), ")*+-./")) {
        return true;
    }
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (!pairAllowed(text[i], text[i + 1])) {
            return true;
        }
    }
    // Only the first "/0" counts; a later digit 1-9 anywhere makes the divisor non-zero to the
    // check (A/0.5, A/05), evaluation warns about what slips through (A/0+1).
    if (const std::size_t slash = text.find("/0"); slash != std::string_view::npos) {
        const std::string_view rest = text.substr(slash + 1);
        // For A/0 the text after the slash is 0, without a digit from 1 to 9, so it is refused.
        return rest.find_first_of("123456789") == std::string_view::npos;
    }
    return false;
}

bool FormulaKeyAccepted(char32_t key, std::string_view letters) {
    // Backspace, Tab, Enter, line feed and Esc must get through, or the cell could not be
    // corrected or left by keyboard.
    if (key == U'\b' || key == U'\t' || key == U'\r' || key == U'\n' || key == 0x1b) {
        return true;
    }
    // This has to come before the cast to char, which could cut a wide character down to an
    // accepted one.
    if (key > 0x7f) {
        return false;
    }
    auto c = static_cast<char>(key);
    if (isOneOf(c, "()*+-./") || text::isDigit(c)) {
        return true;
    }
    // Lower-case letters are let through because SetFormulaText turns them into upper case on
    // entry.
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return isFormulaUpper(c) && isOneOf(c, letters);
}

std::string FormulaRefusal(const std::string& label, std::string_view letters, int width) {
    std::string named;
    for (const char letter : letters) {
        named += (named.empty() ? "" : " ") + std::string(1, letter);
    }
    return "\r\n" + label + "入力の誤り\r\n" + label + "は " + std::to_string(width) + " 文字までの式で、" +
           named + "、数字、小数点、+ - * /、( ) が使えます。";
}

void SetFormulaText(db::Field field, std::string_view text, std::string_view letters,
                    const std::string& label) {
    // A blank formula clears the field; FormulaHasError would call it an error.
    if (text.empty()) {
        field.clear();
        return;
    }
    const std::string formula = text::upperAscii(text);
    if (FormulaHasError(formula, letters) ||
        text::sjisWidth(formula) > static_cast<std::size_t>(field.size())) {
        ui::messageBox(FormulaRefusal(label, letters, field.size()), ui::MessageKind::Error);
        throw ui::Abort();
    }
    field.setString(formula);
}

// --- the auto-calculated item formulas ----------------------------------------------------------

int PickListValue(std::string_view text, const std::array<std::string_view, 3>& list) {
    if (text.empty()) {
        return 1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (text == list[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    // Numbers are returned without a range check: 7 comes back as 7, and it is the field's rule,
    // such as 1-3 for fSyuTai, that refuses it.
    if (const std::optional<int> value = text::parseInt(text)) {
        return *value;
    }
    throw std::runtime_error("'" + std::string(text) + "' は有効な整数値ではありません\r\n" +
                             PickListChoices(list) + " のいずれかを入力してください。");
}

std::string PickListChoices(const std::array<std::string_view, 3>& list) {
    std::string choices;
    for (const std::string_view item : list) {
        choices += (choices.empty() ? "" : "、") + std::string(item);
    }
    return choices;
}

std::string PickListText(const db::Field& field, const std::array<std::string_view, 3>& list) {
    if (field.isNull()) {
        return {};
    }
    const int value = field.asInteger();
    return value >= 1 && value <= 3 ? std::string(list[static_cast<std::size_t>(value - 1)]) : std::string();
}

// CheckRequiredFields goes through a rule list in order, so the first blank required field here is
// the one reported. Entries that end after the maximum are optional unless they belong to the
// table's key.
std::vector<FieldRule> KisFieldRules() {
    return {
        {"fCD1", "品 種", 100, 9999, true},
        {"fCD2", "品 番", 1001, 90999, true},
        {"fSyuTai", "範 囲", 1, 3, true, PickListChoices(kSyuTaiPickList)},
        {"fHSyuS", "開始品種", 100, 9999},
        {"fHSyuE", "終了品種", 100, 9999},
        {"fHinS1", "開始品番１", 1001, 90999},
        {"fHinE1", "終了品番１", 1001, 90999},
        {"fHinS2", "開始品番２", 1001, 90999},
        {"fHinE2", "終了品番２", 1001, 90999},
        {"fMaru1", "桁", 0, 9},
        {"fMaru2", "桁", 0, 9},
        {"fKeiKu", "ｵｰﾄ", 1, 3, true, PickListChoices(kKeiKuPickList)},
    };
}

std::optional<RangeFailure> CheckKisRanges(db::Table& tblKis) {
    if (tblKis.field("fSyuTai").asInteger() != 1) {
        return std::nullopt;
    }
    auto number = [&tblKis](const char* name) {
        const db::Field field = tblKis.field(name);
        // A blank counts as 0. Start 200 with a blank end fails, as 0 is below 200; two blanks
        // pass, and so does a blank start with an end of 300.
        return field.isNull() ? std::int64_t{0} : field.asLargeInt();
    };
    if (number("fHSyuE") < number("fHSyuS")) {
        return RangeFailure{"\r\n品種範囲の誤り", ui::MessageKind::Error, "fHSyuS"};
    }
    if (number("fHinE1") < number("fHinS1")) {
        return RangeFailure{"\r\n品番１範囲の誤り", ui::MessageKind::Error, "fHinS1"};
    }
    if (number("fHinE2") < number("fHinS2")) {
        return RangeFailure{"\r\n品番２範囲の誤り", ui::MessageKind::Error, "fHinS2"};
    }
    // The comparison above lets a blank start through as 0, so this case needs its own test.
    if (!tblKis.field("fHinE2").isNull() && tblKis.field("fHinS2").isNull()) {
        return RangeFailure{"\r\n開始品番２を入力してください", ui::MessageKind::Warning, "fHinS2"};
    }
    return std::nullopt;
}

std::string KisGuidance(int column) {
    // Texts are looked up by column position, so their order must follow the columns. If
    // kKisColumnCount grows without a new text, the last entry is a null pointer, from which no
    // std::string can be built.
    static const std::array<const char*, kKisColumnCount> texts = {
        "品種ｺｰﾄﾞ番号(100-9999)入力",
        "品名ｺｰﾄﾞ番号(1001-90999)入力",
        "計算式名称 入力（全角７文字以内）",
        "計算範囲の設定: 1...ｺｰﾄﾞ範囲/ 2...材料/ 3...経費（労務費含む）",
        "計算対照範囲の 開始 品種ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 終了 品種ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力",
        "計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力",
        "単価計算式 入力（半角２６文字以内）",
        "単価 四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）",
        "原価 計算式 入力（半角２６文字以内）",
        "原価 四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）",
        "再計算時の処理 1...再計算しない/ 2...再計算する/ 3...自動計算",
    };
    return column >= 0 && column < kKisColumnCount ? texts[static_cast<std::size_t>(column)] : "";
}

// --- the composite unit-price formulas ----------------------------------------------------------

std::vector<FieldRule> FukFieldRules() {
    // The rounding fields are optional: a blank passes the range check, and 0 is a value of its
    // own.
    return {{"fCD", "ｺｰﾄﾞ", 1, 9999, true}, {"fMaru1", "ﾏﾙﾒ桁", 0, 9}, {"fMaru2", "ﾏﾙﾒ桁", 0, 9}};
}

std::string FukGuidance(int column) {
    static const std::array<const char*, kFukColumnCount> texts = {
        "複合単価式 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）",
        "複合単価計算式名称 入力（全角１０文字以内）",
        "複合単価計算式 入力（半角５０文字以内）",
        "複合原価計算式 入力（半角５０文字以内）",
        "単価 四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）",
        "原価 四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）",
    };
    return column >= 0 && column < kFukColumnCount ? texts[static_cast<std::size_t>(column)] : "";
}

// A stored 0 counts as set and is shown with its value; just null reads as not set.
std::string ConstantCaption(const db::Field& field) {
    // A blank constant still names its row, which otherwise read as an unused letter.
    return field.isNull() ? std::string("定数（未設定）") : "定数＝ " + text::floatToStr(field.asFloat());
}

}  // namespace masters
