// Registers one detail line of the item shown as an item of the current item master (品登録).
#pragma once

#include <QDialog>
#include <functional>

#include "core/setitems.h"

class QLineEdit;
class QPushButton;

namespace db {
class Table;
}

namespace estimate {

// "品登録": shows a detail line of the item shown read-only and writes it into the item master
// under the code typed in eHinCD, after asking before it overwrites an item. Changing the line
// number moves the estimate window's current line with it.
class TFrmHen1 : public QDialog {
    Q_OBJECT

public:
    // `lines`: the window's line table, ranged to the item shown, on the line to show;
    // `categories` "M7HINCD.DB" and `classes` "M7HIMST.DB" (the data module's, opened for a
    // look-up when closed); `items` the current item master.
    TFrmHen1(db::Table& lines, db::Table& categories, db::Table& classes, core::ItemMasterTables items,
             QWidget* parent = nullptr);

    QLineEdit *eGyoNo = nullptr, *eHinCD = nullptr;
    QLineEdit *EdMei = nullptr, *EdTan = nullptr, *EdGen = nullptr, *EdTeiTan = nullptr, *EdTani = nullptr,
              *EdHinban = nullptr, *EdHsyCD = nullptr, *EdHsyMei = nullptr, *EdKake1 = nullptr,
              *EdKake2 = nullptr, *EdKake3 = nullptr, *EdKake4 = nullptr, *EdKake5 = nullptr,
              *EdHokyu = nullptr, *EdRi1 = nullptr, *EdRi2 = nullptr, *EdExp1 = nullptr, *EdExp2 = nullptr,
              *EdURL = nullptr, *EdTiiki = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;  // "OK", "ｷｬﾝｾﾙ"

    // Runs after an item was written (the material guide refreshes its item list).
    std::function<void()> afterRegistration;

    // False when the line number was refused (the focus is back in eGyoNo).
    bool eGyoNoExit();
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLine();
    void warn(const std::string& text, QLineEdit* focus, bool error = false);

    db::Table& lines_;
    db::Table& categories_;
    db::Table& classes_;
    core::ItemMasterTables items_;
};

}  // namespace estimate
