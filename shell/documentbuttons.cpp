#include "shell/documentbuttons.h"

#include <algorithm>
#include <iterator>

#include "estimate/estimatewindow.h"

namespace shell {
namespace {

using W = estimate::EstimateWindow;
using B = ButtonWhen;

// Handlers the estimate window does not have yet have no call: their buttons wait disabled until
// the window's command exists and its entry gets one.
constexpr DocumentButton kDocumentButtons[] = {
    // 標準のﾎﾞﾀﾝ
    {"SpSave", "Save1Click", "", B::Always, [](W& w, QObject*) { w.Save1Click(); }},
    {"SpMail", "Send1Click", "", B::Always, [](W& w, QObject*) { w.Send1Click(); }},
    {"SpPrt", "PrintSetup1Click", "PrintSetup1", B::Always, [](W& w, QObject*) { w.PrintSetup1Click(); }},
    // 階層移動
    {"SpUekai", "MnUeKaiClick", "", B::Always, [](W& w, QObject*) { w.MnUeKaiClick(); }},
    {"SpSitakai", "MnSitaKaiClick", "", B::Always, [](W& w, QObject*) { w.MnSitaKaiClick(); }},
    {"SpHaba", "MnYokoMaxClick", "", B::Always, [](W& w, QObject*) { w.MnYokoMaxClick(); }},
    {"SpKin", "K6Click", "", B::Always, [](W& w, QObject*) { w.K6Click(); }},
    {"SpKinSet", "MnKinClick", "", B::Always, [](W& w, QObject*) { w.MnKinClick(); }},
    // The window's own 再計算 item as sender: the options dialog appears as from its menu.
    {"SpSai", "K11Click", "K11", B::Always, [](W& w, QObject* sender) { w.K11Click(sender); }},
    {"SpDEdit", "MnDEditClick", "", B::Always, [](W& w, QObject*) { w.MnDEditClick(); }},
    {"SpPEdit", "MnMEditClick", "", B::DetailPage, [](W& w, QObject*) { w.MnMEditClick(); }},
    {"SpFuku", "MnFukClick", "", B::Always, [](W& w, QObject*) { w.MnFukClick(); }},
    {"SpFuEdit", "MnFuEditClick", "", B::Always, [](W& w, QObject*) { w.MnFuEditClick(); }},
    // 範囲処理
    {"SpSort", "SMnSort1Click", "", B::Always, [](W& w, QObject*) { w.SMnSort1Click(); }},
    {"SpTanHen", "MnTanHenClick", "MnTanHen", B::Always, [](W& w, QObject* s) { w.MnTanHenClick(s); }},
    {"SpGenHen", "MnTanHenClick", "MnGenHen", B::Always, [](W& w, QObject* s) { w.MnTanHenClick(s); }},
    {"SpSuHen", "MnSuHenClick", "", B::Always, [](W& w, QObject*) { w.MnSuHenClick(); }},
    {"SpMSuHen", "MnMSuHenClick", "MnMSuHen", B::Always, [](W& w, QObject* s) { w.MnMSuHenClick(s); }},
    {"SpGSuHen", "MnMSuHenClick", "MnGSuHen", B::Always, [](W& w, QObject* s) { w.MnMSuHenClick(s); }},
    {"SpKakeHen", "MnKakeHenClick", "", B::Always, [](W& w, QObject*) { w.MnKakeHenClick(); }},
    // 単価・原価処理
    {"SpBtn24", "MnZai1Click", "MnZai1", B::PriceColumn, [](W& w, QObject* s) { w.MnZai1Click(s); }},
    {"SpBtn25", "MnZai1Click", "MnZai2", B::PriceColumn, [](W& w, QObject* s) { w.MnZai1Click(s); }},
    {"SpBtn21", "MnRoumClick", "", B::PriceColumn, [](W& w, QObject*) { w.MnRoumClick(); }},
    {"SpBtn22", "MnKeiClick", "", B::PriceColumn, [](W& w, QObject*) { w.MnKeiClick(); }},
    {"SpBtn23", "MnHaniPClick", "", B::PriceColumn, [](W& w, QObject*) { w.MnHaniPClick(); }},
    {"SpKinP", "MnKinPClick", "MnKinP", B::Always, [](W& w, QObject* s) { w.MnKinPClick(s); }},
    {"SpTanP", "MnKinPClick", "MnTanP", B::Always, [](W& w, QObject* s) { w.MnKinPClick(s); }},
    {"SpGenP", "MnKinPClick", "MnGenP", B::Always, [](W& w, QObject* s) { w.MnKinPClick(s); }},
    {"SpTeiP", "MnKinPClick", "MnTeiP", B::Always, [](W& w, QObject* s) { w.MnKinPClick(s); }},
    {"SpKakeP", "MnKinPClick", "MnKakeP", B::Always, [](W& w, QObject* s) { w.MnKinPClick(s); }},
    {"SpTMoji", "MnTMojiClick", "", B::Always, [](W& w, QObject*) { w.MnTMojiClick(); }},
    // 特殊行
    {"SpSum", "MnSyouClick", "", B::CodeColumn, [](W& w, QObject*) { w.MnSyouClick(); }},
    {"SpZei", "MnZeiClick", "", B::CodeColumn, [](W& w, QObject*) { w.MnZeiClick(); }},
    {"SpRem", "MnRemClick", "", B::CodeColumn, [](W& w, QObject*) { w.MnRemClick(); }},
    {"SpNyu", "MnNyuClick", "", B::CodeColumn, [](W& w, QObject*) { w.MnNyuClick(); }},
    {"SBKake1", "MnKakeClick", "", B::FactorColumn, [](W& w, QObject*) { w.MnKakeClick(); }},
};

}  // namespace

std::span<const DocumentButton> documentButtons() {
    return kDocumentButtons;
}

const DocumentButton* documentButton(std::string_view button) {
    const auto it = std::find_if(std::begin(kDocumentButtons), std::end(kDocumentButtons),
                                 [button](const DocumentButton& b) { return b.button == button; });
    return it == std::end(kDocumentButtons) ? nullptr : &*it;
}

}  // namespace shell
