/*
 * Builds three small Qt dialogs and turns what the user picks or types into values the caller
 * reads once the dialog has closed. They share one OK and cancel row, in which cancel rejects at
 * once while each dialog wires its own OK. The item chooser needs Fill before it can be accepted,
 * because its OK starts disabled; the grid dialog tests its number first, and the alignment dialog
 * accepts as it stands.
 */
#include "layouteditor/editdialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/messagebox.h"

namespace layouteditor {

namespace {

// Hands both buttons back through the references so that the caller can connect OK itself. The row
// has no parent until the caller adds it to the dialog's layout.
QHBoxLayout* okCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), dialog);
    cancel->setObjectName(QStringLiteral("Button2"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

}  // namespace

TFrmSelK::TFrmSelK(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmSelK"));
    setWindowTitle(QStringLiteral("印刷項目選択"));
    auto* main = new QVBoxLayout(this);
    StrGrd1 = new QTableWidget(0, 4, this);
    StrGrd1->setObjectName(QStringLiteral("StrGrd1"));
    StrGrd1->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("項目名"), QString(), QString()});
    StrGrd1->verticalHeader()->hide();
    StrGrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StrGrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    StrGrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {24, 156, 24, 24};
    for (int c = 0; c < 4; ++c) {
        StrGrd1->setColumnWidth(c, widths[c]);
    }
    StrGrd1->setMinimumSize(260, 320);
    main->addWidget(StrGrd1);
    main->addLayout(okCancelRow(this, Button1, Button2));
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, &TFrmSelK::Button1Click);
    connect(StrGrd1, &QTableWidget::currentCellChanged, this, [this] { StrGrd1Click(); });
    connect(StrGrd1, &QTableWidget::cellDoubleClicked, this, [this] { Button1Click(); });
}

void TFrmSelK::Fill(const ItemChooser& rows) {
    // The copy comes before the table is resized, because a resize can move the current cell and
    // so run StrGrd1Click, which reads rows_.
    rows_ = rows;
    StrGrd1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ChooserRow& row = rows[static_cast<std::size_t>(r)];
        const QStringList cells = {row.ItemNo ? QString::number(r + 1) : QString(),
                                   QString::fromStdString(row.Name),
                                   row.ItemNo ? QString::number(*row.ItemNo) : QString(),
                                   row.Placed ? QStringLiteral("1") : QString()};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (row.Placed) {
                item->setForeground(Qt::gray);
            }
            // The table takes ownership of the item and deletes the one it replaces when the list
            // is filled again.
            StrGrd1->setItem(r, c, item);
        }
    }
    // Called by hand because refilling need not change the current cell, and then no signal would
    // update OK.
    StrGrd1Click();
}

void TFrmSelK::StrGrd1Click() {
    const int r = StrGrd1->currentRow();
    // A single row without an item number leaves the button as it was, which after construction is
    // disabled.
    if (rows_.size() == 1 && !rows_.front().ItemNo) {
        return;
    }
    Button1->setEnabled(r >= 0 && r < static_cast<int>(rows_.size()) &&
                        rows_[static_cast<std::size_t>(r)].ItemNo &&
                        !rows_[static_cast<std::size_t>(r)].Placed);
}

void TFrmSelK::Button1Click() {
    if (Button1->isEnabled()) {
        accept();
    }
}

// Gives nothing without a current row or for a row without a number. A placed row still gives its
// number, so the result counts only after OK.
std::optional<int> TFrmSelK::ChosenItem() const {
    const int r = StrGrd1->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(r)].ItemNo;
}

TFrmGrd::TFrmGrd(int snapSize, QWidget* parent) : QDialog(parent), size_(snapSize) {
    setObjectName(QStringLiteral("FrmGrd"));
    setWindowTitle(QStringLiteral("ｸﾞﾘｯﾄﾞの設定"));
    auto* main = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("ｸﾞﾘｯﾄﾞの大きさ"), this));
    eGrd1 = new QLineEdit(QString::number(snapSize), this);
    eGrd1->setObjectName(QStringLiteral("eGrd1"));
    eGrd1->setMaxLength(2);
    // Digits only; the editing keys pass.
    eGrd1->setValidator(new QIntValidator(0, 99, eGrd1));
    row->addWidget(eGrd1);
    row->addWidget(new QLabel(QStringLiteral("mm"), this));
    main->addLayout(row);
    main->addLayout(okCancelRow(this, Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, &TFrmGrd::Button1Click);
}

// The field's validator lets 0 and 11 to 99 be typed, so ReadGridSize decides here. size_ changes
// only for an accepted number; after cancel Size() still gives the constructor's value.
void TFrmGrd::Button1Click() {
    const GridSizeInput input = ReadGridSize(eGrd1->text().toStdString());
    if (input.Size) {
        size_ = *input.Size;
        accept();
        return;
    }
    ui::messageBox(input.Message, input.NoNumber ? ui::MessageKind::Error : ui::MessageKind::Warning);
    eGrd1->setFocus();
}

TFrmYose::TFrmYose(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmYose"));
    setWindowTitle(QStringLiteral("位置合わせ"));
    auto* main = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    rHYose =
        new RadioGroup(QStringLiteral("水平位置合わせ"), {"左に寄せる", "中央に置く", "右に寄せる"}, this);
    rHYose->setObjectName(QStringLiteral("rHYose"));
    rVYose =
        new RadioGroup(QStringLiteral("垂直位置合わせ"), {"上に寄せる", "中央に置く", "下に寄せる"}, this);
    rVYose->setObjectName(QStringLiteral("rVYose"));
    groups->addWidget(rHYose);
    groups->addWidget(rVYose);
    main->addLayout(groups);
    main->addLayout(okCancelRow(this, Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

// The enumeration starts one above the radio index: 左に寄せる, index 0, becomes 1 and 右に寄せる, index 2,
// becomes 3.
HorizontalAlign TFrmYose::Horizontal() const {
    return static_cast<HorizontalAlign>(rHYose->ItemIndex() + 1);
}

VerticalAlign TFrmYose::Vertical() const {
    return static_cast<VerticalAlign>(rVYose->ItemIndex() + 1);
}

}  // namespace layouteditor
