/*
 * Holds the field rules, text conversions and guidance for the customer and group masters. The
 * Install functions attach the rules to a table and, for customers, route the text of fHasu and
 * fTRitsu through the converters here. PrepareCustomerPost then checks and completes a row before
 * it is stored. The rule lists are also the source of the hint in the error for a typed text that
 * is no number.
 */
#include "masters/customerrules.h"

#include <array>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/text/format.h"

namespace masters {

namespace {

// The order matters: the text for stored value v stands at index v - 1, and SetHasuText relies on
// the same positions.
constexpr std::array<const char*, 3> kHasuTexts{"１ 四捨五入", "２ 切り捨て", "３ 切り上げ"};

// A typed number of a customer field; a text that is none says what the field takes.
int integerText(std::string_view text, const db::Field& field) {
    const std::optional<int> v = text::parseInt(text);
    if (!v) {
        std::string allowed;
        // A field without a rule leaves the hint empty, and the message then ends after its first
        // sentence.
        for (const FieldRule& rule : CustomerFieldRules()) {
            if (rule.field == field.name()) {
                allowed = "\r\n" + AllowedText(rule, field);
            }
        }
        throw std::runtime_error("'" + std::string(text) + "' は有効な整数値ではありません。" + allowed);
    }
    return *v;
}

}  // namespace

const std::vector<FieldRule>& CustomerFieldRules() {
    // Built once on the first call, so the returned reference stays valid for callers that keep
    // it.
    static const std::vector<FieldRule> rules{
        {"fTeiCD", "コード", 1, 9999, true},
        {"fTRitsu", "単価率", 0, 300, false},
        {"fHasu", "端数処理", 1, 3, false, "1 (四捨五入)、2 (切り捨て)、3 (切り上げ)"},
        {"fPNo", "印刷表題No", 0, 255, false},
        {"fCD2", "グループ", 0, 999, false},
    };
    return rules;
}

const std::vector<FieldRule>& GroupFieldRules() {
    static const std::vector<FieldRule> rules{
        {"fCD", "コード", std::numeric_limits<int>::min(), 999, true},
    };
    return rules;
}

std::string HasuText(const db::Field& field) {
    if (field.isNull()) {
        return {};
    }
    const int v = field.asInteger();
    // A stored 2 shows the text at index 1; a value outside 1 to 3 shows as empty, and the test
    // also guards the array access.
    return v >= 1 && v <= 3 ? kHasuTexts[static_cast<std::size_t>(v - 1)] : std::string();
}

// Accepts what HasuText displays, so an unchanged cell converts back to the same number. Clearing
// the cell stores 1, and any other text must parse as an integer: "3" stores 3, "abc" throws.
void SetHasuText(const db::Field& field, std::string_view text) {
    if (text.empty() || text == kHasuTexts[0]) {
        field.setInteger(1);
    } else if (text == kHasuTexts[1]) {
        field.setInteger(2);
    } else if (text == kHasuTexts[2]) {
        field.setInteger(3);
    } else {
        field.setInteger(integerText(text, field));
    }
}

void SetTRitsuText(const db::Field& field, std::string_view text) {
    field.setInteger(text.empty() ? kDefaultTRitsu : integerText(text, field));
}

void InstallCustomerFieldEvents(db::Table& tis) {
    InstallFieldRules(tis, CustomerFieldRules());
    // The flag argument is ignored, so the same text is supplied whatever its value.
    tis.fieldEvents("fHasu").onGetText = [](db::Field f, std::string& text, bool) { text = HasuText(f); };
    tis.fieldEvents("fHasu").onSetText = [](db::Field f, std::string_view text) { SetHasuText(f, text); };
    tis.fieldEvents("fTRitsu").onSetText = [](db::Field f, std::string_view text) { SetTRitsuText(f, text); };
}

void InstallGroupFieldEvents(db::Table& grp) {
    InstallFieldRules(grp, GroupFieldRules());
}

void PrepareCustomerPost(db::Table& tis) {
    CheckRequiredFields(tis, CustomerFieldRules());
    // A row without a group is stored with 0, the lowest value the fCD2 rule lists, instead of
    // null.
    if (tis.field("fCD2").isNull()) {
        tis.field("fCD2").setInteger(0);
    }
}

// Index 10 has no text of its own and, like any index outside the list, gives an empty string.
std::string CustomerGuidance(int fieldIndex) {
    switch (fieldIndex) {
        case 0:
            return "得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）";
        case 1:
            return "提出先名（上）入力（全角３２文字以内）";
        case 2:
            return "提出先名（下）入力（全角３２文字以内）";
        case 3:
            return "住所１ 入力（全角３２文字以内）";
        case 4:
            return "住所２ 入力（全角３２文字以内）";
        case 5:
            return "電話１ 入力（半角１５文字以内）";
        case 6:
            return "電話２ 入力（半角１５文字以内）";
        case 7:
            return "郵便番号 入力（999-9999）";
        case 8:
            return "単価率 入力（０～３００）％";
        case 9:
            return "単価率 計算時の端数処理（１‥四捨五入／２‥切り捨て／３‥切り上げ）";
        case 11:
            return "グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）";
        default:
            return {};
    }
}

std::string GroupGuidance(int fieldIndex) {
    switch (fieldIndex) {
        case 0:
            return "グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）";
        case 1:
            return "グループ名 入力（全角３２文字以内）";
        default:
            return {};
    }
}

}  // namespace masters
