/*
 * Turns a line field's name into its display label in two layers. LineFieldLabel tries the named
 * cost groups first and then a short fixed table; LineTableFieldLabel asks it first and falls back
 * on a fuller table of its own. Both compare names exactly, case included, keep no state and give
 * an empty string when nothing matches.
 */
#include "estimate/fieldlabels.h"

#include <array>
#include <utility>

namespace estimate {

std::string LineFieldLabel(std::string_view field, std::string_view bunMei1, std::string_view bunMei2) {
    const std::array<std::pair<std::string_view, std::string_view>, 2> groups = {
        {{"1", bunMei1}, {"2", bunMei2}}};
    // A group without a name is skipped, so its fields fall through to the tables below. With
    // `bunMei1` "運搬費", fEKei1 gives "運搬費" and fEGen1 "運搬費原価"; with it empty, both end as an empty
    // string here.
    for (const auto& [digit, name] : groups) {
        if (name.empty()) {
            continue;
        }
        if (field == std::string("fEKei") + std::string(digit)) {
            return std::string(name);
        }
        if (field == std::string("fEGen") + std::string(digit)) {
            return std::string(name) + "原価";
        }
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels = {{
        {"fMSu", "見積数"},
        {"fGSu", "原価数"},
        {"fMTan", "単　価"},
        {"fMGen", "原　価"},
        {"fKin", "金  額"},
        {"fTeiTan", "定　価"},
        {"fHinsyu", "品種"},
        {"fHatCD", "発注"},
    }};
    for (const auto& [name, label] : kLabels) {
        if (name == field) {
            return std::string(label);
        }
    }
    return {};
}

std::string LineTableFieldLabel(std::string_view field, std::string_view bunMei1, std::string_view bunMei2) {
    // The result here wins over the table below, so a field listed in both, such as fKin, takes
    // its text from LineFieldLabel and a new wording belongs there. An unnamed cost group comes
    // back empty and gets its generic label from the table: fEKei1 becomes "その他１".
    if (std::string label = LineFieldLabel(field, bunMei1, bunMei2); !label.empty()) {
        return label;
    }
    static constexpr std::pair<std::string_view, std::string_view> kTableLabels[] = {
        {"fKouNo", "工事項目No"},
        {"fGyoNo", "行"},
        {"fHinCD", "コード"},
        {"fGyoKu", "区"},
        {"fHinsyu", "品種"},
        {"fHinban", "品　番"},
        {"fMei", "名　　称"},
        {"fMSu", "見積数"},
        {"fGSu", "原価数"},
        {"fTani", "単位"},
        {"fKake", "歩掛"},
        {"fMTan", "単　価"},
        {"fMasTan", "ﾏｽﾀ単価"},
        {"fMGen", "原　価"},
        {"fMasGen", "ﾏｽﾀ原価"},
        {"fMKake1", "ﾏｽﾀ歩掛1"},
        {"fMKake2", "ﾏｽﾀ歩掛2"},
        {"fKin", "金  額"},
        {"fGen", "原価金額"},
        {"fZai", "材料費"},
        {"fZGen", "材料費原価"},
        {"fRoumu", "労務費"},
        {"fRGen", "労務費原価"},
        {"fKeihi", "諸経費"},
        {"fKGen", "諸経費原価"},
        {"fEKei", "その他"},
        {"fEGen", "その他原価"},
        {"fEKei1", "その他１"},
        {"fEGen1", "その他１原価"},
        {"fEKei2", "その他２"},
        {"fEGen2", "その他２原価"},
        {"fBikou", "備　　考"},
        {"fRitsu1", "率1"},
        {"fRitsu2", "率2"},
        {"fHatCD", "発注"},
        {"fHatMei", "発注先名"},
        {"fURL", "URL"},
        {"fSouTan", "税込単価"},
        {"fSouKin", "税込金額"},
        {"fDate", "日付"},
        {"fMKake3", "ﾏｽﾀ歩掛3"},
        {"fMKake4", "ﾏｽﾀ歩掛4"},
        {"fMKake5", "ﾏｽﾀ歩掛5"},
        {"fTiiki", "単価地域名"},
        {"fHokyu", "補給率"},
        {"fBikou2", "備考２"},
        {"fKaMei0", "歩掛名称"},
        {"fKaMei1", "ﾏｽﾀ歩掛名称１"},
        {"fKaMei2", "ﾏｽﾀ歩掛名称２"},
        {"fKaMei3", "ﾏｽﾀ歩掛名称３"},
        {"fKaMei4", "ﾏｽﾀ歩掛名称４"},
        {"fKaMei5", "ﾏｽﾀ歩掛名称５"},
        {"fExpCD1", "外部ｺｰﾄﾞ1"},
        {"fExpCD2", "外部ｺｰﾄﾞ2"},
        {"fTeiTan", "定　価"},
        {"fTeiKin", "定価金額"},
    };
    for (const auto& [name, label] : kTableLabels) {
        if (name == field) {
            return std::string(label);
        }
    }
    return {};
}

}  // namespace estimate
