#pragma once

// The small dialogs of the design window's commands: the print-item chooser of the print-item tool,
// the snap-grid size and the alignment of several objects.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <optional>

#include "layouteditor/alignment.h"
#include "layouteditor/itemcatalogue.h"
#include "layouteditor/tfrmpage.h"

namespace layouteditor {

// 印刷項目選択: the print items of a band, those placed on the layout already grey and not to be
// chosen.
class TFrmSelK final : public QDialog {
    Q_OBJECT

public:
    explicit TFrmSelK(QWidget* parent = nullptr);

    QTableWidget* StrGrd1 = nullptr;
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // ｷｬﾝｾﾙ

    // The list shows the rows (FillItemChooser's).
    void Fill(const ItemChooser& rows);
    // OK is enabled exactly for a chosen row whose item is not placed.
    void StrGrd1Click();
    // OK and a double click close the dialog only while OK is enabled.
    void Button1Click();
    // The item number of the chosen row.
    std::optional<int> ChosenItem() const;

private:
    ItemChooser rows_;
};

// ｸﾞﾘｯﾄﾞの設定: the snap-grid size, 1 to 10 mm.
class TFrmGrd final : public QDialog {
    Q_OBJECT

public:
    explicit TFrmGrd(int snapSize, QWidget* parent = nullptr);

    QLineEdit* eGrd1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // A size of 1 to 10 closes with OK; anything else is refused with its message and the dialog
    // stays open.
    void Button1Click();
    int Size() const { return size_; }

private:
    int size_;
};

// 位置合わせ: how the other selected objects line up with the first.
class TFrmYose final : public QDialog {
    Q_OBJECT

public:
    explicit TFrmYose(QWidget* parent = nullptr);

    RadioGroup* rHYose = nullptr;  // 水平位置合わせ
    RadioGroup* rVYose = nullptr;  // 垂直位置合わせ
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    HorizontalAlign Horizontal() const;
    VerticalAlign Vertical() const;
};

}  // namespace layouteditor
