/*
 * Turns line kinds and formula letters into Japanese display text, and writes a detail line back
 * into the item master. The text functions work on their arguments alone. SaveToItemMaster applies
 * the same code test as ItemMasterUpdateAllowed, so a caller can ask first and avoid the
 * exception. It then edits or appends the item and copies the line's fields across.
 */
#include "estimate/lineproperties.h"

#include <stdexcept>
#include <utility>

#include "core/linecode.h"
#include "estimate/rowdefaults.h"
#include "platform/db/table.h"

namespace estimate {
namespace {

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again and the loop ends.
void replaceLegendLetter(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

}  // namespace

std::string LineKindName(int gyoKu) {
    switch (gyoKu) {
        case 0:
            return "通常";
        case 1:
            return "複合単価";
        case 2:
            return "計算式";
        case 3:
            return "自動計算式";
        case 4:
            return "消費税";
        case 5:
            return "小計";
        case 6:
            return "注釈";
        case 7:
            return "単価文字";
        case 8:
            return "工事項目名";
        case 11:
            return "入金";
        default:
            return {};
    }
}

std::string CalcFormulaLegend(std::string_view formula, int kake1) {
    std::string text(formula);
    if (text.empty()) {
        return text;
    }
    replaceLegendLetter(text, "A", "単価");
    replaceLegendLetter(text, "B", "原価");
    replaceLegendLetter(text, "V", "定価");
    static constexpr const char* kFactorLetters[] = {"C", "D", "Q", "R", "S"};
    // T becomes a factor letter before the table below runs: with kake1 = 3 it turns into Q and
    // then into 歩3. Outside 1..5 the T stays as it is.
    if (text.find('T') != std::string::npos && kake1 >= 1 && kake1 <= 5) {
        replaceLegendLetter(text, "T", kFactorLetters[kake1 - 1]);
    }
    static constexpr std::pair<const char*, const char*> kLetters[] = {
        {"C", "歩1"},          {"D", "歩2"},        {"Q", "歩3"},        {"R", "歩4"},
        {"S", "歩5"},          {"E", "労A"},        {"F", "労B"},        {"G", "労C"},
        {"H", "労D"},          {"I", "労E"},        {"J", "単価率"},     {"K", "見積計"},
        {"L", "原価計"},       {"M", "歩計(見積)"}, {"N", "歩計(原価)"}, {"O", "数量計(見積)"},
        {"P", "数量計(原価)"},
    };
    for (const auto& [letter, name] : kLetters) {
        replaceLegendLetter(text, letter, name);
    }
    return text;
}

bool ItemMasterUpdateAllowed(std::string_view code) {
    const std::optional<int> number = core::ReadCode(code);
    return number && core::IsItemCode(*number);
}

void SaveToItemMaster(db::Table& line, const core::ItemMasterTables& items) {
    const std::optional<int> code = core::ReadCode(line.field("fHinCD"));
    if (!code || !core::IsItemCode(*code)) {
        throw std::runtime_error("品ｺｰﾄﾞ '" + line.field("fHinCD").asString() +
                                 "' は品名ﾏｽﾀに登録できません");
    }
    db::Table item(items.session, items.database, "M8HINMEI.DB");
    item.open();
    if (item.findKey({db::Value(*code)})) {
        item.edit();
    } else {
        item.append();
        item.field("fCD").setInteger(*code);
    }
    const auto copy = [&](const char* to, const char* from) {
        const db::Field source = line.field(from);
        const db::Field target = item.field(to);
        // A null number is stored as 0, while a null text is copied as null.
        if (source.isNull() && target.category() != db::FieldCategory::Text) {
            target.setInteger(0);
        } else {
            target.setValue(source.value());
        }
    };
    copy("fMei", "fMei");
    copy("fTani", "fTani");
    copy("fTanka", "fMasTan");
    copy("fGenka", "fMasGen");
    for (int k = 1; k <= 5; ++k) {
        copy(("fKake" + std::to_string(k)).c_str(), ("fMKake" + std::to_string(k)).c_str());
    }
    copy("fHinsyu", "fHinsyu");
    copy("fHinban", "fHinban");
    copy("fURL", "fURL");
    copy("fHokyu", "fHokyu");
    copy("fRi1", "fRitsu1");
    copy("fRi2", "fRitsu2");
    copy("fExpCD1", "fExpCD1");
    copy("fExpCD2", "fExpCD2");
    copy("fTiiki", "fTiiki");
    ZeroNullNumbers(item);
    // Cleared after the zero fill, so that fill cannot put a number back into it.
    item.field("fColor").clear();
    item.post();
}

}  // namespace estimate
