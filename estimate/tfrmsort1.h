// The range sort dialog: orders a range of the item's lines by category and code, merging equal lines.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace estimate {

class TFrmMis;

// "範囲指定でｿｰﾄ": the window sets the range into LStrGyo and LEndGyo and shows the dialog; OK
// sorts the lines of the item shown (with an undo snapshot first) and closes.
class TFrmSort1 : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSort1(TFrmMis& window);

    QLabel* LStrGyo = nullptr;
    QLabel* LEndGyo = nullptr;
    QCheckBox* CBox1 = nullptr;      // "数量を集計する"
    QPushButton* Button3 = nullptr;  // "範囲変更"
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "ｷｬﾝｾﾙ"

    void Button3Click();
    void Button1Click();

private:
    TFrmMis& window_;
};

}  // namespace estimate
