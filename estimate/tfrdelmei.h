// Two questions of the estimate window's line commands: which zero lines to delete, where to paste.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace estimate {

// "明細行削除": which zero lines 数量0の明細行を削除 deletes. OK is 削除.
class TFrDelMei : public QDialog {
    Q_OBJECT

public:
    explicit TFrDelMei(QWidget* owner);

    // 削除 is enabled exactly when at least one condition is checked.
    void CbSuClick();

    QCheckBox* CbSu = nullptr;   // 見積数量=0
    QCheckBox* CbTan = nullptr;  // 見積単価=0
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
};

// "貼り付けｵﾌﾟｼｮﾝ": pasting on the last line asks whether to append (OK) or to insert before the
// line (Cancel, also when the dialog is closed any other way).
class TFrmPst : public QDialog {
    Q_OBJECT

public:
    explicit TFrmPst(QWidget* owner);

    QPushButton* BtnEnd = nullptr;
    QPushButton* BtnBefore = nullptr;
};

}  // namespace estimate
