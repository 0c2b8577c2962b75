// Chooses the print layout of the construction item shown (印刷レイアウト選択).
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace db {
class Table;
}

namespace estimate {

// "印刷レイアウト選択": the layout number fLayout of the current row of `items` (the window's
// M8KBN.DB table object, on the item shown): "使用しない" stores 0, the entries "3" to "7" their
// number.
class TFrmLay : public QDialog {
    Q_OBJECT

public:
    TFrmLay(db::Table& items, const QString& itemName, QWidget* parent = nullptr);

    QLineEdit* EdKouMei = nullptr;
    QComboBox* CbLayout = nullptr;
    QPushButton *BtOk = nullptr, *BtCancel = nullptr;

    void FormCreate(const QString& itemName);
    void BtOkClick();

private:
    db::Table& items_;
};

}  // namespace estimate
