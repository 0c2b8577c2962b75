#pragma once

// The print-item settings "印刷項目設定" of the layout editor: every print item of the report kind
// in a list, and the alignment, position, size, number options, spacing, expense code and font of
// the label of the item chosen last.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "layouteditor/itemcatalogue.h"
#include "layouteditor/objectdialogs.h"
#include "layouteditor/tform5.h"
#include "layouteditor/tfrmpage.h"

namespace layouteditor {

class TFrmInfK final : public QDialog {
    Q_OBJECT

public:
    explicit TFrmInfK(TForm1& form);

    QTableWidget* StrGrd2 = nullptr;
    RadioGroup* rAlign = nullptr;  // 左寄せ, 右寄せ, 中揃え
    QLineEdit* edTop = nullptr;
    QLineEdit* edLeft = nullptr;
    QLineEdit* edWidth = nullptr;
    QLineEdit* edHeight = nullptr;
    QCheckBox* cAuto = nullptr;   // ｵｰﾄｻｲｽﾞ
    QCheckBox* cYen = nullptr;    // ￥ﾏｰｸ
    QCheckBox* cKanma = nullptr;  // ３桁区切り
    QCheckBox* cWrap = nullptr;   // 右端で折返す
    QLineEdit* eSpace = nullptr;  // 幅（±）
    UpDown* UpDown1 = nullptr;
    QLineEdit* edHsyCD = nullptr;  // 経費（品種ｺｰﾄﾞ）
    QPushButton* BtnFont = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    // The rows of the list.
    ItemChooser Rows;

    // The list of every print item of the report kind.
    void FormCreate();
    // The row of `itemNo` becomes current and top row, and is shown.
    void ShowItem(int itemNo);
    void StrGrd2Click();
    void cAutoClick();
    void BtnFontClick();
    // The key filters of the edits, true when `typed` passes. Backspace, return, escape and delete
    // pass each of them; besides, the position and size edits take "." and the digits, the
    // spacing "-" and the digits, the category code the digits only. Any other character is
    // swallowed after a beep.
    bool edTopKeyPress(const QString& typed);
    bool eSpaceKeyPress(const QString& typed);
    bool edHsyCDKeyPress(const QString& typed);
    // The edits checked, then the label of the row chosen last takes them and becomes the selection.
    void BtnOkClick();
    // The item of the current row; none when the row has none.
    std::optional<int> CurrentItem() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    // The current row goes to the top once the list has its size.
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* editOf(EditField field) const;

    TForm1& form_;
    LayoutDocument& layout_;
    EditorState& state_;
};

}  // namespace layouteditor
