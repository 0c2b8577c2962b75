/*
 * Sets up a code master grid over the own-company table, with the record count in the status bar.
 * The constructor hands the base class the columns, the input modes and the rule for the code,
 * then opens the table; posts and deletes both lead to the same handler, which shows the count
 * again.
 */
#include "masters/tfrmsya.h"

#include <QPushButton>

#include "core/schema.h"
#include "core/tfrmdbm.h"

namespace masters {

TFrmSya::TFrmSya(core::TFrmDbm& dbm, QWidget* parent)
    : CodeMasterForm(dbm.Session1, core::kAliasTbl, core::tablefile::M8SYA, CountPlace::StatusBar, parent),
      TblSya(table()) {
    setWindowTitle(QStringLiteral("自社名設定"));
    Button1->setText(QStringLiteral("閉じる(&C)"));
    using ui::ImeMode;
    setColumns({
        {"fCD", "コード", 50, ImeMode::Close, "自社名 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"},
        {"fMei1", "社名", 160, ImeMode::Hira, "社名入力（全角１６文字以内）"},
        {"fMei2", "名称２", 160, ImeMode::Hira, "名称２入力（全角１６文字以内）"},
        {"fMei3", "名称３", 160, ImeMode::Hira, "名称３入力（全角１６文字以内）"},
        {"fAdd1", "住所１", 160, ImeMode::Hira, "住所１入力（全角１６文字以内）"},
        {"fAdd2", "住所２", 160, ImeMode::Hira, "住所２入力（全角１６文字以内）"},
        {"fTel1", "電話番号", 100, ImeMode::Close, "電話番号（半角１５文字以内）"},
        {"fTel2", "FAX番号", 100, ImeMode::Close, "FAX番号（半角１５文字以内）"},
        {"fYubin", "郵便番号", 70, ImeMode::Close, "郵便番号（半角８文字以内）"},
        {"fMail", "メールアドレス", 160, ImeMode::DontCare, "メールアドレス（半角３２文字以内）"},
        {"fURL", "URL", 200, ImeMode::DontCare, "ＵＲＬ（半角１２８文字以内）"},
    });
    // The final false leaves the code optional, unlike a required code; the bounds are 1 and 999.
    setFieldRules({{"fCD", "コード", 1, 999, false}});
    TblSya.afterPost = [this](db::Table&) { TblSyaAfterDelete(); };
    TblSya.afterDelete = [this](db::Table&) { TblSyaAfterDelete(); };
    resize(760, 400);
    // Opening comes last, so the columns, the rule and the handlers are in place before the table
    // is read.
    FormCreate();
}

void TFrmSya::FormCreate() {
    openTable();
}

void TFrmSya::TblSyaAfterDelete() {
    ShowRecordCount();
}

}  // namespace masters
