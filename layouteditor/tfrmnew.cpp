/*
 * Builds the dialog that asks for the kind of a new layout: a radio group above OK and cancel
 * buttons wired straight to accept and reject. Nothing is stored here; the caller runs the dialog
 * and, once accepted, reads ReportKind.
 */
#include "layouteditor/tfrmnew.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace layouteditor {

namespace {

constexpr int kNewDialogMinimumWidth = 300;

}  // namespace

TFrmNew::TFrmNew(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmNew"));
    setWindowTitle(QStringLiteral("新規作成"));
    // Wide enough for the caption after the program's name.
    setMinimumWidth(kNewDialogMinimumWidth);
    auto* main = new QVBoxLayout(this);
    // The order of the captions is the numbering: ReportKind returns the index plus 1, so "見積書"
    // gives 1 and "件名一覧表" gives 6.
    RGrp1 = new RadioGroup(QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙ の種類"),
                           {"見積書", "材料集計表", "原価明細書", "品名ﾏｽﾀ", "発注書", "件名一覧表"}, this);
    RGrp1->setObjectName(QStringLiteral("RGrp1"));
    RGrp1->SetItemIndex(0);
    main->addWidget(RGrp1);
    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    main->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace layouteditor
