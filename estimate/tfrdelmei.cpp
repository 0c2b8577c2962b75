/*
 * Lays out two small dialogs that answer through accept and reject and change no estimate data
 * themselves. In the first, both condition boxes feed one slot that enables the delete button, so
 * a click cannot accept with nothing checked. The second gives each of its two buttons one of the
 * two results.
 */
#include "estimate/tfrdelmei.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace estimate {

TFrDelMei::TFrDelMei(QWidget* owner) : QDialog(owner) {
    setObjectName("FrDelMei");
    setWindowTitle("明細行削除");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("明細行を削除した後、見積書を再計算します。", this));
    auto* group = new QGroupBox("削除条件", this);
    auto* boxes = new QVBoxLayout(group);
    CbSu = new QCheckBox("見積数量=0", group);
    CbSu->setObjectName("CbSu");
    CbSu->setChecked(true);
    CbTan = new QCheckBox("見積単価=0", group);
    CbTan->setObjectName("CbTan");
    boxes->addWidget(CbSu);
    boxes->addWidget(CbTan);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton("削除", this);
    BtnOk->setObjectName("BtnOk");
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton("ｷｬﾝｾﾙ(&C)", this);
    BtnCancel->setObjectName("BtnCancel");
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CbSu, &QCheckBox::toggled, this, &TFrDelMei::CbSuClick);
    connect(CbTan, &QCheckBox::toggled, this, &TFrDelMei::CbSuClick);
    // Centred on the main window, not on the estimate window that owns it.
    if (QWidget* top = owner != nullptr ? owner->window() : nullptr) {
        // The size has to be settled first, because move uses rect() to find the dialog's own
        // centre. For a window centred at (500, 400) and a dialog of 300 × 200, the corner goes to
        // (351, 301).
        adjustSize();
        move(top->geometry().center() - rect().center());
    }
    // Sets the button's first state: CbSu was checked before the connections were made, so no
    // toggle has reached the slot yet.
    CbSuClick();
}

void TFrDelMei::CbSuClick() {
    BtnOk->setEnabled(CbSu->isChecked() || CbTan->isChecked());
}

TFrmPst::TFrmPst(QWidget* owner) : QDialog(owner) {
    setObjectName("FrmPst");
    setWindowTitle("貼り付けｵﾌﾟｼｮﾝ");
    auto* layout = new QVBoxLayout(this);
    BtnEnd = new QPushButton("行末に貼り付ける(&L)", this);
    BtnEnd->setObjectName("BtnEnd");
    BtnEnd->setDefault(true);
    BtnBefore = new QPushButton("選択行の前に貼り付ける(&M)", this);
    BtnBefore->setObjectName("BtnBefore");
    layout->addWidget(BtnEnd);
    layout->addWidget(BtnBefore);
    connect(BtnEnd, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnBefore, &QPushButton::clicked, this, &QDialog::reject);
    QApplication::beep();
}

}  // namespace estimate
