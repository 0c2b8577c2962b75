#pragma once

// "ｶﾗﾑ余白設定": the column margins of a detail grid in millimetres.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "layouteditor/gridcolumns.h"

namespace layouteditor {

class TFrColOff final : public QDialog {
    Q_OBJECT
public:
    explicit TFrColOff(const ColumnMargins& margins, QWidget* parent = nullptr);

    QLineEdit* EdTop = nullptr;
    QLineEdit* EdLeft = nullptr;
    QLineEdit* EdRight = nullptr;
    QLineEdit* EdBottom = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;

    // The margins typed, valid after OK.
    const ColumnMargins& Margins() const { return margins_; }

    // Every edit must hold a length; a bad one is named in a message and the dialog stays open.
    void BtOkClick();

private:
    ColumnMargins margins_;
};

}  // namespace layouteditor
