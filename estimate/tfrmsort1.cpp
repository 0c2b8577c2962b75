/*
 * Shows a line range and a merge option, and on OK sorts those lines through the window's range
 * command. The two labels are the only place the dialog keeps the range: the opener or
 * Button3Click writes them, and Button1Click reads them back as numbers. They must therefore be
 * filled before OK is pressed. The dialog closes only when the sort ends without an exception.
 */
#include "estimate/tfrmsort1.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "estimate/pricedialogs.h"
#include "estimate/rangesort.h"
#include "estimate/tfrmmis.h"
#include "estimate/windowtotalshost.h"
#include "platform/text/format.h"
#include "platform/ui/messagebox.h"

namespace estimate {

TFrmSort1::TFrmSort1(TFrmMis& window) : QDialog(&window), window_(window) {
    setObjectName("FrmSort1");
    setWindowTitle(QStringLiteral("範囲指定でｿｰﾄ"));
    setModal(true);
    auto* rows = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("計算範囲"), this));
    LStrGyo = new QLabel(this);
    LStrGyo->setObjectName("LStrGyo");
    LStrGyo->setMinimumWidth(40);
    LStrGyo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LStrGyo->setFrameShape(QFrame::Panel);
    LStrGyo->setFrameShadow(QFrame::Sunken);
    range->addWidget(LStrGyo);
    range->addWidget(new QLabel(QStringLiteral("～"), this));
    LEndGyo = new QLabel(this);
    LEndGyo->setObjectName("LEndGyo");
    LEndGyo->setMinimumWidth(40);
    LEndGyo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LEndGyo->setFrameShape(QFrame::Panel);
    LEndGyo->setFrameShadow(QFrame::Sunken);
    range->addWidget(LEndGyo);
    range->addWidget(new QLabel(QStringLiteral("行"), this));
    Button3 = new QPushButton(QStringLiteral("範囲変更"), this);
    Button3->setObjectName("Button3");
    // Click focus keeps this button out of the Tab order.
    Button3->setFocusPolicy(Qt::ClickFocus);
    range->addWidget(Button3);
    rows->addLayout(range);
    CBox1 = new QCheckBox(QStringLiteral("数量を集計する"), this);
    CBox1->setObjectName("CBox1");
    CBox1->setChecked(true);
    rows->addWidget(CBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Button2->setObjectName("Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    rows->addLayout(buttons);
    connect(Button3, &QPushButton::clicked, this, &TFrmSort1::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TFrmSort1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSort1::Button3Click() {
    // The line count of the window's detail table is handed to the range question. An empty result
    // leaves both labels as they were, so the former range still counts.
    const auto range = AskRange(this, window_.TblMei.recordCount(), 0, 0);
    if (range) {
        LStrGyo->setText(QString::number(range->first));
        LEndGyo->setText(QString::number(range->second));
    }
}

void TFrmSort1::Button1Click() {
    const int first = text::parseInt(LStrGyo->text().toStdString()).value_or(0);
    const int last = text::parseInt(LEndGyo->text().toStdString()).value_or(0);
    const bool merge = CBox1->isChecked();
    try {
        // The totals host is created inside the callback and lives just as long as the sort that
        // uses it. The item sorted is the one the window shows when the callback runs.
        window_.RunRangeCommand(
            [&] {
                WindowTotalsHost host(&window_);
                SortLineRange(window_.calcTables(), host, window_.key(), window_.shownItem(), first, last,
                              merge);
            },
            false);
    } catch (const std::exception& e) {
        // An exception is reported here and the return skips accept(), so the dialog stays open
        // with its range and merge option unchanged.
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    accept();
}

}  // namespace estimate
