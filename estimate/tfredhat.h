// The supplier bulk entry: sets one supplier code on the item lines of a line range.
#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace db {
class OpenForScope;
class Table;
}  // namespace db

namespace estimate {

class TFrmMis;

// "発注先一括入力": a line range of the item shown, a supplier code (typed or chosen from the
// supplier master) and whether the sub-items linked in the range take it too. OK writes the code
// (with an undo snapshot first) and closes.
class TFrEdHat : public QDialog {
    Q_OBJECT

public:
    // `suppliers` is the data module's "M6HAT.db"; opened for the dialog's lifetime when closed.
    TFrEdHat(TFrmMis& window, db::Table& suppliers);
    ~TFrEdHat() override;

    QLineEdit* Edit1 = nullptr;  // first line
    QLineEdit* Edit2 = nullptr;  // last line
    QLineEdit* EdHatCD = nullptr;
    QComboBox* DbHat5 = nullptr;     // the suppliers: code as item data, name as text
    QCheckBox* CbOpt1 = nullptr;     // "工事項目内も入力する"
    QPushButton* Button2 = nullptr;  // "OK"
    QPushButton* Button1 = nullptr;  // "ｷｬﾝｾﾙ"

    void Edit1Exit();
    void Edit2Exit();
    void DbHat5Click();
    // False when the code was refused (the focus went back to EdHatCD).
    bool EdHatCDExit();
    void Button2Click();

private:
    bool supplierExists(int code);

    TFrmMis& window_;
    db::Table& suppliers_;
    std::unique_ptr<db::OpenForScope> open_;
};

}  // namespace estimate
