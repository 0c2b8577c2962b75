/*
 * Translates a field name of the work tables into the Japanese caption used in messages, by
 * searching a fixed table compiled into the program. The table is read-only and the lookup keeps
 * no state, so calls may come in any order. Captions are not unique: "fGen" and "fGenka" both give
 * "原価金額", so a caption cannot be turned back into a field name.
 */
#include "docfiles/valuecaptions.h"

#include <array>
#include <utility>

namespace docfiles {
namespace {

using Caption = std::pair<std::string_view, std::string_view>;

// Lines, items, the header and the DOS records: the captions of the estimate window's columns
// and boxes and of the file's own totals.
constexpr std::array kCaptions = {
    Caption{"fMSu", "見積数"},
    Caption{"fGSu", "原価数"},
    Caption{"fMTan", "単価"},
    Caption{"fMGen", "原価"},
    Caption{"fKin", "金額"},
    Caption{"fGen", "原価金額"},
    Caption{"fGenka", "原価金額"},
    Caption{"fZai", "材料費"},
    Caption{"fZGen", "材料費原価"},
    Caption{"fRoumu", "労務費"},
    Caption{"fRGen", "労務費原価"},
    Caption{"fRKin", "労務費"},
    Caption{"fKeihi", "諸経費"},
    Caption{"fKGen", "諸経費原価"},
    Caption{"fKKin", "諸経費"},
    Caption{"fEKei", "その他"},
    Caption{"fEGen", "その他原価"},
    Caption{"fEKei1", "その他１"},
    Caption{"fEGen1", "その他１原価"},
    Caption{"fEKei2", "その他２"},
    Caption{"fEGen2", "その他２原価"},
    Caption{"fTa0Kin", "その他"},
    Caption{"fTa0Gen", "その他原価"},
    Caption{"fTa1Kin", "その他１"},
    Caption{"fTa1Gen", "その他１原価"},
    Caption{"fTa2Kin", "その他２"},
    Caption{"fTa2Gen", "その他２原価"},
    Caption{"fSouTan", "税込単価"},
    Caption{"fSouKin", "税込金額"},
    Caption{"fTeiTan", "定価"},
    Caption{"fTeiKin", "定価金額"},
    Caption{"fMasTan", "ﾏｽﾀ単価"},
    Caption{"fMasGen", "ﾏｽﾀ原価"},
    Caption{"fKake", "歩掛"},
    Caption{"fMKake1", "ﾏｽﾀ歩掛１"},
    Caption{"fMKake2", "ﾏｽﾀ歩掛２"},
    Caption{"fMKake3", "ﾏｽﾀ歩掛３"},
    Caption{"fMKake4", "ﾏｽﾀ歩掛４"},
    Caption{"fMKake5", "ﾏｽﾀ歩掛５"},
    Caption{"fHokyu", "補給率"},
    Caption{"fRouTan", "労務単価"},
    Caption{"fRouGen", "労務原価"},
    Caption{"fRoumu1", "労務費１"},
    Caption{"fRoumu2", "労務費２"},
    Caption{"fRoumu3", "労務費３"},
    Caption{"fRoumu4", "労務費４"},
    Caption{"fRoumu5", "労務費５"},
    Caption{"fTKin", "工事項目の金額"},
    Caption{"fTGen", "工事項目の原価金額"},
    Caption{"fTZai", "工事項目の材料費"},
    Caption{"fTZGen", "工事項目の材料費原価"},
    Caption{"fTRou", "工事項目の労務費"},
    Caption{"fTRGen", "工事項目の労務費原価"},
    Caption{"fTKei", "工事項目の諸経費"},
    Caption{"fTKGen", "工事項目の諸経費原価"},
    Caption{"fTEKei", "工事項目のその他"},
    Caption{"fTEGen", "工事項目のその他原価"},
    Caption{"fTEKei1", "工事項目のその他１"},
    Caption{"fTEGen1", "工事項目のその他１原価"},
    Caption{"fTEKei2", "工事項目のその他２"},
    Caption{"fTEGen2", "工事項目のその他２原価"},
    Caption{"fTZei", "工事項目の消費税"},
    Caption{"fTKake1", "工事項目の歩掛金額"},
    Caption{"fTKake2", "工事項目の歩掛原価"},
    Caption{"fTKakeF1", "工事項目の歩掛合計"},
    Caption{"fTKakeF2", "工事項目の歩掛原価合計"},
    Caption{"fTSouKin", "工事項目の税込金額"},
    Caption{"fTNyukin", "工事項目の入金額"},
    Caption{"fTTeiKin", "工事項目の定価金額"},
    Caption{"fZei", "消費税"},
    Caption{"fBuKin", "歩掛金額"},
    Caption{"fBuGen", "歩掛原価"},
    Caption{"fBuKin2", "歩掛合計"},
    Caption{"fBuGen2", "歩掛原価合計"},
    Caption{"fNyukin", "入金額"},
    Caption{"fZenSei", "前月請求額"},
    Caption{"fDate", "日付"},
    Caption{"fCrDate", "作成日"},
    Caption{"fEdDate", "修正日"},
    Caption{"fPrDate", "印刷日"},
};

}  // namespace

// The comparison is exact, including upper and lower case: "fZei" gives "消費税", while "fzei" falls
// through to the general word. The result is a string of its own, so the caller may keep or extend
// it.
std::string ValueCaption(std::string_view field) {
    // Searched from the top and ended at the first match; a second entry for the same field name
    // further down would have no effect.
    for (const auto& [name, caption] : kCaptions) {
        if (name == field) {
            return std::string(caption);
        }
    }
    // An unlisted or empty name is no error. A numeric field added to the tables therefore still
    // gets a readable message, but a specific one only once it has an entry above.
    return "数値";
}

}  // namespace docfiles
