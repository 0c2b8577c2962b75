/*
 * Maintains the heading texts of printed details and, in a second mode, assigns one of them to an
 * item. One field list supplies the grid columns, their titles and the guidance lines. Without a
 * target the dialog is a plain master form. Once SetSelectionMode has stored a target, both
 * closing buttons run through one handler that writes the choice into the target's current row.
 */
#include "masters/tfrmprh.h"

#include <QPushButton>
#include <algorithm>
#include <array>

#include "core/schema.h"
#include "core/tfrmdbm.h"
#include "platform/text/ascii.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"

namespace masters {

namespace {

struct PrhField {
    const char* field;
    const char* label;
    const char* guidance;
    int width;  // pixels
};

// In the grid's order. The guidance belongs to the field, whichever column shows it.
constexpr std::array<PrhField, 24> kFields{{
    {"fCD", "ｺｰﾄﾞ", "ｺｰﾄﾞ番号（数字２桁以内 重複はできません。）", 40},
    {"fMei", "名 称", "名称 入力（全角１０文字以内）", 130},
    {"fHinM", "品 名 欄", "品名欄 入力（全角３２文字以内）", 130},
    {"fSuM", "数量欄", "数量欄 入力（全角３文字以内）", 60},
    {"fTaniM", "単位欄", "単位欄 入力（全角２文字以内）", 50},
    {"fTanM", "単価欄", "単価欄 入力（全角６文字以内）", 80},
    {"fKinM", "金額欄", "金額欄 入力（全角６文字以内）", 80},
    {"fBiM", "備 考 欄", "備考欄 入力（全角１５文字以内）", 120},
    {"fHBanM", "品番欄", "品番欄 入力（全角８文字以内）", 90},
    {"fGyoM", "行欄", "行番号欄 入力（半角３文字以内）", 40},
    {"fHyoM", "印刷表題", "印刷表題 入力（全角６文字以内）", 80},
    {"fImgM", "画像欄", "画像欄 入力（全角６文字以内）", 80},
    {"fMoji1", "次葉繰越文字", "次葉繰越文字 入力（全角１５文字以内）", 120},
    {"fMoji2", "合計文字", "合計文字 入力（全角１５文字以内）", 120},
    {"fYMDM", "日付欄", "日付欄 入力（全角６文字以内）", 80},
    {"fKaMeiM", "歩掛名称欄", "歩掛名称欄 入力（全角１５文字以内）", 120},
    {"fHin2M", "品名２欄", "品名２欄 入力（全角１５文字以内）", 120},
    {"fHin3M", "品名３欄", "品名３欄 入力（全角１５文字以内）", 120},
    {"fURLM", "URL欄", "ＵＲＬ欄 入力（全角１５文字以内）", 120},
    {"fExpCD1M", "外部コード１欄", "外部コード１欄 入力（全角１５文字以内）", 120},
    {"fExpCD2M", "外部コード２欄", "外部コード２欄 入力（全角１５文字以内）", 120},
    {"fBi2M", "備考２欄", "備考２欄 入力（全角１５文字以内）", 120},
    {"fTeiTanM", "定価欄", "定価欄 入力（全角６文字以内）", 80},
    {"fTeiKinM", "定価金額欄", "定価金額欄 入力（全角６文字以内）", 80},
}};

}  // namespace

// The name is compared without regard to case, so "fcd" also finds the guidance of "fCD".
std::string PrintHeaderGuidance(std::string_view field) {
    for (const PrhField& f : kFields) {
        if (text::equalsNoCase(field, f.field)) {
            return f.guidance;
        }
    }
    return {};
}

// The columns, the rule and the table handlers are in place before FormCreate opens the table at
// the end.
TFrmPrh::TFrmPrh(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M8PRH, CountPlace::StatusBar, parent),
      TblPrh(table()) {
    setWindowTitle(QStringLiteral("明細印刷ﾍｯﾀﾞ設定"));
    std::vector<MasterColumn> columns;
    for (const PrhField& f : kFields) {
        columns.push_back({f.field, f.label, f.width,
                           std::string_view(f.field) == "fCD" ? ui::ImeMode::Close : ui::ImeMode::Hira,
                           f.guidance});
    }
    setColumns(std::move(columns));
    setFieldRules({{"fCD", "ｺｰﾄﾞ", 1, 99, true}});
    TblPrh.afterPost = [this](db::Table&) { TblPrhAfterPost(); };
    TblPrh.afterDelete = [this](db::Table&) { TblPrhAfterDelete(); };
    TblPrh.beforeDelete = [this](db::Table&) { TblPrhBeforeDelete(); };

    BtnAuto = new QPushButton(QStringLiteral("自動"), this);
    // Stays hidden unless SetSelectionMode shows it, since there is no item to give a default to
    // before that.
    BtnAuto->setVisible(false);
    addButton(BtnAuto);
    // Each lambda names its own button, so BtnOkClick can tell them apart by comparing pointers.
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(BtnOk); });
    connect(BtnAuto, &QPushButton::clicked, this, [this] { BtnOkClick(BtnAuto); });
    resize(760, 400);
    FormCreate();
}

void TFrmPrh::FormCreate() {
    openTable();
}

// Goes from the column position to its field name and looks the text up by that name, so the
// guidance follows the field if columns are arranged differently. A position outside the list,
// such as -1, gives an empty text.
std::string TFrmPrh::guidanceFor(int column) const {
    return column >= 0 && column < static_cast<int>(columns_.size())
               ? PrintHeaderGuidance(columns_[static_cast<std::size_t>(column)].field)
               : std::string();
}

// Only a pointer is kept, so the target must stay alive until the dialog has finished with it.
void TFrmPrh::SetSelectionMode(PrintHeaderTarget& target) {
    target_ = &target;
    enterSelectionMode("明細印刷ﾍｯﾀﾞ選択");
    BtnAuto->setVisible(true);
}

void TFrmPrh::TblPrhAfterPost() {
    ShowRecordCount();
}

void TFrmPrh::TblPrhAfterDelete() {
    ShowRecordCount();
}

// Runs while the row is still there, so its code can be read. Throwing stops the deletion of 98
// and 99; code 97 passes.
void TFrmPrh::TblPrhBeforeDelete() {
    const int code = TblPrh.field("fCD").asInteger();
    if (code == 98 || code == 99) {
        ui::messageBox("\r\nｺｰﾄﾞ " + std::to_string(code) + "はｼｽﾃﾑで使用されています。削除できません。",
                       ui::MessageKind::Warning);
        throw ui::Abort();
    }
}

void TFrmPrh::BtnOkClick(QObject* Sender) {
    // The default button works even when the heading table is empty, because it needs no chosen
    // row.
    const bool automatic = Sender == BtnAuto;
    // "OK" with no header to choose changes nothing.
    if (target_ != nullptr && (automatic || (TblPrh.active() && !TblPrh.isEmpty()))) {
        db::Table& item = target_->ItemTable();
        item.edit();
        // Choosing heading 12 stores 12, and the default button stores 0, which lies outside the
        // permitted codes 1 to 99 and so cannot be mistaken for a heading.
        item.field("fPNo").setInteger(automatic ? 0 : TblPrh.field("fCD").asInteger());
        item.post();
    }
    // Also reached when nothing was written. An exception from the edit or the post skips it, and
    // the dialog is not accepted.
    accept();
}

}  // namespace masters
