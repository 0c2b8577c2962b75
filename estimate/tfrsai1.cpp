/*
 * Asks how a full recalculation should treat composite unit prices and leaves the answer as one
 * number in FCompositeOption. The check box decides whether they are redone at all, and the three
 * radio buttons, enabled only while it is ticked, choose the values used. OK turns the buttons
 * into the number and then closes; cancelling leaves the number at its initial 0, so the caller
 * must look at the dialog result to tell the two apart.
 */
#include "estimate/tfrsai1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace estimate {

TFrSai1::TFrSai1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("再計算"));
    // A fixed dialog border: no resizing, no system buttons beyond closing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(
        QStringLiteral("見積書の明細金額を初期設定（端数処理など）に従い、全て再計算します。"), this);

    GroupBox1 = new QGroupBox(QStringLiteral("複合単価ｵﾌﾟｼｮﾝ"), this);
    CbFuku1 = new QCheckBox(QStringLiteral("複合単価を再計算する"), GroupBox1);
    Label2 = new QLabel(QStringLiteral("複合値計算で使用する単価、原価、歩掛"), GroupBox1);
    RbFuk1 = new QRadioButton(QStringLiteral("ﾏｽﾀ値"), GroupBox1);
    RbFuk2 = new QRadioButton(QStringLiteral("ﾏｽﾀ値または入力値（ﾏｽﾀ値が0なら入力値を使用）"), GroupBox1);
    RbFuk3 = new QRadioButton(QStringLiteral("入力値（見積書の入力値を使用）"), GroupBox1);
    // One button is checked from the start, so ticking the box leaves a valid choice even if the
    // user picks nothing. All three start disabled to match the unticked box.
    RbFuk1->setChecked(true);
    for (QRadioButton* rb : {RbFuk1, RbFuk2, RbFuk3}) {
        rb->setEnabled(false);
    }
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(CbFuku1);
    group->addWidget(Label2);
    for (QRadioButton* rb : {RbFuk1, RbFuk2, RbFuk3}) {
        group->addWidget(rb);
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked comes from the user's action, not from setChecked(); code that ticks the box itself
    // must call CbFuku1Click to update the buttons.
    connect(CbFuku1, &QCheckBox::clicked, this, &TFrSai1::CbFuku1Click);
    // The option is worked out before accept(), so it is ready when the modal call returns.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Centred on the main window: the owner's window when there is one.
    if (parent != nullptr) {
        // The size must be final before rect() is used for centring. The owner's centre is mapped
        // to screen coordinates because a dialog is a window of its own and move() expects them.
        adjustSize();
        const QWidget* owner = parent->window();
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
}

// Only the enabled state changes; the chosen button stays checked while the box is off and is
// offered again when it is ticked.
void TFrSai1::CbFuku1Click() {
    const bool on = CbFuku1->isChecked();
    for (QRadioButton* rb : {RbFuk1, RbFuk2, RbFuk3}) {
        rb->setEnabled(on);
    }
}

void TFrSai1::Button1Click() {
    // Reset first, so an unticked box gives 0 whichever button is checked. With the box ticked and
    // RbFuk2 checked, the loop below gives 2.
    FCompositeOption = 0;
    if (!CbFuku1->isChecked()) {
        return;
    }
    // In button order, a later checked button winning.
    std::int16_t option = 0;
    for (auto [rb, value] : {std::pair{RbFuk1, 1}, std::pair{RbFuk2, 2}, std::pair{RbFuk3, 3}}) {
        if (rb->isChecked()) {
            option = static_cast<std::int16_t>(value);
        }
    }
    FCompositeOption = option;
}

}  // namespace estimate
