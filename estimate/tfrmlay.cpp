/*
 * Lets the user pick the print layout number of the current item row and writes it only on OK. The
 * constructor builds the controls and calls FormCreate, which turns the stored number into a list
 * entry; BtOkClick turns the entry back into a number and posts it. The table is held by
 * reference, so it must outlive the dialog and stay on the same row while the dialog is open.
 */
#include "estimate/tfrmlay.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/table.h"

namespace estimate {
namespace {

// Entry i of the list stands for layout i + 2; entry 0 for none.
constexpr int kLayoutEntryOffset = 2;

}  // namespace

TFrmLay::TFrmLay(db::Table& items, const QString& itemName, QWidget* parent)
    : QDialog(parent), items_(items) {
    setWindowTitle(QStringLiteral("印刷レイアウト選択"));
    EdKouMei = new QLineEdit(this);
    EdKouMei->setObjectName("EdKouMei");
    EdKouMei->setReadOnly(true);
    EdKouMei->setFocusPolicy(Qt::NoFocus);
    EdKouMei->setStyleSheet("QLineEdit { background: navy; color: white; }");
    CbLayout = new QComboBox(this);
    CbLayout->setObjectName("CbLayout");
    CbLayout->addItems({QStringLiteral("使用しない"), "3", "4", "5", "6", "7"});
    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setDefault(true);
    BtCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("工事項目"), this), 0, 0);
    grid->addWidget(EdKouMei, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("レイアウト番号"), this), 1, 0);
    grid->addWidget(CbLayout, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(BtOk, &QPushButton::clicked, this, &TFrmLay::BtOkClick);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate(itemName);
}

void TFrmLay::FormCreate(const QString& itemName) {
    EdKouMei->setText(itemName);
    CbLayout->setCurrentIndex(0);
    const int layout = items_.isEmpty() ? 0 : items_.field("fLayout").asInteger();
    // Number 3 selects entry 1 and 7 selects entry 5; 8 would be entry 6, past the end of the six
    // entries, so entry 0 stays.
    if (layout > 0 && layout - kLayoutEntryOffset < CbLayout->count()) {
        CbLayout->setCurrentIndex(layout - kLayoutEntryOffset);
    }
}

void TFrmLay::BtOkClick() {
    const int index = CbLayout->currentIndex();
    items_.edit();
    // Entry 0, like the -1 of an empty selection, stores 0; entry 3 stores 5, the number it shows.
    items_.field("fLayout").setInteger(index <= 0 ? 0 : index + kLayoutEntryOffset);
    items_.post();
    accept();
}

}  // namespace estimate
