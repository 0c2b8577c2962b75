/*
 * Turns the number of an input field into two status-bar texts: what to enter there, and which
 * keys act. ShowInputGuide drives it: it asks one hook whether the estimate window is browsing its
 * lines, looks up both texts and hands them to the other hook. The lookups depend on their
 * arguments alone and work without hooks. The shared state is the installed pair of hooks, which
 * setInputGuideHooks swaps; without a status-panel hook ShowInputGuide returns at once.
 */
#include "core/guidance.h"

#include <array>
#include <utility>

namespace core {
namespace {

// Indexed by the input field number.
constexpr std::array<std::string_view, 66> kGuideTexts = {
    " ",                                                                                      // 0
    "見積番号 入力（半角１２文字以内）",                                                      // 1
    "提出日 入力",                                                                            // 2
    "提出先 コード番号入力（画面選択 Ｆ １）",                                                // 3
    "提出先名（上段）入力（３２文字以内）",                                                   // 4
    "提出先名（下段）入力（３２文字以内）",                                                   // 5
    "敬称 番号入力（１…御中／２…様／３…殿／４…その他）",                                      // 6
    "見積単価の掛率（０～５００）単位％",                                                     // 7
    "単価計算時の端数処理（１…四捨五入／２…切り捨て／３…切り上げ）",                          // 8
    "担当者 コード番号入力（画面選択 Ｆ １）",                                                // 9
    "担当者名 入力（１０文字以内）",                                                          // 10
    "工事名 入力（３２文字以内）備考マスタ...Ｆ １",                                          // 11
    "工事場所 入力（３２文字以内）備考マスタ...Ｆ １",                                        // 12
    "有効期限 入力（３２文字以内）備考マスタ...Ｆ １",                                        // 13
    "備考 入力（３２文字以内）備考マスタ...Ｆ １",                                            // 14
    "印刷表題 入力（１…「御見積書」／２…「御請求書」／３…その他）",                           // 15
    "印刷表題 入力(７文字以内）",                                                             // 16
    "受注区分 入力（１…未定／２…受注／３…失注）",                                             // 17
    "労務単価 入力",                                                                          // 18
    "消費税 処理（１…自動計算する／２…自動計算しない／３…消費税込み）",                       // 19
    "メモ 入力（３２文字以内）",                                                              // 20
    "敬称 入力（３文字以内）",                                                                // 21
    "年号 入力（２文字以内）",                                                                // 22
    "",                                                                                       // 23
    "項目番号（１～９９９）入力 ※重複不可／品名入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",  // 24
    "",                                                                                       // 25
    "品名コード番号又は品番入力／項目入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",            // 26
    "品名コード番号又は品番入力／品種...HOMEキー又はＦ８／材料ガイド...Ｆ １",                // 27
    "品名／項目名　入力（４０文字以内）／項目名...Ｆ １",                                     // 28
    "数量　入力",                                                                             // 29
    "原価数量　入力",                                                                         // 30
    "単位 入力（２文字以内）／単位名...Ｆ １",                                                // 31
    "単価　入力",                                                                             // 32
    "原価　入力",                                                                             // 33
    "歩掛　入力",                                                                             // 34
    "品番　入力（半角６４文字以内）",                                                         // 35
    "品種コード　入力",                                                                       // 36
    "備考　入力(１５文字以内）",                                                              // 37
    "明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →",                       // 38
    "単価欄 文字入力（漢字６文字以内）",                                                      // 39
    "金額欄 文字入力（漢字６文字以内）",                                                      // 40
    "自社名 コード番号入力（画面選択 Ｆ １）",                                                // 41
    "発注先コード 入力（画面選択 Ｆ １）",                                                    // 42
    "雑材率　入力（０～９９９）",                                                             // 43
    "概要 入力（３２文字以内）備考マスタ...Ｆ １",                                            // 44
    "支払条件 入力（３２文字以内）備考マスタ...Ｆ １",                                        // 45
    "ＵＲＬ　入力（半角１２８文字以内）",                                                     // 46
    "画像　○：有り　　空白：無し",                                                            // 47
    "発注先　選択",                                                                           // 48
    "提出先詳細　入力画面へ",                                                                 // 49
    "消費税率（1～１００）単位％",                                                            // 50
    "消費税計算時の端数処理（１…四捨五入／２…切り捨て／３…切り上げ）",                        // 51
    "日付　入力（年/月/日, 月/日）",                                                          // 52
    "単価地域名 入力（漢字６文字以内）",                                                      // 53
    "補給率 入力",                                                                            // 54
    "備考２ 入力(半角３０文字以内）",                                                         // 55
    "ﾏｽﾀ単価 入力",                                                                           // 56
    "ﾏｽﾀ原価 入力",                                                                           // 57
    "ﾏｽﾀ歩掛 入力",                                                                           // 58
    "歩掛名称 入力(漢字１６文字以内）",                                                       // 59
    "提出先グループ コード番号入力（画面選択 Ｆ １）",                                        // 60
    "提出先グループ名 入力（３２文字以内）",                                                  // 61
    "外部コード１ 入力（半角３２文字以内）",                                                  // 62
    "外部コード２ 入力（半角１８文字以内）",                                                  // 63
    "単価区分 入力（１…単価／２…原価／３…定価）",                                             // 64
    "定価　入力",                                                                             // 65
};

constexpr std::string_view kKeyHelpDefault = "[キャンセル：Esc]";
constexpr std::string_view kKeyHelpLineSelection = "[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]";
// The down arrow differs between the two grid texts: in a cell it stores the entry, while browsing
// it adds a line, so the wrong choice would promise the user another action.
constexpr std::string_view kKeyHelpGridCell = "[登録：↑↓] [キャンセル：Esc]";
constexpr std::string_view kKeyHelpGridBrowsing = "[追加：↓] [挿入：Ins] [削除：Ctrl+Del]";

// The cells of the detail grid.
bool isGridCell(int fieldNo) {
    // Field 25 counts as a cell although its guidance text is empty. The numbers skipped between
    // the ranges (38, 41, 44, 45 and 49 to 52) are not cells. A new grid field needs its number
    // here as well as a text in kGuideTexts, or it shows the default keys.
    return (fieldNo >= 24 && fieldNo <= 37) || fieldNo == 39 || fieldNo == 40 || fieldNo == 42 ||
           fieldNo == 43 || (fieldNo >= 46 && fieldNo <= 48) || (fieldNo >= 53 && fieldNo <= 59);
}

// Being a local static, the pair is built on the first call, so it exists even when another file's
// static initialisation installs hooks. Callers get a reference to the one instance.
InputGuideHooks& hooks() {
    static InputGuideHooks installed;
    return installed;
}

}  // namespace

// The returned view points into string literals, so it stays valid for the whole run. Numbers
// below 0 or above 65 give an empty view: 66 equals the table size and is refused. Field 0 gives a
// single blank, not an empty text.
std::string_view InputGuideText(int fieldNo) {
    if (fieldNo < 0 || fieldNo >= static_cast<int>(kGuideTexts.size())) {
        return {};
    }
    return kGuideTexts[static_cast<std::size_t>(fieldNo)];
}

// Field 38 is tested first and ignores the flag, which matters for grid cells alone: field 30
// gives the browsing keys with true and the cell keys with false, while field 41 gives the default
// either way.
std::string_view InputKeyHelp(int fieldNo, bool lineNavigationBrowsing) {
    if (fieldNo == 38) {
        return kKeyHelpLineSelection;
    }
    if (isGridCell(fieldNo)) {
        return lineNavigationBrowsing ? kKeyHelpGridBrowsing : kKeyHelpGridCell;
    }
    return kKeyHelpDefault;
}

InputGuideHooks setInputGuideHooks(InputGuideHooks hooks) {
    // The parameter hides the function of the same name, hence the qualified core::hooks(). The
    // old pair is handed back whole, so a caller can restore it with a second call.
    return std::exchange(core::hooks(), std::move(hooks));
}

void ShowInputGuide(int fieldNo) {
    const InputGuideHooks& installed = hooks();
    // Tested before the browsing hook is called, so the estimate window is not asked when there is
    // nowhere to show the answer.
    if (!installed.setStatusPanel) {
        return;
    }
    // An absent browsing hook counts as not browsing; calling an empty std::function would throw.
    const bool browsing = installed.lineNavigationBrowsing && installed.lineNavigationBrowsing();
    // Both panels are written each time, even with an empty text, so that the text of the field
    // entered before is replaced.
    installed.setStatusPanel(0, std::string(InputGuideText(fieldNo)));
    installed.setStatusPanel(1, std::string(InputKeyHelp(fieldNo, browsing)));
}

}  // namespace core
