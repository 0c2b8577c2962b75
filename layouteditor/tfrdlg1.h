#pragma once

// "確認": what becomes of a detail grid's header grid when 明細ﾍｯﾀﾞ is turned off.

#include <QDialog>
#include <QPushButton>

namespace layouteditor {

class TFrDlg1 final : public QDialog {
    Q_OBJECT
public:
    enum Answer { Delete, Unlink, Cancel };

    explicit TFrDlg1(QWidget* parent = nullptr);

    QPushButton* BtDelete = nullptr;  // 削除する(&D)
    QPushButton* BtUnlink = nullptr;  // リンクを解除(&U)
    QPushButton* BtCancel = nullptr;  // キャンセル(&C), the default

    // The button pressed; Cancel when the dialog was closed.
    Answer Result() const { return answer_; }

private:
    Answer answer_ = Cancel;
};

}  // namespace layouteditor
