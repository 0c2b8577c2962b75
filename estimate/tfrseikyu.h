// Keeps an invoice's billing account: previous billing, this month's payment and how payments
// are entered (請求書　詳細).
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "estimate/invoice.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace db {
class Field;
class Session;
class Table;
}  // namespace db
namespace ui {
class DataSource;
}

namespace estimate {

class CoverEdit;

// "請求書　詳細": this month's sales, tax and billed amount from the estimate totals, with the
// previous billing (fZenSei) and payment (fNyukin) edited directly in the header row and the
// payment mode (fNyuKu) stored on OK. Cancel puts both amounts back as they were.
class TFrSeikyu : public QDialog {
    Q_OBJECT

public:
    // `header` is the window's DsrKen; `work` and `key` find the estimate's lines.
    TFrSeikyu(ui::DataSource* header, db::Session& work, std::string key, QWidget* parent = nullptr);
    ~TFrSeikyu() override;

    CoverEdit *DbZenSei = nullptr, *DbNyukin = nullptr;
    QLineEdit *EdNyukin = nullptr, *EdKuri = nullptr, *EdKin = nullptr, *EdZei = nullptr, *EdSei = nullptr;
    QRadioButton *RbKubun0 = nullptr, *RbKubun1 = nullptr;  // 入金入力区分 0 and 1
    QPushButton *Button2 = nullptr, *Button1 = nullptr;     // "OK", "ｷｬﾝｾﾙ"

    // Run by the opening command before the dialog is shown.
    void Setup();
    void UpdateTotals();
    void RbKubunClick(int index);
    void Button2Click();

    void done(int result) override;

private:
    void FormCreate();
    void FormClose(int result);
    void showPaymentBox();
    int kubun() const;

    ui::DataSource* source_;
    db::Table& header_;
    db::Session& work_;
    std::string key_;
    InvoiceAmounts amounts_;
    double zenSei_ = 0;
    double nyukin_ = 0;
    bool closed_ = false;
    std::function<void(db::Field, std::string&, bool)> zenSeiText_, nyukinText_;
    std::function<void(db::Field, std::string_view)> zenSeiEntry_, nyukinEntry_;
};

// "請求繰越処理": how the next month's invoice starts from this one: option 0 deletes the items
// and lines, 1 keeps the items and deletes their lines.
class TFrKuri1 : public QDialog {
    Q_OBJECT

public:
    explicit TFrKuri1(QWidget* parent = nullptr);

    QRadioButton *RgOption0 = nullptr, *RgOption1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;  // "OK", "ｷｬﾝｾﾙ(&C)"
    int Option() const;
};

}  // namespace estimate
