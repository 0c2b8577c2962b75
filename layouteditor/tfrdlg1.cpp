/*
 * Asks whether a linked header grid is to be deleted, merely unlinked, or left alone with the
 * whole action cancelled. Each button stores its answer before it closes the dialog, and the
 * caller reads that answer instead of the exec code, which is the same for delete and unlink.
 */
#include "layouteditor/tfrdlg1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace layouteditor {

TFrDlg1::TFrDlg1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrDlg1"));
    setWindowTitle(QStringLiteral("確認"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(
        new QLabel(QStringLiteral("この明細グリッドは明細ヘッダーグリッドとリンクしています。"), this));
    main->addWidget(new QLabel(QStringLiteral("リンクしている明細ヘッダーグリッドを削除しますか？"), this));
    auto* buttons = new QHBoxLayout;
    BtDelete = new QPushButton(QStringLiteral("削除する(&D)"), this);
    BtDelete->setObjectName(QStringLiteral("BtDelete"));
    BtUnlink = new QPushButton(QStringLiteral("リンクを解除(&U)"), this);
    BtUnlink->setObjectName(QStringLiteral("BtUnlink"));
    BtCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    // Enter falls on the choice that changes nothing.
    BtCancel->setDefault(true);
    BtCancel->setFocus();
    buttons->addWidget(BtDelete);
    buttons->addWidget(BtUnlink);
    buttons->addWidget(BtCancel);
    main->addLayout(buttons);
    connect(BtDelete, &QPushButton::clicked, this, [this] {
        answer_ = Delete;
        accept();
    });
    connect(BtUnlink, &QPushButton::clicked, this, [this] {
        answer_ = Unlink;
        accept();
    });
    // Escape closes the dialog without running this handler; the answer is then still the Cancel
    // it started with.
    connect(BtCancel, &QPushButton::clicked, this, [this] {
        answer_ = Cancel;
        reject();
    });
}

}  // namespace layouteditor
