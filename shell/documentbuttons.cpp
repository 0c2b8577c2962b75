/*
 * Ties each document button of the main window to the estimate window command it runs, the sender
 * passed along and the condition under which it acts. The table is constant data private to this
 * file, reached through two accessors: one hands out the whole table as a span, the other searches
 * it by button name. Nothing is run or tested here; the condition is only stored for the caller to
 * check.
 */
#include "shell/documentbuttons.h"

#include <algorithm>
#include <iterator>

namespace shell {
namespace {

using B = ButtonWhen;

// An empty sender passes the button itself: SpSave runs Save1 as its own sender, while SpPrt
// passes the menu item PrintSetup1. Button names must stay unique, because the lookup stops at the
// first match.
constexpr DocumentButton kDocumentButtons[] = {
    // 標準のﾎﾞﾀﾝ
    {"SpSave", "Save1", "", B::Always},
    {"SpMail", "Send1", "", B::Always},
    {"SpPrt", "PrintSetup1", "PrintSetup1", B::Always},
    // 階層移動
    {"SpUekai", "MnUeKai", "", B::Always},
    {"SpSitakai", "MnSitaKai", "", B::Always},
    {"SpHaba", "MnYokoMax", "", B::Always},
    {"SpKin", "K6", "", B::Always},
    {"SpKinSet", "MnKin", "", B::Always},
    // The window's own 再計算 item as sender: the options dialog appears as from its menu.
    {"SpSai", "K11", "K11", B::Always},
    {"SpDEdit", "MnDEdit", "", B::Always},
    {"SpPEdit", "MnMEdit", "", B::DetailPage},
    {"SpFuku", "MnFuk", "", B::Always},
    {"SpFuEdit", "MnFuEdit", "", B::Always},
    // 範囲処理
    {"SpSort", "SMnSort1", "", B::Always},
    {"SpTanHen", "MnTanHen", "MnTanHen", B::Always},
    {"SpGenHen", "MnGenHen", "MnGenHen", B::Always},
    {"SpSuHen", "MnSuHen", "", B::Always},
    {"SpMSuHen", "MnMSuHen", "MnMSuHen", B::Always},
    {"SpGSuHen", "MnGSuHen", "MnGSuHen", B::Always},
    {"SpKakeHen", "MnKakeHen", "", B::Always},
    // 単価・原価処理
    {"SpBtn24", "MnZai1", "MnZai1", B::PriceColumn},
    {"SpBtn25", "MnZai2", "MnZai2", B::PriceColumn},
    {"SpBtn21", "MnRoum", "", B::PriceColumn},
    {"SpBtn22", "MnKei", "", B::PriceColumn},
    {"SpBtn23", "MnHaniP", "", B::PriceColumn},
    {"SpKinP", "MnKinP", "MnKinP", B::Always},
    {"SpTanP", "MnTanP", "MnTanP", B::Always},
    {"SpGenP", "MnGenP", "MnGenP", B::Always},
    {"SpTeiP", "MnTeiP", "MnTeiP", B::Always},
    {"SpKakeP", "MnKakeP", "MnKakeP", B::Always},
    {"SpTMoji", "MnTMoji", "", B::Always},
    // 特殊行
    {"SpSum", "MnSyou", "", B::CodeColumn},
    {"SpZei", "MnZei", "", B::CodeColumn},
    {"SpRem", "MnRem", "", B::CodeColumn},
    {"SpNyu", "MnNyu", "", B::CodeColumn},
    {"SBKake1", "MnKake", "", B::FactorColumn},
};

}  // namespace

std::span<const DocumentButton> documentButtons() {
    return kDocumentButtons;
}

const DocumentButton* documentButton(std::string_view button) {
    const auto it = std::find_if(std::begin(kDocumentButtons), std::end(kDocumentButtons),
                                 [button](const DocumentButton& b) { return b.button == button; });
    // The pointer leads into the static table, so it stays valid for the whole run and nobody
    // frees it.
    return it == std::end(kDocumentButtons) ? nullptr : &*it;
}

}  // namespace shell
